// What the command line adds to an extraction: left-out names, a depth limit, the CSV form,
// the summary line and the system's own folder.
#include <gtest/gtest.h>

#include <sys/time.h>

#include <algorithm>
#include <cerrno>

#include <sstream>
#include <string>
#include <vector>

#include "extractor/core/command_line.h"
#include "extractor/core/csv_list.h"
#include "platform/error.h"
#include "platform/fault.h"
#include "platform/time_text.h"
#include "tests/extractor/hostile_tree.h"
#include "tests/support/file_system.h"
#include "tests/support/python_reader.h"
#include "tests/support/temp_tree.h"

namespace {

using testing_support::PythonCsv;
using testing_support::ReadFile;
using testing_support::TempTree;

struct Outcome {
  int status;
  std::string err;
};

// Parses the arguments as the real command line would and runs them, collecting the error stream;
// a parse failure stops before running, with status 2 and the parser's message, so the argument
// tests compare messages without touching disk.
Outcome Extract(std::vector<std::string> args) {
  std::vector<std::string_view> views(args.begin(), args.end());
  std::string error;
  const auto line = extractor::ParseCommandLine(views, error);
  if (!line) return {2, error};
  std::ostringstream err;
  const int status = extractor::RunCommandLine(*line, "kestrin", err);
  return {status, err.str()};
}

class ExtractListingTest : public testing::Test {
 protected:
  // k holds top files of 3 and 6 bytes, sub with deep two levels down, skip, and the hidden .hid;
  // the output goes to o, outside the listed tree.
  void SetUp() override {
    t.file("k/a.txt", "abc").file("k/b.LOG", "123456").file("k/sub/c.txt");
    t.file("k/sub/deep/d.txt").file("k/skip/e.txt").file("k/.hid/h.txt").folder("o");
  }
  TempTree t;
};

// True when `text` ends in ", " + a time such as "0.25 s" + a line end.
bool EndsWithTime(const std::string& text) {
  // Takes the text after the last ", " and needs digits, a dot, exactly two digits and " s\n": for
  // "0.25 s\n" the dot is at 1 and the size is 7, which is dot + 6. A dot at 0 means no whole part
  // and fails.
  const std::size_t comma = text.rfind(", ");
  if (comma == std::string::npos) return false;
  const std::string time = text.substr(comma + 2);
  const std::size_t dot = time.find('.');
  if (dot == 0 || dot == std::string::npos || time.size() != dot + 6) return false;
  const auto digits = [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) {
      if (time[i] < '0' || time[i] > '9') return false;
    }
    return true;
  };
  return digits(0, dot) && digits(dot + 1, dot + 3) && time.substr(dot + 3) == " s\n";
}

TEST_F(ExtractListingTest, ExclusionsAndDepthLimitPickTheLines) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> lines;
  };
  // Entries come out in name order with each folder's files listed where the folder falls (.hid,
  // a.txt, b.LOG, skip, sub). Masks match without regard to case (*.log takes b.LOG, DEEP takes
  // deep), a mask holding a slash matches nothing, and depth 1 is the top folder alone.
  const Case cases[] = {
      {{"--subfolders"}, {"a.txt", "b.LOG", "e.txt", "c.txt", "d.txt"}},
      {{"--subfolders", "--exclude", "skip"}, {"a.txt", "b.LOG", "c.txt", "d.txt"}},
      {{"--subfolders", "--exclude", "*.log", "--exclude", "DEEP"}, {"a.txt", "e.txt", "c.txt"}},
      {{"--subfolders", "--exclude=*.txt"}, {"b.LOG"}},
      {{"--subfolders", "--exclude", "sub/deep"}, {"a.txt", "b.LOG", "e.txt", "c.txt", "d.txt"}},
      {{"--subfolders", "--max-depth", "1"}, {"a.txt", "b.LOG"}},
      {{"--subfolders", "--max-depth", "2"}, {"a.txt", "b.LOG", "e.txt", "c.txt"}},
      {{"--subfolders", "--max-depth", "3", "--exclude", "s?ip"},
       {"a.txt", "b.LOG", "c.txt", "d.txt"}},
      {{"--exclude", "A*"}, {"b.LOG"}},
      {{"--subfolders", "--hidden"}, {"h.txt", "a.txt", "b.LOG", "e.txt", "c.txt", "d.txt"}},
      {{"--subfolders", "--hidden", "--exclude", ".*"},
       {"a.txt", "b.LOG", "e.txt", "c.txt", "d.txt"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--extract", t.path("k"), "--output", t.path("o/l.txt"),
                                     "--extension"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::string label;
    for (const auto& a : c.args) label += a + " ";
    const Outcome run = Extract(args);
    EXPECT_EQ(run.status, 0) << label << run.err;
    EXPECT_EQ(ReadFile(t.path("o/l.txt")), hostile::ListBytes(c.lines)) << label;
  }
}

// A field is quoted when it holds a comma, a quote, CR LF or a tab, with inner quotes doubled; say
// "hi" becomes "say ""hi""". Empty and non-ASCII fields stay bare.
TEST(ExtractCsv, FieldsAndTimesFollowTheCsvRules) {
  const std::pair<std::string, std::string> fields[] = {
      {"plain", "plain"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"", ""},
      {"中文", "中文"},
      {"x\r\ny", "\"x\r\ny\""},
      {"a\tb", "\"a\tb\""},
  };
  for (const auto& [field, written] : fields) {
    std::string out;
    extractor::AppendCsvField(out, field);
    EXPECT_EQ(out, written);
  }
  // The times cross 1970 backwards, the leap day of 2000, and the end of February 2100, which has
  // no 29th: 4102444800 is 1 January 2100, and 59 days on gives 4107542400, 1 March.
  const std::pair<std::int64_t, std::string> times[] = {
      {0, "1970-01-01T00:00:00Z"},          {-1, "1969-12-31T23:59:59Z"},
      {951782400, "2000-02-29T00:00:00Z"},  {1700000000, "2023-11-14T22:13:20Z"},
      {4102444799, "2099-12-31T23:59:59Z"}, {4107542400, "2100-03-01T00:00:00Z"},
  };
  for (const auto& [seconds, text] : times) {
    std::string out;
    platform::AppendIsoTime(out, seconds);
    EXPECT_EQ(out, text) << seconds;
  }
}

TEST_F(ExtractListingTest, CsvRecordsTakeThePlaceOfTheLinesAndTheSummary) {
  t.file("k/sub/q,\"x\".txt", "1234567");
  // Access and modification times are both set, so every record's modified column is the same ISO
  // text.
  const timeval when[2] = {{1700000000, 0}, {1700000000, 0}};
  for (const char* rel : {"k/a.txt", "k/b.LOG", "k/skip/e.txt", "k/sub/c.txt", "k/sub/deep/d.txt",
                          "k/sub/q,\"x\".txt"}) {
    ASSERT_EQ(utimes(t.path(rel).c_str(), when), 0);
  }
  // deep is excluded, so d.txt is absent; the name q,"x" checks quoting in both the name and the
  // path column, and without --extension the name column drops .txt.
  const Outcome run = Extract({"--extract", t.path("k"), "--output", t.path("o/l.csv"),
                               "--subfolders", "--csv", "--exclude", "deep"});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string k = t.path("k");
  // The tail shared by every expected record: the size's closing quote, the time, and an empty
  // path_bytes, since all these paths are valid UTF-8.
  const std::string at = "\",\"2023-11-14T22:13:20Z\",\"\"]";
  EXPECT_EQ(PythonCsv(t.path("o/l.csv")),
            "[[\"name\",\"path\",\"size\",\"modified\",\"path_bytes\"],"
            "[\"a\",\"" +
                k + "/a.txt\",\"3" + at +
                ","
                "[\"b\",\"" +
                k + "/b.LOG\",\"6" + at +
                ","
                "[\"e\",\"" +
                k + "/skip/e.txt\",\"0" + at +
                ","
                "[\"c\",\"" +
                k + "/sub/c.txt\",\"0" + at +
                ","
                "[\"q,\\\"x\\\"\",\"" +
                k + "/sub/q,\\\"x\\\".txt\",\"7" + at + "]");
  const std::string bytes = ReadFile(t.path("o/l.csv"));
  // The file opens straight with the header, with no byte-order mark since --csv-bom was not
  // given.
  EXPECT_EQ(bytes.rfind("name,path,size,modified,path_bytes\r\na,", 0), 0u);
  EXPECT_TRUE(bytes.ends_with(".txt\",7,2023-11-14T22:13:20Z,\r\n")) << bytes;  // no summary
  // The flat form has the same columns.
  EXPECT_EQ(Extract({"--extract", k, "--output", t.path("o/f.csv"), "--csv", "--full-path"}).status,
            0);
  // Without --subfolders only the two top files appear, and with --full-path the name column holds
  // the whole path without its extension.
  EXPECT_EQ(PythonCsv(t.path("o/f.csv")),
            "[[\"name\",\"path\",\"size\",\"modified\",\"path_bytes\"],"
            "[\"" +
                k + "/a\",\"" + k + "/a.txt\",\"3" + at +
                ","
                "[\"" +
                k + "/b\",\"" + k + "/b.LOG\",\"6" + at + "]");
}

TEST(ExtractCsv, TextFieldsKeepTheNameAndDisarmFormulas) {
  struct Case {
    std::string text;
    std::string neutral;  // as written by default
    std::string raw;      // with --csv-raw
    bool valid;
  };
  // By default a field starting with =, +, -, @, a tab or CR gets a leading ' and is then quoted
  // as its content needs; --csv-raw writes it unchanged. An = later in the field, or after a
  // slash, is left alone, as is a leading '. The return is false only for the case holding a byte
  // that is not UTF-8, which both forms rewrite the same way.
  const Case cases[] = {
      {"=cmd|' /C calc'!A0", "'=cmd|' /C calc'!A0", "=cmd|' /C calc'!A0", true},
      {"+1", "'+1", "+1", true},
      {"-2", "'-2", "-2", true},
      {"@SUM(A1)", "'@SUM(A1)", "@SUM(A1)", true},
      {"\tx", "\"'\tx\"", "\"\tx\"", true},
      {"\rx", "\"'\rx\"", "\"\rx\"", true},
      {"a=b", "a=b", "a=b", true},
      {"'quoted", "'quoted", "'quoted", true},
      {"=a,\"b\"", "\"'=a,\"\"b\"\"\"", "\"=a,\"\"b\"\"\"", true},
      {"l\nf", "\"l\nf\"", "\"l\nf\"", true},
      {"bad\xff", "bad\xEF\xBF\xBD", "bad\xEF\xBF\xBD", false},
      {"/r/=x", "/r/=x", "/r/=x", true},
  };
  for (const auto& c : cases) {
    std::string neutral, raw;
    EXPECT_EQ(extractor::AppendCsvText(neutral, c.text, false), c.valid) << c.text;
    extractor::AppendCsvText(raw, c.text, true);
    EXPECT_EQ(neutral, c.neutral) << c.text;
    EXPECT_EQ(raw, c.raw) << c.text;
  }
}

// A hostile tree's list, read back by Python's csv: one record per file, each naming a file
// that is there (through path_bytes when the path is not UTF-8), names exact but for the "'"
// before a formula, no field starting like a formula unless raw, and no time for a broken link.
TEST(ExtractCsvHostile, ReadsBackToTheRealFiles) {
  TempTree t;
  hostile::MakeNames(t);
  // Names that start like formulas are placed at the root beside the hostile ones.
  const std::vector<std::string> formulas = {
      "=cmd|' -C calc'!A0", "+1", "-2", "@x", "\ttab", "\rcr"};
  for (const auto& name : formulas) t.file(name);
  t.folder("o");
  // For each record after the header, prints the name's hex, whether the file exists without
  // following links (at the base64-decoded path_bytes when present, else at path), whether any
  // field starts like a formula, whether modified is filled, and whether path_bytes is; strict
  // UTF-8 reading fails the script on any invalid text.
  const std::string script =
      "import base64,csv,os,sys\n"
      "rows=list(csv.reader(open(sys.argv[1],newline=\"\",encoding=\"utf-8\",errors=\"strict\"),"
      "strict=True))\n"
      "assert rows[0]==[\"name\",\"path\",\"size\",\"modified\",\"path_bytes\"],rows[0]\n"
      "for r in rows[1:]:\n"
      "  real=base64.b64decode(r[4]) if r[4] else r[1].encode(\"utf-8\")\n"
      "  f=any(x[:1] in (\"=\",\"+\",\"-\",\"@\",\"\\t\",\"\\r\") for x in r)\n"
      "  sys.stdout.write(r[0].encode(\"utf-8\").hex()+(\" real\" if os.path.lexists(real) else "
      "\" missing\")+(\" formula\" if f else \"\")+(\" time\" if r[3] else \" notime\")+(\" "
      "bytes\" if r[4] else \"\")+\"\\n\")\n";
  const auto hex = [](const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) out.append({kDigits[c >> 4], kDigits[c & 15]});
    return out;
  };
  const auto sortedLines = [](const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      lines.push_back(text.substr(start, end - start));
    std::sort(lines.begin(), lines.end());
    return lines;
  };
  for (const bool raw : {false, true}) {
    std::vector<std::string> want;
    // The line the script should print: the ' shows in the name only when neutralised, the formula
    // mark only when raw, and the bytes mark only for the name holding bytes that are not UTF-8.
    const auto add = [&](const std::string& name, bool formula, bool time = true) {
      const std::string shown = formula && !raw ? "'" + name : name;
      want.push_back(hex(shown) + " real" + (formula && raw ? " formula" : "") +
                     (time ? " time" : " notime") + (name.starts_with("4bad") ? " bytes" : ""));
    };
    // With --extension the name column keeps the extension; inner.txt appears without its folder
    // since the column holds names alone, and the link to ".." has no record.
    for (const char* name : {"0lf\nname.txt", "1cr\rname.txt", "2tab\tname.txt", "3bell\aname.txt",
                             "4bad\xEF\xBF\xBD\xEF\xBF\xBD.txt", "5%#?.txt", "6&<>\"'.txt",
                             "9flink", "inner.txt", "报告 二〇二四.docx"}) {
      add(name, false);
    }
    add("7" + std::string(245, 'n') + ".txt", false);
    // The two links to each other and the dangling link get no time; 9flink points at a file and
    // gets one.
    for (const char* name : {"9a", "9b", "9dangling"}) add(name, false, false);
    for (const auto& name : formulas) add(name, true);
    std::sort(want.begin(), want.end());
    // o is excluded so the output folder and the list being written never show up in the list.
    std::vector<std::string> args = {"--extract",       t.path(""),     "--output",
                                     t.path("o/l.csv"), "--subfolders", "--extension",
                                     "--csv",           "--exclude",    "o"};
    if (raw) args.push_back("--csv-raw");
    const Outcome run = Extract(args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(sortedLines(testing_support::PythonScript(script, t.path("o/l.csv"))), want)
        << (raw ? "raw" : "neutralised");
  }
}

TEST_F(ExtractListingTest, CsvBomIsWrittenOnlyWhenAskedFor) {
  for (const bool bom : {false, true}) {
    std::vector<std::string> args = {"--extract", t.path("k"), "--output", t.path("o/l.csv"),
                                     "--csv"};
    if (bom) args.push_back("--csv-bom");
    ASSERT_EQ(Extract(args).status, 0);
    const std::string header = "name,path,size,modified,path_bytes\r\n";
    // With --csv-bom the UTF-8 byte-order mark comes before the header; otherwise the header is
    // the first byte.
    EXPECT_EQ(ReadFile(t.path("o/l.csv")).rfind(bom ? "\xEF\xBB\xBF" + header : header, 0), 0u);
  }
}

TEST_F(ExtractListingTest, SummaryLineCountsFoldersFilesAndFoldersNotListed) {
  struct Case {
    std::vector<std::string> args;
    std::string summary;
  };
  // Directories counted leave out the root: skip, sub and deep make 3, .hid being hidden. With
  // depth 2 and *.txt excluded only skip and sub are entered, and b.LOG is the one file. Without
  // --subfolders nothing is entered; --csv does not change the summary.
  const Case cases[] = {
      {{"--summary", "--subfolders"}, "3 directories, 5 files, 0 skipped"},
      {{"--summary", "--subfolders", "--max-depth", "2", "--exclude", "*.txt"},
       "2 directories, 1 file, 0 skipped"},
      {{"--summary"}, "0 directories, 2 files, 0 skipped"},
      {{"--summary", "--csv"}, "0 directories, 2 files, 0 skipped"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--extract", t.path("k"), "--output", t.path("o/l.txt")};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const Outcome run = Extract(args);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err.rfind(c.summary, 0), 0u) << run.err;
    EXPECT_TRUE(EndsWithTime(run.err)) << run.err;
  }
  // Without --summary nothing at all goes to the error stream.
  EXPECT_EQ(Extract({"--extract", t.path("k"), "--output", t.path("o/l.txt")}).err, "");
}

// The list is written without the folder that cannot be listed, and the status says that not
// all was listed.
TEST_F(ExtractListingTest, FolderThatCannotBeListedGivesOneAfterTheList) {
  const std::string locked = t.path("k/sub");
  // The hook makes opening sub fail with EACCES and returns 0 for every other open, so real
  // permissions are untouched.
  platform::ScopedFault fault([&](platform::Op op, std::string_view path) {
    return op == platform::Op::OpenFolder && path == locked ? EACCES : 0;
  });
  const Outcome run = Extract({"--extract", t.path("k"), "--output", t.path("o/l.txt"),
                               "--subfolders", "--extension", "--summary"});
  // Status 1 means the list was written but is not complete; the message names the folder first,
  // then the summary counts it as skipped, and sub's files are missing from the list.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(
      run.err.rfind("kestrin: cannot list " + locked + ": " + platform::SystemMessage(EACCES) +
                        "\n2 directories, 3 files, 1 skipped",
                    0),
      0u)
      << run.err;
  EXPECT_EQ(ReadFile(t.path("o/l.txt")), hostile::ListBytes({"a.txt", "b.LOG", "e.txt"}));
}

// lost+found is dropped only at the root of the mounted small disk; the one inside sub is listed,
// with --hidden given.
TEST(ExtractSystemFolder, LostAndFoundIsLeftOutOnlyAtTheRootOfAFileSystem) {
  TempTree t;
  t.folder("m").folder("o");
  testing_support::SmallDisk disk(t.path("m"), 1 << 20);
  if (!disk.mounted()) GTEST_SKIP() << disk.reason();
  t.file("m/lost+found/x.txt").file("m/sub/lost+found/y.txt").file("m/a.txt");
  const Outcome run = Extract({"--extract", t.path("m"), "--output", t.path("o/l.txt"),
                               "--subfolders", "--hidden", "--extension"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile(t.path("o/l.txt")), hostile::ListBytes({"a.txt", "y.txt"}));
}

TEST(ExtractArguments, NewOptionsRefuseBadValues) {
  // Each bad value is refused at parse time with status 2 and exactly this message, before any
  // folder is read, so "/" is never walked.
  const std::pair<std::vector<std::string>, std::string> cases[] = {
      {{"--max-depth", "0"}, "--max-depth needs a whole number from 1 on, not \"0\""},
      {{"--max-depth", "-1"}, "--max-depth needs a whole number from 1 on, not \"-1\""},
      {{"--max-depth", "2x"}, "--max-depth needs a whole number from 1 on, not \"2x\""},
      {{"--max-depth", "1", "--max-depth", "2"}, "--max-depth given twice"},
      {{"--exclude", ""}, "--exclude needs MASK, not \"\""},
      {{"--exclude"}, "--exclude needs MASK"},
      {{"--progress", "--no-progress"}, "--progress and --no-progress exclude each other"},
      {{"--csv=yes"}, "--csv takes no value"},
      {{"--csv-raw"}, "--csv-raw needs --csv"},
      {{"--csv-bom"}, "--csv-bom needs --csv"},
  };
  for (const auto& [more, reason] : cases) {
    std::vector<std::string> args = {"--extract", "/", "--output", "/l"};
    args.insert(args.end(), more.begin(), more.end());
    const Outcome run = Extract(args);
    EXPECT_EQ(run.status, 2) << reason;
    EXPECT_EQ(run.err, reason);
  }
  // --exclude may be given more than once, and its masks are kept in the order given.
  std::vector<std::string_view> twice = {"--extract", "/",   "--output",  "/l",
                                         "--exclude", "*.o", "--exclude", "tmp"};
  std::string error;
  const auto line = extractor::ParseCommandLine(twice, error);
  ASSERT_TRUE(line) << error;
  EXPECT_EQ(line->rules.exclude, (std::vector<std::string>{"*.o", "tmp"}));
}

}  // namespace
