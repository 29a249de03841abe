#pragma once
// The folders an extraction could not read, as the dialog names them once the list is written.
#include <cstddef>
#include <string>
#include <vector>

namespace extractor {

class UnlistedFolders {
 public:
  /// The number of folders named one by one; the rest are counted.
  static constexpr std::size_t kNamed = 10;

  /// Notes folder `path` that could not be entered or read whole, with the errno.
  void Add(const std::string& path, int err);
  void Clear();
  bool empty() const { return count_ == 0; }

  /// The text that follows the completion message: a line saying what these folders are, one
  /// line per folder (its display form, then the system's reason), and how many more there
  /// were beyond the first kNamed. Empty when there are none.
  std::string Text() const;

 private:
  std::vector<std::string> named_;
  std::size_t count_ = 0;
};

}  // namespace extractor
