/*
 * Checks the stylesheet the program carries and the call that writes it into a folder. The carried
 * text must equal the source at TREE_XSL_SOURCE with every line ending made CR LF.
 * EnsureStylesheet writes tree.xsl only when none is there, returning true when it wrote it and
 * false when it left an existing file alone. A failure comes back as platform::SystemError,
 * carrying the file's path and errno. Failures are caused two ways: a read-only folder seen by an
 * unprivileged child, and a ScopedFault that fails each WriteFile with ENOSPC.
 */
#include "lister/page/stylesheet.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/error.h"
#include "platform/fault.h"
#include "platform/paths.h"
#include "tests/support/temp_tree.h"
#include "tests/support/unprivileged.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempTree;

TEST(CarriedStylesheet, IsTheSourceWithCrLfLineEnds) {
  std::string expected;
  // Drops each CR and puts one before each LF, so a source with either ending gives the same
  // expected text.
  for (const char c : ReadFile(TREE_XSL_SOURCE)) {
    if (c == '\r') continue;
    if (c == '\n') expected += '\r';
    expected += c;
  }
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(lister::CarriedStylesheet(), expected);
  EXPECT_EQ(lister::CarriedStylesheet().rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n", 0),
            0u);
}

TEST(EnsureStylesheet, WritesTheCarriedBytesWhenMissingAndNeverReplaces) {
  TempTree tree;
  const std::string path = tree.path("tree.xsl");
  EXPECT_TRUE(lister::EnsureStylesheet(tree.root()));
  EXPECT_EQ(ReadFile(path), lister::CarriedStylesheet());

  tree.file("tree.xsl", "edited by the user");
  EXPECT_FALSE(lister::EnsureStylesheet(tree.root()));
  EXPECT_EQ(ReadFile(path), "edited by the user");
}

TEST(EnsureStylesheet, UnwritableFolderReportsPathAndReason) {
  // Root ignores the folder's mode, so the write is tried as nobody in a child process.
  if (!testing_support::CanDropPrivileges()) GTEST_SKIP() << "needs root to become nobody";
  TempTree tree;
  tree.folder("locked").mode("locked", 0555);
  const std::string folder = tree.path("locked");
  const int status = testing_support::RunUnprivileged([&] {
    try {
      lister::EnsureStylesheet(folder);
    } catch (const platform::SystemError& e) {
      return e.path() == platform::Join(folder, "tree.xsl") && e.error() == EACCES ? 0 : 2;
    }
    return 1;
  });
  EXPECT_EQ(status, 0) << "1: no error reported; 2: wrong path or errno";
  EXPECT_FALSE(platform::Exists(platform::Join(folder, "tree.xsl")));
}

TEST(EnsureStylesheet, FailedWriteLeavesNoPartialFileAndRetriesNextTime) {
  TempTree tree;
  const std::string path = tree.path("tree.xsl");
  {
    // The fault holds only inside this block, so the retry below writes normally.
    platform::ScopedFault fault([](platform::Op op, std::string_view) {
      return op == platform::Op::WriteFile ? ENOSPC : 0;
    });
    try {
      lister::EnsureStylesheet(tree.root());
      FAIL() << "a full disk went unreported";
    } catch (const platform::SystemError& e) {
      EXPECT_EQ(e.path(), path);
      EXPECT_EQ(e.error(), ENOSPC);
    }
  }
  // The failed write leaves no partial file, so the next call sees none and writes.
  EXPECT_FALSE(platform::Exists(path));
  EXPECT_TRUE(lister::EnsureStylesheet(tree.root()));
  EXPECT_EQ(ReadFile(path), lister::CarriedStylesheet());
}

}  // namespace
