#include "tests/support/temp_tree.h"

#include "tests/support/deep_tree.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testing_support {
namespace {

void Check(bool ok, const std::string& what) {
  if (!ok) throw std::runtime_error("fixture: " + what);
}

void MakeParents(const std::string& path) {
  for (std::size_t pos = 1; pos < path.size(); ++pos) {
    if (path[pos] == '/') mkdir(path.substr(0, pos).c_str(), 0755);
  }
}

int Unlock(const char* path, const struct stat* st, int type, struct FTW*) {
  if (type == FTW_D || type == FTW_DNR) chmod(path, 0755);
  (void)st;
  return 0;
}

int Remove(const char* path, const struct stat*, int, struct FTW*) {
  ::remove(path);
  return 0;
}

}  // namespace

TempTree::TempTree() {
  const char* base = std::getenv("TMPDIR");
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/fixture-XXXXXX";
  Check(mkdtemp(tmpl.data()) != nullptr, "mkdtemp");
  chmod(tmpl.c_str(), 0755);  // so that tests running as "nobody" can reach it
  root_ = tmpl;
}

TempTree::~TempTree() {
  // Unlock first (pre-order), so that folders made unreadable by a test can be emptied.
  nftw(root_.c_str(), Unlock, 64, FTW_PHYS);
  nftw(root_.c_str(), Remove, 64, FTW_DEPTH | FTW_PHYS);
  // A tree deeper or longer than the paths nftw can name is left; remove it level by level.
  if (access(root_.c_str(), F_OK) != 0) return;
  try {
    RemoveBelow(root_);
  } catch (const std::exception&) {
    return;  // a fixture that cannot be removed is no failure of the test that made it
  }
  rmdir(root_.c_str());
}

std::string TempTree::path(std::string_view rel) const {
  return rel.empty() ? root_ : root_ + "/" + std::string(rel);
}

TempTree& TempTree::folder(std::string_view rel) {
  const auto p = path(rel);
  MakeParents(p + "/");
  return *this;
}

TempTree& TempTree::file(std::string_view rel, std::string_view content) {
  const auto p = path(rel);
  MakeParents(p);
  std::ofstream out(p, std::ios::binary);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  Check(static_cast<bool>(out), "write " + p);
  return *this;
}

TempTree& TempTree::sized(std::string_view rel, std::uint64_t size) {
  const auto p = path(rel);
  MakeParents(p);
  const int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  Check(fd >= 0 && ftruncate(fd, static_cast<off_t>(size)) == 0, "truncate " + p);
  close(fd);
  return *this;
}

TempTree& TempTree::link(std::string_view rel, std::string_view target) {
  const auto p = path(rel);
  MakeParents(p);
  Check(symlink(std::string(target).c_str(), p.c_str()) == 0, "symlink " + p);
  return *this;
}

TempTree& TempTree::mode(std::string_view rel, unsigned mode) {
  Check(chmod(path(rel).c_str(), mode) == 0, "chmod");
  return *this;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace testing_support
