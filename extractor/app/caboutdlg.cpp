/*
 * Builds the About box from its template, shows the program icon at 32 by 32 pixels, and accepts
 * the box when OK is clicked.
 */
#include "extractor/app/caboutdlg.h"

#include <QLabel>
#include <QPushButton>

#include "extractor/app/dialog_resources.h"
#include "extractor/app/program_icon.h"

CAboutDlg::CAboutDlg(QWidget* pParent) : QDialog(pParent) {
  const AboutBoxControls controls = MakeAboutBox(*this);
  controls.icon->setPixmap(ProgramIcon().pixmap(32, 32));
  controls.icon->resize(32, 32);
  connect(controls.ok, &QPushButton::clicked, this, &QDialog::accept);
  controls.ok->setFocus();
  DoDataExchange(false);
}

void CAboutDlg::DoDataExchange(bool) {}
