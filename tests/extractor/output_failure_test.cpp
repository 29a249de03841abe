// The list's file: failures name it and leave an earlier list whole; devices and FIFOs are
// written in place; a replaced list keeps its mode; its own name is listed, a twin never.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <future>
#include <string>

#include "extractor/core/extraction.h"
#include "extractor/core/output_error.h"
#include "platform/error.h"
#include "platform/fault.h"
#include "platform/paths.h"
#include "tests/support/file_system.h"
#include "tests/support/temp_tree.h"
#include "tests/support/unprivileged.h"

namespace {

using extractor::Extraction;
using extractor::FolderChain;
using extractor::OutputError;
using testing_support::Names;
using testing_support::ReadFile;
using testing_support::TempTree;
using Strings = std::vector<std::string>;

// Runs a flat extraction of `folder` into `output` and returns the failure it ended with.
std::optional<OutputError> Fail(const std::string& folder, const std::string& output,
                                extractor::ExtractOptions options = {}) {
  std::int32_t count = 0;
  try {
    Extraction(options, count).ExtractToFile(FolderChain(folder), output);
  } catch (const OutputError& e) {
    return e;
  }
  return std::nullopt;
}

TEST(OutputFailure, CreateFailuresNameTheFileAndTheReason) {
  TempTree t;
  t.file("a.txt").folder("taken");
  {
    platform::ScopedFault fault([](platform::Op op, std::string_view) {
      return op == platform::Op::CreateFile ? EACCES : 0;
    });
    const auto e = Fail(t.root(), t.path("l.txt"));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->stage(), OutputError::Stage::Create);
    EXPECT_EQ(e->error(), EACCES);
    EXPECT_EQ(extractor::FailureText(*e),
              "无法创建文件“" + t.path("l.txt") + "”：" + platform::SystemMessage(EACCES));
  }
  EXPECT_FALSE(platform::Exists(t.path("l.txt")));

  const auto folder = Fail(t.root(), t.path("taken"));  // a path that is a folder
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->stage(), OutputError::Stage::Create);
  EXPECT_EQ(folder->error(), EISDIR);
}

TEST(OutputFailure, ReadOnlyFolderRefusesTheListForAnUnprivilegedUser) {
  if (!testing_support::CanDropPrivileges()) GTEST_SKIP() << "needs root to become nobody";
  TempTree t;
  t.file("a.txt").folder("ro").mode("ro", 0555);
  const std::string output = t.path("ro/l.txt");
  const int status = testing_support::RunUnprivileged([&] {
    const auto e = Fail(t.root(), output);
    return e && e->stage() == OutputError::Stage::Create && e->error() == EACCES ? 0 : 1;
  });
  EXPECT_EQ(status, 0);
}

// A full device of the test's own, never the system's /dev/full.
TEST(OutputFailure, FullDiskIsAWriteFailure) {
  TempTree t, dev;
  t.file("a.txt");
  const std::string deviceFull = dev.path("full");
  ASSERT_EQ(mknod(deviceFull.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
  const auto e = Fail(t.root(), deviceFull);
  ASSERT_TRUE(e);
  EXPECT_EQ(e->stage(), OutputError::Stage::Write);
  EXPECT_EQ(e->error(), ENOSPC);
  EXPECT_EQ(extractor::FailureText(*e),
            "写入文件“" + deviceFull + "”失败，名单不完整：" + platform::SystemMessage(ENOSPC));
}

TEST(OutputFailure, WriteFailingPartWayIsNeverReportedAsDone) {
  TempTree t;
  // More than one write block of lines, so the list reaches the disk in several writes.
  const std::string stem(200, 'n');
  for (int i = 0; i < 1600; ++i) t.file(stem + std::to_string(i));
  int writes = 0;
  platform::ScopedFault fault([&](platform::Op op, std::string_view) {
    return op == platform::Op::WriteFile && ++writes == 2 ? EIO : 0;
  });
  TempTree out;
  const auto e = Fail(t.root(), out.path("l.txt"), {true, false, false, false});
  ASSERT_TRUE(e);
  EXPECT_EQ(e->stage(), OutputError::Stage::Write);
  EXPECT_EQ(e->error(), EIO);
  EXPECT_EQ(writes, 2);
  // Nothing of the unfinished list is left, not even the file made for it at the start.
  EXPECT_FALSE(platform::Exists(out.path("l.txt")));
}

// 5000 names of about 70 bytes each before the folder "zz": more than one block of the list.
void MakeWideTree(TempTree& t) {
  for (int i = 0; i < 5000; ++i) t.file("r/" + std::to_string(i) + std::string(60, 'n') + ".txt");
  t.file("r/zz/last.txt");
}

TEST(OutputFailure, FullDiskKeepsTheEarlierListOrLeavesNone) {
  TempTree t;
  MakeWideTree(t);
  t.folder("disk");
  testing_support::SmallDisk disk(t.path("disk"), 256 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << disk.reason();
  for (const bool earlier : {true, false}) {
    SCOPED_TRACE(earlier ? "an earlier list" : "no earlier list");
    if (earlier) t.file("disk/list.txt", "earlier list\r\n");
    const auto e = Fail(t.path("r"), t.path("disk/list.txt"), {true, true, true, true});
    ASSERT_TRUE(e);
    EXPECT_EQ(e->stage(), OutputError::Stage::Write);
    EXPECT_EQ(e->error(), ENOSPC);
    EXPECT_EQ(e->path(), t.path("disk/list.txt"));
    EXPECT_EQ(Names(t.path("disk")), earlier ? Strings{"list.txt"} : Strings{});
    if (earlier) {
      EXPECT_EQ(ReadFile(t.path("disk/list.txt")), "earlier list\r\n");
    }
    unlink(t.path("disk/list.txt").c_str());
  }
}

TEST(OutputFailure, DevicesAndFifosAreWrittenInPlace) {
  TempTree t;
  t.file("r/a.txt").file("r/b.doc");
  t.folder("o");
  testing_support::MakeSpecialFiles(t.path("o"));
  EXPECT_FALSE(Fail(t.path("r"), t.path("o/null")));
  auto read = std::async(std::launch::async, [&] { return ReadFile(t.path("o/fifo")); });
  EXPECT_FALSE(Fail(t.path("r"), t.path("o/fifo")));
  EXPECT_EQ(read.get(), "a\r\nb\r\n\r\n\r\n\r\n\t\t提取的文件名总数为：2\r\n");
  EXPECT_EQ(testing_support::FileKind(t.path("o/null")), "character device");
  EXPECT_EQ(testing_support::FileKind(t.path("o/fifo")), "fifo");
  EXPECT_EQ(Names(t.path("o")), (Strings{"fifo", "null"}));
}

TEST(OutputFailure, ReplacedListKeepsItsMode) {
  TempTree t;
  t.file("r/a.txt").file("o/list.txt", "old").mode("o/list.txt", 0640);
  EXPECT_FALSE(Fail(t.path("r"), t.path("o/list.txt")));
  struct stat st {};
  ASSERT_EQ(stat(t.path("o/list.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(ReadFile(t.path("o/list.txt")), "a\r\n\r\n\r\n\r\n\t\t提取的文件名总数为：1\r\n");
}

// The list lies in a folder that is listed after a block of names went out: its own name is
// listed and counted once, whether it was there before or not, and no twin ever is.
TEST(OutputFailure, ListInTheListedTreeShowsItselfAndNoTwin) {
  for (const bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "an earlier list" : "no earlier list");
    TempTree t;
    MakeWideTree(t);
    if (earlier) t.file("r/zz/list.txt", "earlier");
    std::int32_t count = 0;
    Extraction({false, true, false, true}, count)
        .ExtractToFile(FolderChain(t.path("r")), t.path("r/zz/list.txt"));
    const std::string list = ReadFile(t.path("r/zz/list.txt"));
    EXPECT_NE(list.find("\r\nlast\r\nlist\r\n\r\n\r\n\r\n\t\t提取的文件名总数为：5002\r\n"),
              std::string::npos);
    EXPECT_EQ(list.find("tmp"), std::string::npos);
    EXPECT_EQ(Names(t.path("r/zz")), (Strings{"last.txt", "list.txt"}));
  }
}

}  // namespace
