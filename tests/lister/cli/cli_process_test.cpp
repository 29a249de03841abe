// The real executable in its command-line mode, started without any display.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "tests/lister/run_support.h"
#include "tests/lister/xml_check.h"
#include "tests/support/deep_tree.h"
#include "tests/support/temp_tree.h"

extern char** environ;

namespace {

using testing_support::ReadFile;
using testing_support::TempTree;

struct Process {
  int status = -1;
  std::string out;
  std::string err;
  long peakKiB = 0;  // the most memory it held
};

// Runs the program with `args`, no DISPLAY or Wayland socket in its environment.
Process Spawn(const TempTree& t, std::vector<std::string> args) {
  args.insert(args.begin(), RAMIVUE_BINARY);
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string_view v(*e);
    if (v.rfind("DISPLAY=", 0) != 0 && v.rfind("WAYLAND_DISPLAY=", 0) != 0 &&
        v.rfind("QT_QPA_PLATFORM=", 0) != 0)
      env.emplace_back(v);
  }
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, t.path("p.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&files, 2, t.path("p.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  pid_t pid = 0;
  Process result;
  if (posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.peakKiB = usage.ru_maxrss;
  }
  posix_spawn_file_actions_destroy(&files);
  result.out = ReadFile(t.path("p.out"));
  result.err = ReadFile(t.path("p.err"));
  return result;
}

// A folder's own path and its lines, once written, are let go while the walk is below it: on a
// chain of 20,000 one-letter folders those alone came to some 1.5 GB.
TEST(CommandLineProcess, MemoryGrowsWithTheDepthNotWithItsSquare) {
  TempTree t;
  const auto files = testing_support::MakeChain(t.root(), "x", 20000);
  const auto run = Spawn(t, {"--print", t.root(), "--xml", t.path("tree.xml")});
  testing_support::RemoveBelow(t.root());
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("bottom.txt\r\n"), std::string::npos);
  EXPECT_LT(run.peakKiB, 128 * 1024);
}

TEST(CommandLineProcess, PrintsWritesAndExitsWithItsStatus) {
  TempTree t;
  t.file("r/b.txt", "12").file("r/a&b/c.txt").folder("o");
  const std::string root = t.path("r");
  const auto expected =
      testing_support::RunOn(root, lister::FixedRunOptions(), t.path("o/expected.xml"));

  auto run = Spawn(t, {"--print", root, "--xml", t.path("o/tree.xml")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, expected.text);
  EXPECT_EQ(ReadFile(t.path("o/tree.xml")), expected.document);
  EXPECT_TRUE(testing_support::IsWellFormedXml(expected.document));

  run = Spawn(t, {"--print", t.path("missing")});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.err, "ramivue: " + t.path("missing") + ": No such file or directory\n");
  EXPECT_EQ(run.out, "");

  run = Spawn(t, {"--print"});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("Usage: ramivue --print ROOT"), std::string::npos);

  run = Spawn(t, {"--help"});
  EXPECT_EQ(run.status, 0);
  EXPECT_NE(run.out.find("--hide-files"), std::string::npos);
}

// With no display at all, so that any path into the window shows as a failure to open one.
TEST(CommandLineProcess, BadArgumentsGetTheReasonAndUsageAndTwoNeverAWindow) {
  TempTree t;
  t.folder("r");
  const std::string root = t.path("r");
  const struct {
    std::vector<std::string> args;
    std::string reason;
  } cases[] = {
      {{"--prnt", "/tmp"}, "unknown argument: --prnt"},
      {{"--bogus"}, "unknown argument: --bogus"},
      {{"--"}, "--print ROOT is required"},
      {{"--", root, root}, "unknown argument: " + root},
      {{"-platform", "offscreen", "--print", root}, "unknown argument: -platform"},
      {{"--print", root, "--print", root}, "--print given twice"},
      {{"--print", ""}, "--print needs ROOT, not \"\""},
      {{"--print", root, "--output", ""}, "--output needs FILE, not \"\""},
      {{"--print", root, "--xml", ""}, "--xml needs FILE, not \"\""},
      {{"--print", root, "--html="}, "--html needs FILE, not \"\""},
  };
  for (const auto& c : cases) {
    const auto run = Spawn(t, c.args);
    EXPECT_EQ(run.status, 2) << c.reason << "\n" << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1), "ramivue: " + c.reason + "\n");
    EXPECT_NE(run.err.find("\nUsage: ramivue --print ROOT"), std::string::npos) << run.err;
  }
  for (const std::string help : {"-h", "--help"}) {
    const auto run = Spawn(t, {help});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("Usage: ramivue --print ROOT", 0), 0u) << run.out;
    EXPECT_EQ(run.err, "");
  }
}

// Qt's own options still reach Qt: the platform named here is the one it then fails to load.
TEST(CommandLineProcess, QtOptionsGoToTheWindow) {
  TempTree t;
  const auto run = Spawn(t, {"-platform", "nosuchplatform", "-reverse"});
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.err.find("\"nosuchplatform\""), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("Usage:"), std::string::npos) << run.err;
}

TEST(CommandLineProcess, WalksTwoThousandLevelsAndAHundredThousandEntriesWhole) {
  TempTree t;
  t.folder("r/wide").folder("o");
  // 100,000 files in one folder, and a chain of 2,000 folders below it with a file at its end,
  // made with descriptors so that no long path is ever handed to the system.
  int fd = open(t.path("r/wide").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  for (int i = 0; i < 100000; ++i)
    close(openat(fd, ("f" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY, 0644));
  for (int depth = 0; depth < 2000; ++depth) {
    ASSERT_EQ(mkdirat(fd, "d", 0755), 0);
    const int child = openat(fd, "d", O_RDONLY | O_DIRECTORY);
    close(fd);
    fd = child;
  }
  close(openat(fd, "bottom.txt", O_CREAT | O_WRONLY, 0644));
  close(fd);

  const auto run = Spawn(t, {"--print", t.path("r"), "--xml", t.path("o/tree.xml")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1 + 1 + 100000 + 2000 + 1);
  EXPECT_NE(run.out.find("\u2500bottom.txt\r\n"), std::string::npos);
  const std::string xml = ReadFile(t.path("o/tree.xml"));
  std::string error;
  EXPECT_TRUE(testing_support::IsWellFormedXml(xml, &error)) << error;
  const std::string end = "Text=\"bottom.txt \"/> \r\n";
  EXPECT_NE(xml.find(end), std::string::npos);
  std::string closing;
  for (int i = 0; i < 2000 + 2; ++i) closing += "</Tree>\r\n";
  EXPECT_EQ(xml.substr(xml.find(end) + end.size()), closing + "</TreeView>\r\n");
}

}  // namespace
