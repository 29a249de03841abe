// Kestrin's dialog, opened as the program opens it, interrupted while Extract writes the list:
// SIGINT, SIGTERM and SIGHUP end it with status 128 + the signal's number; an earlier list stays
// whole, and the empty list the extraction created goes again.
//
// The test runs itself as the dialog's program (see Drive).
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <cstdlib>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "extractor/app/cextractordlg.h"
#include "extractor/app/dialog_main.h"
#include "extractor/core/folder_chain.h"
#include "platform/fault.h"
#include "tests/support/child_process.h"
#include "tests/support/file_system.h"
#include "tests/support/temp_tree.h"

namespace {

using testing_support::Names;
using testing_support::ReadFile;
using testing_support::TempTree;
using Strings = std::vector<std::string>;

// The dialog's side: `ROOT LIST FD` extracts the names of ROOT into LIST as Extract does once
// the file is chosen. The first write of LIST says so on descriptor FD and never returns.
int Drive(char** argv) {
  const std::string root = argv[2], list = argv[3];
  const int ready = std::atoi(argv[4]);
  platform::SetFaultHook([=](platform::Op op, std::string_view path) {
    if (op == platform::Op::UnnamedTwin) return EOPNOTSUPP;
    if (op == platform::Op::WriteFile && path == list) {
      (void)!write(ready, "r", 1);
      for (;;) pause();
    }
    return 0;
  });
  int qtArgc = 1;
  return RunDialog(qtArgc, argv, [=] {
    QTimer::singleShot(0, [=] {
      for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dlg = qobject_cast<CExtractorDlg*>(widget))
          dlg->ExtractToFile(extractor::FolderChain(root), list);
      }
    });
  });
}

TEST(DialogSignal, InterruptedExtractLeavesTheEarlierListOrNone) {
  for (const bool earlier : {false, true}) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE((earlier ? "an earlier list, signal " : "no list, signal ") +
                   std::to_string(signal));
      TempTree t;
      t.file("r/a.txt").file("r/b.txt").folder("out");
      if (earlier) t.file("out/list.txt", "earlier list");
      int ready[2];
      ASSERT_EQ(pipe(ready), 0);
      const int err = open(t.path("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const pid_t child = testing_support::StartChild(
          {"/proc/self/exe",
           {"--drive", t.path("r"), t.path("out/list.txt"), std::to_string(ready[1])},
           err,
           err,
           {"QT_QPA_PLATFORM=offscreen"},
           false});
      close(ready[1]);
      close(err);
      ASSERT_GT(child, 0);
      char byte = 0;
      ASSERT_EQ(read(ready[0], &byte, 1), 1) << ReadFile(t.path("stderr"));
      close(ready[0]);
      EXPECT_EQ(Names(t.path("out")).size(), 2u);  // the list, and its twin beside it
      kill(child, signal);
      const int status = testing_support::WaitForChild(child);
      ASSERT_TRUE(WIFEXITED(status)) << status << "\n" << ReadFile(t.path("stderr"));
      EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
      EXPECT_EQ(Names(t.path("out")), earlier ? Strings{"list.txt"} : Strings{});
      if (earlier) {
        EXPECT_EQ(ReadFile(t.path("out/list.txt")), "earlier list");
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::string_view(argv[1]) == "--drive") return Drive(argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
