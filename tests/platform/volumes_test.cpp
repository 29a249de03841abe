/*
 * Tests how mounted volumes are read and looked up. ParseMountTable turns mount-table text into
 * volumes, asking the Probe below for each device's label and whether it is removable, and
 * Describe flattens the result into one string that is compared whole. LabelFromLinkName and
 * VolumeHolding are tested on fixed input. The last two tests run against the machine's own
 * volumes: MountPointOf must agree with VolumeOf, and ListVolumes must put "/" first.
 */
#include <gtest/gtest.h>

#include "platform/paths.h"
#include "platform/volumes.h"

namespace {

using platform::ParseMountTable;

// Each volume is written as label(mountPoint)type plus a space, so an unlabelled root reads "(/)3"
// and the type shows as its number.
std::string Describe(const std::vector<platform::Volume>& volumes) {
  std::string out;
  for (const auto& v : volumes)
    out += v.label + "(" + v.mountPoint + ")" + std::to_string(v.type) + " ";
  return out;
}

platform::DeviceProbe Probe() {
  // Only /dev/sda1 gets a label ("System"), and only /dev/sdb1 counts as removable.
  return {
      [](const std::string& device) { return device == "/dev/sda1" ? std::string("System") : ""; },
      [](const std::string& device) { return device == "/dev/sdb1"; }};
}

TEST(ParseMountTable, Container) {
  const char* table =
      "overlay / overlay rw,relatime,lowerdir=/l,upperdir=/u 0 0\n"
      "proc /proc proc rw,nosuid 0 0\n"
      "tmpfs /dev tmpfs rw,nosuid,size=65536k 0 0\n"
      "devpts /dev/pts devpts rw 0 0\n"
      "sysfs /sys sysfs ro 0 0\n"
      "cgroup /sys/fs/cgroup cgroup2 ro 0 0\n"
      "/dev/vda /work ext4 rw 0 0\n"
      "proc /proc/bus proc ro 0 0\n";
  // The proc, devpts, sysfs and cgroup lines leave no volume. The overlay root, /dev and /work
  // remain, none of them labelled.
  EXPECT_EQ(Describe(ParseMountTable(table, Probe())), "(/)3 (/dev)6 (/work)3 ");
}

TEST(ParseMountTable, DesktopWithUsbAndNfs) {
  const char* table =
      "sysfs /sys sysfs rw 0 0\n"
      "/dev/sda2 /home ext4 rw 0 0\n"
      "/dev/sda1 / ext4 rw 0 0\n"
      "/dev/sdb1 /media/me/USB\\040STICK vfat rw 0 0\n"
      "/dev/sdc1 /mnt/backup ext4 rw 0 0\n"
      "server:/export /net/share nfs4 rw 0 0\n"
      "//nas/music /mnt/music cifs rw 0 0\n"
      "/dev/sr0 /media/cdrom iso9660 ro 0 0\n"
      "tmpfs /tmp tmpfs rw 0 0\n"
      "weird /mnt/odd somefs rw 0 0\n";
  // "\040" decodes to a space. "/" comes first even though /home precedes it in the table.
  EXPECT_EQ(Describe(ParseMountTable(table, Probe())),
            "System(/)3 (/home)3 (/media/me/USB STICK)2 (/mnt/backup)3 (/net/share)4 (/mnt/music)4 "
            "(/media/cdrom)5 (/tmp)6 (/mnt/odd)0 ");
}

TEST(ParseMountTable, RemovableDeviceOutsideMedia) {
  const auto volumes =
      ParseMountTable("/dev/sda1 / ext4 rw 0 0\n/dev/sdb1 /mnt/stick vfat rw 0 0\n", Probe());
  ASSERT_EQ(volumes.size(), 2u);
  EXPECT_EQ(volumes[1].type, platform::kDriveRemovable);
}

// /data keeps the place of its first mount, ahead of /run, but takes the type of the tmpfs mounted
// over it last.
TEST(ParseMountTable, MountedOverKeepsFirstPlaceAndLastMount) {
  const auto volumes = ParseMountTable(
      "/dev/sda1 / ext4 rw 0 0\n/dev/sdc1 /data ext4 rw 0 0\ntmpfs /run tmpfs rw 0 0\n"
      "tmpfs /data tmpfs rw 0 0\n",
      Probe());
  EXPECT_EQ(Describe(volumes), "System(/)3 (/data)6 (/run)6 ");
}

TEST(ParseMountTable, AlwaysStartsWithRoot) {
  // With no usable line, the result is still the root alone.
  EXPECT_EQ(Describe(ParseMountTable("", Probe())), "(/)3 ");
  EXPECT_EQ(Describe(ParseMountTable("garbage\n\n  \n", Probe())), "(/)3 ");
}

TEST(ParseMountTable, MalformedEscapesStayAsTheyStand) {
  // Octal escapes need three digits, the first of them 0 to 3.
  const char* table =
      "/dev/sdc1 /mnt/a\\09b ext4 rw 0 0\n/dev/sdc2 /mnt/c\\ ext4 rw 0 0\n"
      "/dev/sdc3 /mnt/d\\400 ext4 rw 0 0\n/dev/sdc4 /mnt/e\\04 ext4 rw 0 0\n";
  // Each escape breaks the rule: 9 is no octal digit, a backslash ends the name, 4 is over 3, and
  // one has only two digits. All are kept as written.
  EXPECT_EQ(Describe(ParseMountTable(table, Probe())),
            "(/)3 (/mnt/a\\09b)3 (/mnt/c\\)3 (/mnt/d\\400)3 (/mnt/e\\04)3 ");
}

TEST(LabelFromLinkName, EscapesOfTwoHexDigitsOnly) {
  const struct {
    const char* link;
    const char* label;
  } cases[] = {
      {"System", "System"},
      {"My\\x20Disk", "My Disk"},
      {"\\x41\\x62", "Ab"},
      {"\\xe4\\xb8\\xAD", "\xe4\xb8\xad"},  // 中, upper- or lower-case hex
      {"a\\b", "a\\b"},                     // a backslash of its own
      {"\\xZZ", "\\xZZ"},
      {"\\x4", "\\x4"},
      {"end\\x", "end\\x"},
      {"\\x1g", "\\x1g"},
      {"\\x-1", "\\x-1"},
      {"\\x+f", "\\x+f"},
      {"\\x 1", "\\x 1"},
      {"\\\\x41", "\\A"},  // the first backslash stands alone, the second escapes
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::LabelFromLinkName(c.link), c.label) << c.link;
  }
}

TEST(VolumeHolding, LongestMountPointThatHoldsThePathByName) {
  const auto volumes = ParseMountTable(
      "/dev/sda1 / ext4 rw 0 0\n/dev/sdc1 /data ext4 rw 0 0\n"
      "/dev/sdc2 /data/deep ext4 rw 0 0\n/dev/sdb1 /media/me/USB\\040STICK vfat rw 0 0\n",
      Probe());
  const struct {
    const char* path;
    const char* mountPoint;
  } cases[] = {
      {"/", "/"},
      {"/data", "/data"},
      {"/data/", "/data"},
      {"/data/x", "/data"},
      {"/database", "/"},
      {"/data/deep/x/y", "/data/deep"},
      {"/data/deeper", "/data"},
      {"/media/me/USB STICK/a", "/media/me/USB STICK"},
      {"/media/me/USB", "/"},
  };
  // A mount point holds a path only up to a separator or the path's end, so "/database" falls to
  // "/". "/media/me/USB" is shorter than the stick's mount point and also falls to "/".
  for (const auto& c : cases) {
    const platform::Volume* v = platform::VolumeHolding(volumes, c.path);
    ASSERT_NE(v, nullptr) << c.path;
    EXPECT_EQ(v->mountPoint, c.mountPoint) << c.path;
  }
  // With no volumes there is nothing to hold the path, so the result is null.
  EXPECT_EQ(platform::VolumeHolding({}, "/data"), nullptr);
}

TEST(MountPointOf, AgreesWithTheListedVolumes) {
  std::vector<std::string> paths = {"/", "/proc/self", "/sys/fs", "/dev/pts",
                                    platform::CurrentFolder()};
  for (const auto& v : platform::ListVolumes()) {
    paths.push_back(v.mountPoint);
    // A path that does not exist below each mount point checks that both functions work by name,
    // without needing the path to be there.
    paths.push_back(platform::Join(v.mountPoint, "no such folder/below"));
  }
  for (const auto& path : paths) {
    EXPECT_EQ(platform::MountPointOf(path), platform::VolumeOf(path).mountPoint) << path;
  }
}

TEST(ListVolumes, MachineHasRootFirst) {
  const auto volumes = platform::ListVolumes();
  ASSERT_FALSE(volumes.empty());
  EXPECT_EQ(volumes.front().mountPoint, "/");
}

}  // namespace
