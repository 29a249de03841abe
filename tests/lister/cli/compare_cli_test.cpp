// --compare on the command line: a snapshot written by --print --json against the folder
// walked now and against a second snapshot, with diff's statuses.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/lister/run_support.h"
#include "tests/support/temp_tree.h"

namespace {

using testing_support::Invoke;
using testing_support::ReadFile;
using testing_support::TempTree;

// Finds `line` followed by the CRLF that ends every report line, so the expected text must run
// right up to a line's end rather than stop partway through one.
bool HasLine(const std::string& text, const std::string& line) {
  return text.find(line + "\r\n") != std::string::npos;
}

class CompareCliTest : public testing::Test {
 protected:
  void SetUp() override {
    // grown.txt starts at 5 bytes so that Change can grow it to 10. Snapshots and reports are
    // written into "o", beside "w" rather than inside it, so they never turn up in the folder
    // being walked.
    t.file("w/grown.txt", "12345").sized("w/same.bin", 3000).file("w/d/gone.txt", "xy");
    t.file("w/d/kept.txt").folder("w/old").file("w/old/inside.txt").folder("o");
    root = t.path("w");
  }
  // The snapshot of `root` as it is now, in `name`.
  std::string Snapshot(const std::string& name, bool time = false) {
    // The JSON snapshot goes to `name`, and the text listing goes to `name`.txt through --output,
    // which keeps the listing off the captured standard output.
    const std::string file = t.path("o/" + name);
    std::vector<std::string> args{
        "--print", root, "--size", "--json", file, "--output", t.path("o/" + name + ".txt")};
    // --time adds each file's modification time to the snapshot, and the last test compares by it.
    if (time) args.push_back("--time");
    const auto run = Invoke(t, args);
    EXPECT_EQ(run.status, 0) << run.err;
    return file;
  }
  // Grows a file, removes one file and one folder, adds a file and a folder.
  void Change() {
    // Writing 10 bytes over grown.txt's 5 makes it a changed entry. new.txt and the new folder
    // "added" holding n.txt are additions. gone.txt and the folder old with inside.txt are
    // removals. old has to be emptied before it can be removed.
    t.file("w/grown.txt", "1234567890").file("w/d/new.txt", "abc").file("w/added/n.txt");
    ASSERT_EQ(std::remove(t.path("w/d/gone.txt").c_str()), 0);
    ASSERT_EQ(std::remove(t.path("w/old/inside.txt").c_str()), 0);
    ASSERT_EQ(std::remove(t.path("w/old").c_str()), 0);
  }
  TempTree t;
  std::string root;
};

TEST_F(CompareCliTest, ReportsExactlyTheChangesFromAFolderAndFromASecondSnapshot) {
  const std::string before = Snapshot("before.json");
  Change();
  const std::string after = Snapshot("after.json");
  // The same report is expected whether the later side is the folder walked now or a snapshot
  // taken of it, so both paths into the comparison are checked against one set of lines.
  for (const std::string& later : {root, after}) {
    const auto run = Invoke(t, {"--compare", before, later});
    // Status 1 means differences were found. Status 0 means none, and status 2 means trouble, as
    // the later tests show.
    EXPECT_EQ(run.status, 1) << later << ": " << run.err;
    EXPECT_EQ(run.err, "");
    const std::string& out = run.out;
    EXPECT_NE(out.find("~grown.txt(5b\xE2\x86\x92"
                       "10b)\r\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("-gone.txt(2b)\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("+new.txt(3b)\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("+added\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("-old\r\n"), std::string::npos) << out;
    // Below a folder added or removed, everything is marked the same; unchanged files are left out.
    EXPECT_NE(out.find("+n.txt(0b)\r\n"), std::string::npos) << out;
    EXPECT_NE(out.find("-inside.txt(0b)\r\n"), std::string::npos) << out;
    for (const char* absent : {"same.bin", "kept.txt"}) {
      EXPECT_EQ(out.find(absent), std::string::npos) << absent << "\n" << out;
    }
    // Added: new.txt, added and n.txt, which makes 3. Removed: gone.txt, old and inside.txt, which
    // makes 3. +8b is new.txt's 3 plus n.txt's 0 plus grown.txt's 5 bytes of growth. -2b is
    // gone.txt's 2 plus inside.txt's 0.
    EXPECT_TRUE(HasLine(out, "3 added, 3 removed, 1 changed (+8b, -2b)")) << out;
  }
  // The after snapshot matches the folder as it stands, so the comparison finds nothing and exits
  // with 0.
  const auto same = Invoke(t, {"--compare", after, root});
  EXPECT_EQ(same.status, 0) << same.err;
  EXPECT_TRUE(HasLine(same.out, "no change")) << same.out;
}

TEST_F(CompareCliTest, ReportGoesToOutputAndJsonFiles) {
  const std::string before = Snapshot("before.json");
  Change();
  // With both --output and --json given, the report goes only to those files and standard output
  // stays empty.
  const auto run = Invoke(
      t, {"--compare", before, root, "--output", t.path("o/r.txt"), "--json", t.path("o/r.json")});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_NE(ReadFile(t.path("o/r.txt")).find("~grown.txt"), std::string::npos);
  const std::string json = ReadFile(t.path("o/r.json"));
  EXPECT_NE(json.find("\"change\":\"removed\""), std::string::npos) << json;
  EXPECT_NE(json.find("\"old_size\":5"), std::string::npos) << json;
}

TEST_F(CompareCliTest, PageMarksRowsInWordsAndColourWithChangedFoldersOpen) {
  const std::string before = Snapshot("before.json");
  Change();
  // A name holding markup characters is added after Change. It is a fourth addition, so the counts
  // become 4 added and +9b.
  t.file("w/d/<b>&.txt", "1");
  const auto run = Invoke(t, {"--compare", before, root, "--html", t.path("o/r.html")});
  EXPECT_EQ(run.status, 1) << run.err;
  const std::string page = ReadFile(t.path("o/r.html"));
  // The folder d, which holds changes but is not itself added or removed, is rendered open. The
  // added and removed folders get a closed details element.
  const std::string rows[] = {
      "<li class=\"changed\"><span class=\"word\">changed</span>grown.txt (5b &rarr; 10b)</li>",
      "<li class=\"way\"><details open><summary>d</summary><ul>",
      "<li class=\"removed\"><span class=\"word\">removed</span>gone.txt (2b)</li>",
      "<li class=\"added\"><span class=\"word\">added</span>new.txt (3b)</li>",
      "<li class=\"added\"><details><summary><span class=\"word\">added</span>added</summary>",
      "<li class=\"removed\"><details><summary><span class=\"word\">removed</span>old</summary>",
      "<span class=\"word\">added</span>&lt;b&gt;&amp;.txt (1b)</li>",
      "<p class=\"counts\">4 added, 3 removed, 1 changed (+9b, -2b)</p>",
  };
  for (const std::string& row : rows) EXPECT_NE(page.find(row), std::string::npos) << row << page;
  EXPECT_EQ(page.find("kept.txt"), std::string::npos);
  EXPECT_EQ(page.find("<b>"), std::string::npos);  // names are text, never markup
  EXPECT_EQ(page.find("<script"), std::string::npos);
}

TEST_F(CompareCliTest, WhatIsNoSnapshotOfOursEndsWithTwoNamingTheFile) {
  const std::string good = Snapshot("good.json");
  // other.json is valid JSON without a snapshot's shape, text.json is not JSON at all, and
  // missing.json is never created. Each one is tried on both the earlier and the later side.
  t.file("o/other.json", "{\"name\":\"x\",\"children\":[]}").file("o/text.json", "hello");
  for (const std::string name : {"other.json", "text.json", "missing.json"}) {
    const std::string bad = t.path("o/" + name);
    for (const auto& args : std::vector<std::vector<std::string>>{{"--compare", bad, root},
                                                                  {"--compare", good, bad}}) {
      const auto run = Invoke(t, args);
      // Refused input gives status 2, prints nothing on standard output, and leaves a message that
      // names both the program and the file.
      EXPECT_EQ(run.status, 2) << name;
      EXPECT_EQ(run.out, "") << name;
      EXPECT_TRUE(run.err.starts_with("ramivue: ")) << run.err;
      EXPECT_NE(run.err.find(name), std::string::npos) << run.err;
    }
  }
}

TEST_F(CompareCliTest, WalkOptionsApplyToTheFolderWalked) {
  const std::string before = Snapshot("before.json");
  Change();
  // An excluded file is not walked, so it reads as removed.
  const auto run = Invoke(t, {"--compare", before, root, "--exclude", "grown.txt"});
  EXPECT_EQ(run.status, 1) << run.err;
  // The removed line carries grown.txt's size from the snapshot, 5b, since the walk never saw the
  // file.
  EXPECT_NE(run.out.find("-grown.txt(5b)"), std::string::npos) << run.out;
}

TEST_F(CompareCliTest, WithTimesATouchedFileIsChangedAndLinksKeepTheirPlace) {
  // One link points to a folder and one to a file, so the snapshot has to record each link in its
  // own place.
  t.link("w/to_d", "d").link("w/to_file", "grown.txt");
  const std::string before = Snapshot("before.json", true);
  const std::string json = ReadFile(before);
  // The root's object carries the walked path, followed directly by the snapshot's version key.
  EXPECT_NE(json.find("\"name\":\"" + root + "\",\"snapshot_version\":1,\"contents\":["),
            std::string::npos)
      << json;
  // The link to a folder is recorded with its target and empty contents, which shows the walk does
  // not follow it into d.
  EXPECT_NE(json.find("\"name\":\"to_d\",\"target\":\"d\",\"contents\":[]}"), std::string::npos)
      << json;
  // Both the access time and the modification time are set to the same fixed second. The size
  // stays 3000, so the time alone is what differs.
  const struct timespec times[2] = {{1700000000, 0}, {1700000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, t.path("w/same.bin").c_str(), times, 0), 0);
  const std::string after = Snapshot("after.json", true);
  EXPECT_NE(ReadFile(after).find("\"name\":\"same.bin\",\"size\":3000,"
                                 "\"modified\":\"2023-11-14T22:13:20Z\"}"),
            std::string::npos);
  for (const std::string& later : {root, after}) {
    const auto run = Invoke(t, {"--compare", before, later});
    EXPECT_EQ(run.status, 1) << later << ": " << run.err;
    // Both sides print 3000 bytes as 3k, so the changed line shows equal sizes and the change
    // comes only from the time.
    EXPECT_NE(run.out.find("~same.bin(3k\xE2\x86\x92"
                           "3k)\r\n"),
              std::string::npos)
        << run.out;
    // A change of time alone moves no bytes, hence +0b and -0b.
    EXPECT_TRUE(HasLine(run.out, "0 added, 0 removed, 1 changed (+0b, -0b)")) << run.out;
  }
  // The walk carries times as well, and they match the after snapshot, so this comparison exits
  // with 0.
  const auto same = Invoke(t, {"--compare", after, root});
  EXPECT_EQ(same.status, 0) << same.err << same.out;
}

}  // namespace
