#include "extractor/app/cextractordlg.h"

#include "extractor/core/program_name.h"

CExtractorDlg::CExtractorDlg(QWidget* pParent) : QDialog(pParent) {
  setWindowTitle(extractor::kDialogCaption);
}
