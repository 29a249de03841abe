// The walk's order of folders and the descriptors it holds on the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "extractor/core/folder_chain.h"
#include "extractor/core/folder_walk.h"
#include "tests/extractor/hostile_tree.h"
#include "tests/support/temp_tree.h"

namespace {

using extractor::FolderChain;
using extractor::FolderWalk;
using testing_support::TempTree;

struct Walked {
  std::vector<std::string> folders;  // each listing's names, joined
  std::size_t mostOpen = 0;          // descriptors held between two folders, above the start
};

Walked Walk(const std::string& root, std::size_t maxOpen) {
  const std::size_t before = hostile::OpenDescriptors();
  FolderWalk walk(FolderChain(root).Open(), root + "/", false, maxOpen);
  Walked walked;
  while (const auto listing = walk.Next()) {
    std::string names;
    for (const auto& entry : listing->entries) names += entry.name + ",";
    walked.folders.push_back(names + std::to_string(listing->error));
    walked.mostOpen = std::max(walked.mostOpen, hostile::OpenDescriptors() - before);
  }
  return walked;
}

TEST(FolderWalk, ClosesAndReopensShallowFoldersToStayWithinItsBudget) {
  TempTree t;
  const int depth = 40;
  hostile::MakeComb(t.root(), depth);
  const Walked roomy = Walk(t.root(), 1000);
  const Walked tight = Walk(t.root(), 3);
  EXPECT_EQ(roomy.folders.size(), 2u * depth);  // every "d" but the last, every "z", the root
  EXPECT_EQ(tight.folders, roomy.folders);
  EXPECT_GE(roomy.mostOpen, static_cast<std::size_t>(depth) - 1);
  EXPECT_LE(tight.mostOpen, 1u + 3u);  // the root and the budget
}

TEST(FolderWalk, ChainHoldsNoDescriptorOfTheFoldersItHasLeft) {
  TempTree t;
  const auto files = hostile::MakeChain(t.root(), "x", 300);
  const Walked walked = Walk(t.root(), FolderWalk::kMaxOpen);
  EXPECT_EQ(walked.folders.size(), 301u);
  EXPECT_LE(walked.mostOpen, 2u);  // the root and the deepest folder so far
}

}  // namespace
