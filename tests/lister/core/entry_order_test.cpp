// The orders of one folder's entries, as tables: each key alone and with folders first.
#include "lister/core/entry_order.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/name_order.h"

namespace {

using lister::EntryKeys;
using lister::EntryOrder;
using lister::SortKey;
using platform::Entry;
using platform::EntryKind;
using Names = std::vector<std::string>;

// A name ending in "/" is a folder; each entry's size and time come with it.
struct Item {
  // An item with no size or time given gets zero for both.
  std::string name;
  std::uint64_t size = 0;
  std::int64_t modified = 0;
};

struct Case {
  const char* what;
  EntryOrder order;
  std::vector<Item> items;  // in listing order
  Names expected;
};

// Lets gtest name each parameter by its what text instead of dumping its bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

// Builds matching entry and key vectors, with the kind taken from a trailing "/", and sorts them
// together. It then looks up each sorted entry's item by name to check that its size key moved
// with it. This lookup relies on names being unique within a case.
Names Sorted(const Case& c) {
  std::vector<Entry> entries;
  std::vector<EntryKeys> keys;
  for (const Item& item : c.items) {
    Entry e;
    e.name = item.name;
    e.kind = item.name.back() == '/' ? EntryKind::Folder : EntryKind::File;
    entries.push_back(e);
    keys.push_back({item.size, item.modified});
  }
  // SortEntries returns true when it finishes, and false when cancelled, as the last test expects.
  EXPECT_TRUE(lister::SortEntries(entries, keys, c.order));
  Names names;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    names.push_back(entries[i].name);
    const auto item = std::find_if(c.items.begin(), c.items.end(),
                                   [&](const Item& it) { return it.name == entries[i].name; });
    EXPECT_EQ(keys[i].size, item->size) << "the keys move with their entries";
  }
  return names;
}

class Orders : public ::testing::TestWithParam<Case> {};

TEST_P(Orders, PutTheEntriesInOrder) { EXPECT_EQ(Sorted(GetParam()), GetParam().expected); }

// Equal keys keep listing order. With size, "a" and "c" (both 5) stay a then c. With time, "a" and
// "d" (both 100) stay a then d, and -5 sorts last. Without folders first, the folder "d/" is
// ranked only by its size of 900. With folders first, the 1000-byte file "big" still follows the
// folders.
const Case kCases[] = {
    {"listing order stands", {SortKey::Listing, false}, {{"b"}, {"a/"}, {"C"}}, {"b", "a/", "C"}},
    {"name, case-blind",
     {SortKey::Name, false},
     {{"b"}, {"C"}, {"a"}, {"B"}},
     {"a", "B", "b", "C"}},
    {"version",
     {SortKey::Version, false},
     {{"file10"}, {"File3"}, {"file2"}, {"file1"}, {"file"}},
     {"file", "file1", "file2", "File3", "file10"}},
    {"version, runs of any length",
     {SortKey::Version, false},
     {{"v1.10.0"},
      {"v1.9.12"},
      {"v1.9.2"},
      {"x99999999999999999999999"},
      {"x100000000000000000000000"}},
     {"v1.9.2", "v1.9.12", "v1.10.0", "x99999999999999999999999", "x100000000000000000000000"}},
    {"version, leading zeros tie and the listing decides",
     {SortKey::Version, false},
     {{"a1"}, {"a01"}, {"a001b"}, {"a2"}},
     {"a01", "a1", "a001b", "a2"}},
    {"version, digits against letters",
     {SortKey::Version, false},
     {{"b"}, {"1"}, {"a"}, {"10"}},
     {"1", "10", "a", "b"}},
    {"size, largest first, ties in listing order",
     {SortKey::Size, false},
     {{"a", 5}, {"b", 70}, {"c", 5}, {"d/", 900}},
     {"d/", "b", "a", "c"}},
    {"time, newest first",
     {SortKey::Time, false},
     {{"a", 0, 100}, {"b", 0, -5}, {"c", 0, 300}, {"d", 0, 100}},
     {"c", "a", "d", "b"}},
    {"folders first, listing order kept",
     {SortKey::Listing, true},
     {{"a"}, {"b/"}, {"c"}, {"d/"}},
     {"b/", "d/", "a", "c"}},
    {"folders first by version",
     {SortKey::Version, true},
     {{"f10"}, {"d10/"}, {"f9"}, {"d9/"}},
     {"d9/", "d10/", "f9", "f10"}},
    {"folders first by size",
     {SortKey::Size, true},
     {{"big", 1000}, {"small/", 1}, {"large/", 50}},
     {"large/", "small/", "big"}},
};

INSTANTIATE_TEST_SUITE_P(Table, Orders, ::testing::ValuesIn(kCases));

// For each distinct pair, exactly one direction is true, so no two names tie. This includes "a"
// and "A", and "a1" and "a01".
TEST(VersionLess, IsAStrictTotalOrder) {
  const Names names{"a", "A", "a1", "a01", "A1", "a10", "a2", "b", "", "1", "01", "Ä", "ä2"};
  for (const auto& x : names) {
    EXPECT_FALSE(platform::VersionLess(x, x)) << x;
    for (const auto& y : names) {
      if (x == y) continue;
      EXPECT_NE(platform::VersionLess(x, y), platform::VersionLess(y, x)) << x << " " << y;
    }
  }
}

TEST(SortEntries, StopsOnceCancelled) {
  // 7919 shares no factor with 200000, so i*7919 mod 200000 gives every number below 200000 once,
  // in scrambled order.
  std::vector<Entry> entries(200000);
  for (std::size_t i = 0; i < entries.size(); ++i)
    entries[i].name = std::to_string(i * 7919 % 200000);
  std::vector<EntryKeys> keys;
  // Cancel is already set before the call, so the sort must stop and report false instead of
  // finishing.
  std::atomic<bool> cancel{true};
  EXPECT_FALSE(lister::SortEntries(entries, keys, {SortKey::Version, false}, &cancel));
}

}  // namespace
