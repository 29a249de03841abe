// Comparing a snapshot with a second one or with a folder: the entries reported in the text and
// the JSON, the exit statuses, and snapshots that are not ours.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "lister/core/command_line.h"
#include "lister/core/compare_run.h"
#include "lister/core/iso_time.h"
#include "lister/core/snapshot_reader.h"
#include "tests/support/temp_tree.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempTree;

// One compare run's exit status with the report text, the JSON and the error stream read back as
// strings.
struct Outcome {
  int status;
  std::string text, json, err;
};

[[maybe_unused]] void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A snapshot of `root` as `--print ROOT --size --json FILE` writes it.
void Snapshot(const std::string& root, const std::string& file, const std::string& text) {
  lister::CommandLine command;
  command.root = root;
  command.options.showSize = true;
  command.json = file;
  command.output = text;
  std::ostringstream err;
  ASSERT_EQ(lister::RunCommandLine(command, -1, err), 0) << err.str();
}

// Sets the glyphs "|", "", "+", "" so each tree line is only bars and marks, then runs the compare
// and reads both reports back. The JSON is empty when json is false.
Outcome Compare(const TempTree& work, const std::string& before, const std::string& later,
                bool json = true) {
  lister::CompareCommand command;
  command.snapshot = before;
  command.later = later;
  command.options.vertical = "|";
  command.options.space = "";
  command.options.branch = "+";
  command.options.horizontal = "";
  command.output = work.path("report.txt");
  if (json) command.json = work.path("report.json");
  // Earlier reports are deleted first, so a run that writes nothing cannot pass by leaving the
  // previous test's files in place.
  std::remove(command.output->c_str());
  std::remove(work.path("report.json").c_str());
  std::ostringstream err;
  const int status = lister::RunCompare(command, -1, err);
  return {status, ReadFile(*command.output), json ? ReadFile(*command.json) : "", err.str()};
}

class CompareTest : public ::testing::Test {
 protected:
  // Between the two snapshots, 3 entries are added (Added.txt, more, c.txt), 5 are removed
  // (gone.txt, old, a.txt, deep, b.txt) and grown.txt changes. The grown total is 4+3 new bytes
  // plus the 5 bytes grown.txt gained, which gives 12. The shrunk total is 3+2+4 removed bytes,
  // which gives 9.
  void SetUp() override {
    tree.file("r/grown.txt", "12345");
    tree.file("r/gone.txt", "abc");
    tree.file("r/same.txt", "same");
    tree.file("r/keep/inner.txt", "x");
    tree.file("r/old/a.txt", "aa");
    tree.file("r/old/deep/b.txt", "bbbb");
    Snapshot(tree.path("r"), work.path("before.json"), work.path("before.txt"));
    tree.file("r/grown.txt", "1234567890");
    std::remove(tree.path("r/gone.txt").c_str());
    std::remove(tree.path("r/old/a.txt").c_str());
    std::remove(tree.path("r/old/deep/b.txt").c_str());
    // rmdir removes only empty folders, so deep goes before old, and both go after their files.
    rmdir(tree.path("r/old/deep").c_str());
    rmdir(tree.path("r/old").c_str());
    tree.file("r/Added.txt", "new!");
    tree.file("r/keep/more/c.txt", "ccc");
    Snapshot(tree.path("r"), work.path("after.json"), work.path("after.txt"));
  }
  // Snapshots and reports go in work, outside tree, so they never show up among the compared
  // entries.
  TempTree tree, work;
};

// With the glyphs "|", "", "+", "": one "|" per separator of the folder's path, then "|" for a
// folder line or "+" for a file line; a marked folder's mark counts in its columns.
TEST_F(CompareTest, ReportsExactlyTheEntriesAddedRemovedAndChangedFromASnapshotOrAFolder) {
  const std::string root = tree.path("r");
  const std::string bar(static_cast<std::size_t>(std::count(root.begin(), root.end(), '/')), '|');
  // Unchanged entries (same.txt, keep/inner.txt) are left out. keep is shown without a mark only
  // because it holds a change. Files come before folders, in case-blind name order.
  const std::string expectedText = root + "\r\n" +                //
                                   bar + "++Added.txt(4b)\r\n" +  //
                                   bar + "+-gone.txt(3b)\r\n" +   //
                                   bar +
                                   "+~grown.txt(5b\xE2\x86\x92"
                                   "10b)\r\n" +
                                   bar + "|keep\r\n" +          //
                                   bar + "||+more\r\n" +        //
                                   bar + "||++c.txt(3b)\r\n" +  //
                                   bar + "|-old\r\n" +          //
                                   bar + "|+-a.txt(2b)\r\n" +   //
                                   bar + "||-deep\r\n" +        //
                                   bar + "||+-b.txt(4b)\r\n" +  //
                                   "3 added, 5 removed, 1 changed (+12b, -9b)\r\n";
  const std::string expectedJson =
      "[\n"
      "  {\"type\":\"directory\",\"name\":\"" +
      root +
      "\",\"contents\":[\n"
      "    {\"type\":\"file\",\"name\":\"Added.txt\",\"size\":4,\"change\":\"added\"},\n"
      "    {\"type\":\"file\",\"name\":\"gone.txt\",\"size\":3,\"change\":\"removed\"},\n"
      "    {\"type\":\"file\",\"name\":\"grown.txt\",\"size\":10,\"change\":\"changed\","
      "\"old_size\":5},\n"
      "    {\"type\":\"directory\",\"name\":\"keep\",\"contents\":[\n"
      "      {\"type\":\"directory\",\"name\":\"more\",\"change\":\"added\",\"contents\":[\n"
      "        {\"type\":\"file\",\"name\":\"c.txt\",\"size\":3,\"change\":\"added\"}\n"
      "      ]}\n"
      "    ]},\n"
      "    {\"type\":\"directory\",\"name\":\"old\",\"change\":\"removed\",\"contents\":[\n"
      "      {\"type\":\"file\",\"name\":\"a.txt\",\"size\":2,\"change\":\"removed\"},\n"
      "      {\"type\":\"directory\",\"name\":\"deep\",\"change\":\"removed\",\"contents\":[\n"
      "        {\"type\":\"file\",\"name\":\"b.txt\",\"size\":4,\"change\":\"removed\"}\n"
      "      ]}\n"
      "    ]}\n"
      "  ]},\n"
      "  {\"type\":\"report\",\"added\":3,\"removed\":5,\"changed\":1,\"grown\":12,\"shrunk\":9}\n"
      "]\n";
  // The later side is either the second snapshot or the live folder, and both must give the same
  // report. Status 1 means that changes were found.
  for (const std::string& later : {work.path("after.json"), root}) {
    const Outcome o = Compare(work, work.path("before.json"), later);
    EXPECT_EQ(o.status, 1) << later << o.err;
    EXPECT_EQ(o.err, "") << later;
    EXPECT_EQ(o.text, expectedText) << later;
    EXPECT_EQ(o.json, expectedJson) << later;
  }
}

// after.json was taken after the last change, so comparing it with itself or with the folder finds
// nothing.
TEST_F(CompareTest, NothingChangedIsTheRootAndStatusZero) {
  const std::string root = tree.path("r");
  for (const std::string& later : {work.path("after.json"), root}) {
    const Outcome o = Compare(work, work.path("after.json"), later);
    EXPECT_EQ(o.status, 0) << later << o.err;
    EXPECT_EQ(o.text, root + "\r\nno change\r\n") << later;
    EXPECT_EQ(o.json, "[\n  {\"type\":\"directory\",\"name\":\"" + root +
                          "\",\"contents\":[]},\n  {\"type\":\"report\",\"added\":0,\"removed\":0,"
                          "\"changed\":0,\"grown\":0,\"shrunk\":0}\n]\n")
        << later;
  }
}

}  // namespace
