#include <windows.h>

#include <mutex>

#include "cleanup.h"
#include "platform/interrupt.h"

namespace platform {
namespace {

constexpr UINT kInterrupted = 128 + 2;  // as SIGINT
constexpr UINT kTerminated = 128 + 15;  // as SIGTERM

// Runs on a thread of its own, so it may take the lock like any other code. The lock is never
// given back: no output is put in place after this.
BOOL WINAPI AwaitInterrupt(DWORD event) {
  detail::CleanupLock().lock();
  detail::RemoveAll();
  ExitProcess(event == CTRL_C_EVENT ? kInterrupted : kTerminated);
}

}  // namespace

void EndCleanlyOnInterrupt() {
  static std::once_flag once;
  std::call_once(once, [] { SetConsoleCtrlHandler(AwaitInterrupt, TRUE); });
}

}  // namespace platform
