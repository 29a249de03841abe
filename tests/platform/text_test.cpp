#include <gtest/gtest.h>

#include "platform/error.h"
#include "platform/folder.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace {

struct WidthCase {
  const char* text;
  std::size_t width;
};

TEST(DisplayWidth, CountsColumns) {
  const WidthCase cases[] = {
      {"", 0},          {"abc", 3},  {"C:\\R", 4}, {"文件", 4},  // wide characters take two columns
      {"a文b", 4},      {"ＡＢ", 4},                             // fullwidth forms
      {"├─", 2},                                                 // box drawing is narrow here
      {"\xff\xfe", 2},                                           // invalid bytes: one column each
      {"a\nb", 3},       // a control character shows as one mark
      {"e\xcc\x81", 1},  // a combining accent adds nothing
      {"\xe4\xb8", 2},   // a truncated sequence: two invalid bytes
  };
  for (const auto& c : cases) EXPECT_EQ(platform::DisplayWidth(c.text), c.width) << c.text;
}

TEST(DisplayText, ReplacesWhatALineCannotHold) {
  EXPECT_EQ(platform::DisplayText("plain 文件.txt"), "plain 文件.txt");
  EXPECT_EQ(platform::DisplayText("a\nb\rc\td\a"), "a?b?c?d?");
  EXPECT_EQ(platform::DisplayText("x\xffy"), "x\xEF\xBF\xBDy");
  EXPECT_EQ(platform::DisplayText("\xe4\xb8"), "\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(platform::DisplayText("del\x7f"), "del?");
  // C1 controls, U+0080 to U+009F, are control characters too; U+00A0 is not.
  EXPECT_EQ(platform::DisplayText("\xC2\x80|\xC2\x9F|\xC2\xA0|~"), "?|?|\xC2\xA0|~");
  EXPECT_TRUE(platform::IsDisplayable("中文 & <ok>"));
  EXPECT_FALSE(platform::IsDisplayable("bad\xc0\xafname"));  // overlong "/" is invalid
}

// Bidirectional formatting characters would make "invoice\u202Efdp.exe" read as "invoiceexe.pdf":
// a line shows each as one "?", in one column.
TEST(DisplayText, BidirectionalFormattingCharactersShowAsMarks) {
  for (const char* bidi : {"\u202A", "\u202B", "\u202C", "\u202D", "\u202E", "\u2066", "\u2067",
                           "\u2068", "\u2069", "\u200E", "\u200F", "\u061C"}) {
    SCOPED_TRACE(bidi);
    const std::string name = std::string("invoice") + bidi + "fdp.exe";
    EXPECT_FALSE(platform::IsDisplayable(name));
    EXPECT_EQ(platform::DisplayText(name), "invoice?fdp.exe");
    EXPECT_EQ(platform::DisplayWidth(name), 15u);
  }
  // Their neighbours stay as they are.
  EXPECT_EQ(platform::DisplayText("\u2029\u202F\u200D\u061B"), "\u2029\u202F\u200D\u061B");
}

TEST(ShortDisplayText, CutsALongLabelAtAWholeCharacter) {
  EXPECT_EQ(platform::ShortDisplayText("Data", 8), "Data");
  EXPECT_EQ(platform::ShortDisplayText("12345678", 8), "12345678");
  EXPECT_EQ(platform::ShortDisplayText("123456789", 8), "1234567\u2026");
  // Wide characters take two columns; one that no longer fits is left out whole.
  EXPECT_EQ(platform::ShortDisplayText("文件文件文件", 6), "文件\u2026");
  EXPECT_EQ(platform::ShortDisplayText("a\u202Eb", 8), "a?b");
}

TEST(DecodeChar, StrictUtf8) {
  const std::string text = "a\xE6\x96\x87\xFF\xC0\xAF\xED\xA0\x80";
  EXPECT_EQ(platform::DecodeChar(text, 0).codePoint, 'a');
  EXPECT_EQ(platform::DecodeChar(text, 1).codePoint, 0x6587);  // 文
  EXPECT_EQ(platform::DecodeChar(text, 1).length, 3u);
  EXPECT_EQ(platform::DecodeChar(text, 4).length, 0u);  // not a lead byte
  EXPECT_EQ(platform::DecodeChar(text, 5).length, 0u);  // overlong "/"
  EXPECT_EQ(platform::DecodeChar(text, 7).length, 0u);  // a surrogate
  EXPECT_EQ(platform::ReplacementChar(), "\xEF\xBF\xBD");
  EXPECT_EQ(platform::FromUtf8("\u251C\u2500"), "\u251C\u2500");
}

struct MaskCase {
  const char* mask;
  const char* name;
  bool matches;
};

TEST(MatchesMask, FollowsWindowsRules) {
  const MaskCase cases[] = {
      {"*.*", "README", true},
      {"*.*", "a.b.c", true},
      {"*", ".hidden", true},
      {"*.txt", "A.TXT", true},
      {"*.txt", "a.txt.bak", false},
      {"*.TXT", "notes.txt", true},
      {"?.c", "a.c", true},
      {"?.c", "ab.c", false},
      {"?.c", "文.c", true},
      {"a*b*c", "aXbYc", true},
      {"a*b*c", "aXbY", false},
      {"foo.*", "foo", true},
      {"foo.*", "foo.bar", true},
      {"foo.*", "foobar", false},
      {"*.", "README", true},  // a trailing dot: no extension
      {"*.", "a.txt", false},
      {"*.", ".hidden", false},
      {"*.", "a.", true},
      {"re?dme.", "ReadMe", true},
      {"", "x", false},
      {"a/b", "a/b", false},
      {"../*", "x", false},
      {"[ab]", "a", false},
      {"[ab]", "[ab]", true},
      {"文件*", "文件夹", true},
      {"straße", "STRASSE", false},
      {"éa", "ÉA", true},
      {"**", "", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::MatchesMask(c.mask, c.name), c.matches) << c.mask << " ~ " << c.name;
  }
}

TEST(ListingLess, OrdersLikeNtfs) {
  // Case-insensitive first; the raw bytes only break ties; longer after its prefix.
  const char* ordered[] = {"a", "B", "b", "b1", "c.txt", "_x", "é", "中", "\xff"};
  for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
    EXPECT_TRUE(platform::ListingLess(ordered[i], ordered[i + 1]))
        << ordered[i] << " < " << ordered[i + 1];
    EXPECT_FALSE(platform::ListingLess(ordered[i + 1], ordered[i])) << ordered[i + 1];
  }
  EXPECT_FALSE(platform::ListingLess("same", "same"));
  EXPECT_TRUE(platform::ListingLess("ÉCOLE", "école"));  // equal when upper-cased: bytes decide
}

TEST(Join, AddsOneSeparator) {
  EXPECT_EQ(platform::Join("/", "x"), "/x");
  EXPECT_EQ(platform::Join("/a", "x"), "/a/x");
  EXPECT_EQ(platform::Join("/a/", "x"), "/a/x");
}

TEST(Absolute, NormalisesLexically) {
  EXPECT_EQ(platform::Absolute("/a/./b/../c/"), "/a/c");
  EXPECT_EQ(platform::Absolute("/.."), "/");
  EXPECT_EQ(platform::Absolute("//"), "/");
  EXPECT_EQ(platform::Absolute("rel"), platform::Join(platform::CurrentFolder(), "rel"));
}

struct ErrorCase {
  int err;
  int code;
  const char* text;
};

TEST(Errors, MapToWindowsCodesAndTexts) {
  const ErrorCase cases[] = {
      {ENOENT, 2, "File not found"},         {ENOTDIR, 3, "Invalid filename"},
      {ENAMETOOLONG, 3, "Invalid filename"}, {EMFILE, 4, "Too many open files"},
      {ENFILE, 4, "Too many open files"},    {EACCES, 5, "File access denied"},
      {EPERM, 5, "File access denied"},      {EIO, EIO, "I/O error 5"},
      {ELOOP, ELOOP, "I/O error 40"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::WindowsCode(c.err), c.code) << c.err;
    EXPECT_EQ(platform::RunErrorText(c.err), c.text) << c.err;
  }
  EXPECT_EQ(platform::SystemMessage(ENOSPC), "No space left on device");
}

}  // namespace
