/*
 * Parses a mount table into volumes and classifies each one. Lines naming a pseudo file system, a
 * mount point not starting with "/", or one under /proc/ or /sys/ are dropped. A DeviceProbe's
 * callbacks give a device's label and whether it is removable; either may be empty and is then not
 * called. A later line at the same mount point replaces the earlier one, and the root volume
 * always comes first. VolumeHolding then picks, for a path, the volume whose mount point is the
 * longest one containing it.
 */
#include <algorithm>
#include <array>

#include "platform/volumes.h"

namespace platform {
namespace {

// File systems that hold no user files.
constexpr std::array<std::string_view, 22> kPseudo = {
    "proc",           "sysfs",  "cgroup",   "cgroup2",  "devpts",     "tracefs",  "debugfs",
    "securityfs",     "pstore", "bpf",      "mqueue",   "hugetlbfs",  "configfs", "fusectl",
    "binfmt_misc",    "autofs", "devtmpfs", "efivarfs", "rpc_pipefs", "nsfs",     "selinuxfs",
    "fuse.gvfsd-fuse"};

constexpr std::array<std::string_view, 16> kRemote = {
    "nfs", "nfs4", "cifs", "smb3",  "smbfs", "sshfs",      "fuse.sshfs", "9p",
    "afs", "ceph", "coda", "ncpfs", "davfs", "fuse.davfs", "glusterfs",  "fuse.rclone"};

constexpr std::array<std::string_view, 20> kDisk = {
    "ext2",    "ext3",     "ext4",    "xfs",     "btrfs", "zfs",     "vfat",
    "exfat",   "ntfs",     "ntfs3",   "fuseblk", "f2fs",  "jfs",     "reiserfs",
    "hfsplus", "squashfs", "overlay", "erofs",   "msdos", "bcachefs"};

template <std::size_t N>
bool In(const std::array<std::string_view, N>& set, std::string_view value) {
  return std::find(set.begin(), set.end(), value) != set.end();
}

// The mount table writes space, tab, line feed and backslash as octal escapes ("\040").
std::string Unescape(std::string_view field) {
  std::string out;
  out.reserve(field.size());
  for (std::size_t i = 0; i < field.size(); ++i) {
    // An escape needs a backslash and three octal digits, the first at most 3 so the value fits a
    // byte: "\040" gives 4*8 = 32. Anything else, a lone backslash included, is copied as it
    // stands.
    if (field[i] == '\\' && field.size() - i >= 4 && field[i + 1] >= '0' && field[i + 1] <= '3' &&
        field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
      out += static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 +
                               (field[i + 3] - '0'));
      i += 3;
    } else {
      out += field[i];
    }
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Splits on runs of spaces and tabs; leading, trailing and repeated blanks make no empty fields.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t pos = 0;
  while (pos < line.size()) {
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t')) ++pos;
    std::size_t end = pos;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t') ++end;
    if (end > pos) fields.push_back(line.substr(pos, end - pos));
    pos = end;
  }
  return fields;
}

// The order of the checks decides: a remote, optical or RAM type wins over the mount point, so an
// nfs mount under /media/ is remote; any other /dev/ device with no removable answer counts as
// fixed.
int TypeOf(const Volume& v, const DeviceProbe& probe) {
  if (In(kRemote, v.fsType)) return kDriveRemote;
  if (v.fsType == "iso9660" || v.fsType == "udf") return kDriveOptical;
  if (v.fsType == "tmpfs" || v.fsType == "ramfs") return kDriveRam;
  if (v.mountPoint.starts_with("/media/") || v.mountPoint.starts_with("/run/media/")) {
    return kDriveRemovable;
  }
  if (v.device.starts_with("/dev/") && probe.removable && probe.removable(v.device)) {
    return kDriveRemovable;
  }
  if (In(kDisk, v.fsType) || v.device.starts_with("/dev/")) return kDriveFixed;
  return kDriveUnknown;
}

}  // namespace

// Turns each "\x" with two hex digits into that byte ("My\x20Disk" gives "My Disk"); a "\x"
// without two valid digits is kept as written.
std::string LabelFromLinkName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    const bool escape = name[i] == '\\' && name.size() - i >= 4 && name[i + 1] == 'x';
    const int high = escape ? HexDigit(name[i + 2]) : -1;
    const int low = escape ? HexDigit(name[i + 3]) : -1;
    if (high >= 0 && low >= 0) {
      out += static_cast<char>(high * 16 + low);
      i += 3;
    } else {
      out += name[i];
    }
  }
  return out;
}

const Volume* VolumeHolding(const std::vector<Volume>& volumes, std::string_view path) {
  const Volume* best = nullptr;
  for (const auto& v : volumes) {
    const std::string_view mp = v.mountPoint;
    // The byte after the mount point must be "/", so "/home" holds "/home/a" but not "/homes"; "/"
    // holds every path.
    const bool holds = mp == "/" || path == mp ||
                       (path.starts_with(mp) && path.size() > mp.size() && path[mp.size()] == '/');
    // The longest mount point wins, and with ">=" a later volume wins a tie; an empty list gives
    // null.
    if (holds && (!best || mp.size() >= best->mountPoint.size())) best = &v;
  }
  return best;
}

std::vector<Volume> ParseMountTable(std::string_view table, const DeviceProbe& probe) {
  std::vector<Volume> volumes;
  std::size_t pos = 0;
  while (pos < table.size()) {
    std::size_t end = table.find('\n', pos);
    if (end == std::string_view::npos) end = table.size();
    const auto fields = Fields(table.substr(pos, end - pos));
    // A last line with no newline ends the loop here, as pos then passes the table's end.
    pos = end + 1;
    if (fields.size() < 3) continue;
    // Field 0 is the device, 1 the mount point and 2 the type; only the first two are unescaped.
    Volume v{Unescape(fields[1]), "", Unescape(fields[0]), std::string(fields[2]), kDriveUnknown};
    if (In(kPseudo, v.fsType) || v.mountPoint.empty() || v.mountPoint.front() != '/') continue;
    if (v.mountPoint.starts_with("/proc/") || v.mountPoint.starts_with("/sys/")) continue;
    // A label is only asked for devices under /dev/ and only when the probe gives a label
    // callback.
    if (probe.label && v.device.starts_with("/dev/")) v.label = probe.label(v.device);
    v.type = TypeOf(v, probe);
    auto same = std::find_if(volumes.begin(), volumes.end(),
                             [&](const Volume& o) { return o.mountPoint == v.mountPoint; });
    if (same != volumes.end()) {
      *same = std::move(v);  // mounted over: the last mount is what a path reaches
    } else {
      volumes.push_back(std::move(v));
    }
  }
  auto root = std::find_if(volumes.begin(), volumes.end(),
                           [](const Volume& v) { return v.mountPoint == "/"; });
  // With no "/" line a fixed root with no device is added at the front; otherwise rotate moves the
  // root first and keeps the others in order.
  if (root == volumes.end()) {
    volumes.insert(volumes.begin(), Volume{"/", "", "", "", kDriveFixed});
  } else {
    std::rotate(volumes.begin(), root, root + 1);
  }
  return volumes;
}

}  // namespace platform
