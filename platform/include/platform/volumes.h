#pragma once
// Volumes: the counterpart of Windows' logical drives.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// Drive type codes as Windows numbers them.
enum DriveType : int {
  kDriveUnknown = 0,
  kDriveNoRoot = 1,
  kDriveRemovable = 2,
  kDriveFixed = 3,
  kDriveRemote = 4,
  kDriveOptical = 5,
  kDriveRam = 6,
};

struct Volume {
  std::string mountPoint;    // "/" or "/media/usb"; on Windows the drive root, "C:\\"
  std::string label;         // file-system label, empty when unknown
  std::string device;        // "/dev/sda1", "server:/export", "tmpfs"; on Windows the drive, "C:"
  std::string fsType;        // "ext4", "nfs", ...; on Windows "NTFS", "FAT32", ...
  int type = kDriveUnknown;  // on Windows the code GetDriveType gives, used unchanged
};

/// What the parser asks the system about a device: its label ("" when none) and whether it is
/// a removable block device.
struct DeviceProbe {
  std::function<std::string(const std::string& device)> label;
  std::function<bool(const std::string& device)> removable;
};

/// Volumes described by mount-table text (the format of /proc/self/mounts): "/" first, then
/// every file system that holds files, in table order; pseudo file systems left out; a mount
/// point mounted twice keeps its first place and its last mount.
std::vector<Volume> ParseMountTable(std::string_view table, const DeviceProbe& probe);

/// The machine's volumes, from /proc/self/mounts and /dev/disk/by-label. On Windows the
/// logical drives in the system's order, each with its drive type and volume label (empty when
/// the volume cannot be read, such as a drive without a medium).
std::vector<Volume> ListVolumes();

/// The volume whose mount point is the longest prefix of absolute `path` (on Windows the
/// volume the system names for it).
Volume VolumeOf(const std::string& path);

}  // namespace platform
