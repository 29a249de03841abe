// The real executable interrupted mid-run: SIGINT, SIGTERM and SIGHUP end it with status
// 128 + the signal's number; an earlier list stays whole, a missing one stays missing, and no
// twin is left.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/support/child_process.h"

#include "tests/support/file_system.h"
#include "tests/support/temp_tree.h"
#include "tests/support/unprivileged.h"

namespace {

using testing_support::Names;
using testing_support::ReadFile;
using testing_support::TempTree;
using Strings = std::vector<std::string>;

// Run as nobody, the walk meets 3000 folders it may not list and says so on standard error,
// one line each; that error goes to a pipe that is never read, so the run stops mid-walk with
// its list still unfinished. The program runs from a copy that nobody can reach, wherever the
// checkout lies.
class KestrinSignal : public testing::Test {
 protected:
  void SetUp() override {
    if (!testing_support::CanDropPrivileges()) GTEST_SKIP() << "needs root to become nobody";
    ASSERT_FALSE(program_.path().empty()) << "cannot copy " << KESTRIN_BINARY;
    for (int i = 0; i < 3000; ++i) {
      const std::string folder = "r/closed" + std::to_string(i);
      t_.folder(folder).mode(folder, 0);
    }
    o_.folder("out").mode("out", 0777);
  }

  // Starts the extraction into out/list.txt and waits until it is stuck mid-walk.
  pid_t StartStuck() {
    int ends[2];
    if (pipe(ends) != 0) return -1;
    const pid_t child = testing_support::StartChild(
        {program_.path(),
         {"--extract", t_.path("r"), "--output", o_.path("out/list.txt"), "--subfolders"},
         -1,
         ends[1],
         {},
         true});
    close(ends[1]);
    stuck_ = ends[0];
    if (child > 0 && !testing_support::WaitUntilPipeIsFull(stuck_, child)) return -1;
    return child;
  }

  // Interrupts `child` with `signal` and returns its exit status.
  int Interrupt(pid_t child, int signal) {
    kill(child, signal);
    const int status = testing_support::WaitForChild(child);
    close(stuck_);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -status;
  }

  testing_support::ReachableCopy program_{{KESTRIN_BINARY}};
  TempTree t_, o_;
  int stuck_ = -1;
};

TEST_F(KestrinSignal, InterruptedExtractionLeavesTheEarlierListAndNothingElse) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    for (const bool earlier : {true, false}) {
      SCOPED_TRACE((earlier ? "an earlier list, signal " : "no list, signal ") +
                   std::to_string(signal));
      if (earlier) o_.file("out/list.txt", "earlier list").mode("out/list.txt", 0666);
      const pid_t child = StartStuck();
      ASSERT_GT(child, 0);
      EXPECT_EQ(Names(o_.path("out")), Strings{"list.txt"});  // made before the listing
      EXPECT_EQ(Interrupt(child, signal), 128 + signal);
      EXPECT_EQ(Names(o_.path("out")), earlier ? Strings{"list.txt"} : Strings{});
      if (earlier) {
        EXPECT_EQ(ReadFile(o_.path("out/list.txt")), "earlier list");
      }
      unlink(o_.path("out/list.txt").c_str());
    }
  }
}

// The interrupted run made the list empty at its start; a second run has put its own list there
// since. The interrupt removes only the very file its run made, and only while it is empty.
TEST_F(KestrinSignal, InterruptLeavesTheListThatAnotherRunFinished) {
  TempTree small;
  small.file("only.txt");
  const pid_t child = StartStuck();
  ASSERT_GT(child, 0);
  ASSERT_EQ(testing_support::WaitForChild(testing_support::StartChild(
                {program_.path(),
                 {"--extract", small.root(), "--output", o_.path("out/list.txt")},
                 -1,
                 -1,
                 {},
                 false})),
            0);
  const std::string finished = ReadFile(o_.path("out/list.txt"));
  ASSERT_NE(finished.find("only"), std::string::npos);
  EXPECT_EQ(Interrupt(child, SIGTERM), 128 + SIGTERM);
  EXPECT_EQ(Names(o_.path("out")), Strings{"list.txt"});
  EXPECT_EQ(ReadFile(o_.path("out/list.txt")), finished);
}

// The same, with the second run (20000 names) started 50 ms before the first is interrupted,
// so that it is most likely still going then: its list ends in place and whole.
TEST_F(KestrinSignal, InterruptDuringAnotherRunLeavesThatRunsList) {
  TempTree big;
  for (int i = 0; i < 20000; ++i) big.file("f" + std::to_string(i) + ".txt");
  const pid_t first = StartStuck();
  ASSERT_GT(first, 0);
  const pid_t second =
      testing_support::StartChild({program_.path(),
                                   {"--extract", big.root(), "--output", o_.path("out/list.txt")},
                                   -1,
                                   -1,
                                   {},
                                   false});
  ASSERT_GT(second, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(Interrupt(first, SIGTERM), 128 + SIGTERM);
  const int status = testing_support::WaitForChild(second);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Names(o_.path("out")), Strings{"list.txt"});
  const std::string list = ReadFile(o_.path("out/list.txt"));
  EXPECT_NE(list.find("f0\r\n"), std::string::npos);
  EXPECT_NE(list.find("f19999\r\n"), std::string::npos);
}

}  // namespace
