/*
 * Runs a function or a program in a forked child, passes what the child writes through a pipe to
 * the caller's output callback, and ends the child when it is cancelled, runs out of time or uses
 * too much memory. In the parent, Watch polls the pipe, checks the cancel flag and the time limit
 * on every pass, and reaps the child once it closes its end. A function's child counts its own
 * memory through ChildMalloc, ChildRealloc and ChildFree into g_used and checks it against
 * g_limit. A program's child gets an address-space rlimit instead. Child kills and reaps on
 * destruction, so no parent exit path leaves the child running.
 */
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/error.h"
#include "platform/limited_child.h"

namespace platform {
namespace {

// The poll timeout sets how long a silent child can go before the cancel flag and the time limit
// are checked again.
constexpr auto kPoll = std::chrono::milliseconds(40);
// The status of a function's child that went over its memory cap; the function itself ends
// its child only with 0 or 1.
constexpr int kOverMemoryStatus = 125;
// The status of a program's child whose exec failed (the error itself comes on its own pipe).
constexpr int kNotStartedStatus = 127;

// --- In the child ---

int g_out = -1;
std::size_t g_limit = 0;  // set only in a function's child
std::size_t g_used = 0;   // that child has one thread

// Loops because write may take only part of the data. Any failure other than EINTR ends the child
// with status 1, which the parent sees as Exited with status 1.
void WriteOrExit(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t done = write(g_out, data, size);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) _exit(1);  // the parent is gone or stopped listening
    data += done;
    size -= static_cast<std::size_t>(done);
  }
}

// A g_limit of 0 means no cap. The 125 exit is turned into OverMemory by RunFunctionInChild.
void CheckUsed() {
  if (g_limit && g_used > g_limit) _exit(kOverMemoryStatus);
}

// Both kinds of child: killed with this process, and not started at all if it is already gone.
void DieWithParent(pid_t parent) {
  // The getppid check covers a parent that died before prctl took effect, since the child would
  // then already have a different parent.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(1);
}

// _exit ends the child without running the atexit handlers or static destructors it copied from
// the parent. A throw from work becomes status 1 and a normal return becomes status 0.
[[noreturn]] void RunFunction(int out, const std::function<void(const ChildOutput&)>& work,
                              std::size_t memoryBytes, pid_t parent) {
  DieWithParent(parent);
  g_out = out;
  g_limit = memoryBytes;
  g_used = 0;
  try {
    work([](std::string_view bytes) { WriteOrExit(bytes.data(), bytes.size()); });
  } catch (...) {
    _exit(1);
  }
  _exit(0);
}

// Only async-signal-safe calls: the parent may have other threads, whose locks the fork copied.
[[noreturn]] void RunProgram(int out, int report, const char* path, char* const* argv,
                             std::size_t memoryBytes, pid_t parent) {
  DieWithParent(parent);
  // The dup2 copy does not carry O_CLOEXEC, so stdout survives execv while the pipe's own
  // descriptors close.
  if (dup2(out, STDOUT_FILENO) < 0) {
    const int error = errno;
    (void)!write(report, &error, sizeof error);
    _exit(kNotStartedStatus);
  }
  if (memoryBytes) {
    // RLIMIT_AS makes the program's own allocations fail past the cap. A program's child therefore
    // never produces status 125.
    const rlimit cap{memoryBytes, memoryBytes};
    setrlimit(RLIMIT_AS, &cap);
  }
  // A successful execv does not return. It closes the report pipe's write end, and that is how the
  // parent learns the program started.
  execv(path, argv);
  const int error = errno;
  (void)!write(report, &error, sizeof error);
  _exit(kNotStartedStatus);
}

// --- In the parent ---

struct Pipe {
  int ends[2] = {-1, -1};
  // Both ends are O_CLOEXEC, so a program's child keeps only the descriptor that dup2 made.
  Pipe() {
    if (pipe2(ends, O_CLOEXEC) != 0) throw SystemError(errno, "pipe");
  }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
  void CloseRead() { Close(ends[0]); }
  void CloseWrite() { Close(ends[1]); }

 private:
  // Setting the descriptor to -1 lets the destructor run after CloseRead or CloseWrite without
  // closing it twice.
  static void Close(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
};

class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid) {}
  ~Child() { Kill(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  void Kill() {
    if (pid_ > 0) kill(pid_, SIGKILL);
    Reap();
  }
  // Retries waitpid on EINTR. Setting pid_ to -1 makes any later Kill or Reap do nothing and
  // return the status already stored.
  int Reap() {
    while (pid_ > 0 && waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return status_;
  }

 private:
  pid_t pid_;
  int status_ = 0;
};

// Passes on what the child writes until it closes its end; kills it when a limit says so.
ChildResult Watch(Child& child, int in, const ChildOutput& output, const ChildLimits& limits) {
  const auto start = std::chrono::steady_clock::now();
  char block[1 << 16];
  for (;;) {
    if (limits.cancel && limits.cancel->load()) {
      child.Kill();
      return {ChildEnd::Cancelled, 0, {}};
    }
    if (limits.time.count() && std::chrono::steady_clock::now() - start > limits.time) {
      child.Kill();
      return {ChildEnd::OverTime, 0, {}};
    }
    pollfd ready{in, POLLIN, 0};
    const int polled = poll(&ready, 1, static_cast<int>(kPoll.count()));
    if (polled < 0 && errno != EINTR) throw SystemError(errno, "poll");
    // A timeout or an interrupted poll goes back to the limit checks.
    if (polled <= 0) continue;
    const ssize_t got = read(in, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw SystemError(errno, "pipe");
    // Zero bytes means every write end is closed, normally because the child has ended.
    if (got == 0) break;
    output(std::string_view(block, static_cast<std::size_t>(got)));
  }
  const int status = child.Reap();
  if (WIFSIGNALED(status)) return {ChildEnd::Killed, WTERMSIG(status), strsignal(WTERMSIG(status))};
  // A status that is neither an exit nor a signal is reported as Exited with status 0.
  return {ChildEnd::Exited, WIFEXITED(status) ? WEXITSTATUS(status) : 0, {}};
}

}  // namespace

ChildResult RunFunctionInChild(const std::function<void(const ChildOutput&)>& work,
                               const ChildOutput& output, const ChildLimits& limits) {
  Pipe pipe;
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) throw SystemError(errno, "fork");
  if (pid == 0) {
    pipe.CloseRead();
    RunFunction(pipe.ends[1], work, limits.memoryBytes, parent);
  }
  Child child(pid);
  // The parent must close its write end. Otherwise read never returns 0 and Watch runs until a
  // limit stops it.
  pipe.CloseWrite();
  ChildResult result = Watch(child, pipe.ends[0], output, limits);
  // Status 125 comes only from CheckUsed, because work itself ends its child only with 0 or 1.
  if (result.end == ChildEnd::Exited && result.status == kOverMemoryStatus) {
    result = {ChildEnd::OverMemory, 0, {}};
  }
  return result;
}

ChildResult RunProgramInChild(const std::string& path, const std::vector<std::string>& args,
                              const ChildOutput& output, const ChildLimits& limits) {
  // Everything the child needs is made before the fork.
  std::vector<std::string> words{path};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into words, so words must stay alive until the fork. word.data() gives the
  // non-const char* that execv takes.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  Pipe pipe;
  Pipe report;
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) throw SystemError(errno, "fork");
  if (pid == 0) {
    RunProgram(pipe.ends[1], report.ends[1], path.c_str(), argv.data(), limits.memoryBytes, parent);
  }
  Child child(pid);
  pipe.CloseWrite();
  report.CloseWrite();
  int error = 0;
  ssize_t got;
  // Blocks until the child writes an errno or exec closes the report's write end. Zero bytes means
  // the program started.
  while ((got = read(report.ends[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  if (got == sizeof error) {
    // Collects the child's status 127 before throwing, so no zombie is left behind.
    child.Reap();
    throw SystemError(error, path);
  }
  return Watch(child, pipe.ends[0], output, limits);
}

// Counts the usable size, which can be larger than the size asked for. The check runs after
// counting, so the allocation that crosses the cap ends the child instead of returning.
void* ChildMalloc(std::size_t size) {
  void* block = std::malloc(size);
  if (block) g_used += malloc_usable_size(block);
  CheckUsed();
  return block;
}

// Adds the new block's size and takes away the old one's. The min keeps g_used from wrapping when
// a block was allocated before counting began. On failure the old block and the count stay as they
// were.
void* ChildRealloc(void* old, std::size_t size) {
  const std::size_t before = old ? malloc_usable_size(old) : 0;
  void* block = std::realloc(old, size);
  if (!block) return nullptr;
  g_used += malloc_usable_size(block);
  g_used -= std::min(g_used, before);
  CheckUsed();
  return block;
}

void ChildFree(void* block) {
  if (!block) return;
  g_used -= std::min(g_used, malloc_usable_size(block));
  std::free(block);
}

char* ChildStrdup(const char* text) {
  // The +1 copies the terminating null as well.
  const std::size_t size = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(ChildMalloc(size));
  if (copy) std::memcpy(copy, text, size);
  return copy;
}

}  // namespace platform
