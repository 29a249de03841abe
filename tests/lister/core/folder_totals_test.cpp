// Folder totals on a fixture with hard links and a sparse file, walked in Ramivue's walk order
// (a folder's files in listing order, then its subfolders, each one's contents whole before the
// next): every file counts once, in the folder where the walk meets it first.
#include "lister/core/folder_totals.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "platform/folder.h"
#include "tests/support/temp_tree.h"

namespace {

using lister::FolderTotal;
using lister::FolderTotals;
using lister::TotalKind;
using platform::Folder;
using testing_support::TempTree;

// Drives `totals` as the walk's consumer will, and notes each folder's total by its path.
void Walk(const Folder& folder, const std::string& rel, FolderTotals& totals, FolderTotal* parent,
          std::map<std::string, std::uint64_t>& out) {
  FolderTotal own;
  const std::vector<platform::Entry> entries = folder.List();
  for (const platform::Entry& entry : entries) {
    if (entry.kind != platform::EntryKind::Folder)
      totals.File(own, folder.Usage(entry.name, false));
  }
  for (const platform::Entry& entry : entries) {
    if (entry.kind != platform::EntryKind::Folder) continue;
    Walk(folder.OpenChild(entry.name, folder.path() + "/" + entry.name),
         rel.empty() ? entry.name : rel + "/" + entry.name, totals, &own, out);
  }
  out[rel] = own.bytes;
  FolderTotals::End(own, parent);
}

std::map<std::string, std::uint64_t> Totals(const TempTree& t, TotalKind kind) {
  FolderTotals totals(kind);
  std::map<std::string, std::uint64_t> out;
  Walk(Folder::Open(t.root()), "", totals, nullptr, out);
  return out;
}

// a.bin has two more names, m/h1 and z/h1; m/deep/h2 one more, z/h2; zz one more, aa/hz, which
// the listing puts before zz but the walk meets after the root's files.
void Fixture(TempTree& t) {
  t.file("a.bin", std::string(1000, 'a'))
      .file("m/x", std::string(300, 'x'))
      .file("m/deep/h2", std::string(200, 'h'))
      .sized("sparse", 10 << 20)
      .file("z/y", std::string(50, 'y'))
      .file("zz", std::string(100, 'z'))
      .folder("empty")
      .folder("aa");
  std::filesystem::create_hard_link(t.path("zz"), t.path("aa/hz"));

  std::filesystem::create_hard_link(t.path("a.bin"), t.path("m/h1"));
  std::filesystem::create_hard_link(t.path("a.bin"), t.path("z/h1"));
  std::filesystem::create_hard_link(t.path("m/deep/h2"), t.path("z/h2"));
}

TEST(FolderTotals, ApparentSizesCountEachFileOnceWhereTheWalkMeetsItFirst) {
  TempTree t;
  Fixture(t);
  const std::map<std::string, std::uint64_t> expected{
      {"", 1000 + 300 + 200 + (10 << 20) + 50 + 100},
      {"aa", 0},  // aa/hz was met as zz, one of the root's files
      {"empty", 0},
      {"m", 300 + 200},  // m/h1 was met as a.bin already
      {"m/deep", 200},
      {"z", 50},  // both of z's links were met before it
  };
  EXPECT_EQ(Totals(t, TotalKind::Apparent), expected);
}

TEST(FolderTotals, DiskSizesCountTheBlocksASparseFileHolds) {
  TempTree t;
  Fixture(t);
  const Folder root = Folder::Open(t.root());
  auto disk = [&](const char* rel) {
    const std::filesystem::path p(t.path(rel));
    return Folder::Open(p.parent_path().string()).Usage(p.filename().string(), false).disk;
  };
  const std::uint64_t m = disk("m/x") + disk("m/deep/h2");
  const std::map<std::string, std::uint64_t> expected{
      {"", disk("a.bin") + m + disk("sparse") + disk("z/y") + disk("zz")},
      {"aa", 0},
      {"empty", 0},
      {"m", m},
      {"m/deep", disk("m/deep/h2")},
      {"z", disk("z/y")},
  };
  const auto totals = Totals(t, TotalKind::Disk);
  EXPECT_EQ(totals, expected);
  EXPECT_LT(totals.at(""), 1u << 20);  // 10 MiB long, next to nothing held
  EXPECT_GT(totals.at("m"), 0u);
}

TEST(FolderTotals, AWalkThatFollowsLinksRemembersFilesWithOneNameToo) {
  platform::FileUsage once;
  once.id = {1, 42};
  once.apparent = 7;
  once.links = 1;
  once.known = true;
  for (const bool everyFile : {false, true}) {
    FolderTotals totals(TotalKind::Apparent, everyFile);
    FolderTotal folder;
    totals.File(folder, once);
    totals.File(folder, once);  // the same file along a second path
    EXPECT_EQ(folder.bytes, everyFile ? 7u : 14u);
  }
  FolderTotals totals(TotalKind::Apparent);
  FolderTotal folder;
  EXPECT_EQ(totals.File(folder, platform::FileUsage{}), 0u);  // the system could not say
}

}  // namespace
