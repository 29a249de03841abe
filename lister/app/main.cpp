#include <sys/resource.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "lister/app/app_icon.h"
#include "lister/app/qt_translations.h"
#include "lister/app/tfmain.h"
#include "lister/app/timed_run.h"
#include "lister/core/caption.h"
#include "lister/core/command_line.h"

namespace {

// Every level of a walk holds its folder open; let deep trees use all the descriptors the
// system allows rather than the usual small default.
void RaiseOpenFileLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

// Qt WebEngine refuses to start its sandbox as root; only then is it turned off.
void AllowWebEngineAsRoot() {
  if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
}

}  // namespace

int main(int argc, char** argv) {
  RaiseOpenFileLimit();
  // The command-line mode needs no display, so it is chosen before any Qt object exists.
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (lister::IsCommandLineMode(args)) return lister::CommandLineMain(args, 1, 2);

  AllowWebEngineAsRoot();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);  // wanted by the web views
  QApplication app(argc, argv);
  QApplication::setApplicationName(lister::kProgramName);
  LoadQtTranslations(app);
  QApplication::setWindowIcon(MakeAppIcon());
  TFMain FMain;
  FMain.show();
  // bench/window_run times the window through this; it is off unless its variable is set.
  std::unique_ptr<TimedRun> timed;
  if (const auto settings = TimedRun::FromEnvironment()) {
    timed = std::make_unique<TimedRun>(FMain, *settings, [](const std::string& line) {
      std::fprintf(stderr, "%s\n", line.c_str());
      QCoreApplication::quit();
    });
    timed->Begin();
  }
  return app.exec();
}
