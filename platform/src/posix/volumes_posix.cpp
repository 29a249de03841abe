#include <dirent.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <sstream>

#include "platform/volumes.h"

namespace platform {
namespace {

std::string RealPath(const std::string& path) {
  char buffer[PATH_MAX];
  return realpath(path.c_str(), buffer) ? std::string(buffer) : path;
}

// udev names label links with \xHH escapes for unsafe bytes ("My\x20Disk").
std::string UnescapeLabel(const std::string& name) {
  std::string out;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '\\' && i + 3 < name.size() && name[i + 1] == 'x') {
      out += static_cast<char>(std::stoi(name.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      out += name[i];
    }
  }
  return out;
}

std::map<std::string, std::string> LabelsByDevice() {
  std::map<std::string, std::string> labels;
  const std::string folder = "/dev/disk/by-label";
  DIR* dir = opendir(folder.c_str());
  if (!dir) return labels;
  while (const dirent* d = readdir(dir)) {
    if (d->d_name[0] == '.') continue;
    labels[RealPath(folder + "/" + d->d_name)] = UnescapeLabel(d->d_name);
  }
  closedir(dir);
  return labels;
}

bool IsRemovable(const std::string& device) {
  const auto slash = device.rfind('/');
  const std::string name = device.substr(slash + 1);
  // A partition's flag lives on its disk, one folder up in sysfs.
  const std::string sys = RealPath("/sys/class/block/" + name);
  for (const std::string& candidate : {sys + "/removable", sys + "/../removable"}) {
    std::ifstream in(candidate);
    int flag = 0;
    if (in >> flag) return flag == 1;
  }
  return false;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::vector<Volume> ListVolumes() {
  std::ifstream in("/proc/self/mounts");
  std::stringstream table;
  table << in.rdbuf();
  const auto labels = LabelsByDevice();
  DeviceProbe probe{[&labels](const std::string& device) {
                      const auto it = labels.find(RealPath(device));
                      return it == labels.end() ? std::string() : it->second;
                    },
                    IsRemovable};
  auto volumes = ParseMountTable(table.str(), probe);
  // Containers bind single files (/etc/hosts); only folders are volumes.
  std::erase_if(volumes, [](const Volume& v) { return !IsFolder(v.mountPoint); });
  return volumes;
}

Volume VolumeOf(const std::string& path) {
  Volume best{"/", "", "", "", kDriveFixed};
  std::size_t bestLength = 0;
  for (auto& v : ListVolumes()) {
    const auto& mp = v.mountPoint;
    const bool under = path == mp || mp == "/" ||
                       (StartsWith(path, mp) && path.size() > mp.size() && path[mp.size()] == '/');
    if (under && mp.size() >= bestLength) {
      bestLength = mp.size();
      best = v;
    }
  }
  return best;
}

}  // namespace platform
