// The command-line mode in process: arguments, outputs and exit statuses.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "lister/cli/command_line.h"
#include "platform/error.h"
#include "platform/fault.h"
#include "platform/folder.h"
#include "platform/paths.h"
#include "platform/time_text.h"
#include "tests/lister/run_support.h"
#include "tests/lister/xml_check.h"
#include "tests/support/temp_tree.h"
#include "tests/support/unprivileged.h"

namespace {

using testing_support::Invoke;
using testing_support::ReadFile;
using testing_support::TempTree;

// Each test gets a fresh tree: w with a 5-byte and a 3000-byte file, a subfolder with a file, a
// dot-named file, and an empty output folder o.
class CommandLineTest : public testing::Test {
 protected:
  void SetUp() override {
    t.file("w/b.txt", "12345").sized("w/a.bin", 3000).file("w/d/x.txt").file("w/.h").folder("o");
    root = t.path("w");
  }
  TempTree t;
  std::string root;
};

// From these cases: long options, -h and even a misspelt long option choose the command-line mode,
// also after Qt's options; no arguments, or only Qt's single-dash options, leave the window.
TEST(CommandLineMode, ChosenByLongOptionsAndLeavesQtItsOwn) {
  EXPECT_TRUE(lister::IsCommandLineMode({"--print", "/"}));
  EXPECT_TRUE(lister::IsCommandLineMode({"--size", "--print=/"}));
  EXPECT_TRUE(lister::IsCommandLineMode({"--help"}));
  EXPECT_TRUE(lister::IsCommandLineMode({"-h"}));
  EXPECT_TRUE(lister::IsCommandLineMode({"--prnt", "/tmp"}));  // a mistake, not a window
  EXPECT_TRUE(lister::IsCommandLineMode({"-platform", "xcb", "--print", "/"}));
  EXPECT_FALSE(lister::IsCommandLineMode({}));
  EXPECT_FALSE(lister::IsCommandLineMode({"-platform", "offscreen"}));
  EXPECT_FALSE(lister::IsCommandLineMode(
      {"-style", "fusion", "-reverse", "-qwindowgeometry", "640x480+0+0", "-session", "s1"}));
}

// The expected text and document come from an in-process run with the same values, so the command
// line must map each option to its field: the mask, size, spaces and the four drawing strings.
TEST_F(CommandLineTest, PrintsWhatTheRunDrawsWithTheGivenOptions) {
  lister::OptionValues values;
  values.mask = "*.txt";
  values.showSize = true;
  values.spacesForFolderLines = true;
  values.branch = "+";
  values.horizontal = "-";
  values.vertical = "!";
  values.space = "_";
  const auto expected =
      testing_support::RunOn(root, lister::FixedRunOptions(values), t.path("o/expected.xml"));
  const auto run = Invoke(
      t, {"--print", root, "--mask", "*.txt", "--size", "--spaces", "--branch", "+",
          "--horizontal=-", "--vertical", "!", "--space", "_", "--xml", t.path("o/tree.xml")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, expected.text);
  EXPECT_EQ(ReadFile(t.path("o/tree.xml")), expected.document);
  EXPECT_TRUE(testing_support::IsWellFormedXml(expected.document));
  // With --size, b.txt's five bytes show as (5b) after its name, and each line ends in CRLF.
  EXPECT_NE(run.out.find("b.txt(5b)\r\n"), std::string::npos);

  // --hide-files may come before --print; with --output the text goes to the file and standard
  // output stays empty.
  const auto toFile = Invoke(t, {"--hide-files", "--print", root, "--output", t.path("o/t.txt")});
  EXPECT_EQ(toFile.status, 0);
  EXPECT_EQ(toFile.out, "");
  lister::OptionValues hide;
  hide.hideFiles = true;
  // RunOn with an empty document path is used only for its text.
  EXPECT_EQ(ReadFile(t.path("o/t.txt")),
            testing_support::RunOn(root, lister::FixedRunOptions(hide), "").text);
}

TEST_F(CommandLineTest, RelativeRootIsTakenFromTheCurrentFolder) {
  const std::string here = platform::CurrentFolder();
  ASSERT_EQ(chdir(t.root().c_str()), 0);
  // "w/d/.." is taken from the current folder, yet the first line must be the absolute root with
  // CRLF, so the path comes out resolved.
  const auto run = Invoke(t, {"--print", "w/d/.."});
  // The folder is restored before any check can end the test, so later tests do not run from
  // inside the tree.
  ASSERT_EQ(chdir(here.c_str()), 0);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out.substr(0, root.size() + 2), root + "\r\n");
}

TEST_F(CommandLineTest, FailuresExitWithOneAndTheMessage) {
  // A missing parent folder gives status 1 and "cannot create PATH: reason" on the error stream.
  auto run = Invoke(t, {"--print", root, "--xml", t.path("nowhere/tree.xml")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "ramivue: cannot create " + t.path("nowhere/tree.xml") +
                         ": No such file or directory\n");
  EXPECT_NE(run.out.find("x.txt"), std::string::npos);  // the text tree is still whole

  run = Invoke(t, {"--print", root, "--output", t.path("nowhere/t.txt")});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "ramivue: cannot create " + t.path("nowhere/t.txt") + ": No such file or directory\n");

  // Every output that cannot be made is named, not only the first.
  run = Invoke(t, {"--print", root, "--xml", t.path("nowhere/t.xml"), "--html",
                   t.path("nowhere/t.html"), "--json", t.path("nowhere/t.json")});
  EXPECT_EQ(run.status, 1);
  const std::string missing = ": No such file or directory\n";
  EXPECT_EQ(run.err, "ramivue: cannot create " + t.path("nowhere/t.xml") + missing +
                         "ramivue: cannot create " + t.path("nowhere/t.html") + missing +
                         "ramivue: cannot create " + t.path("nowhere/t.json") + missing);
}

TEST_F(CommandLineTest, OutputsThatCannotBeWrittenNameTheFileAndTheReason) {
  t.file("o/tree.xml", "earlier document").folder("dev");
  const std::string earlier = t.path("o/tree.xml"), folder = t.path("o");
  // A full device of the test's own, never the system's /dev/full.
  const std::string deviceFull = t.path("dev/full");
  const std::string deviceFull2 = t.path("dev/full2"), deviceFull3 = t.path("dev/full3");
  // The cases expect opening these nodes to succeed and writing to them to fail with ENOSPC, so
  // their messages say "write", not "create".
  for (const auto& node : {deviceFull, deviceFull2, deviceFull3}) {
    ASSERT_EQ(mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 7)), 0);
  }
  // Messages come from SystemMessage so they match the system's own wording for ENOSPC and EISDIR.
  const std::string full = platform::SystemMessage(ENOSPC), dir = platform::SystemMessage(EISDIR);
  const struct {
    std::vector<std::string> args;
    std::string err;
    // Only the earlier-document case fails, through the fault hook, with ENOSPC on writes to that
    // one path.
    bool injectFullDisk;
  } cases[] = {
      {{"--output", deviceFull}, "ramivue: cannot write " + deviceFull + ": " + full, false},
      {{"--output", folder}, "ramivue: cannot create " + folder + ": " + dir, false},
      {{"--xml", folder}, "ramivue: cannot create " + folder + ": " + dir, false},
      {{"--xml", earlier}, "ramivue: cannot write " + earlier + ": " + full, true},
      // Two outputs that fail are both named.
      {{"--xml", deviceFull, "--html", deviceFull2, "--json", deviceFull3},
       "ramivue: cannot write " + deviceFull + ": " + full + "\nramivue: cannot write " +
           deviceFull2 + ": " + full + "\nramivue: cannot write " + deviceFull3 + ": " + full,
       false},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"--print", root};
    args.insert(args.end(), c.args.begin(), c.args.end());
    // The hook lasts one pass and returns 0 for every other operation and path.
    platform::ScopedFault fault([&](platform::Op op, std::string_view path) {
      return c.injectFullDisk && op == platform::Op::WriteFile && path == earlier ? ENOSPC : 0;
    });
    const auto run = Invoke(t, args);
    EXPECT_EQ(run.status, 1) << c.err;
    EXPECT_EQ(run.err, c.err + "\n");
    // After every failure the earlier document keeps its content.
    EXPECT_EQ(ReadFile(earlier), "earlier document");
    std::string names;
    // Folder o must list only tree.xml: no failed output may leave a second file beside it.
    for (const auto& e : platform::Folder::Open(folder).List()) names += e.name + " ";
    EXPECT_EQ(names, "tree.xml ") << "a twin was left behind";
  }
  // Standard output itself on a full disk.
  const int out = open(deviceFull.c_str(), O_WRONLY);
  const int err = open(t.path("cli.err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(out, 0);
  const std::vector<std::string_view> args{"--print", root};
  // CommandLineMain takes the arguments and both descriptors directly, so no process is started.
  EXPECT_EQ(lister::CommandLineMain(args, out, err), 1);
  close(out);
  close(err);
  EXPECT_EQ(ReadFile(t.path("cli.err")), "ramivue: cannot write standard output: " + full + "\n");
}

TEST_F(CommandLineTest, ReadOnlyFolderKeepsItsEarlierDocument) {
  if (!testing_support::CanDropPrivileges()) GTEST_SKIP() << "needs root to become nobody";
  // Mode 0555 lets nobody read ro but not create in it, so the run must fail with EACCES.
  t.file("ro/tree.xml", "earlier document").mode("ro", 0555);
  const std::string xml = t.path("ro/tree.xml");
  t.folder("open").mode("open", 0777);  // where nobody may put the messages
  const std::string errPath = t.path("open/err"), outPath = t.path("open/out");
  // The descriptors are opened inside the lambda, so they are made as nobody in the 0777 folder;
  // the lambda's return is the status compared below.
  const int status = testing_support::RunUnprivileged([&] {
    const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::vector<std::string_view> args{"--print", root, "--xml", xml};
    return lister::CommandLineMain(args, out, err);
  });
  EXPECT_EQ(status, 1);
  EXPECT_EQ(ReadFile(errPath),
            "ramivue: cannot create " + xml + ": " + platform::SystemMessage(EACCES) + "\n");
  // The failed create leaves the earlier document as it was.
  EXPECT_EQ(ReadFile(xml), "earlier document");
}

TEST_F(CommandLineTest, HostileNamesPrintAsTheRunDrawsThem) {
  TempTree odd;
  // Names with control characters, bytes that are not UTF-8, punctuation and markup characters, a
  // 250-character name, Chinese, a newline in a folder name and Unicode line and paragraph
  // separators.
  odd.file("a\nb\rc\td\x07").file("\xFF\xFE").file("%#?&<>\"'").file(std::string(250, 'x'));
  odd.file("中文/文件.txt").file("d\nx/in").file("u\u2028v\u2029w");
  const auto expected =
      testing_support::RunOn(odd.root(), lister::FixedRunOptions(), t.path("o/expected.xml"));
  const auto run = Invoke(t, {"--print", odd.root(), "--xml", t.path("o/tree.xml")});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, expected.text);
  // Ten lines: the root line plus nine entries (seven files or folders at the top, with 文件.txt and
  // in below two of them), so newlines inside names add no lines.
  EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 10);  // one line per entry
  EXPECT_EQ(ReadFile(t.path("o/tree.xml")), expected.document);
  std::string error;
  EXPECT_TRUE(testing_support::IsWellFormedXml(expected.document, &error)) << error;
}

TEST_F(CommandLineTest, BadArgumentsExitWithTwoTheReasonAndUsage) {
  struct Bad {
    std::vector<std::string> args;
    std::string reason;
  };
  const Bad cases[] = {
      {{"--size"}, "--print ROOT is required"},
      {{"--print"}, "--print needs ROOT"},
      {{"--print", root, "--bogus"}, "unknown argument: --bogus"},
      {{"--prnt", "/tmp"}, "unknown argument: --prnt"},
      {{"--print", root, "extra"}, "unknown argument: extra"},
      {{"--print", root, "-platform", "xcb"}, "unknown argument: -platform"},
      {{"--print", root, "--size=yes"}, "--size takes no value"},
      {{"--print", ""}, "--print needs ROOT, not \"\""},
      {{"--print", root, "--print", root}, "--print given twice"},
      {{"--print", root, "--output", ""}, "--output needs FILE, not \"\""},
      {{"--print", root, "--xml="}, "--xml needs FILE, not \"\""},
      {{"--print", root, "--html", ""}, "--html needs FILE, not \"\""},
      {{"--print", root, "--mask"}, "--mask needs M"},
      {{"--print", root, "--json", ""}, "--json needs FILE, not \"\""},
      {{"--print", root, "--exclude"}, "--exclude needs MASK"},
      {{"--print", root, "--max-depth", "0"},
       "--max-depth needs a whole number from 1 on, not \"0\""},
      {{"--print", root, "--max-depth=+3"},
       "--max-depth needs a whole number from 1 on, not \"+3\""},
      {{"--print", root, "--max-depth", "1", "--max-depth", "2"}, "--max-depth given twice"},
      {{"--print", root, "--keep-going=yes"}, "--keep-going takes no value"},
      {{"--print", root, "--no-progress", "--progress"},
       "--progress and --no-progress exclude each other"},
      {{"--compare", "s.json"}, "--compare needs SNAPSHOT LATER"},
      {{"--compare", "s.json", ""}, "--compare needs SNAPSHOT LATER, not \"\""},
      {{"--compare", "a", "b", "--compare", "c", "d"}, "--compare given twice"},
      {{"--compare", "a", "b", "--print", root}, "--compare and --print exclude each other"},
      {{"--compare", "a", "b", "--", root}, "--compare and --print exclude each other"},
      {{"--compare", "a", "b", "--xml", "x"}, "--compare and --xml exclude each other"},
  };
  // Every bad case gives status 2, nothing on standard output, and the reason followed by the full
  // usage text.
  for (const auto& [args, reason] : cases) {
    const auto run = Invoke(t, args);
    EXPECT_EQ(run.status, 2) << reason;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "ramivue: " + reason + "\n" + lister::UsageText());
  }
  // No case wrote anything into o.
  EXPECT_EQ(platform::Folder::Open(t.path("o")).List().size(), 0u);  // nothing was written
  for (const std::string help : {"--help", "-h"}) {
    const auto run = Invoke(t, {help});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, lister::UsageText());
    EXPECT_EQ(run.err, "");
  }
  // The usage text must list --help and -h together on an indented line.
  EXPECT_NE(lister::UsageText().find("\n  --help, -h "), std::string::npos);
}

}  // namespace

namespace {

TEST_F(CommandLineTest, HtmlPageIsTheRenderedDocumentAndStandsAlone) {
  const auto both = Invoke(t, {"--print", root, "--xml", t.path("o/tree.xml"), "--html",
                               t.path("o/tree.html"), "--output", t.path("o/t.txt")});
  ASSERT_EQ(both.status, 0) << both.err;
  const auto page = ReadFile(t.path("o/tree.html"));
  EXPECT_NE(page.find("clsItem"), std::string::npos);
  EXPECT_NE(page.find("function Expand"), std::string::npos);  // the script is inline
  EXPECT_NE(page.find("File://" + root + "/b.txt"), std::string::npos);
  EXPECT_EQ(page.find("tree.xsl"), std::string::npos);
  // The document asked for beside it is the one a run without the page writes.
  const auto xmlOnly = Invoke(t, {"--print", root, "--xml", t.path("o/alone.xml")});
  ASSERT_EQ(xmlOnly.status, 0);
  // Writing the page beside the document leaves the document byte for byte as a run without the
  // page writes it.
  EXPECT_EQ(ReadFile(t.path("o/tree.xml")), ReadFile(t.path("o/alone.xml")));
  EXPECT_FALSE(platform::Exists(t.path("o/tree.xsl")));  // nothing is left beside the outputs

  const auto pageOnly = Invoke(t, {"--print", root, "--html", t.path("o/only.html")});
  ASSERT_EQ(pageOnly.status, 0) << pageOnly.err;
  // A page written on its own is the same as one written with the document and the text.
  EXPECT_EQ(ReadFile(t.path("o/only.html")), page);
}

TEST_F(CommandLineTest, HtmlPageThatCannotBeWrittenFails) {
  const auto run = Invoke(t, {"--print", root, "--html", t.path("missing/x.html")});
  EXPECT_EQ(run.status, 1);
  // Only the start of the message is fixed; the reason after it is not compared.
  EXPECT_NE(run.err.find("ramivue: cannot create " + t.path("missing/x.html") + ": "),
            std::string::npos)
      << run.err;
}

}  // namespace

namespace {

TEST_F(CommandLineTest, TimeFollowsEachFileInTextXmlAndJsonAndLeavesThePageAsItWas) {
  const struct timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
  // Access and modification times are both set to the same whole second.
  ASSERT_EQ(utimensat(AT_FDCWD, t.path("w/b.txt").c_str(), times, 0), 0);
  std::string minute;
  // The text shows the time as the local minute from AppendLocalMinute, in brackets after the
  // size; the XML and JSON give UTC in ISO form ending in Z.
  platform::AppendLocalMinute(minute, 1700000000);
  const auto run = Invoke(t, {"--print", root, "--size", "--time", "--xml", t.path("o/t.xml"),
                              "--json", t.path("o/t.json"), "--html", t.path("o/t.html")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("b.txt(5b) [" + minute + "]\r\n"), std::string::npos) << run.out;
  EXPECT_NE(
      ReadFile(t.path("o/t.xml")).find("Text=\"b.txt(5b) \" Modified=\"2023-11-14T22:13:20Z\"/> "),
      std::string::npos);
  const std::string json = ReadFile(t.path("o/t.json"));
  EXPECT_NE(json.find("{\"type\":\"file\",\"name\":\"b.txt\",\"size\":5,"
                      "\"modified\":\"2023-11-14T22:13:20Z\"}"),
            std::string::npos)
      << json;
  // The JSON holds snapshot_version 1 followed by the contents array.
  EXPECT_NE(json.find("\",\"snapshot_version\":1,\"contents\":["), std::string::npos) << json;
  const auto plain = Invoke(t, {"--print", root, "--size", "--html", t.path("o/p.html")});
  ASSERT_EQ(plain.status, 0) << plain.err;
  // Without --time no bracket appears in the text, and the page is the same with or without
  // --time.
  EXPECT_EQ(plain.out.find('['), std::string::npos);
  EXPECT_EQ(ReadFile(t.path("o/t.html")), ReadFile(t.path("o/p.html")));
}

}  // namespace
