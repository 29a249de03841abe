// The walk's order of folders and the descriptors it holds on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "extractor/core/folder_chain.h"
#include "extractor/core/folder_read_ahead.h"
#include "extractor/core/folder_walk.h"
#include "tests/extractor/hostile_tree.h"
#include "tests/support/deep_tree.h"
#include "tests/support/temp_tree.h"

namespace {

using extractor::FolderChain;
using extractor::FolderReadAhead;
using extractor::FolderWalk;
using testing_support::TempTree;

struct Walked {
  std::vector<std::string> folders;  // each listing's names, joined
  std::size_t mostOpen = 0;          // descriptors held between two folders, above the start
};

Walked Walk(const std::string& root, std::size_t maxOpen) {
  const std::size_t before = testing_support::OpenDescriptors();
  FolderWalk walk(FolderChain(root).Open(), root + "/", false, maxOpen);
  Walked walked;
  while (const auto listing = walk.Next()) {
    std::string names;
    for (const auto& entry : listing->entries) names += entry.name + ",";
    walked.folders.push_back(names + std::to_string(listing->error));
    walked.mostOpen = std::max(walked.mostOpen, testing_support::OpenDescriptors() - before);
  }
  return walked;
}

TEST(FolderWalk, ClosesAndReopensShallowFoldersToStayWithinItsBudget) {
  TempTree t;
  const int depth = 40;
  testing_support::MakeComb(t.root(), depth);
  const Walked roomy = Walk(t.root(), 1000);
  const Walked tight = Walk(t.root(), 3);
  EXPECT_EQ(roomy.folders.size(), 2u * depth);  // every "d" but the last, every "z", the root
  EXPECT_EQ(tight.folders, roomy.folders);
  EXPECT_GE(roomy.mostOpen, static_cast<std::size_t>(depth) - 1);
  EXPECT_LE(tight.mostOpen, 1u + 3u);  // the root and the budget
}

TEST(FolderWalk, ChainHoldsNoDescriptorOfTheFoldersItHasLeft) {
  TempTree t;
  const auto files = testing_support::MakeChain(t.root(), "x", 300);
  const Walked walked = Walk(t.root(), FolderWalk::kMaxOpen);
  EXPECT_EQ(walked.folders.size(), 301u);
  EXPECT_LE(walked.mostOpen, 2u);  // the root and the deepest folder so far
}

std::size_t Threads() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
  return n;
}

TEST(FolderReadAhead, GivesTheWalksListingsInItsOrderAndEndsItsThreadWhenDropped) {
  TempTree t;
  const int depth = 400;  // 800 folders: more than are read ahead at once
  testing_support::MakeComb(t.root(), depth);
  const auto read = [&](bool ahead, std::size_t most) {
    FolderReadAhead walk(FolderWalk(FolderChain(t.root()).Open(), t.root() + "/", false), ahead);
    std::vector<std::string> folders;
    while (folders.size() < most) {
      const auto listing = walk.Next();
      if (!listing) break;
      std::string names;
      for (const auto& entry : listing->entries) names += entry.name + ",";
      folders.push_back(names + std::to_string(listing->error));
    }
    return folders;
  };
  const auto inStep = read(false, SIZE_MAX);
  EXPECT_EQ(inStep.size(), 2u * depth);
  EXPECT_EQ(read(true, SIZE_MAX), inStep);
  // Counted once a reading thread has come and gone: a sanitizer starts a thread of its own then.
  const std::size_t threads = Threads();
  const auto begun = read(true, 5);  // dropped with the thread still reading
  EXPECT_EQ(begun, std::vector<std::string>(inStep.begin(), inStep.begin() + 5));
  EXPECT_EQ(Threads(), threads);
  testing_support::RemoveBelow(t.root());
}

}  // namespace
