/*
 * Tests the platform text layer under code page 936: character-wise searches, joins, display width
 * and text, conversion from UTF-8, decoding, mask matching, listing order, absolute paths and
 * error texts. The shared rule is that a byte counts only where it is a character of its own. A
 * trail byte equal to 0x5C, a dot or an ASCII letter must never act as a separator, an extension
 * dot or a case-folded letter. Table cases run in loops that print the input on failure.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/error.h"
#include "platform/folder.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "tests/windows/code_page.h"

namespace {

using namespace cp936;
using std::string;
constexpr auto npos = std::string_view::npos;

TEST(TextEncodingName, NamesCodePage936AsDocumentsDo) {
  EXPECT_EQ(platform::TextEncodingName(), "GB2312");
}

struct SearchCase {
  string text;
  char c;
  std::size_t first;
  std::size_t last;
};

// Results are byte offsets of whole characters. In "C:\" + kCheng, the backslash is at 2 and
// kCheng takes 3 and 4, so the 0x5C at 4 is skipped and both searches give 2. In kCheng +
// ".tar.gz", the dots are at 2 and 6.
TEST(FindChar, TrailBytesNeverMatch) {
  const SearchCase cases[] = {
      {string("C:\\") + kCheng, '\\', 2, 2},  // the 0x5C ending 誠 is not a separator
      {string("C:\\") + kCheng + "\\" + kMou, '\\', 2, 5},
      {string(kCheng) + kMou + kBing, '\\', npos, npos},  // three trail bytes, no separator
      {string("a\\b\\c"), '\\', 1, 3},
      {string(kCheng) + ".tar.gz", '.', 2, 6},
      {string("System(C:)\\") + kCheng + "\\", ':', 8, 8},
      {string(kBiao) + "(C:)", '(', 2, 2},
      {string("\\"), '\\', 0, 0},
      {string(""), '\\', npos, npos},
      {string("x\xD5"), '\\', npos, npos},  // a lead byte at the end stands alone
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::FindFirstChar(c.text, c.c), c.first) << c.text;
    EXPECT_EQ(platform::FindLastChar(c.text, c.c), c.last) << c.text;
  }
}

TEST(Join, TrailByteIsNoTrailingSeparator) {
  // A separator is added only when the first part does not already end in one. "C:\" gets none,
  // while "C:\" + kCheng ends in a trail 0x5C and gets one.
  EXPECT_EQ(platform::Join("C:\\", "x"), "C:\\x");
  EXPECT_EQ(platform::Join("C:\\R", "x"), "C:\\R\\x");
  EXPECT_EQ(platform::Join(string("C:\\") + kCheng, "x"), string("C:\\") + kCheng + "\\x");
  EXPECT_EQ(platform::Join(string("C:\\") + kCheng + "\\", kMou),
            string("C:\\") + kCheng + "\\" + kMou);
}

// Width is counted in bytes, so a double-byte character takes two columns: kCheng + ".txt" is 2 +
// 4 = 6.
TEST(DisplayWidth, CountsBytes) {
  EXPECT_EQ(platform::DisplayWidth(""), 0u);
  EXPECT_EQ(platform::DisplayWidth("C:\\R"), 4u);
  EXPECT_EQ(platform::DisplayWidth(kWenJian), 4u);  // two characters, four columns
  EXPECT_EQ(platform::DisplayWidth(string(kCheng) + ".txt"), 6u);
}

TEST(DisplayText, KeepsCodePageTextAndMarksTheRest) {
  const string name = string(kCheng) + kMou + kWenJian + " & <ok>.txt";
  EXPECT_TRUE(platform::IsDisplayable(name));
  EXPECT_EQ(platform::DisplayText(name), name);
  // Control characters, DEL included, each become "?".
  EXPECT_EQ(platform::DisplayText("a\nb\tc\x7f"), "a?b?c?");
  // A lead byte with nothing valid after it is one mark; what follows keeps its own rule.
  EXPECT_EQ(platform::DisplayText("x\xD5"), "x?");
  EXPECT_EQ(platform::DisplayText("\xD5\n"), "??");
  EXPECT_FALSE(platform::IsDisplayable("\xD5\n"));
  EXPECT_EQ(platform::DisplayWidth(platform::DisplayText("\xD5\nab")), 4u);
}

TEST(FromUtf8, SourceTextInCodePage936) {
  // A character the code page lacks comes out as "?".
  EXPECT_EQ(platform::FromUtf8("\u251C\u2500"), "\xA9\xC0\xA9\xA4");  // the glyphs ├ and ─
  EXPECT_EQ(platform::FromUtf8("提取的文件名总数为："),
            "\xCC\xE1\xC8\xA1\xB5\xC4\xCE\xC4\xBC\xFE\xC3\xFB\xD7\xDC\xCA\xFD\xCE\xAA\xA3\xBA");
  EXPECT_EQ(platform::FromUtf8("plain"), "plain");
  EXPECT_EQ(platform::FromUtf8("\u0E01"), "?");  // Thai ko kai: not in the code page
}

// The bytes are 'a' at 0, kCheng at 1 and 2, 0x80 at 3 and 0xD5 at 4. Length 0 marks a lead byte
// with no trail.
TEST(DecodeChar, CodePageCharacters) {
  const string text = string("a") + kCheng + "\x80" + "\xD5";
  EXPECT_EQ(platform::DecodeChar(text, 0).codePoint, 'a');
  EXPECT_EQ(platform::DecodeChar(text, 1).length, 2u);
  EXPECT_EQ(platform::DecodeChar(text, 1).codePoint, 0x8AA0);  // 誠
  EXPECT_EQ(platform::DecodeChar(text, 3).codePoint, 0x20AC);  // code page 936 has the euro sign
  EXPECT_EQ(platform::DecodeChar(text, 4).length, 0u);         // a lead byte with no trail
  EXPECT_EQ(platform::ReplacementChar(), "?");
}

struct MaskCase {
  string mask;
  string name;
  bool matches;
};

TEST(MatchesMask, WindowsRulesOnDoubleByteNames) {
  const MaskCase cases[] = {
      {"*.*", kCheng, true},
      {"*.txt", string(kCheng) + ".TXT", true},
      {"?.c", string(kCheng) + ".c", true},  // one character, two bytes
      {"??.c", string(kCheng) + ".c", false},
      {string(kCheng) + "*", string(kCheng) + kMou, true},  // a trail 0x5C is no separator
      {kMou, kCheng, false},                                // same trail byte, other character
      {"a\\b", "a\\b", false},
      {"a/b", "a/b", false},
      {kTrailLowerA, kTrailUpperA, false},  // different characters, whatever their trail bytes
      {kTrailLowerA, kTrailLowerA, true},
      {"*.TXT", "notes.txt", true},
      {"foo.*", "foo", true},
      {"foo.*", "foobar", false},
      {"*.", kCheng, true},  // a trailing dot: no extension
      {"*.", string(kCheng) + ".txt", false},
      {"", "x", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::MatchesMask(c.mask, c.name), c.matches) << c.mask << " ~ " << c.name;
  }
}

TEST(ListingLess, OrdersLikeNtfs) {
  const string ordered[] = {"a", "B", "b", "b1", "c.txt", "Z", "_x", kBing, kBiao, kCheng};
  // Each neighbouring pair is checked both ways, and the final check shows that a name is not less
  // than itself. "Z" before "_x" shows letters compare as upper case, and "B" before "b" shows
  // that upper case comes first on a tie.
  for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
    EXPECT_TRUE(platform::ListingLess(ordered[i], ordered[i + 1])) << i;
    EXPECT_FALSE(platform::ListingLess(ordered[i + 1], ordered[i])) << i;
  }
  EXPECT_FALSE(platform::ListingLess(kCheng, kCheng));
}

TEST(Absolute, ResolvesAndKeepsOnlyARootSeparator) {
  // "." and ".." are resolved, and a trailing separator is dropped except on a root. After kCheng
  // only the real separator goes, and the trail 0x5C stays.
  EXPECT_EQ(platform::Absolute("C:\\a\\.\\b\\..\\c\\"), "C:\\a\\c");
  EXPECT_EQ(platform::Absolute("C:\\"), "C:\\");
  EXPECT_EQ(platform::Absolute(string("C:\\") + kCheng + "\\"), string("C:\\") + kCheng);
  EXPECT_EQ(platform::Absolute("rel"), platform::Join(platform::CurrentFolder(), "rel"));
}

struct ErrorCase {
  int code;
  const char* text;
};

TEST(Errors, WindowsCodesAndTexts) {
  // Codes without a text of their own give "I/O error " and the decimal code:
  // ERROR_SHARING_VIOLATION is 32. WindowsCode returns Windows codes unchanged.
  const ErrorCase cases[] = {
      {ERROR_FILE_NOT_FOUND, "File not found"},
      {ERROR_PATH_NOT_FOUND, "Invalid filename"},
      {ERROR_TOO_MANY_OPEN_FILES, "Too many open files"},
      {ERROR_ACCESS_DENIED, "File access denied"},
      {ERROR_SHARING_VIOLATION, "I/O error 32"},
      {ERROR_FILENAME_EXCED_RANGE, "I/O error 206"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::WindowsCode(c.code), c.code);
    EXPECT_EQ(platform::RunErrorText(c.code), c.text);
  }
  // The system's own sentence, in the ANSI code page, without its line end: 拒绝访问。 here.
  const string message = platform::SystemMessage(ERROR_ACCESS_DENIED);
  EXPECT_FALSE(message.empty());
  EXPECT_NE(message.back(), '\n');
  EXPECT_TRUE(platform::IsDisplayable(message)) << message;
}

}  // namespace
