// The real executable interrupted mid-run: SIGINT, SIGTERM and SIGHUP end it with status
// 128 + the signal's number, and the earlier outputs stay whole with nothing beside them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include "tests/support/child_process.h"
#include "tests/support/file_system.h"
#include "tests/support/temp_tree.h"

namespace {

using testing_support::Names;
using testing_support::ReadFile;
using testing_support::TempTree;
using Strings = std::vector<std::string>;

struct Case {
  const char* what;
  bool blockOnFifo;  // the document goes to a FIFO that is never read; else the text tree
                     // goes to a pipe that is never read
  std::vector<std::string> outputs;  // options and the earlier files in o/ they name
};

TEST(CommandLineSignal, InterruptedRunLeavesTheEarlierOutputsAndNothingElse) {
  TempTree t;
  // About 450 KiB of text: more than a block of output and a pipe's capacity together.
  for (int i = 0; i < 6000; ++i) t.file("r/" + std::to_string(i) + std::string(60, 'n') + ".txt");
  const Case cases[] = {
      {"text blocked", false, {"--xml", "old.xml", "--html", "old.html"}},
      {"document blocked", true, {"--output", "old.txt"}},
  };
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", signal " + std::to_string(signal));
      TempTree o;
      o.folder("out").folder("tmp");
      std::vector<std::string> args = {"--print", t.path("r")};
      Strings earlier;
      for (std::size_t i = 0; i < c.outputs.size(); i += 2) {
        o.file("out/" + c.outputs[i + 1], "earlier " + c.outputs[i + 1]);
        earlier.push_back(c.outputs[i + 1]);
        args.insert(args.end(), {c.outputs[i], o.path("out/" + c.outputs[i + 1])});
      }
      int ends[2] = {-1, -1};
      int blocked = -1;
      if (c.blockOnFifo) {
        ASSERT_EQ(mkfifo(o.path("out/fifo").c_str(), 0600), 0);
        earlier.push_back("fifo");
        blocked = open(o.path("out/fifo").c_str(), O_RDONLY | O_NONBLOCK);
        args.insert(args.end(), {"--xml", o.path("out/fifo")});
      } else {
        ASSERT_EQ(pipe(ends), 0);
        blocked = ends[0];
      }
      const int sink = open(o.path("sink").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const pid_t child = testing_support::StartChild({RAMIVUE_BINARY,
                                                       args,
                                                       c.blockOnFifo ? sink : ends[1],
                                                       sink,
                                                       {"TMPDIR=" + o.path("tmp")},
                                                       false});
      ASSERT_GT(child, 0);
      if (ends[1] >= 0) close(ends[1]);
      close(sink);
      ASSERT_TRUE(testing_support::WaitUntilPipeIsFull(blocked, child));
      kill(child, signal);
      const int status = testing_support::WaitForChild(child);
      close(blocked);
      ASSERT_TRUE(WIFEXITED(status)) << status;
      EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
      std::sort(earlier.begin(), earlier.end());
      EXPECT_EQ(Names(o.path("out")), earlier);
      for (const auto& name : earlier) {
        if (name != "fifo") {
          EXPECT_EQ(ReadFile(o.path("out/" + name)), "earlier " + name);
        }
      }
      EXPECT_EQ(Names(o.path("tmp")), Strings{});  // no scratch folder left
    }
  }
}

}  // namespace
