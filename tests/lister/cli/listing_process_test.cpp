// The real executable's new options where only a real process shows them: folders an ordinary
// user may not enter, and standard error on a terminal (summary and progress line).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <regex>

#include "tests/lister/xml_check.h"
#include "tests/support/child_process.h"
#include "tests/support/python_reader.h"
#include "tests/support/temp_tree.h"
#include "tests/support/terminal.h"
#include "tests/support/unprivileged.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempTree;

struct Process {
  int status = -1;
  std::string err;
};

// The program, as `nobody` when asked, its standard error in a file, its output ignored.
Process RunProgram(const std::string& program, std::vector<std::string> args,
                   const TempTree& scratch, bool asNobody) {
  const std::string errPath = scratch.path("err");
  const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const pid_t child =
      testing_support::StartChild({program, std::move(args), -1, err, {}, asNobody});
  close(err);
  Process p;
  const int status = testing_support::WaitForChild(child);
  p.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  p.err = ReadFile(errPath);
  return p;
}

// A copy of the program in a folder of root's that everybody may enter: the checkout may sit
// in a folder nobody can reach.
class ReachableCopy {
 public:
  ReachableCopy() {
    char folder[] = "/tmp/ramivue-listing-XXXXXX";
    if (!mkdtemp(folder)) return;
    folder_ = folder;
    chmod(folder_.c_str(), 0755);
    program_ = folder_ + "/ramivue";
    std::filesystem::copy_file(RAMIVUE_BINARY, program_);
    chmod(program_.c_str(), 0755);
  }
  ~ReachableCopy() {
    if (!folder_.empty()) std::filesystem::remove_all(folder_);
  }
  const std::string& program() const { return program_; }

 private:
  std::string folder_, program_;
};

TEST(ListingProcess, NobodyListsPastFoldersItMayNotEnter) {
  if (!testing_support::CanDropPrivileges()) GTEST_SKIP() << "needs root to become nobody";
  ReachableCopy copy;
  ASSERT_FALSE(copy.program().empty());
  TempTree t, scratch;
  t.file("w/a.txt").file("w/locked/secret.txt").file("w/open/b.txt").folder("o");
  t.mode("w/locked", 0700).mode("o", 0777);
  const std::string root = t.path("w"), locked = t.path("w/locked");
  t.file("o/t.json", "earlier");
  t.mode("o/t.json", 0666);
  const std::vector<std::string> outputs = {
      "--print",         root,     "--output",        t.path("o/t.txt"), "--xml",
      t.path("o/t.xml"), "--json", t.path("o/t.json")};

  auto args = outputs;
  args.push_back("--stop-at-error");
  const Process stopped = RunProgram(copy.program(), args, scratch, true);
  EXPECT_EQ(stopped.status, 1);
  EXPECT_EQ(stopped.err, "ramivue: " + locked + ": File access denied\n");
  EXPECT_EQ(ReadFile(t.path("o/t.json")), "earlier");

  // The command line goes on by default.
  const Process run = RunProgram(copy.program(), outputs, scratch, true);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "ramivue: skipped " + locked + ": File access denied\n");
  const std::string text = ReadFile(t.path("o/t.txt"));
  EXPECT_NE(text.find("|locked\r\n"), std::string::npos) << text;
  EXPECT_NE(text.find("b.txt\r\n"), std::string::npos) << text;  // the walk went on
  EXPECT_EQ(text.find("secret"), std::string::npos);
  const std::string xml = ReadFile(t.path("o/t.xml"));
  EXPECT_TRUE(testing_support::IsWellFormedXml(xml));
  EXPECT_NE(xml.find("<Tree Text=\"" + locked + " \" Expanded=\"true\"> \r\n</Tree>\r\n"),
            std::string::npos)
      << xml;
  EXPECT_NE(testing_support::PythonJson(t.path("o/t.json"))
                .find("{\"type\":\"directory\",\"name\":\"locked\",\"error\":\"File access "
                      "denied\",\"contents\":[]}"),
            std::string::npos);
}

// The progress line and the summary, as a terminal receives them.
struct TerminalRun {
  int status = -1;
  std::string bytes;
};

TerminalRun OnTerminal(std::vector<std::string> args, int columns) {
  testing_support::PseudoTerminal terminal(columns);
  if (!terminal.ok()) return {};
  const pid_t child = testing_support::StartChild(
      {RAMIVUE_BINARY, std::move(args), -1, terminal.slave(), {}, false});
  TerminalRun run;
  int status = 0;
  run.bytes = terminal.ReadAll(child, status);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

TEST(ListingProcess, TerminalGetsAProgressLineThatIsErasedAndASummary) {
  TempTree t;
  for (int i = 0; i < 40; ++i) t.file("w/folder-with-a-long-name-" + std::to_string(i) + "/f.txt");
  t.folder("o");
  const std::string root = t.path("w");
  const std::regex summary(
      "\r\x1b\\[K40 directories, 40 files, 0 bytes, 0 skipped, "
      "[0-9]+\\.[0-9]{2} s\r\n$");
  const TerminalRun run = OnTerminal({"--print", root, "--output", t.path("o/t.txt")}, 40);
  ASSERT_EQ(run.status, 0) << run.bytes;
  EXPECT_TRUE(std::regex_search(run.bytes, summary)) << run.bytes;
  // Every drawing starts at the line's start, clears what is left of it and fits 39 columns.
  const std::regex drawn("\r([^\r\x1b]*)\x1b\\[K");
  int drawings = 0;
  for (auto it = std::sregex_iterator(run.bytes.begin(), run.bytes.end(), drawn);
       it != std::sregex_iterator(); ++it) {
    const std::string line = (*it)[1];
    if (line.empty()) continue;  // the erasure
    ++drawings;
    EXPECT_LE(line.size(), 39u) << line;
    EXPECT_TRUE(std::regex_match(line, std::regex("[0-9]+ director(y|ies), [0-9]+ files?: .*")))
        << line;
  }
  EXPECT_GE(drawings, 1);

  const TerminalRun quiet =
      OnTerminal({"--print", root, "--output", t.path("o/t.txt"), "--no-progress"}, 40);
  EXPECT_EQ(quiet.status, 0);
  EXPECT_TRUE(std::regex_match(
      quiet.bytes, std::regex("40 directories, 40 files, 0 bytes, 0 skipped, [0-9.]+ s\r\n")))
      << quiet.bytes;
}

// Standard output and standard error on one terminal: a progress line would be drawn into the
// tree's lines, so there is none unless asked for.
TEST(ListingProcess, NoProgressLineOnTheTerminalThatShowsTheTree) {
  TempTree t;
  for (int i = 0; i < 40; ++i) t.file("w/folder-" + std::to_string(i) + "/f.txt");
  const std::string root = t.path("w");
  for (const bool asked : {false, true}) {
    testing_support::PseudoTerminal terminal(80);
    ASSERT_TRUE(terminal.ok());
    std::vector<std::string> args{"--print", root};
    if (asked) args.push_back("--progress");
    const pid_t child = testing_support::StartChild(
        {RAMIVUE_BINARY, args, terminal.slave(), terminal.slave(), {}, false});
    int status = 0;
    const std::string bytes = terminal.ReadAll(child, status);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << bytes;
    EXPECT_NE(bytes.find("folder-39"), std::string::npos) << bytes;
    // The summary still closes the run; only a drawing of the line holds "files: ".
    EXPECT_EQ(bytes.find(" files: ") != std::string::npos, asked) << bytes;
  }
}

TEST(ListingProcess, ProgressCanBeAskedForWithoutATerminal) {
  TempTree t, scratch;
  t.file("w/a/f.txt").folder("o");
  const Process run = RunProgram(
      RAMIVUE_BINARY, {"--print", t.path("w"), "--output", t.path("o/t.txt"), "--progress"},
      scratch, false);
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(std::regex_match(run.err, std::regex("\r[0-9]+ director(y|ies), [0-9]+ files?: .*"
                                                   "\x1b\\[K(.|\n)*\r\x1b\\[K")))
      << run.err;
  EXPECT_EQ(run.err.find(" skipped,"), std::string::npos);  // no summary unless asked
}

}  // namespace
