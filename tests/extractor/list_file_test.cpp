// The list's file: written in place when it is a device or a FIFO, else replaced only when
// whole, with its mode kept; its own name is listed as before, a twin never is.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <future>
#include <string>

#include "extractor/core/extraction.h"
#include "extractor/core/output_error.h"
#include "tests/support/small_disk.h"
#include "tests/support/temp_tree.h"

namespace {

using extractor::Extraction;
using extractor::FolderChain;
using extractor::OutputError;
using testing_support::Names;
using testing_support::ReadFile;
using testing_support::TempTree;
using Strings = std::vector<std::string>;

// Extracts `folder` into `output`; returns the failure it ended with, if any.
std::optional<OutputError> Extract(const std::string& folder, const std::string& output,
                                   extractor::ExtractOptions options = {}) {
  std::int32_t count = 0;
  try {
    Extraction(options, count).ExtractToFile(FolderChain(folder), output);
  } catch (const OutputError& e) {
    return e;
  }
  return std::nullopt;
}

// 5000 names of about 70 bytes each before the folder "zz": more than one block of the list.
void MakeWideTree(TempTree& t) {
  for (int i = 0; i < 5000; ++i) t.file("r/" + std::to_string(i) + std::string(60, 'n') + ".txt");
  t.file("r/zz/last.txt");
}

TEST(ListFile, FullDiskKeepsTheEarlierListOrLeavesNone) {
  TempTree t;
  MakeWideTree(t);
  t.folder("disk");
  testing_support::SmallDisk disk(t.path("disk"), 256 * 1024);
  if (!disk.mounted()) GTEST_SKIP() << disk.reason();
  for (const bool earlier : {true, false}) {
    SCOPED_TRACE(earlier ? "an earlier list" : "no earlier list");
    if (earlier) t.file("disk/list.txt", "earlier list\r\n");
    const auto e = Extract(t.path("r"), t.path("disk/list.txt"), {true, true, true, true});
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

TEST(ListFile, DevicesAndFifosAreWrittenInPlace) {
  TempTree t;
  t.file("r/a.txt").file("r/b.doc");
  t.folder("o");
  ASSERT_EQ(mknod(t.path("o/null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  ASSERT_EQ(mkfifo(t.path("o/fifo").c_str(), 0600), 0);
  EXPECT_FALSE(Extract(t.path("r"), t.path("o/null")));
  auto read = std::async(std::launch::async, [&] { return ReadFile(t.path("o/fifo")); });
  EXPECT_FALSE(Extract(t.path("r"), t.path("o/fifo")));
  EXPECT_EQ(read.get(), "a\r\nb\r\n\r\n\r\n\r\n\t\t提取的文件名总数为：2\r\n");
  struct stat null {
  }, fifo{};
  ASSERT_EQ(lstat(t.path("o/null").c_str(), &null), 0);
  ASSERT_EQ(lstat(t.path("o/fifo").c_str(), &fifo), 0);
  EXPECT_TRUE(S_ISCHR(null.st_mode));
  EXPECT_TRUE(S_ISFIFO(fifo.st_mode));
  EXPECT_EQ(Names(t.path("o")), (Strings{"fifo", "null"}));
}

TEST(ListFile, ReplacedListKeepsItsMode) {
  TempTree t;
  t.file("r/a.txt").file("o/list.txt", "old").mode("o/list.txt", 0600);
  EXPECT_FALSE(Extract(t.path("r"), t.path("o/list.txt")));
  struct stat st {};
  ASSERT_EQ(stat(t.path("o/list.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(ReadFile(t.path("o/list.txt")), "a\r\n\r\n\r\n\r\n\t\t提取的文件名总数为：1\r\n");
}

// The list lies in a folder that is listed after a block of names went out: its own name is
// listed and counted once, whether it was there before or not, and no twin ever is.
TEST(ListFile, ListInTheListedTreeShowsItselfAndNoTwin) {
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
