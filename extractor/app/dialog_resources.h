#pragma once
// The program's resources: the two dialog templates and the string table.
class DriveTree;
class QCheckBox;
class QDialog;
class QLabel;
class QPushButton;

/// The main dialog's controls, in tab order.
struct ExtractorDialogControls {
  DriveTree* tree = nullptr;
  QCheckBox* fullPath = nullptr;
  QCheckBox* subfolders = nullptr;
  QCheckBox* extension = nullptr;
  QPushButton* extract = nullptr;
  QCheckBox* hidden = nullptr;
  QLabel* status = nullptr;
};

/// IDD_EXTRACTOR_DIALOG: makes the main dialog's template on `dialog`.
ExtractorDialogControls MakeExtractorDialog(QDialog& dialog);

/// The About box's controls that the box itself sets up.
struct AboutBoxControls {
  QLabel* icon = nullptr;
  QPushButton* ok = nullptr;
};

/// IDD_ABOUTBOX: makes the About box's template on `dialog`.
AboutBoxControls MakeAboutBox(QDialog& dialog);

/// IDS_ABOUTBOX: the text of the About entry of the dialog's system menu.
inline constexpr const char* kAboutEntryText = "关于 Kestrin(&A)...";

/// The completion message of the Extract command.
inline constexpr const char* kDoneText = "提取完毕！";
inline constexpr const char* kOutOfMemoryText = "内存不足";

/// The save dialog's filter: pairs of description and pattern, "|" between all parts.
inline constexpr const char* kSaveFilter = "文本文件(*.txt)|*.txt|所有文件(*.*)|*.*||";
