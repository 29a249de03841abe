#pragma once
// Where a run delivers its lines: the text tree and the tree document each go to one sink.
#include <string_view>

namespace lister {

/// What ends every line in the files a run writes.
inline constexpr std::string_view kLineEnd = "\r\n";

class LineSink {
 public:
  virtual ~LineSink() = default;
  /// Takes one line, without its line end. The view is valid only during the call.
  virtual void Line(std::string_view line) = 0;
  /// Takes one line followed by kLineEnd, whose bytes stay as they are until the next Release():
  /// a file may write them from where they are instead of copying them.
  virtual void HeldLine(std::string_view lineAndEnd) {
    Line(lineAndEnd.substr(0, lineAndEnd.size() - kLineEnd.size()));
  }
  /// The lines given to HeldLine() so far are written or copied: their bytes may go.
  virtual void Release() {}
};

}  // namespace lister
