/*
 * Builds the two dialogs from fixed templates: each control gets an id, a caption and a rectangle
 * in dialog units, and the order of the calls sets the tab order. The main dialog hands back its
 * tree, four check boxes, Extract button and status label. The About box hands back only its icon
 * and OK button; its other lines are static text.
 */
#include "extractor/app/dialog_resources.h"

#include "extractor/app/dialog_template.h"
#include "extractor/core/program_name.h"

ExtractorDialogControls MakeExtractorDialog(QDialog& dialog) {
  DialogTemplate t(dialog, extractor::kDialogCaption, 318, 261);
  ExtractorDialogControls c;
  const char* folders = "目录选择";
  t.GroupBox(folders, {7, 7, 189, 247});
  // The tree takes the surrounding group box's caption as its accessible name.
  c.tree = t.Tree("IDC_TREE", folders, {12, 18, 178, 231});
  c.fullPath = t.CheckBox("IDC_FULL_PATH", "全路径", {233, 26, 40, 10});
  c.subfolders = t.CheckBox("IDC_SUBFOLDERS", "子目录", {233, 51, 40, 10});
  c.extension = t.CheckBox("IDC_EXTENSION", "扩展名", {233, 76, 40, 10});
  c.extract = t.DefaultButton("IDC_EXTRACT", "提取...", {253, 233, 50, 14});
  t.GroupBox("选 项", {201, 7, 104, 117});
  c.hidden = t.CheckBox("IDC_HIDDEN", "隐藏文件", {233, 101, 48, 10});
  // The status label starts empty and is filled during an extraction.
  c.status = t.Static("IDC_STATUS", "", {202, 134, 103, 90});
  return c;
}

AboutBoxControls MakeAboutBox(QDialog& dialog) {
  DialogTemplate t(dialog, "关于 Velloran", 235, 65);
  AboutBoxControls c;
  c.icon = t.Icon("IDR_MAINFRAME", "Velloran", {26, 15, 21, 21});
  t.Static("", "Velloran 1.0 版", {65, 14, 93, 8});
  t.Static("", "版权所有 (C) Quorva", {65, 29, 107, 8});
  c.ok = t.DefaultButton("IDOK", "确定", {178, 7, 50, 14});
  t.Static("", "网址：www.quorva.example", {66, 43, 109, 8});
  return c;
}
