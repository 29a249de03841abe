// Ramivue's window, opened as the program opens it, with a timed run pressed by the program
// itself (see tests/support/timed_run.h); bench/window_run starts it. To the timed run's line it
// adds the CPU time the run took, of the window's thread and of the whole process, which a busy
// machine stretches far less than the wall time.
#include <QCoreApplication>
#include <QPushButton>
#include <cstdio>
#include <ctime>
#include <memory>

#include "lister/app/tfmain.h"
#include "lister/app/window_main.h"
#include "platform/process.h"
#include "tests/support/timed_run.h"

namespace {

double CpuMs(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  const auto settings = TimedRun::FromEnvironment();
  if (!settings) {
    std::fprintf(stderr, "usage: RAMIVUE_TIMED_RUN=ROOT [RAMIVUE_TIMED_STOP_MS=N] %s\n", argv[0]);
    return 2;
  }
  platform::RaiseOpenFileLimit();
  std::unique_ptr<TimedRun> timed;
  double threadAtStart = 0, processAtStart = 0;
  return RunWindow(argc, argv, [&](TFMain& window) {
    // Pressed comes before the click's handler runs the whole run.
    QObject::connect(window.Button2, &QPushButton::pressed, [&] {
      threadAtStart = CpuMs(CLOCK_THREAD_CPUTIME_ID);
      processAtStart = CpuMs(CLOCK_PROCESS_CPUTIME_ID);
    });
    timed = std::make_unique<TimedRun>(window, *settings, [&](const std::string& line) {
      const double thread = CpuMs(CLOCK_THREAD_CPUTIME_ID) - threadAtStart;
      const double process = CpuMs(CLOCK_PROCESS_CPUTIME_ID) - processAtStart;
      std::fprintf(stderr, "%s window_cpu_ms=%.1f process_cpu_ms=%.1f\n", line.c_str(), thread,
                   process);
      QCoreApplication::quit();
    });
    timed->Begin();
  });
}
