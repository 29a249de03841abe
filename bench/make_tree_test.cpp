// The tree generator's arguments: --help and -h show the usage and make nothing; a ROOT that
// looks like an option, a count that is not one, or too many arguments are refused with status
// 2 and make nothing either.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/file_system.h"
#include "tests/support/temp_tree.h"

namespace {

using testing_support::FileKind;
using testing_support::Names;
using testing_support::ReadFile;
using testing_support::TempTree;
using Strings = std::vector<std::string>;

struct Outcome {
  int status;
  std::string out, err;
};

// Runs make_tree with `args` in the folder `where`.
Outcome MakeTree(const TempTree& scratch, const std::string& where, std::vector<std::string> args) {
  const std::string out = scratch.path("stdout"), err = scratch.path("stderr");
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 1);
    dup2(open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
    if (chdir(where.c_str()) != 0) _exit(126);
    std::vector<char*> argv = {const_cast<char*>(MAKE_TREE_BINARY)};
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(MAKE_TREE_BINARY, argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadFile(out), ReadFile(err)};
}

TEST(MakeTree, HelpAndMistakesMakeNothing) {
  TempTree scratch, here;
  for (const std::string help : {"--help", "-h"}) {
    const Outcome r = MakeTree(scratch, here.root(), {help});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out.rfind("Usage: make_tree ROOT [FILES]\n", 0), 0u) << r.out;
  }
  const std::vector<std::vector<std::string>> mistakes = {
      {},
      {"--bogus"},
      {"-x"},
      {"-x", "10"},
      {"--chain"},
      {"--chain", "-x", "3"},
      {"--chain", "c"},
      {"r", "ten"},
      {"r", "1", "2"},
      {"r", "--help"},
      {"--chain", "c", "3", "4"},
      {"--flat"},
      {"--flat", "-x"},
      {"--flat", "f", "ten"},
      {"--flat", "f", "1", "2"},
      {"--flat", "f", "10000000"},
      {""},
  };
  for (const auto& args : mistakes) {
    const Outcome r = MakeTree(scratch, here.root(), args);
    EXPECT_EQ(r.status, 2) << testing::PrintToString(args);
    EXPECT_NE(r.err.find("\nUsage: make_tree ROOT [FILES]\n"), std::string::npos) << r.err;
  }
  EXPECT_EQ(Names(here.root()), Strings{});
  // A folder whose name begins with "-" is still made when written as a path.
  const Outcome r = MakeTree(scratch, here.root(), {"./-x", "3"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Names(here.root()), Strings{"-x"});
}

// The flat folder: four in five entries are empty files, the rest empty folders, named apart.
TEST(MakeTree, FlatFolder) {
  TempTree scratch, here;
  const Outcome r = MakeTree(scratch, here.root(), {"--flat", "f", "7"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string f = here.path("f");
  EXPECT_EQ(Names(f),
            (Strings{"DIR0000000", "IMG_0000001.JPG", "IMG_0000002.JPG", "IMG_0000003.JPG",
                     "IMG_0000004.JPG", "IMG_0000005.JPG", "IMG_0000006.JPG"}));
  EXPECT_EQ(FileKind(f + "/DIR0000000"), "folder");
  EXPECT_EQ(Names(f + "/DIR0000000"), Strings{});
  EXPECT_EQ(FileKind(f + "/IMG_0000006.JPG"), "file");
  EXPECT_EQ(ReadFile(f + "/IMG_0000006.JPG"), "");
}

}  // namespace
