#pragma once
// Volumes: the counterpart of Windows' logical drives.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// Drive type codes as Windows numbers them (1, Windows' code for a path that is no volume's
/// root, never comes with a volume).
enum DriveType : int {
  kDriveUnknown = 0,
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

/// The label that a link of /dev/disk/by-label stands for: udev writes the label's unsafe bytes
/// as "\xHH" escapes ("My\x20Disk"). A backslash not followed by "x" and two hex digits is
/// kept as it stands.
std::string LabelFromLinkName(std::string_view name);

/// Of `volumes`, the one with the longest mount point that holds absolute `path` by name: the
/// path itself or a folder above it ("/data" holds "/data/x" but not "/database"). Null when
/// none does.
const Volume* VolumeHolding(const std::vector<Volume>& volumes, std::string_view path);

/// The machine's volumes, from /proc/self/mounts and /dev/disk/by-label. On Windows the
/// logical drives in the system's order, each with its drive type and volume label (empty when
/// the volume cannot be read, such as a drive without a medium).
std::vector<Volume> ListVolumes();

/// The volume of ListVolumes that holds absolute `path`, "/" when none does (on Windows the
/// volume the system names for it). On POSIX it reads every volume's label and device flags,
/// as ListVolumes does; MountPointOf finds the mount point alone for less.
Volume VolumeOf(const std::string& path);

/// The mount point of VolumeOf(`path`), found without the labels and device flags of the
/// volumes: one read of the mount table and a check of the mount points that hold the path (on
/// Windows the volume root the system names for it).
std::string MountPointOf(const std::string& path);

}  // namespace platform
