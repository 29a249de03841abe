#include "extractor/app/dialog_resources.h"

#include "extractor/core/program_name.h"

namespace {

using K = ControlKind;

constexpr ControlTemplate kExtractorControls[] = {
    {"", K::GroupBox, "目录选择", 7, 7, 189, 247},
    {"IDC_TREE", K::Tree, "Tree2", 12, 18, 178, 231},
    {"IDC_FULL_PATH", K::CheckBox, "全路径", 233, 26, 40, 10},
    {"IDC_SUBFOLDERS", K::CheckBox, "子目录", 233, 51, 40, 10},
    {"IDC_EXTENSION", K::CheckBox, "扩展名", 233, 76, 40, 10},
    {"IDC_EXTRACT", K::DefaultButton, "提取...", 253, 233, 50, 14},
    {"", K::GroupBox, "选 项", 201, 7, 104, 117},
    {"IDC_HIDDEN", K::CheckBox, "隐藏文件", 233, 101, 48, 10},
    {"IDC_STATUS", K::Static, "", 202, 134, 103, 90},
};

constexpr ControlTemplate kAboutControls[] = {
    {"IDR_MAINFRAME", K::Icon, "", 26, 15, 21, 21},
    {"", K::Static, "Velloran 1.0 版", 65, 14, 93, 8},
    {"", K::Static, "版权所有 (C) Quorva", 65, 29, 107, 8},
    {"IDOK", K::DefaultButton, "确定", 178, 7, 50, 14},
    {"", K::Static, "网址：www.quorva.example", 66, 43, 109, 8},
};

}  // namespace

const DialogTemplate kExtractorDialogTemplate = {extractor::kDialogCaption, 318, 261,
                                                 kExtractorControls};
const DialogTemplate kAboutBoxTemplate = {"关于 Velloran", 235, 65, kAboutControls};
