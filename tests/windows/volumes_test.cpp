#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>

#include "platform/volumes.h"

namespace {

// scripts/test-windows labels drive C: of its Wine prefix 系统盘 and says so in this variable.
bool InTestPrefix() {
  const char* flag = std::getenv("WINE_TEST_PREFIX");
  return flag && std::string(flag) == "1";
}

TEST(ListVolumes, LogicalDrivesInSystemOrder) {
  char buffer[500] = {};
  const DWORD n = GetLogicalDriveStringsA(sizeof buffer, buffer);
  std::string expected;
  for (DWORD i = 0; i < n; ++i) expected += buffer[i] ? buffer[i] : ' ';
  std::string listed;
  for (const auto& v : platform::ListVolumes()) listed += v.mountPoint + " ";
  EXPECT_EQ(listed, expected);
}

TEST(ListVolumes, WineDrivesWithTypesAndCodePageLabel) {
  if (!InTestPrefix()) GTEST_SKIP() << "needs the Wine prefix of scripts/test-windows";
  const auto volumes = platform::ListVolumes();
  std::string described;
  for (const auto& v : volumes) {
    described += v.label + "(" + v.device + ")" + std::to_string(v.type) + " ";
  }
  // C: is the prefix's drive_c, Z: the Unix root; both are fixed disks to Wine.
  EXPECT_EQ(described, "\xCF\xB5\xCD\xB3\xC5\xCC(C:)3 (Z:)3 ");
  ASSERT_FALSE(volumes.empty());
  EXPECT_EQ(volumes.front().mountPoint, "C:\\");
}

TEST(VolumeOf, NamesTheDriveOfAPath) {
  const auto v = platform::VolumeOf("C:\\windows\\system32");
  EXPECT_EQ(v.mountPoint, "C:\\");
  EXPECT_EQ(v.device, "C:");
  EXPECT_EQ(v.type, static_cast<int>(GetDriveTypeA("C:\\")));
}

}  // namespace
