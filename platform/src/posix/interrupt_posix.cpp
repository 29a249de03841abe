#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <mutex>

#include "cleanup.h"
#include "platform/interrupt.h"

namespace platform {
namespace {

// The signals to take. One that the parent set to be ignored (nohup, a shell's background
// job) stays ignored.
sigset_t InterruptSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction current {};
    if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN)
      sigaddset(&set, signal);
  }
  return set;
}

sigset_t taken;

// Waits for one of the signals, then removes what unfinished outputs left and ends the process.
// The lock is never given back: no output is put in place after this.
void* AwaitInterrupt(void*) {
  const sigset_t set = taken;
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
    taken = InterruptSignals();
    pthread_sigmask(SIG_BLOCK, &taken, nullptr);
    pthread_t thread;
    if (pthread_create(&thread, nullptr, AwaitInterrupt, nullptr) == 0) pthread_detach(thread);
  });
}

}  // namespace platform
