#pragma once
// Trees too deep or too wide for the fixture's own calls, made and removed with calls relative
// to an open folder so that any depth works, and the descriptor limits walks are tried under.
#include <sys/resource.h>

#include <cstddef>
#include <string>
#include <vector>

namespace testing_support {

/// Creates the empty files `names` in the existing folder `folder`, quickly.
void MakeFiles(const std::string& folder, const std::vector<std::string>& names);

/// A comb of `depth` levels below folder `root`: each level holds "d" (the next level, but at
/// the deepest), "f.txt" and "z/g.txt", so every level still has a folder to enter after
/// coming back from "d". Made with relative calls, so any depth works.
void MakeComb(const std::string& root, int depth);

/// A chain of `depth` folders named `name` below `root` holding "mid.txt" halfway and
/// "bottom.txt" at the end; returns the two files' full paths, in listing order when `name`
/// sorts after "mid.txt".
std::vector<std::string> MakeChain(const std::string& root, const std::string& name, int depth);

/// Folders "comb" (MakeComb of `combDepth`) and "chain" (MakeChain of `chainDepth` folders named
/// "x") in the existing folder `root`: the two shapes a walk's descriptor budget is tried on.
void MakeCombAndChain(const std::string& root, int combDepth, int chainDepth);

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

}  // namespace testing_support
