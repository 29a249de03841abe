/*
 * Checks that the window caption starts with its title and an address, then names its maker.
 */
#include <gtest/gtest.h>

#include "lister/core/caption.h"

TEST(WindowCaption, NamesTitleHomePageAndMaker) {
  const auto caption = lister::WindowCaption();
  EXPECT_EQ(caption.rfind("Dirlumen http", 0), 0u) << caption;
  EXPECT_NE(caption.find(".example/ Quorva"), std::string::npos) << caption;
}
