#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/extractor/hostile_tree.h"
#include "tests/support/deep_tree.h"
#include "tests/support/temp_tree.h"
#include "tests/support/unprivileged.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempTree;

struct Result {
  int status;
  std::string out, err;
  long peakKiB;  // the most memory it held
};

// Runs the real program with `args` and no display at all, capturing both output streams;
// with `softLimit`, under that limit of open descriptors.
Result RunKestrin(const TempTree& scratch, std::vector<std::string> args, rlim_t softLimit = 0) {
  const std::string out = scratch.path("stdout"), err = scratch.path("stderr");
  const pid_t pid = fork();
  if (pid == 0) {
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("QT_QPA_PLATFORM");
    dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
    dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    if (softLimit != 0) limit.rlim_cur = softLimit;
    setrlimit(RLIMIT_NOFILE, &limit);
    std::vector<char*> argv = {const_cast<char*>(KESTRIN_BINARY)};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(KESTRIN_BINARY, argv.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out), ReadFile(err),
          usage.ru_maxrss};
}

TEST(KestrinProgram, ExtractsHeadlessWithTheRightExitStatus) {
  TempTree t, scratch;
  t.file("b.txt").file(".h/c.txt").file("A/a.txt");
  const std::string list = scratch.path("l.txt");
  const std::string expected = t.path(".h/c.txt") + "\r\n" + t.path("A/a.txt") + "\r\n" +
                               t.path("b.txt") + "\r\n\r\n\r\n\r\n\t\t提取的文件名总数为：3\r\n";

  Result r = RunKestrin(scratch, {"--extract", t.root() + "/", "--output", list, "--subfolders",
                                  "--full-path", "--hidden", "--extension"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(list), expected);
  EXPECT_EQ(r.err, "");

  // A full device of the test's own, never the system's /dev/full.
  const std::string deviceFull = scratch.path("full");
  ASSERT_EQ(mknod(deviceFull.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
  r = RunKestrin(scratch, {"--extract", t.root(), "--output", deviceFull});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(deviceFull), std::string::npos);

  r = RunKestrin(scratch, {"--extract", t.root(), "--output", list, "--bogus"});
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("Usage:"), std::string::npos);

  r = RunKestrin(scratch, {"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("--extract FOLDER [--output FILE]"), std::string::npos);
}

// With no display at all, so that any path into the dialog shows as a failure to open one.
TEST(KestrinProgram, BadArgumentsGetTheReasonAndUsageAndTwoNeverADialog) {
  TempTree t, scratch;
  const std::string list = scratch.path("l.txt");
  const struct {
    std::vector<std::string> args;
    std::string reason;
  } cases[] = {
      {{"--bogus"}, "unknown argument: --bogus"},
      {{"--extraction", t.root()}, "unknown argument: --extraction"},
      {{"--extract", t.root(), "--output", list, "--extract", t.root()}, "--extract given twice"},
      {{"--extract", t.root(), "--output", ""}, "--output needs FILE, not \"\""},
      {{"--extract=", "--output", list}, "--extract needs FOLDER, not \"\""},
      {{"-style", "fusion", "--extract", t.root(), "--output", list}, "unknown argument: -style"},
  };
  for (const auto& c : cases) {
    const Result r = RunKestrin(scratch, c.args);
    EXPECT_EQ(r.status, 2) << c.reason << "\n" << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), "kestrin: " + c.reason + "\n");
    EXPECT_NE(r.err.find("\nUsage: kestrin --extract FOLDER [--output FILE]"), std::string::npos)
        << r.err;
  }
  EXPECT_NE(access(list.c_str(), F_OK), 0);  // nothing was created
  for (const std::string help : {"-h", "--help"}) {
    const Result r = RunKestrin(scratch, {help});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.rfind("Usage: kestrin --extract FOLDER [--output FILE]", 0), 0u) << r.out;
    EXPECT_EQ(r.err, "");
  }
  // Qt's own options still reach Qt: the platform named here is the one it then fails to load.
  const Result qt = RunKestrin(scratch, {"-platform", "nosuchplatform"});
  EXPECT_NE(qt.status, 0);
  EXPECT_NE(qt.err.find("\"nosuchplatform\""), std::string::npos) << qt.err;
  EXPECT_EQ(qt.err.find("Usage:"), std::string::npos) << qt.err;
}

TEST(KestrinProgram, HostileTreesGiveWholeListsOfOneLineEach) {
  TempTree names, comb, scratch;
  hostile::MakeNames(names);
  const std::string list = scratch.path("l.txt");
  Result r = RunKestrin(scratch, {"--extract", names.root(), "--output", list, "--subfolders",
                                  "--full-path", "--hidden", "--extension"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(ReadFile(list),
            hostile::ListBytes(hostile::Rooted(hostile::NamesWithEverything(), names.root())));

  // 2,000 levels, each still holding a folder to enter after the deeper one, under the usual
  // soft limit of 1,024 descriptors.
  testing_support::MakeComb(comb.root(), 2000);
  r = RunKestrin(
      scratch,
      {"--extract", comb.root(), "--output", list, "--subfolders", "--full-path", "--extension"},
      1024);
  testing_support::RemoveBelow(comb.root());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(ReadFile(list) == hostile::ListBytes(hostile::CombLines(comb.root(), 2000)));
}

// A folder's own path is let go while the walk is below it: on a chain of 20,000 one-letter
// folders those copies alone came to some 400 MB.
TEST(KestrinProgram, MemoryGrowsWithTheDepthNotWithItsSquare) {
  TempTree t, scratch;
  const auto files = testing_support::MakeChain(t.root(), "x", 20000);
  const Result r = RunKestrin(scratch, {"--extract", t.root(), "--output", scratch.path("l.txt"),
                                        "--subfolders", "--full-path", "--extension"});
  testing_support::RemoveBelow(t.root());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(ReadFile(scratch.path("l.txt")).find(files.back() + "\r\n"), std::string::npos);
  EXPECT_LT(r.peakKiB, 128 * 1024);
}

// Run as root, the program writes its list to a name in a sticky folder that everyone may write,
// while nobody swaps that name between a file of its own and a link to root's private file. The
// kernel refuses root the link there, and so must the program: whatever the timing, root's
// file is never reached, and no twin is left behind.
TEST(KestrinProgram, ALinkSwappedInAStickyFolderNeverLeadsPastTheKernelsRule) {
  if (!testing_support::CanDropPrivileges()) GTEST_SKIP() << "needs root to become nobody";
  std::string why;
  if (!testing_support::ProtectedSymlinks(why)) GTEST_SKIP() << why;
  TempTree t, scratch;
  t.file("r/a.txt");
  // Each end of the race, held still: nobody's own file is replaced, nobody's link refused.
  const testing_support::StickyEnds ends = testing_support::MakeStickyEnds(t.root());
  ASSERT_TRUE(ends.ready);
  Result r = RunKestrin(scratch, {"--extract", t.path("r"), "--output", ends.file});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(ReadFile(ends.file).rfind("a\r\n", 0), 0u);
  r = RunKestrin(scratch, {"--extract", t.path("r"), "--output", ends.link});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(ReadFile(ends.secret), "root's own");

  testing_support::SwappedLink race(t.root());
  ASSERT_TRUE(race.running());
  for (int run = 0; run < 200; ++run) {
    r = RunKestrin(scratch, {"--extract", t.path("r"), "--output", race.target()});
    ASSERT_TRUE(r.status == 0 || r.status == 1) << r.err;
    race.Rearm();
  }
  EXPECT_EQ(race.Stop(), "");
}

}  // namespace
