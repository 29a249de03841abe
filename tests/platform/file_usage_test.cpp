// File identity and sizes, alike on both backends (compiled into the Windows tests too): hard
// links share one identity, a folder's own identity is what its parent sees, and a sparse file
// takes less on disk than its length.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/folder.h"
#include "tests/support/temp_tree.h"

namespace {

using platform::Folder;
using testing_support::TempTree;

TEST(FileUsage, HardLinksShareOneIdentityAndOtherFilesDoNot) {
  TempTree t;
  t.file("a", "12345").file("b", "12345").folder("sub");
  std::filesystem::create_hard_link(t.path("a"), t.path("sub/a2"));
  const Folder root = Folder::Open(t.root());
  const Folder sub = root.OpenChild("sub", t.path("sub"));
  const platform::FileUsage a = root.Usage("a", false);
  const platform::FileUsage a2 = sub.Usage("a2", false);
  const platform::FileUsage b = root.Usage("b", false);
  ASSERT_TRUE(a.known && a2.known && b.known);
  EXPECT_EQ(a.id, a2.id);
  EXPECT_NE(a.id, b.id);
  EXPECT_EQ(a.id.device, b.id.device);
  EXPECT_EQ(a.links, 2u);
  EXPECT_EQ(b.links, 1u);
  EXPECT_EQ(a.apparent, 5u);
  EXPECT_FALSE(a.folder);
}

TEST(FileUsage, AFolderKnowsItselfAsItsParentSeesIt) {
  TempTree t;
  t.folder("sub");
  const Folder root = Folder::Open(t.root());
  const platform::FileUsage seen = root.Usage("sub", false);
  EXPECT_TRUE(seen.folder);
  EXPECT_EQ(root.OpenChild("sub", t.path("sub")).Identity(), seen.id);
  EXPECT_NE(root.Identity(), seen.id);
}

TEST(FileUsage, AnEntryThatIsGoneIsUnknown) {
  TempTree t;
  EXPECT_FALSE(Folder::Open(t.root()).Usage("gone", false).known);
}

#ifndef _WIN32
TEST(FileUsage, ALinkIsItselfUnlessFollowed) {
  TempTree t;
  t.file("target", std::string(3000, 'x')).link("link", "target");
  const Folder root = Folder::Open(t.root());
  EXPECT_EQ(root.Usage("link", true).id, root.Usage("target", false).id);
  EXPECT_NE(root.Usage("link", false).id, root.Usage("target", false).id);
  EXPECT_EQ(root.Usage("link", false).apparent, 6u);  // the length of "target"
}

TEST(FileUsage, ASparseFileTakesLessOnDiskThanItsLength) {
  TempTree t;
  t.sized("sparse", 10 << 20).file("full", std::string(8192, 'x'));
  const Folder root = Folder::Open(t.root());
  const platform::FileUsage sparse = root.Usage("sparse", false);
  EXPECT_EQ(sparse.apparent, 10u << 20);
  EXPECT_LT(sparse.disk, 1u << 20);
  EXPECT_GE(root.Usage("full", false).disk, 8192u);
}
#endif

}  // namespace
