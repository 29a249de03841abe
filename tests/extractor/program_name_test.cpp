#include <gtest/gtest.h>

#include "extractor/core/program_name.h"

TEST(ProgramName, IsTheExecutableNameWithoutExtension) {
  EXPECT_EQ(extractor::ProgramName("/usr/bin/kestrin"), "kestrin");
  EXPECT_EQ(extractor::ProgramName("C:\\Tools\\Kestrin.exe"), "Kestrin");
  EXPECT_EQ(extractor::ProgramName("Kestrin"), "Kestrin");
}
