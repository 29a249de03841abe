#include "platform/fault.h"

namespace platform {
namespace {
FaultHook& Hook() {
  static FaultHook hook;
  return hook;
}
}  // namespace

void SetFaultHook(FaultHook hook) { Hook() = std::move(hook); }

int InjectedFault(Op op, std::string_view path) {
  const auto& hook = Hook();
  return hook ? hook(op, path) : 0;
}

}  // namespace platform
