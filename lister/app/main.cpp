#include <QLoggingCategory>
#include <QString>

#include <cstring>
#include <string_view>
#include <vector>

#include "lister/app/window_main.h"
#include "lister/cli/command_line.h"
#include "platform/interrupt.h"
#include "platform/process.h"

namespace {

QtMessageHandler previousHandler = nullptr;

// Lines Qt and the web engine print on every start that a user can do nothing about: the
// runtime folder Qt makes up when the session names none, and the web engine's notices about
// a page's layout and its own loading that browsers keep quiet. Everything else goes on to Qt's
// own handler.
void LeaveOutStartNoise(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  const bool noise = text.startsWith(QLatin1String("QStandardPaths: XDG_RUNTIME_DIR not set")) ||
                     (context.category && std::strcmp(context.category, "js") == 0 &&
                      (text.contains(QLatin1String("ResizeObserver loop")) ||
                       text.startsWith(QLatin1String("crbug/1173575"))));
  if (!noise && previousHandler) previousHandler(type, context, text);
}

void QuietStart() {
  // The web engine's account of its GL setup, 25 lines at every start; QT_LOGGING_RULES still
  // turns it back on.
  QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
  previousHandler = qInstallMessageHandler(LeaveOutStartNoise);
}

}  // namespace

int main(int argc, char** argv) {
  // Every level of a walk holds its folder open; let deep trees use all the descriptors the
  // system allows rather than the usual small default.
  platform::RaiseOpenFileLimit();
  // The command-line mode needs no display, so it is chosen before any Qt object exists.
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (lister::IsCommandLineMode(args)) {
    platform::EndCleanlyOnInterrupt();
    return lister::CommandLineMain(args, 1, 2);
  }
  QuietStart();
  return RunWindow(argc, argv);
}
