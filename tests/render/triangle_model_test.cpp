// Plane mapping fits and segment tests against triangle models.
#include "render/triangle_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "render/driver_binding.h"
#include "render/model_3d.h"
#include "render/texture_cache.h"

namespace {

// Exercises the geometry that finds where a segment meets a textured surface. Plane fits come
// first: fitPlaneMapping turns values at points into a gradient and an offset. Next come single
// triangles with their normal, offset and major axis, then models filled by hand and crossed with
// segments. The last tests build triangles from a C3DModel, where the crossing point also picks a
// texel whose opacity is returned. A crossing counts only when the segment runs from behind the
// normal, so corner order matters throughout.
TEST(PlaneMapping, RecoversALinearMappingInAnyPlane) {
  struct Case {
    const char* what;
    CVector normal;
    CVector gradient;  // in the plane
    float offset;
  } cases[] = {
      {"ground plane, along x", {0, 1, 0}, {1, 0, 0}, 0.5f},
      {"ground plane, along z, steeper", {0, 1, 0}, {0, 0, 2}, -3},
      {"wall facing x", {1, 0, 0}, {0, 0.25f, 0.5f}, 1},
      {"wall facing z", {0, 0, -1}, {1, 1, 0}, 0},
      {"slanted", {0.6f, 0, 0.8f}, {0.8f, 0, -0.6f}, 2},
  };
  for (const Case& c : cases) {
    // Four points on the plane through the origin, not on one line.
    CVector a = cross(c.normal, c.gradient);
    // Unit vector in the plane, at right angles to the gradient. Moving along it must not change
    // the value.
    a = a / a.length();
    const CVector g = c.gradient / c.gradient.length();
    // The origin, two steps along the gradient, three across it, and one of each. For the first
    // case the values are 0.5, 2.5, 0.5 and 1.5.
    const CVector points[4] = {CVector{}, g * 2, a * 3, g + a};
    float values[4];
    for (int i = 0; i < 4; ++i) values[i] = dot(c.gradient, points[i]) + c.offset;
    CVector gradient;
    // Matches no expected offset, so a fit that leaves it unwritten fails.
    float offset = 99;
    fitPlaneMapping(4, points, values, c.normal, &gradient, &offset);
    EXPECT_NEAR(gradient.x, c.gradient.x, 1e-4f) << c.what;
    EXPECT_NEAR(gradient.y, c.gradient.y, 1e-4f) << c.what;
    EXPECT_NEAR(gradient.z, c.gradient.z, 1e-4f) << c.what;
    EXPECT_NEAR(offset, c.offset, 1e-4f) << c.what;
  }
}

TEST(PlaneMapping, ThreePointsGrowingOnePerUnitGiveAUnitGradient) {
  // Going from x = 1 to 2 raises the value from 5 to 6, and going along z changes nothing, so the
  // gradient is (1, 0, 0). Carried back to x = 0 the value is 5 - 1 = 4.
  const CVector points[3] = {{1, 0, 1}, {2, 0, 1}, {1, 0, 2}};
  const float values[3] = {5, 6, 5};
  CVector gradient;
  float offset;
  fitPlaneMapping(3, points, values, {0, 1, 0}, &gradient, &offset);
  EXPECT_NEAR(gradient.length(), 1.0f, 1e-5f);
  EXPECT_NEAR(gradient.x, 1.0f, 1e-5f);
  EXPECT_NEAR(offset, 4.0f, 1e-5f);  // the value at the plane's origin
}

TEST(PlaneMapping, PointsThatDoNotSpanThePlaneGiveTheMean) {
  const CVector same[3] = {{1, 2, 3}, {1, 2, 3}, {1, 2, 3}};
  const float values[3] = {1, 2, 6};
  // Starts non-zero so that the fit has to write the zero gradient itself. The offset is then the
  // mean, (1 + 2 + 6) / 3 = 3.
  CVector gradient{9, 9, 9};
  float offset = 0;
  fitPlaneMapping(3, same, values, {0, 1, 0}, &gradient, &offset);
  EXPECT_EQ(gradient, CVector(0, 0, 0));
  EXPECT_FLOAT_EQ(offset, 3.0f);
  // With no points the null arrays must not be read, and the offset must go from 3 back to 0
  // without a division by the count.
  fitPlaneMapping(0, nullptr, nullptr, {0, 1, 0}, &gradient, &offset);
  EXPECT_EQ(gradient, CVector(0, 0, 0));
  EXPECT_EQ(offset, 0.0f);
}

TEST(TriangleRecord, PlaneNormalAndMajorAxis) {
  struct Case {
    CVector c0, c1, c2;
    // Unit length, and opposite to the right-handed cross product of c1 - c0 and c2 - c0: edges
    // along x and y give -z.
    CVector normal;
    // Chosen so that dot(normal, p) + offset is 0 on the plane. In the second case y = 2 and the
    // normal is -y, so -2 + 2 = 0.
    float offset;
    // Index of the normal's dominant component: 0 for x, 1 for y, 2 for z. A zero normal has none
    // and still yields 2.
    int axis;
  } cases[] = {
      {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}, 0, 2},
      {{0, 2, 0}, {0, 2, 1}, {1, 2, 0}, {0, -1, 0}, 2, 1},
      {{3, 0, 0}, {3, 1, 0}, {3, 0, 1}, {-1, 0, 0}, 3, 0},
      {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {0, 0, 0}, 0, 2},  // degenerate: zero normal
  };
  for (const Case& c : cases) {
    STriangle t;
    t.setup(c.c0, c.c1, c.c2);
    EXPECT_EQ(t.normal, c.normal);
    EXPECT_FLOAT_EQ(t.offset, c.offset);
    EXPECT_EQ(t.majorAxis, c.axis);
  }
}

TEST(TriangleModel, SegmentsCrossFromBehindTheNormalInsideTheTriangle) {
  CTriangleModel model;
  model.addTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0});  // normal -z
  struct Case {
    const char* what;
    CVector start, end;
    // Fraction of the way from start to end, both ends included. From z = 1 to -1 the plane z = 0
    // is met at 0.5. The point (0.6, 0.6) misses because 0.6 + 0.6 is above 1, the limit at the
    // hypotenuse.
    float t;  // negative for a miss
  } cases[] = {
      {"through the middle", {0.25f, 0.25f, 1}, {0.25f, 0.25f, -1}, 0.5f},
      {"ends on the plane", {0.25f, 0.25f, 1}, {0.25f, 0.25f, 0}, 1.0f},
      {"starts on the plane", {0.25f, 0.25f, 0}, {0.25f, 0.25f, -1}, 0.0f},
      {"through a corner", {0, 0, 1}, {0, 0, -1}, 0.5f},
      {"the wrong way", {0.25f, 0.25f, -1}, {0.25f, 0.25f, 1}, -1},
      {"stops short", {0.25f, 0.25f, 2}, {0.25f, 0.25f, 1}, -1},
      {"outside the hypotenuse", {0.6f, 0.6f, 1}, {0.6f, 0.6f, -1}, -1},
      {"in the plane", {0.25f, 0.25f, 0}, {0.5f, 0.25f, 0}, -1},
  };
  for (const Case& c : cases) {
    CVector point;
    // Neither a valid index nor the -1 of a miss, so the call must write it in both outcomes.
    int which = 7;
    const float t = model.intersectSegment(c.start, c.end, &point, &which);
    if (c.t < 0) {
      EXPECT_LT(t, 0.0f) << c.what;
      EXPECT_EQ(which, -1) << c.what;
      continue;
    }
    EXPECT_FLOAT_EQ(t, c.t) << c.what;
    EXPECT_EQ(which, 0) << c.what;
    EXPECT_NEAR(point.z, 0.0f, 1e-6f) << c.what;
  }
}

TEST(TriangleModel, QuadsSplitIntoTwoAndTheLastHitIsKept) {
  CTriangleModel model;
  // Each quad adds two triangles, split along the diagonal from its first to its third corner. The
  // first quad becomes triangles 0 and 1, the second 2 and 3.
  model.addQuad({0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0});
  model.addQuad({0, 0, -1}, {2, 0, -1}, {2, 2, -1}, {0, 2, -1});
  ASSERT_EQ(model.count(), 4);
  int which = -1;
  CVector point;
  // Crosses the first quad's second triangle, then the second quad's second one.
  const float t = model.intersectSegment({0.5f, 1.5f, 1}, {0.5f, 1.5f, -3}, &point, &which);
  // The segment is 4 long in z, so it meets z = 0 at 0.25 and z = -1 at 0.5. The later triangle's
  // hit replaces the nearer one, and point and index follow it.
  EXPECT_FLOAT_EQ(t, 0.5f);
  EXPECT_EQ(which, 3);
  EXPECT_FLOAT_EQ(point.z, -1.0f);
  // This segment ends at z = -0.5, before the second quad, so only the first is hit: 1 / 1.5 = 2 /
  // 3. With x above y the point lies in triangle 0.
  EXPECT_FLOAT_EQ(model.intersectSegment({1.5f, 0.5f, 1}, {1.5f, 0.5f, -0.5f}, &point, &which), 2.0f / 3.0f);
  EXPECT_EQ(which, 0);
}

// A one-part model: the square 0..2 x 0..2 at z = 0 as two faces, u = x / 2,
// v = y / 2, textured with a 32 x 32 texture opaque for texel x < 20 only.
class TriangleModelFromParts : public ::testing::Test {
 protected:
  void SetUp() override {
    gDriverActive = 0;
    initTexture(kTextureCacheSlots);
    model.allocMemory(1);
    CSimpleModel& part = *model.parts[0];
    part.resize(4, 1, 2);
    const float corners[4][2] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
    SVertex* v = part.getVertexList(0);
    for (int i = 0; i < 4; ++i)
      v[i] = SVertex{corners[i][0], corners[i][1], 0, 0, 0, 1, corners[i][0] / 2, corners[i][1] / 2};
    // Both faces share the diagonal from (0, 0) to (2, 2), so a segment through a point on it
    // crosses both.
    const uint16_t faces[6] = {0, 1, 2, 0, 2, 3};
    std::memcpy(part.faces, faces, sizeof faces);
    // Must equal the name in ref below, under which the texture is created; no picture file is
    // written for it.
    model.setTextureName("SQUARE.RAW");

    STextureRef ref{};
    std::snprintf(ref.name, sizeof ref.name, "SQUARE.RAW");
    uint8_t* pixels = new uint8_t[32 * 32]();
    uint8_t* palette = new uint8_t[768]();
    // Zeroed on allocation, so texels 20 to 31 of each row stay clear after the loop sets the
    // first 20.
    uint8_t* opacity = new uint8_t[32 * 32]();
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 20; ++x) opacity[y * 32 + x] = 255;
    createTexture(ref, 32, pixels, palette, opacity);
  }
  void TearDown() override {
    model.freeParts();
    killTexture();
  }
  C3DModel model;
};

using TriangleModelFromPartsDeathTest = TriangleModelFromParts;

TEST_F(TriangleModelFromParts, FacesBecomeTrianglesWithTheirCornersReversed) {
  CTriangleModel triangles;
  // A null model, like the one without parts further down, returns 0 instead of ending the
  // program.
  EXPECT_EQ(triangles.setup(nullptr), 0);
  ASSERT_EQ(triangles.setup(&model), 1);
  ASSERT_EQ(triangles.count(), 2);
  // Face 0 lists vertices 0, 1, 2, so its triangle starts at vertex 2, (2, 2, 0). The reversal
  // makes the normal +z, the same as the vertex normals.
  EXPECT_EQ(triangles.triangles[0].corners[0], CVector(2, 2, 0));
  EXPECT_EQ(triangles.triangles[0].corners[2], CVector(0, 0, 0));
  EXPECT_EQ(triangles.triangles[0].normal, CVector(0, 0, 1));
  float u[3], v[3];
  // Texture coordinates must follow the same reversal as the corners: face 1 is 0, 2, 3, so its
  // triangle runs 3, 2, 0.
  triangles.getTriangleUVs(1, u, v);
  EXPECT_FLOAT_EQ(u[0], 0.0f);  // face corner 2: (0, 2)
  EXPECT_FLOAT_EQ(v[0], 1.0f);
  EXPECT_FLOAT_EQ(u[2], 0.0f);  // face corner 0: (0, 0)
  EXPECT_FLOAT_EQ(v[2], 0.0f);
  EXPECT_STREQ(getCurrentTexture(0).name, "SQUARE.RAW");

  C3DModel empty;
  EXPECT_EQ(triangles.setup(&empty), 0);
}

TEST_F(TriangleModelFromParts, OpacityIsSampledWhereTheSegmentCrosses) {
  CTriangleModel triangles;
  ASSERT_EQ(triangles.setup(&model), 1);
  struct Case {
    float x, y;
    float first, sum;
  } cases[] = {
      {0.5f, 1.0f, 1, 1},   // texel x 8: opaque
      {1.5f, 1.0f, 0, 0},   // texel x 24: clear
      {1.0f, 1.0f, 1, 2},   // on the diagonal: both faces, texel x 16
      {3.0f, 1.0f, 0, 0},   // beside the model
  };
  for (const Case& c : cases) {
    // The segments run towards +z, along the normals, so they count as crossings. With a last
    // argument of 1 the diagonal point gives 1; with 0 the opacities of both faces add up to 2. At
    // x = 1, u is 0.5, which is texel 16 and still opaque.
    EXPECT_FLOAT_EQ(triangles.segmentOpacity({c.x, c.y, -1}, {c.x, c.y, 1}, 1), c.first) << c.x << "," << c.y;
    EXPECT_FLOAT_EQ(triangles.segmentOpacity({c.x, c.y, -1}, {c.x, c.y, 1}, 0), c.sum) << c.x << "," << c.y;
  }
  // From the other side nothing is crossed.
  EXPECT_FLOAT_EQ(triangles.segmentOpacity({0.5f, 1, 1}, {0.5f, 1, -1}, 0), 0.0f);
}

TEST_F(TriangleModelFromPartsDeathTest, FacesBeyondTheModelAreFatal) {
  CTriangleModel triangles;
  ASSERT_EQ(triangles.setup(&model), 1);
  float u[3], v[3];
  EXPECT_EXIT(triangles.getTriangleUVs(2, u, v), ::testing::ExitedWithCode(1),
              "CTriangleModel::getTriangleUVs - Face unbalance!");
  // Entry 4 is the second corner of face 1, and the part has only vertices 0 to 3. The model is
  // set up again because the indices are checked while the triangles are being built.
  model.parts[0]->faces[4] = 9;
  EXPECT_EXIT(triangles.setup(&model), ::testing::ExitedWithCode(1), "CTriangleModel::setup - Face unbalance!");
}

}  // namespace
