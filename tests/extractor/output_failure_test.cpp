#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "extractor/core/extraction.h"
#include "extractor/core/output_error.h"
#include "platform/error.h"
#include "platform/fault.h"
#include "platform/paths.h"
#include "tests/support/temp_tree.h"
#include "tests/support/unprivileged.h"

namespace {

using extractor::Extraction;
using extractor::FolderChain;
using extractor::OutputError;
using testing_support::TempTree;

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

TEST(OutputFailure, FullDiskIsAWriteFailure) {
  TempTree t;
  t.file("a.txt");
  const auto e = Fail(t.root(), "/dev/full");
  ASSERT_TRUE(e);
  EXPECT_EQ(e->stage(), OutputError::Stage::Write);
  EXPECT_EQ(e->error(), ENOSPC);
  EXPECT_EQ(extractor::FailureText(*e),
            "写入文件“/dev/full”失败，名单不完整：" + platform::SystemMessage(ENOSPC));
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

}  // namespace
