// The options for sizes, times and order, as a table of argument lists: what each gives, and
// the one-line reason for each bad one. The time text of the tree's lines.
#include "lister/core/sizes_options.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "lister/core/entry_time.h"

namespace {

using lister::SizesOptions;
using lister::SortKey;
using lister::TotalKind;
using platform::OptionTake;

// Collects one parse: the options filled in, the first problem reported, and how many arguments
// were handed back as NotOurs.
struct Parsed {
  SizesOptions options;
  std::string problem;      // "" when all were taken
  std::size_t notOurs = 0;  // arguments left to the caller's table
};

// Feeds every index to TakeSizesOption, passing the whole list and one shared `given` list, so
// that a repeat is noticed across calls. Parsing ends at the first Bad result, which means
// `problem` holds only that first reason and later arguments are never read.
Parsed Parse(const std::vector<std::string_view>& args) {
  Parsed out;
  // Names already taken. Both spellings of one option land on one name, so "-x" followed by
  // "--one-file-system" counts as a repeat.
  std::vector<std::string> given;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const OptionTake take = lister::TakeSizesOption(args, i, out.options, given, out.problem);
    if (take == OptionTake::Bad) return out;
    if (take == OptionTake::NotOurs) ++out.notOurs;
  }
  return out;
}

TEST(SizesOptions, GoodArgumentsGiveTheirChoices) {
  // Options of another table are neither taken nor refused. They are counted (2 here) and leave
  // every choice at its default.
  const Parsed none = Parse({"--size", "--max-depth"});
  EXPECT_EQ(none.notOurs, 2u);
  EXPECT_FALSE(none.options.totals);
  EXPECT_FALSE(none.options.order.Reorders());
  EXPECT_FALSE(none.options.ShowsSizes());

  // Every option at once, each in its own spelling, with no problem and nothing left over.
  const Parsed all = Parse(
      {"--du=disk", "--time", "--sort=version", "--dirs-first", "-x", "--gitignore", "--follow"});
  EXPECT_EQ(all.problem, "");
  EXPECT_EQ(all.notOurs, 0u);
  EXPECT_EQ(all.options.totals, TotalKind::Disk);
  EXPECT_TRUE(all.options.time);
  EXPECT_EQ(all.options.order.key, SortKey::Version);
  EXPECT_TRUE(all.options.order.foldersFirst);
  EXPECT_TRUE(all.options.walk.oneFileSystem && all.options.walk.gitignore &&
              all.options.walk.follow);

  // A bare --du chooses apparent sizes, and that alone turns the size display on.
  EXPECT_EQ(Parse({"--du"}).options.totals, TotalKind::Apparent);
  EXPECT_TRUE(Parse({"--du"}).options.ShowsSizes());
  EXPECT_TRUE(Parse({"--one-file-system"}).options.walk.oneFileSystem);
  // The key may come as the next argument instead of after "=".
  EXPECT_EQ(Parse({"--sort", "time"}).options.order.key, SortKey::Time);
  // Ordering by size makes the totals, as --du does.
  const Parsed bySize = Parse({"--sort=size"});
  EXPECT_EQ(bySize.options.TotalsMade(), TotalKind::Apparent);
  // An explicit --du=disk wins over the apparent totals that sorting by size would otherwise
  // bring.
  EXPECT_EQ(Parse({"--sort=size", "--du=disk"}).options.TotalsMade(), TotalKind::Disk);
  EXPECT_EQ(Parse({"--sort=name"}).options.TotalsMade(), std::nullopt);
}

TEST(SizesOptions, BadArgumentsSayWhyInOneLine) {
  struct Case {
    std::vector<std::string_view> args;
    const char* problem;
  };
  // Keys are case-sensitive ("Name" is refused), and an empty value is quoted as "". In {"--du=",
  // "--du"} parsing stops at the first argument, so the reason is the empty value, not a repeat.
  const Case cases[] = {
      {{"--sort=bogus"}, "--sort needs name, version, size or time, not \"bogus\""},
      {{"--sort="}, "--sort needs name, version, size or time, not \"\""},
      {{"--sort=Name"}, "--sort needs name, version, size or time, not \"Name\""},
      {{"--sort"}, "--sort needs KEY (name, version, size or time)"},
      {{"--sort=name", "--sort=time"}, "--sort given twice"},
      {{"--du=x"}, "--du takes no value or \"disk\", not \"x\""},
      {{"--du=", "--du"}, "--du takes no value or \"disk\", not \"\""},
      {{"--du", "--du=disk"}, "--du given twice"},
      {{"-x", "-x"}, "--one-file-system given twice"},
      {{"-x", "--one-file-system"}, "--one-file-system given twice"},
      {{"--gitignore=yes"}, "--gitignore takes no value"},
      {{"--follow", "--follow"}, "--follow given twice"},
      {{"--time=1"}, "--time takes no value"},
      {{"--dirs-first", "--dirs-first"}, "--dirs-first given twice"},
  };
  // The expected text is streamed with the failure so the failing case can be told apart.
  for (const Case& c : cases) EXPECT_EQ(Parse(c.args).problem, c.problem) << c.problem;
}

TEST(EntryTime, BracketedLocalMinuteAfterTheName) {
  // The zone is changed for the whole process, so the earlier value (or its absence) is kept and
  // put back afterwards.
  const char* before = std::getenv("TZ");
  const std::string saved = before ? before : "";
  // POSIX reads "CST-8" as eight hours east of UTC, so 12:32:25 UTC becomes 20:32. The seconds are
  // dropped from the bracketed text.
  setenv("TZ", "CST-8", 1);
  // tzset makes the later local-time conversion see the new TZ.
  tzset();
  std::string line = "name(3b)";
  lister::AppendEntryTime(line, 1797510745);  // 2026-12-17T12:32:25Z
  EXPECT_EQ(line, "name(3b)[2026-12-17 20:32]");
  // EXPECT_EQ does not return on failure, so the restore runs even when the text differs.
  if (before) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

}  // namespace
