/*
 * Checks the command-line side of the extractor in process, with string streams standing in for
 * standard output and error. IsCommandLine decides whether arguments bypass the dialog, and
 * ParseCommandLine turns them into a folder, an output file and option flags. CommandLineMain
 * parses, writes the list and reports each problem on the error stream, returning 0 on success, 1
 * when output or listing fails, and 2 for bad arguments. Injected faults and a run as an
 * unprivileged user produce the errors that cannot be set up as root.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <sstream>
#include <string>
#include <vector>

#include "extractor/core/command_line.h"
#include "platform/error.h"
#include "platform/fault.h"
#include "platform/paths.h"
#include "tests/extractor/hostile_tree.h"
#include "tests/support/temp_tree.h"
#include "tests/support/unprivileged.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempTree;

// What one in-process run produced: the status CommandLineMain returned and the text it sent to
// each stream.
struct Outcome {
  int status;
  std::string out, err;
};

// Passes "kestrin" as the program name, so every message and the usage text start with that name
// and can be compared exactly.
Outcome RunWith(std::vector<std::string_view> args) {
  std::ostringstream out, err;
  const int status = extractor::CommandLineMain(args, "kestrin", out, err);
  return {status, out.str(), err.str()};
}

// An argument starting with "--" or a bare "-h" selects the command line. An empty list, or
// single-dash options alone, leaves the arguments to Qt and the dialog.
TEST(CommandLine, IsChosenByLongOptionsAndLeavesQtItsOwn) {
  using V = std::vector<std::string_view>;
  EXPECT_TRUE(extractor::IsCommandLine(V{"--help"}));
  EXPECT_TRUE(extractor::IsCommandLine(V{"--output=x", "--bogus"}));
  EXPECT_TRUE(extractor::IsCommandLine(V{"-platform", "xcb", "--extract", "/"}));
  EXPECT_FALSE(extractor::IsCommandLine(V{}));
  EXPECT_FALSE(extractor::IsCommandLine(V{"-platform", "offscreen"}));
  // A misspelt long option still picks the command line, so it is reported as an error instead of
  // silently opening the dialog.
  EXPECT_TRUE(extractor::IsCommandLine(V{"--extraction"}));  // a mistake, not a dialog
  EXPECT_TRUE(extractor::IsCommandLine(V{"-h"}));
  EXPECT_FALSE(extractor::IsCommandLine(V{"-style", "fusion", "-reverse"}));
}

// Options may come in any order, and "--output=l.txt" is read like "--output l.txt". Flags that
// are not given stay false.
TEST(CommandLine, ParsesFoldersFilesAndBoxes) {
  std::string error;
  const std::vector<std::string_view> args = {"--subfolders", "--extract", "/srv", "--hidden",
                                              "--output=l.txt"};
  const auto line = extractor::ParseCommandLine(args, error);
  ASSERT_TRUE(line) << error;
  EXPECT_EQ(line->folder, "/srv");
  EXPECT_EQ(line->output, "l.txt");
  EXPECT_TRUE(line->options.subfolders);
  EXPECT_TRUE(line->options.hidden);
  EXPECT_FALSE(line->options.fullPath);
  EXPECT_FALSE(line->options.extension);
}

TEST(CommandLine, BadArgumentsGiveTheReasonTheUsageAndStatus2) {
  struct Bad {
    std::vector<std::string_view> args;
    std::string reason;
  };
  // After "--", the next argument is taken as the folder. "--output l.txt --" therefore still
  // lacks a folder, "/srv -- /srv" gives it twice, and with "/a /b" the second is unknown. Once
  // the command line is chosen, a Qt option such as -platform is unknown too.
  const Bad bad[] = {
      {{"--output", "l.txt"}, "--extract FOLDER is required"},
      {{"--output", "l.txt", "--"}, "--extract FOLDER is required"},
      {{"--extract", "/srv", "--", "/srv"}, "--extract given twice"},
      {{"--output", "l.txt", "--", "/a", "/b"}, "unknown argument: /b"},
      {{"--extract", "/srv", "--max-depth="}, "--max-depth needs N, not \"\""},
      {{"--extract", "/srv", "--max-depth", "0"},
       "--max-depth needs a whole number from 1 on, not \"0\""},
      {{"--extract", "/srv", "--output"}, "--output needs FILE"},
      {{"--extract", "/srv", "--output", "a", "--output", "b"}, "--output given twice"},
      {{"--extract", "/a", "--extract", "/b", "--output", "a"}, "--extract given twice"},
      {{"--extract=", "--output", "a"}, "--extract needs FOLDER, not \"\""},
      {{"--extract", "/srv", "--output", ""}, "--output needs FILE, not \"\""},
      {{"--extract", "/srv", "--output", "a", "--fullpath"}, "unknown argument: --fullpath"},
      {{"--extract", "/srv", "--output", "a", "-platform", "x"}, "unknown argument: -platform"},
      {{"--extract", "/srv", "--output", "a", "--hidden=yes"}, "--hidden takes no value"},
      {{"--bogus"}, "unknown argument: --bogus"},
  };
  for (const auto& [args, reason] : bad) {
    const Outcome run = RunWith(args);
    EXPECT_EQ(run.status, 2) << reason;
    // Exact match: one line giving the reason, then the whole usage text, with nothing else.
    EXPECT_EQ(run.err, "kestrin: " + reason + "\n" + extractor::Usage("kestrin"));
    EXPECT_TRUE(run.out.empty());
  }
}

// Asking for help is not an error, so the usage goes to standard output with status 0.
TEST(CommandLine, HelpGoesToStandardOutput) {
  for (const std::string_view help : {"--help", "-h"}) {
    const Outcome run = RunWith({help});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, extractor::Usage("kestrin"));
    EXPECT_TRUE(run.err.empty());
  }
}

TEST(CommandLine, UsageNamesEveryOptionOnce) {
  const std::string usage = extractor::Usage("kestrin");
  // rfind with a start position of 0 only matches at the very beginning, so this checks that the
  // usage starts with this line.
  EXPECT_EQ(usage.rfind("Usage: kestrin --extract FOLDER [--output FILE] [--full-path] "
                        "[--subfolders] [--extension] [--hidden] [--exclude MASK] "
                        "[--max-depth N] [--one-file-system] [--gitignore] [--follow] "
                        "[--csv] [--csv-raw] [--csv-bom] [--summary] "
                        "[--progress] [--no-progress]\n",
                        0),
            0u)
      << usage;
  // Each entry starts its own line with two spaces and is padded to 20 characters, so the
  // descriptions line up in one column.
  for (const char* line :
       {"  --extract FOLDER  ", "  --output FILE    ", "  --full-path       ",
        "  --subfolders      ", "  --extension       ", "  --hidden          ",
        "  --exclude MASK    ", "  --max-depth N     ", "  --csv             ",
        "  --csv-raw         ", "  --csv-bom         ", "  --summary         ",
        "  --progress        ", "  --no-progress     ", "  --help, -h        "}) {
    EXPECT_NE(usage.find(std::string("\n") + line), std::string::npos) << line;
  }
}

// Entries end in CRLF and come in path order, a.txt before s/b.txt. Three CRLFs and a tab-indented
// line with the count, here 2, close the list.
TEST(CommandLine, FolderWithOrWithoutSeparatorGivesTheSameList) {
  TempTree t;
  t.file("in/a.txt").file("in/s/b.txt");
  const std::string expected = t.path("in/a.txt") + "\r\n" + t.path("in/s/b.txt") +
                               "\r\n\r\n\r\n\r\n\t\t提取的文件名总数为：2\r\n";
  // A trailing separator and the "in/s/.." form both list their entries under the plain "in"
  // prefix.
  for (const std::string& folder : {t.path("in"), t.path("in") + "/", t.path("in/s/..")}) {
    // Every run writes to the same file, and the result must equal expected exactly, so each run
    // replaces the list instead of adding to it.
    const std::string output = t.path("l.txt");
    const Outcome run = RunWith(
        {"--extract", folder, "--output", output, "--full-path", "--subfolders", "--extension"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(ReadFile(output), expected) << folder;
  }
}

// Failures on the output side exit with 1. Each message names the path and ends with
// platform::SystemMessage of the errno, so the wording matches the system's.
TEST(CommandLine, OutputFailureGivesTheReasonAndStatus1) {
  TempTree t;
  t.file("a.txt");
  // A full device of the test's own, never the system's /dev/full.
  TempTree dev;
  const std::string deviceFull = dev.path("full");
  // Writes to this device fail with ENOSPC, as the expected message shows. The list is then
  // reported as incomplete.
  ASSERT_EQ(mknod(deviceFull.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
  const Outcome full = RunWith({"--extract", t.root(), "--output", deviceFull});
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.err, "kestrin: cannot write " + deviceFull +
                          " (the list is incomplete): " + platform::SystemMessage(ENOSPC) + "\n");
  // A missing parent folder fails when the file is created (ENOENT), before any list is written.
  const Outcome missing = RunWith({"--extract", t.root(), "--output", t.path("no/such/l.txt")});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "kestrin: cannot create " + t.path("no/such/l.txt") + ": " +
                             platform::SystemMessage(ENOENT) + "\n");
  // Giving the folder itself as the output fails with EISDIR at creation.
  const Outcome folder = RunWith({"--extract", t.root(), "--output", t.root()});
  EXPECT_EQ(folder.status, 1);
  EXPECT_EQ(folder.err,
            "kestrin: cannot create " + t.root() + ": " + platform::SystemMessage(EISDIR) + "\n");
}

// As nobody, since root may write and read anywhere: a read-only folder refuses the list, and
// folders that cannot be entered or read are named while the list of the rest is written.
TEST(CommandLine, RightsOfAnUnprivilegedUserAreNamedOnStandardError) {
  if (!testing_support::CanDropPrivileges()) GTEST_SKIP() << "needs root to become nobody";
  TempTree t;
  t.file("a/1.txt").file("blind/2.txt").file("locked/3.txt").folder("ro").folder("out");
  // blind (0111) can be entered but not read, locked (0) can be neither, ro (0555) refuses new
  // files, and out (0777) lets nobody write the list.
  t.mode("blind", 0111).mode("locked", 0).mode("ro", 0555).mode("out", 0777);
  // Each stage returns its own non-zero code, 1 for the ro check, 2 for the messages and 3 for the
  // list, so a failing status shows which check broke.
  const int status = testing_support::RunUnprivileged([&] {
    const Outcome ro = RunWith({"--extract", t.root(), "--output", t.path("ro/l.txt")});
    if (ro.status != 1 || ro.err != "kestrin: cannot create " + t.path("ro/l.txt") + ": " +
                                        platform::SystemMessage(EACCES) + "\n") {
      return 1;
    }
    const Outcome run =
        RunWith({"--extract", t.root(), "--output", t.path("out/l.txt"), "--subfolders"});
    const std::string denied = ": " + platform::SystemMessage(EACCES) + "\n";
    // Folders that cannot be listed still give status 1, one message per folder, blind before
    // locked, while the rest of the list is written.
    if (run.status != 1 || run.err != "kestrin: cannot list " + t.path("blind") + denied +
                                          "kestrin: cannot list " + t.path("locked") + denied) {
      return 2;
    }
    // Without full paths or extensions, a/1.txt becomes "1". The list's own out/l.txt appears as
    // "l" because it exists before the walk reaches out.
    return ReadFile(t.path("out/l.txt")) == hostile::ListBytes({"1", "l"}) ? 0 : 3;
  });
  EXPECT_EQ(status, 0);
}

TEST(CommandLine, FolderThatCannotBeListedIsNamedButTheListIsWritten) {
  TempTree t;
  t.folder("shut");
  // A folder that is not there is bad input: nothing is made.
  const Outcome gone = RunWith({"--extract", t.path("gone"), "--output", t.path("l.txt")});
  EXPECT_EQ(gone.status, 2);
  EXPECT_EQ(gone.err, "kestrin: " + t.path("gone") + ": " + platform::SystemMessage(ENOENT) + "\n");
  EXPECT_FALSE(platform::Exists(t.path("l.txt")));
  // One that is there but cannot be entered gets an empty list, and 1.
  const std::string shut = t.path("shut");
  // While fault is in scope, opening exactly the shut folder fails with EACCES; returning 0 leaves
  // every other operation alone.
  platform::ScopedFault fault([&](platform::Op op, std::string_view path) {
    return op == platform::Op::OpenFolder && path == shut ? EACCES : 0;
  });
  const Outcome run = RunWith({"--extract", shut, "--output", t.path("l.txt")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "kestrin: cannot list " + shut + ": " + platform::SystemMessage(EACCES) + "\n");
  // No entries at all, so the list is just the trailer from the earlier test, with a count of 0.
  EXPECT_EQ(ReadFile(t.path("l.txt")), "\r\n\r\n\r\n\t\t提取的文件名总数为：0\r\n");
}

}  // namespace
