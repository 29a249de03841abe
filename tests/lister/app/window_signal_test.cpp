// Ramivue's window, opened as the program opens it, interrupted while Start writes tree.xml or
// while Save writes the text: SIGINT, SIGTERM and SIGHUP end it with status 128 + the signal's
// number, the earlier file stays whole, and the twin is gone. The twins have names here, as on
// file systems without unnamed files.
//
// The test runs a copy of itself as the window's program (see Drive), so that the copy's folder,
// a fresh one, is the window's data folder.
#include <gtest/gtest.h>

#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "lister/app/directory_list_box.h"
#include "lister/app/tfmain.h"
#include "lister/app/user_prompts.h"
#include "lister/app/window_main.h"
#include "lister/core/document_file.h"
#include "platform/fault.h"
#include "platform/paths.h"
#include "tests/support/child_process.h"
#include "tests/support/file_system.h"
#include "tests/support/temp_tree.h"

namespace {

using testing_support::Names;
using testing_support::ReadFile;
using testing_support::TempTree;
using Strings = std::vector<std::string>;

constexpr const char* kProgram = "ramivue-window";

class SaveTo : public UserPrompts {
 public:
  explicit SaveTo(QString path) : path_(std::move(path)) {}
  void ShowMessage(QWidget*, const QString&) override {}
  QString AskSaveFileName(QFileDialog&) override { return path_; }

 private:
  QString path_;
};

// The window's side: `start ROOT SAVE FD` presses Start on ROOT; `save ROOT SAVE FD` presses
// Start and then Save, which writes to SAVE. The first write of tree.xml (start) or of SAVE
// (save) says so on descriptor FD and never returns.
int Drive(char** argv) {
  const std::string mode = argv[2], root = argv[3], save = argv[4];
  const int ready = std::atoi(argv[5]);
  const std::string blocked =
      mode == "start" ? lister::TreeDocumentPath(platform::ExecutableFolder()) : save;
  platform::SetFaultHook([=](platform::Op op, std::string_view path) {
    if (op == platform::Op::UnnamedTwin) return EOPNOTSUPP;
    if (op == platform::Op::WriteFile && path == blocked) {
      (void)!write(ready, "r", 1);
      for (;;) pause();
    }
    return 0;
  });
  SaveTo prompts(QString::fromStdString(save));
  int qtArgc = 1;
  return RunWindow(qtArgc, argv, [&](TFMain& window) {
    window.SetPrompts(&prompts);
    window.DirectoryListBox1->SetDirectory(root);
    QTimer::singleShot(0, &window, [&window, mode] {
      window.Button2Click();
      if (mode == "save") window.Button1Click();
    });
  });
}

TEST(WindowSignal, InterruptedStartOrSaveLeavesTheEarlierFileAndNoTwin) {
  for (const std::string mode : {"start", "save"}) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
      SCOPED_TRACE(mode + ", signal " + std::to_string(signal));
      TempTree t;
      t.file("r/a.txt").file("r/sub/b.txt").folder("exe");
      t.file("exe/tree.xml", "earlier document").file("saves/saved.txt", "earlier text");
      const std::string program = t.path("exe/") + kProgram;
      std::filesystem::copy_file("/proc/self/exe", program);
      ASSERT_EQ(chmod(program.c_str(), 0755), 0);
      int ready[2];
      ASSERT_EQ(pipe(ready), 0);
      const int err = open(t.path("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const pid_t child = testing_support::StartChild(
          {program,
           {"--drive", mode, t.path("r"), t.path("saves/saved.txt"), std::to_string(ready[1])},
           err,
           err,
           {"QT_QPA_PLATFORM=offscreen", "QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu"},
           false});
      close(ready[1]);
      close(err);
      ASSERT_GT(child, 0);
      char byte = 0;
      ASSERT_EQ(read(ready[0], &byte, 1), 1) << ReadFile(t.path("stderr"));
      close(ready[0]);
      // The twin is there, beside the file it is to replace.
      const std::string folder = t.path(mode == "start" ? "exe" : "saves");
      const std::string twin = mode == "start" ? ".tree.xml.tmp-" : ".saved.txt.tmp-";
      const Strings during = Names(folder);
      EXPECT_TRUE(std::any_of(during.begin(), during.end(),
                              [&](const std::string& name) { return name.starts_with(twin); }));
      kill(child, signal);
      const int status = testing_support::WaitForChild(child);
      ASSERT_TRUE(WIFEXITED(status)) << status << "\n" << ReadFile(t.path("stderr"));
      EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
      EXPECT_EQ(Names(t.path("exe")), (Strings{kProgram, "tree.xml", "tree.xsl"}));
      EXPECT_EQ(Names(t.path("saves")), Strings{"saved.txt"});
      EXPECT_EQ(ReadFile(t.path("saves/saved.txt")), "earlier text");
      if (mode == "start") {
        EXPECT_EQ(ReadFile(t.path("exe/tree.xml")), "earlier document");
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::string_view(argv[1]) == "--drive") return Drive(argv);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
