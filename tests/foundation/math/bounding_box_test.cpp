/*
 * Checks the box functions against a unit cube and a few hand-made boxes, with expected values
 * worked out by hand. The first three tests send a moving point at the cube: a hit gives the
 * fraction of the motion and the face normal, a miss gives kBoxFar, and a start inside gives zero.
 * The others grow, merge and sort boxes, then measure overlap, clamping and sizes. kUnit is shared
 * and const, so a test that changes a box works on its own copy.
 */
#include "foundation/math/bounding_box.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/math_expect.h"

namespace {

// Stores the corners as given, without ordering them, so a test can build an inverted box on
// purpose.
SBoundingBox box(CVector min, CVector max) {
  SBoundingBox b;
  b.min = min;
  b.max = max;
  return b;
}

const SBoundingBox kUnit = box({0, 0, 0}, {1, 1, 1});

TEST(BoundingBox, MovingPointTouchesTheNearFace) {
  struct Case {
    const char* what;
    CVector start, delta;
    float fraction;
    CVector normal;
  } cases[] = {
      {"from below x, exactly at the end", {-1, 0.5f, 0.5f}, {1, 0, 0}, 1.0f, {-1, 0, 0}},
      {"from below x, half way", {-1, 0.5f, 0.5f}, {2, 0, 0}, 0.5f, {-1, 0, 0}},
      {"from above y", {0.5f, 3, 0.5f}, {0, -4, 0}, 0.5f, {0, 1, 0}},
      {"from above z", {0.5f, 0.5f, 2}, {0.25f, 0, -2}, 0.5f, {0, 0, 1}},
      {"diagonal, the later plane wins", {-1, -0.5f, 0.5f}, {2, 2, 0}, 0.5f, {-1, 0, 0}},
      {"grazing an edge counts", {-1, 1, 0.5f}, {2, 0, 0}, 0.5f, {-1, 0, 0}},
      {"tie between x and y: x wins", {-1, -1, 0.5f}, {2, 2, 0}, 0.5f, {-1, 0, 0}},
  };
  // In the diagonal case x = 0 is crossed at 0.5 and y = 0 already at 0.25. The point is inside
  // only after both, so 0.5 and the x normal are expected.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A hit must write every component, since a 9 left behind fails the comparison.
    CVector normal(9, 9, 9);
    EXPECT_FLOAT_EQ(intersectSegmentBox(kUnit, c.start, c.delta, &normal), c.fraction);
    EXPECT_EQ(normal, c.normal);
    EXPECT_FLOAT_EQ(intersectSegmentBox(kUnit, c.start, c.delta, nullptr), c.fraction);
  }
}

TEST(BoundingBox, MovingPointMisses) {
  struct Case {
    const char* what;
    CVector start, delta;
  } cases[] = {
      {"too short", {-1, 0.5f, 0.5f}, {0.5f, 0, 0}},
      {"moving away", {-1, 0.5f, 0.5f}, {-1, 0, 0}},
      {"outside on x with no x motion", {-1, 0.5f, 0.5f}, {0, 5, 5}},
      {"outside above x with no x motion", {2, 0.5f, 0.5f}, {0, -5, 0}},
      {"passes beside the box", {-1, 2, 0.5f}, {3, 0, 0}},
      {"passes over a corner", {-1, 0.5f, -1}, {1.5f, 0, 0.5f}},
  };
  // In the corner case x enters at 2/3, but z has only risen from -1 to -0.5 when the motion ends.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CVector normal;
    EXPECT_EQ(intersectSegmentBox(kUnit, c.start, c.delta, &normal), kBoxFar);
  }
}

TEST(BoundingBox, StartInsideReportsZeroAndTheReversedMotion) {
  CVector normal;
  // The motion (3, 0, 4) has length 5, so its reversed unit vector is (-0.6, 0, -0.8).
  EXPECT_EQ(intersectSegmentBox(kUnit, {0.5f, 0.5f, 0.5f}, {3, 0, 4}, &normal), 0.0f);
  expectNear(normal, {-0.6f, 0, -0.8f}, 1e-6f);
  // A start on the boundary counts as inside, and a zero motion must give a zero normal instead of
  // dividing by its length.
  EXPECT_EQ(intersectSegmentBox(kUnit, {0, 1, 0.5f}, {0, 0, 0}, &normal), 0.0f);
  EXPECT_EQ(normal, CVector(0, 0, 0));
}

TEST(BoundingBox, EmptyBoxGrowsToHoldPoints) {
  SBoundingBox b = kUnit;
  setEmptyBox(b);
  // The empty box is inverted, so the first point added becomes both min and max.
  EXPECT_EQ(b.min, CVector(1e37f, 1e37f, 1e37f));
  EXPECT_EQ(b.max, CVector(-1e37f, -1e37f, -1e37f));
  EXPECT_TRUE(isBoxEmpty(b));
  extendBoxByPoint(b, {1, 2, 3});
  EXPECT_EQ(b.min, CVector(1, 2, 3));
  EXPECT_EQ(b.max, CVector(1, 2, 3));
  EXPECT_FALSE(isBoxEmpty(b));
  extendBoxByPoint(b, {-1, 5, 3});
  EXPECT_EQ(b.min, CVector(-1, 2, 3));
  EXPECT_EQ(b.max, CVector(1, 5, 3));

  const CVector points[] = {{0, 0, 0}, {2, -1, 5}, {-3, 4, 1}};
  boxFromPoints(b, 3, points);
  EXPECT_EQ(b.min, CVector(-3, -1, 0));
  EXPECT_EQ(b.max, CVector(2, 4, 5));
  // A count of zero must empty the box, which still holds the three points from the call before.
  boxFromPoints(b, 0, points);
  EXPECT_TRUE(isBoxEmpty(b));

  SBoundingBox u = kUnit;
  unionBoxes(u, box({-1, 0.5f, 0}, {0.5f, 3, 0.5f}));
  EXPECT_EQ(u.min, CVector(-1, 0, 0));
  EXPECT_EQ(u.max, CVector(1, 3, 1));
  SBoundingBox fresh;
  EXPECT_TRUE(isBoxEmpty(fresh));
}

TEST(BoundingBox, CornersSortingAndOverlap) {
  const SBoundingBox b = box({1, 2, 3}, {4, 5, 6});
  // The corner number is a bit mask: bit 0 takes x from max, bit 1 y and bit 2 z.
  EXPECT_EQ(getBoxCorner(b, 0), CVector(1, 2, 3));
  EXPECT_EQ(getBoxCorner(b, 1), CVector(4, 2, 3));
  EXPECT_EQ(getBoxCorner(b, 2), CVector(1, 5, 3));
  EXPECT_EQ(getBoxCorner(b, 4), CVector(1, 2, 6));
  EXPECT_EQ(getBoxCorner(b, 7), CVector(4, 5, 6));

  SBoundingBox s = box({4, 2, 6}, {1, 5, 3});
  sortBoxCorners(s);
  EXPECT_EQ(s.min, b.min);
  EXPECT_EQ(s.max, b.max);

  struct Case {
    SBoundingBox other;
    bool overlap;
  } cases[] = {
      {box({1, 1, 1}, {2, 2, 2}), true},        // touching at a corner
      {box({0.2f, 0.2f, 0.2f}, {0.3f, 0.3f, 0.3f}), true},  // inside
      {box({1.01f, 0, 0}, {2, 1, 1}), false},
      {box({0, -2, 0}, {1, -0.01f, 1}), false},
      {box({-5, -5, -5}, {5, 5, 5}), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(boxesOverlap(kUnit, c.other), c.overlap);
    EXPECT_EQ(boxesOverlap(c.other, kUnit), c.overlap);
  }
}

TEST(BoundingBox, ClampSphereAndSizes) {
  EXPECT_EQ(clampPointToBox(kUnit, {-1, 0.5f, 7}), CVector(0, 0.5f, 1));
  EXPECT_EQ(clampPointToBox(kUnit, {0.25f, 0.5f, 0.75f}), CVector(0.25f, 0.5f, 0.75f));
  EXPECT_TRUE(boxTouchesSphere(kUnit, {2, 0.5f, 0.5f}, 1));   // touches exactly
  EXPECT_FALSE(boxTouchesSphere(kUnit, {2, 2, 0.5f}, 1.4f));  // corner at sqrt(2)
  EXPECT_TRUE(boxTouchesSphere(kUnit, {2, 2, 0.5f}, 1.5f));
  EXPECT_TRUE(boxTouchesSphere(kUnit, {0.5f, 0.5f, 0.5f}, 0));
  // The larger magnitude counts on each axis: 3, 4 and 2, the last from a max.z below min.z.
  EXPECT_FLOAT_EQ(boxOriginRadius(box({-3, -1, 0}, {2, 4, -2})), std::sqrt(9.0f + 16 + 4));
  EXPECT_FLOAT_EQ(boxHalfDiagonal(box({0, 0, 0}, {2, 3, 6})), 3.5f);
}

}  // namespace
