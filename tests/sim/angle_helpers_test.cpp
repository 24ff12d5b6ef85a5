/*
 * Checks angle wrapping, an arctangent and time-stepped smoothing with fixed inputs; the cases
 * share no state and can run in any order.
 */
#include "sim/angle_helpers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(AngleHelpers, WrapIntoTheirRanges) {
  struct Case {
    float angle, pi, twoPi;
  };
  // -7 needs one turn to reach -0.717 but two to reach 5.566; NaN and infinity must give 0.
  const Case cases[] = {
      {0, 0, 0},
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
    // The tolerance above would let through a slightly negative result or 2pi itself, so the
    // half-open range is checked separately.
    EXPECT_GE(wrapAngle2Pi(c.angle), 0.0f);
    EXPECT_LT(wrapAngle2Pi(c.angle), kSimTwoPi);
  }
  EXPECT_EQ(wrapAngle2Pi(-1e-9f), 0.0f);  // would round to 2pi
}

TEST(AngleHelpers, AtanIsExactOnTheAxes) {
  EXPECT_EQ(safeAtan2(0, -1), kSimPi);
  EXPECT_EQ(safeAtan2(0, 1), 0.0f);
  EXPECT_EQ(safeAtan2(0, 0), 0.0f);
  // Arguments are y, then x: with x at 0 the sign of y picks the quarter turn.
  EXPECT_EQ(safeAtan2(-2, 0), -kSimPi / 2);
  EXPECT_EQ(safeAtan2(2, 0), kSimPi / 2);
  EXPECT_FLOAT_EQ(safeAtan2(1, 1), std::atan2(1.0f, 1.0f));
}

TEST(AngleHelpers, ValuesAndAnglesApproachTheirGoals) {
  // Goal, rate, current value, dt: 0 + (10 - 0) * 2 * 0.25 = 5.
  EXPECT_FLOAT_EQ(approachValue(10, 2, 0, 0.25f), 5);
  EXPECT_EQ(approachValue(10, 4, 0, 0.25f), 10);   // rate x dt = 1
  EXPECT_EQ(approachValue(10, -1, 0, 0.25f), 10);  // no positive rate
  // The shorter way round: from 0.1 toward 2pi - 0.3 goes down through 0.
  EXPECT_NEAR(smoothAngle(kSimTwoPi - 0.3f, 2, 0.1f, 0.25f), kSimTwoPi - 0.1f, 1e-5f);
  EXPECT_NEAR(smoothAngle(1.0f, 2, 0.0f, 0.25f), 0.5f, 1e-6f);
  // 5 * 0.25 exceeds 1, so the step lands on the goal without overshoot, and -1 comes back wrapped
  // as 2pi - 1.
  EXPECT_NEAR(smoothAngle(-1.0f, 5, 0.0f, 0.25f), kSimTwoPi - 1.0f, 1e-5f);
}

}  // namespace
