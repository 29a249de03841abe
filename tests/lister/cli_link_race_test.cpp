// Run as root, the program writes its tree document to a name in a sticky folder that everyone
// may write, while nobody swaps that name, by rename(), between a file of its own and a link to
// root's private file. The kernel refuses root the link there, and so must the program: whatever
// the timing, root's file is never reached, and no twin is left behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/child_process.h"
#include "tests/support/temp_tree.h"
#include "tests/support/unprivileged.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempTree;

TEST(CommandLineLinkRace, ASwappedLinkInAStickyFolderNeverLeadsPastTheKernelsRule) {
  if (!testing_support::CanDropPrivileges()) GTEST_SKIP() << "needs root to become nobody";
  std::string why;
  if (!testing_support::ProtectedSymlinks(why)) GTEST_SKIP() << why;
  TempTree t, scratch;
  t.file("r/a.txt");
  testing_support::SwappedLink race(t.root());
  ASSERT_TRUE(race.running());
  const int out = open(scratch.path("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err = open(scratch.path("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  int refused = 0, written = 0;
  for (int run = 0; run < 200; ++run) {
    const int status = testing_support::WaitForChild(testing_support::StartChild(
        {RAMIVUE_BINARY, {"--print", t.path("r"), "--xml", race.target()}, out, err, {}, false}));
    ASSERT_TRUE(WIFEXITED(status)) << status;
    ASSERT_LE(WEXITSTATUS(status), 1) << ReadFile(scratch.path("err"));
    (WEXITSTATUS(status) == 0 ? written : refused) += 1;
    race.Rearm();
  }
  close(out);
  close(err);
  EXPECT_EQ(race.Stop(), "");
  // Both ends of the race were met: some runs found the link, some the file.
  EXPECT_GT(refused, 0);
  EXPECT_GT(written, 0);
}

}  // namespace
