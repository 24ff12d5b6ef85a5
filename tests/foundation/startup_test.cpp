/*
 * Checks the startup warnings about low RAM and little free swap space. composeMemoryWarnings
 * takes both amounts in bytes and fills two independent texts; a text whose first character is 0
 * means no warning. An amount exactly at its limit gives none, one byte less does.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/startup.h"

namespace {

TEST(MemoryWarnings, ThresholdsAreExact) {
  struct Case {
    int64_t ram;
    int64_t swap;
    bool ramWarning;
    bool swapWarning;
  } cases[] = {
      {29360128, 104857600, false, false},  // exactly 28 MB and 100 MB
      {29360127, 104857600, true, false},
      {29360128, 104857599, false, true},
      {int64_t(16) << 30, int64_t(8) << 30, false, false},  // 16 GiB: no wrap into a warning
      {int64_t(4) << 30, int64_t(2) << 30, false, false},
  };
  for (const Case& c : cases) {
    SMemoryWarnings w;
    composeMemoryWarnings(c.ram, c.swap, w);
    EXPECT_EQ(w.ram[0] != 0, c.ramWarning) << c.ram;
    EXPECT_EQ(w.swap[0] != 0, c.swapWarning) << c.swap;
  }
}

TEST(MemoryWarnings, TextsNameTheAmounts) {
  SMemoryWarnings w;
  // Amounts are divided by 1048576 and printed with one decimal, so 16 * 1048576 bytes reads as
  // 16.0MB.
  composeMemoryWarnings(16 * 1048576, 50 * 1048576, w);
  EXPECT_EQ(std::string(w.ram),
            "Windows is reporting 16.0MB of system RAM.\n"
            "Dunecrest requires at least 32MB of system RAM.\n"
            "If you think you have at least 32MB of system RAM\n"
            "then ignore this message.\n"
            "See README.TXT for more information.");
  EXPECT_EQ(std::string(w.swap),
            "Windows is reporting 50.0MB of free swap disk space.\n"
            "Dunecrest runs best with at least 100MB free.\n"
            "See README.TXT for more information.");
}

}  // namespace
