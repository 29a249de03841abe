#include "extractor/app/cextractorapp.h"

#include "extractor/core/program_name.h"

#include "extractor/app/cextractordlg.h"

CExtractorApp::CExtractorApp(int& argc, char** argv) : QApplication(argc, argv) {
  // Assistive tools name the application by this, not by the executable's lower-case file name.
  setApplicationName(QString::fromStdString(extractor::MessageCaption(argv[0])));
}

bool CExtractorApp::InitInstance() {
  CExtractorDlg dlg;
  dlg.exec();
  return false;
}
