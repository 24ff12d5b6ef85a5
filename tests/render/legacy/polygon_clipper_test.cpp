#include "render/legacy/polygon_clipper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "render/legacy/legacy_fixture.h"

namespace {

using Clipper = LegacyFrame;

// The carried values of a vertex, for comparing whole records.
struct Carried {
  int32_t x, y, z, u, v, red, green, blue, colour;
  bool unprojected;
  bool operator==(const Carried&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Carried& c) {
  return out << "(" << c.x << ", " << c.y << ", " << c.z << ") uv " << c.u << "," << c.v << " rgb " << c.red << ","
             << c.green << "," << c.blue << " colour " << c.colour << (c.unprojected ? " new" : "");
}
Carried carried(const SFixedVertex& v) {
  return {v.x, v.y, v.z, v.u, v.v, v.red, v.green, v.blue, v.colour, v.screenX == kVertexUnprojected};
}
std::vector<Carried> output() {
  std::vector<Carried> out;
  for (int i = 0; i < gClippedCount; ++i) out.push_back(carried(gClippedVertices[i]));
  return out;
}

// True when b is a turn of a.
bool sameCycle(const std::vector<Carried>& a, std::vector<Carried> b) {
  for (size_t turn = 0; turn < b.size(); ++turn) {
    if (a == b) return true;
    std::rotate(b.begin(), b.begin() + 1, b.end());
  }
  return a == b;
}

// A triangle with A and C inside and B beyond x = z (in the base frame).
// Mapping (x, y) to the frame of another side plane turns the same numbers
// into a crossing of that plane.
struct ClipFrame {
  const char* plane;
  std::function<std::pair<int32_t, int32_t>(int32_t, int32_t)> map;
};
const ClipFrame kFrames[] = {
    {"x = z", [](int32_t x, int32_t y) { return std::pair{x, y}; }},
    {"x = -z", [](int32_t x, int32_t y) { return std::pair{-x, y}; }},
    {"y = z", [](int32_t x, int32_t y) { return std::pair{y, x}; }},
    {"y = -z", [](int32_t x, int32_t y) { return std::pair{y, -x}; }},
};

void putMapped(const ClipFrame& f, int slot, int32_t x, int32_t y, int32_t z, int32_t u, int32_t v, int32_t red,
               int32_t green, int32_t blue, int32_t colour) {
  const auto [mx, my] = f.map(x, y);
  SFixedVertex& s = gFixedVertices[slot];
  s = cameraVertex(mx, my, z);
  clipProjectListVertex(slot);
  s.u = u, s.v = v, s.red = red, s.green = green, s.blue = blue, s.colour = colour;
}

Carried mapped(const ClipFrame& f, Carried c) {
  const auto [mx, my] = f.map(c.x, c.y);
  c.x = mx, c.y = my;
  return c;
}

TEST_F(Clipper, ATriangleAcrossEachSidePlaneBecomesAQuadrilateralWithTwoNewCorners) {
  const int32_t indices[3] = {0, 1, 2};
  for (const ClipFrame& f : kFrames) {
    SCOPED_TRACE(f.plane);
    putMapped(f, 0, 0, 0, 1000, 0, 0, 0x1000, 0x100, 0x700, 0);                 // A
    putMapped(f, 1, 3000, 0, 1000, 0x300000, 0, 0x4000, 0x400, 0x100, 0x300);   // B, beyond the plane
    putMapped(f, 2, 0, 600, 1000, 0, 0x60000, 0x2000, 0x200, 0x400, 0);         // C
    // t = 1000 x 2^31 / 3000 = 715827882 on both crossing edges; each value
    // moves by (outside - inside) x t >> 31.
    const Carried a = carried(gFixedVertices[0]), c = carried(gFixedVertices[2]);
    const Carried ab = mapped(f, {1000, 0, 1000, 1048575, 0, 8191, 511, 1280, 255, true});
    const Carried cb = mapped(f, {1000, 400, 1000, 1048575, 262144, 10922, 682, 768, 255, true});

    // The colour clipper walks each vertex to its successor.
    ASSERT_EQ(clipPolygonRGB(3, indices), 0);
    EXPECT_EQ(output(), (std::vector<Carried>{a, ab, cb, c}));

    // The intensity clipper carries one intensity (green and blue are the
    // inside vertex's) and starts each pass with the edge from the last
    // vertex: the same corners, each pass turning them by one place.
    ASSERT_EQ(clipPolygon(3, indices), 0);
    Carried abI = ab, cbI = cb;
    abI.green = a.green, abI.blue = a.blue, cbI.green = c.green, cbI.blue = c.blue;
    EXPECT_TRUE(sameCycle(output(), {a, abI, cbI, c}));
    // Crossing the first plane: [C, A, AB, CB], then turned by the three passes after it.
    if (&f == &kFrames[0]) {
      EXPECT_EQ(output(), (std::vector<Carried>{a, abI, cbI, c}));
    }
  }
}

TEST_F(Clipper, TheFarPlaneCutsWhereZReachesIt) {
  setFarClip(2000);
  EXPECT_EQ(getFarClip(), 2000);
  putVertex(0, 0, 0, 1000);
  putVertex(1, 100, 0, 3000);
  putVertex(2, 0, 100, 1000);
  gFixedVertices[1].screenX = int32_t(kClipOutside | kClipXAboveZ);  // make the clipper run
  const int32_t indices[3] = {0, 1, 2};
  ASSERT_EQ(clipPolygonRGB(3, indices), 0);
  // t = (2000 - 1000) x 2^31 / (3000 - 1000) = 2^30: half way.
  const std::vector<Carried> want = {carried(gFixedVertices[0]), {50, 0, 2000, 0, 0, 0, 0, 0, 0, true},
                                     {50, 50, 2000, 0, 0, 0, 0, 0, 0, true}, carried(gFixedVertices[2])};
  EXPECT_EQ(output(), want);
  // Without a far distance nothing is cut.
  setFarClip(0);
  EXPECT_EQ(getFarClip(), 0x7FFFFFFF);
  ASSERT_EQ(clipPolygonRGB(3, indices), 0);
  EXPECT_EQ(gClippedCount, 3);
}

TEST_F(Clipper, ATriangleBeyondOnePlaneIsRejectedWithoutClipping) {
  putVertex(0, 2000, 0, 1000);
  putVertex(1, 3000, -5000, 1000);  // also below
  putVertex(2, 1500, 500, 1000);
  const int32_t indices[3] = {0, 1, 2};
  EXPECT_EQ(clipPolygon(3, indices), 1);
  EXPECT_EQ(gClippedCount, 0);
  EXPECT_EQ(clipPolygonRGB(3, indices), 1);
  // Beyond a corner of the view with no plane in common: clipped, to nothing.
  putVertex(0, 2200, -100, 1000);
  putVertex(1, -100, 2200, 1000);
  putVertex(2, 2200, 2200, 1000);
  EXPECT_EQ(clipPolygon(3, indices), 0);
  EXPECT_LT(gClippedCount, 3);
}

TEST_F(Clipper, APolygonWhollyInsideIsCopiedUnchanged) {
  putVertex(0, 0, 0, 1000);
  putVertex(1, 500, 0, 1000);
  putVertex(2, 0, 500, 2000);
  const int32_t indices[3] = {2, 0, 1};
  ASSERT_EQ(clipPolygon(3, indices), 0);
  ASSERT_EQ(gClippedCount, 3);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(std::memcmp(&gClippedVertices[i], &gFixedVertices[indices[i]], sizeof(SFixedVertex)), 0) << i;
}

TEST_F(Clipper, AVertexOnAPlaneIsReplacedByANewOneAtTheSamePlace) {
  putVertex(0, 1000, 0, 1000);   // on x = z: inside by its clip code, outside for the clipper
  putVertex(1, 0, 0, 1000);
  putVertex(2, -3000, 0, 1000);  // beyond x = -z, so the polygon is clipped
  const int32_t indices[3] = {0, 1, 2};
  ASSERT_EQ(clipPolygon(3, indices), 0);
  int atThePlace = 0;
  for (const Carried& c : output()) {
    if (c.x == 1000 && c.y == 0 && c.z == 1000) {
      EXPECT_TRUE(c.unprojected);
      ++atThePlace;
    }
  }
  EXPECT_EQ(atThePlace, 2);  // one from each neighbour
}

TEST_F(Clipper, APolygonNeedingAThirteenthNewVertexIsFatal) {
  // The fatal report shuts the screen down: the child is a fresh copy of the program.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Fourteen corners zigzagging across x = z: every edge crosses it.
  std::vector<int32_t> indices;
  for (int i = 0; i < 14; ++i) {
    putVertex(i, i % 2 ? 2000 : 0, -900 + 130 * i, 1000);
    indices.push_back(i);
  }
  EXPECT_EXIT(clipPolygon(14, indices.data()), ::testing::ExitedWithCode(1), "Ran out of clipped verts!");
  // Twelve crossings fit.
  EXPECT_EQ(clipPolygon(12, indices.data()), 0);
  // The colour clipper makes as many as its output array holds.
  EXPECT_EQ(clipPolygonRGB(14, indices.data()), 0);
}

TEST_F(Clipper, SlotsOutsideTheListOrTooManyCornersAreRefused) {
  putVertex(0, 0, 0, 1000);
  putVertex(1, 500, 0, 1000);
  const int32_t bad[3] = {0, 1, kFixedVertexCount};
  EXPECT_EQ(clipPolygon(3, bad), 1);
  const int32_t negative[3] = {0, -1, 1};
  EXPECT_EQ(clipPolygonRGB(3, negative), 1);
  std::vector<int32_t> many(kMaxLegacyPolygonVertices + 1, 0);
  EXPECT_EQ(clipPolygon(int(many.size()), many.data()), 1);
}

TEST_F(Clipper, ADriverRefusesTheOldPathUnlessTheWindingDropsThePolygon) {
  // The fatal report shuts the screen down: the child is a fresh copy of the program.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  putVertex(0, 0, 0, 1000);
  putVertex(1, 500, 0, 1000);
  putVertex(2, 0, 500, 1000);
  const int32_t forward[3] = {0, 1, 2}, backward[3] = {0, 2, 1};
  setCullWinding(1);
  const int32_t* dropped = isFrontFacing(gFixedVertices[0], gFixedVertices[1], gFixedVertices[2]) ? backward : forward;
  const int32_t* kept = dropped == forward ? backward : forward;
  gDriverActive = 1;
  EXPECT_EQ(clipPolygon(3, dropped), 1);
  EXPECT_EQ(clipPolygonRGB(3, dropped), 1);
  gDriverActive = 0;
  EXPECT_EXIT((gDriverActive = 1, clipPolygon(3, kept)), ::testing::ExitedWithCode(1), "Old APIdrawPolygon2 called");
  EXPECT_EXIT((gDriverActive = 1, clipPolygonRGB(3, kept)), ::testing::ExitedWithCode(1), "Old APIdrawPolygon2 called");
}

TEST_F(Clipper, DrawingClipsOnlyWhileTheRendererSaysSo) {
  putVertex(0, -500, 500, 1000);
  putVertex(1, 3000, 500, 1000);  // beyond x = z
  putVertex(2, -500, -500, 1000);
  const int32_t indices[3] = {0, 1, 2};
  gSpanRoutine = recordSpan;
  gSpanShadingType = 0;
  auto widest = [] {
    int right = 0;
    for (const SRecordedSpan& s : recordedSpans()) right = std::max({right, s.a.x >> 16, s.b.x >> 16});
    return right;
  };
  gClippingNeeded = 1;
  drawClippedPolygon(3, indices);
  ASSERT_FALSE(recordedSpans().empty());
  EXPECT_LE(widest(), 63);  // kept to x <= z, the window's right edge
  recordedSpans().clear();
  drawClippedPolygonRGB(3, indices);
  EXPECT_LE(widest(), 63);
  // Without clipping the indexed rasteriser takes the slots as they stand.
  recordedSpans().clear();
  gClippingNeeded = 0;
  putVertex(1, 500, 500, 1000);
  drawClippedPolygon(3, indices);
  EXPECT_FALSE(recordedSpans().empty());
}

TEST_F(Clipper, ACornerAtTheEyeBecomesTheAxisPointAtDepthOne) {
  // A triangle through the eye point: the clipping ends with a vertex at z 0.
  putVertex(0, 0, 0, 0);
  putVertex(1, 500, 200, 1000);
  putVertex(2, -500, 200, 1000);
  const int32_t indices[3] = {0, 1, 2};
  ASSERT_EQ(clipPolygonRGB(3, indices), 0);
  ASSERT_GE(gClippedCount, 3);
  for (const Carried& c : output()) {
    EXPECT_GT(c.z, 0) << c;
    EXPECT_LE(std::abs(c.x), c.z) << c;
  }
}

}  // namespace
