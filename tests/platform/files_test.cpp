#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>

#include "platform/error.h"
#include "platform/fault.h"
#include "platform/file_writer.h"
#include "platform/folder.h"
#include "platform/paths.h"
#include "tests/support/temp_tree.h"
#include "tests/support/unprivileged.h"

namespace {

using platform::FileWriter;
using testing_support::ReadFile;
using testing_support::TempTree;

std::size_t CountEntries(const std::string& folder) {
  return platform::Folder::Open(folder).List().size();
}

TEST(FileWriter, TruncateRewritesFromTheStart) {
  TempTree t;
  t.file("out.txt", "a much longer earlier content");
  platform::WriteWholeFile(t.path("out.txt"), "new", FileWriter::Mode::Truncate);
  EXPECT_EQ(ReadFile(t.path("out.txt")), "new");
}

TEST(FileWriter, WritesLargeContentWhole) {
  TempTree t;
  std::string big;
  for (int i = 0; i < 200000; ++i) big += "line " + std::to_string(i) + "\r\n";
  {
    FileWriter w(t.path("big"), FileWriter::Mode::Replace);
    for (std::size_t pos = 0; pos < big.size(); pos += 1000)
      w.Write(std::string_view(big).substr(pos, 1000));
    w.Write(std::string(300000, 'x'));  // larger than one block in a single call
    w.Commit();
  }
  EXPECT_EQ(ReadFile(t.path("big")), big + std::string(300000, 'x'));
  EXPECT_EQ(CountEntries(t.root()), 1u);  // no temporary twin left behind
}

TEST(FileWriter, ReplaceKeepsEarlierFileWhenAWriteFails) {
  TempTree t;
  t.file("tree.xml", "earlier");
  platform::ScopedFault fault(
      [](platform::Op op, std::string_view) { return op == platform::Op::WriteFile ? ENOSPC : 0; });
  try {
    FileWriter w(t.path("tree.xml"), FileWriter::Mode::Replace);
    w.Write("partial");
    w.Commit();
    FAIL() << "the failing write was not reported";
  } catch (const platform::SystemError& e) {
    EXPECT_EQ(e.error(), ENOSPC);
    EXPECT_EQ(e.path(), t.path("tree.xml"));
  }
  EXPECT_EQ(ReadFile(t.path("tree.xml")), "earlier");
  EXPECT_EQ(CountEntries(t.root()), 1u);
}

TEST(FileWriter, ReplaceKeepsEarlierFileWhenAbandoned) {
  TempTree t;
  t.file("tree.xml", "earlier");
  {
    FileWriter w(t.path("tree.xml"), FileWriter::Mode::Replace);
    w.Write("never committed");
  }
  EXPECT_EQ(ReadFile(t.path("tree.xml")), "earlier");
  EXPECT_EQ(CountEntries(t.root()), 1u);
}

TEST(FileWriter, ReportsCreateFailures) {
  TempTree t;
  t.folder("dir");
  for (const auto mode : {FileWriter::Mode::Truncate, FileWriter::Mode::Replace}) {
    EXPECT_THROW(platform::WriteWholeFile(t.path("dir"), "x", mode), platform::SystemError);
    EXPECT_THROW(platform::WriteWholeFile(t.path("missing/x"), "x", mode), platform::SystemError);
  }
  platform::ScopedFault fault(
      [](platform::Op op, std::string_view) { return op == platform::Op::CreateFile ? EROFS : 0; });
  try {
    FileWriter w(t.path("x"), FileWriter::Mode::Truncate);
    FAIL();
  } catch (const platform::SystemError& e) {
    EXPECT_EQ(e.error(), EROFS);
  }
}

TEST(FileWriter, ReadOnlyFolderAsUnprivilegedUser) {
  if (!testing_support::CanDropPrivileges()) GTEST_SKIP() << "needs root to switch to nobody";
  TempTree t;
  t.folder("ro").mode("ro", 0555);
  const int status = testing_support::RunUnprivileged([&] {
    try {
      platform::WriteWholeFile(t.path("ro/x"), "x", FileWriter::Mode::Replace);
      return 1;
    } catch (const platform::SystemError& e) {
      return e.error() == EACCES ? 0 : 2;
    }
  });
  EXPECT_EQ(status, 0);
}

TEST(FileWriter, FullFileSystem) {
  // /dev/full fails every write with ENOSPC, as a full disk does.
  try {
    FileWriter w("/dev/full", FileWriter::Mode::Truncate);
    w.Write("x");
    w.Commit();
    FAIL();
  } catch (const platform::SystemError& e) {
    EXPECT_EQ(e.error(), ENOSPC);
  }
}

TEST(Paths, CurrentFolderRoundTrip) {
  TempTree t;
  const auto before = platform::CurrentFolder();
  platform::SetCurrentFolder(t.root());
  EXPECT_EQ(platform::CurrentFolder(), t.root());
  platform::SetCurrentFolder(before);
  EXPECT_THROW(platform::SetCurrentFolder(t.path("missing")), platform::SystemError);
}

}  // namespace
