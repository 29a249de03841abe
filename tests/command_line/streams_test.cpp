// Both programs as a user runs them: a bad root, "-" and "--", two outputs on one stream, and
// standard output on a file, a pipe and a full device (a private node, never the system's).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>

#include "tests/support/temp_tree.h"

extern char** environ;

namespace {

using testing_support::ReadFile;
using testing_support::TempTree;

enum class Out { File, Pipe, Full };

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs `program` with `args` in folder `cwd`, standard output on `out`, no display.
Outcome Start(const TempTree& t, const std::string& program, const std::vector<std::string>& args,
              Out out, const std::string& argv0 = {}) {
  std::vector<std::string> all{argv0.empty() ? program : argv0};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string_view v(*e);
    if (!v.starts_with("DISPLAY=") && !v.starts_with("WAYLAND_DISPLAY=") &&
        !v.starts_with("QT_QPA_PLATFORM="))
      env.emplace_back(v);
  }
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  int pipeFds[2] = {-1, -1};
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addchdir_np(&files, t.root().c_str());
  if (out == Out::Pipe) {
    EXPECT_EQ(pipe(pipeFds), 0);
    posix_spawn_file_actions_adddup2(&files, pipeFds[1], 1);
    posix_spawn_file_actions_addclose(&files, pipeFds[0]);
    posix_spawn_file_actions_addclose(&files, pipeFds[1]);
  } else {
    const std::string path = out == Out::Full ? t.path("dev/full") : t.path("run.out");
    posix_spawn_file_actions_addopen(&files, 1, path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  posix_spawn_file_actions_addopen(&files, 2, t.path("run.err").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  Outcome run;
  const int spawned = posix_spawn(&pid, program.c_str(), &files, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&files);
  if (out == Out::Pipe) {
    close(pipeFds[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) run.out.append(buffer, n);
    close(pipeFds[0]);
  }
  if (spawned != 0) return run;
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  if (out == Out::File) run.out = ReadFile(t.path("run.out"));
  run.err = ReadFile(t.path("run.err"));
  return run;
}

class Streams : public testing::Test {
 protected:
  void SetUp() override {
    t.file("r/a.txt", "12").file("r/sub/b.txt").file("-x/c.txt").file("f.txt").folder("o");
    t.folder("dev");
    ASSERT_EQ(mknod(t.path("dev/full").c_str(), S_IFCHR | 0666, makedev(1, 7)), 0)
        << std::strerror(errno);
  }
  // The files the programs left in o/, by name.
  std::string Made() {
    std::string names;
    for (const char* name : {"o/t.txt", "o/t.xml", "o/t.json", "o/l.txt"}) {
      if (access(t.path(name).c_str(), F_OK) == 0) names += std::string(name) + " ";
    }
    return names;
  }
  TempTree t;
};

const std::string kFull = std::strerror(ENOSPC);

struct Case {
  std::string program;  // RAMIVUE_BINARY or KESTRIN_BINARY
  std::vector<std::string> args;
  Out out;
  int status;
  // Standard output: exactly these bytes, or the output of `sameOutAs` run to a file.
  std::string stdOut;
  std::vector<std::string> sameOutAs;
  std::string stdErr;  // exactly; "*" for anything that starts with the program's name
  std::string made;    // the files of o/ afterwards
};

TEST_F(Streams, EachProgramWithEachStreamCase) {
  const std::string R = RAMIVUE_BINARY, K = KESTRIN_BINARY;
  const std::string kList = "a\r\n\r\n\r\n\r\n\t\t提取的文件名总数为：1\r\n";
  const std::string kDashList = "c\r\n\r\n\r\n\r\n\t\t提取的文件名总数为：1\r\n";
  const Case cases[] = {
      // A root that does not exist or is not a folder: its reason, 2, and nothing made.
      {R,
       {"--print", "missing", "--output", "o/t.txt"},
       Out::File,
       2,
       "",
       {},
       "ramivue: missing: No such file or directory\n",
       ""},
      {R,
       {"--print", "f.txt", "--xml", "o/t.xml"},
       Out::Pipe,
       2,
       "",
       {},
       "ramivue: f.txt: Not a directory\n",
       ""},
      {R, {"--print", "f.txt/x"}, Out::Full, 2, "", {}, "ramivue: f.txt/x: Not a directory\n", ""},
      {K,
       {"--extract", "missing", "--output", "o/l.txt"},
       Out::File,
       2,
       "",
       {},
       "kestrin: missing: No such file or directory\n",
       ""},
      {K, {"--extract", "f.txt"}, Out::Pipe, 2, "", {}, "kestrin: f.txt: Not a directory\n", ""},
      // "-" is standard output, for every output option.
      {R, {"--print", "r", "--output", "-"}, Out::Pipe, 0, "", {"--print", "r"}, "", ""},
      {R,
       {"--print", "r", "--output", "o/t.txt", "--xml", "-"},
       Out::File,
       0,
       "",
       {"--print", "r", "--output", "o/t.txt", "--xml", "/dev/stdout"},
       "",
       "o/t.txt "},
      {R,
       {"--print", "r", "--output", "o/t.txt", "--json", "-"},
       Out::Pipe,
       0,
       "",
       {"--print", "r", "--output", "o/t.txt", "--json", "/dev/stdout"},
       "",
       "o/t.txt "},
      {R,
       {"--print", "r", "--output", "o/t.txt", "--html", "-"},
       Out::Pipe,
       0,
       "",
       {"--print", "r", "--output", "o/t.txt", "--html", "/dev/stdout"},
       "",
       "o/t.txt "},
      {K, {"--extract", "r"}, Out::Pipe, 0, kList, {}, "", ""},
      {K, {"--extract", "r", "--output", "-"}, Out::File, 0, kList, {}, "", ""},
      {K, {"--extract", "r", "--output", "/dev/stdout"}, Out::Pipe, 0, kList, {}, "", ""},
      // "--" ends the options: a folder named "-x".
      {R, {"--", "-x"}, Out::File, 0, "", {"--print=-x"}, "", ""},
      {K, {"--", "-x"}, Out::Pipe, 0, kDashList, {}, "", ""},
      {K, {"--", "-x", "-y"}, Out::File, 2, "", {}, "*", ""},
      // Two outputs on one stream are refused before anything is made.
      {R,
       {"--print", "r", "--json", "-"},
       Out::Pipe,
       2,
       "",
       {},
       "ramivue: the text tree and --json both write to standard output\n",
       ""},
      {R,
       {"--print", "r", "--xml", "/dev/stdout", "--json", "o/t.json"},
       Out::File,
       2,
       "",
       {},
       "ramivue: the text tree and --xml both write to standard output\n",
       ""},
      {R,
       {"--print", "r", "--xml", "/dev/fd/1", "--output", "o/t.txt"},
       Out::Pipe,
       0,
       "",
       {"--print", "r", "--xml", "/dev/stdout", "--output", "o/t.txt"},
       "",
       "o/t.txt "},
      {R,
       {"--print", "r", "--output", "o/t.txt", "--html", "-", "--xml", "/dev/fd/1"},
       Out::Pipe,
       2,
       "",
       {},
       "ramivue: --xml and --html both write to standard output\n",
       ""},
      // The file standard output was sent to is standard output too.
      {R,
       {"--print", "r", "--xml", "run.out"},
       Out::File,
       2,
       "",
       {},
       "ramivue: the text tree and --xml both write to standard output\n",
       ""},
      {R, {"--print", "r", "--output", "run.out"}, Out::File, 0, "", {"--print", "r"}, "", ""},
      {R,
       {"--print", "r", "--output", "o/t.txt", "--json", "o/./t.txt"},
       Out::File,
       2,
       "",
       {},
       "ramivue: --output and --json name the same file: o/./t.txt\n",
       ""},
      // A full device: the write is named as what failed, with the system's reason.
      {R,
       {"--print", "r"},
       Out::Full,
       1,
       "",
       {},
       "ramivue: cannot write standard output: " + kFull + "\n",
       ""},
      {R,
       {"--print", "r", "--output", "o/t.txt", "--json", "dev/full"},
       Out::File,
       1,
       "",
       {},
       "ramivue: cannot write dev/full: " + kFull + "\n",
       "o/t.txt "},
      {K,
       {"--extract", "r"},
       Out::Full,
       1,
       "",
       {},
       "kestrin: cannot write standard output (the list is incomplete): " + kFull + "\n",
       ""},
      {K,
       {"--extract", "r", "--output", "dev/full"},
       Out::File,
       1,
       "",
       {},
       "kestrin: cannot write dev/full (the list is incomplete): " + kFull + "\n",
       ""},
      {R, {"--help"}, Out::Full, 1, "", {}, "", ""},
      {R, {"--version"}, Out::Full, 1, "", {}, "", ""},
      {K, {"--help"}, Out::Full, 1, "", {}, "", ""},
      {K, {"--version"}, Out::Full, 1, "", {}, "", ""},
  };
  for (const auto& c : cases) {
    std::string label = c.program.substr(c.program.rfind('/') + 1);
    for (const auto& a : c.args) label += " " + a;
    SCOPED_TRACE(label);
    std::string expectedOut = c.stdOut;
    if (!c.sameOutAs.empty()) {
      const Outcome reference = Start(t, c.program, c.sameOutAs, Out::File);
      ASSERT_EQ(reference.status, 0) << reference.err;
      expectedOut = reference.out;
      ASSERT_FALSE(expectedOut.empty());
    }
    for (const char* name : {"o/t.txt", "o/t.xml", "o/t.json", "o/l.txt"})
      unlink(t.path(name).c_str());
    const Outcome run = Start(t, c.program, c.args, c.out);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.out != Out::Full) {
      EXPECT_EQ(run.out, expectedOut);
    }
    if (c.stdErr == "*") {
      EXPECT_EQ(run.err.rfind(label.substr(0, label.find(' ')) + ": ", 0), 0u) << run.err;
    } else {
      EXPECT_EQ(run.err, c.stdErr);
    }
    EXPECT_EQ(Made(), c.made);
  }
}

// The name the program was called by is shown with the control-character rule, so it cannot
// send a terminal its own commands.
TEST_F(Streams, TheProgramsNameIsShownReadable) {
  const std::string evil = "/tmp/k\x1b]0;owned\x07";
  const Outcome kestrin = Start(t, KESTRIN_BINARY, {"--bogus"}, Out::File, evil);
  EXPECT_EQ(kestrin.status, 2);
  EXPECT_EQ(kestrin.err.rfind("k?]0;owned?: unknown argument: --bogus\nUsage: k?]0;owned? ", 0), 0u)
      << kestrin.err;
  // No display: the window's program is not started, and the message names the program.
  const Outcome window = Start(t, RAMIVUE_BINARY, {}, Out::File, evil);
  EXPECT_EQ(window.status, 1);
  EXPECT_EQ(window.err.rfind("k?]0;owned?: the window needs a display", 0), 0u) << window.err;
  EXPECT_EQ(window.err.find('\x1b'), std::string::npos) << window.err;
}

}  // namespace
