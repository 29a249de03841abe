/*
 * Draws the comparison as a text tree. BeginFolder and EndFolder keep a stack of levels, each
 * holding where its columns end in the shared columns string and the drawn width of its name.
 * Every line is those columns, then a prefix end, then the marked name. The root is printed as its
 * path alone and opens the first level.
 */
#include "lister/core/compare_text.h"

#include "lister/core/size_text.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace lister {
namespace {

std::string_view Mark(Change change) {
  switch (change) {
    case Change::Added: return "+";
    case Change::Removed: return "-";
    case Change::Changed: return "~";
    case Change::None: break;
  }
  // An unchanged entry has no mark.
  return "";
}

std::string SizeText(const ReportedEntry& entry) {
  if (entry.folder) return "";
  if (entry.change == Change::Changed && entry.oldSize && entry.size) {
    return "(" + FormatSize(*entry.oldSize) + platform::FromUtf8("\xE2\x86\x92") +
           FormatSize(*entry.size) + ")";
  }
  return entry.size ? "(" + FormatSize(*entry.size) + ")" : "";
}

}  // namespace

CompareText::CompareText(LineSink& out, const Glyphs& glyphs, bool spacesForFolderLines)
    : out_(out), shown_(ShownGlyphs(glyphs)), spaces_(spacesForFolderLines) {}

void CompareText::StartLine(PrefixMode mode) {
  // The prefix end is measured from the parent level's name width, so levels_ must not be empty:
  // the root's BeginFolder has to come first.
  line_.assign(columns_);
  AppendPrefixEnd(line_, levels_.back().lastNameWidth, mode, shown_);
}

// The mark belongs to the name as drawn, so the lines below a marked folder line up under it.
void CompareText::AppendName(const ReportedEntry& entry) {
  drawnName_.assign(Mark(entry.change));
  drawnName_.append(entry.name);
  line_.append(platform::IsDisplayable(drawnName_) ? drawnName_
                                                   : platform::DisplayText(drawnName_));
}

void CompareText::BeginFolder(const ReportedEntry& folder) {
  if (levels_.empty()) {
    out_.Line(platform::DisplayText(folder.name));
    AppendColumns(columns_, folder.name, shown_);
    rootEndsInSeparator_ = folder.name.ends_with(platform::kSeparator);
    levels_.push_back({columns_.size(), LastNameWidth(folder.name)});
    return;
  }
  StartLine(PrefixMode::Bare);
  AppendName(folder);
  out_.Line(line_);
  // The columns of the folder's path, as a walk extends its parent's (a root such as "/" has
  // its separator already).
  std::string piece;
  // For example, root "/" already ends in the separator, so its child "a" adds just "a". Under
  // root "/x" the child adds "/a", and deeper levels always add the separator.
  if (levels_.size() > 1 || !rootEndsInSeparator_) piece += platform::kSeparator;
  piece += drawnName_;
  AppendColumns(columns_, piece, shown_);
  levels_.push_back({columns_.size(), platform::DisplayWidth(drawnName_)});
}

void CompareText::Entry(const ReportedEntry& entry) {
  StartLine(spaces_ ? PrefixMode::Bare : PrefixMode::Branch);
  AppendName(entry);
  line_ += SizeText(entry);
  out_.Line(line_);
}

void CompareText::EndFolder() {
  levels_.pop_back();
  // Trims the columns back to where the parent's end; after the root is left, to nothing.
  columns_.resize(levels_.empty() ? 0 : levels_.back().columnsEnd);
}

std::string CompareSummaryLine(const CompareCounts& counts) {
  std::string line;
  if (!counts.Any()) {
    line = "no change";
  } else {
    line = std::to_string(counts.added) + " added, " + std::to_string(counts.removed) +
           " removed, " + std::to_string(counts.changed) + " changed (+" +
           FormatSize(counts.grown) + ", -" + FormatSize(counts.shrunk) + ")";
  }
  // The uncompared count is added even after "no change", as in "no change; 1 folder not
  // compared".
  if (counts.uncompared == 1) line += "; 1 folder not compared";
  if (counts.uncompared > 1)
    line += "; " + std::to_string(counts.uncompared) + " folders not compared";
  return line;
}

}  // namespace lister
