// Comparing a snapshot with a second one or with a folder: the entries reported in the text and
// the JSON, the exit statuses, and snapshots that are not ours.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "lister/cli/command_line.h"
#include "lister/core/compare_run.h"
#include "lister/core/iso_time.h"
#include "lister/core/snapshot_reader.h"
#include "platform/fault.h"
#include "tests/support/temp_tree.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempTree;

// Holds what one comparison left behind: its exit status, the text report, the JSON report (empty
// when none was asked for) and whatever was written to the error stream.
struct Outcome {
  int status;
  std::string text, json, err;
};

[[maybe_unused]] void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// A snapshot of `root` as `--print ROOT --size --json FILE` writes it.
void Snapshot(const std::string& root, const std::string& file, const std::string& text) {
  // Fills the command the way --print ROOT --size --json FILE --output TEXT would, then runs it
  // with the same entry point the command line uses.
  lister::CommandLine command;
  command.root = root;
  command.options.showSize = true;
  command.json = file;
  command.output = text;
  std::ostringstream err;
  ASSERT_EQ(lister::RunCommandLine(command, -1, err), 0) << err.str();
}

Outcome Compare(const TempTree& work, const std::string& before, const std::string& later,
                bool json = true) {
  // Runs RunCompare directly, without parsing a command line.
  lister::CompareCommand command;
  command.snapshot = before;
  command.later = later;
  // Setting fixed one-character tree glyphs makes the indentation of each report line predictable
  // enough to spell out in the expected text.
  command.options.vertical = "|";
  command.options.space = "";
  command.options.branch = "+";
  command.options.horizontal = "";
  command.output = work.path("report.txt");
  if (json) command.json = work.path("report.json");
  // Both report files are deleted first, so that a file left behind by an earlier case cannot be
  // read back as this run's output.
  std::remove(command.output->c_str());
  std::remove(work.path("report.json").c_str());
  std::ostringstream err;
  const int status = lister::RunCompare(command, -1, err);
  // The JSON file is read only when one was requested, and otherwise the json member is left
  // empty.
  return {status, ReadFile(*command.output), json ? ReadFile(*command.json) : "", err.str()};
}

class CompareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Before the first snapshot: grown.txt has 5 bytes, gone.txt 3, same.txt 4, keep/inner.txt 1,
    // old/a.txt 2 and old/deep/b.txt 4.
    tree.file("r/grown.txt", "12345");
    tree.file("r/gone.txt", "abc");
    tree.file("r/same.txt", "same");
    tree.file("r/keep/inner.txt", "x");
    tree.file("r/old/a.txt", "aa");
    tree.file("r/old/deep/b.txt", "bbbb");
    Snapshot(tree.path("r"), work.path("before.json"), work.path("before.txt"));
    // After it: grown.txt goes to 10 bytes, gone.txt and all of old are removed, and Added.txt (4
    // bytes) and keep/more/c.txt (3 bytes) are added. Then the second snapshot is taken.
    tree.file("r/grown.txt", "1234567890");
    std::remove(tree.path("r/gone.txt").c_str());
    std::remove(tree.path("r/old/a.txt").c_str());
    std::remove(tree.path("r/old/deep/b.txt").c_str());
    // rmdir needs each folder to be empty, so deep is removed before old, and their files before
    // both.
    rmdir(tree.path("r/old/deep").c_str());
    rmdir(tree.path("r/old").c_str());
    tree.file("r/Added.txt", "new!");
    tree.file("r/keep/more/c.txt", "ccc");
    Snapshot(tree.path("r"), work.path("after.json"), work.path("after.txt"));
  }
  TempTree tree, work;
};

// With the glyphs "|", "", "+", "": one "|" per separator of the folder's path, then "|" for a
// folder line or "+" for a file line; a marked folder's mark counts in its columns.
// `json` without its `,"modified":"YYYY-MM-DDTHH:MM:SSZ"` members.
std::string WithoutTimes(std::string json) {
  // Each time value is exactly 20 characters in the form YYYY-MM-DDTHH:MM:SSZ, so the erase takes
  // the key, those 20 characters and the closing quote.
  const std::string key = ",\"modified\":\"";
  for (std::size_t at; (at = json.find(key)) != std::string::npos;) {
    json.erase(at, key.size() + 20 + 1);  // the time and its closing quote
  }
  return json;
}

TEST_F(CompareTest, ReportsExactlyTheEntriesAddedRemovedAndChangedFromASnapshotOrAFolder) {
  const std::string root = tree.path("r");
  // One "|" for each "/" in the root's path, which is the prefix every line below the root starts
  // with.
  const std::string bar(static_cast<std::size_t>(std::count(root.begin(), root.end(), '/')), '|');
  // Added: Added.txt, more and c.txt, which makes 3. Removed: gone.txt, old, a.txt, deep and
  // b.txt, which makes 5. The growth is 4 + 3 + 5 from grown.txt = 12, and the shrinkage is 3 + 2
  // + 4 = 9. same.txt and inner.txt are unchanged and are left out.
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
  // keep is not marked itself, yet it appears because it holds the added folder more. Added and
  // removed folders list their whole contents with the same mark.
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
  for (const std::string& later : {work.path("after.json"), root}) {
    const Outcome o = Compare(work, work.path("before.json"), later);
    EXPECT_EQ(o.status, 1) << later << o.err;
    EXPECT_EQ(o.err, "") << later;
    EXPECT_EQ(o.text, expectedText) << later;
    // The folder walked now carries its files' times; the snapshots here have none.
    EXPECT_EQ(WithoutTimes(o.json), expectedJson) << later;
  }
}

TEST_F(CompareTest, NothingChangedIsTheRootAndStatusZero) {
  const std::string root = tree.path("r");
  for (const std::string& later : {work.path("after.json"), root}) {
    // Comparing the after snapshot with itself, or with the unchanged folder, leaves only the root
    // line and "no change".
    const Outcome o = Compare(work, work.path("after.json"), later);
    EXPECT_EQ(o.status, 0) << later << o.err;
    EXPECT_EQ(o.text, root + "\r\nno change\r\n") << later;
    EXPECT_EQ(o.json, "[\n  {\"type\":\"directory\",\"name\":\"" + root +
                          "\",\"contents\":[]},\n  {\"type\":\"report\",\"added\":0,\"removed\":0,"
                          "\"changed\":0,\"grown\":0,\"shrunk\":0}\n]\n")
        << later;
  }
}

// Snapshots written by hand, with times ("--time"), kinds and names that are no valid text.
std::string Listing(const std::string& root, const std::string& contents,
                    const std::string& head = "") {
  // `head` goes right after the root's name, which is where a test puts keys such as the snapshot
  // version. The closing report item has zero counts, which the comparison is not shown to check.
  return "[{\"type\":\"directory\",\"name\":\"" + root + "\"" + head + ",\"contents\":[" +
         contents + "]},\n{\"type\":\"report\",\"directories\":0,\"files\":0}]\n";
}

TEST(CompareSnapshots, TimesKindsAndRawNamesAreComparedAsBothSidesHaveThem) {
  TempTree work;
  const std::string t1 = "\"modified\":\"2026-12-17T12:32:25Z\"";
  const std::string t2 = "\"modified\":\"2026-12-18T00:00:00Z\"";
  // kind is a file on one side and a link on the other. notime has a time only on the earlier
  // side. touched has a different time on each side. swap is a folder that becomes a fifo. The
  // entry with name_bytes is the same on both sides.
  Write(work.path("a.json"),
        Listing("/r",
                "{\"type\":\"file\",\"name\":\"bad\\ufffd\",\"name_bytes\":\"YmFk/w==\","
                "\"size\":1," +
                    t1 +
                    "},"
                    "{\"type\":\"file\",\"name\":\"kind\",\"size\":1},"
                    "{\"type\":\"file\",\"name\":\"notime\",\"size\":2," +
                    t1 +
                    "},"
                    "{\"type\":\"file\",\"name\":\"touched\",\"size\":3," +
                    t1 +
                    "},"
                    "{\"type\":\"directory\",\"name\":\"swap\",\"contents\":[]}"));
  Write(work.path("b.json"),
        Listing("/r",
                "{\"type\":\"file\",\"name\":\"bad\\ufffd\",\"name_bytes\":\"YmFk/w==\","
                "\"size\":1," +
                    t1 +
                    "},"
                    "{\"type\":\"link\",\"name\":\"kind\",\"size\":1},"
                    "{\"type\":\"file\",\"name\":\"notime\",\"size\":2},"
                    "{\"type\":\"fifo\",\"name\":\"swap\"},"
                    "{\"type\":\"file\",\"name\":\"touched\",\"size\":3," +
                    t2 +
                    "},"
                    "{\"type\":\"file\",\"name\":\"\\u65b0\\ufffd\",\"name_bytes\":\"5paw/g==\"}"));
  // A change of kind reads as one removal plus one addition. A time present on only one side is
  // not compared, so notime goes unreported. The same raw name on both sides is also unreported.
  // Counts: kind, swap and the new name make 3 added; kind and swap make 2 removed; +1b and -1b
  // come from the two kind entries.
  const Outcome o = Compare(work, work.path("a.json"), work.path("b.json"));
  EXPECT_EQ(o.status, 1) << o.err;
  EXPECT_EQ(o.text,
            "/r\r\n"
            "|+-kind(1b)\r\n"
            "|++kind(1b)\r\n"
            "|++swap\r\n"
            "|+~touched(3b\xE2\x86\x92"
            "3b)\r\n"
            "|++\xE6\x96\xB0\xEF\xBF\xBD\r\n"
            "||-swap\r\n"
            "3 added, 2 removed, 1 changed (+1b, -1b)\r\n");
  // A change of time alone keeps the new size and time and adds the old ones beside them.
  EXPECT_NE(o.json.find("{\"type\":\"file\",\"name\":\"touched\",\"size\":3,"
                        "\"modified\":\"2026-12-18T00:00:00Z\",\"change\":\"changed\","
                        "\"old_size\":3,\"old_modified\":\"2026-12-17T12:32:25Z\"}"),
            std::string::npos)
      << o.json;
  // The added entry without a size is reported with its raw bytes kept and no size member.
  EXPECT_NE(o.json.find("{\"type\":\"file\",\"name\":\"\xE6\x96\xB0\xEF\xBF\xBD\","
                        "\"name_bytes\":\"5paw/g==\",\"change\":\"added\"}"),
            std::string::npos)
      << o.json;
  EXPECT_NE(o.json.find("{\"type\":\"link\",\"name\":\"kind\",\"size\":1,\"change\":\"added\"}"),
            std::string::npos)
      << o.json;
}

// Builds one file entry for a hand-written snapshot. `more` is spliced in after the name, so a
// test can add a size, a time or a bad key.
std::string File(const std::string& name, const std::string& more = "") {
  return "{\"type\":\"file\",\"name\":\"" + name + "\"" + more + "}";
}

// Opens `levels` folders inside the root and never closes any of them, so a reader can only refuse
// it by depth before it reaches the end.
std::string Nested(std::size_t levels) {
  std::string text = "[{\"type\":\"directory\",\"name\":\"/r\",\"contents\":[";
  for (std::size_t i = 0; i < levels; ++i)
    text += "{\"type\":\"directory\",\"name\":\"d\",\"contents\":[";
  return text;
}

// Each refused with status 2 and a message naming the file, on either side, and no report left.
TEST(CompareSnapshots, WhatIsNoSnapshotOfOursIsRefusedWithItsReason) {
  TempTree work;
  const std::string good = Listing("/r", File("a"));
  const std::string full = Listing("/r", File("a") + "," + File("b"));
  struct Case {
    std::string bytes, reason;
  };
  // Each case is checked for its reason as a substring of the error. Order is checked inside a
  // folder: a name that sorts before the one before it, or equals it, is refused. A folder
  // followed by a file is refused too, and so is an uppercase B before a lowercase a.
  const Case cases[] = {
      {"hello", "not a snapshot: expected '[' (a snapshot is a JSON array), found 'h' at byte 0"},
      {"{}", "expected '['"},
      {"[]", "expected the root folder's object, found ']'"},
      {"[{\"type\":\"report\"}]", "the first item is not a folder"},
      {Listing("/r", File("a/b")), "a name holding a separator: \"a/b\""},
      {Listing("/r", File("..")), "an entry named \"..\""},
      {Listing("/r", File(".")), "an entry named \".\""},
      {Listing("/r", File("")), "an empty name"},
      {Listing("/r", File("a\\u0000b")), "a name holding a NUL"},
      {Listing("/r", File("x", ",\"name_bytes\":\"YS9i\"")), "a name holding a separator"},
      {Listing("/r", File("x", ",\"name_bytes\":\"!!!!\"")), "\"name_bytes\" is not base64"},
      {Listing("/r", File("a"), ",\"snapshot_version\":2"),
       "written by a newer version (snapshot version 2; this one reads versions up to 1)"},
      {Listing("/r", File("b") + "," + File("a")),
       "not in the order of a listing: in folder \"/r\", \"a\" comes after \"b\""},
      {Listing("/r", File("B") + "," + File("a")), "\"a\" comes after \"B\""},
      {Listing("/r", File("a") + "," + File("a")), "\"a\" comes after \"a\""},
      {Listing("/r", "{\"type\":\"directory\",\"name\":\"d\",\"contents\":[]}," + File("a")),
       "\"a\" comes after \"d\""},
      {Listing("/r", File("a", ",\"change\":\"added\"")),
       "is a comparison's report, not a snapshot"},
      {Listing("/r", File("a", ",\"size\":-1")), "expected a whole number, found '-'"},
      {Listing("/r", File("a", ",\"size\":1.5")), "expected a whole number"},
      {Listing("/r", File("a", ",\"size\":18446744073709551616")), "a number too large"},
      {Listing("/r", File("a", ",\"modified\":\"2026-02-30T00:00:00Z\"")),
       "\"modified\" is not a time"},
      {Listing("/r", "{\"type\":\"thing\",\"name\":\"a\"}"), "an entry of unknown type \"thing\""},
      {Listing("/r", "{\"type\":\"file\",\"name\":\"a\",\"contents\":[]}"),
       "a file with \"contents\""},
      {Listing("/r", "{\"type\":\"directory\",\"name\":\"a\"}"),
       "a directory without \"contents\""},
      {Listing("/r", "{\"name\":\"a\"}"), "an entry without a \"type\""},
      {good.substr(0, good.size() / 2), "not a snapshot:"},
      {"[{\"type\":\"directory\",\"name\":\"/r\",\"contents\":[]}]", "the report after the root"},
      {good + "x", "more after the end of the document: 'x'"},
      {Listing("/r", File("a\x01")), "a control character inside a string"},
      {Listing("/r", File(std::string(5000, 'n'))), "a string longer than"},
      {Nested(100000), "folders nested deeper than 16384 levels"},
  };
  for (const Case& c : cases) {
    // The good side holds two files, so a bad side that happened to parse could not compare equal
    // to it and pass unnoticed.
    Write(work.path("bad.json"), c.bytes);
    Write(work.path("good.json"), full);
    for (const bool badFirst : {true, false}) {
      const Outcome o = badFirst ? Compare(work, work.path("bad.json"), work.path("good.json"))
                                 : Compare(work, work.path("good.json"), work.path("bad.json"));
      const std::string where = c.reason + (badFirst ? " (first)" : " (second)");
      EXPECT_EQ(o.status, 2) << where;
      // The message begins with the path of the refused file, whichever side it was given on.
      EXPECT_TRUE(o.err.starts_with(work.path("bad.json") + ": ")) << where << "\n" << o.err;
      EXPECT_NE(o.err.find(c.reason), std::string::npos) << where << "\n" << o.err;
      EXPECT_EQ(o.text, "") << where;  // no report, not a partial one
    }
  }
  const Outcome missing = Compare(work, work.path("none.json"), work.path("good.json"));
  EXPECT_EQ(missing.status, 2);
  // A file that cannot be opened is refused in the same way, and the message ends with the
  // system's own error text.
  EXPECT_EQ(missing.err, work.path("none.json") + ": cannot be read: No such file or directory\n");
}

TEST(CompareSnapshots, AnOlderSnapshotWithoutAVersionAndOneOfThisVersionAreRead) {
  TempTree work;
  // a.json has no version key. b.json declares version 1 and carries an unknown key whose nested
  // value includes a string holding "]}", which must not be taken as closing the entry.
  Write(work.path("a.json"), Listing("/r", File("a")));
  // Keys a later writer may add are passed over, whatever their values hold.
  Write(work.path("b.json"),
        Listing("/r", File("a", ",\"x\":{\"k\":[1,-2.5e3,{\"n\":null}],\"t\":true,\"s\":\"]}\"}"),
                ",\"snapshot_version\":1"));
  // Status 0 shows that both files were read and found to hold the same entries.
  EXPECT_EQ(Compare(work, work.path("a.json"), work.path("b.json")).status, 0);
}

long PeakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  // On Linux, ru_maxrss is the process's peak resident size in kibibytes. It only ever grows, so a
  // difference between two readings bounds what was newly used.
  return usage.ru_maxrss;
}

// Bytes streamed through a FIFO, so the test writes no large file: `head`, then `count` times
// `chunk`.
void Stream(const std::string& fifo, const std::string& head, const std::string& chunk,
            std::size_t count) {
  // Opening a FIFO for writing blocks until a reader opens it.
  const int fd = ::open(fifo.c_str(), O_WRONLY);
  if (fd < 0) return;
  // Writing stops at the first short or failed write, which happens once the reader has refused
  // the input and closed its end.
  bool ok = ::write(fd, head.data(), head.size()) == static_cast<ssize_t>(head.size());
  for (std::size_t i = 0; ok && i < count; ++i) {
    ok = ::write(fd, chunk.data(), chunk.size()) == static_cast<ssize_t>(chunk.size());
  }
  ::close(fd);
}

TEST(CompareSnapshots, EndlessWhitespaceAndEndlessStringsTakeNoMemory) {
  TempTree work;
  // With SIGPIPE ignored, a write after the reader has closed fails with an error instead of
  // ending the test process.
  std::signal(SIGPIPE, SIG_IGN);  // the reader leaves a string that never ends early
  Write(work.path("good.json"), Listing("/r", File("a")));
  const std::string fifo = work.path("fifo");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string mib(1 << 20, ' ');
  struct Case {
    std::string head, chunk, reason;
  };
  // In the three cases, whitespace runs on forever after the opening bracket, the root's name
  // never ends, and an unknown key's string value never ends.
  const Case cases[] = {
      {"[", std::string(1 << 20, ' '), "expected the root folder's object, found the end"},
      {"[{\"type\":\"directory\",\"name\":\"", std::string(1 << 20, 'a'), "a string longer than"},
      {"[{\"type\":\"directory\",\"name\":\"/r\",\"x\":\"", std::string(1 << 20, ' '),
       "a string longer than"},
  };
  for (const Case& c : cases) {
    const long before = PeakKiB();
    // 1024 chunks of 1 MiB stream through the FIFO while Compare reads from the other end.
    std::thread writer(Stream, fifo, c.head, c.chunk, 1024);  // a GiB
    const Outcome o = Compare(work, fifo, work.path("good.json"));
    writer.join();
    EXPECT_EQ(o.status, 2) << c.reason;
    EXPECT_NE(o.err.find(c.reason), std::string::npos) << o.err;
    // 16 * 1024 KiB is 16 MiB of growth at most, so the reader must skip or refuse the input as it
    // streams rather than hold it.
    EXPECT_LT(PeakKiB() - before, 16 * 1024) << c.reason;  // far below the GiB streamed
  }
}

// A folder a side could not read is not compared below (its entries are unknown there), and
// that is trouble: named on standard error, status 2, the rest reported all the same.
TEST(CompareSnapshots, AFolderEitherSideCouldNotReadIsNamedAndNotCompared) {
  TempTree work;
  // The same folder is unread on one side, marked by an error and empty contents, and read on the
  // other, where it holds one file.
  const std::string unread =
      "{\"type\":\"directory\",\"name\":\"locked\",\"error\":\"File access "
      "denied\",\"contents\":[]}";
  const std::string read = "{\"type\":\"directory\",\"name\":\"locked\",\"contents\":[" +
                           File("inside", ",\"size\":1") + "]}";
  Write(work.path("a.json"), Listing("/r", File("new", ",\"size\":1") + "," + read));
  Write(work.path("b.json"), Listing("/r", unread));
  // Both orders are checked. The file new reads as removed when the unread side comes later and as
  // added when it comes first. inside is never reported, because locked is not compared below.
  for (const bool unreadLater : {true, false}) {
    const Outcome o = unreadLater ? Compare(work, work.path("a.json"), work.path("b.json"))
                                  : Compare(work, work.path("b.json"), work.path("a.json"));
    EXPECT_EQ(o.status, 2);
    EXPECT_EQ(o.err, "not compared: /r/locked: a side could not read it\n");
    EXPECT_EQ(o.text, unreadLater ? "/r\r\n|+-new(1b)\r\n0 added, 1 removed, 0 changed (+0b, -1b); "
                                    "1 folder not compared\r\n"
                                  : "/r\r\n|++new(1b)\r\n1 added, 0 removed, 0 changed (+1b, -0b); "
                                    "1 folder not compared\r\n");
  }
}

TEST(IsoTime, WrittenAndReadInOneFormToTheSecond) {
  const std::pair<std::int64_t, std::string> cases[] = {
      {0, "1970-01-01T00:00:00Z"},
      {951782400, "2000-02-29T00:00:00Z"},
      {1797510745, "2026-12-17T12:32:25Z"},
      {-1, "1969-12-31T23:59:59Z"},
      {253402300799, "9999-12-31T23:59:59Z"},
  };
  // Each time must be written in exactly this text and read back to the same count of seconds.
  for (const auto& [seconds, text] : cases) {
    std::string out;
    lister::AppendListingTime(out, seconds);
    EXPECT_EQ(out, text);
    EXPECT_EQ(lister::ParseIsoTime(text), seconds) << text;
  }
  // A file dated past the years of four digits is written as the nearest that reads back.
  for (const auto& [seconds, text] :
       {std::pair<std::int64_t, std::string>{253402300800 * 4, "9999-12-31T23:59:59Z"},
        {-62167219201 * 3, "0000-01-01T00:00:00Z"}}) {
    std::string out;
    lister::AppendListingTime(out, seconds);
    EXPECT_EQ(out, text);
    // A clamped time must still parse, so that a snapshot written with it can be read again.
    EXPECT_TRUE(lister::ParseIsoTime(out));
  }
  // Refused forms: a space instead of T, a missing Z, a fraction of a second, month 13, a leap day
  // in a year without one, hour 24, a sign in place of the year's first digit, and the empty
  // string.
  for (const char* bad : {"2026-12-17 12:32:25Z", "2026-12-17T12:32:25", "2026-12-17T12:32:25.5Z",
                          "2026-13-01T00:00:00Z", "2025-02-29T00:00:00Z", "2026-12-17T24:00:00Z",
                          "+026-12-17T12:32:25Z", ""}) {
    EXPECT_EQ(lister::ParseIsoTime(bad), std::nullopt) << bad;
  }
}

// Found bad while the folder is walked: the walk stops, and no report is left.
TEST(CompareSnapshots, ASnapshotFoundBadDuringTheWalkStopsItWithoutAReport) {
  TempTree work, tree;
  tree.file("a", "1").file("b", "2").file("sub/c", "3");
  // The top level of the snapshot is in order, but inside sub the file d comes before c. So the
  // walk gets as far as sub before the bad order is found.
  Write(work.path("bad.json"),
        Listing(tree.root(), File("a", ",\"size\":1") + "," + File("b", ",\"size\":2") + "," +
                                 "{\"type\":\"directory\",\"name\":\"sub\",\"contents\":[" +
                                 File("d") + "," + File("c") + "]}"));
  const Outcome o = Compare(work, work.path("bad.json"), tree.root());
  EXPECT_EQ(o.status, 2);
  // The folder in the message is the walked path of sub, and the message adds a hint about where
  // such a snapshot can come from.
  EXPECT_EQ(o.err, work.path("bad.json") + ": not in the order of a listing: in folder \"" +
                       tree.path("sub") +
                       "\", \"c\" comes after \"d\" (an older version's snapshot, or edited)\n");
  EXPECT_EQ(o.text, "");
  EXPECT_EQ(o.json, "");
}

// The same from a folder the walk cannot enter (through the fault seam: the tests run as root).
TEST_F(CompareTest, AFolderTheWalkCannotEnterIsNamedAndNotCompared) {
  const std::string keep = tree.path("r/keep");
  // The fault callback returns EACCES for opening keep and 0, meaning no fault, for every other
  // operation and path.
  platform::ScopedFault fault([&](platform::Op op, std::string_view path) {
    return op == platform::Op::OpenFolder && path == keep ? EACCES : 0;
  });
  const Outcome o = Compare(work, work.path("after.json"), tree.path("r"));
  EXPECT_EQ(o.status, 2);
  EXPECT_EQ(o.err, "not compared: " + keep + ": a side could not read it\n");
  // Apart from keep, the folder matches the after snapshot. So the report shows no change but
  // still counts the folder that was not compared, and the status is 2.
  EXPECT_EQ(o.text, tree.path("r") + "\r\nno change; 1 folder not compared\r\n");
}

}  // namespace
