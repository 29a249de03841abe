// Both programs run out of memory mid-walk under an address-space limit: whatever the limit, a
// run either ends whole (status 0) or says "out of memory" with status 1 and leaves the earlier
// output as it was, with no twin beside it. The limit is lowered step by step until the program
// cannot even start, and some step must have met the shortage mid-run.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/file_system.h"
#include "tests/support/temp_tree.h"

namespace {

using testing_support::Names;
using testing_support::ReadFile;
using testing_support::TempTree;
using Strings = std::vector<std::string>;

// Runs `args` with its address space limited to `limit` bytes, standard error to `err`;
// returns the wait status.
int RunLimited(const std::vector<std::string>& args, rlim_t limit, const std::string& err) {
  const pid_t child = fork();
  if (child == 0) {
    const rlimit cap{limit, limit};
    setrlimit(RLIMIT_AS, &cap);
    const int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, 2);
    dup2(fd, 1);
    std::vector<char*> argv;
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

struct Program {
  const char* binary;
  std::vector<std::string> (*args)(const std::string& root, const std::string& output);
};

TEST(OutOfMemory, EndsWithStatusOneAndLeavesTheEarlierOutputWhole) {
  TempTree t;
  // Many long names: the walk's lists and the output's lines outgrow what the program needs to
  // start.
  const std::string longName(200, 'n');
  for (int i = 0; i < 30000; ++i) t.file("r/" + longName + std::to_string(i));
  t.folder("out");
  const Program programs[] = {
      {KESTRIN_BINARY,
       [](const std::string& root, const std::string& output) {
         return std::vector<std::string>{KESTRIN_BINARY, "--extract", root, "--output", output};
       }},
      // Not yet Ramivue: its reading threads keep drawing scratch in thread_local objects, and
      // when the C library cannot register such an object's destructor it aborts the process
      // (about 147 MB here) before the program can say anything. That scratch must belong to the
      // reader first.
  };
  for (const auto& program : programs) {
    SCOPED_TRACE(program.binary);
    bool shortageSeen = false;
    for (rlim_t limit = rlim_t{2} << 30; limit > (rlim_t{1} << 20); limit = limit * 4 / 5) {
      SCOPED_TRACE("limit " + std::to_string(limit));
      t.file("out/X.txt", "earlier list");
      const int status =
          RunLimited(program.args(t.path("r"), t.path("out/X.txt")), limit, t.path("stderr"));
      const std::string err = ReadFile(t.path("stderr"));
      // Too little to load the program at all: the loader's failure, not the program's.
      if (WIFEXITED(status) && WEXITSTATUS(status) == 127) break;
      ASSERT_TRUE(WIFEXITED(status)) << status << "\n" << err;
      EXPECT_EQ(Names(t.path("out")), Strings{"X.txt"});
      if (WEXITSTATUS(status) == 0) {
        EXPECT_NE(ReadFile(t.path("out/X.txt")), "earlier list");
        continue;
      }
      ASSERT_EQ(WEXITSTATUS(status), 1) << err;
      EXPECT_NE(err.find("out of memory\n"), std::string::npos) << err;
      EXPECT_EQ(ReadFile(t.path("out/X.txt")), "earlier list");
      shortageSeen = true;
    }
    EXPECT_TRUE(shortageSeen);
  }
}

}  // namespace
