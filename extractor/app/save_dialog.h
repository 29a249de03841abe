#pragma once
// The Extract command's file-save dialog.
#include <QStringList>
#include <QWidget>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// Qt name filters for a filter string of "|"-separated description and pattern pairs ending
/// in "||": a description that names its pattern in parentheses is taken as it is.
QStringList NameFilters(std::string_view filter);

/// Runs the save dialog modally over `parent`: default suffix ".txt", initial name "*.txt",
/// the filters of the resources (text files first), a question before an existing file is
/// replaced. It starts in the first of `folders` (raw paths) that is still a folder, else
/// where Qt would. Returns the chosen file's full path as the system spells it, or nothing
/// when the user cancels.
std::optional<std::string> AskOutputFile(QWidget* parent, const std::vector<std::string>& folders);
