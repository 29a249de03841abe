#pragma once
// A fixture tree in a fresh temporary folder, removed again (permissions restored) at the end.
#include <cstdint>
#include <string>
#include <string_view>

namespace testing_support {

class TempTree {
 public:
  TempTree();
  ~TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  /// The tree's root folder (absolute, no trailing separator).
  const std::string& root() const { return root_; }
  /// root() joined with the relative path `rel` ("" gives the root).
  std::string path(std::string_view rel) const;

  /// Creates folder `rel` and its missing parents.
  TempTree& folder(std::string_view rel);
  /// Creates file `rel` (and its parents) holding `content`.
  TempTree& file(std::string_view rel, std::string_view content = "");
  /// Creates file `rel` of `size` bytes without writing them (a sparse file).
  TempTree& sized(std::string_view rel, std::uint64_t size);
  /// Creates a symbolic link `rel` pointing at `target` (taken as it is).
  TempTree& link(std::string_view rel, std::string_view target);
  /// Sets the permission bits of `rel`.
  TempTree& mode(std::string_view rel, unsigned mode);

 private:
  std::string root_;
};

/// The whole content of file `path` ("" when it cannot be read).
std::string ReadFile(const std::string& path);

}  // namespace testing_support
