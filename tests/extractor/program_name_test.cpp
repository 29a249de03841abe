/*
 * Checks that ProgramName keeps only the executable's name without its extension under either
 * separator, and that MessageCaption spells the delivered name "Kestrin" in any case while a
 * renamed copy keeps its own name.
 */
#include <gtest/gtest.h>

#include <utility>

#include "extractor/core/program_name.h"

TEST(ProgramName, IsTheExecutableNameWithoutExtension) {
  EXPECT_EQ(extractor::ProgramName("/usr/bin/kestrin"), "kestrin");
  // A backslash path is split here too, and only the extension is cut, so the name's case stays.
  EXPECT_EQ(extractor::ProgramName("C:\\Tools\\Kestrin.exe"), "Kestrin");
  EXPECT_EQ(extractor::ProgramName("Kestrin"), "Kestrin");
}

TEST(MessageCaption, SpellsTheDeliveredNameAndKeepsOthers) {
  const std::pair<const char*, const char*> cases[] = {
      {"/usr/bin/kestrin", "Kestrin"},  // the build's lower-case executable
      {"C:\\Tools\\KESTRIN.EXE", "Kestrin"},
      {"/opt/Kestrin", "Kestrin"},
      {"/tmp/extractor_test", "extractor_test"},  // a renamed copy shows its own name
      {"/tmp/kestrin2", "kestrin2"},
  };
  for (const auto& [path, caption] : cases) {
    EXPECT_EQ(extractor::MessageCaption(path), caption) << path;
  }
}
