// The machine's floor for a walk, for bench/compare to measure our programs against:
//   bare_walk [--threads N] ROOT
// Threads open a folder, read it with getdents64 into a 64 KiB buffer and push its subfolders
// on one shared stack, in no order, writing nothing; at the end one line with the counts, so a
// run can be checked. Links are not followed, and nothing is sorted, drawn or stat'ed (but an
// entry whose type the file system does not give).
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

// The kernel's linux_dirent64: inode (8 bytes), offset (8), record length (2), type (1), name.
constexpr std::size_t kReclen = 16, kType = 18, kName = 19;
constexpr unsigned char kDir = 4, kUnknown = 0;  // DT_DIR, DT_UNKNOWN

struct Walk {
  std::mutex lock;
  std::condition_variable more;
  std::vector<std::string> stack;
  std::size_t busy = 0;  // folders popped and not yet done
  std::atomic<std::uint64_t> folders{0}, entries{0}, failed{0};

  // Pops a folder, waiting while others may still push; false when the walk is over.
  bool Pop(std::string& path) {
    std::unique_lock<std::mutex> hold(lock);
    more.wait(hold, [&] { return !stack.empty() || busy == 0; });
    if (stack.empty()) return false;
    path = std::move(stack.back());
    stack.pop_back();
    ++busy;
    return true;
  }

  void Done(std::vector<std::string>& found) {
    std::lock_guard<std::mutex> hold(lock);
    for (auto& f : found) stack.push_back(std::move(f));
    found.clear();
    --busy;
    if (!stack.empty() || busy == 0) more.notify_all();
  }

  void Read(const std::string& path, std::vector<char>& buffer, std::vector<std::string>& found) {
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
      failed.fetch_add(1, std::memory_order_relaxed);
      return;
    }
    std::uint64_t count = 0;
    for (;;) {
      const long got = syscall(SYS_getdents64, fd, buffer.data(), buffer.size());
      if (got <= 0) {
        if (got < 0) failed.fetch_add(1, std::memory_order_relaxed);
        break;
      }
      for (long at = 0; at < got;) {
        const char* record = buffer.data() + at;
        unsigned short length;
        std::memcpy(&length, record + kReclen, sizeof length);
        at += length;
        const unsigned char type = static_cast<unsigned char>(record[kType]);
        const char* name = record + kName;
        if (name[0] == '.' && (!name[1] || (name[1] == '.' && !name[2]))) continue;
        ++count;
        bool folder = type == kDir;
        struct stat st;
        if (type == kUnknown && fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0)
          folder = S_ISDIR(st.st_mode);
        if (folder) found.push_back(path + "/" + name);
      }
    }
    close(fd);
    folders.fetch_add(1, std::memory_order_relaxed);
    entries.fetch_add(count, std::memory_order_relaxed);
  }

  void Reader() {
    std::vector<char> buffer(64 * 1024);
    std::vector<std::string> found;
    std::string path;
    while (Pop(path)) {
      Read(path, buffer, found);
      Done(found);
    }
  }
};

// The processors this process may run on (so taskset pins the default too).
unsigned Processors() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

const char kUsage[] =
    "Usage: bare_walk [--threads N] ROOT\n"
    "Walks ROOT with N threads (default: the processors it may run on), reading every folder\n"
    "and writing nothing but one line of counts.\n";

int Usage(const char* problem) {
  std::fprintf(stderr, "bare_walk: %s\n%s", problem, kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned threads = Processors();
  std::string root;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--threads") {
      if (++i == argc) return Usage("--threads needs a number");
      char* end = nullptr;
      const unsigned long n = std::strtoul(argv[i], &end, 10);
      if (!*argv[i] || *end || n < 1 || n > 1024) return Usage("--threads needs 1 to 1024");
      threads = static_cast<unsigned>(n);
    } else if (!root.empty() || arg.empty() || arg[0] == '-') {
      return Usage("one ROOT, and no other argument");
    } else {
      root = arg;
    }
  }
  if (root.empty()) return Usage("ROOT is required");
  while (root.size() > 1 && root.back() == '/') root.pop_back();

  Walk walk;
  walk.stack.push_back(root);
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back([&walk] { walk.Reader(); });
  for (auto& t : pool) t.join();
  std::printf("%llu folders, %llu entries, %llu failed, %u threads\n",
              static_cast<unsigned long long>(walk.folders.load()),
              static_cast<unsigned long long>(walk.entries.load()),
              static_cast<unsigned long long>(walk.failed.load()), threads);
  return walk.failed.load() ? 1 : 0;
}
