// The pane's line store and its edit history: edits as a table of cases on small texts, the
// bytes Save writes, and undo across lines a run appends meanwhile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lister/pane/pane_common_start.h"
#include "lister/pane/pane_history.h"
#include "lister/pane/pane_lines.h"

namespace {

using Position = PaneLines::Position;
using Lines = std::vector<std::string>;

PaneLines Make(const Lines& lines) {
  PaneLines store;
  for (const std::string& line : lines) store.Append(line);
  return store;
}

Lines All(const PaneLines& store) {
  Lines out;
  for (std::size_t i = 0; i < store.Count(); ++i) {
    const auto [head, tail] = store.Pieces(i);
    EXPECT_EQ(std::string(head) + std::string(tail), store.Line(i));
    EXPECT_EQ(store.Length(i), store.Line(i).size());
    out.push_back(store.Line(i));
  }
  return out;
}

struct ReplaceCase {
  const char* name;
  Lines before;
  Position from, to;
  std::string text;
  Lines after;
  Position end;
};

class ReplaceTest : public testing::TestWithParam<ReplaceCase> {};

TEST_P(ReplaceTest, EditsLinesAndReturnsTheEndOfTheInsertedText) {
  const ReplaceCase& c = GetParam();
  PaneLines store = Make(c.before);
  const Position end = store.Replace(c.from, c.to, c.text);
  EXPECT_EQ(All(store), c.after);
  EXPECT_EQ(end, c.end);
  // The text read back between the same places is what was inserted.
  EXPECT_EQ(store.Text(std::min(c.from, c.to), end), c.text);
}

const ReplaceCase kReplaceCases[] = {
    {"insert_mid_line", {"abc", "def"}, {0, 1}, {0, 1}, "XY", {"aXYbc", "def"}, {0, 3}},
    {"insert_into_empty_store", {}, {0, 0}, {0, 0}, "hi", {"hi"}, {0, 2}},
    {"split_line", {"abc", "def"}, {0, 1}, {0, 1}, "\n", {"a", "bc", "def"}, {1, 0}},
    {"split_at_end_of_last", {"abc"}, {0, 3}, {0, 3}, "\n", {"abc", ""}, {1, 0}},
    {"insert_many_lines", {"ab", "z"}, {0, 1}, {0, 1}, "1\n2\n3", {"a1", "2", "3b", "z"}, {2, 1}},
    {"join_lines", {"abc", "def", "g"}, {0, 3}, {1, 0}, "", {"abcdef", "g"}, {0, 3}},
    {"delete_across_lines", {"abc", "def", "ghi", "j"}, {0, 1}, {2, 2}, "", {"ai", "j"}, {0, 1}},
    {"replace_backwards_range", {"abc", "def"}, {1, 1}, {0, 2}, "-", {"ab-ef"}, {0, 3}},
    {"replace_everything", {"a", "b", "c"}, {0, 0}, {2, 1}, "x\ny", {"x", "y"}, {1, 1}},
    {"multibyte_bytes", {"中文", "x"}, {0, 3}, {1, 0}, "\xE2\x80\xA8", {"中\xE2\x80\xA8x"}, {0, 6}},
    {"lines_after_shift", {"a", "b", "c"}, {0, 1}, {0, 1}, "1234", {"a1234", "b", "c"}, {0, 5}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReplaceTest, testing::ValuesIn(kReplaceCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(PaneLinesTest, PositionsOutsideTheTextAreClamped) {
  PaneLines store = Make({"abc", "de"});
  EXPECT_EQ(store.Clamp({7, 9}), (Position{1, 2}));
  EXPECT_EQ(store.Clamp({0, 9}), (Position{0, 3}));
  EXPECT_EQ(store.End(), (Position{1, 2}));
  EXPECT_EQ(store.Replace({0, 99}, {5, 9}, "!"), (Position{0, 4}));
  EXPECT_EQ(All(store), (Lines{"abc!"}));
  EXPECT_EQ(PaneLines().Clamp({3, 3}), (Position{0, 0}));
}

TEST(PaneLinesTest, BytesAreEveryLineWithCrLfAsStored) {
  EXPECT_EQ(PaneLines().Bytes(), "");
  EXPECT_EQ(Make({""}).Bytes(), "");  // a pane emptied by hand saves nothing either
  EXPECT_EQ(Make({"", ""}).Bytes(), "\r\n\r\n");
  // Characters other widgets break lines at, and bytes that are not UTF-8, stay as they are.
  const std::string odd =
      "a\xE2\x80\xA8"
      "b\xE2\x80\xA9\xEF\xB7\x90\xFF";
  const PaneLines store = Make({"root", odd, ""});
  EXPECT_EQ(store.Count(), 3u);
  EXPECT_EQ(store.Bytes(), "root\r\n" + odd + "\r\n\r\n");
}

TEST(PaneLinesTest, AppendingABatchKeepsEachLine) {
  PaneLines store = Make({"first"});
  store.Replace({0, 5}, {0, 5}, "\nsecond");
  PaneLines batch = Make({"x", "", "yz"});
  store.Append(batch);
  store.Append(PaneLines());
  EXPECT_EQ(All(store), (Lines{"first", "second", "x", "", "yz"}));
  store.Clear();
  EXPECT_EQ(store.Count(), 0u);
  EXPECT_TRUE(store.Empty());
}

TEST(PaneLinesTest, LinesShareTheStartOfTheLineBeforeWithoutSplittingACharacter) {
  const std::string prefix = "  |    |   \u251C\u2500\u2500\u2500\u2500";
  // 中 and 丰 share their first two bytes: the shared head stops before them.
  PaneLines store = Make({prefix + "\u4E2D.txt", prefix + "\u4E30.txt", "short", prefix + "x"});
  EXPECT_EQ(store.Pieces(1)[0], prefix);
  EXPECT_EQ(store.Pieces(1)[1], "\u4E30.txt");
  EXPECT_EQ(store.Pieces(2)[0], "");  // nothing in common with the line before
  EXPECT_EQ(store.StoredBytes(), prefix.size() + 7 + 7 + 5 + prefix.size() + 1);
  // Replacing the first line leaves the second, whose head lies in the old bytes, as it was.
  store.Replace({0, 0}, {0, 99}, "new");
  EXPECT_EQ(All(store), (Lines{"new", prefix + "\u4E30.txt", "short", prefix + "x"}));
}

TEST(PaneLinesTest, CommonStartIsFoundAtEveryPlaceOfLongAndShortTexts) {
  // Every length either side of the widths compared at once, a difference at every place.
  for (std::size_t length = 0; length <= 40; ++length) {
    const std::string a(length, 'x');
    EXPECT_EQ(pane::MatchingBytes(a, a), length);
    EXPECT_EQ(pane::MatchingBytes(a, a + "y"), length);
    for (std::size_t at = 0; at < length; ++at) {
      std::string b = a;
      b[at] = 'y';
      EXPECT_EQ(pane::MatchingBytes(a, b), at) << length << " " << at;
    }
  }
  // Cut back to the start of a character both texts begin alike: 中 and 丰 share two bytes.
  EXPECT_EQ(pane::CommonStart("ab\u4E2D", "ab\u4E30"), 2u);
  EXPECT_EQ(pane::CommonStart("ab\u4E2D", "ab\u4E2D"), 5u);
}

TEST(PaneLinesTest, FilesOfOneFolderShareTheirWholePrefix) {
  // Folder lines and their files' lines, as a text tree draws them: each file line agrees with
  // the one before up to its name, which is all it should store.
  const std::string deep = "|   |         |          |              |";
  PaneLines store;
  std::size_t raw = 0;
  for (int folder = 0; folder < 20; ++folder) {
    const std::string name = "folder" + std::to_string(folder);
    store.Append(deep + name);
    raw += deep.size() + name.size();
    for (int file = 0; file < 10; ++file) {
      const std::string line = deep + std::string(name.size(), ' ') + "\u251C" +
                               "\u2500\u2500\u2500\u2500\u2500\u2500\u2500" + "f" +
                               std::to_string(file);
      store.Append(line);
      raw += line.size();
    }
  }
  EXPECT_LT(store.StoredBytes(), raw / 4);
  EXPECT_EQ(store.Line(2).substr(0, deep.size()), deep);
}

TEST(PaneLinesTest, ManyEditsDoNotPileUpStoredBytes) {
  PaneLines store = Make({std::string(1000, '-'), "tail"});
  Position at{0, 500};
  for (int i = 0; i < 5000; ++i) at = store.Replace(at, at, "k");
  EXPECT_EQ(store.Length(0), 6000u);
  EXPECT_EQ(store.Line(1), "tail");
  EXPECT_LT(store.StoredBytes(), 2'000'000u);  // 5000 copies of the line would be 17 MB
}

TEST(PaneHistoryTest, UndoAndRedoRestoreTextAndCaret) {
  PaneLines store = Make({"abc", "def"});
  PaneHistory history;
  history.Apply(store, {0, 1}, {1, 1}, "X\nY");
  history.Apply(store, {0, 0}, {0, 0}, "\n");
  EXPECT_EQ(All(store), (Lines{"", "aX", "Yef"}));
  EXPECT_EQ(history.Undo(store), (Position{0, 0}));
  EXPECT_EQ(history.Undo(store), (Position{1, 1}));
  EXPECT_EQ(All(store), (Lines{"abc", "def"}));
  EXPECT_FALSE(history.Undo(store));
  EXPECT_EQ(history.Redo(store), (Position{1, 1}));
  EXPECT_EQ(All(store), (Lines{"aX", "Yef"}));
  // A new change forgets what was undone.
  history.Undo(store);
  history.Apply(store, {0, 0}, {0, 0}, "!");
  EXPECT_FALSE(history.CanRedo());
}

TEST(PaneHistoryTest, TypingMergesAndUndoHoldsWhileLinesAreAppended) {
  PaneLines store = Make({"root"});
  PaneHistory history;
  Position at{0, 4};
  for (const char* c : {"a", "b", "c"}) at = history.Apply(store, at, at, c);
  at = history.Apply(store, at, at, "\n");
  store.Append(Make({"run line 1", "run line 2"}));  // a run goes on meanwhile
  history.Undo(store);
  EXPECT_EQ(All(store), (Lines{"rootabc", "run line 1", "run line 2"}));
  history.Undo(store);  // the three typed characters go together
  EXPECT_EQ(All(store), (Lines{"root", "run line 1", "run line 2"}));
  EXPECT_FALSE(history.CanUndo());
}

}  // namespace
