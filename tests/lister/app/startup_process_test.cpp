// The real program started as a user who may write nowhere it would keep its files: the
// executable in a folder of root's, no home folder. The window must open all the same, with the
// message that says why the stylesheet could not be made.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "lister/core/caption.h"
#include "tests/support/temp_tree.h"
#include "tests/support/unprivileged.h"

namespace {

using testing_support::ReadFile;
using testing_support::TempTree;

// An Xvfb display of its own, without access control files, so that nobody may use it too.
class Display {
 public:
  /// Xvfb's messages go to the file `messages`.
  explicit Display(const std::string& messages) {
    int fds[2];
    if (pipe(fds) != 0) return;
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args = {"Xvfb", "-displayfd",   fd,          "-screen",
                                     "0",    "1280x1024x24", "-nolisten", "tcp"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 2, messages.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    if (posix_spawnp(&pid_, "Xvfb", &files, nullptr, argv.data(), environ) != 0) pid_ = 0;
    posix_spawn_file_actions_destroy(&files);
    close(fds[1]);
    std::string number;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    close(fds[0]);
    if (!number.empty()) name_ = ":" + number;
  }
  ~Display() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& name() const { return name_; }

 private:
  pid_t pid_ = 0;
  std::string name_;
};

// What `command` prints, run by the shell.
std::string Output(const std::string& command) {
  std::string text;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
    pclose(pipe);
  }
  return text;
}

// True when `command`, run by the shell, succeeds; what it says is dropped.
bool Succeeds(const std::string& command) {
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return false;
  char buffer[4096];
  while (fread(buffer, 1, sizeof buffer, pipe) > 0) {
  }
  return pclose(pipe) == 0;
}

// True when a window titled `title` is shown on `display` (the program makes other, unmapped
// windows of the same name too). xwininfo's complaints go to the file `sink`.
bool IsViewable(const std::string& display, const std::string& title, const std::string& sink) {
  const std::string tree =
      Output("xwininfo -display " + display + " -root -tree 2>>'" + sink + "'");
  const std::string named = "\"" + title + "\": (";
  for (std::size_t at = tree.find(named); at != std::string::npos; at = tree.find(named, at + 1)) {
    const std::size_t line = tree.rfind('\n', at) + 1;
    const std::string id =
        tree.substr(line, tree.find_first_of(' ', tree.find_first_not_of(' ', line)) - line);
    if (Output("xwininfo -display " + display + " -id " + id + " 2>>'" + sink + "'")
            .find("Map State: IsViewable") != std::string::npos) {
      return true;
    }
  }
  return false;
}

TEST(StartUp, WithoutADataFolderTheWindowOpensAndSaysWhy) {
  if (!testing_support::CanDropPrivileges()) GTEST_SKIP() << "needs root to switch to nobody";
  ASSERT_NE(access("/nonexistent", F_OK), 0);
  TempTree scratch;
  const Display display(scratch.path("xvfb.err"));
  ASSERT_FALSE(display.name().empty()) << "Xvfb did not start";
  // The display takes clients, as the unprivileged user that the program will run as.
  bool ready = false;
  for (int i = 0; i < 100 && !ready; ++i) {
    ready = Succeeds("setpriv --reuid=nobody --regid=nogroup --clear-groups xwininfo -display " +
                     display.name() + " -root");
    if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(ready) << "nobody cannot use display " << display.name();
  // A folder of root's that nobody may read but not write, holding a copy of the program.
  // The program a user runs and, beside it, the window program it starts, whose folder is the
  // one the data folder's rule looks at.
  const testing_support::ReachableCopy copy({RAMIVUE_BINARY, RAMIVUE_WINDOW_BINARY});
  ASSERT_FALSE(copy.path().empty()) << "cannot copy " << RAMIVUE_BINARY;
  const std::string folder = copy.folder(), program = copy.path();

  std::vector<std::string> args = {"setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups",
                                   program};
  std::vector<std::string> env = {"DISPLAY=" + display.name(), "HOME=/nonexistent",
                                  "PATH=/usr/bin:/bin", "QTWEBENGINE_DISABLE_SANDBOX=1",
                                  "QTWEBENGINE_CHROMIUM_FLAGS=--disable-gpu"};
  std::vector<char*> argv, envp;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  const std::string errPath = scratch.path("stderr");
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 1, scratch.path("stdout").c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&files, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawnp(&pid, "setpriv", &files, nullptr, argv.data(), envp.data()), 0);
  posix_spawn_file_actions_destroy(&files);

  // Both the window and the message over it, while the program keeps running. The wait has no
  // deadline of its own beyond the test's: a slow machine only makes it longer.
  const std::string caption = lister::WindowCaption();
  bool window = false, message = false, ended = false;
  int status = 0;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(4);
  while (!(window && message) && std::chrono::steady_clock::now() < giveUp) {
    if (waitpid(pid, &status, WNOHANG) == pid) {
      ended = true;
      break;
    }
    window = window || IsViewable(display.name(), caption, scratch.path("xwininfo.err"));
    message =
        message || IsViewable(display.name(), lister::kProgramName, scratch.path("xwininfo.err"));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  if (!ended) {
    ended = waitpid(pid, &status, WNOHANG) == pid;  // still running, as it should be
  }
  if (!ended) {
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  const std::string errors = ReadFile(errPath);
  EXPECT_FALSE(ended) << "the program ended (wait status " << status << ")"
                      << ":\n"
                      << errors;
  EXPECT_TRUE(window) << errors;
  EXPECT_TRUE(message) << errors;
  EXPECT_FALSE(std::filesystem::exists(folder + "/tree.xsl"));
}

}  // namespace
