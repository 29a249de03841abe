// Whole runs on fixture trees, compared byte for byte: the text tree and the tree document.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "lister/core/run_options.h"
#include "platform/walk.h"
#include "tests/lister/run_support.h"
#include "tests/lister/xml_check.h"
#include "tests/support/deep_tree.h"
#include "tests/support/temp_tree.h"

namespace {

using lister::FixedRunOptions;
using lister::OptionValues;
using lister::ReadAhead;
using lister::RunOutcome;
using testing_support::CrLf;
using testing_support::Rep;
using testing_support::RunOn;
using testing_support::TempTree;

// Horizontal glyph of branch lines; one copy is drawn per column.
const std::string kH = "\u2500";

std::string Sp(std::size_t n) { return std::string(n, ' '); }

// Opening of the tree document: declaration, stylesheet link, TreeView and the root's open Tree.
// Text ends in a space, and a space follows ">", as the writer puts them.
std::string Head(const std::string& root) {
  return CrLf({"<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
               "<?xml-stylesheet type=\"text/xsl\" href=\"tree.xsl\"?>", "<TreeView>",
               "<Tree Text=\"" + root + " \" Expanded=\"true\"> "});
}

// Only the open tag; expectations add the matching "</Tree>" themselves.
std::string Folder(const std::string& path) {
  return "<Tree Text=\"" + path + " \" Expanded=\"true\"> ";
}

std::string File(const std::string& path, const std::string& text) {
  return "<Tree target=\"_blank\" URL=\"File://" + path + "\" Text=\"" + text + " \"/> ";
}

// The fixture lives at "/tmp/fixture-XXXXXX": columns "/", 3, "/", 14, so the prefixes of its
// folders are known in advance.
class WalkTest : public testing::Test {
 protected:
  void SetUp() override {
    // Pins the temporary root to "/tmp/fixture-XXXXXX", 4 + 1 + 14 = 19 bytes. The ASSERT guards
    // every prefix width computed below.
    setenv("TMPDIR", "/tmp", 1);
    tree_ = std::make_unique<TempTree>();
    R = tree_->root();
    ASSERT_EQ(R.size(), 19u);
    // A second temporary tree holds the document, so the written file never shows up in the walk.
    out_ = std::make_unique<TempTree>();  // outside the walked tree
    doc_ = out_->path("tree.xml");
  }

  // Covers sizes that round differently, a hidden file and a hidden folder, an "&" that the
  // document must escape, a non-ASCII folder, an empty folder and a link to a folder.
  void MakeFixture() {
    tree_->file("b.txt", "12345")
        .sized("A.txt", 1025)
        .file(".hid")
        .file("x&y.txt")
        .sized("sub/c.dat", 1536)
        .file("sub/deep/d.txt")
        .file(".hiddendir/e.txt")
        .sized("中文/文件.txt", 2560)
        .folder("empty")
        .link("link", "sub");
  }

  // Prefixes under the root (R), sub (S), sub/deep (D) and 中文 (C), default glyphs.
  std::string RootHead() const { return "|   |" + Sp(14); }
  // Bare prefix of a folder line under the root: the root's columns plus one "|" for the "/"
  // before the name.
  std::string RB() const { return RootHead() + "|"; }
  // 15 horizontals: the 14 bytes of the root's last name plus one.
  std::string RF() const { return RootHead() + " \u251C" + Rep(kH, 15); }
  // "sub" adds three spaces and a "|"; its file lines get 3 + 1 = 4 horizontals.
  std::string SB() const { return RB() + "   |"; }
  std::string SF() const { return RB() + "    \u251C" + Rep(kH, 4); }
  // "deep" is four bytes, so five horizontals.
  std::string DF() const { return SB() + "     \u251C" + Rep(kH, 5); }
  // 中文 is drawn four columns wide here, not as its six UTF-8 bytes, hence four spaces and five
  // horizontals.
  std::string CF() const { return RB() + "     \u251C" + Rep(kH, 5); }

  std::string R;
  std::string doc_;
  std::unique_ptr<TempTree> tree_;
  std::unique_ptr<TempTree> out_;
};

// Files come before folders at each level. The hidden file is listed but ".hiddendir" is not. The
// link shows as a folder line with no contents, marked Type="link" in the document.
TEST_F(WalkTest, DefaultLookFilesFirstHiddenFoldersSkippedLinksNotEntered) {
  MakeFixture();
  const auto result = RunOn(R, FixedRunOptions(), doc_);
  EXPECT_EQ(result.outcome.status, RunOutcome::Status::Done);
  EXPECT_EQ(result.text, CrLf({R, RF() + ".hid", RF() + "A.txt", RF() + "b.txt", RF() + "x&y.txt",
                               RB() + "empty", RB() + "link", RB() + "sub", SF() + "c.dat",
                               SB() + "deep", DF() + "d.txt", RB() + "中文", CF() + "文件.txt"}));
  EXPECT_EQ(
      result.document,
      Head(R) +
          CrLf({File(R + "/.hid", ".hid"), File(R + "/A.txt", "A.txt"), File(R + "/b.txt", "b.txt"),
                File(R + "/x&amp;y.txt", "x&amp;y.txt"), Folder(R + "/empty"), "</Tree>",
                "<Tree Text=\"" + R + "/link \" Expanded=\"true\" Type=\"link\"> ", "</Tree>",
                Folder(R + "/sub"), File(R + "/sub/c.dat", "c.dat"), Folder(R + "/sub/deep"),
                File(R + "/sub/deep/d.txt", "d.txt"), "</Tree>", "</Tree>", Folder(R + "/中文"),
                File(R + "/中文/文件.txt", "文件.txt"), "</Tree>", "</Tree>", "</TreeView>"}));
  EXPECT_TRUE(testing_support::IsWellFormedXml(result.document));
}

TEST_F(WalkTest, SizesAndSpacesForFolderLines) {
  MakeFixture();
  OptionValues values;
  values.showSize = true;
  values.spacesForFolderLines = true;
  const auto result = RunOn(R, FixedRunOptions(values), doc_);
  // VertLine is the space glyph now, and file lines use the bare prefix: plain indentation.
  const std::string r = Sp(20), s = Sp(24), d = Sp(29), c = Sp(25);
  // 1025 bytes shows as 1k, while 1536 and 2560 both show as 2k: to the nearest kilobyte, halves
  // going to the even one.
  EXPECT_EQ(result.text,
            CrLf({R, r + ".hid(0b)", r + "A.txt(1k)", r + "b.txt(5b)", r + "x&y.txt(0b)",
                  r + "empty", r + "link", r + "sub", s + "c.dat(2k)", s + "deep", d + "d.txt(0b)",
                  r + "中文", c + "文件.txt(2k)"}));
  // The document's Text carries the same size suffix as the text line.
  EXPECT_NE(result.document.find(File(R + "/A.txt", "A.txt(1k)")), std::string::npos);
  EXPECT_NE(result.document.find(File(R + "/中文/文件.txt", "文件.txt(2k)")), std::string::npos);
}

TEST_F(WalkTest, HideFilesAndMasks) {
  MakeFixture();
  OptionValues hide;
  hide.hideFiles = true;
  auto result = RunOn(R, FixedRunOptions(hide), doc_);
  EXPECT_EQ(result.text,
            CrLf({R, RB() + "empty", RB() + "link", RB() + "sub", SB() + "deep", RB() + "中文"}));
  // With files hidden, no node has a URL, since only file nodes carry one.
  EXPECT_EQ(result.document.find("URL="), std::string::npos);
  EXPECT_TRUE(testing_support::IsWellFormedXml(result.document));

  OptionValues txt;
  txt.mask = "*.TXT";  // case-insensitive, on the name alone
  result = RunOn(R, FixedRunOptions(txt), "");
  // A mask filters files only: sub and deep stay listed though c.dat is gone.
  EXPECT_EQ(result.text, CrLf({R, RF() + "A.txt", RF() + "b.txt", RF() + "x&y.txt", RB() + "empty",
                               RB() + "link", RB() + "sub", SB() + "deep", DF() + "d.txt",
                               RB() + "中文", CF() + "文件.txt"}));

  // Masks that match no file name: an empty one, ones holding "/" or "..", and "[ab].txt", whose
  // brackets are literal.
  for (const char* mask : {"nothing*", "", "sub/*", "/", "..", "../*", "[ab].txt"}) {
    OptionValues none;
    none.mask = mask;
    result = RunOn(R, FixedRunOptions(none), "");
    EXPECT_EQ(result.text,
              CrLf({R, RB() + "empty", RB() + "link", RB() + "sub", SB() + "deep", RB() + "中文"}))
        << mask;
  }
}

TEST_F(WalkTest, MaskBracketsAreLiteralAndALoneStarListsEveryFile) {
  // ".hid" and "noext" test whether "*" and "*.*" skip hidden or dotless names.
  tree_->file("[x]").file("x").file("noext").file(".hid").folder("sub");
  const std::pair<const char*, std::vector<std::string>> cases[] = {
      {"[x]", {"[x]"}},  // no character classes on Windows
      {"[", {}},
      {"*", {".hid", "noext", "x", "[x]"}},
      {"*.*", {".hid", "noext", "x", "[x]"}},
  };
  for (const auto& [mask, files] : cases) {
    OptionValues values;
    values.mask = mask;
    std::vector<std::string> lines{R};
    for (const auto& f : files) lines.push_back(RF() + f);
    lines.push_back(RB() + "sub");
    EXPECT_EQ(RunOn(R, FixedRunOptions(values), "").text, CrLf(lines)) << mask;
  }
}

TEST_F(WalkTest, EmptyRootAndOwnGlyphs) {
  // An empty root gives just its own line and a document closed right after its head.
  auto result = RunOn(R, FixedRunOptions(), doc_);
  EXPECT_EQ(result.text, CrLf({R}));
  EXPECT_EQ(result.document, Head(R) + CrLf({"</Tree>", "</TreeView>"}));

  tree_->file("f").folder("g");
  OptionValues values;
  values.vertical = "||";
  // Each path byte now draws as "" and each "/" as "||", so the root's prefix is "||||". The file
  // line adds "+" and 15 copies of "-=", and the folder line adds "||".
  values.space = "";
  values.branch = "+";
  values.horizontal = "-=";
  result = RunOn(R, FixedRunOptions(values), "");
  EXPECT_EQ(result.text, CrLf({R, "||||+" + Rep("-=", 15) + "f", "||||||g"}));
}

TEST_F(WalkTest, GlyphChangedDuringRunAppliesToLaterLines) {
  MakeFixture();
  // The options are read again as the walk goes, so a change made in the callback reaches later
  // lines.
  testing_support::ChangingOptions options;  // changed below while the run goes on
  const auto result = RunOn(R, options, "", [&](const std::string& text, int&) {
    // Right after the folder "empty" was walked: a new vertical and horizontal glyph.
    if (text.size() > 7 && text.compare(text.size() - 7, 7, "empty\r\n") == 0) {
      options.values.vertical = "!";
      options.values.horizontal = "=";
    }
  });
  // Only the vertical glyph changed in the prefix; the spaces and the branch glyph stay as they
  // were.
  const std::string rb = "!   !" + Sp(14) + "!";
  EXPECT_EQ(result.text, CrLf({R, RF() + ".hid", RF() + "A.txt", RF() + "b.txt", RF() + "x&y.txt",
                               RB() + "empty", rb + "link", rb + "sub", rb + "    \u251C====c.dat",
                               rb + "   !deep", rb + "   !     \u251C=====d.txt", rb + "中文",
                               rb + "     \u251C=====文件.txt"}));
}

TEST_F(WalkTest, StopDeepInTheTreeClosesEveryNodeAndWrites) {
  MakeFixture();
  // Stop is asked for once the "deep" line is out.
  const auto result = RunOn(R, FixedRunOptions(), doc_, [&](const std::string& text, int& stop) {
    if (text.find("deep\r\n") != std::string::npos) lister::Stop(stop);
  });
  // A stopped run still ends as Done, not as an error.
  EXPECT_EQ(result.outcome.status, RunOutcome::Status::Done);
  // The file whose line was being drawn is finished; nothing after it.
  EXPECT_EQ(result.text, CrLf({R, RF() + ".hid", RF() + "A.txt", RF() + "b.txt", RF() + "x&y.txt",
                               RB() + "empty", RB() + "link", RB() + "sub", SF() + "c.dat",
                               SB() + "deep", DF() + "d.txt"}));
  // deep, sub and the root are all closed, then TreeView, so the partial document stays well
  // formed.
  const std::string tail =
      CrLf({File(R + "/sub/deep/d.txt", "d.txt"), "</Tree>", "</Tree>", "</Tree>", "</TreeView>"});
  // Guards substr against a document shorter than the tail.
  ASSERT_GE(result.document.size(), tail.size());
  EXPECT_EQ(result.document.substr(result.document.size() - tail.size()), tail);
  EXPECT_TRUE(testing_support::IsWellFormedXml(result.document));
}

TEST_F(WalkTest, OddNamesKeepOneLineEachAndAWellFormedDocument) {
  // A name with "/" makes folder "d\nx" holding "in".
  tree_->file("a\nb")
      .file("\xFF.txt")
      .file("tab\there")
      .file("bell\x07")
      .file("100%#?.txt")
      .file("amp&<>\"'")
      .file("cr\rend")
      .file(std::string(250, 'L'))
      .file("d\nx/in");
  const auto result = RunOn(R, FixedRunOptions(), doc_);
  // In the text, control bytes become "?" and the invalid byte 0xFF becomes U+FFFD, so each entry
  // stays one line.
  EXPECT_EQ(result.text,
            CrLf({R, RF() + "100%#?.txt", RF() + "a?b", RF() + "amp&<>\"'", RF() + "bell?",
                  RF() + "cr?end", RF() + std::string(250, 'L'), RF() + "tab?here",
                  RF() + "\uFFFD.txt", RB() + "d?x", RB() + "    \u251C" + Rep(kH, 4) + "in"}));
  std::string error;
  EXPECT_TRUE(testing_support::IsWellFormedXml(result.document, &error)) << error;
  // URLs percent-escape each odd byte. Text uses character references for newline, tab and CR, and
  // U+FFFD for 0xFF and BEL.
  for (const std::string& part :
       {File(R + "/a%0Ab", "a&#10;b"), File(R + "/%FF.txt", "\uFFFD.txt"),
        File(R + "/tab%09here", "tab&#9;here"), File(R + "/bell%07", "bell\uFFFD"),
        File(R + "/100%25%23%3F.txt", "100%#?.txt"),
        File(R + "/amp&amp;&lt;&gt;&quot;'", "amp&amp;&lt;&gt;&quot;'"),
        File(R + "/cr%0Dend", "cr&#13;end"), Folder(R + "/d&#10;x"), File(R + "/d%0Ax/in", "in")}) {
    EXPECT_NE(result.document.find(part), std::string::npos) << part;
  }
}

TEST_F(WalkTest, LinksAndPathsBeyondPathMax) {
  tree_->file("target", "123").link("to-file", "target").link("broken", "nowhere");
  tree_->link("loop", ".").link("up", "..").link("ping", "pong").link("pong", "ping");
  OptionValues values;
  values.showSize = true;
  // to-file takes its target's 3 bytes. "loop" and "up" are listed as folders but not entered, so
  // no line repeats the tree.
  auto result = RunOn(R, FixedRunOptions(values), "");
  // Two links to each other lead nowhere: files of size 0, like a broken link.
  EXPECT_EQ(result.text,
            CrLf({R, RF() + "broken(0b)", RF() + "ping(0b)", RF() + "pong(0b)", RF() + "target(3b)",
                  RF() + "to-file(3b)", RB() + "loop", RB() + "up"}));

  // A chain of 25 names of 200 bytes: 5,000 bytes of path, past PATH_MAX, built without long
  // paths; the walk opens every level relative to its parent.
  const std::string name(200, 'd');
  // Each level is made and opened relative to its parent's descriptor, so no call is given the
  // full path. Each parent is closed once the child is open.
  int fd = open(tree_->root().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(mkdirat(fd, "chain", 0755), 0);
  int next = openat(fd, "chain", O_RDONLY | O_DIRECTORY);
  close(fd);
  fd = next;
  for (int depth = 0; depth < 25; ++depth) {
    ASSERT_EQ(mkdirat(fd, name.c_str(), 0755), 0);
    next = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
    close(fd);
    fd = next;
  }
  // Creates an empty deep.txt.
  close(openat(fd, "deep.txt", O_WRONLY | O_CREAT, 0644));
  close(fd);
  result = RunOn(tree_->path("chain"), FixedRunOptions(), doc_);
  EXPECT_EQ(result.outcome.status, RunOutcome::Status::Done) << result.outcome.message;
  // Root line, 25 folder lines and the file line.
  EXPECT_EQ(std::count(result.text.begin(), result.text.end(), '\n'), 1 + 25 + 1);
  EXPECT_NE(result.text.find("\u2500deep.txt\r\n"), std::string::npos);
  EXPECT_NE(result.document.find("Text=\"deep.txt \"/> "), std::string::npos);
  EXPECT_TRUE(testing_support::IsWellFormedXml(result.document));
}

// The prefixes of an ASCII path with the default glyphs: a space per byte, "|" per "/", then
// "|" (bare), or " ├" and one "─" per byte of the last name and one more (branch).
std::string Bare(const std::string& path) {
  std::string out;
  for (const char c : path) out += c == '/' ? '|' : ' ';
  return out + "|";
}
std::string Branch(const std::string& path) {
  const std::string bare = Bare(path);
  // The distance from the last "/" to the end is the last name's length plus one: for R + "/sub",
  // 23 − 19 = 4.
  return bare.substr(0, bare.size() - 1) + " \u251C" + Rep(kH, path.size() - path.rfind('/'));
}

TEST_F(WalkTest, CombDeeperThanTheDescriptorLimitIsWalkedWhole) {
  // Every level keeps a folder to enter ("z") after coming back from the deeper one ("d"), so
  // a walk holding each open level's descriptor would need 1,500 of them.
  const int depth = 1500;
  // The walk order expected: going down, each level's f.txt then its d (the deepest has none).
  // Coming back up, from the deepest out, each level's z with its g.txt.
  testing_support::MakeComb(R, depth);
  std::vector<std::string> lines{R};
  std::vector<std::string> levels;
  // 1,500 paths: R, R/d, R/d/d and so on.
  for (std::string path = R; levels.size() < depth; path += "/d") levels.push_back(path);
  for (const auto& path : levels) {
    lines.push_back(Branch(path) + "f.txt");
    if (&path != &levels.back()) lines.push_back(Bare(path) + "d");
  }
  for (auto path = levels.rbegin(); path != levels.rend(); ++path) {
    lines.push_back(Bare(*path) + "z");
    lines.push_back(Branch(*path + "/z") + "g.txt");
  }
  const std::string expected = CrLf(lines);
  // Descriptors already open before the walk, the base of the bound below.
  const std::size_t before = testing_support::OpenDescriptors();
  // Both read-ahead modes must give the same text and stay under the same bound.
  for (const ReadAhead mode : {ReadAhead::Off, ReadAhead::On}) {
    std::size_t mostOpen = 0;
    testing_support::RunResult result;
    {
      // 1,024 descriptors, fewer than the 1,500 levels; the limit ends with the block.
      const testing_support::SoftFileLimit limit(1024);
      result = RunOn(
          R, FixedRunOptions(), doc_,
          [&](const std::string&, int&) {
            // Counting needs a descriptor of its own. If none is left, SIZE_MAX makes the bound
            // check fail.
            try {
              mostOpen = std::max(mostOpen, testing_support::OpenDescriptors());
            } catch (const std::exception&) {
              mostOpen = SIZE_MAX;  // none left even to count them
            }
          },
          mode);
    }
    EXPECT_EQ(result.outcome.status, RunOutcome::Status::Done) << result.outcome.message;
    // Only the offset of the first differing byte is reported, not both texts of thousands of
    // lines.
    EXPECT_TRUE(result.text == expected)
        << "the texts differ from byte "
        << std::mismatch(result.text.begin(), result.text.end(), expected.begin(), expected.end())
                   .first -
               result.text.begin();
    // Declaration, stylesheet and TreeView (3), an open and a close for each of 2 × 1500 folders
    // counting the root, one line for each of 2 × 1500 files, and "</TreeView>": 9,004.
    EXPECT_EQ(std::count(result.document.begin(), result.document.end(), '\n'),
              3 + 2 * (2 * depth) + 2 * depth + 1);
    // A bounded number, nowhere near one per level: the walk's budget, what each reading
    // thread holds in its call, and the outputs.
    EXPECT_LE(mostOpen,
              before + platform::WalkRules().maxOpen + 2 * platform::WalkRules().MostReaders() + 4);
  }
  testing_support::RemoveBelow(R);
}

}  // namespace
