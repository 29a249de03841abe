#include "platform/fault.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace platform {
namespace {

// The hook is swapped whole under the lock and called outside it, so a hook may itself make
// calls that ask the seam, and calls from two threads never see half a hook.
struct Seam {
  std::mutex lock;
  std::shared_ptr<const FaultHook> hook;
  std::atomic<bool> installed{false};  // lets production calls skip the lock
};

Seam& TheSeam() {
  static Seam seam;
  return seam;
}

}  // namespace

void SetFaultHook(FaultHook hook) {
  Seam& seam = TheSeam();
  std::shared_ptr<const FaultHook> next;
  if (hook) next = std::make_shared<const FaultHook>(std::move(hook));
  const std::lock_guard<std::mutex> guard(seam.lock);
  seam.hook = std::move(next);
  seam.installed.store(seam.hook != nullptr, std::memory_order_release);
}

bool FaultHookInstalled() { return TheSeam().installed.load(std::memory_order_acquire); }

int InjectedFault(Op op, std::string_view path) {
  Seam& seam = TheSeam();
  if (!seam.installed.load(std::memory_order_acquire)) return 0;
  std::shared_ptr<const FaultHook> hook;
  {
    const std::lock_guard<std::mutex> guard(seam.lock);
    hook = seam.hook;
  }
  return hook ? (*hook)(op, path) : 0;
}

}  // namespace platform
