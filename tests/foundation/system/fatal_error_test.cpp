#include <gtest/gtest.h>

#include <string>

#include "foundation/system/fatal_error.h"

namespace {

class FatalErrorDeathTest : public ::testing::Test {
 protected:
  void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(FatalErrorDeathTest, ReportsMessageBareFileAndLineThenExitsWithOne) {
  EXPECT_EXIT(
      {
        gErrorFile = "..\\wincore\\winrun";
        gErrorLine = 321;
        fatalError("CGround::groundHeight - Bad index %d", 7);
      },
      ::testing::ExitedWithCode(1),
      "CGround::groundHeight - Bad index 7\n\nFile: winrun\nLine: 321");
}

TEST_F(FatalErrorDeathTest, MacroRecordsTheSourceFile) {
  EXPECT_EXIT(FATAL_ERROR("addGetFileInfoHook - too many!"), ::testing::ExitedWithCode(1),
              "addGetFileInfoHook - too many!\n\nFile: fatal_error_test.cpp\nLine: [0-9]+");
}

TEST_F(FatalErrorDeathTest, LongMessagesAreCutNotOverflowed) {
  std::string huge(20000, 'x');
  EXPECT_EXIT(
      {
        gErrorFile = "a/b/c.cpp";
        gErrorLine = 1;
        fatalError("%s", huge.c_str());
      },
      ::testing::ExitedWithCode(1), "xxxx");
}

TEST_F(FatalErrorDeathTest, FormatDirectivesInsideArgumentsStayText) {
  EXPECT_EXIT(
      {
        gErrorFile = "f";
        gErrorLine = 2;
        fatalError("%s", "100%s %n %d");
      },
      ::testing::ExitedWithCode(1), "100%s %n %d");
}

void failingCleanup() {
  gErrorFile = "cleanup";
  gErrorLine = 9;
  fatalError("second failure");
}

TEST_F(FatalErrorDeathTest, AFatalErrorWhileReportingEndsAtOnce) {
  EXPECT_EXIT(
      {
        setFatalCleanupHooks(failingCleanup, nullptr);
        fatalError("first failure");
      },
      ::testing::ExitedWithCode(255), "ABNORMAL TERMINATION");
}

}  // namespace
