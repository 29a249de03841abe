// Git's ignore rules against git itself: a table of patterns asked of `git check-ignore`, and a
// repository with nested ignore files whose unignored files must be exactly those
// `git ls-files --others --exclude-standard` lists.
#include "platform/ignore_rules.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "platform/ignore_files.h"
#include "platform/paths.h"
#include "tests/support/temp_tree.h"

namespace {

namespace fs = std::filesystem;
using platform::IgnoreRules;
using testing_support::TempTree;

// Git run in `repo` with no user or system configuration, so no global exclude file counts.
std::string Git(const std::string& repo, const std::string& args, int* status = nullptr) {
  // The repository path sits inside single quotes, and stderr is joined to stdout so git's
  // complaints reach the assertion messages.
  const std::string command = "cd '" + repo + "' && HOME='" + repo + "' XDG_CONFIG_HOME='" + repo +
                              "' GIT_CONFIG_NOSYSTEM=1 git " + args + " 2>&1";
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  const int rc = pclose(pipe);
  // A git killed by a signal gives status -1, which the table test rejects.
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

// The walk's view of `rel` (a path from the tree's top): left out when it or a folder above it
// is ignored, since the walk never enters an ignored folder.
bool LeftOut(const TempTree& tree, const std::string& rel) {
  // Steps through rel one name at a time: for "sub/a.o" it asks about the folder "sub", then
  // builds the rules below it and asks about "a.o" there.
  auto start = platform::IgnoreRulesAt(tree.root());
  IgnoreRules::Ptr rules = start.rules;
  std::string folder = tree.root();
  for (std::size_t from = 0;;) {
    const std::size_t slash = rel.find('/', from);
    // On the last name slash is npos, so the length is huge and substr takes the rest of rel.
    const std::string name = rel.substr(from, slash - from);
    const std::string path = platform::Join(folder, name);
    if (rules->Ignored(name, fs::is_directory(path))) return true;
    if (slash == std::string::npos) return false;
    std::vector<platform::SystemError> unread;
    // The two flags say whether the folder holds a .gitignore and a .git; unread ignore files are
    // dropped here since only the verdict matters.
    rules = platform::IgnoreRulesBelow(rules, name, path,
                                       fs::exists(platform::Join(path, ".gitignore")),
                                       fs::exists(platform::Join(path, ".git")), unread);
    folder = path;
    from = slash + 1;
  }
}

// One table row: the content of the top .gitignore, a path from the top, and whether that path is
// made as a folder.
struct Case {
  const char* gitignore;
  const char* path;
  bool folder;
};

// Lets gtest print a row as its path, with a slash for a folder, when a case fails.
void PrintTo(const Case& c, std::ostream* os) { *os << c.path << (c.folder ? "/" : ""); }

class AgainstCheckIgnore : public ::testing::TestWithParam<Case> {};

TEST_P(AgainstCheckIgnore, SameVerdictAsGit) {
  const Case& c = GetParam();
  TempTree tree;
  Git(tree.root(), "init -q");
  tree.file(".gitignore", c.gitignore);
  if (c.folder) {
    tree.folder(c.path);
  } else {
    tree.file(c.path);
  }
  int status = 0;
  // With -q, check-ignore exits 0 for ignored, 1 for not ignored, and with another code on error.
  const std::string said =
      Git(tree.root(), std::string("check-ignore -q -- '") + c.path + "'", &status);
  ASSERT_TRUE(status == 0 || status == 1) << said;
  EXPECT_EQ(LeftOut(tree, c.path), status == 0)
      << "pattern file \"" << c.gitignore << "\", path " << c.path << (c.folder ? "/" : "");
}

// The rows hold no expected answers; git decides each one. They cover anchoring with a leading
// slash, folder-only patterns, **, negation in both orders, escaped and trailing spaces, a CR
// before the newline, bracket classes, case, and a last line without a newline.
constexpr Case kCases[] = {
    {"*.o\n", "a.o", false},
    {"*.o\n", "sub/a.o", false},
    {"*.o\n", "a.oo", false},
    {"/a.o\n", "a.o", false},
    {"/a.o\n", "sub/a.o", false},
    {"build/\n", "build", false},
    {"build/\n", "build", true},
    {"build/\n", "sub/build", true},
    {"build/\n", "build/x", false},
    {"doc/*.txt\n", "doc/a.txt", false},
    {"doc/*.txt\n", "doc/x/a.txt", false},
    {"doc/*.txt\n", "sub/doc/a.txt", false},
    {"foo/bar\n", "sub/foo/bar", false},
    {"**/foo\n", "foo", false},
    {"**/foo\n", "x/y/foo", false},
    {"a/**/b\n", "a/b", false},
    {"a/**/b\n", "a/x/y/b", false},
    {"a/**/b\n", "ab/x/b", false},
    {"abc/**\n", "abc/x/y", false},
    {"abc/**\n", "abc", true},
    {"a/foo**bar\n", "a/fooxbar", false},
    {"a/foo**bar\n", "a/foo/x/bar", false},
    {"**\n", "any/thing", false},
    {"*.log\n!keep.log\n", "keep.log", false},
    {"*.log\n!keep.log\n", "x.log", false},
    {"!keep.log\n*.log\n", "keep.log", false},
    {"dir/\n!dir/keep\n", "dir/keep", false},
    {"*\n!*/\n!*.c\n", "x/y.c", false},
    {"*\n!*/\n!*.c\n", "x/y.h", false},
    {"\\#hash\n", "#hash", false},
    {"#hash\n", "#hash", false},
    {"\\!bang\n", "!bang", false},
    {"trail   \n", "trail", false},
    {"sp\\ \n", "sp ", false},
    {"sp\\  \n", "sp ", false},
    {"tab\t\n", "tab", false},
    {"crlf\r\n", "crlf", false},
    {" lead\n", " lead", false},
    {"\\*star\n", "*star", false},
    {"\\*star\n", "xstar", false},
    {"[abc]x\n", "bx", false},
    {"[!abc]x\n", "bx", false},
    {"[!abc]x\n", "dx", false},
    {"[^abc]x\n", "dx", false},
    {"[a-c]1\n", "b1", false},
    {"[a-c]1\n", "d1", false},
    {"[]a]z\n", "]z", false},
    {"[a-]z\n", "-z", false},
    {"[[:digit:]]z\n", "5z", false},
    {"[[:upper:]]z\n", "az", false},
    {"[[:bogus:]]z\n", "az", false},
    {"a[b\n", "a[b", false},
    {"\\[x]\n", "[x]", false},
    {"x[/]y\n", "x/y", false},
    {"?.c\n", "a.c", false},
    {"?.c\n", "ab.c", false},
    {"a?b\n", "a/b", false},
    {"a*\n", "ab/c", false},
    {"Case\n", "case", false},
    {"a*b/\n", "axxb", true},
    {"/\n", "x", false},
    {"\xEF\xBB\xBF"
     "bom\n",
     "bom", false},
    {"last", "last", false},
    {"trailing\\\n", "trailing\\", false},
};

// Makes one test per row of kCases.
INSTANTIATE_TEST_SUITE_P(Table, AgainstCheckIgnore, ::testing::ValuesIn(kCases));

// Every file below `root` that the rules keep, as paths from `root`, walked as the walk will:
// a folder's rules made from its parent's, an ignored folder never entered.
void Kept(const std::string& root, const std::string& rel, const IgnoreRules::Ptr& rules,
          std::set<std::string>& out) {
  for (const auto& entry : fs::directory_iterator(root + "/" + rel)) {
    const std::string name = entry.path().filename().string();
    // A link to a folder counts as a file, so it is listed but never entered.
    const bool folder = entry.is_directory() && !entry.is_symlink();
    // An ignored entry is skipped whole; for a folder that means nothing beneath it is looked at,
    // as in the walk.
    if (rules->Ignored(name, folder)) continue;
    const std::string path = rel.empty() ? name : rel + "/" + name;
    if (!folder) {
      out.insert(path);
      continue;
    }
    std::vector<platform::SystemError> unread;
    const std::string full = root + "/" + path;
    // The child's rules are built from its parent's rules and the child's own ignore files before
    // descending.
    Kept(root, path,
         platform::IgnoreRulesBelow(rules, name, full, fs::exists(full + "/.gitignore"),
                                    fs::exists(full + "/.git"), unread),
         out);
    // The tree has no unreadable ignore files, so none may be reported.
    EXPECT_TRUE(unread.empty());
  }
}

std::set<std::string> GitOthers(const std::string& folder) {
  // -z ends each path with a NUL and leaves names unquoted, so "odd name #1.txt" and "spaces/ x "
  // come back byte for byte.
  const std::string out = Git(folder, "ls-files -z --others --exclude-standard");
  std::set<std::string> files;
  // For "a\0b\0" this yields {"a", "b"}; empty output gives an empty set.
  for (std::size_t from = 0; from < out.size();) {
    const std::size_t end = out.find('\0', from);
    files.insert(out.substr(from, end - from));
    from = end + 1;
  }
  return files;
}

void NestedRepository(TempTree& tree) {
  Git(tree.root(), "init -q");
  // The exclude file, the top .gitignore and the nested ones under lib and lib/deep all take part,
  // with negations at each level and one pattern anchored to the top.
  tree.file(".git/info/exclude", "*.excluded\n!wanted.excluded\n")
      .file(".gitignore", "*.o\nbuild/\n/top-only\n!important.o\ndocs/**/draft*\n")
      .file("a.c")
      .file("a.o")
      .file("important.o")
      .file("top-only")
      .file("x.excluded")
      .file("wanted.excluded")
      .file("build/out")
      .file("lib/build/out")
      .file("lib/top-only")
      .file("lib/.gitignore", "*.c\n!keep.c\nsecret/\n/local\nimportant.o\n")
      .file("lib/a.c")
      .file("lib/keep.c")
      .file("lib/b.h")
      .file("lib/important.o")
      .file("lib/local")
      .file("lib/deep/local")
      .file("lib/secret/s")
      .file("lib/deep/secret")
      .file("lib/deep/.gitignore", "!*.c\n*.h\n")
      .file("lib/deep/x.c")
      .file("lib/deep/y.h")
      .file("docs/a/b/draft1")
      .file("docs/draft2")
      .file("docs/a/final")
      .file("odd name #1.txt")
      .file("spaces/ x ");
}

TEST(IgnoreRulesRepository, KeepsExactlyWhatGitListsAsOthers) {
  TempTree tree;
  NestedRepository(tree);
  const auto start = platform::IgnoreRulesAt(tree.root());
  EXPECT_TRUE(start.unread.empty());
  std::set<std::string> kept;
  Kept(tree.root(), "", start.rules, kept);
  // Comparing whole sets catches both files wrongly kept and files wrongly dropped; the size check
  // keeps the comparison from passing on two near-empty sets.
  EXPECT_EQ(kept, GitOthers(tree.root()));
  EXPECT_GT(kept.size(), 10u);
}

TEST(IgnoreRulesRepository, AWalkFromASubfolderTakesTheRulesAboveIt) {
  TempTree tree;
  NestedRepository(tree);
  const std::string lib = tree.path("lib");
  // Starting in lib, the rules above it, from the exclude file and the top .gitignore, still
  // apply.
  const auto start = platform::IgnoreRulesAt(lib);
  std::set<std::string> kept;
  Kept(lib, "", start.rules, kept);
  EXPECT_EQ(kept, GitOthers(lib));
  EXPECT_EQ(kept.count("top-only"), 1u);  // "/top-only" is anchored at the top
  // lib/build/out is ignored by the top "build/" pattern, which matches a folder at any depth.
  EXPECT_EQ(kept.count("build/out"), 0u);
}

TEST(IgnoreRulesRepository, OutsideARepositoryTheRootsOwnFileCounts) {
  TempTree tree;
  tree.file(".gitignore", "*.tmp\n").file("a.tmp").file("b");
  const auto start = platform::IgnoreRulesAt(tree.root());
  // Without git init there is no exclude file, yet the root's own .gitignore applies.
  EXPECT_TRUE(start.rules->Ignored("a.tmp", false));
  EXPECT_FALSE(start.rules->Ignored("b", false));
  // A .git folder is ignored even outside a repository.
  EXPECT_TRUE(start.rules->Ignored(".git", true));
}

TEST(IgnoreRulesRepository, AnIgnoreFileThatCannotBeReadIsNamedAndTheRestApply) {
  TempTree tree;
  Git(tree.root(), "init -q");
  // Making .gitignore a folder is what makes it unreadable, while the exclude file stays readable.
  tree.file(".git/info/exclude", "*.x\n").folder(".gitignore");
  const auto start = platform::IgnoreRulesAt(tree.root());
  ASSERT_EQ(start.unread.size(), 1u);
  EXPECT_EQ(start.unread[0].path(), tree.path(".gitignore"));
  // The failure is reported by path while the exclude file's rules still hold.
  EXPECT_TRUE(start.rules->Ignored("a.x", false));

  tree.folder("sub/.gitignore");
  std::vector<platform::SystemError> unread;
  const auto below =
      platform::IgnoreRulesBelow(start.rules, "sub", tree.path("sub"), true, false, unread);
  ASSERT_EQ(unread.size(), 1u);
  EXPECT_EQ(unread[0].path(), tree.path("sub/.gitignore"));
  // b.x is ignored through the rules inherited from the top.
  EXPECT_TRUE(below->Ignored("b.x", false));
}

}  // namespace
