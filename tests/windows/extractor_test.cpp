// Kestrin's engine on Windows: the name rules on code page 936 paths, and the console
// program's name lists compared byte for byte.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "extractor/core/drive_text.h"
#include "extractor/core/name_rules.h"
#include "tests/support/temp_tree.h"
#include "tests/windows/attributes.h"
#include "tests/windows/code_page.h"
#include "tests/windows/process.h"

namespace {

using namespace cp936;
using std::string;

// One row of the name table: a full path, the name expected after its last separator, and the path
// expected once its last extension is removed.
struct NameCase {
  string text;
  string name;
  string withoutExtension;
};

// Each path puts a character ending in the byte 0x5C where a byte search would see a separator.
// For "C:\" + kCheng, a search from the end that went by bytes would stop at that trail byte and
// give an empty name; the expected name is kCheng itself.
TEST(NameRules, SearchesSkipTrailBytes) {
  // In the last row the only dot lies in a folder name, before the last separator, so
  // RemoveExtension leaves the path as it is.
  const NameCase cases[] = {
      {string("C:\\") + kCheng, kCheng, string("C:\\") + kCheng},
      {string("C:\\a.b\\") + kCheng + ".txt", string(kCheng) + ".txt",
       string("C:\\a.b\\") + kCheng},
      {string("C:\\") + kCheng + "\\" + kMou + ".tar.gz", string(kMou) + ".tar.gz",
       string("C:\\") + kCheng + "\\" + kMou + ".tar"},
      {string("C:\\") + kMou + ".d\\README", "README", string("C:\\") + kMou + ".d\\README"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(extractor::NameOf(c.text, '\\'), c.name) << c.text;
    EXPECT_EQ(extractor::RemoveExtension(c.text, '\\'), c.withoutExtension) << c.text;
  }
}

// The drive follows the label in parentheses with no space between them, and the label's
// double-byte characters pass through unchanged.
TEST(DriveText, KeepsALabelInCodePage936) {
  const string label = "\xCF\xB5\xCD\xB3\xC5\xCC";  // 系统盘
  EXPECT_EQ(extractor::DriveText(label, "C:"), label + "(C:)");
}

// The list file: the lines, then three line ends, two tabs, the label in code page 936, the
// count and a line end.
string List(const std::vector<string>& lines) {
  // Every line ends in CR LF and the count is lines.size(), so three names give a file ending in
  // "3\r\n".
  string out;
  for (const auto& line : lines) out += line + "\r\n";
  return out + "\r\n\r\n\r\n\t\t" +
         "\xCC\xE1\xC8\xA1\xB5\xC4\xCE\xC4\xBC\xFE\xC3\xFB\xD7\xDC\xCA\xFD\xCE\xAA\xA3\xBA" +
         std::to_string(lines.size()) + "\r\n";
}

// `what` only names the case for reading. `flags` are appended after the fixed --extract and
// --output arguments.
struct ListCase {
  const char* what;
  std::vector<string> flags;
  std::vector<string> lines;  // "@" stands for the folder's path
};

class ConsoleList : public testing::TestWithParam<ListCase> {};

TEST_P(ConsoleList, WritesTheListInCodePage936) {
  // The folder is 誠 inside the fixture, so its path ends in the trail byte 0x5C.
  testing_support::TempTree t;
  const string top = kCheng;
  t.file(top + "/a.tar.gz")
      .file(top + "/README")
      .file(top + "/h.txt")
      .file(top + "/.dot.txt")  // a dot does not hide a name on Windows
      .file(top + "/hid/inside.txt")
      .file(top + "/" + kMou + "/x.doc")
      .file(top + "/" + kMou + "/" + kBiao + ".txt");
  // TempTree makes plain entries, so the hidden mark is added once each entry exists.
  testing_support::AddAttributes(t.path(top + "/h.txt"), FILE_ATTRIBUTE_HIDDEN);
  testing_support::AddAttributes(t.path(top + "/hid"), FILE_ATTRIBUTE_HIDDEN);
  const string folder = t.path(top);
  const string output = t.path("list.txt");
  std::vector<string> args = {"--extract", folder, "--output", output};
  args.insert(args.end(), GetParam().flags.begin(), GetParam().flags.end());

  // RunProgram passes the folder as one argument. The trailing 0x5C of the folder's path must
  // therefore reach the program as a trail byte, not as an escape before a quote.
  const auto run =
      testing_support::RunProgram(testing_support::ConsoleProgram("kestrin.exe"), args);
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<string> lines;
  // A leading "@" becomes the folder's path, so "@\README" turns into folder + "\README". Bare
  // names such as ".dot" stay as they are.
  for (string line : GetParam().lines) {
    if (line.starts_with("@")) line.replace(0, 1, folder);
    lines.push_back(line);
  }
  // The whole file is compared at once, so order, line ends, the label and the count all have to
  // match.
  EXPECT_EQ(testing_support::ReadFile(output), List(lines));
}

// The prefix for lines in the subfolder; it is expanded later by the "@" rule like the others.
const string kMouPath = string("@\\") + kMou;

// With no flags, only visible files of the top folder appear and only the last extension is
// dropped: "a.tar.gz" gives "a.tar", and h.txt is absent. The last case shows that --subfolders
// without --hidden still skips the hidden folder hid.
INSTANTIATE_TEST_SUITE_P(
    Options, ConsoleList,
    testing::Values(
        ListCase{"all cleared: visible files of the folder, bare names",
                 {},
                 {".dot", "a.tar", "README"}},
        ListCase{"everything set",
                 {"--full-path", "--subfolders", "--extension", "--hidden"},
                 {"@\\.dot.txt", "@\\a.tar.gz", "@\\h.txt", "@\\hid\\inside.txt", "@\\README",
                  kMouPath + "\\x.doc", kMouPath + "\\" + kBiao + ".txt"}},
        ListCase{"subfolders, full paths, no extensions: the hidden folder is not entered",
                 {"--full-path", "--subfolders"},
                 {"@\\.dot", "@\\a.tar", "@\\README", kMouPath + "\\x", kMouPath + "\\" + kBiao}}));

// The output is to go in a folder that does not exist. The program must exit with 1, begin its
// error with the output's path, and leave no file behind.
TEST(ConsoleListFailure, UncreatableListNamesTheFileAndFails) {
  testing_support::TempTree t;
  t.folder(kCheng);
  const string output = t.path(string(kMou) + "/list.txt");  // no such folder
  const auto run = testing_support::RunProgram(testing_support::ConsoleProgram("kestrin.exe"),
                                               {"--extract", t.path(kCheng), "--output", output});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.find("kestrin: cannot create " + output + ": "), 0u) << run.err;
  EXPECT_EQ(GetFileAttributesA(output.c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
