#include <windows.h>

#include <array>

#include "platform/volumes.h"

namespace platform {
namespace {

// Keeps the system from asking the user to insert a disk while drives are queried: a drive
// without a medium simply has no label.
class QuietDriveErrors {
 public:
  QuietDriveErrors() { SetThreadErrorMode(SEM_FAILCRITICALERRORS, &previous_); }
  ~QuietDriveErrors() { SetThreadErrorMode(previous_, nullptr); }
  QuietDriveErrors(const QuietDriveErrors&) = delete;
  QuietDriveErrors& operator=(const QuietDriveErrors&) = delete;

 private:
  DWORD previous_ = 0;
};

// The volume at drive root `root` ("C:\"): its type is asked of the drive ("C:"), its label
// and file system of the root; an unreadable volume keeps an empty label.
Volume Describe(const std::string& root) {
  Volume v;
  v.mountPoint = root;
  v.device = root.size() >= 2 && root[1] == ':' ? root.substr(0, 2) : root;
  v.type = static_cast<int>(GetDriveTypeA(v.device.c_str()));
  std::array<char, 500> label{};
  std::array<char, MAX_PATH + 1> fsName{};
  if (GetVolumeInformationA(root.c_str(), label.data(), static_cast<DWORD>(label.size()), nullptr,
                            nullptr, nullptr, fsName.data(), static_cast<DWORD>(fsName.size()))) {
    v.label = label.data();
    v.fsType = fsName.data();
  }
  return v;
}

// The root of the volume that holds `path` ("C:\\", or a folder a volume is mounted on), or of
// the drive it names; "" when it names none.
std::string RootOf(const std::string& path) {
  std::array<char, MAX_PATH + 1> root{};
  if (GetVolumePathNameA(path.c_str(), root.data(), static_cast<DWORD>(root.size()))) {
    return root.data();
  }
  if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2) + "\\";
  return "";
}

}  // namespace

std::vector<Volume> ListVolumes() {
  QuietDriveErrors quiet;
  std::array<char, 500> buffer{};
  const DWORD n = GetLogicalDriveStringsA(static_cast<DWORD>(buffer.size()), buffer.data());
  std::vector<Volume> volumes;
  if (n == 0 || n > buffer.size()) return volumes;
  // "C:\<0>D:\<0><0>": roots separated by zero bytes; n leaves out the final one.
  std::string root;
  for (DWORD i = 0; i < n; ++i) {
    if (buffer[i] != '\0') {
      root += buffer[i];
    } else if (!root.empty()) {
      volumes.push_back(Describe(root));
      root.clear();
    }
  }
  if (!root.empty()) volumes.push_back(Describe(root));
  return volumes;
}

Volume VolumeOf(const std::string& path) {
  QuietDriveErrors quiet;
  const std::string root = RootOf(path);
  return root.empty() ? Volume{path, "", "", "", kDriveUnknown} : Describe(root);
}

std::string MountPointOf(const std::string& path) {
  QuietDriveErrors quiet;
  const std::string root = RootOf(path);
  return root.empty() ? path : root;
}

}  // namespace platform
