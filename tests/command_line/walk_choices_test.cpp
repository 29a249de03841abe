// The walk's own options in both programs' command lines: --one-file-system (-x), --gitignore
// and --follow, each run in-process on a fixture and read back as the files it listed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "extractor/core/command_line.h"
#include "lister/cli/command_line.h"
#include "tests/support/python_reader.h"
#include "tests/support/temp_tree.h"

namespace {

using testing_support::TempTree;
using Files = std::set<std::string>;

// The outcome of one in-process run, with the listed files read back so both programs can be
// compared to git.
struct Ran {
  int status = -1;
  Files files;  // relative to the root, "/" between names
  std::string err;
};

// The files of Ramivue's JSON, by their paths below the root.
const char* const kJsonFiles =
    "import json,sys\n"
    "def walk(node, at):\n"
    "    for c in node.get(\"contents\", []):\n"
    "        p = at + c[\"name\"]\n"
    "        if \"contents\" in c: walk(c, p + \"/\")\n"
    "        elif c[\"type\"] == \"file\": print(p)\n"
    "walk(json.load(open(sys.argv[1]))[0], \"\")\n";

// Drops a trailing "\r" and blank lines; with a prefix, only lines starting with it are kept,
// minus the prefix, which also drops the extractor's summary line.
Files LinesOf(const std::string& text, const std::string& cutPrefix) {
  Files files;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    if (!cutPrefix.empty()) {
      if (line.rfind(cutPrefix, 0) != 0) continue;  // the summary line
      line.erase(0, cutPrefix.size());
    }
    files.insert(line);
  }
  return files;
}

// Runs the lister in-process, writing its text and JSON to `out`, and reads the listed files back
// from the JSON.
Ran Ramivue(const std::string& root, std::vector<std::string> options, const TempTree& out) {
  const std::string json = out.path("tree.json");
  const std::string errPath = out.path("ramivue.err");
  std::vector<std::string> args{"--print", root, "--output",     out.path("tree.txt"),
                                "--json",  json, "--no-progress"};
  args.insert(args.end(), options.begin(), options.end());
  std::vector<std::string_view> views(args.begin(), args.end());
  // Standard error goes to a file so the message can be read back after the run.
  const int errFd = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  Ran ran;
  ran.status = lister::CommandLineMain(views, -1, errFd);
  close(errFd);
  ran.err = testing_support::ReadFile(errPath);
  // Status 2 is a refused command line, with no JSON to read; status 1 still lists, as the
  // unreadable ignore file test expects.
  if (ran.status != 2) ran.files = LinesOf(testing_support::PythonScript(kJsonFiles, json), "");
  return ran;
}

// Runs the extractor in-process; these options make each listed line a full path including hidden
// files, so cutting "root/" gives paths comparable with the lister's.
Ran Kestrin(const std::string& root, std::vector<std::string> options, const TempTree& out) {
  const std::string list = out.path("list.txt");
  std::vector<std::string> args{"--extract",   root,           "--output",
                                list,          "--subfolders", "--full-path",
                                "--extension", "--hidden",     "--no-progress"};
  args.insert(args.end(), options.begin(), options.end());
  std::vector<std::string_view> views(args.begin(), args.end());
  std::ostringstream sink;
  std::ostringstream err;
  Ran ran;
  // Standard output goes to `sink`; the list itself is written to list.txt.
  ran.status = extractor::CommandLineMain(views, "kestrin", sink, err, -1);
  ran.err = err.str();
  if (ran.status != 2) ran.files = LinesOf(testing_support::ReadFile(list), root + "/");
  return ran;
}

// Gives everything the command printed on standard output, or "" if popen fails; with "2>&1" and
// -q, "" means git said nothing.
std::string Shell(const std::string& command) {
  std::string text;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;) text.append(buffer, n);
    pclose(p);
  }
  return text;
}

// A set is sorted, so equal text means equal files whatever order a program listed them in.
std::string Joined(const Files& files) {
  std::string text;
  for (const auto& f : files) text += f + "\n";
  return text;
}

// A repository whose ignore files use git's rules at several levels. No hidden folder but .git:
// Ramivue never walks hidden folders (Kestrin does with --hidden), so with none the two
// programs and git all look at the same files; the hidden files (.gitignore) are listed by all.
void MakeRepository(TempTree& t) {
  t.folder("repo/.git");
  // The .git folder is made first; git init -q in it must print nothing.
  ASSERT_EQ(Shell("git -C '" + t.path("repo") + "' init -q 2>&1"), "");
  // Git's own per-repository exclude file: secret.txt must vanish although no .gitignore names it.
  t.file("repo/.git/info/exclude", "secret*\n");
  // A negation (keep.log stays), a rule anchored to the top (/build/ spares src/build), a "**"
  // pattern, an escaped "#" and an escaped trailing space.
  t.file("repo/.gitignore", "*.log\n!keep.log\n/build/\nsub/**/deep.txt\n\\#hash\ntrail\\ \n");
  t.file("repo/a.txt").file("repo/b.log").file("repo/keep.log").file("repo/secret.txt");
  t.file("repo/#hash").file("repo/trail ").file("repo/build/x.txt").file("repo/src/build/y.txt");
  t.file("repo/src/.gitignore", "*.tmp\n!important.tmp\ngen/\n/only-here.txt\n");
  t.file("repo/src/c.tmp").file("repo/src/important.tmp").file("repo/src/gen/z.txt");
  t.file("repo/src/only-here.txt").file("repo/src/deeper/only-here.txt").file("repo/src/ok.c");
  t.file("repo/sub/a/deep.txt").file("repo/sub/a/b/deep.txt").file("repo/sub/a/fine.txt");
  // A deeper file re-includes deep.txt that the top rules exclude, so only a lower level's rule
  // decides.
  t.file("repo/sub/a/.gitignore", "!deep.txt\n*.o\n").file("repo/sub/a/x.o");
  t.file("repo/gen/kept.txt");  // gen/ applies below src only
  // A repository of its own below: its rules and exclude file, none of the outer ones.
  t.folder("repo/inner/.git");
  // The inner repository gets its own git init, so git treats it as a separate repository.
  ASSERT_EQ(Shell("git -C '" + t.path("repo/inner") + "' init -q 2>&1"), "");
  t.file("repo/inner/.gitignore", "*.txt\n").file("repo/inner/n.txt").file("repo/inner/n.log");
}

TEST(WalkChoices, GitignoreListsWhatGitListsInBothPrograms) {
  TempTree t;
  MakeRepository(t);
  if (HasFatalFailure()) return;
  const std::string root = t.path("repo");
  // git lists the inner repository as one entry; its own listing gives its files.
  Files git = LinesOf(Shell("git -C '" + root + "' ls-files --others --exclude-standard"), "");
  // Drops git's single entry for the inner repository, whose files are then added one by one from
  // its own listing.
  git.erase("inner/");
  for (const auto& f :
       LinesOf(Shell("git -C '" + t.path("repo/inner") + "' ls-files --others --exclude-standard"),
               "")) {
    git.insert("inner/" + f);
  }
  // Checks the fixture against git itself: the negation kept important.tmp, the inner rules left
  // n.log, and *.log hid b.log.
  ASSERT_TRUE(git.count("src/important.tmp") && git.count("inner/n.log") && !git.count("b.log"))
      << Joined(git);
  TempTree out;
  const Ran r = Ramivue(root, {"--gitignore"}, out);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Joined(r.files), Joined(git));
  const Ran k = Kestrin(root, {"--gitignore"}, out);
  EXPECT_EQ(k.status, 0) << k.err;
  EXPECT_EQ(Joined(k.files), Joined(git));
  // Without the option every file is there.
  EXPECT_TRUE(Ramivue(root, {}, out).files.count("b.log"));
  // With --hidden the extractor walks .git, and the cut prefix leaves ".git/HEAD", not
  // "repo/.git/HEAD".
  EXPECT_TRUE(Kestrin(root, {}, out).files.count("repo/.git/HEAD") == 0);
  EXPECT_TRUE(Kestrin(root, {}, out).files.count(".git/HEAD"));
}

TEST(WalkChoices, AnIgnoreFileThatCannotBeReadIsNamedAndTheRestListed) {
  TempTree t;
  t.folder("r/.git").file("r/.gitignore", "*.log\n").file("r/a.log").file("r/a.txt");
  // A folder named .gitignore: reading it as a file fails, and as a folder it holds no files to
  // list.
  t.folder("r/sub/.gitignore").file("r/sub/b.txt");  // a folder where the file should be
  const std::string root = t.path("r");
  TempTree out;
  const Ran r = Ramivue(root, {"--gitignore"}, out);
  // Status 1, not 2: the walk went on, and the top-level *.log still hid a.log.
  EXPECT_EQ(r.status, 1);
  const std::string named = "cannot read " + root + "/sub/.gitignore: ";
  // One line, whatever the system's reason.
  EXPECT_EQ(r.err.rfind("ramivue: " + named, 0), 0u) << r.err;
  // One newline: one message line and nothing more.
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(Joined(r.files), ".gitignore\na.txt\nsub/b.txt\n");
  const Ran k = Kestrin(root, {"--gitignore"}, out);
  EXPECT_EQ(k.status, 1);
  EXPECT_EQ(k.err.rfind("kestrin: " + named, 0), 0u) << k.err;
  EXPECT_EQ(std::count(k.err.begin(), k.err.end(), '\n'), 1) << k.err;
  EXPECT_EQ(Joined(k.files), ".gitignore\na.txt\nsub/b.txt\n");
}

TEST(WalkChoices, FollowEntersLinksToFoldersAndEndsOnALoop) {
  TempTree t;
  // up leads back to the root, la to a, and self to its own folder, giving a loop at two depths.
  t.file("r/a/f.txt").file("r/a/b/g.txt").link("r/a/b/up", "../..").link("r/la", "a");
  t.link("r/a/b/self", ".").file("r/z.txt");
  const std::string root = t.path("r");
  TempTree out;
  // Each real folder once per way that reaches it; a link back up is shown, not entered.
  const std::string followed = "a/b/g.txt\na/f.txt\nla/b/g.txt\nla/f.txt\nz.txt\n";
  const Ran r = Ramivue(root, {"--follow"}, out);
  EXPECT_EQ(r.status, 0) << r.err;
  // a's files come once through a and once through la; up and self are loops and are not entered.
  EXPECT_EQ(Joined(r.files), followed);
  const std::string text = testing_support::ReadFile(out.path("tree.txt"));
  // The loops still appear by name in the text tree.
  EXPECT_NE(text.find("up"), std::string::npos) << text;
  EXPECT_NE(text.find("self"), std::string::npos) << text;
  const Ran k = Kestrin(root, {"--follow"}, out);
  EXPECT_EQ(k.status, 0) << k.err;
  EXPECT_EQ(Joined(k.files), followed);
  // Without --follow no link is entered, so nothing under la is listed.
  EXPECT_EQ(Joined(Ramivue(root, {}, out).files), "a/b/g.txt\na/f.txt\nz.txt\n");
  EXPECT_EQ(Joined(Kestrin(root, {}, out).files), "a/b/g.txt\na/f.txt\nz.txt\n");
}

// A tmpfs mounted inside the fixture, unmounted again however the test ends.
struct Mounted {
  std::string at;
  bool ok = false;
  int error = 0;
  explicit Mounted(std::string path) : at(std::move(path)) {
    ok = mount("walkchoices", at.c_str(), "tmpfs", 0, "size=1m") == 0;
    // errno is read right after mount; it only matters when ok is false.
    error = errno;
  }
  ~Mounted() {
    // MNT_DETACH unmounts even if something under the mount is still open.
    if (ok) umount2(at.c_str(), MNT_DETACH);
  }
};

TEST(WalkChoices, OneFileSystemShowsAMountedFolderWithoutEnteringIt) {
  TempTree t;
  t.file("r/a.txt").folder("r/mnt").file("r/d/b.txt");
  const Mounted mounted(t.path("r/mnt"));
  if (!mounted.ok) GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(mounted.error);
  // Made after the mount so they land on the tmpfs.
  t.file("r/mnt/inside.txt").file("r/mnt/deeper/more.txt");
  const std::string root = t.path("r");
  TempTree out;
  for (const char* option : {"-x", "--one-file-system"}) {
    const Ran r = Ramivue(root, {option}, out);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Joined(r.files), "a.txt\nd/b.txt\n") << option;
    const std::string text = testing_support::ReadFile(out.path("tree.txt"));
    // The mount point itself is shown as a line of the tree, only its contents are left out.
    EXPECT_NE(text.find("mnt\r\n"), std::string::npos) << text;
    const Ran k = Kestrin(root, {option}, out);
    EXPECT_EQ(k.status, 0) << k.err;
    EXPECT_EQ(Joined(k.files), "a.txt\nd/b.txt\n") << option;
  }
  // Without the option the walk crosses into the tmpfs.
  EXPECT_EQ(Joined(Ramivue(root, {}, out).files),
            "a.txt\nd/b.txt\nmnt/deeper/more.txt\nmnt/inside.txt\n");
  EXPECT_EQ(Joined(Kestrin(root, {}, out).files),
            "a.txt\nd/b.txt\nmnt/deeper/more.txt\nmnt/inside.txt\n");
}

TEST(WalkChoices, BadUseIsOneLineAndStatus2) {
  TempTree t;
  t.file("r/a.txt");
  const std::string root = t.path("r");
  TempTree out;
  const struct {
    std::vector<std::string> options;
    std::string reason;
  } cases[] = {
      {{"-x", "-x"}, "--one-file-system given twice"},
      {{"-x", "--one-file-system"}, "--one-file-system given twice"},
      {{"--gitignore", "--gitignore"}, "--gitignore given twice"},
      {{"--follow=yes"}, "--follow takes no value"},
  };
  for (const auto& c : cases) {
    const Ran r = Ramivue(root, c.options, out);
    EXPECT_EQ(r.status, 2);
    // Only the first line is compared, so anything printed after the reason does not matter.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1), "ramivue: " + c.reason + "\n") << r.err;
    const Ran k = Kestrin(root, c.options, out);
    EXPECT_EQ(k.status, 2);
    EXPECT_EQ(k.err.substr(0, k.err.find('\n') + 1), "kestrin: " + c.reason + "\n") << k.err;
  }
}

}  // namespace
