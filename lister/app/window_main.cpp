#include "lister/app/window_main.h"

#include <QApplication>
#include <optional>
#include <string>

#include "lister/app/app_icon.h"
#include "lister/app/qt_translations.h"
#include "lister/app/tfmain.h"
#include "lister/core/caption.h"
#include "lister/web/app_scheme.h"
#include "lister/web/renderer_accessibility.h"
#include "platform/interrupt.h"
#include "platform/paths.h"
#include "platform/process.h"

int RunWindow(int& argc, char** argv, const std::function<void(TFMain&)>& shown) {
  // Before the application object starts any thread: a signal then ends the window as it ends
  // the command line, without the twin or the half file of a Start or Save under way.
  platform::EndCleanlyOnInterrupt();
  // Qt WebEngine refuses to start its sandbox as the superuser; only then is it turned off.
  if (platform::RunsAsSuperuser() && !qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  }
  std::string problem;
  std::optional<std::string> dataFolder = platform::DataFolder(lister::kProgramName, &problem);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);  // wanted by the web views
  RegisterAppScheme();  // before the application object, as Qt WebEngine requires
  QApplication app(argc, argv);
  QApplication::setApplicationName(lister::kProgramName);
  LoadQtTranslations(app);
  QApplication::setWindowIcon(MakeAppIcon());
  TurnOnRendererAccessibilityWhenWanted();  // before the first web view starts the engine
  TFMain FMain(std::move(dataFolder), problem);
  FMain.show();
  if (shown) shown(FMain);
  return app.exec();
}
