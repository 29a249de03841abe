#pragma once
// The program's resources: the two dialog templates and the string table.
#include "extractor/app/dialog_template.h"

/// IDD_EXTRACTOR_DIALOG: the main dialog.
extern const DialogTemplate kExtractorDialogTemplate;
/// IDD_ABOUTBOX: the About box.
extern const DialogTemplate kAboutBoxTemplate;

/// IDS_ABOUTBOX: the text of the About entry of the dialog's system menu.
inline constexpr const char* kAboutEntryText = "关于 Kestrin(&A)...";

/// The completion message of the Extract command.
inline constexpr const char* kDoneText = "提取完毕！";

/// The save dialog's filter: pairs of description and pattern, "|" between all parts.
inline constexpr const char* kSaveFilter = "文本文件(*.txt)|*.txt|所有文件(*.*)|*.*||";
