#pragma once
// Where a run delivers its lines: the text tree and the tree document each go to one sink.
#include <string_view>

namespace lister {

class LineSink {
 public:
  virtual ~LineSink() = default;
  /// Takes one line, without its line end. The view is valid only during the call.
  virtual void Line(std::string_view line) = 0;
};

}  // namespace lister
