#include <gtest/gtest.h>

#include "foundation/system/clock.h"

namespace {

class Ticks : public ::testing::Test {
 protected:
  void TearDown() override { initTimer(); }
};

TEST_F(Ticks, CountIn1179648UnitsPerSecondWhateverTheCounter) {
  struct Case {
    uint64_t frequency;
    uint64_t elapsed;
    int32_t units;
  } cases[] = {
      {1000000000ull, 1000000000ull, 1179648},  // one second of a nanosecond counter
      {1000000000ull, 500000000ull, 589824},
      {3579545ull, 3579545ull * 2, 2359296},    // two seconds of a 3.58 MHz counter
      {1000ull, 1ull, 1180},                    // one millisecond, rounded to nearest
      {1000ull, 0ull, 0},
  };
  for (const Case& c : cases) {
    resetTicks(c.frequency, 1000);
    advanceTicksTo(1000 + c.elapsed);
    EXPECT_EQ(ticksSoFar(), c.units) << c.frequency << " " << c.elapsed;
  }
}

TEST_F(Ticks, ACounterRunningBackwardsLeavesTheTotal) {
  resetTicks(1000ull, 5000);  // a millisecond counter
  advanceTicksTo(6000);
  int32_t before = ticksSoFar();
  advanceTicksTo(4000);  // backwards: ignored
  EXPECT_EQ(ticksSoFar(), before);
  advanceTicksTo(4500);  // forward again from the low reading
  EXPECT_EQ(ticksSoFar(), 1769472);  // 1500 counts: 1.5 s
}

TEST_F(Ticks, ReadingsCloserThanOneUnitAreNotLost) {
  resetTicks(1000000000ull, 0);
  for (uint64_t t = 1; t <= 1000; ++t) advanceTicksTo(t);  // 1000 readings 1 ns apart
  EXPECT_EQ(ticksSoFar(), 1);  // 1000 ns = 1.18 units
  for (uint64_t t = 1001; t <= 1000000; ++t) advanceTicksTo(t);
  EXPECT_EQ(ticksSoFar(), 1180);  // one millisecond
}

TEST_F(Ticks, WrapAt32BitsWithoutOverflowing) {
  resetTicks(1179648ull, 0);  // one count per unit
  advanceTicksTo(0x100000005ull);
  EXPECT_EQ(ticksSoFar(), 5);
  advanceTicksTo(0x17FFFFFFFull);
  EXPECT_EQ(ticksSoFar(), int32_t(0x7FFFFFFF));
  advanceTicksTo(0x180000000ull);
  EXPECT_EQ(ticksSoFar(), INT32_MIN);
}

TEST_F(Ticks, RealReadingsNeverGoBack) {
  initTimer();
  int32_t previous = getTicks();
  for (int i = 0; i < 1000; ++i) {
    int32_t now = getTicks();
    EXPECT_GE(int32_t(now - previous), 0);
    previous = now;
  }
}

TEST(Processor, DetectionFillsFamilyAndMmxCanBeSwitchedOff) {
  detectProcessor();
  EXPECT_GE(gCpuFamily, 3);
  disableMmx();
  EXPECT_EQ(gMmxAvailable, 0);
}

}  // namespace
