#pragma once
// Fixture trees that real disks hold and happy paths never meet, with the lists they give.
#include <cstddef>
#include <string>
#include <vector>

#include "tests/support/temp_tree.h"

namespace hostile {

/// The bytes of a name list holding `lines`: each with CR LF, then the summary.
std::string ListBytes(const std::vector<std::string>& lines);

/// Files whose names hold a line feed, a carriage return, a tab, a bell, bytes that are not
/// UTF-8, "%#?", "&<>\"'", 250 bytes, Chinese; a folder whose name holds a line feed; a link to
/// "..", two links to each other, a broken link and a link to a file.
void MakeNames(testing_support::TempTree& t);
/// The lines MakeNames gives with every box checked ("@" stands for the root's path).
std::vector<std::string> NamesWithEverything();
/// The lines MakeNames gives with subfolders alone.
std::vector<std::string> NamesBare();
/// `lines` with a leading "@" replaced by `root`.
std::vector<std::string> Rooted(std::vector<std::string> lines, const std::string& root);

/// The lines of the comb (testing_support::MakeComb) below `root` with full paths and
/// subfolders.
std::vector<std::string> CombLines(const std::string& root, int depth);

}  // namespace hostile
