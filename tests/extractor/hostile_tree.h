#pragma once
// Fixture trees that real disks hold and happy paths never meet, with the lists they give.
#include <sys/resource.h>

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

/// Creates the empty files `names` in the existing folder `folder`, quickly.
void MakeFiles(const std::string& folder, const std::vector<std::string>& names);

/// A comb of `depth` levels below folder `root`: each level holds "d" (the next level, but at
/// the deepest), "f.txt" and "z/g.txt", so every level still has a folder to enter after
/// coming back from "d". Made with relative calls, so any depth works.
void MakeComb(const std::string& root, int depth);
/// The lines of the comb below `root` with full paths and subfolders.
std::vector<std::string> CombLines(const std::string& root, int depth);

/// A chain of `depth` folders named `name` below `root` holding "mid.txt" halfway and
/// "bottom.txt" at the end; returns the two files' full paths, in listing order when `name`
/// sorts after "mid.txt".
std::vector<std::string> MakeChain(const std::string& root, const std::string& name, int depth);

/// Removes everything below folder `root` holding at most two descriptors, whatever its depth
/// or path length (the fixture's own clean-up works by full paths).
void RemoveBelow(const std::string& root);

/// Descriptors the process holds now.
std::size_t OpenDescriptors();

/// Lowers the soft limit of open descriptors for the lifetime of the object.
class SoftFileLimit {
 public:
  explicit SoftFileLimit(rlim_t limit);
  ~SoftFileLimit();
  SoftFileLimit(const SoftFileLimit&) = delete;
  SoftFileLimit& operator=(const SoftFileLimit&) = delete;

 private:
  rlimit saved_{};
};

}  // namespace hostile
