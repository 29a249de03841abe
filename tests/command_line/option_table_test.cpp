// The rules of the arguments, one message each, and the outputs that meet on one stream.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <limits>

#include "command_line/error_stream.h"
#include "command_line/option_table.h"
#include "command_line/outputs.h"
#include "command_line/progress_line.h"
#include "tests/support/temp_tree.h"

namespace {

using command_line::Option;

// A required option that also takes the lone operand, so a bare argument (even one after "--")
// fills it, as the double-dash test shows.
Option Required() {
  Option o{"--root", "DIR", "the folder"};
  o.required = true;
  o.operand = true;
  return o;
}
// WholeNumberFromOne refuses "0", "000", "+3" and "2\n", yet accepts values far beyond 32 or 64
// bits, as the cases below expect.
Option Depth() {
  Option o{"--depth", "N", "levels"};
  o.check = command_line::WholeNumberFromOne;
  return o;
}
// mayBeEmpty lets "--mask ''" pass where "--root ''" is refused, and repeatable lets it appear
// twice without "given twice".
Option Mask() {
  Option o{"--mask", "M", "a mask"};
  o.mayBeEmpty = true;
  o.repeatable = true;
  return o;
}
// Loud and Quiet share exclusive group 1; the refusal names them in table order, "--loud and
// --quiet", even when --quiet comes first.
Option Loud() {
  Option o{"--loud", {}, "loud"};
  o.exclusiveGroup = 1;
  return o;
}
Option Quiet() {
  Option o{"--quiet", {}, "quiet"};
  o.exclusiveGroup = 1;
  return o;
}
// With --help given, the required --root is not asked for; the usage line shows the short name
// after a comma.
Option Help() {
  Option o{"--help", {}, "this text"};
  o.shortName = "-h";
  return o;
}
// Table order sets the order of the usage lines and of the names in the exclusive-group message.
const Option kTable[] = {Required(), Depth(), Mask(), Loud(), Quiet(), Help()};

std::string Problem(std::vector<std::string_view> args) {
  std::string problem;
  const auto given = command_line::ParseOptions(kTable, args, problem);
  // A parse gives a result exactly when it reports no problem, so this holds for every call made
  // through Problem.
  EXPECT_EQ(given.has_value(), problem.empty()) << problem;
  return problem;
}

TEST(OptionTable, EachRuleHasItsOneMessage) {
  const struct {
    std::vector<std::string_view> args;
    std::string problem;
  } cases[] = {
      {{"--root", "/a"}, ""},
      {{"--root=/a", "--mask", "", "--mask=x"}, ""},
      {{"--help"}, ""},  // the required option is not needed then
      {{"--depth", "1"}, "--root DIR is required"},
      {{"--root", "/a", "--bogus"}, "unknown argument: --bogus"},
      {{"--root", "/a", "extra"}, "unknown argument: extra"},
      {{"--root", "/a", "--root", "/b"}, "--root given twice"},
      {{"--root", "/a", "--loud=yes"}, "--loud takes no value"},
      {{"--root"}, "--root needs DIR"},
      {{"--root", ""}, "--root needs DIR, not \"\""},
      // An empty number is an empty value, as for any option, not a bad number.
      {{"--root", "/a", "--depth="}, "--depth needs N, not \"\""},
      {{"--root", "/a", "--depth", "0"}, "--depth needs a whole number from 1 on, not \"0\""},
      {{"--root", "/a", "--depth", "000"}, "--depth needs a whole number from 1 on, not \"000\""},
      {{"--root", "/a", "--depth", "+3"}, "--depth needs a whole number from 1 on, not \"+3\""},
      {{"--root", "/a", "--depth", "2\n"}, "--depth needs a whole number from 1 on, not \"2?\""},
      {{"--root", "/a", "--depth", "2147483648"}, ""},
      {{"--root", "/a", "--depth", "99999999999999999999999999"}, ""},
      {{"--root", "/a", "--quiet", "--loud"}, "--loud and --quiet exclude each other"},
      {{"\x1b]0;x\x07"}, "unknown argument: ?]0;x?"},
  };
  for (const auto& c : cases) {
    std::string label;
    // Joins the arguments so a failing case shows which command line it was.
    for (const auto a : c.args) label += std::string(a) + " ";
    EXPECT_EQ(Problem(c.args), c.problem) << label;
  }
}

TEST(OptionTable, DoubleDashEndsTheOptionsAndItsOneOperandIsTheFolder) {
  std::string problem;
  const std::vector<std::string_view> args = {"--mask", "*", "--", "--loud"};
  const auto given = command_line::ParseOptions(kTable, args, problem);
  ASSERT_TRUE(given) << problem;
  // Two entries: --mask, then --root filled from the operand "--loud", which follows "--" and so
  // is not read as an option.
  ASSERT_EQ(given->size(), 2u);
  EXPECT_EQ((*given)[1].option->name, "--root");
  EXPECT_EQ((*given)[1].value, "--loud");
  EXPECT_EQ(Problem({"--"}), "--root DIR is required");
  // After "--", "-x" fills the one operand and "-y" has nowhere to go.
  EXPECT_EQ(Problem({"--", "-x", "-y"}), "unknown argument: -y");
  // An operand after an explicit --root counts as giving --root a second time.
  EXPECT_EQ(Problem({"--root", "/a", "--", "-x"}), "--root given twice");
  EXPECT_EQ(Problem({"--", ""}), "--root needs DIR, not \"\"");
}

// One above the 64-bit maximum, and forty nines, both clamp to the maximum rather than wrapping.
TEST(OptionTable, CountsSaturateInsteadOfWrapping) {
  EXPECT_EQ(command_line::Count("1"), 1u);
  EXPECT_EQ(command_line::Count("2147483648"), 2147483648u);
  EXPECT_EQ(command_line::Count("18446744073709551615"), std::numeric_limits<std::size_t>::max());
  EXPECT_EQ(command_line::Count("18446744073709551616"), std::numeric_limits<std::size_t>::max());
  EXPECT_EQ(command_line::Count(std::string(40, '9')), std::numeric_limits<std::size_t>::max());
}

TEST(OptionTable, UsageLinesAreAligned) {
  // With width 16 every description starts at column 16, e.g. "  --root DIR" is 12 characters
  // padded with 4 spaces.
  EXPECT_EQ(command_line::OptionLines(kTable, 16)
                .rfind("  --root DIR    the folder\n"
                       "  --depth N     levels\n"
                       "  --mask M      a mask\n",
                       0),
            0u);
  // The leading newline makes sure the help entry starts its own line.
  EXPECT_NE(command_line::OptionLines(kTable, 16).find("\n  --help, -h    this text\n"),
            std::string::npos);
}

TEST(ErrorStream, ProgramNameIsReadableAndMessagesStartWithIt) {
  // The name after the last "/" or "\", without ".exe", with control characters shown as "?"; an
  // empty path falls back to the second argument.
  EXPECT_EQ(command_line::ProgramName("/usr/bin/kestrin", "Kestrin"), "kestrin");
  EXPECT_EQ(command_line::ProgramName("C:\\bin\\kestrin.exe", "Kestrin"), "kestrin");
  EXPECT_EQ(command_line::ProgramName("/tmp/evil\x1b[2J\r", "Kestrin"), "evil?[2J?");
  EXPECT_EQ(command_line::ProgramName("", "Kestrin"), "Kestrin");
  EXPECT_EQ(command_line::Message("ramivue", "it failed"), "ramivue: it failed\n");
}

// Standard output is what descriptor 1 writes to, under any of its names.
TEST(Outputs, StandardOutputIsSeenBehindItsOtherNames) {
  testing_support::TempTree t;
  t.file("out.txt").file("other.txt");
  // This descriptor is what OutputClash and WritesToStandardOutput are told is standard output.
  const int out = open(t.path("out.txt").c_str(), O_WRONLY);
  ASSERT_GE(out, 0);
  // The same descriptor reached through /dev/fd, so this path counts as standard output too.
  const std::string self = "/dev/fd/" + std::to_string(out);
  using Named = command_line::NamedOutput;
  const struct {
    std::vector<Named> outputs;
    std::string clash;
  } cases[] = {
      {{{"A", "-"}, {"B", t.path("other.txt")}}, ""},
      {{{"A", "-"}, {"B", std::nullopt}, {"C", "-"}}, "A and C both write to standard output"},
      {{{"A", "-"}, {"B", self}}, "A and B both write to standard output"},
      {{{"A", t.path("out.txt")}, {"B", "-"}}, "A and B both write to standard output"},
      {{{"A", t.path("other.txt")}, {"B", t.path("./other.txt")}},
       "A and B name the same file: " + t.path("./other.txt")},
      {{{"A", t.path("new.txt")}, {"B", t.path("new.txt")}},
       "A and B name the same file: " + t.path("new.txt")},
  };
  for (const auto& c : cases) {
    // The nullopt output is skipped, names are compared after "./" is resolved, and a file that
    // does not yet exist still clashes by name; the message quotes the later output's path as
    // given.
    EXPECT_EQ(command_line::OutputClash(c.outputs, out), c.clash) << c.clash;
  }
  EXPECT_TRUE(command_line::WritesToStandardOutput(self, out));
  EXPECT_FALSE(command_line::WritesToStandardOutput(t.path("other.txt"), out));
  close(out);
}

TEST(ProgressLine, FitsTheTerminalKeepingThePathsEnd) {
  // Singular and plural follow the counts; at width 30 the line is cut to 29 characters, keeping
  // the path's end after "...", and a newline in the path shows as "?".
  EXPECT_EQ(command_line::ProgressLine::Text(1, 2, "/a/b", 80), "1 directory, 2 files: /a/b");
  EXPECT_EQ(command_line::ProgressLine::Text(3, 1, "/very/long/path/name", 30),
            "3 directories, 1 file: ...ame");
  EXPECT_EQ(command_line::ProgressLine::Text(0, 0, "/x\n", 80), "0 directories, 0 files: /x?");
}

}  // namespace
