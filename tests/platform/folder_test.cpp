/*
 * Checks platform::Folder against real temporary trees: the kind, hidden flag, raw name and order
 * that List gives each entry, the sizes and read-only flag that Info gives, and OpenChild stepping
 * down from an open folder one name at a time with the full path carried beside it. Given an int
 * pointer, List returns no entries on failure and sets the error there. The last tests make chosen
 * operations fail on chosen paths through the ScopedFault hook, and query that hook from a second
 * thread while hooks come and go.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>

#include "platform/error.h"
#include "platform/fault.h"
#include "platform/folder.h"
#include "tests/support/temp_tree.h"
#include "tests/support/unprivileged.h"

namespace {

using platform::EntryKind;
using platform::Folder;
using testing_support::TempTree;

// Packs entries into one string so a single comparison checks every name, kind, hidden flag and
// the order: a folder adds "/", a kind other than file or folder adds "@", a hidden entry adds
// "h", and each entry ends in a space, so ".hidden" becomes ".hiddenh ".
std::string Describe(const std::vector<platform::Entry>& entries) {
  std::string out;
  for (const auto& e : entries) {
    out += e.name;
    out += e.kind == EntryKind::File ? "" : e.kind == EntryKind::Folder ? "/" : "@";
    out += e.hidden ? "h " : " ";
  }
  return out;
}

TEST(Folder, ListsKindsAttributesAndOrder) {
  TempTree t;
  t.file("b.txt")
      .file("A.txt")
      .file(".hidden")
      .folder("Sub")
      .folder("sub2")
      .file("target.txt", "12345")
      .link("to-file", "target.txt")
      .link("to-sub", "Sub")
      .link("broken", "nowhere")
      .link("loop", ".");
  const auto entries = Folder::Open(t.root()).List();
  // Links to a file and the broken link list as files, while links to a folder, the loop to "."
  // among them, list as the third kind; only the dot name is hidden, and letter case does not
  // split the order.
  EXPECT_EQ(Describe(entries),
            ".hiddenh A.txt b.txt broken loop@ Sub/ sub2/ target.txt to-file to-sub@ ");
}

TEST(Folder, KeepsOddNamesAsRawBytes) {
  TempTree t;
  // The invalid bytes end one literal and "bytes" starts the next because "\xfeb" would read b as
  // a further hex digit of the escape.
  const std::string odd[] = {"line\nfeed",
                             "carriage\rreturn",
                             "tab\there",
                             "bell\a",
                             "bad\xff\xfe"
                             "bytes",
                             "%#?&<>\"'",
                             std::string(250, 'n'),
                             "中文名"};
  for (const auto& name : odd) t.file(name);
  t.folder("dir\nwith feed");
  const auto entries = Folder::Open(t.root()).List();
  // One more than the odd names, for the folder, so no name was split at a control byte or
  // dropped.
  ASSERT_EQ(entries.size(), std::size(odd) + 1);
  for (const auto& name : odd) {
    EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [&](const auto& e) {
      return e.name == name;
    })) << name;
  }
  EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const auto& e) {
    return e.name == "dir\nwith feed" && e.IsFolder();
  }));
}

TEST(Folder, ListsAHundredThousandEntriesInOrder) {
  TempTree t;
  for (int i = 0; i < 100000; ++i) t.file("f" + std::to_string(i));
  const auto entries = Folder::Open(t.root()).List();
  ASSERT_EQ(entries.size(), 100000u);
  for (std::size_t i = 1; i < entries.size(); ++i) {
    ASSERT_TRUE(platform::ListingLess(entries[i - 1].name, entries[i].name)) << i;
  }
}

// A walk being dropped does not wait for the sort of a folder of a million entries.
TEST(Folder, ASortIsCutShortOnceCancelled) {
  std::vector<platform::Entry> entries(200000);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    // 7919 shares no factor with 200000, so each name f0 to f199999 occurs exactly once in a
    // scrambled order; i = 1 gives f7919.
    entries[i].name = "f" + std::to_string((i * 7919) % entries.size());
  }
  std::atomic<bool> cancel{true};
  auto cut = entries;
  // With cancel already set, the sort reports false, and the vector it cut short still holds every
  // entry.
  EXPECT_FALSE(platform::SortForListing(cut, &cancel));
  EXPECT_EQ(cut.size(), entries.size());
  cancel = false;
  EXPECT_TRUE(platform::SortForListing(entries, &cancel));
  for (std::size_t i = 1; i < entries.size(); ++i) {
    ASSERT_TRUE(platform::ListingLess(entries[i - 1].name, entries[i].name)) << i;
  }
}

TEST(Folder, InfoFollowsLinksAndGivesZeroForBroken) {
  TempTree t;
  // 5ull << 30 is 5368709120 bytes, more than 32 bits hold, so the size must come through whole.
  t.file("f", "12345").link("l", "f").link("broken", "nowhere").sized("big", 5ull << 30);
  const auto folder = Folder::Open(t.root());
  EXPECT_EQ(folder.Info("f").size, 5u);
  EXPECT_EQ(folder.Info("l").size, 5u);
  EXPECT_EQ(folder.Info("broken").size, 0u);
  EXPECT_EQ(folder.Info("big").size, 5ull << 30);
  // The mode changes after the folder is opened, so Info reads attributes when asked rather than
  // when the folder was opened.
  t.mode("f", 0444);
  EXPECT_TRUE(folder.Info("f").readOnly);
}

TEST(Folder, OpensChildrenRelativelyBeyondPathMax) {
  TempTree t;
  const std::string name(200, 'd');
  // Build the chain with descriptors: no path longer than one name is ever handed to the system.
  int fd = open(t.root().c_str(), O_RDONLY | O_DIRECTORY);
  for (int depth = 0; depth < 30; ++depth) {  // 6,000 bytes of path, past PATH_MAX
    ASSERT_EQ(mkdirat(fd, name.c_str(), 0755), 0);
    const int child = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
    close(fd);
    fd = child;
  }
  close(openat(fd, "deep.txt", O_WRONLY | O_CREAT, 0644));
  close(fd);

  auto folder = Folder::Open(t.root());
  for (int depth = 0; depth < 30; ++depth) {
    // Each step names one component and passes the full path beside it, so path() grows by 201
    // bytes a step, past 6,000 after 30.
    folder = folder.OpenChild(name, folder.path() + "/" + name);
  }
  EXPECT_GT(folder.path().size(), 4096u);
  const auto entries = folder.List();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "deep.txt");
}

TEST(Folder, OpenChildRefusesLinksAndReportsErrors) {
  TempTree t;
  t.folder("real").link("link", "real").file("file");
  const auto folder = Folder::Open(t.root());
  EXPECT_NO_THROW(folder.OpenChild("real", t.path("real")));
  try {
    // A link to a folder is refused with ENOTDIR, and the error carries the full path passed in,
    // not just the name.
    folder.OpenChild("link", t.path("link"));
    FAIL() << "a link was entered";
  } catch (const platform::SystemError& e) {
    EXPECT_EQ(e.error(), ENOTDIR);
    EXPECT_EQ(e.path(), t.path("link"));
  }
  try {
    folder.OpenChild("gone", t.path("gone"));
    FAIL();
  } catch (const platform::SystemError& e) {
    EXPECT_EQ(e.error(), ENOENT);
  }
}

TEST(Folder, UnreadableFolderAsUnprivilegedUser) {
  if (!testing_support::CanDropPrivileges()) GTEST_SKIP() << "needs root to switch to nobody";
  TempTree t;
  // 0711 lets others enter locked but not read its list, while 0000 on closed stops them entering
  // at all.
  t.folder("locked").file("locked/inside").mode("locked", 0711);  // others may enter, not list
  t.folder("closed").mode("closed", 0000);
  // Each failed check returns its own nonzero code so the exit status names which one went wrong.
  const int status = testing_support::RunUnprivileged([&] {
    int err = 0;
    const auto entries = Folder::Open(t.path("locked")).List(&err);
    if (!entries.empty() || err != EACCES) return 1;
    try {
      Folder::Open(t.root()).OpenChild("closed", t.path("closed"));
      return 2;
    } catch (const platform::SystemError& e) {
      return e.error() == EACCES ? 0 : 3;
    }
  });
  EXPECT_EQ(status, 0);
}

TEST(Folder, FaultSeamFailsOpenAndList) {
  TempTree t;
  t.folder("a").file("a/f");
  // The hook gets each operation and path and returns the errno to inject, 0 letting the call go
  // ahead.
  platform::ScopedFault fault([&](platform::Op op, std::string_view path) {
    if (op == platform::Op::OpenFolder && path == t.path("a")) return EACCES;
    if (op == platform::Op::ListFolder && path == t.root()) return EIO;
    return 0;
  });
  const auto root = Folder::Open(t.root());
  int err = 0;
  EXPECT_TRUE(root.List(&err).empty());
  EXPECT_EQ(err, EIO);
  EXPECT_THROW(root.OpenChild("a", t.path("a")), platform::SystemError);
}

TEST(Folder, FaultSeamMayBeAskedFromAnotherThreadWhileHooksChange) {
  TempTree t;
  EXPECT_FALSE(platform::FaultHookInstalled());
  std::atomic<bool> done{false};
  std::atomic<int> failed{0};
  std::thread asker([&] {
    while (!done.load()) {
      if (platform::InjectedFault(platform::Op::OpenFolder, t.root()) == EIO) ++failed;
    }
  });
  {
    platform::ScopedFault fault([](platform::Op, std::string_view) { return EIO; });
    while (failed.load() == 0) std::this_thread::yield();  // the other thread sees the hook
  }
  for (int i = 0; i < 200; ++i) {  // and keeps asking while hooks come and go
    platform::ScopedFault fault([](platform::Op, std::string_view) { return EIO; });
    EXPECT_TRUE(platform::FaultHookInstalled());
    EXPECT_THROW(Folder::Open(t.root()), platform::SystemError);
  }
  done = true;
  asker.join();
  // Once the last ScopedFault is destroyed no hook is left and Open succeeds again.
  EXPECT_FALSE(platform::FaultHookInstalled());
  EXPECT_NO_THROW(Folder::Open(t.root()));
}

}  // namespace
