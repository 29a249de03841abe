// Ramivue's --du, --du=disk, --sort and --dirs-first from the command line: folder totals
// against a model of the walk, and the order of every folder's entries in the tree document.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "lister/core/size_text.h"
#include "platform/folder.h"
#include "platform/name_order.h"
#include "tests/lister/run_support.h"
#include "tests/support/temp_tree.h"

namespace {

namespace fs = std::filesystem;
using testing_support::Invoke;
using testing_support::ReadFile;
using testing_support::TempTree;

// Hard links across folders and levels, a sparse file, names in version and case order.
void MakeFixture(TempTree& t) {
  t.file("w/File3", "333").file("w/file10", "1").file("w/file2", "22222").sized("w/a/big", 70000);
  t.file("w/a/b/y", "0123456789").file("w/a/b/file1", "x").folder("w/B10").folder("w/c/d");
  t.file("w/c/d/deep", std::string(5000, 'q'));
  for (auto [from, to] : {std::pair{"w/a/b/y", "w/zz_link_of_y"},
                          {"w/a/b/y", "w/c/d/y2"},
                          {"w/c/d/deep", "w/a/deep2"}}) {
    ASSERT_EQ(::link(t.path(from).c_str(), t.path(to).c_str()), 0);
  }
  ASSERT_EQ(::truncate(t.path("w/c/sparse").c_str(), 0), -1);  // not there yet
  t.file("w/c/sparse");
  ASSERT_EQ(::truncate(t.path("w/c/sparse").c_str(), 10 << 20), 0);  // 10 MiB, no block written
  struct timespec times[2] = {{0, UTIME_OMIT}, {1'600'000'000, 0}};
  for (const char* rel : {"w/file2", "w/File3", "w/a", "w/c"}) {
    times[1].tv_sec += 86400;
    ASSERT_EQ(::utimensat(AT_FDCWD, t.path(rel).c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  }
}

// The model: a folder's files (in listing order) before its subfolders, each file once, where
// the walk first meets it; `disk` takes st_blocks × 512.
std::uint64_t ModelTotals(const std::string& folder, bool disk,
                          std::set<std::pair<dev_t, ino_t>>& seen,
                          std::map<std::string, std::uint64_t>& out, bool foldersFirst) {
  std::vector<std::string> files, folders;
  for (const auto& e : fs::directory_iterator(folder)) {
    (e.is_directory() && !e.is_symlink() ? folders : files).push_back(e.path().filename());
  }
  std::sort(files.begin(), files.end(), platform::ListingLess);
  std::sort(folders.begin(), folders.end(), platform::ListingLess);
  std::uint64_t total = 0;
  const auto countFiles = [&] {
    for (const auto& f : files) {
      struct stat st {};
      if (::lstat((folder + "/" + f).c_str(), &st) != 0) continue;
      if (!seen.insert({st.st_dev, st.st_ino}).second) continue;
      total += disk ? static_cast<std::uint64_t>(st.st_blocks) * 512 : st.st_size;
    }
  };
  if (!foldersFirst) countFiles();
  for (const auto& f : folders)
    total += ModelTotals(folder + "/" + f, disk, seen, out, foldersFirst);
  if (foldersFirst) countFiles();
  out[folder] = total;
  return total;
}

// Each folder's Size attribute in a tree document, by its path.
std::map<std::string, std::uint64_t> SizesInDocument(const std::string& xml) {
  std::map<std::string, std::uint64_t> sizes;
  const std::regex tag(R"re(<Tree Text="([^"]*) " Expanded="true" Size="(\d+)">)re");
  for (std::sregex_iterator it(xml.begin(), xml.end(), tag), end; it != end; ++it) {
    sizes[(*it)[1]] = std::stoull((*it)[2]);
  }
  return sizes;
}

struct Node {
  std::string path;
  bool folder;
  std::uint64_t total = 0;  // a folder's Size, when given
};

// Every folder's entries in document order, by the folder's path.
std::map<std::string, std::vector<Node>> EntriesInDocument(const std::string& xml) {
  std::map<std::string, std::vector<Node>> entries;
  std::vector<std::string> open;
  const std::regex folderTag(R"re(^<Tree Text="([^"]*) " Expanded="true"(?: Size="(\d+)")?)re");
  const std::regex fileTag(R"re(^<Tree target="_blank" URL="File://([^"]*)")re");
  std::istringstream lines(xml);
  std::smatch m;
  for (std::string line; std::getline(lines, line);) {
    if (std::regex_search(line, m, folderTag)) {
      const std::uint64_t total = m[2].matched ? std::stoull(m[2]) : 0;
      if (!open.empty()) entries[open.back()].push_back({m[1], true, total});
      open.push_back(m[1]);
      entries[m[1]];
    } else if (std::regex_search(line, m, fileTag)) {
      entries[open.back()].push_back({m[1], false});
    } else if (line.starts_with("</Tree>")) {
      open.pop_back();
    }
  }
  return entries;
}

class TotalsOrderTest : public testing::Test {
 protected:
  void SetUp() override {
    MakeFixture(t);
    root = t.path("w");
    t.folder("o");
  }
  std::string Document(std::vector<std::string> args) {
    args.insert(args.end(),
                {"--print", root, "--xml", t.path("o/tree.xml"), "--output", t.path("o/tree.txt")});
    const auto run = Invoke(t, args);
    EXPECT_EQ(run.status, 0) << run.err;
    return ReadFile(t.path("o/tree.xml"));
  }
  TempTree t;
  std::string root;
};

TEST_F(TotalsOrderTest, TotalsEqualTheModelApparentAndOnDisk) {
  for (const auto& [option, disk, foldersFirst] : {std::tuple{"--du", false, false},
                                                   {"--du=disk", true, false},
                                                   {"--du", false, true},
                                                   {"--sort=size", false, false}}) {
    SCOPED_TRACE(std::string(option) + (foldersFirst ? " --dirs-first" : ""));
    std::vector<std::string> args{option};
    if (foldersFirst) args.emplace_back("--dirs-first");
    std::set<std::pair<dev_t, ino_t>> seen;
    std::map<std::string, std::uint64_t> model;
    ModelTotals(root, disk, seen, model, foldersFirst);
    EXPECT_EQ(SizesInDocument(Document(args)), model);
  }
  // The sparse file holds nothing on disk, and its folder's total on disk is far below 10 MiB.
  std::set<std::pair<dev_t, ino_t>> seen;
  std::map<std::string, std::uint64_t> apparent, disk;
  ModelTotals(root, false, seen, apparent, false);
  seen.clear();
  ModelTotals(root, true, seen, disk, false);
  EXPECT_GE(apparent[t.path("w/c")], 10u << 20);
  EXPECT_LT(disk[t.path("w/c")], 1u << 20);
}

TEST_F(TotalsOrderTest, TotalsReachTextAndJson) {
  const auto run = Invoke(t, {"--print", root, "--du", "--json", t.path("o/t.json")});
  ASSERT_EQ(run.status, 0) << run.err;
  std::set<std::pair<dev_t, ino_t>> seen;
  std::map<std::string, std::uint64_t> model;
  ModelTotals(root, false, seen, model, false);
  // The root's line shows its total as the file lines show sizes.
  EXPECT_NE(run.out.find("/w(" + lister::FormatSize(model[root]) + ")\r\n"), std::string::npos)
      << run.out;
  const std::string json = ReadFile(t.path("o/t.json"));
  EXPECT_NE(json.find("{\"type\":\"directory\",\"name\":\"c\",\"size\":" +
                      std::to_string(model[t.path("w/c")]) + ",\"contents\":["),
            std::string::npos)
      << json;
}

TEST_F(TotalsOrderTest, EveryFolderIsInTheOrderAsked) {
  const auto mtime = [](const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mtim.tv_sec;
  };
  const auto size = [](const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_size;
  };
  const auto name = [](const Node& n) { return n.path.substr(n.path.rfind('/') + 1); };
  using Less = std::function<bool(const Node&, const Node&)>;
  const std::vector<std::pair<std::string, Less>> keys = {
      {"name",
       [&](const Node& a, const Node& b) { return platform::ListingLess(name(a), name(b)); }},
      {"version",
       [&](const Node& a, const Node& b) { return platform::VersionLess(name(a), name(b)); }},
      {"time", [&](const Node& a, const Node& b) { return mtime(a.path) > mtime(b.path); }},
      {"size",
       [&](const Node& a, const Node& b) {
         // A folder by its total.
         return (a.folder ? a.total : size(a.path)) > (b.folder ? b.total : size(b.path));
       }},
  };
  for (const auto& [key, less] : keys) {
    for (const bool foldersFirst : {false, true}) {
      SCOPED_TRACE(key + (foldersFirst ? " --dirs-first" : ""));
      std::vector<std::string> args{"--sort=" + key};
      if (foldersFirst) args.emplace_back("--dirs-first");
      const auto entries = EntriesInDocument(Document(args));
      ASSERT_EQ(entries.size(), 6u);  // every folder of the fixture
      for (const auto& [folder, list] : entries) {
        for (std::size_t i = 1; i < list.size(); ++i) {
          const Node& a = list[i - 1];
          const Node& b = list[i];
          // Files before folders as the listing shows them, folders first when asked.
          if (a.folder != b.folder) {
            EXPECT_EQ(a.folder, foldersFirst) << a.path << " then " << b.path;
            continue;
          }
          EXPECT_FALSE(less(b, a)) << a.path << " before " << b.path;
        }
      }
    }
  }
  // Natural order indeed differs from the case-blind one here.
  const auto version = EntriesInDocument(Document({"--sort=version"}))[root];
  ASSERT_GE(version.size(), 3u);
  EXPECT_EQ(name(version[0]), "file2");
  EXPECT_EQ(name(version[1]), "File3");
  EXPECT_EQ(name(version[2]), "file10");
}

TEST_F(TotalsOrderTest, BadValuesAreRefusedWithStatus2) {
  for (const auto& [args, reason] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"--sort=bogus"}, "--sort needs name, version, size or time, not \"bogus\""},
           {{"--sort"}, "--sort needs KEY"},  // at the end, no value
           {{"--du=x"}, "--du takes no value or \"disk\", not \"x\""},
           {{"--du", "--du=disk"}, "--du given twice"},
       }) {
    std::vector<std::string> all{"--print", root};
    all.insert(all.end(), args.begin(), args.end());
    const auto run = Invoke(t, all);
    EXPECT_EQ(run.status, 2) << reason;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')).substr(0, 9 + reason.size()),
              "ramivue: " + reason);
  }
  // After "--" an argument such as --du is ROOT's name, and a value is taken as it is.
  const auto run = Invoke(t, {"--mask", "--du", "--print", root});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.find('('), std::string::npos);
}

}  // namespace
