#include "extractor/app/caboutdlg.h"

#include <QLabel>
#include <QPushButton>

#include "extractor/app/dialog_resources.h"
#include "extractor/app/program_icon.h"

CAboutDlg::CAboutDlg(QWidget* pParent) : QDialog(pParent) {
  ApplyTemplate(*this, kAboutBoxTemplate);
  if (auto* icon = findChild<QLabel*>(QStringLiteral("IDR_MAINFRAME"))) {
    icon->setPixmap(ProgramIcon().pixmap(32, 32));
    icon->resize(32, 32);
  }
  if (auto* ok = findChild<QPushButton*>(QStringLiteral("IDOK"))) {
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    ok->setFocus();
  }
  DoDataExchange(false);
}

void CAboutDlg::DoDataExchange(bool) {}
