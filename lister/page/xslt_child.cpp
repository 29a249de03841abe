#include "lister/page/xslt_child.h"

#include <fcntl.h>
#include <libxml/xmlmemory.h>
#include <malloc.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>

#include "platform/error.h"

namespace lister {
namespace {

// Frames on the pipe from the child: a kind byte, a length, then that many bytes.
enum Kind : char { kPage = 'P', kError = 'E', kMemory = 'M' };
constexpr auto kPoll = std::chrono::milliseconds(40);

// --- In the child ---

int g_out = -1;
std::size_t g_limit = 0;
std::size_t g_used = 0;  // the child has one thread

// The child's one way out on a failed write: there is no one left to tell.
void WriteOrExit(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t done = write(g_out, data, size);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) _exit(1);  // the parent is gone or stopped listening
    data += done;
    size -= static_cast<std::size_t>(done);
  }
}

void SendFrame(Kind kind, std::string_view bytes) {
  char head[1 + sizeof(std::uint64_t)];
  head[0] = kind;
  const std::uint64_t size = bytes.size();
  std::memcpy(head + 1, &size, sizeof size);
  WriteOrExit(head, sizeof head);
  WriteOrExit(bytes.data(), bytes.size());
}

[[noreturn]] void OutOfMemory() {
  SendFrame(kMemory, "");
  _exit(0);
}

// libxml2's allocator in the child, counting what the libraries hold. Sizes come from the C
// library, so blocks allocated before the counting began are freed correctly too.
void* CountedMalloc(std::size_t size) {
  void* block = std::malloc(size);
  if (block) g_used += malloc_usable_size(block);
  if (g_limit && g_used > g_limit) OutOfMemory();
  return block;
}

void* CountedRealloc(void* old, std::size_t size) {
  const std::size_t before = old ? malloc_usable_size(old) : 0;
  void* block = std::realloc(old, size);
  if (!block) return nullptr;
  g_used += malloc_usable_size(block);
  g_used -= std::min(g_used, before);
  if (g_limit && g_used > g_limit) OutOfMemory();
  return block;
}

void CountedFree(void* block) {
  if (!block) return;
  g_used -= std::min(g_used, malloc_usable_size(block));
  std::free(block);
}

char* CountedStrdup(const char* text) {
  const std::size_t size = std::strlen(text) + 1;
  auto* copy = static_cast<char*>(CountedMalloc(size));
  if (copy) std::memcpy(copy, text, size);
  return copy;
}

[[noreturn]] void RunChild(int out, const std::function<void(const PageSink&)>& work,
                           std::size_t memoryBytes, pid_t parent) {
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != parent) _exit(1);
  g_out = out;
  g_limit = memoryBytes;
  xmlMemSetup(CountedFree, CountedMalloc, CountedRealloc, CountedStrdup);
  try {
    work([](std::string_view bytes) { SendFrame(kPage, bytes); });
  } catch (const TransformError& e) {
    SendFrame(kError, e.what());
  } catch (const std::bad_alloc&) {
    SendFrame(kMemory, "");
  } catch (const std::exception& e) {
    SendFrame(kError, e.what());
  } catch (...) {
    SendFrame(kError, "the transformation failed");
  }
  _exit(0);
}

// --- In the parent ---

class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid) {}
  ~Child() { Stop(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  /// Kills the child (when still running) and reaps it; returns its wait status.
  int Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      Reap();
    }
    return status_;
  }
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

struct Pipe {
  int ends[2] = {-1, -1};
  ~Pipe() {
    for (const int fd : ends)
      if (fd >= 0) close(fd);
  }
};

}  // namespace

void RunInChild(const std::function<void(const PageSink&)>& work, const PageSink& sink,
                const TransformLimits& limits, const std::string& what) {
  Pipe pipe;
  if (pipe2(pipe.ends, O_CLOEXEC) != 0) throw platform::SystemError(errno, "pipe");
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) throw platform::SystemError(errno, "fork");
  if (pid == 0) {
    close(pipe.ends[0]);
    RunChild(pipe.ends[1], work, limits.memoryBytes, parent);
  }
  Child child(pid);
  close(pipe.ends[1]);
  pipe.ends[1] = -1;
  const auto start = std::chrono::steady_clock::now();
  std::string buffer;
  std::string error;
  bool memory = false;
  char block[1 << 16];
  for (;;) {
    if (limits.Cancelled()) throw TransformCancelled("the transformation was cancelled");
    if (limits.time.count() && std::chrono::steady_clock::now() - start > limits.time) {
      const auto ms = limits.time.count();
      throw TransformError(
          what + " ran longer than " +
          (ms % 1000 ? std::to_string(ms) + " ms" : std::to_string(ms / 1000) + " s") +
          " and was stopped");
    }
    pollfd ready{pipe.ends[0], POLLIN, 0};
    const int polled = poll(&ready, 1, static_cast<int>(kPoll.count()));
    if (polled < 0 && errno != EINTR) throw platform::SystemError(errno, "poll");
    if (polled <= 0) continue;
    const ssize_t got = read(pipe.ends[0], block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw platform::SystemError(errno, "pipe");
    if (got == 0) break;
    buffer.append(block, static_cast<std::size_t>(got));
    constexpr std::size_t kHead = 1 + sizeof(std::uint64_t);
    std::size_t used = 0;
    while (buffer.size() - used >= kHead) {
      std::uint64_t size = 0;
      std::memcpy(&size, buffer.data() + used + 1, sizeof size);
      if (buffer.size() - used - kHead < size) break;
      const std::string_view bytes(buffer.data() + used + kHead, size);
      switch (buffer[used]) {
        case kPage: sink(bytes); break;
        case kError: error.assign(bytes); break;
        case kMemory: memory = true; break;
        default: error = "the transformation sent what it should not";
      }
      used += kHead + size;
    }
    buffer.erase(0, used);
  }
  const int status = child.Reap();
  if (memory) {
    throw TransformError(what + " needed more than " + std::to_string(limits.memoryBytes >> 20) +
                         " MiB and was stopped");
  }
  if (!error.empty()) throw TransformError(error);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw TransformError(what + " ended abnormally" +
                         (WIFSIGNALED(status)
                              ? " (" + std::string(strsignal(WTERMSIG(status))) + ")"
                              : std::string()));
  }
}

}  // namespace lister
