/*
 * Checks a four-point spline in two stages: computeSplineWeights turns a position t and a tension
 * into point and slope weights, and the other functions apply those weights to floats, vectors or
 * integers. The curve runs between the two middle control values as t goes from 0 to 1. Several
 * properties are tested across a range of tensions, while the tests with hand-worked values use
 * tension 0, the Catmull-Rom case.
 */
#include "foundation/math/spline.h"

#include <gtest/gtest.h>

namespace {

const float kTensions[] = {-0.5f, 0.0f, 0.3f, 0.5f, 1.0f};

TEST(Spline, WeightsPickTheInnerControlValuesAtTheEnds) {
  for (float tension : kTensions) {
    const SSplineWeights start = computeSplineWeights(0, tension);
    const SSplineWeights end = computeSplineWeights(1, tension);
    const float wantStart[4] = {0, 1, 0, 0}, wantEnd[4] = {0, 0, 1, 0};
    for (int i = 0; i < 4; ++i) {
      // At t = 0 the powers of t vanish and the weights are exact; at t = 1 the polynomial terms
      // have to cancel, which leaves rounding error.
      EXPECT_FLOAT_EQ(start.point[i], wantStart[i]) << tension << " " << i;
      EXPECT_NEAR(end.point[i], wantEnd[i], 1e-6f) << tension << " " << i;
    }
  }
}

TEST(Spline, PointWeightsSumToOneAndSlopeWeightsToZero) {
  for (float tension : kTensions)
    for (float t = 0; t <= 1.0f; t += 0.0625f) {
      const SSplineWeights w = computeSplineWeights(t, tension);
      EXPECT_NEAR(w.point[0] + w.point[1] + w.point[2] + w.point[3], 1.0f, 1e-6f);
      EXPECT_NEAR(w.slope[0] + w.slope[1] + w.slope[2] + w.slope[3], 0.0f, 1e-6f);
    }
}

TEST(Spline, CurvePassesThroughItsControlPoints) {
  const CVector p[] = {{0, 0, 0}, {1, 5, -2}, {4, -1, 3}, {9, 2, 2}, {10, 10, 10}, {-3, 0, 1}};
  for (float tension : kTensions)
    for (int k = 0; k + 3 < 6; ++k) {
      const CVector a = splinePoint(computeSplineWeights(0, tension), p[k], p[k + 1], p[k + 2],
                                    p[k + 3]);
      const CVector b = splinePoint(computeSplineWeights(1, tension), p[k], p[k + 1], p[k + 2],
                                    p[k + 3]);
      EXPECT_EQ(a, p[k + 1]);
      EXPECT_NEAR(b.x, p[k + 2].x, 1e-5f);
      EXPECT_NEAR(b.y, p[k + 2].y, 1e-5f);
      EXPECT_NEAR(b.z, p[k + 2].z, 1e-5f);
      EXPECT_EQ(splineFloat(computeSplineWeights(0, tension), p[k].y, p[k + 1].y, p[k + 2].y,
                            p[k + 3].y),
                p[k + 1].y);
    }
}

TEST(Spline, CatmullRomReproducesAStraightLine) {
  // Equally spaced values on a line: the curve is the line and the slope its step.
  for (float t = 0; t <= 1.0f; t += 0.125f) {
    const SSplineWeights w = computeSplineWeights(t, 0);
    EXPECT_NEAR(splineFloat(w, 1, 3, 5, 7), 3 + 2 * t, 1e-5f);
    EXPECT_NEAR(splineFloatSlope(w, 1, 3, 5, 7), 2, 1e-5f);
    const CVector s = splinePointSlope(w, {0, 0, 0}, {1, 2, 3}, {2, 4, 6}, {3, 6, 9});
    EXPECT_NEAR(s.x, 1, 1e-5f);
    EXPECT_NEAR(s.y, 2, 1e-5f);
    EXPECT_NEAR(s.z, 3, 1e-5f);
  }
}

TEST(Spline, SlopeIsTheDerivativeOfTheValue) {
  const float p[4] = {2, -1, 4, 0.5f};
  for (float tension : kTensions)
    for (float t = 0.05f; t < 1.0f; t += 0.1f) {
      const float h = 1e-3f;
      auto value = [&](float at) {
        return splineFloat(computeSplineWeights(at, tension), p[0], p[1], p[2], p[3]);
      };
      const SSplineWeights w = computeSplineWeights(t, tension);
      const float slope = splineFloatSlope(w, p[0], p[1], p[2], p[3]);
      const float before = value(t - h), after = value(t + h);
      // Dividing by 2h = 0.002 magnifies float rounding 500 times, hence the wide tolerance.
      EXPECT_NEAR(slope, (after - before) / (2 * h), 2e-2f) << tension << " " << t;
    }
}

TEST(Spline, IntegerFormsRoundToNearestWithTiesToEven) {
  const SSplineWeights half = computeSplineWeights(0.5f, 0);
  EXPECT_EQ(splineInt(half, 0, 10, 20, 30), 15);
  // At t = 0.5 the weights are -1/16, 9/16, 9/16, -1/16, so 0, 0, 1, 1 gives exactly 0.5, a true
  // tie. Floats near 100000000 are 8 apart, so the last case also needs the sum carried in higher
  // precision.
  struct Case {
    int p0, p1, p2, p3, want;
  } cases[] = {
      {0, 0, 1, 1, 0},  // 0.5 -> 0
      {1, 1, 2, 2, 2},  // 1.5 -> 2
      {2, 2, 3, 3, 2},  // 2.5 -> 2
      {-1, -1, -2, -2, -2},  // -1.5 -> -2
      {0, 100, 200, 300, 150},
      {100000000, 100000001, 100000002, 100000003, 100000002},  // 100000001.5 -> even
  };
  for (const Case& c : cases) EXPECT_EQ(splineInt(half, c.p0, c.p1, c.p2, c.p3), c.want) << c.p1;
  EXPECT_EQ(splineIntSlope(half, 0, 10, 20, 30), 10);
  EXPECT_EQ(splineIntSlope(computeSplineWeights(0, 0), 0, 0, 0, 0), 0);
}

}  // namespace
