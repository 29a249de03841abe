// Two outputs of one run that name the same file would leave only the one written last: they
// are refused as bad arguments, whatever the spelling, and nothing is written.
#include <gtest/gtest.h>

#include <unistd.h>

#include "lister/cli/command_line.h"
#include "tests/lister/run_support.h"
#include "tests/support/file_system.h"
#include "tests/support/temp_tree.h"

namespace {

using testing_support::Invoke;
using testing_support::Names;
using testing_support::TempTree;

// Each case gets a fresh tree, so a file one case wrongly writes cannot change the next case's
// check of the folder o/.
TEST(SameOutput, TwoOutputsNamingOneFileAreRefused) {
  struct Case {
    std::vector<std::string> options;  // "@" stands for the folder o/
    // An empty clash means the options name different files and the run must succeed with status
    // 0.
    std::string clash;                 // the two options named in the message, "" for none
  };
  // Each clash names one file in another spelling: "./x" and "sub/../x" resolve to x, a link or a
  // second hard link reaches old, and "dangling" points at "made-by-the-link". "sub/old" is a
  // separate name. The message names the options in a fixed order, for example "--xml and --json"
  // even when --json comes first.
  const Case cases[] = {
      {{"--output", "@x", "--xml", "@x"}, "--output and --xml"},
      {{"--xml", "@y", "--html", "@y"}, "--xml and --html"},
      {{"--output", "@old", "--html", "@old"}, "--output and --html"},
      {{"--output", "@x", "--xml", "@./x"}, "--output and --xml"},
      {{"--output", "@x", "--xml", "@sub/../x"}, "--output and --xml"},
      {{"--output", "@old", "--xml", "@link-to-old"}, "--output and --xml"},
      {{"--output", "@old", "--xml", "@hard-link-to-old"}, "--output and --xml"},
      {{"--output", "@dangling", "--xml", "@made-by-the-link"}, "--output and --xml"},
      {{"--output", "@x", "--xml", "@y", "--html", "@z"}, ""},
      {{"--output", "@old", "--xml", "@sub/old"}, ""},
      {{"--json", "@x", "--xml", "@x"}, "--xml and --json"},
      {{"--output", "@y", "--json", "@y"}, "--output and --json"},
      {{"--html", "@old", "--json", "@link-to-old"}, "--html and --json"},
      {{"--output", "@old", "--json", "@hard-link-to-old"}, "--output and --json"},
      {{"--output", "@x", "--xml", "@y", "--html", "@z", "--json", "@w"}, ""},
  };
  for (const auto& c : cases) {
    TempTree t;
    t.file("r/a.txt").file("o/old", "earlier").folder("o/sub");
    t.link("o/link-to-old", "old").link("o/dangling", "made-by-the-link");
    // The second name for the same inode is made directly with link(), so this case can only be
    // caught by comparing files, not spellings.
    ASSERT_EQ(link(t.path("o/old").c_str(), t.path("o/hard-link-to-old").c_str()), 0);
    std::vector<std::string> args = {"--print", t.path("r")};
    // The last argument pushed is the second path of a pair, and the error message is expected to
    // quote that path.
    std::string last;
    for (const auto& option : c.options) {
      args.push_back(option.starts_with('@') ? t.path("o/" + option.substr(1)) : option);
      last = args.back();
    }
    const auto before = Names(t.path("o"));
    const auto run = Invoke(t, args);
    // args[3] is the first output's path, after "--print", ROOT and the first option.
    SCOPED_TRACE(args[3] + " " + last);
    if (c.clash.empty()) {
      EXPECT_EQ(run.status, 0) << run.err;
      continue;
    }
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')),
              "ramivue: " + c.clash + " name the same file: " + last);
    // Refusal happens before any write: the folder keeps the same names, so the dangling link's
    // target is never created, and old keeps its content.
    EXPECT_EQ(Names(t.path("o")), before);
    EXPECT_EQ(testing_support::ReadFile(t.path("o/old")), "earlier");
  }
}

}  // namespace
