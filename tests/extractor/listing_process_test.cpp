// The real executable with standard error on a terminal: a progress line while it walks,
// erased at the end, then the summary.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <regex>

#include "tests/support/child_process.h"
#include "tests/support/temp_tree.h"
#include "tests/support/terminal.h"

namespace {

using testing_support::TempTree;

// Runs the executable with standard error on a pseudo-terminal and returns every byte read from
// it; status becomes the exit code, or -1 when the child did not exit normally. When no terminal
// can be opened it returns empty and leaves status untouched.
std::string OnTerminal(std::vector<std::string> args, int& status) {
  testing_support::PseudoTerminal terminal(50);
  if (!terminal.ok()) return {};
  const pid_t child = testing_support::StartChild(
      {KESTRIN_BINARY, std::move(args), -1, terminal.slave(), {}, false});
  int wait = 0;
  std::string bytes = terminal.ReadAll(child, wait);
  status = WIFEXITED(wait) ? WEXITSTATUS(wait) : -1;
  return bytes;
}

TEST(ExtractProcess, TerminalGetsAProgressLineThatIsErasedAndASummary) {
  TempTree t;
  for (int i = 0; i < 30; ++i)
    t.file("k/a-rather-long-folder-name-" + std::to_string(i) + "/f.txt");
  t.folder("o");
  int status = -1;
  const std::string bytes =
      OnTerminal({"--extract", t.path("k"), "--output", t.path("o/l.txt"), "--subfolders"}, status);
  ASSERT_EQ(status, 0) << bytes;
  // The output must end with a carriage return and the erase sequence before the summary, so the
  // last progress drawing is wiped rather than left beside it.
  EXPECT_TRUE(std::regex_search(
      bytes, std::regex("\r\x1b\\[K30 directories, 30 files, 0 skipped, [0-9]+\\.[0-9]{2} s\r\n$")))
      << bytes;
  int drawings = 0;
  // A drawing is a carriage return, some text, then the erase sequence; the final erase has no
  // text before it, so only progress drawings are counted here.
  const std::regex drawn("\r([^\r\x1b]+)\x1b\\[K");
  for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), drawn);
       it != std::sregex_iterator(); ++it) {
    const std::string line = (*it)[1];
    ++drawings;
    EXPECT_LE(line.size(), 49u) << line;
    EXPECT_TRUE(std::regex_match(line, std::regex("[0-9]+ director(y|ies), [0-9]+ files?: .*")))
        << line;
  }
  EXPECT_GE(drawings, 1);
  // With --no-progress and no --subfolders, only the top folder is read and nothing but the
  // summary reaches the terminal.
  const std::string quiet = OnTerminal(
      {"--extract", t.path("k"), "--output", t.path("o/l.txt"), "--no-progress"}, status);
  EXPECT_TRUE(
      std::regex_match(quiet, std::regex("0 directories, 0 files, 0 skipped, [0-9.]+ s\r\n")))
      << quiet;
}

}  // namespace
