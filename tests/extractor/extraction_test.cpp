/*
 * Drives the list writer directly, without the dialog. Each test builds a temporary tree, runs
 * Extraction with a set of options and a count that it overwrites, writes through ExtractToFile
 * starting at a FolderChain, and compares the output byte for byte with ListBytes of the expected
 * lines. A parameterized suite covers option combinations on one fixture that holds hidden
 * entries, links and an empty folder. Single tests cover empty and unlistable folders, an output
 * inside the walked tree, overwriting, odd names, faults injected through ScopedFault, the status
 * hook and links in the chain.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "extractor/core/extraction.h"
#include "platform/fault.h"
#include "tests/extractor/hostile_tree.h"
#include "tests/support/temp_tree.h"

namespace {

using extractor::Extraction;
using extractor::ExtractOptions;
using extractor::FolderChain;
using hostile::ListBytes;
using testing_support::ReadFile;
using testing_support::TempTree;

// Listing order of the fixture: .hid/ .hidden.txt a.tar.gz B.txt empty/ flink README sub/ zlink
void MakeFixture(TempTree& t) {
  // Two links: zlink points to the folder sub and flink to the file B.txt. In the cases below
  // flink is listed and zlink is never entered.
  t.file("B.txt")
      .file("a.tar.gz")
      .file("README")
      .file(".hidden.txt")
      .file("sub/README")
      .file("sub/x.doc")
      .file(".hid/inside.txt")
      .folder("empty")
      .link("zlink", "sub")
      .link("flink", "B.txt");
}

// One row of the parameterized suite; lines is the expected list in order.
struct OptionCase {
  const char* name;                // the test's name
  const char* what;                // what the case shows
  ExtractOptions options;          // fullPath, subfolders, extension, hidden
  std::vector<std::string> lines;  // "@" stands for the fixture's root
};

class ExtractionOptions : public ::testing::TestWithParam<OptionCase> {};

TEST_P(ExtractionOptions, WritesTheListByteForByte) {
  TempTree t;
  MakeFixture(t);
  TempTree out;
  std::vector<std::string> lines;
  for (std::string line : GetParam().lines) {
    // Only a leading @ is replaced, by the absolute root.
    if (line.starts_with("@")) line.replace(0, 1, t.root());
    lines.push_back(line);
  }
  // Preset to 42 to show that the count is overwritten with the number of lines, not added to.
  std::int32_t count = 42;
  Extraction(GetParam().options, count).ExtractToFile(FolderChain(t.root()), out.path("l.txt"));
  EXPECT_EQ(ReadFile(out.path("l.txt")), ListBytes(lines)) << GetParam().what;
  EXPECT_EQ(count, static_cast<std::int32_t>(lines.size()));
}

// AllCleared shows that only the last extension is dropped (a.tar.gz gives a.tar). Subfolders
// lists README once per folder. With hidden on, the content of .hid comes first, following the
// fixture's listing order.
INSTANTIATE_TEST_SUITE_P(
    Fixture, ExtractionOptions,
    ::testing::Values(
        OptionCase{"AllCleared",
                   "all cleared: visible files of the folder itself, bare names",
                   {false, false, false, false},
                   {"a.tar", "B", "flink", "README"}},
        OptionCase{"FlatWithAllButSubfolders",
                   "flat with full paths, extensions and hidden entries",
                   {true, false, true, true},
                   {"@/.hidden.txt", "@/a.tar.gz", "@/B.txt", "@/flink", "@/README"}},
        OptionCase{"Subfolders",
                   "subfolders: equal names twice, hidden folder not entered, link not entered",
                   {false, true, false, false},
                   {"a.tar", "B", "flink", "README", "README", "x"}},
        OptionCase{"SubfoldersWithHidden",
                   "subfolders with hidden: the hidden folder is entered",
                   {false, true, false, true},
                   {"inside", ".hidden", "a.tar", "B", "flink", "README", "README", "x"}},
        OptionCase{"Everything",
                   "everything set",
                   {true, true, true, true},
                   {"@/.hid/inside.txt", "@/.hidden.txt", "@/a.tar.gz", "@/B.txt", "@/flink",
                    "@/README", "@/sub/README", "@/sub/x.doc"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Extraction, EmptyFolderGivesTheSummaryAlone) {
  TempTree t;
  t.folder("empty");
  std::int32_t count = 0;
  Extraction({}, count).ExtractToFile(FolderChain(t.path("empty")), t.path("l.txt"));
  // The summary alone: three CRLF line ends, two tabs, the total text and 0.
  EXPECT_EQ(ReadFile(t.path("l.txt")), "\r\n\r\n\r\n\t\t提取的文件名总数为：0\r\n");
}

TEST(Extraction, OutputFileInsideTheTreeListsItself) {
  TempTree t;
  t.file("a.txt").file("sub/z.txt");
  std::int32_t count = 0;
  Extraction({false, false, true, false}, count)
      .ExtractToFile(FolderChain(t.root()), t.path("list.txt"));
  // Flat, with extensions: list.txt is already in the folder by the time it is listed, and
  // sub/z.txt is not walked.
  EXPECT_EQ(ReadFile(t.path("list.txt")), ListBytes({"a.txt", "list.txt"}));

  Extraction({false, true, false, false}, count)
      .ExtractToFile(FolderChain(t.root()), t.path("sub/out.txt"));
  // The second run walks sub. Both list.txt from the first run and the new out.txt, created before
  // its folder is read, are listed.
  EXPECT_EQ(ReadFile(t.path("sub/out.txt")), ListBytes({"a", "list", "out", "z"}));
}

TEST(Extraction, ExistingFileIsRewrittenFromItsStart) {
  TempTree t;
  // 5000 bytes of old content, none of which may remain.
  t.file("in/a.txt").file("old.txt", std::string(5000, 'x'));
  std::int32_t count = 0;
  Extraction({}, count).ExtractToFile(FolderChain(t.path("in")), t.path("old.txt"));
  EXPECT_EQ(ReadFile(t.path("old.txt")), ListBytes({"a"}));
}

TEST(Extraction, OddNamesStayOneLineEach) {
  TempTree t;
  t.file("bad\nname.txt").file("tab\there").file("\xff\xfe.txt").file("ok.txt");
  TempTree out;
  std::int32_t count = 0;
  Extraction({}, count).ExtractToFile(FolderChain(t.root()), out.path("l.txt"));
  // Line feed and tab become ?, each of the two invalid bytes becomes one three-byte sequence, and
  // the extension is dropped in every case.
  EXPECT_EQ(ReadFile(out.path("l.txt")),
            ListBytes({"bad?name", "ok", "tab?here", "\xEF\xBF\xBD\xEF\xBF\xBD"}));
}

TEST(Extraction, FolderThatCannotBeListedGivesTheSummaryAlone) {
  TempTree t;
  std::vector<std::string> unlisted;
  extractor::ExtractHooks hooks;
  hooks.unlisted = [&](const std::string& path, int err) {
    unlisted.push_back(path + ":" + std::to_string(err));
  };
  std::int32_t count = 7;
  Extraction({false, true, false, false}, count, hooks)
      .ExtractToFile(FolderChain(t.root(), {"gone"}), t.path("l.txt"));
  EXPECT_EQ(ReadFile(t.path("l.txt")), ListBytes({}));
  // The count is reset from 7 to 0.
  EXPECT_EQ(count, 0);
  // Reported once, with the full path and ENOENT.
  EXPECT_EQ(unlisted, std::vector<std::string>{t.path("gone") + ":" + std::to_string(ENOENT)});
}

TEST(Extraction, SubfolderThatCannotBeEnteredOrReadIsSkipped) {
  TempTree t;
  t.file("a/1.txt").file("b/2.txt").file("c/3.txt").file("d.txt");
  const std::string a = t.path("a"), c = t.path("c");
  // a cannot be opened, and c opens but cannot be listed.
  platform::ScopedFault fault([&](platform::Op op, std::string_view path) {
    if (op == platform::Op::OpenFolder && path == a) return EACCES;
    if (op == platform::Op::ListFolder && path == c) return EIO;
    return 0;
  });
  std::vector<std::string> unlisted;
  extractor::ExtractHooks hooks;
  hooks.unlisted = [&](const std::string& path, int) { unlisted.push_back(path); };
  std::int32_t count = 0;
  Extraction({false, true, true, false}, count, hooks)
      .ExtractToFile(FolderChain(t.root()), t.path("l.txt"));
  // The files in a and c are left out; the file in b, the root's file and the list itself stay.
  EXPECT_EQ(ReadFile(t.path("l.txt")), ListBytes({"2.txt", "d.txt", "l.txt"}));
  // Reported in walk order.
  EXPECT_EQ(unlisted, (std::vector<std::string>{a, c}));
}

TEST(Extraction, StatusSeesEveryEntryOfTheWalkButNothingInTheFlatMode) {
  TempTree t;
  MakeFixture(t);
  TempTree out;
  std::vector<std::string> met;
  extractor::ExtractHooks hooks;
  // Stores each path relative to the root.
  hooks.status = [&](std::string_view path) { met.emplace_back(path.substr(t.root().size())); };
  std::int32_t count = 0;
  Extraction({false, true, false, false}, count, hooks)
      .ExtractToFile(FolderChain(t.root()), out.path("l.txt"));
  // Every entry, folders and links included, in listing order, with a folder's entries right after
  // it. The hidden folder and zlink are met here, although only sub is entered.
  EXPECT_EQ(met, (std::vector<std::string>{"/.hid", "/.hidden.txt", "/a.tar.gz", "/B.txt", "/empty",
                                           "/flink", "/README", "/sub", "/sub/README", "/sub/x.doc",
                                           "/zlink"}));
  met.clear();
  Extraction({}, count, hooks).ExtractToFile(FolderChain(t.root()), out.path("l.txt"));
  // Flat mode calls the status hook for nothing.
  EXPECT_TRUE(met.empty());
}

TEST(Extraction, ChainNeverEntersALinkToAFolder) {
  TempTree t;
  t.file("real/a.txt").link("link", "real");
  std::int32_t count = 0;
  // A chain step through a link to a folder is not followed, so the output is the summary alone.
  Extraction({}, count).ExtractToFile(FolderChain(t.root(), {"link"}), t.path("l.txt"));
  EXPECT_EQ(ReadFile(t.path("l.txt")), ListBytes({}));
  Extraction({}, count).ExtractToFile(FolderChain(t.root(), {"real"}), t.path("l.txt"));
  EXPECT_EQ(ReadFile(t.path("l.txt")), ListBytes({"a"}));
}

}  // namespace
