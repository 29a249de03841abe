// What the command line adds to a run: left-out names, a depth limit, folders skipped past,
// the JSON document, the summary line and the system's own folder. Each checked in the text,
// the tree document and the JSON a real parser reads.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>

#include "lister/cli/command_line.h"
#include "lister/core/json_tree.h"
#include "lister/core/tree_run.h"
#include "platform/fault.h"
#include "tests/lister/run_support.h"
#include "tests/lister/xml_check.h"
#include "tests/support/file_system.h"
#include "tests/support/python_reader.h"
#include "tests/support/temp_tree.h"

namespace {

using testing_support::Invoke;
using testing_support::PythonJson;
using testing_support::ReadFile;
using testing_support::TempTree;

// The expected tree, one item a line: "f NAME" a file, "d NAME" a folder entered (its items
// follow, two spaces deeper), "e NAME" a folder drawn but not entered, "x NAME" one skipped.
// The lines are drawn with --vertical "|" --space "" --branch "+" --horizontal "", so a line's
// prefix is one "|" per separator of its folder's path, then "|" (folder) or "+" (file).
struct Expected {
  std::string text, xml, json;
};

Expected Render(const std::string& root, const std::vector<std::string>& items) {
  const auto separators = [](const std::string& p) {
    return static_cast<std::size_t>(std::count(p.begin(), p.end(), '/'));
  };
  Expected e;
  e.text = root + "\r\n";
  e.xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
      "<?xml-stylesheet type=\"text/xsl\" href=\"tree.xsl\"?>\r\n<TreeView>\r\n"
      "<Tree Text=\"" +
      root + " \" Expanded=\"true\"> \r\n";
  e.json = "[{\"type\":\"directory\",\"name\":\"" + root + "\",\"contents\":[";
  std::vector<std::string> folders = {root};
  std::vector<bool> first = {true};
  std::size_t directories = 0, files = 0;
  for (const auto& item : items) {
    const std::size_t depth = item.find_first_not_of(' ') / 2;
    while (folders.size() > depth + 1) {
      folders.pop_back();
      first.pop_back();
      e.xml += "</Tree>\r\n";
      e.json += "]}";
    }
    const char kind = item[depth * 2];
    const std::string name = item.substr(depth * 2 + 2);
    const std::string path = folders.back() + "/" + name;
    if (!first.back()) e.json += ",";
    first.back() = false;
    const std::string bars(separators(folders.back()), '|');
    if (kind == 'f') {
      ++files;
      e.text += bars + "+" + name + "\r\n";
      e.xml += "<Tree target=\"_blank\" URL=\"File://" + path + "\" Text=\"" + name + " \"/> \r\n";
      e.json += "{\"type\":\"file\",\"name\":\"" + name + "\"}";
      continue;
    }
    ++directories;
    e.text += bars + "|" + name + "\r\n";
    e.xml += "<Tree Text=\"" + path + " \" Expanded=\"true\"> \r\n";
    e.json += "{\"type\":\"directory\",\"name\":\"" + name + "\"";
    if (kind == 'x') e.json += ",\"error\":\"File access denied\"";
    e.json += ",\"contents\":[";
    if (kind == 'd') {
      folders.push_back(path);
      first.push_back(true);
    } else {
      e.xml += "</Tree>\r\n";
      e.json += "]}";
    }
  }
  for (; folders.size() > 1; folders.pop_back()) {
    e.xml += "</Tree>\r\n";
    e.json += "]}";
  }
  e.xml += "</Tree>\r\n</TreeView>\r\n";
  e.json += "]},{\"type\":\"report\",\"directories\":" + std::to_string(directories) +
            ",\"files\":" + std::to_string(files) + "}]";
  return e;
}

class ListingTest : public testing::Test {
 protected:
  void SetUp() override {
    t.file("w/a.txt", "abc").file("w/b.LOG", "123456").file("w/sub/c.txt");
    t.file("w/sub/deep/d.txt").file("w/skip/e.txt").file("w/.hid/h.txt").folder("o");
    root = t.path("w");
  }
  std::vector<std::string> Args(std::vector<std::string> more) const {
    std::vector<std::string> args = {"--print",      root,
                                     "--vertical",   "|",
                                     "--space",      "",
                                     "--branch",     "+",
                                     "--horizontal", "",
                                     "--output",     t.path("o/t.txt"),
                                     "--xml",        t.path("o/t.xml"),
                                     "--json",       t.path("o/t.json")};
    args.insert(args.end(), more.begin(), more.end());
    return args;
  }
  void ExpectOutputs(const Expected& e, const std::string& label) {
    EXPECT_EQ(ReadFile(t.path("o/t.txt")), e.text) << label;
    const std::string xml = ReadFile(t.path("o/t.xml"));
    EXPECT_EQ(xml, e.xml) << label;
    EXPECT_TRUE(testing_support::IsWellFormedXml(xml)) << label;
    EXPECT_EQ(PythonJson(t.path("o/t.json")), e.json) << label;
  }
  TempTree t;
  std::string root;
};

// True when `text` ends in ", " + a time such as "0.25 s" + a line end.
bool EndsWithTime(const std::string& text) {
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

TEST_F(ListingTest, ExclusionsAndDepthLimitShapeEveryOutputAlike) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> items;
  };
  const Case cases[] = {
      {{},
       {"f a.txt", "f b.LOG", "d skip", "  f e.txt", "d sub", "  f c.txt", "  d deep",
        "    f d.txt"}},
      {{"--exclude", "skip"},
       {"f a.txt", "f b.LOG", "d sub", "  f c.txt", "  d deep", "    f d.txt"}},
      // Case-insensitive, on the name alone, for files and folders at every depth.
      {{"--exclude", "*.log", "--exclude", "DEEP"},
       {"f a.txt", "d skip", "  f e.txt", "d sub", "  f c.txt"}},
      {{"--exclude=s*"}, {"f a.txt", "f b.LOG"}},
      {{"--exclude", "*.txt"}, {"f b.LOG", "d skip", "d sub", "  d deep"}},
      {{"--exclude", "sub/deep"},  // a mask never holds a path: matches nothing
       {"f a.txt", "f b.LOG", "d skip", "  f e.txt", "d sub", "  f c.txt", "  d deep",
        "    f d.txt"}},
      {{"--mask", "*.txt", "--exclude", "a*"},
       {"d skip", "  f e.txt", "d sub", "  f c.txt", "  d deep", "    f d.txt"}},
      {{"--max-depth", "1"}, {"f a.txt", "f b.LOG", "e skip", "e sub"}},
      {{"--max-depth", "2"},
       {"f a.txt", "f b.LOG", "d skip", "  f e.txt", "d sub", "  f c.txt", "  e deep"}},
      {{"--max-depth", "9"},
       {"f a.txt", "f b.LOG", "d skip", "  f e.txt", "d sub", "  f c.txt", "  d deep",
        "    f d.txt"}},
      {{"--max-depth", "1", "--exclude", "sub"}, {"f a.txt", "f b.LOG", "e skip"}},
  };
  for (const auto& c : cases) {
    std::string label;
    for (const auto& a : c.args) label += a + " ";
    const auto run = Invoke(t, Args(c.args));
    EXPECT_EQ(run.status, 0) << label << run.err;
    EXPECT_EQ(run.err, "") << label;
    ExpectOutputs(Render(root, c.items), label);
  }
}

TEST_F(ListingTest, FolderThatCannotBeEnteredIsSkippedUnlessAskedToStop) {
  const std::string locked = t.path("w/skip");
  t.file("o/t.xml", "earlier").file("o/t.json", "earlier");
  platform::ScopedFault fault([&](platform::Op op, std::string_view path) {
    return op == platform::Op::OpenFolder && path == locked ? EACCES : 0;
  });
  const auto stopped = Invoke(t, Args({"--stop-at-error"}));
  EXPECT_EQ(stopped.status, 1);
  EXPECT_EQ(stopped.err, "ramivue: " + locked + ": File access denied\n");
  EXPECT_EQ(ReadFile(t.path("o/t.xml")), "earlier");  // an abandoned run writes no document
  EXPECT_EQ(ReadFile(t.path("o/t.json")), "earlier");
  // The text tree keeps the lines drawn before the run ended, whole (they were held by the walk
  // that the abandoned run let go).
  EXPECT_EQ(ReadFile(t.path("o/t.txt")), Render(root, {"f a.txt", "f b.LOG", "e skip"}).text);

  // Going on is the default; --keep-going is still taken, and changes nothing.
  using Strings = std::vector<std::string>;
  for (const Strings& args : {Strings{}, Strings{"--keep-going"}}) {
    const auto skipped = Invoke(t, Args(args));
    EXPECT_EQ(skipped.status, 1);
    EXPECT_EQ(skipped.err, "ramivue: skipped " + locked + ": File access denied\n");
    ExpectOutputs(Render(root, {"f a.txt", "f b.LOG", "x skip", "d sub", "  f c.txt", "  d deep",
                                "    f d.txt"}),
                  args.empty() ? "" : "--keep-going");
  }
}

// The reader that runs ahead goes on past a folder it cannot enter, in step with the walk.
TEST_F(ListingTest, SkippingIsTheSameWhetherFoldersAreReadAheadOrNot) {
  const std::string locked = t.path("w/sub"), deep = t.path("w/sub/deep");
  t.file("w/sub2/f.txt").file("w/zz/g.txt");
  std::string texts[2];
  for (const auto ahead : {lister::ReadAhead::Off, lister::ReadAhead::On}) {
    platform::ScopedFault fault([&](platform::Op op, std::string_view path) {
      return op == platform::Op::OpenFolder && (path == locked || path == t.path("w/zz")) ? EACCES
                                                                                          : 0;
    });
    testing_support::CollectLines text;
    int stop = 0;
    std::vector<std::string> asked;
    lister::RunListing listing;
    listing.unreadable = [&](const std::string& path, int error) {
      asked.push_back(path + ":" + std::to_string(error));
      return lister::UnreadableFolder::Skip;
    };
    const lister::FixedRunOptions options;
    const auto outcome = lister::RunTree(root, {options, text, [] {}, stop, {}}, listing, ahead);
    EXPECT_EQ(outcome.status, lister::RunOutcome::Status::Done);
    EXPECT_EQ(asked, (std::vector<std::string>{locked + ":" + std::to_string(EACCES),
                                               t.path("w/zz") + ":" + std::to_string(EACCES)}));
    texts[ahead == lister::ReadAhead::On] = text.bytes;
  }
  EXPECT_EQ(texts[0], texts[1]);
  EXPECT_NE(texts[0].find("sub2"), std::string::npos);
  EXPECT_EQ(texts[0].find("deep"), std::string::npos);
}

TEST_F(ListingTest, StoppedRunStillWritesValidJson) {
  lister::JsonTree json(t.path("o/stopped.json"));
  testing_support::CollectLines text;
  int stop = 0, yields = 0;
  lister::RunListing listing;
  listing.events = &json;
  const lister::FixedRunOptions options;
  lister::RunTree(root,
                  {options,
                   text,
                   [&] {
                     if (++yields == 4) lister::Stop(stop);
                   },
                   stop,
                   {}},
                  listing);
  ASSERT_EQ(json.Finish(), "");
  const std::string parsed = PythonJson(t.path("o/stopped.json"));
  EXPECT_EQ(parsed.rfind("[{\"type\":\"directory\",\"name\":\"" + root + "\"", 0), 0u) << parsed;
  EXPECT_NE(parsed.find("{\"type\":\"report\",\"directories\":"), std::string::npos) << parsed;
  EXPECT_EQ(parsed.find("d.txt"), std::string::npos) << parsed;  // stopped before the end
}

TEST_F(ListingTest, JsonKeepsNamesTheTextCannotShow) {
  t.file("w/sub/bad\xff.txt").file("w/sub/line\nfeed");
  const auto run = Invoke(t, Args({"--size", "--exclude", "s?ip", "--exclude", "deep"}));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(PythonJson(t.path("o/t.json")),
            "[{\"type\":\"directory\",\"name\":\"" + root +
                "\",\"contents\":["
                "{\"type\":\"file\",\"name\":\"a.txt\",\"size\":3},"
                "{\"type\":\"file\",\"name\":\"b.LOG\",\"size\":6},"
                "{\"type\":\"directory\",\"name\":\"sub\",\"contents\":["
                "{\"type\":\"file\",\"name\":\"bad\\ufffd.txt\",\"name_bytes\":\"YmFk/y50eHQ=\","
                "\"size\":0},"
                "{\"type\":\"file\",\"name\":\"c.txt\",\"size\":0},"
                "{\"type\":\"file\",\"name\":\"line\\nfeed\",\"size\":0}]}]},"
                "{\"type\":\"report\",\"directories\":1,\"files\":5}]");
  // The text tree keeps one line per entry.
  EXPECT_NE(ReadFile(t.path("o/t.txt")).find("+line?feed(0b)\r\n"), std::string::npos);
}

// Links, a FIFO and a socket are told by their type in the JSON (a link with what it holds) and
// in the tree document's Type attribute; plain files and folders keep their items and nodes.
TEST_F(ListingTest, JsonAndDocumentTellLinksFifosAndSockets) {
  t.file("n/dir/x.txt", "abc").link("n/tofolder", "dir").link("n/tofile", "dir/x.txt");
  t.link("n/dangling", "nowhere");
  ASSERT_EQ(mkfifo(t.path("n/pipe").c_str(), 0600), 0);
  const int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string sockPath = t.path("n/sock");
  ASSERT_LT(sockPath.size(), sizeof address.sun_path);
  sockPath.copy(address.sun_path, sockPath.size());
  ASSERT_EQ(bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  close(sock);
  root = t.path("n");
  const auto run = Invoke(t, Args({"--size"}));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(PythonJson(t.path("o/t.json")),
            "[{\"type\":\"directory\",\"name\":\"" + root +
                "\",\"contents\":["
                "{\"type\":\"link\",\"name\":\"dangling\",\"target\":\"nowhere\",\"size\":0},"
                "{\"type\":\"fifo\",\"name\":\"pipe\",\"size\":0},"
                "{\"type\":\"socket\",\"name\":\"sock\",\"size\":0},"
                "{\"type\":\"link\",\"name\":\"tofile\",\"target\":\"dir/x.txt\",\"size\":3},"
                "{\"type\":\"directory\",\"name\":\"dir\",\"contents\":["
                "{\"type\":\"file\",\"name\":\"x.txt\",\"size\":3}]},"
                "{\"type\":\"link\",\"name\":\"tofolder\",\"target\":\"dir\"}]},"
                "{\"type\":\"report\",\"directories\":2,\"files\":5}]");
  const std::string xml = ReadFile(t.path("o/t.xml"));
  EXPECT_TRUE(testing_support::IsWellFormedXml(xml));
  const std::string url = "<Tree target=\"_blank\" URL=\"File://" + root + "/";
  for (const std::string& node :
       {url + "dangling\" Text=\"dangling(0b) \" Type=\"link\"/> \r\n",
        url + "pipe\" Text=\"pipe(0b) \" Type=\"fifo\"/> \r\n",
        url + "sock\" Text=\"sock(0b) \" Type=\"socket\"/> \r\n",
        url + "tofile\" Text=\"tofile(3b) \" Type=\"link\"/> \r\n",
        url + "dir/x.txt\" Text=\"x.txt(3b) \"/> \r\n",
        "<Tree Text=\"" + root + "/dir \" Expanded=\"true\"> \r\n",
        "<Tree Text=\"" + root + "/tofolder \" Expanded=\"true\" Type=\"link\"> \r\n</Tree>\r\n"}) {
    EXPECT_NE(xml.find(node), std::string::npos) << node << "\n" << xml;
  }
  // A walk in step draws the same nodes and tells the same events as one that reads ahead.
  std::string documents[2], jsons[2];
  for (const auto ahead : {lister::ReadAhead::Off, lister::ReadAhead::On}) {
    const int k = ahead == lister::ReadAhead::On;
    const std::string doc = t.path("o/d" + std::to_string(k) + ".xml");
    lister::JsonTree json(t.path("o/j" + std::to_string(k) + ".json"));
    testing_support::CollectLines text;
    int stop = 0;
    lister::RunListing listing;
    listing.events = &json;
    const lister::FixedRunOptions options;
    lister::RunTree(root, {options, text, [] {}, stop, doc}, listing, ahead);
    ASSERT_EQ(json.Finish(), "");
    documents[k] = ReadFile(doc);
    jsons[k] = ReadFile(t.path("o/j" + std::to_string(k) + ".json"));
  }
  EXPECT_EQ(documents[0], documents[1]);
  EXPECT_EQ(jsons[0], jsons[1]);
  EXPECT_NE(documents[0].find("Text=\"pipe \" Type=\"fifo\"/>"), std::string::npos) << documents[0];
  EXPECT_NE(jsons[0].find("{\"type\":\"link\",\"name\":\"tofolder\",\"target\":\"dir\"}"),
            std::string::npos)
      << jsons[0];
}

TEST_F(ListingTest, SummaryLineCountsWhatWasListed) {
  struct Case {
    std::vector<std::string> args;
    std::string summary;
  };
  const Case cases[] = {
      {{"--summary"}, "3 directories, 5 files, 9 bytes, 0 skipped,"},
      {{"--summary", "--exclude", "*.log", "--max-depth", "1"},
       "2 directories, 1 file, 3 bytes, 0 skipped,"},
      {{"--summary", "--hide-files"}, "3 directories, 0 files, 0 bytes, 0 skipped,"},
      {{}, ""},  // standard error is no terminal here
  };
  for (const auto& c : cases) {
    const auto run = Invoke(t, Args(c.args));
    EXPECT_EQ(run.status, 0);
    if (c.summary.empty()) {
      EXPECT_EQ(run.err, "");
      continue;
    }
    EXPECT_EQ(run.err.rfind(c.summary, 0), 0u) << run.err;
    EXPECT_TRUE(EndsWithTime(run.err)) << run.err;
  }
  const std::string locked = t.path("w/sub/deep");
  platform::ScopedFault fault([&](platform::Op op, std::string_view path) {
    return op == platform::Op::OpenFolder && path == locked ? EACCES : 0;
  });
  const auto run = Invoke(t, Args({"--summary", "--keep-going"}));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.rfind("ramivue: skipped " + locked +
                              ": File access denied\n"
                              "3 directories, 4 files, 9 bytes, 1 skipped,",
                          0),
            0u)
      << run.err;
}

TEST(ListingSystemFolder, LostAndFoundIsLeftOutOnlyAtTheRootOfAFileSystem) {
  TempTree t;
  t.folder("m").folder("o");
  testing_support::SmallDisk disk(t.path("m"), 1 << 20);
  if (!disk.mounted()) GTEST_SKIP() << disk.reason();
  t.file("m/lost+found/x.txt").file("m/sub/lost+found/y.txt").file("m/a.txt");
  const auto run =
      Invoke(t, {"--print", t.path("m"), "--space", "", "--vertical", "", "--branch", "",
                 "--horizontal", "", "--output", t.path("o/t.txt"), "--keep-going"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(ReadFile(t.path("o/t.txt")),
            testing_support::CrLf({t.path("m"), "a.txt", "sub", "lost+found", "y.txt"}));
}

}  // namespace
