// Picking and ray tests: view queries of the 3D front end, a ray against a
// triangle and a segment against a box.
#include "render/picking.h"

#include <gtest/gtest.h>

#include <cmath>

#include "render/mini3d.h"
#include "render/mini3d_internal.h"
#include "render/mini3d_recording_driver.h"

namespace {

using Picking = Mini3DTest;

// The three middle fields stay zero in each vertex, so the hit normal (0, 0, -1) expected further
// down has to come from the plane of the triangle and not from its corners.
SVertex corner(float x, float y, float z, float u, float v) { return SVertex{x, y, z, 0, 0, 0, u, v}; }

// A triangle in the plane z = 5 that faces -z (toward an eye at the origin).
const SVertex kA = corner(0, 0, 5, 0, 0);
// Corner order sets the front: (B - A) x (C - A) = (0, 4, 0) x (4, 0, 0) = (0, 0, -16). Swapping
// kB and kC would turn the face to +z, and the rays expected to hit would arrive from behind.
const SVertex kB = corner(0, 4, 5, 0, 1);
const SVertex kC = corner(4, 0, 5, 1, 0);

TEST(RayTriangle, HitsMissesAndGrazes) {
  struct Case {
    const char* what;
    CVector origin, direction;
    // An exclusive limit: a hit at 5 is a miss with maximum 5 and a hit with 5.01.
    float maximum;
    float expected;  // kNoHit for a miss
  } cases[] = {
      {"straight through the inside", {1, 1, 0}, {0, 0, 1}, 100, 5},
      {"direction length scales the distance", {1, 1, 0}, {0, 0, 2}, 100, 2.5f},
      {"exactly at a corner", {0, 0, 0}, {0, 0, 1}, 100, 5},
      {"on an edge", {2, 0, 0}, {0, 0, 1}, 100, 5},
      {"on the hypotenuse", {2, 2, 0}, {0, 0, 1}, 100, 5},
      {"outside the hypotenuse", {2.1f, 2.1f, 0}, {0, 0, 1}, 100, kNoHit},
      {"beside the triangle", {-0.5f, 1, 0}, {0, 0, 1}, 100, kNoHit},
      {"from behind the face", {1, 1, 10}, {0, 0, -1}, 100, kNoHit},
      {"along the plane", {1, 1, 5}, {1, 0, 0}, 100, kNoHit},
      {"pointing away", {1, 1, 0}, {0, 0, -1}, 100, kNoHit},
      {"origin past the plane", {1, 1, 6}, {0, 0, 1}, 100, kNoHit},
      {"hit exactly at the maximum", {1, 1, 0}, {0, 0, 1}, 5, kNoHit},
      {"hit just inside the maximum", {1, 1, 0}, {0, 0, 1}, 5.01f, 5},
      {"slanted ray", {0, 0, 0}, {0.2f, 0.2f, 1}, 100, 5},
  };
  for (const Case& c : cases) {
    const float t = CMini3D::rayTriangle(c.origin, c.direction, kA, kB, kC, nullptr, c.maximum);
    if (c.expected == kNoHit)
      EXPECT_EQ(t, kNoHit) << c.what;
    else
      EXPECT_NEAR(t, c.expected, 1e-5f) << c.what;
  }
}

TEST(RayTriangle, HitRecordInterpolatesWithTheCornersOwnWeights) {
  // Each corner has its own u, v; at a corner the hit must carry that corner's.
  const SVertex a = corner(0, 0, 5, 0.1f, 0.2f), b = corner(0, 4, 5, 0.3f, 0.9f), c = corner(4, 0, 5, 0.7f, 0.4f);
  // In the last case (1, 2) lies 2/4 of the way toward b and 1/4 toward c, which leaves 0.25 for
  // a: u = 0.025 + 0.15 + 0.175 = 0.35. With the weights of b and c swapped it would be 0.45.
  struct Case {
    CVector origin;
    float u, v;
  } cases[] = {
      {{0, 0, 0}, 0.1f, 0.2f},
      {{0, 4, 0}, 0.3f, 0.9f},
      {{4, 0, 0}, 0.7f, 0.4f},
      {{1, 2, 0}, 0.25f * 0.1f + 0.5f * 0.3f + 0.25f * 0.7f, 0.25f * 0.2f + 0.5f * 0.9f + 0.25f * 0.4f},
  };
  for (const Case& k : cases) {
    SRayHit hit{};
    // A miss ends the test here, before the fields of a record that was not filled are compared.
    ASSERT_NEAR(CMini3D::rayTriangle(k.origin, {0, 0, 1}, a, b, c, &hit, 100), 5.0f, 1e-5f);
    EXPECT_NEAR(hit.point[0], k.origin.x, 1e-5f);
    EXPECT_NEAR(hit.point[1], k.origin.y, 1e-5f);
    EXPECT_NEAR(hit.point[2], 5.0f, 1e-5f);
    EXPECT_NEAR(hit.normal[0], 0.0f, 1e-6f);
    EXPECT_NEAR(hit.normal[1], 0.0f, 1e-6f);
    EXPECT_NEAR(hit.normal[2], -1.0f, 1e-6f);  // toward the ray
    EXPECT_NEAR(hit.u, k.u, 1e-5f) << k.origin.x << "," << k.origin.y;
    EXPECT_NEAR(hit.v, k.v, 1e-5f) << k.origin.x << "," << k.origin.y;
  }
}

// A triangle whose normal lies along one axis shrinks to a line when projected along either of the
// others, so each case can be solved in 2D only by dropping its own normal axis.
TEST(RayTriangle, SolvesInEveryDroppedAxisPlane) {
  // The same triangle turned to face -x, -y and -z; hit at the same relative spot.
  struct Case {
    SVertex a, b, c;
    CVector origin, direction;
  } cases[] = {
      {corner(5, 0, 0, 0, 0), corner(5, 0, 4, 0, 0), corner(5, 4, 0, 0, 0), {0, 1, 1}, {1, 0, 0}},
      {corner(0, 5, 0, 0, 0), corner(4, 5, 0, 0, 0), corner(0, 5, 4, 0, 0), {1, 0, 1}, {0, 1, 0}},
      {kA, kB, kC, {1, 1, 0}, {0, 0, 1}},
  };
  for (const Case& k : cases) {
    EXPECT_NEAR(CMini3D::rayTriangle(k.origin, k.direction, k.a, k.b, k.c, nullptr, 100), 5.0f, 1e-5f);
    // From the same origin the plane now lies at distance -5, so a solution behind the start has
    // to be refused.
    EXPECT_EQ(CMini3D::rayTriangle(k.origin, -k.direction, k.a, k.b, k.c, nullptr, 100), kNoHit);
  }
}

// The result is a fraction of the segment: from x = -3 a segment of 4 meets x = -1 at 2 / 4 = 0.5.
// An end exactly on a face still hits, at 1. The normal is that of the plane crossed last; when x
// and y are crossed together, as at the edge, x wins.
TEST(SegmentBox, HitsMissesGrazesAndInsideStarts) {
  const CVector lo{-1, -1, -1}, hi{1, 1, 1};
  struct Case {
    const char* what;
    CVector origin, segment;
    float expected;
    CVector normal;
  } cases[] = {
      {"enters the -x face", {-3, 0, 0}, {4, 0, 0}, 0.5f, {-1, 0, 0}},
      {"enters the +y face", {0, 3, 0}, {0, -4, 0}, 0.5f, {0, 1, 0}},
      {"enters the +z face at an angle", {0.5f, 0, 2}, {0, 0, -2}, 0.5f, {0, 0, 1}},
      {"reaches the face exactly at its end", {-3, 0, 0}, {2, 0, 0}, 1.0f, {-1, 0, 0}},
      {"stops short of the box", {-3, 0, 0}, {1.5f, 0, 0}, kNoHit, {}},
      {"runs away from the box", {-3, 0, 0}, {-4, 0, 0}, kNoHit, {}},
      {"passes beside it", {-3, 2, 0}, {6, 0, 0}, kNoHit, {}},
      {"grazes the top face", {-3, 1, 0}, {6, 0, 0}, 1.0f / 3.0f, {-1, 0, 0}},
      {"meets an edge", {-2, 2, 0}, {2, -2, 0}, 0.5f, {-1, 0, 0}},
      {"corner-wise entry picks the later plane", {-2, -3, 0}, {4, 4, 0}, 0.5f, {0, -1, 0}},
  };
  for (const Case& c : cases) {
    // Preset to a value no case expects, so a normal that was never written cannot pass.
    CVector normal{9, 9, 9};
    const float t = CMini3D::segmentBox(c.origin, c.segment, lo, hi, &normal);
    if (c.expected == kNoHit) {
      EXPECT_EQ(t, kNoHit) << c.what;
      continue;
    }
    EXPECT_NEAR(t, c.expected, 1e-6f) << c.what;
    EXPECT_EQ(normal, c.normal) << c.what;
  }
}

TEST(SegmentBox, InsideStartReturnsZeroAndTheReversedUnitSegment) {
  // The segment (3, 4, 0) has length 5, hence a reversed unit vector of (-0.6, -0.8, 0).
  CVector normal;
  EXPECT_EQ(CMini3D::segmentBox({0.5f, 0, 0}, {3, 4, 0}, {-1, -1, -1}, {1, 1, 1}, &normal), 0.0f);
  EXPECT_NEAR(normal.x, -0.6f, 1e-6f);
  EXPECT_NEAR(normal.y, -0.8f, 1e-6f);
  // A segment without length has no direction to reverse; the normal must come out as zero and not
  // as the result of a division by zero.
  EXPECT_EQ(CMini3D::segmentBox({0, 0, 0}, {0, 0, 0}, {-1, -1, -1}, {1, 1, 1}, &normal), 0.0f);
  EXPECT_EQ(normal, CVector(0, 0, 0));
  EXPECT_EQ(CMini3D::segmentBox({0, 0, 0}, {1, 0, 0}, {-1, -1, -1}, {1, 1, 1}, nullptr), 0.0f);
}

// Codes are bits that add up: (20, 20, 10) is out on two sides and gives 1 + 4 = 5. The full code
// is stricter about depth: it marks a point exactly at the near distance 1, and it adds 32 at
// depth 100, the last fog argument, although setNearFar was given 1000.
TEST_F(Picking, ClipCodesMarkEachSideAndTheNearAndFarPlanes) {
  standardView();
  CMini3D::setNearFar(1.0f, 1000.0f);
  CMini3D::setFog(0, 0, 0, 0.0f, 100.0f);
  struct Case {
    CVector point;
    int code, full;
  } cases[] = {
      {{0, 0, 10}, 0, 0},   {{11, 0, 10}, 1, 1},    {{-11, 0, 10}, 2, 2}, {{0, 8, 10}, 4, 4},
      {{0, -8, 10}, 8, 8},  {{0, 0, 0.5f}, 16, 16}, {{0, 0, 1}, 0, 16},   {{0, 0, 100}, 0, 32},
      {{0, 0, -10}, 16, 16}, {{20, 20, 10}, 5, 5},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CMini3D::clipCode(c.point), c.code) << c.point.x << "," << c.point.y << "," << c.point.z;
    EXPECT_EQ(CMini3D::fullClipCode(c.point), c.full) << c.point.x << "," << c.point.y << "," << c.point.z;
  }
  EXPECT_EQ(CMini3D::isBehind({0, 0, 0}), 16);
  EXPECT_EQ(CMini3D::isBehind({0, 0, 0.1f}), 0);
  // Depth is the distance along the view axis, 12, and not the length of the vector, which would
  // be 13.
  EXPECT_FLOAT_EQ(CMini3D::getDepth({3, 4, 12}), 12.0f);
}

TEST_F(Picking, AClipViewAnswersAsThePointQueriesOfItsView) {
  standardView();
  CMini3D::setNearFar(1.0f, 1000.0f);
  {
    const CClipView view;
    struct Case {
      CVector point;
      int code;
    } cases[] = {{{0, 0, 10}, 0},  {{11, 0, 10}, 1},     {{-11, 0, 10}, 2}, {{0, 8, 10}, 4},   {{0, -8, 10}, 8},
                 {{0, 0, 0.5f}, 16}, {{0, 0, 1}, 0},     {{0, 0, -10}, 16}, {{20, 20, 10}, 5}};
    for (const Case& c : cases)
      EXPECT_EQ(view.clipCode(c.point), c.code) << c.point.x << "," << c.point.y << "," << c.point.z;
    EXPECT_FLOAT_EQ(view.depth({3, 4, 12}), 12.0f);
    EXPECT_FLOAT_EQ(view.projectedRadius(1.0f, {0, 0, 0.5f}), 479.0f);
    EXPECT_FLOAT_EQ(view.projectedRadius(1.0f, {0, 0, 10}), 24.0f);
  }
  // A turned camera away from the origin, a shifted object, a wider zoom,
  // then the same orthographic: every point of a grid that reaches out of
  // the view on all sides gets the one-point answers exactly.
  CMini3D::setZoom(1.5f);
  CMini3D::setCameraPosition(CVector(100, 20, -50));
  CMini3D::setCameraMatrix(CVector(0.2f, 0.7f, 0.05f));
  CMini3D::setPosition(CVector(8192, 0, 0));
  for (int orthographic = 0; orthographic < 2; ++orthographic) {
    CMini3D::setOrthographic(orthographic);
    // Built anew on each pass, after setOrthographic: the constructor takes no arguments, so the
    // current front-end state is all it can go by.
    const CClipView view;
    for (int i = 0; i < 9; ++i)
      for (int j = 0; j < 9; ++j)
        for (int k = 0; k < 9; ++k) {
          // With the object at x = 8192 the columns run from world x = -140 to 340, and the middle
          // one falls on the camera's x of 100.
          const CVector p(-8092.0f + float(i) * 60.0f - 240.0f, float(j) * 30.0f - 100.0f, float(k) * 40.0f - 200.0f);
          SCOPED_TRACE(testing::Message() << orthographic << ": " << p.x << "," << p.y << "," << p.z);
          // Compared without tolerance, so the view has to do its arithmetic just as the
          // single-point queries do; a regrouped sum could already differ in the last bit.
          EXPECT_EQ(view.clipCode(p), CMini3D::clipCode(p));
          EXPECT_EQ(view.depth(p), CMini3D::getDepth(p));
          EXPECT_EQ(view.projectedRadius(4.5f, p), CMini3D::projectedRadius(4.5f, &p));
        }
  }
  CMini3D::setOrthographic(0);
}

TEST_F(Picking, ProjectedRadiusAndSphereVisibility) {
  standardView();
  const CVector near{0, 0, 0.5f}, far{0, 0, 10};
  // The other radii follow 240 x radius / depth, as in 240 x 1 / 10 = 24. Here that would be 480,
  // and 479 is expected.
  EXPECT_FLOAT_EQ(CMini3D::projectedRadius(1.0f, &near), 479.0f);
  EXPECT_FLOAT_EQ(CMini3D::projectedRadius(1.0f, &far), 24.0f);
  CMini3D::setPosition(CVector(0, 0, 20));
  EXPECT_FLOAT_EQ(CMini3D::projectedRadius(2.0f, nullptr), 24.0f);  // the object's origin at depth 20
  CMini3D::setPosition(CVector(0, 0, 0));

  CMini3D::setFog(0, 0, 0, 0.0f, 50.0f);
  // A sphere around (0, 0, -1) is seen once its radius reaches depth 0, so 1 passes and 0.5 does
  // not. The far variant drops radius 1 at depth 60 but keeps radius 8, whose nearest point is at
  // depth 52.
  struct Case {
    CVector centre;
    float radius;
    int visible, visibleFar;
  } cases[] = {
      {{0, 0, 10}, 1, 1, 1},       {{0, 0, -1}, 0.5f, 0, 0},   {{0, 0, -1}, 1, 1, 1},
      {{13, 0, 10}, 3, 1, 1},      {{13, 0, 10}, 1, 0, 0},     {{0, 0, 60}, 1, 1, 0},
      {{0, -20, 10}, 1, 0, 0},     {{0, 0, 60}, 8, 1, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CMini3D::isSphereVisible(c.centre, c.radius), c.visible)
        << c.centre.x << "," << c.centre.y << "," << c.centre.z;
    EXPECT_EQ(CMini3D::isSphereVisibleFar(c.centre, c.radius), c.visibleFar) << c.centre.x << "," << c.centre.z;
  }
}

// A box goes only when it lies wholly beyond one plane. The last box has no corner inside the
// view, yet its corners are out on opposite sides, so it must stay.
TEST_F(Picking, BoxVisibilityCullsBoxesOutsideOnePlane) {
  standardView();
  EXPECT_EQ(CMini3D::boxVisibility({-1, -1, 5}, {1, 1, 6}), 1);
  EXPECT_EQ(CMini3D::boxVisibility({-1, -1, -6}, {1, 1, -5}), 0);   // behind
  EXPECT_EQ(CMini3D::boxVisibility({20, -1, 5}, {21, 1, 6}), 0);    // right of the view
  EXPECT_EQ(CMini3D::boxVisibility({-30, -1, 5}, {30, 1, 6}), 1);   // spans the view
}

TEST_F(Picking, ScreenPositionsBackToWorldRays) {
  standardView();
  CMini3D::setCameraPosition(CVector(1, 2, 3));
  CMini3D::setCameraMatrix(CVector(0, 1.0f, 0));  // turned by one radian
  const CVector forward = CMini3D::screenToRay(320.0f, 240.0f);  // the middle of the 640 x 480 view
  EXPECT_NEAR(forward.x, std::sin(1.0f), 1e-5f);
  EXPECT_NEAR(forward.y, 0.0f, 1e-5f);
  EXPECT_NEAR(forward.z, std::cos(1.0f), 1e-5f);

  // A world point projected to the screen comes back on the ray through its pixel.
  const CVector world{4, 1, 6};
  // Projection adds the object's position; at zero, object and world coordinates are the same.
  CMini3D::setPosition(CVector(0, 0, 0));
  STLVertex w{};
  CMini3D::projectPoint(world, w);
  ASSERT_EQ(w.unused16, 0u);
  const CVector ray = CMini3D::screenToRay(w.sx, w.sy);
  const CVector toPoint = world - CVector(1, 2, 3);
  const CVector expected = toPoint / toPoint.length();
  EXPECT_NEAR(ray.x, expected.x, 1e-4f);
  EXPECT_NEAR(ray.y, expected.y, 1e-4f);
  EXPECT_NEAR(ray.z, expected.z, 1e-4f);
  // The depth passed in runs along the view axis; the distance from the eye would put the point
  // too far out.
  const CVector back = CMini3D::unproject(w.sx, w.sy, CMini3D::getDepth(world));
  EXPECT_NEAR(back.x, world.x, 1e-3f);
  EXPECT_NEAR(back.y, world.y, 1e-3f);
  EXPECT_NEAR(back.z, world.z, 1e-3f);
  // Without a depth the point lies one unit ahead of the eye, so the eye (1, 2, 3) plus the
  // forward vector is expected.
  const CVector onPlane = CMini3D::screenToWorld(320.0f, 240.0f);
  EXPECT_NEAR(onPlane.x, 1 + std::sin(1.0f), 1e-5f);
  EXPECT_NEAR(onPlane.z, 3 + std::cos(1.0f), 1e-5f);
  const CVector eyeAhead = CMini3D::cameraToWorld({0, 0, 2});
  EXPECT_NEAR(eyeAhead.x, 1 + 2 * std::sin(1.0f), 1e-5f);
  // A direction is turned but not moved: the camera's z of 3 must not appear in the result.
  const CVector dir = CMini3D::cameraToWorldDirection({0, 0, 1});
  EXPECT_NEAR(dir.z, std::cos(1.0f), 1e-5f);
}

}  // namespace
