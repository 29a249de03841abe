// Reading input files whole with the identity of what was opened; and work on a large stack.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "platform/error.h"
#include "platform/file_reader.h"
#include "platform/thread_stack.h"
#include "tests/support/temp_tree.h"

namespace {

int ReadError(const std::string& path) {
  try {
    platform::ReadRegularFile(path);
  } catch (const platform::SystemError& e) {
    EXPECT_EQ(e.path(), path);
    return e.error();
  }
  return 0;
}

TEST(ReadRegularFile, ReadsTheFileAndTellsWhichFileItWas) {
  testing_support::TempTree tree;
  tree.file("a/x", "one").file("b/x", "one");
  ASSERT_EQ(symlink(tree.path("a").c_str(), tree.path("link").c_str()), 0);
  const auto a = platform::ReadRegularFile(tree.path("a/x"));
  EXPECT_EQ(a.bytes, "one");
  // The same file by another path, however spelt, is the same file; an equal copy is not.
  EXPECT_EQ(platform::ReadRegularFile(tree.path("link/x")).id, a.id);
  EXPECT_EQ(platform::ReadRegularFile(tree.path("b/../a/x")).id, a.id);
  EXPECT_FALSE(platform::ReadRegularFile(tree.path("b/x")).id == a.id);
}

TEST(ReadRegularFile, RefusesWhatIsNoRegularFileWithoutWaiting) {
  testing_support::TempTree tree;
  tree.folder("dir");
  ASSERT_EQ(mkfifo(tree.path("fifo").c_str(), 0600), 0);  // no writer: a plain open would block
  EXPECT_EQ(ReadError(tree.path("fifo")), EINVAL);
  EXPECT_EQ(ReadError(tree.path("dir")), EINVAL);
  EXPECT_EQ(ReadError(tree.path("missing")), ENOENT);
}

TEST(RunWithStack, RunsDeepRecursionAndPassesExceptionsOn) {
  // 256 MiB of recursion, far beyond the usual 8 MiB of a thread's stack.
  std::function<int(int)> deep = [&](int n) -> int {
    volatile char frame[1024] = {};
    return n == 0 ? frame[0] : deep(n - 1) + 1 + frame[0];
  };
  int result = 0;
  platform::RunWithStack(512u << 20, [&] { result = deep(200000); });
  EXPECT_EQ(result, 200000);
  EXPECT_THROW(platform::RunWithStack(1u << 20, [] { throw std::runtime_error("x"); }),
               std::runtime_error);
}

}  // namespace
