// The engine on trees real disks hold: odd names, links, depth, width, rights, and folders that
// vanish.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "extractor/core/extraction.h"
#include "platform/error.h"
#include "platform/fault.h"
#include "tests/extractor/hostile_tree.h"
#include "tests/support/deep_tree.h"
#include "tests/support/temp_tree.h"
#include "tests/support/unprivileged.h"

namespace {

using extractor::Extraction;
using extractor::ExtractOptions;
using extractor::FolderChain;
using testing_support::ReadFile;
using testing_support::TempTree;

constexpr ExtractOptions kEverything{true, true, true, true};

struct Outcome {
  std::string list;
  std::vector<std::string> unlisted;  // "path: errno"
};

// Extracts `folder` into a list file in its own scratch folder.
Outcome Extract(const std::string& folder, ExtractOptions options) {
  TempTree out;
  Outcome run;
  extractor::ExtractHooks hooks;
  hooks.unlisted = [&](const std::string& path, int err) {
    run.unlisted.push_back(path + ": " + std::to_string(err));
  };
  std::int32_t count = 0;
  Extraction(options, count, hooks).ExtractToFile(FolderChain(folder), out.path("l.txt"));
  run.list = ReadFile(out.path("l.txt"));
  return run;
}

// Compares two lists of many lines, naming the first line where they part.
::testing::AssertionResult SameList(const std::string& actual, const std::string& expected) {
  if (actual == expected) return ::testing::AssertionSuccess();
  const auto diff = std::mismatch(actual.begin(), actual.end(), expected.begin(), expected.end());
  const auto line = std::count(actual.begin(), diff.first, '\n') + 1;
  return ::testing::AssertionFailure()
         << "the lists differ from line " << line << " on (" << actual.size() << " bytes, expected "
         << expected.size() << ")";
}

TEST(HostileTree, EveryNameStaysOnALineOfItsOwn) {
  TempTree t;
  hostile::MakeNames(t);
  Outcome run = Extract(t.root(), kEverything);
  EXPECT_EQ(run.list,
            hostile::ListBytes(hostile::Rooted(hostile::NamesWithEverything(), t.root())));
  EXPECT_TRUE(run.unlisted.empty());
  run = Extract(t.root(), {false, true, false, false});
  EXPECT_EQ(run.list, hostile::ListBytes(hostile::NamesBare()));
}

TEST(HostileTree, ChainLongerThanPathMaxIsWalkedInFull) {
  TempTree t;
  const int depth = 24;  // of 250-byte names: some 6,000 bytes of path
  const auto files = testing_support::MakeChain(t.root(), std::string(250, 'p'), depth);
  ASSERT_GT(files.back().size(), 4096u);
  const Outcome run = Extract(t.root(), kEverything);
  testing_support::RemoveBelow(t.root());
  EXPECT_EQ(run.list, hostile::ListBytes(files));
  EXPECT_TRUE(run.unlisted.empty());
}

TEST(HostileTree, ChainOf100000LevelsNeitherExhaustsTheStackNorLosesItsFiles) {
  TempTree t;
  const auto files = testing_support::MakeChain(t.root(), "x", 100000);
  const Outcome run = Extract(t.root(), kEverything);
  testing_support::RemoveBelow(t.root());
  EXPECT_TRUE(SameList(run.list, hostile::ListBytes(files)));
  EXPECT_TRUE(run.unlisted.empty());
}

TEST(HostileTree, WalkGoesOnWhenTheSystemHasNoDescriptorLeft) {
  // UBSan checks a polymorphic object's type the first time it meets it by probing the vtable's
  // memory through a pipe; starved of descriptors the probe fails and it reports an "invalid
  // vptr" that is not there. Meeting every type the walk meets once beforehand, the exception
  // it is short with included, by the same walk with room enough, puts them in the check's
  // cache.
  try {
    throw platform::SystemError(EMFILE, "");
  } catch (const platform::SystemError& seen) {
    EXPECT_EQ(seen.error(), EMFILE);
  }
  TempTree t;
  const int depth = 60;
  testing_support::MakeComb(t.root(), depth);
  const auto expected = hostile::ListBytes(hostile::CombLines(t.root(), depth));
  EXPECT_TRUE(SameList(Extract(t.root(), kEverything).list, expected));
  Outcome run;
  {
    // Room for the list, the root and a few levels: the walk must give back what it holds.
    const testing_support::SoftFileLimit limit(testing_support::OpenDescriptors() + 8);
    run = Extract(t.root(), kEverything);
  }
  EXPECT_TRUE(SameList(run.list, expected));
  EXPECT_TRUE(run.unlisted.empty()) << run.unlisted.front();
}

TEST(HostileTree, FolderDeletedDuringTheWalkIsNamedAndTheRestListed) {
  TempTree t;
  t.file("a/1.txt").file("b/2.txt").file("b/c/3.txt").file("d/4.txt");
  const std::string b = t.path("b");
  // The folder goes just before the walk enters it.
  platform::ScopedFault vanish([b](platform::Op op, std::string_view path) {
    if (op == platform::Op::OpenFolder && path == b) std::filesystem::remove_all(b);
    return 0;
  });
  const Outcome run = Extract(t.root(), {false, true, true, false});
  EXPECT_EQ(run.list, hostile::ListBytes({"1.txt", "4.txt"}));
  EXPECT_EQ(run.unlisted, std::vector<std::string>{b + ": " + std::to_string(ENOENT)});
}

TEST(HostileTree, TwoThousandLevelsUnderASoftLimitOf1024Descriptors) {
  TempTree t;
  const int depth = 2000;
  testing_support::MakeComb(t.root(), depth);
  Outcome run;
  {
    const testing_support::SoftFileLimit limit(1024);
    run = Extract(t.root(), kEverything);
  }
  testing_support::RemoveBelow(t.root());
  EXPECT_TRUE(SameList(run.list, hostile::ListBytes(hostile::CombLines(t.root(), depth))));
  EXPECT_TRUE(run.unlisted.empty()) << run.unlisted.front();
}

TEST(HostileTree, FolderOf100000EntriesIsListedWhole) {
  TempTree t;
  std::vector<std::string> names;
  for (int i = 0; i < 100000; ++i) names.push_back("f" + std::to_string(i));
  t.folder("wide");
  testing_support::MakeFiles(t.path("wide"), names);
  std::sort(names.begin(), names.end());  // one case, one length class: byte order is listing order
  const Outcome run = Extract(t.path("wide"), {false, true, true, false});
  EXPECT_TRUE(SameList(run.list, hostile::ListBytes(names)));
}

TEST(HostileTree, FoldersNobodyMayEnterOrReadAreNamedAndSkipped) {
  if (!testing_support::CanDropPrivileges()) GTEST_SKIP() << "needs root to become nobody";
  TempTree t;
  t.file("a/1.txt").file("blind/2.txt").file("locked/3.txt").file("z/4.txt");
  t.mode("blind", 0111).mode("locked", 0);
  const std::string expected = hostile::ListBytes({"1.txt", "4.txt"});
  const std::vector<std::string> unlisted = {t.path("blind") + ": " + std::to_string(EACCES),
                                             t.path("locked") + ": " + std::to_string(EACCES)};
  const int status = testing_support::RunUnprivileged([&] {
    const Outcome run = Extract(t.root(), {false, true, true, false});
    if (run.list != expected) return 1;
    return run.unlisted == unlisted ? 0 : 2;
  });
  EXPECT_EQ(status, 0);
}

}  // namespace
