#pragma once
#include <QDialog>
#include <QIcon>
#include <cstdint>
#include <string>

#include "extractor/app/cimagelist.h"
#include "extractor/app/dialog_resources.h"
#include "extractor/core/folder_chain.h"
#include "extractor/core/unlisted_folders.h"

class QLabel;
class QMenu;
class QTreeWidget;
class QTreeWidgetItem;

/// Kestrin's one dialog: the drive and folder tree, the four option boxes, the Extract button
/// and the status text. The name list of an extraction (its output file) is held by the
/// extraction itself, from the file's creation to its closing.
class CExtractorDlg : public QDialog {
  Q_OBJECT

 public:
  explicit CExtractorDlg(QWidget* pParent = nullptr);

  /// Tree items keep the raw bytes they stand for under this role: a drive item its mount
  /// point, a folder item its name as the listing gave it (the text shown may differ).
  static constexpr int kRawRole = Qt::UserRole;

  // Dialog data.
  std::int32_t m_nCount = 0;  // names written by the running extraction; 0 between them
  CImageList m_imageList;
  QLabel* m_status = nullptr;
  QTreeWidget* m_tree = nullptr;
  bool m_bSubfolders = false;
  bool m_bExtension = false;
  bool m_bFullPath = false;
  bool m_bHidden = false;
  QIcon m_hIcon;

  /// Moves the data between the controls and the members: from the controls when
  /// `bSaveAndValidate`, else to them. Always true.
  bool UpdateData(bool bSaveAndValidate = true);

  /// The system menu's commands: the About box for every id whose upper bits are IDM_ABOUTBOX,
  /// else the default handling (close, minimise, restore; others do nothing).
  void OnSysCommand(unsigned nID, long lParam);
  /// The icon shown while the dialog is dragged minimised.
  QIcon OnQueryDragIcon() const;

  /// Extract: for the selected folder, asks for an output file and writes the name list.
  void OnExtract();
  /// An item is expanded or collapsed: a non-root item's subfolders are read afresh.
  void OnItemExpandingTree(QTreeWidgetItem* item);

  /// Inserts the root and one item per volume, then selects and expands the root.
  void FillDriveTree();
  /// Inserts `parent`'s visible subfolders, read from `folder`, in reverse listing order
  /// before its present children. True when at least one was inserted.
  bool ListSubfolders(QTreeWidgetItem* parent, const extractor::FolderChain& folder);
  /// Sets whether `item` shows an expand button before its children are known (1) or not (0).
  void SetItemChildren(QTreeWidgetItem* item, int nChildren);
  /// Reads the boxes, then writes the list of `folder` to `outputPath`, noting the folders
  /// that cannot be read in m_unlisted. Throws extractor::OutputError when the list cannot be
  /// written whole.
  void ExtractToFile(const extractor::FolderChain& folder, const std::string& outputPath);

 protected:
  /// Binds the status text and the tree, and exchanges the four boxes with their members.
  void DoDataExchange(bool bSaveAndValidate);
  /// Sets up the system menu, the icons, the image list and the tree. True: the focus goes
  /// to the first tab stop.
  bool OnInitDialog();
  /// While minimised, the icon centred on the dialog; else the usual painting.
  void OnPaint(QPaintEvent* event);
  void paintEvent(QPaintEvent* event) override { OnPaint(event); }
  /// The right mouse button opens the system menu.
  void contextMenuEvent(QContextMenuEvent* event) override;
  /// Esc and the close box end the dialog, except while an extraction runs.
  void reject() override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void ConnectMessageMap();
  QTreeWidgetItem* InsertItem(QTreeWidgetItem* parent, const std::string& text, int nImage);
  extractor::FolderChain ItemFolder(QTreeWidgetItem* item) const;

  QMenu* m_sysMenu = nullptr;
  ExtractorDialogControls m_controls;  // made by the template
  // The folder the latest expansion or collapse read, where the save dialog starts: the
  // process's current folder stays as it was.
  std::string m_lastListed;
  bool m_bWorking = false;
  extractor::UnlistedFolders m_unlisted;  // of the latest extraction
};
