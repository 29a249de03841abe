// Ramivue's window, opened as the program opens it, with a timed run pressed by the program
// itself (see tests/support/timed_run.h); bench/window_run starts it.
#include <QCoreApplication>
#include <cstdio>
#include <memory>

#include "lister/app/window_main.h"
#include "platform/process.h"
#include "tests/support/timed_run.h"

int main(int argc, char** argv) {
  const auto settings = TimedRun::FromEnvironment();
  if (!settings) {
    std::fprintf(stderr, "usage: RAMIVUE_TIMED_RUN=ROOT [RAMIVUE_TIMED_STOP_MS=N] %s\n", argv[0]);
    return 2;
  }
  platform::RaiseOpenFileLimit();
  std::unique_ptr<TimedRun> timed;
  return RunWindow(argc, argv, [&](TFMain& window) {
    timed = std::make_unique<TimedRun>(window, *settings, [](const std::string& line) {
      std::fprintf(stderr, "%s\n", line.c_str());
      QCoreApplication::quit();
    });
    timed->Begin();
  });
}
