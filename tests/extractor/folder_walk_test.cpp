// Lists made with the folders read on a pool of threads against lists made with each folder
// read when the list comes to it: the same bytes, the same folders named, on hostile and deep
// trees, and no thread left behind.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "extractor/core/extraction.h"
#include "extractor/core/output_error.h"
#include "platform/fault.h"
#include "tests/extractor/hostile_tree.h"
#include "tests/support/deep_tree.h"
#include "tests/support/temp_tree.h"

namespace {

using extractor::Extraction;
using extractor::ExtractOptions;
using extractor::FolderChain;
using testing_support::TempTree;

// What one run leaves: the bytes of the list, each unlisted report as path: errno, and every
// status path in order.
struct Listed {
  std::string list;
  std::vector<std::string> unlisted;
  std::vector<std::string> status;
};

// The readers value is handed to Extraction as it stands; 0 gives the in-step run that the other
// runs are measured against.
Listed Extract(const std::string& root, const ExtractOptions& options, std::size_t readers,
               const std::string& output) {
  Listed out;
  extractor::ExtractHooks hooks;
  hooks.unlisted = [&](const std::string& path, int err) {
    out.unlisted.push_back(path + ": " + std::to_string(err));
  };
  hooks.status = [&](std::string_view path) { out.status.emplace_back(path); };
  std::int32_t count = 0;
  Extraction(options, count, hooks, readers).ExtractToFile(FolderChain(root), output);
  out.list = testing_support::ReadFile(output);
  return out;
}

void ExpectSame(const Listed& ahead, const Listed& inStep) {
  // Compared with == so that a failure does not print lists of this size.
  EXPECT_TRUE(ahead.list == inStep.list) << "lists differ";
  EXPECT_EQ(ahead.unlisted, inStep.unlisted);
  EXPECT_TRUE(ahead.status == inStep.status) << "status paths differ";
}

// Counts one entry per thread of this process in /proc/self/task.
std::size_t Threads() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

TEST(ExtractionReaders, EveryOptionGivesTheListInStepOnAHostileTree) {
  TempTree t;
  t.file("a.tar.gz").file(".hidden.txt").file(".hid/x.txt").file("README").file("line\nfeed.txt");
  t.file("bad\xff.txt").file("\u56FE\u7247/\u6587\u4EF6.txt").link("flink", "README");
  t.link("zlink", "sub").file("sub/a.b/c.d").file("sub/.h/y.txt");
  // Forty folders, two levels deep, give the readers work to run ahead on.
  for (int i = 0; i < 40; ++i) t.file("d" + std::to_string(i) + "/s/f" + std::to_string(i));
  TempTree out;
  for (int bits = 0; bits < 16; ++bits) {
    // Each of the 16 bit patterns sets the four options; for example, bits 5 sets fullPath and
    // extension.
    const ExtractOptions options{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0,
                                 (bits & 8) != 0};
    const Listed inStep = Extract(t.root(), options, 0, out.path("step.txt"));
    // One reader and eight readers, each compared with the in-step run.
    for (const std::size_t readers : {1, 8}) {
      SCOPED_TRACE(std::to_string(bits) + " with " + std::to_string(readers));
      ExpectSame(Extract(t.root(), options, readers, out.path("ahead.txt")), inStep);
    }
  }
}

TEST(ExtractionReaders, FoldersThatFailAreNamedInTheirTurn) {
  TempTree t;
  for (int i = 0; i < 20; ++i) t.file("d" + std::to_string(i) + "/s/f.txt");
  // d4 cannot be opened and d9/s cannot be listed; both must be reported at the same point in the
  // order as in the in-step run.
  const std::string unentered = t.path("d4"), unread = t.path("d9/s");
  platform::ScopedFault fault([&](platform::Op op, std::string_view path) {
    if (op == platform::Op::OpenFolder && path == unentered) return EACCES;
    if (op == platform::Op::ListFolder && path == unread) return EIO;
    return 0;
  });
  TempTree out;
  const ExtractOptions all{true, true, true, true};
  const Listed inStep = Extract(t.root(), all, 0, out.path("step.txt"));
  // Checks that both faults were actually met.
  ASSERT_EQ(inStep.unlisted.size(), 2u);
  ExpectSame(Extract(t.root(), all, 8, out.path("ahead.txt")), inStep);
}

TEST(ExtractionReaders, DeepCombsAndChainsGiveTheListInStep) {
  TempTree t;
  testing_support::MakeCombAndChain(t.root(), 1200, 5000);
  TempTree out;
  for (const char* tree : {"comb", "chain"}) {
    const ExtractOptions all{true, true, true, true};
    const Listed inStep = Extract(t.path(tree), all, 0, out.path("step.txt"));
    Listed ahead;
    {
      // Allows 200 descriptors above those open now while the readers run ahead; the limit is
      // restored when it goes out of scope.
      const testing_support::SoftFileLimit limit(testing_support::OpenDescriptors() + 200);
      ahead = Extract(t.path(tree), all, 8, out.path("ahead.txt"));
    }
    SCOPED_TRACE(tree);
    ExpectSame(ahead, inStep);
  }
  // Clears the deep trees before TempTree removes its root.
  testing_support::RemoveBelow(t.root());
}

TEST(ExtractionReaders, AFailedWriteEndsTheReadersWithTheList) {
  TempTree t;
  // Lines enough to fill the output's buffer many times over, so the first write fails with
  // most folders still to be read.
  std::vector<std::string> names;
  // 30 names of about 103 characters each, in each of 300 folders, give some 9000 lines.
  for (int i = 0; i < 30; ++i) names.push_back(std::string(100, 'n') + std::to_string(i));
  for (int i = 0; i < 300; ++i) {
    const std::string d = "d" + std::to_string(i) + "/s";
    t.folder(d);
    testing_support::MakeFiles(t.path(d), names);
  }
  // Counted once a walk has come and gone: a sanitizer starts a thread of its own then.
  TempTree out;
  Extract(t.root(), {true, true, true, true}, 8, out.path("warm.txt"));
  const std::size_t threads = Threads();
  const std::size_t descriptors = testing_support::OpenDescriptors();
  // From here on, every write fails with ENOSPC.
  platform::ScopedFault full(
      [](platform::Op op, std::string_view) { return op == platform::Op::WriteFile ? ENOSPC : 0; });
  // The failure comes out of the run as an OutputError.
  EXPECT_THROW(Extract(t.root(), {true, true, true, true}, 8, out.path("full.txt")),
               extractor::OutputError);
  // Back to the counts taken before the run: every reader thread has ended, and every descriptor
  // opened during the run has been closed.
  EXPECT_EQ(Threads(), threads);
  EXPECT_EQ(testing_support::OpenDescriptors(), descriptors);
}

}  // namespace
