// The real executable interrupted mid-run: SIGINT, SIGTERM and SIGHUP end it with status
// 128 + the signal's number; an earlier list stays whole, a missing one stays missing, and no
// twin is left.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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
// its list still unfinished.
TEST(KestrinSignal, InterruptedExtractionLeavesTheEarlierListAndNothingElse) {
  if (!testing_support::CanDropPrivileges()) GTEST_SKIP() << "needs root to become nobody";
  TempTree t;
  for (int i = 0; i < 3000; ++i) {
    const std::string folder = "r/closed" + std::to_string(i);
    t.folder(folder).mode(folder, 0);
  }
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    for (const bool earlier : {true, false}) {
      SCOPED_TRACE((earlier ? "an earlier list, signal " : "no list, signal ") +
                   std::to_string(signal));
      TempTree o;
      o.folder("out").mode("out", 0777);
      if (earlier) o.file("out/list.txt", "earlier list").mode("out/list.txt", 0666);
      int ends[2];
      ASSERT_EQ(pipe(ends), 0);
      const pid_t child = testing_support::StartChild(
          {KESTRIN_BINARY,
           {"--extract", t.path("r"), "--output", o.path("out/list.txt"), "--subfolders"},
           -1,
           ends[1],
           {},
           true});
      ASSERT_GT(child, 0);
      close(ends[1]);
      ASSERT_TRUE(testing_support::WaitUntilPipeIsFull(ends[0], child));
      EXPECT_EQ(Names(o.path("out")), Strings{"list.txt"});  // made before the listing
      kill(child, signal);
      const int status = testing_support::WaitForChild(child);
      close(ends[0]);
      ASSERT_TRUE(WIFEXITED(status)) << status;
      EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
      EXPECT_EQ(Names(o.path("out")), earlier ? Strings{"list.txt"} : Strings{});
      if (earlier) {
        EXPECT_EQ(ReadFile(o.path("out/list.txt")), "earlier list");
      }
    }
  }
}

}  // namespace
