/*
 * Runs the lister's engine or its command-line entry inside the test process and captures the
 * bytes they write. RunOn gives the engine a CollectLines sink, a yield callback and a stop flag
 * shared with that callback, then reads back any document written. Invoke sends the command line's
 * standard output and error to fresh files in the temp tree and reads them after the call returns.
 */
#include "tests/lister/run_support.h"

#include <fcntl.h>
#include <unistd.h>

#include "lister/cli/command_line.h"
#include "tests/support/temp_tree.h"

namespace testing_support {

std::string CrLf(const std::vector<std::string>& lines) {
  std::string out;
  // Example: {"a", "b"} gives "a\r\nb\r\n", and an empty list gives "".
  for (const auto& line : lines) out += line + "\r\n";
  return out;
}

std::string Rep(const std::string& piece, std::size_t n) {
  std::string out;
  for (std::size_t i = 0; i < n; ++i) out += piece;
  return out;
}

RunResult RunOn(const std::string& root, const lister::RunOptions& options,
                const std::string& documentPath,
                const std::function<void(const std::string&, int&)>& onYield,
                lister::ReadAhead readAhead) {
  CollectLines text;
  // The run and the yield callback share this flag by reference, so a test can write to it from
  // onYield while the run is going.
  int stop = 0;
  std::optional<std::string> path;
  if (!documentPath.empty()) path = documentPath;
  RunResult result;
  result.outcome = lister::RunTree(root,
                                   {options, text,
                                    [&] {
                                      if (onYield) onYield(text.bytes, stop);
                                    },
                                    stop, path},
                                   readAhead);
  result.text = text.bytes;
  // When documentPath is empty, path stays unset and document keeps its default empty string.
  if (path) result.document = ReadFile(*path);
  return result;
}

Invocation Invoke(const TempTree& t, const std::vector<std::string>& args) {
  const std::string outPath = t.path("cli.out"), errPath = t.path("cli.err");
  const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string_view> views(args.begin(), args.end());
  Invocation result;
  result.status = lister::CommandLineMain(views, out, err);
  close(out);
  close(err);
  result.out = ReadFile(outPath);
  result.err = ReadFile(errPath);
  return result;
}

}  // namespace testing_support
