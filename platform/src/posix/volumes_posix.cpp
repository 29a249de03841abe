/*
 * Lists mounted folders from /proc/self/mounts through ParseMountTable. A DeviceProbe supplies
 * labels taken from the /dev/disk/by-label links and the removable flags read from sysfs.
 */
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

// Keys are resolved device paths, so a lookup for any link to the same device finds the label.
std::map<std::string, std::string> LabelsByDevice() {
  std::map<std::string, std::string> labels;
  const std::string folder = "/dev/disk/by-label";
  DIR* dir = opendir(folder.c_str());
  if (!dir) return labels;
  while (const dirent* d = readdir(dir)) {
    if (d->d_name[0] == '.') continue;
    labels[RealPath(folder + "/" + d->d_name)] = LabelFromLinkName(d->d_name);
  }
  closedir(dir);
  return labels;
}

// The first flag file that can be read decides, with 1 meaning removable. If neither file can be
// read, the device counts as not removable.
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

bool IsFolder(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string MountTable() {
  std::ifstream in("/proc/self/mounts");
  std::stringstream table;
  table << in.rdbuf();
  return table.str();
}

}  // namespace

std::vector<Volume> ListVolumes() {
  const auto labels = LabelsByDevice();
  // The mount table may name a device through a link, so the device is resolved before the lookup.
  DeviceProbe probe{[&labels](const std::string& device) {
                      const auto it = labels.find(RealPath(device));
                      return it == labels.end() ? std::string() : it->second;
                    },
                    IsRemovable};
  auto volumes = ParseMountTable(MountTable(), probe);
  // Containers bind single files (/etc/hosts); only folders are volumes.
  std::erase_if(volumes, [](const Volume& v) { return !IsFolder(v.mountPoint); });
  return volumes;
}

Volume VolumeOf(const std::string& path) {
  const auto volumes = ListVolumes();
  const Volume* v = VolumeHolding(volumes, path);
  // When no volume holds the path, the root with no device or label and a fixed drive type stands
  // in.
  return v ? *v : Volume{"/", "", "", "", kDriveFixed};
}

std::string MountPointOf(const std::string& path) {
  // The empty probe skips the label and sysfs reads, since only mount points are needed here.
  auto volumes = ParseMountTable(MountTable(), DeviceProbe{});
  // As ListVolumes, without a mount point that is not a folder; only those that hold the path
  // are looked at.
  while (const Volume* v = VolumeHolding(volumes, path)) {
    if (IsFolder(v->mountPoint)) return v->mountPoint;
    // Removes the entry that is not a folder so that VolumeHolding picks among the rest on the
    // next pass.
    volumes.erase(volumes.begin() + (v - volumes.data()));
  }
  return "/";
}

}  // namespace platform
