// Every Windows test program checks first that the ANSI code page is 936: the tests' names and
// expected bytes are written in it, and under another code page they would prove nothing.
#include <gtest/gtest.h>
#include <windows.h>

namespace {

class CodePage936 : public testing::Environment {
 public:
  void SetUp() override {
    ASSERT_EQ(GetACP(), 936u) << "run under a simplified Chinese locale (scripts/test-windows "
                                 "sets LANG=zh_CN.UTF-8 for Wine)";
  }
};

const testing::Environment* const kCodePage = testing::AddGlobalTestEnvironment(new CodePage936);

}  // namespace
