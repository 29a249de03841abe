/*
 * Tests platform::Folder on Windows: opening by full path or from a parent with OpenChild, and
 * listing entries with their kind and their hidden and system marks. It also covers Info for size
 * and the read-only mark, and failures reported as SystemError with Windows codes. Describe folds
 * a listing into one string, so a single comparison checks names, kinds, marks and order together.
 * Several fixtures use code page 936 names whose last byte is 0x5C.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <cerrno>

#include "platform/error.h"
#include "platform/fault.h"
#include "platform/folder.h"
#include "tests/support/temp_tree.h"
#include "tests/windows/attributes.h"
#include "tests/windows/code_page.h"

namespace {

using namespace cp936;
using platform::EntryKind;
using platform::Folder;
using std::string;
using testing_support::AddAttributes;
using testing_support::TempTree;

// Each entry gives its name, then "/" for a folder or "@" for any other non-file kind, then "h" if
// hidden, "s" if system, and a space. So "system.sys" with both marks gives "system.syshs ".
string Describe(const std::vector<platform::Entry>& entries) {
  string out;
  for (const auto& e : entries) {
    out += e.name;
    out += e.kind == EntryKind::File ? "" : e.kind == EntryKind::Folder ? "/" : "@";
    out += e.hidden ? "h" : "";
    out += e.system ? "s" : "";
    out += " ";
  }
  return out;
}

TEST(Folder, ListsAttributesAndCodePageNamesInSystemOrder) {
  TempTree t;
  t.file("b.txt")
      .file("A.txt")
      .file(".dot")  // a dot does not hide a name on Windows
      .file("hidden.txt")
      .file("system.sys")
      .folder("Sub")
      .folder("HiddenSub")
      .file(string(kCheng) + ".txt")
      .folder(kMou);
  AddAttributes(t.path("hidden.txt"), FILE_ATTRIBUTE_HIDDEN);
  AddAttributes(t.path("system.sys"), FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN);
  AddAttributes(t.path("HiddenSub"), FILE_ATTRIBUTE_HIDDEN);
  // List keeps hidden and system entries and only marks them. Names with lead bytes above 0x7F
  // come after every ASCII name.
  const auto entries = Folder::Open(t.root()).List();
  // The system's order: NTFS, and Wine, give names sorted case-blind.
  EXPECT_EQ(Describe(entries),
            string(".dot A.txt b.txt hidden.txth HiddenSub/h Sub/ system.syshs ") + kCheng +
                ".txt " + kMou + "/ ");
}

TEST(Folder, EntersAndListsFoldersWhoseNamesEndInTrailByte5C) {
  TempTree t;
  const string inner = string(kCheng) + "/" + kMou + "/" + kBing;
  t.file(inner + "/" + kBiao + ".txt", "12345");
  auto folder = Folder::Open(t.root());
  for (const char* name : {kCheng, kMou, kBing}) {
    // OpenChild takes both the name and the child's full path. Assigning the result to `folder`
    // makes the next step open inside it, so the path gathers a 0x5C 0x5C pair at each level.
    folder = folder.OpenChild(name, folder.path() + "\\" + name);
  }
  EXPECT_EQ(folder.path(), t.path(inner));
  const auto entries = folder.List();
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, string(kBiao) + ".txt");
  EXPECT_EQ(folder.Info(entries[0].name).size, 5u);
  // Opened by its full path too, with the trail bytes in the middle and at the end.
  EXPECT_EQ(Folder::Open(t.path(inner)).List().size(), 1u);
}

// The root's listing must omit "." and "..". _stricmp finds the windows folder whatever its case,
// and the child of "C:\" must keep exactly one backslash after the colon.
TEST(Folder, OpensADriveRoot) {
  const auto root = Folder::Open("C:\\");
  string windows;  // "windows" under Wine, "Windows" on Windows
  for (const auto& e : root.List()) {
    EXPECT_NE(e.name, ".");
    EXPECT_NE(e.name, "..");
    if (_stricmp(e.name.c_str(), "windows") == 0 && e.kind == EntryKind::Folder) windows = e.name;
  }
  ASSERT_FALSE(windows.empty());
  EXPECT_EQ(root.OpenChild(windows, "C:\\" + windows).path(), "C:\\" + windows);
}

// 5 << 30 is 5368709120 bytes, past 32 bits, so sizes must be carried in 64 bits. Mode 0444 sets
// the read-only mark.
TEST(Folder, InfoGivesSizeAndReadOnlyMark) {
  TempTree t;
  t.file("f", "12345").sized("big", 5ull << 30).file("ro", "x");
  t.mode("ro", 0444);
  const auto folder = Folder::Open(t.root());
  EXPECT_EQ(folder.Info("f").size, 5u);
  EXPECT_FALSE(folder.Info("f").readOnly);
  EXPECT_EQ(folder.Info("big").size, 5ull << 30);
  EXPECT_TRUE(folder.Info("ro").readOnly);
  // A name that is not there gives size 0 rather than throwing.
  EXPECT_EQ(folder.Info("missing").size, 0u);
}

struct OpenCase {
  const char* rel;
  int code;
};

TEST(Folder, ReportsWindowsCodes) {
  TempTree t;
  t.file("file").folder("empty");
  // A missing last name gives ERROR_FILE_NOT_FOUND, a missing parent gives ERROR_PATH_NOT_FOUND,
  // and a file gives ERROR_DIRECTORY. Each error carries the path as given.
  const OpenCase cases[] = {
      {"gone", ERROR_FILE_NOT_FOUND},
      {"gone/deeper", ERROR_PATH_NOT_FOUND},
      {"file", ERROR_DIRECTORY},
  };
  const auto root = Folder::Open(t.root());
  for (const auto& c : cases) {
    try {
      Folder::Open(t.path(c.rel));
      ADD_FAILURE() << c.rel << " was entered";
    } catch (const platform::SystemError& e) {
      EXPECT_EQ(e.error(), c.code) << c.rel;
      EXPECT_EQ(e.path(), t.path(c.rel));
    }
  }
  EXPECT_THROW(root.OpenChild("gone", t.path("gone")), platform::SystemError);
  // err starts at -1, so the check shows that List writes 0 itself.
  int err = -1;
  EXPECT_TRUE(Folder::Open(t.path("empty")).List(&err).empty());
  EXPECT_EQ(err, 0);  // empty is no failure
}

// Only the root's listing is faulted, so opening it succeeds. List then returns nothing and
// reports ERROR_IO_DEVICE through err instead of throwing, while OpenChild throws
// ERROR_ACCESS_DENIED.
TEST(Folder, FaultSeamFailsWithWindowsCodes) {
  TempTree t;
  t.folder("a").file("a/f");
  platform::ScopedFault fault([&](platform::Op op, std::string_view path) {
    if (op == platform::Op::OpenFolder && path == t.path("a")) return EACCES;
    if (op == platform::Op::ListFolder && path == t.root()) return EIO;
    return 0;
  });
  const auto root = Folder::Open(t.root());
  int err = 0;
  EXPECT_TRUE(root.List(&err).empty());
  EXPECT_EQ(err, ERROR_IO_DEVICE);
  try {
    root.OpenChild("a", t.path("a"));
    FAIL();
  } catch (const platform::SystemError& e) {
    EXPECT_EQ(e.error(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(platform::RunErrorText(e.error()), "File access denied");
  }
}

}  // namespace
