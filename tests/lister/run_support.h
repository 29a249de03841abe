#pragma once
// Runs of the tree lister's engine on fixture trees, collected as the bytes they write.
#include <functional>
#include <string>
#include <vector>

#include "lister/core/line_sink.h"
#include "lister/core/run_options.h"
#include "lister/core/tree_run.h"

namespace testing_support {

/// Collects lines as a text file holds them: each followed by CR LF.
class CollectLines : public lister::LineSink {
 public:
  void Line(std::string_view line) override {
    bytes.append(line);
    bytes.append("\r\n");
    ++count;
  }
  std::string bytes;
  int count = 0;
};

/// `lines` joined as a file of CR LF lines.
std::string CrLf(const std::vector<std::string>& lines);

/// `n` copies of `piece`.
std::string Rep(const std::string& piece, std::size_t n);

/// Options a run must read as it goes, as the window's edits and boxes: a test may change
/// `values` during the run, and the lines are drawn in order.
class ChangingOptions : public lister::FixedRunOptions {
 public:
  using FixedRunOptions::FixedRunOptions;
  bool Fixed() const override { return false; }
};

struct RunResult {
  lister::RunOutcome outcome;
  std::string text;
  std::string document;  // the written file, "" when none was written
};

/// One run over `root` with `options`, the document written to `documentPath` (when not
/// empty). `onYield`, when given, runs at every yield point with the text so far.
RunResult RunOn(const std::string& root, const lister::RunOptions& options,
                const std::string& documentPath,
                const std::function<void(const std::string& textSoFar, int& stop)>& onYield = {},
                lister::ReadAhead readAhead = lister::ReadAhead::On);

class TempTree;

/// What one call of the command-line mode gave.
struct Invocation {
  int status = -1;
  std::string out;
  std::string err;
};

/// Runs the command-line mode in this process with `args`, its standard output and error
/// collected in files of `t`.
Invocation Invoke(const TempTree& t, const std::vector<std::string>& args);

}  // namespace testing_support
