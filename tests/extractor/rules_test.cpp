/*
 * Pins down the pure name rules against literal expected strings: cutting an extension, taking a
 * path's last name, building a drive's text, and joining a folder chain into a path.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extractor/core/drive_text.h"
#include "extractor/core/folder_chain.h"
#include "extractor/core/name_rules.h"

namespace {

using extractor::RemoveExtension;

// One case: the input text, the separator that ends its folder parts, and the text expected to
// remain.
struct ExtensionCase {
  const char* text;
  char separator;
  const char* kept;
};

TEST(RemoveExtension, CutsOnlyTheLastComponentsLastDot) {
  // A dot inside a folder never counts, a leading dot marks no extension, a trailing dot is cut
  // alone, and a backslash is an ordinary character when the separator is '/'.
  const ExtensionCase cases[] = {
      {"README", '\\', "README"},
      {"x.txt", '\\', "x"},
      {"a.tar.gz", '\\', "a.tar"},
      {"C:\\a.b\\readme", '\\', "C:\\a.b\\readme"},
      {"C:\\a.b\\x.txt", '\\', "C:\\a.b\\x"},
      {".profile", '\\', ".profile"},
      {"C:\\home\\.profile", '\\', "C:\\home\\.profile"},
      {".a.b", '/', ".a"},
      {"name.", '/', "name"},
      {"报告.doc", '/', "报告"},
      {"/srv/v1.2/notes", '/', "/srv/v1.2/notes"},
      {"/srv/v1.2/.profile", '/', "/srv/v1.2/.profile"},
      {"/srv/v1.2/a.tar.gz", '/', "/srv/v1.2/a.tar"},
      {"back\\slash.txt", '/', "back\\slash"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RemoveExtension(c.text, c.separator), c.kept) << c.text;
  }
}

TEST(NameOf, IsThePartAfterTheLastSeparator) {
  EXPECT_EQ(extractor::NameOf("C:\\Windows\\x.txt", '\\'), "x.txt");
  EXPECT_EQ(extractor::NameOf("/home/u/报告.doc", '/'), "报告.doc");
  EXPECT_EQ(extractor::NameOf("plain", '/'), "plain");
}

TEST(DriveText, IsLabelThenDriveInParentheses) {
  EXPECT_EQ(extractor::DriveText("System", "C:"), "System(C:)");
  // An empty label leaves only the parenthesised drive, and parentheses inside a mount point stay
  // as they are.
  EXPECT_EQ(extractor::DriveText("", "/"), "(/)");
  EXPECT_EQ(extractor::DriveText("U盘", "/media/u(1)"), "U盘(/media/u(1))");
}

TEST(FolderChain, PathKeepsMountPointAndNamesAsTheyAre) {
  EXPECT_EQ(extractor::FolderChain("/").Path(), "/");
  // Parentheses, colons and non-ASCII names pass unchanged, each name ends with a slash, and a
  // root that already ends in a slash gets no second one.
  EXPECT_EQ(extractor::FolderChain("/media/u(1):x", {"a(b)", "报告"}).Path(),
            "/media/u(1):x/a(b)/报告/");
  EXPECT_EQ(extractor::FolderChain("/", {"tmp"}).Path(), "/tmp/");
}

}  // namespace
