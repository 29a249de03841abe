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
  const int out = open(scratch.path("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err = open(scratch.path("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const auto run = [&](const std::string& document) {
    const int status = testing_support::WaitForChild(testing_support::StartChild(
        {RAMIVUE_BINARY, {"--print", t.path("r"), "--xml", document}, out, err, {}, false}));
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  };
  // Each end of the race, held still: nobody's own file is replaced, nobody's link refused.
  const testing_support::StickyEnds ends = testing_support::MakeStickyEnds(t.root());
  ASSERT_TRUE(ends.ready);
  EXPECT_EQ(run(ends.file), 0) << ReadFile(scratch.path("err"));
  EXPECT_NE(ReadFile(ends.file).find("a.txt"), std::string::npos);
  EXPECT_EQ(run(ends.link), 1);
  EXPECT_EQ(ReadFile(ends.secret), "root's own");

  testing_support::SwappedLink race(t.root());
  ASSERT_TRUE(race.running());
  for (int i = 0; i < 200; ++i) {
    ASSERT_LE(run(race.target()), 1) << ReadFile(scratch.path("err"));
    race.Rearm();
  }
  close(out);
  close(err);
  EXPECT_EQ(race.Stop(), "");
}

}  // namespace
