#pragma once
// What a run has drawn so far, for a window that shows its progress: read and written on the
// run's own thread only.
#include <cstddef>
#include <string>

namespace lister {

struct RunProgress {
  std::size_t folders = 0;  // folder lines drawn below the root (links to folders included)
  std::size_t files = 0;    // file lines drawn
  std::size_t skipped = 0;  // folders the user chose to leave out when they could not be entered
  std::string folder;       // the folder being read
};

}  // namespace lister
