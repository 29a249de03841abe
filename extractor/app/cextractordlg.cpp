/*
 * Sets up the main dialog and its window behaviour. The constructor builds the controls from the
 * template and then runs OnInitDialog. OnInitDialog binds the status label and the tree, copies
 * the four option members into their check boxes, connects the signals, builds the right-click
 * system menu and image list, and fills the drive tree. Closing by Esc or by the close box is
 * refused while m_bWorking is set.
 */
#include "extractor/app/cextractordlg.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>

#include "extractor/app/caboutdlg.h"
#include "extractor/app/dialog_resources.h"
#include "extractor/app/drive_tree.h"
#include "extractor/app/program_icon.h"
#include "extractor/app/resource.h"
#include "extractor/app/tree_bitmap.h"

namespace {

// A check box's state to or from its member.
void DDX_Check(bool bSave, QCheckBox* box, bool& value) {
  if (bSave) {
    value = box->isChecked();
  } else {
    box->setChecked(value);
  }
}

}  // namespace

// m_controls is made in the initialiser list, so OnInitDialog, run in the body, finds every
// control already in place.
CExtractorDlg::CExtractorDlg(QWidget* pParent)
    : QDialog(pParent), m_hIcon(ProgramIcon()), m_controls(MakeExtractorDialog(*this)) {
  OnInitDialog();
}

void CExtractorDlg::DoDataExchange(bool bSaveAndValidate) {
  // m_tree and m_status stay null until the first exchange copies them from the template's
  // controls.
  m_status = m_controls.status;
  m_tree = m_controls.tree;
  DDX_Check(bSaveAndValidate, m_controls.subfolders, m_bSubfolders);
  DDX_Check(bSaveAndValidate, m_controls.extension, m_bExtension);
  DDX_Check(bSaveAndValidate, m_controls.fullPath, m_bFullPath);
  DDX_Check(bSaveAndValidate, m_controls.hidden, m_bHidden);
}

bool CExtractorDlg::UpdateData(bool bSaveAndValidate) {
  DoDataExchange(bSaveAndValidate);
  return true;
}

void CExtractorDlg::ConnectMessageMap() {
  connect(m_controls.extract, &QPushButton::clicked, this, &CExtractorDlg::OnExtract);
  // Both expanding and collapsing go to the same handler, so either one re-reads the item's
  // subfolders.
  connect(m_tree, &QTreeWidget::itemExpanded, this, &CExtractorDlg::OnItemExpandingTree);
  connect(m_tree, &QTreeWidget::itemCollapsed, this, &CExtractorDlg::OnItemExpandingTree);
}

bool CExtractorDlg::OnInitDialog() {
  // Must run first: it sets m_tree, which ConnectMessageMap, FillDriveTree and the focus call use.
  UpdateData(false);
  ConnectMessageMap();
  m_sysMenu = new QMenu(this);
  const QString about = QString::fromUtf8(kAboutEntryText);
  // With an empty entry text the menu keeps no actions, and contextMenuEvent then opens nothing.
  if (!about.isEmpty()) {
    m_sysMenu->addSeparator();
    // The action carries the command id, which contextMenuEvent hands to OnSysCommand.
    m_sysMenu->addAction(about)->setData(IDM_ABOUTBOX);
  }
  setWindowIcon(m_hIcon);
  // Must come before FillDriveTree, because InsertItem takes each item's icon from this list by
  // index.
  m_imageList.Create(LoadTreeBitmap(), kTreeImageSize, kTreeImageSize, kTreeMaskColor);
  FillDriveTree();
  m_tree->setFocus();
  return true;
}

void CExtractorDlg::OnSysCommand(unsigned nID, long lParam) {
  (void)lParam;
  // Only the bits above the lowest four are compared, as for the system commands in the switch.
  if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
    CAboutDlg dlgAbout(this);
    dlgAbout.exec();
    return;
  }
  switch (nID & 0xFFF0) {
    case SC_CLOSE: close(); break;
    case SC_MINIMIZE: showMinimized(); break;
    case SC_RESTORE: showNormal(); break;
    default: break;
  }
}

QIcon CExtractorDlg::OnQueryDragIcon() const { return m_hIcon; }

void CExtractorDlg::OnPaint(QPaintEvent* event) {
  if (!isMinimized()) {
    QDialog::paintEvent(event);
    return;
  }
  QPainter painter(this);
  painter.fillRect(rect(), palette().window());
  const int cxIcon = style()->pixelMetric(QStyle::PM_LargeIconSize);
  const int cyIcon = cxIcon;
  // The icon is centred with the odd pixel going right: a 100-pixel width and a 32-pixel icon give
  // x = (100 - 32 + 1) / 2 = 34.
  const int x = (width() - cxIcon + 1) / 2;
  const int y = (height() - cyIcon + 1) / 2;
  m_hIcon.paint(&painter, x, y, cxIcon, cyIcon);
}

void CExtractorDlg::contextMenuEvent(QContextMenuEvent* event) {
  if (m_sysMenu->actions().isEmpty()) return;
  if (QAction* chosen = m_sysMenu->exec(event->globalPos())) {
    OnSysCommand(chosen->data().toUInt(), 0);
  }
}

void CExtractorDlg::reject() {
  if (!m_bWorking) QDialog::reject();
}

void CExtractorDlg::closeEvent(QCloseEvent* event) {
  if (m_bWorking) {
    // The window stays open; the Working guard in ExtractToFile clears the flag when the
    // extraction ends.
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}
