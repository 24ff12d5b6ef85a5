/*
 * Checks the angle helpers against tables of worked cases, comparing exactly where the result has
 * to be exact and within a tolerance where wrapping rounds. The wrapping and smoothing tests meet
 * in the angle table, whose results are expected in the range from 0 to 2 pi. The random number
 * test seeds the shared generator twice to see the same sequence as integers and as floats.
 */
#include "world/angle_helpers.h"

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/system/random_number.h"

namespace {

TEST(AngleHelpers, WrapIntoTheirRanges) {
  struct Case {
    float angle, pi, twoPi;
  };
  // 4 lies above pi, so the first range gives 4 - 6.2831853 = -2.2831853 while the second leaves
  // it alone. Input that is not finite gives 0 in both.
  const Case cases[] = {
      {0, 0, 0},
      {4.0f, -2.2831853f, 4.0f},
      {-1.0f, -1.0f, 5.2831853f},
      {1, 1, 1},
      {-1, -1, kSimTwoPi - 1},
      {kSimPi, kSimPi, kSimPi},
      {4, 4 - kSimTwoPi, 4},
      {7, 7 - kSimTwoPi, 7 - kSimTwoPi},
      {-7, -7 + kSimTwoPi, -7 + 2 * kSimTwoPi},
      {NAN, 0, 0},
      {INFINITY, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.angle);
    EXPECT_NEAR(wrapAnglePi(c.angle), c.pi, 1e-5f);
    EXPECT_NEAR(wrapAngle2Pi(c.angle), c.twoPi, 1e-5f);
    EXPECT_GE(wrapAngle2Pi(c.angle), 0.0f);
    // The upper end is excluded, which the tolerance above could not show.
    EXPECT_LT(wrapAngle2Pi(c.angle), kSimTwoPi);
  }
  EXPECT_EQ(wrapAngle2Pi(-1e-9f), 0.0f);  // would round to 2pi
}

TEST(AngleHelpers, AtanIsExactOnTheAxes) {
  EXPECT_EQ(atan2Safe(0, -1), kSimPi);
  EXPECT_EQ(atan2Safe(0, 1), 0.0f);
  EXPECT_EQ(atan2Safe(0, 0), 0.0f);
  EXPECT_EQ(atan2Safe(-2, 0), -kSimPi / 2);
  EXPECT_EQ(atan2Safe(2, 0), kSimPi / 2);
  EXPECT_FLOAT_EQ(atan2Safe(1, 1), std::atan2(1.0f, 1.0f));
}

TEST(AngleHelpers, ValuesAndAnglesKeepThePartThatRemains) {
  struct Case {
    float value, k, target, dt, result;
  };
  const Case values[] = {
      {10, 5, 0, 0.1f, 5},    // k x dt = 0.5 of the difference remains
      {10, 15, 0, 0.1f, 10},  // k x dt = 1.5: unchanged
      {10, 10, 0, 0.1f, 10},  // k x dt = 1: unchanged
      {10, -1, 0, 0.1f, 10},  // no positive k: unchanged
      {0, 2, 8, 0.25f, 4},
  };
  for (const Case& c : values) {
    SCOPED_TRACE(testing::Message() << c.value << " k " << c.k << " to " << c.target << " dt " << c.dt);
    // In the last row k x dt = 2 x 0.25 = 0.5, so half of the way from 0 to 8 is covered, giving
    // 4.
    EXPECT_FLOAT_EQ(smoothValue(c.value, c.k, c.target, c.dt), c.result);
  }
  const Case angles[] = {
      {0.1f, 2, kSimTwoPi - 0.3f, 0.25f, kSimTwoPi - 0.1f},  // the shorter way round, through 0
      {1.0f, 2, 0.0f, 0.25f, 0.5f},
      {-1.0f, 15, 0.0f, 0.1f, kSimTwoPi - 1.0f},  // unchanged, but wrapped
      {7.0f, -1, 0.0f, 0.1f, 7.0f - kSimTwoPi},
  };
  for (const Case& c : angles) {
    SCOPED_TRACE(testing::Message() << c.value << " k " << c.k << " to " << c.target << " dt " << c.dt);
    // First row: the shorter difference is -0.4, half of it takes 0.1 to -0.1, and wrapping gives
    // 2 pi - 0.1.
    EXPECT_NEAR(smoothAngle(c.value, c.k, c.target, c.dt), c.result, 1e-5f);
  }
}

TEST(AngleHelpers, RandomFloatsSpreadTheGeneratorsNumbersOverMinusOneToOne) {
  // Each value is (n / 32767 - 0.5) x 2 of the generator's next number n.
  seedRandomNumbers(99);
  int numbers[2000];
  for (int& n : numbers) n = randomNumber();
  // The same seed repeats the sequence, so each float can be matched with its stored number.
  seedRandomNumbers(99);
  float lowest = 1.0f, highest = -1.0f, sum = 0.0f;
  for (int n : numbers) {
    const float f = randomFloat();
    ASSERT_FLOAT_EQ(f, (float(n) / 32767.0f - 0.5f) * 2.0f) << n;
    lowest = std::fmin(lowest, f);
    highest = std::fmax(highest, f);
    sum += f;
  }
  EXPECT_GE(lowest, -1.0f);
  EXPECT_LE(highest, 1.0f);
  EXPECT_LT(lowest, -0.99f) << "the whole range is reached";
  EXPECT_GT(highest, 0.99f);
  EXPECT_NEAR(sum / 2000.0f, 0.0f, 0.05f) << "centred on 0";
  seedRandomNumbers(1);
}

}  // namespace
