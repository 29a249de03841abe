// Writes a deterministic synthetic folder tree for the benchmarks (--help tells how):
//   make_tree ROOT [FILES]
// Mixed ASCII and Chinese names, about one hidden entry in a hundred, sparse files of 0 to
// 64 KiB, about three folders for every ten files. The same FILES always gives the same tree.
//   make_tree --chain ROOT LEVELS
// A chain of LEVELS folders "x", each holding one empty file "f", for the walks' depth.
//   make_tree --flat ROOT [ENTRIES]
// One folder of ENTRIES entries (1000000 by default), as a camera dump or a mail folder holds:
// four in five empty files IMG_0000001.JPG, ..., the rest empty subfolders DIR0000000, ...
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Random {
  std::uint64_t state;
  std::uint64_t Next() {  // splitmix64: fast, and identical on every machine
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  std::uint64_t Below(std::uint64_t n) { return Next() % n; }
};

const char* const kSyllables[] = {"data", "img",  "report", "src",  "cache", "notes", "build",
                                  "文件", "资料", "报告",   "图片", "项目",  "备份",  "测试"};
const char* const kExtensions[] = {".txt", ".cpp", ".h", ".jpg", ".docx", ".tar.gz", "", ".log"};

std::string Name(Random& rng, bool folder, std::uint64_t serial) {
  std::string name;
  if (rng.Below(100) == 0) name += '.';
  const int parts = 1 + static_cast<int>(rng.Below(3));
  for (int i = 0; i < parts; ++i) {
    if (i) name += rng.Below(2) ? "_" : " ";
    name += kSyllables[rng.Below(std::size(kSyllables))];
  }
  name += "_" + std::to_string(serial);
  if (!folder) name += kExtensions[rng.Below(std::size(kExtensions))];
  return name;
}

void Fail(const std::string& what) {
  std::perror(what.c_str());
  std::exit(1);
}

// Made with calls relative to the level above, so any depth works.
int MakeChain(const std::string& root, std::uint64_t levels) {
  if (mkdir(root.c_str(), 0755) != 0) Fail(root);
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) Fail(root);
  for (std::uint64_t level = 0; level < levels; ++level) {
    const int file = openat(fd, "f", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (file < 0 || close(file) != 0) Fail("f at level " + std::to_string(level));
    if (mkdirat(fd, "x", 0755) != 0) Fail("x at level " + std::to_string(level));
    const int next = openat(fd, "x", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (next < 0) Fail("x at level " + std::to_string(level));
    close(fd);
    fd = next;
  }
  close(fd);
  std::printf("%s: a chain of %llu levels\n", root.c_str(),
              static_cast<unsigned long long>(levels));
  return 0;
}

// Made with calls relative to ROOT, so the names are not looked up along its path each time.
int MakeFlat(const std::string& root, std::uint64_t entries) {
  if (mkdir(root.c_str(), 0755) != 0) Fail(root);
  const int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) Fail(root);
  const std::uint64_t files = entries / 5 * 4 + std::min<std::uint64_t>(entries % 5, 4);
  char name[32];
  for (std::uint64_t i = 1; i <= files; ++i) {
    std::snprintf(name, sizeof name, "IMG_%07llu.JPG", static_cast<unsigned long long>(i));
    const int file = openat(fd, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (file < 0 || close(file) != 0) Fail(name);
  }
  for (std::uint64_t i = 0; i < entries - files; ++i) {
    std::snprintf(name, sizeof name, "DIR%07llu", static_cast<unsigned long long>(i));
    if (mkdirat(fd, name, 0755) != 0) Fail(name);
  }
  close(fd);
  std::printf("%s: one folder of %llu files and %llu folders\n", root.c_str(),
              static_cast<unsigned long long>(files),
              static_cast<unsigned long long>(entries - files));
  return 0;
}

const char kUsage[] =
    "Usage: make_tree ROOT [FILES]\n"
    "       make_tree --chain ROOT LEVELS\n"
    "       make_tree --flat ROOT [ENTRIES]\n"
    "Makes folder ROOT, which must not exist, holding a deterministic synthetic tree of FILES\n"
    "files (200000 by default), a chain of LEVELS folders, or one folder of ENTRIES entries\n"
    "(1000000 by default; four in five empty files, the rest empty folders). A ROOT that\n"
    "begins with \"-\" is refused as a mistyped option: write ./-name for such a folder.\n";

int Usage(const std::string& problem) {
  std::fprintf(stderr, "make_tree: %s\n%s", problem.c_str(), kUsage);
  return 2;
}

// A count in decimal digits only; nothing for anything else.
std::optional<std::uint64_t> Count(const std::string& text) {
  if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos)
    return std::nullopt;
  return std::strtoull(text.c_str(), nullptr, 10);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  const bool chain = !args.empty() && args[0] == "--chain";
  const bool flat = !args.empty() && args[0] == "--flat";
  const std::size_t first = chain || flat ? 1 : 0;
  if (args.size() <= first)
    return Usage(chain ? "--chain needs ROOT and LEVELS" : "ROOT is required");
  const std::string root = args[first];
  if (root.empty() || root[0] == '-') return Usage("not a folder name: \"" + root + "\"");
  if (args.size() > first + 2) return Usage("too many arguments");
  if (chain && args.size() != 3) return Usage("--chain needs ROOT and LEVELS");
  const auto count = args.size() > first + 1
                         ? Count(args[first + 1])
                         : std::optional<std::uint64_t>(flat ? 1000000 : 200000);
  if (!count) return Usage("not a number: \"" + args[first + 1] + "\"");
  if (chain) return MakeChain(root, *count);
  if (flat) {
    // Seven digits name every entry apart.
    if (*count > 9999999) return Usage("--flat makes at most 9999999 entries");
    return MakeFlat(root, *count);
  }
  const std::uint64_t files = *count;
  const std::uint64_t folders = files * 3 / 10;
  Random rng{files};
  if (mkdir(root.c_str(), 0755) != 0) Fail(root);

  // Each new folder hangs below a random earlier one, biased to recent ones: a tree of
  // realistic depth (about fifteen levels on average) rather than a flat list or a chain.
  std::vector<std::string> paths{root};
  for (std::uint64_t i = 0; i < folders; ++i) {
    const auto n = paths.size();
    const auto parent =
        rng.Below(5) == 0 ? n - 1 - rng.Below(std::min<std::uint64_t>(n, 8)) : rng.Below(n);
    std::string path = paths[parent] + "/" + Name(rng, true, i);
    if (mkdir(path.c_str(), 0755) != 0) Fail(path);
    paths.push_back(std::move(path));
  }
  for (std::uint64_t i = 0; i < files; ++i) {
    const std::string path = paths[rng.Below(paths.size())] + "/" + Name(rng, false, i);
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) Fail(path);
    const auto size = rng.Below(4) == 0 ? 0 : rng.Below(64 * 1024 + 1);
    if (size && ftruncate(fd, static_cast<off_t>(size)) != 0) Fail(path);
    close(fd);
  }
  std::printf("%s: %llu files, %llu folders\n", root.c_str(),
              static_cast<unsigned long long>(files), static_cast<unsigned long long>(folders));
  return 0;
}
