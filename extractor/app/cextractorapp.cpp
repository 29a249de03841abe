#include "extractor/app/cextractorapp.h"

#include "extractor/app/cextractordlg.h"

CExtractorApp::CExtractorApp(int& argc, char** argv) : QApplication(argc, argv) {}

bool CExtractorApp::InitInstance() {
  CExtractorDlg dlg;
  dlg.exec();
  return false;
}
