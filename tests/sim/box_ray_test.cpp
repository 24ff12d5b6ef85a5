// The ray test against a collision box: the faces each rule chooses, the
// depths, the strict edges, the two-crossing limit and the axis orders.
#include "sim/box_ray.h"

#include <gtest/gtest.h>

#include <cmath>

#include "collide_test_support.h"
#include "support/math_expect.h"

namespace {

// The box x -1..1, y -2..2, z -3..3.
struct BoxRay : ::testing::Test {
  BoxRay() { setBoxCorners(corners, CVector(-1, -2, -3), CVector(1, 2, 3)); }

  SBoxRay cast(const CVector& origin, const CVector& end, EFaceRule rule, EAxisOrder order = EAxisOrder::kYZX,
               const CMatrix* turn = nullptr) {
    SBoxRay ray;
    const CVector d = end - origin;
    boxRayTest(corners, origin, d / d.length(), end, rule, order, ray, turn);
    return ray;
  }

  CVector corners[9];
};

TEST_F(BoxRay, EachFaceIsEnteredWithItsOutwardNormalAndTheEndPointsDepth) {
  struct Case {
    const char* face;
    CVector origin, end;
    CVector normal;
    float distance, depth;
  };
  const Case cases[] = {
      {"bottom", {0.2f, -10, 0.3f}, {0.2f, -1.5f, 0.3f}, {0, -1, 0}, 8.0f, 0.5f},
      {"top", {0.2f, 10, 0.3f}, {0.2f, 1.0f, 0.3f}, {0, 1, 0}, 8.0f, 1.0f},
      {"front", {0.2f, 0.3f, 10}, {0.2f, 0.3f, 2.5f}, {0, 0, 1}, 7.0f, 0.5f},
      {"back", {0.2f, 0.3f, -10}, {0.2f, 0.3f, -2}, {0, 0, -1}, 7.0f, 1.0f},
      {"left", {-10, 0.3f, 0.4f}, {-0.75f, 0.3f, 0.4f}, {-1, 0, 0}, 9.0f, 0.25f},
      {"right", {10, 0.3f, 0.4f}, {0.5f, 0.3f, 0.4f}, {1, 0, 0}, 9.0f, 0.5f},
      // An end point short of the face: chosen all the same, the depth negative.
      {"short of the bottom", {0.2f, -10, 0.3f}, {0.2f, -3.0f, 0.3f}, {0, -1, 0}, 8.0f, -1.0f},
      // Slanting in through the top: the crossing (0.4, 2, 0.4) lies inside it.
      {"slanting top", {0, 4, 0}, {0.6f, 1, 0.6f}, {0, 1, 0}, 2.0f * std::sqrt(1.0f + 0.04f + 0.04f) / 1.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.face);
    for (EAxisOrder order : {EAxisOrder::kYZX, EAxisOrder::kXYZ}) {
      const SBoxRay ray = cast(c.origin, c.end, EFaceRule::kEntering, order);
      EXPECT_EQ(ray.crossings, 2);  // in and out
      EXPECT_EQ(ray.normal, c.normal);
      EXPECT_NEAR(ray.bestDistance, c.distance, 1e-4f);
      EXPECT_NEAR(ray.depth, c.depth, 1e-5f);
    }
  }
}

TEST_F(BoxRay, EdgesAndCornersAreOutsideAndParallelRaysMissTheirFaces) {
  struct Case {
    const char* what;
    CVector origin, end;
    int crossings;
  };
  const Case cases[] = {
      // Along the bottom plane: the side faces are crossed on their edges only.
      {"along an edge of the bottom", {-5, -2, 0}, {5, -2, 0}, 0},
      // A line that touches the box only at corner 4.
      {"through a corner", {-4, 7, -2}, {6, -3, 8}, 0},
      // On the plane of the right face, parallel to it: the front and back are
      // crossed on their edge; the x faces are never tested.
      {"in the right face's plane", {1, 0.3f, -10}, {1, 0.3f, 10}, 0},
      {"just inside the right face", {0.999f, 0.3f, -10}, {0.999f, 0.3f, 10}, 2},
      {"a miss above", {0, 2.5f, -10}, {0, 2.5f, 10}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const SBoxRay ray = cast(c.origin, c.end, EFaceRule::kEntering);
    EXPECT_EQ(ray.crossings, c.crossings);
    if (c.crossings == 0) {
      EXPECT_EQ(ray.normal, CVector());
      EXPECT_EQ(ray.depth, -9999.0f);
      EXPECT_EQ(ray.bestDistance, 999999.0f);
    }
  }
}

TEST_F(BoxRay, ARayFromInsideEntersNoFace) {
  const SBoxRay ray = cast(CVector(0, 0, 0), CVector(0, 5, 0), EFaceRule::kEntering);
  EXPECT_EQ(ray.crossings, 2);
  EXPECT_EQ(ray.normal, CVector());
  EXPECT_EQ(ray.depth, -9999.0f);
}

TEST_F(BoxRay, NoFaceIsTestedOnceTwoCrossingsAreCounted) {
  SBoxRay ray;
  ray.crossings = 2;
  boxRayTest(corners, CVector(0.2f, -10, 0.3f), CVector(0, 1, 0), CVector(0.2f, -1, 0.3f), EFaceRule::kEntering,
             EAxisOrder::kYZX, ray);
  EXPECT_EQ(ray.crossings, 2);
  EXPECT_EQ(ray.normal, CVector());
  EXPECT_EQ(ray.depth, -9999.0f);
  // With one crossing carried over, the second face crossed is the last tested.
  ray.reset();
  ray.crossings = 1;
  boxRayTest(corners, CVector(0.2f, -10, 0.3f), CVector(0, 1, 0), CVector(0.2f, -1, 0.3f), EFaceRule::kEntering,
             EAxisOrder::kYZX, ray);
  EXPECT_EQ(ray.crossings, 2);
  EXPECT_EQ(ray.normal, CVector(0, -1, 0));
  EXPECT_FLOAT_EQ(ray.depth, 1.0f);
}

TEST_F(BoxRay, TheNearestFaceMayLieBehindTheOriginAndTiesGoToTheLaterFace) {
  // From just above the bottom: the bottom, behind, is nearer than the top.
  SBoxRay ray = cast(CVector(0, -1.5f, 0), CVector(0, 1, 0), EFaceRule::kNearest, EAxisOrder::kXYZ);
  EXPECT_EQ(ray.normal, CVector(0, 1, 0));  // the bottom's inward normal
  EXPECT_FLOAT_EQ(ray.bestDistance, 0.5f);
  // From the centre both are 2 ft away: the top, tested later, wins.
  ray = cast(CVector(0, 0, 0), CVector(0, 1, 0), EFaceRule::kNearest, EAxisOrder::kXYZ);
  EXPECT_EQ(ray.normal, CVector(0, -1, 0));
  EXPECT_FLOAT_EQ(ray.bestDistance, 2.0f);
  // The face ahead when it is nearer.
  ray = cast(CVector(-3, 0.5f, 0.5f), CVector(0, 0.5f, 0.5f), EFaceRule::kNearest, EAxisOrder::kXYZ);
  EXPECT_EQ(ray.normal, CVector(1, 0, 0));
  EXPECT_FLOAT_EQ(ray.bestDistance, 2.0f);
}

TEST_F(BoxRay, ANearerSteepFaceHidesALevelOne) {
  const CMatrix upright;
  // Up and to the right: the left face (steep) at 0.71 ft, the top (level) at 1.41.
  const CVector origin(-1.5f, 1.0f, 0), end(0, 2.5f, 0);
  SBoxRay ray = cast(origin, end, EFaceRule::kNearestLevel, EAxisOrder::kXYZ, &upright);
  EXPECT_EQ(ray.crossings, 2);
  EXPECT_EQ(ray.normal, CVector());
  EXPECT_NEAR(ray.bestDistance, std::sqrt(0.5f), 1e-5f);
  // The plain nearest rule keeps the steep face.
  ray = cast(origin, end, EFaceRule::kNearest, EAxisOrder::kXYZ);
  EXPECT_EQ(ray.normal, CVector(1, 0, 0));

  // Down onto the top, which is nearest: level for an upright truck...
  const CVector above(-1.2f, 2.5f, 0), below(0.3f, 1.0f, 0);
  ray = cast(above, below, EFaceRule::kNearestLevel, EAxisOrder::kXYZ, &upright);
  EXPECT_EQ(ray.normal, CVector(0, -1, 0));
  EXPECT_NEAR(ray.bestDistance, std::sqrt(0.5f), 1e-5f);
  // ...but a wall for a truck lying on its side.
  CMatrix onItsSide;
  onItsSide.setAngles(CVector(0, 0, kPi / 2));
  ray = cast(above, below, EFaceRule::kNearestLevel, EAxisOrder::kXYZ, &onItsSide);
  EXPECT_EQ(ray.normal, CVector());
}

TEST_F(BoxRay, TheDepthIsMeasuredInwardsFromTheFaceTheNormalNames) {
  struct Case {
    CVector inward;
    float depth;
  };
  const CVector q(0.25f, 0.5f, -0.5f);
  const Case cases[] = {
      {{1, 0, 0}, 1.25f},  {{-1, 0, 0}, 0.75f}, {{0, 1, 0}, 2.5f}, {{0, -1, 0}, 1.5f},
      {{0, 0, 1}, 2.5f},   {{0, 0, -1}, 3.5f},  {{0, 0, 0}, -9999.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.inward.x << "," << c.inward.y << "," << c.inward.z);
    EXPECT_FLOAT_EQ(faceDepth(corners, c.inward, q), c.depth);
  }
}

}  // namespace
