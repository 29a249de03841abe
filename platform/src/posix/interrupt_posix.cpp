#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <mutex>

#include "cleanup.h"
#include "platform/interrupt.h"

namespace platform {
namespace {

sigset_t InterruptSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

// Waits for one of the signals, then removes what unfinished outputs left and ends the process.
// The lock is never given back: no output is put in place after this.
void* AwaitInterrupt(void*) {
  const sigset_t set = InterruptSignals();
  int signal = 0;
  while (sigwait(&set, &signal) != 0) {
  }
  detail::CleanupLock().lock();
  detail::RemoveAll();
  _exit(128 + signal);
}

}  // namespace

void EndCleanlyOnInterrupt() {
  static std::once_flag once;
  std::call_once(once, [] {
    const sigset_t set = InterruptSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    pthread_t thread;
    if (pthread_create(&thread, nullptr, AwaitInterrupt, nullptr) == 0) pthread_detach(thread);
  });
}

}  // namespace platform
