#include "extractor/app/dialog_main.h"

#include "extractor/app/cextractorapp.h"
#include "extractor/app/qt_translations.h"
#include "platform/interrupt.h"

int RunDialog(int& argc, char** argv, const std::function<void()>& started) {
  // Before the application object starts any thread, so that every thread leaves the signals
  // to the one that cleans up.
  platform::EndCleanlyOnInterrupt();
  CExtractorApp theApp(argc, argv);
  LoadQtTranslations(theApp);
  if (started) started();
  theApp.InitInstance();
  return 0;
}
