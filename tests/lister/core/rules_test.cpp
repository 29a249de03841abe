// The drawing and encoding rules, one line per case.
#include <gtest/gtest.h>

#include "lister/core/prefix.h"
#include "lister/core/size_text.h"
#include "lister/core/tree_document.h"
#include "lister/core/yield_throttle.h"
#include "tests/lister/walk_prefix.h"

namespace {

using lister::Glyphs;
using lister::PrefixMode;

// One prefix case: a path, a glyph set, and the prefixes expected in Bare and in Branch mode.
struct PrefixCase {
  std::string path;
  Glyphs glyphs;
  std::string bare;
  std::string branch;
};

// In the cases below, the four texts serve in order as the line drawn for a separator, the filler
// for one column of a name, the branch, and the horizontal stroke.
const Glyphs kDefault;
const Glyphs kSpaces{" ", " ", "\u251C", "\u2500"};  // VertLine is the space glyph
const Glyphs kWide{"<>", "..", "+", "=-"};           // longer texts are used whole
const Glyphs kEmpty{"", "", "", ""};
const Glyphs kCjk{"丨", "　", "├", "一"};           // wide glyphs, each one piece
const Glyphs kControl{"a\nb", "\t", "\r", "\xFF"};  // shown as names are: one line
const Glyphs kLong{"竖线竖线竖线竖线", "空格空格", "分支分支", "横横横"};  // long texts, whole

class PrefixTest : public testing::TestWithParam<PrefixCase> {};

// Bare draws the vertical glyph for each separator, the space glyph for each column of a name, and
// one more vertical at the end, so "/ab/cde" gives "|  |   |". Branch instead ends with the last
// name's columns plus one as spaces, then the branch glyph and the same count of strokes. For "/R"
// that is "|", two spaces, "├" and two strokes.
TEST_P(PrefixTest, DrawsOnePiecePerColumn) {
  const auto& c = GetParam();
  EXPECT_EQ(walk_prefix::Prefix(c.path, PrefixMode::Bare, c.glyphs), c.bare) << c.path;
  EXPECT_EQ(walk_prefix::Prefix(c.path, PrefixMode::Branch, c.glyphs), c.branch) << c.path;
}

// The empty path draws nothing. In the kControl case a newline, tab or carriage return inside a
// glyph shows as '?' and the invalid byte as U+FFFD, so the vertical glyph "a\nb" is drawn as
// "a?b".
INSTANTIATE_TEST_SUITE_P(
    Rules, PrefixTest,
    testing::Values(
        // A drive root of three columns ("C:/"), and one name below it.
        PrefixCase{"C:/R", kDefault, "  | |", "  |  ├──"},
        PrefixCase{"C:/", kDefault, "  ||", "  | ├─"},
        // Their POSIX forms: the volume root "/" and a folder right under it.
        PrefixCase{"/R", kDefault, "| |", "|  ├──"}, PrefixCase{"/", kDefault, "||", "| ├─"},
        PrefixCase{"/ab/cde", kDefault, "|  |   |", "|  |    ├────"},
        PrefixCase{"", kDefault, "", ""},
        PrefixCase{"abc", kDefault, "   |", "    ├────"},  // no separator at all
        // Wide characters take two columns each, as in code page 936.
        PrefixCase{"/中文", kDefault, "|    |", "|     ├─────"},
        PrefixCase{"/文档/a", kDefault, "|    | |", "|    |  ├──"},
        // A control character and an invalid byte are drawn one column wide.
        PrefixCase{"/a\nb", kDefault, "|   |", "|    ├────"},
        PrefixCase{"/\xFF", kDefault, "| |", "|  ├──"}, PrefixCase{"/R", kSpaces, "   ", "   ├──"},
        PrefixCase{"/R", kWide, "<>..<>", "<>....+=-=-"}, PrefixCase{"/R", kEmpty, "", ""},
        PrefixCase{"/R", kCjk, "丨　丨", "丨　　├一一"},
        PrefixCase{"/R", kControl, "a?b?a?b", "a?b???\uFFFD\uFFFD"},
        PrefixCase{"/中", kLong, "竖线竖线竖线竖线空格空格空格空格竖线竖线竖线竖线",
                   "竖线竖线竖线竖线空格空格空格空格空格空格分支分支横横横横横横横横横"}));

struct SizeCase {
  std::uint64_t bytes;
  const char* text;
};

class FormatSizeTest : public testing::TestWithParam<SizeCase> {};

// Sizes up to 1024 are whole bytes. Above that, bytes/1024 is rounded to nearest with exact halves
// to even: 1536 (1.5) gives 2k, 2560 (2.5) gives 2k, 2561 gives 3k and 3584 (3.5) gives 4k. The
// largest value, 2^64-1, rounds up to 2^54 k without overflow.
TEST_P(FormatSizeTest, BytesUpTo1024ThenRoundedKibHalvesToEven) {
  EXPECT_EQ(lister::FormatSize(GetParam().bytes), GetParam().text) << GetParam().bytes;
}

INSTANTIATE_TEST_SUITE_P(Rules, FormatSizeTest,
                         testing::Values(SizeCase{0, "0b"}, SizeCase{1, "1b"},
                                         SizeCase{1024, "1024b"}, SizeCase{1025, "1k"},
                                         SizeCase{1535, "1k"}, SizeCase{1536, "2k"},
                                         SizeCase{2560, "2k"}, SizeCase{2561, "3k"},
                                         SizeCase{3584, "4k"}, SizeCase{5ull << 30, "5242880k"},
                                         SizeCase{~0ull, "18014398509481984k"}));

// One encoding case: the raw name and its expected text in the attribute form and in the URL form.
struct EncodeCase {
  std::string raw;
  std::string attribute;
  std::string url;  // the link's path part as the document holds it
};

class DocumentEncodingTest : public testing::TestWithParam<EncodeCase> {};

// The attribute form escapes &, <, > and " but not ', and writes tab, LF and CR as character
// references. Other controls, invalid bytes and U+FFFE each become U+FFFD, one per bad byte, while
// DEL and U+0085 stay. The URL form also escapes & < > " and percent-encodes %, #, ?, controls,
// DEL, and each byte of an invalid sequence, of U+0085 and of U+FFFE. It leaves spaces and other
// UTF-8 as they are.
TEST_P(DocumentEncodingTest, AttributesAndLinks) {
  const auto& c = GetParam();
  std::string attribute;
  lister::AppendAttribute(attribute, c.raw);
  EXPECT_EQ(attribute, c.attribute);
  std::string url;
  lister::AppendUrlAttribute(url, c.raw);
  EXPECT_EQ(url, c.url);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, DocumentEncodingTest,
    testing::Values(EncodeCase{"/a b/c.txt", "/a b/c.txt", "/a b/c.txt"},
                    EncodeCase{"x&y<z>\"'", "x&amp;y&lt;z&gt;&quot;'", "x&amp;y&lt;z&gt;&quot;'"},
                    EncodeCase{"100%#1?", "100%#1?", "100%25%231%3F"},
                    EncodeCase{"t\tl\nc\r", "t&#9;l&#10;c&#13;", "t%09l%0Ac%0D"},
                    EncodeCase{"bell\x07"
                               "del\x7F",
                               "bell\uFFFD"
                               "del\x7F",
                               "bell%07del%7F"},
                    EncodeCase{"\xFF\xFEok", "\uFFFD\uFFFDok", "%FF%FEok"},
                    EncodeCase{"\xE4\xB8", "\uFFFD\uFFFD", "%E4%B8"},  // a cut-off character
                    EncodeCase{"\xC0\xAF", "\uFFFD\uFFFD", "%C0%AF"},  // an overlong "/"
                    EncodeCase{"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD", "%ED%A0%80"},  // a surrogate
                    EncodeCase{"c1\u0085", "c1\u0085", "c1%C2%85"},
                    EncodeCase{"nc\uFFFE", "nc\uFFFD", "nc%EF%BF%BE"},
                    EncodeCase{"中文名.txt", "中文名.txt", "中文名.txt"}));

// line is reused: FileNodeLineUnder leaves only the file node in it, not the folder line. The URL
// joins FileUrlStem("/r") and the name, and the size text follows the name inside Text. An empty
// size text adds nothing, and % in a name becomes %25 only in the URL.
TEST(DocumentLines, FolderAndFileNodes) {
  std::string line;
  lister::FolderOpenLine(line, "/r/a&b");
  EXPECT_EQ(line, "<Tree Text=\"/r/a&amp;b \" Expanded=\"true\"> ");
  lister::FileNodeLineUnder(line, lister::FileUrlStem("/r"), "x&y.txt", "(2k)");
  EXPECT_EQ(line,
            "<Tree target=\"_blank\" URL=\"File:///r/x&amp;y.txt\" Text=\"x&amp;y.txt(2k) \"/> ");
  lister::FileNodeLineUnder(line, lister::FileUrlStem("/r"), "%.txt", "");
  EXPECT_EQ(line, "<Tree target=\"_blank\" URL=\"File:///r/%25.txt\" Text=\"%.txt \"/> ");
  EXPECT_EQ(lister::DocumentDeclarationLine(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
}

// With a one-hour interval, a thousand quick ticks never pump. After SetInterval sets zero, every
// tick pumps, so the new interval applies from the next tick.
TEST(YieldThrottle, PumpsOnlyWhenItsIntervalHasPassed) {
  int pumps = 0;
  lister::YieldThrottle throttle(std::chrono::hours(1), [&] { ++pumps; });
  for (int i = 0; i < 1000; ++i) throttle.Tick();
  EXPECT_EQ(pumps, 0);
  throttle.SetInterval(std::chrono::milliseconds(0));
  for (int i = 0; i < 3; ++i) throttle.Tick();
  EXPECT_EQ(pumps, 3);
}

}  // namespace
