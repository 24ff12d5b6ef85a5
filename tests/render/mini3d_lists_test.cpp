// The 3D front end's draw lists against a recording driver: what reaches
// the driver unchanged, what the front end transforms, lights, fogs, clips
// and projects itself, and the limits of the software vertex list.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "render/mini3d.h"
#include "render/mini3d_internal.h"
#include "render/mini3d_recording_driver.h"

namespace {

// Checks the triangle, line, dot and overlay calls by installing a chosen set of driver entries,
// drawing small shapes whose projection is easy to work out, and reading back what landed in
// gRecorder. The installed entries pick the route: with the untransformed entries a sound list can
// pass straight through, and with only the transformed one the front end does the work itself. The
// recorder answers 7 on the first route and 1 on the second, so a return value shows which was
// taken. In the standard view a point lands at sx = 320 + 320 * x / z and sy = 240 - 320 * y / z,
// which the expected numbers rest on. Settings, counters and gRecorder are global, so loops over
// cases clear the records between draws, and the fixtures reset the rest around each test.
class Lists : public Mini3DTest {
 protected:
  void SetUp() override {
    Mini3DTest::SetUp();
    standardView();
  }
};
using ListsDeathTest = Lists;

// The normal is fixed at (0, 0, -1), towards a camera that looks along +z, so a light shining
// along +z hits these vertices head on. Tests that need another normal write the SVertex out in
// full.
SVertex vtx(float x, float y, float z, float u = 0, float v = 0) { return SVertex{x, y, z, 0, 0, -1, u, v}; }
const uint16_t kTriangle[3] = {0, 1, 2};

TEST_F(Lists, ADriverThatTakesUntransformedListsGetsThemUnchanged) {
  installDriver(kRecordPolyList | kRecordTransformed | kRecordState);
  const SVertex v[3] = {vtx(0, 0, 5), vtx(1, 0, 5), vtx(0, 1, 5)};
  // 7 is the recorder's listResult, so the driver's own answer comes back to the caller.
  EXPECT_EQ(CMini3D::polyList(v, 3, kTriangle, 1), 7);
  // Comparing addresses, not contents, proves that the caller's array is handed over without a
  // copy.
  EXPECT_EQ(gRecorder.lastListVertices, v);
  EXPECT_EQ(gRecorder.lastListVertexCount, 3);
  EXPECT_EQ(gRecorder.lastListTriangles, 1);
  EXPECT_EQ(gRecorder.lastFlags, 0x2C5u);
  EXPECT_EQ(gRecorder.count("APIDLLpolyListTL"), 0);
  // The transform went first.
  ASSERT_GE(gRecorder.calls.size(), 2u);
  // The list is the last call, so the entry just before it must be the transform; a driver that
  // projects by itself would otherwise draw with an old one.
  EXPECT_EQ(gRecorder.calls[gRecorder.calls.size() - 2], "APIDLLsetTransform");
  EXPECT_EQ(CMini3D::statListDraws, 1);
  EXPECT_EQ(CMini3D::statVertices, 3);
  EXPECT_EQ(CMini3D::statTriangles, 1);

  const SLitVertex lit[3] = {{0, 0, 5, 0, 0xFFFFFFFF, 0, 0, 0}, {1, 0, 5, 0, 0, 0, 0, 0}, {0, 1, 5, 0, 0, 0, 0, 0}};
  EXPECT_EQ(CMini3D::polyListD3DL(lit, 3, kTriangle, 1), 7);
  EXPECT_EQ(gRecorder.lastListVertices, lit);
}

// Lighting switched off: a driver that lights untransformed lists itself and
// has no switch for it would light them anyway, so they arrive transformed
// and white (the texture's own colours), as the software renderer draws them.
TEST_F(Lists, WithLightingOffADriverThatCannotSwitchItsLightingGetsTheListUnlit) {
  CMini3D::setLightVector(CVector(0, 0, 1), 1.0f);
  CMini3D::setAmbientLight(0.25f);
  const SVertex v[3] = {vtx(0, 0, 10), vtx(10, 0, 10), vtx(0, 7.5f, 10)};
  struct Case {
    const char* name;
    bool lightingSwitch, lightingOn, driverList;
  } cases[] = {{"lit: the driver's own list", false, true, true},
               {"unlit, no switch: transformed here", false, false, false},
               {"unlit, the driver switches it off: its own list", true, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gRecorder = SDriverRecorder{};
    installDriver(kRecordPolyList | kRecordTransformed);
    // The table entry only has to exist: the front end can tell from it that the driver has a
    // lighting switch. It is set after installDriver, which empties the whole table and would wipe
    // it.
    if (c.lightingSwitch) gDriverTable.APIDLLenableLighting = [](int32_t) -> int32_t { return 1; };
    CMini3D::enableLighting(c.lightingOn ? 1 : 0);
    EXPECT_GT(CMini3D::polyList(v, 3, kTriangle, 1), 0);
    EXPECT_EQ(gRecorder.count("APIDLLpolyList"), c.driverList ? 1 : 0);
    // An ASSERT, because the loop below reads element 0 and must not run when no transformed list
    // arrived.
    ASSERT_EQ(gRecorder.transformedLists.size(), c.driverList ? 0u : 1u);
    if (!c.driverList)
      for (const STLVertex& w : gRecorder.transformedLists[0].vertices) {
        EXPECT_EQ(w.r, 1.0f);
        EXPECT_EQ(w.g, 1.0f);
        EXPECT_EQ(w.b, 1.0f);
        EXPECT_EQ(w.a, 1.0f);
      }
  }
  CMini3D::enableLighting(1);
}

TEST_F(Lists, WithOnlyTheTransformedEntryListsArriveLitAndProjected) {
  installDriver(kRecordTransformed);
  CMini3D::setLightVector(CVector(0, 0, 1), 1.0f);
  CMini3D::setAmbientLight(0.25f);
  // The third normal, (0, 1, 0), is at right angles to the light, so its diffuse part is 0 and
  // only the ambient 0.25 is left. The first two face the light.
  const SVertex v[3] = {vtx(0, 0, 10, 0.5f, 0.75f), vtx(10, 0, 10), SVertex{0, 7.5f, 10, 0, 1, 0, 0, 0}};
  EXPECT_EQ(CMini3D::polyList(v, 3, kTriangle, 1), 1);
  ASSERT_EQ(gRecorder.transformedLists.size(), 1u);
  const SRecordedList& l = gRecorder.transformedLists[0];
  ASSERT_EQ(l.vertices.size(), 3u);
  EXPECT_EQ(l.flags, 0x2C5u);
  const STLVertex& a = l.vertices[0];
  EXPECT_FLOAT_EQ(a.z, 10.0f);
  // rhw is the reciprocal of the depth: 1 / 10 = 0.1.
  EXPECT_FLOAT_EQ(a.rhw, 0.1f);
  EXPECT_FLOAT_EQ(a.sx, 320.0f);
  EXPECT_FLOAT_EQ(a.sy, 240.0f);
  EXPECT_EQ(a.u, 0.5f);
  EXPECT_EQ(a.v, 0.75f);
  EXPECT_FLOAT_EQ(a.r, 1.0f);  // facing the light: 0.25 + 1, clamped
  EXPECT_EQ(a.fog, 0.0f);
  EXPECT_EQ(a.unused16, 0u);
  // x = z puts the vertex exactly on the right edge: 320 + 320 * 10 / 10 = 640. It counts as
  // inside, since the list still arrives with its three vertices and no cut.
  EXPECT_NEAR(l.vertices[1].sx, 640.0f, 1e-3);
  // 7.5 feet up at depth 10 is the top edge: 7.5 * 640 / 480 = 10, equal to z, so sy = 240 - 240 =
  // 0.
  EXPECT_NEAR(l.vertices[2].sy, 0.0f, 1e-3);
  EXPECT_FLOAT_EQ(l.vertices[2].g, 0.25f);  // across the light: the ambient level
}

TEST_F(Lists, LightingOffGivesWhiteAndPreLitVerticesTheirColourWord) {
  installDriver(kRecordTransformed);
  CMini3D::enableLighting(0);
  const SVertex v[3] = {vtx(0, 0, 5), vtx(1, 0, 5), vtx(0, 1, 5)};
  CMini3D::polyList(v, 3, kTriangle, 1);
  const STLVertex& w = gRecorder.transformedLists.at(0).vertices.at(0);
  EXPECT_EQ(w.r, 1.0f);
  EXPECT_EQ(w.g, 1.0f);
  EXPECT_EQ(w.b, 1.0f);
  EXPECT_EQ(w.a, 1.0f);

  // Each byte of 0x80402010 is different, so two swapped channels would show: alpha 0x80, red
  // 0x40, green 0x20, blue 0x10.
  const SLitVertex lit[3] = {
      {0, 0, 5, 0, 0x80402010, 0, 0.25f, 0.5f}, {1, 0, 5, 0, 0, 0, 0, 0}, {0, 1, 5, 0, 0, 0, 0, 0}};
  CMini3D::polyListD3DL(lit, 3, kTriangle, 1);
  // Index 1, since the recorder was not cleared and the first list is still at index 0.
  const STLVertex& p = gRecorder.transformedLists.at(1).vertices.at(0);
  EXPECT_FLOAT_EQ(p.b, 0x10 / 255.0f);
  EXPECT_FLOAT_EQ(p.g, 0x20 / 255.0f);
  EXPECT_FLOAT_EQ(p.r, 0x40 / 255.0f);
  EXPECT_FLOAT_EQ(p.a, 0x80 / 255.0f);
  EXPECT_EQ(p.u, 0.25f);
}

TEST_F(Lists, FogGrowsFromTheStartToTheEnd) {
  installDriver(kRecordTransformed | kRecordState);
  CMini3D::setFog(0, 0, 255, 10.0f, 30.0f);
  CMini3D::enableFog();
  // Depths before, inside and past the fog range of 10 to 30: 8 is held at 0, 20 gives (20 - 10) /
  // (30 - 10) = 0.5, and 40 is held at 1.
  const SVertex v[3] = {vtx(0, 0, 8), vtx(1, 0, 20), vtx(0, 1, 40)};
  CMini3D::polyList(v, 3, kTriangle, 1);
  const SRecordedList& l = gRecorder.transformedLists.at(0);
  // The usual 0x2C5 with bit 8 added while fog is on.
  EXPECT_EQ(l.flags, 0x2CDu);
  EXPECT_EQ(l.vertices[0].fog, 0.0f);
  EXPECT_FLOAT_EQ(l.vertices[1].fog, 0.5f);
  EXPECT_EQ(l.vertices[2].fog, 1.0f);
}

TEST_F(Lists, TrianglesOutsideTheFrustumAreDropped) {
  installDriver(kRecordTransformed);
  // At depth 10 the view reaches x = 10 to the side and y = 7.5 upwards. These start at x = 20,
  // and the third set at y = 20, so each triangle lies wholly beyond one edge.
  const SVertex right[3] = {vtx(20, 0, 10), vtx(30, 0, 10), vtx(20, 1, 10)};
  const SVertex behind[3] = {vtx(0, 0, -5), vtx(1, 0, -5), vtx(0, 1, -5)};
  const SVertex above[3] = {vtx(-5, 20, 10), vtx(5, 20, 10), vtx(0, 30, 10)};
  // A list whose triangles are all dropped still answers 1; 0 is kept for lists that are empty or
  // missing.
  for (const SVertex* v : {right, behind, above}) EXPECT_EQ(CMini3D::polyList(v, 3, kTriangle, 1), 1);
  EXPECT_EQ(gRecorder.transformedTriangles(), 0);
}

TEST_F(Lists, ATriangleCrossingTheNearPlaneIsCutThereAndFanned) {
  installDriver(kRecordTransformed);
  CMini3D::setNearFar(1.0f, 1600.0f);
  CMini3D::enableCulling(2);
  // The height is chosen so that only the near plane cuts: y = -0.5 scales to -0.667, still inside
  // the view at z = 1. Two edges run from z = 5 to z = -5, so two corners are replaced by new
  // points at z = 1. The u of 0 at the far end and 1 at the near end shows where each cut fell.
  const SVertex v[3] = {vtx(-1, -0.5f, 5, 0), vtx(1, -0.5f, 5, 0), vtx(0, -0.5f, -5, 1)};
  CMini3D::polyList(v, 3, kTriangle, 1);
  ASSERT_EQ(gRecorder.transformedLists.size(), 1u);
  const SRecordedList& l = gRecorder.transformedLists[0];
  EXPECT_EQ(l.indices.size(), 6u);  // a four-sided remainder as two triangles
  int onNear = 0;
  for (const STLVertex& w : l.vertices) {
    EXPECT_GE(w.z, 1.0f - 1e-5f);
    // Vertices made by clipping must end with no outside bits set, just like those that were
    // inside from the start.
    EXPECT_EQ(w.unused16, 0u);
    EXPECT_GE(w.sx, 0.0f);
    EXPECT_LE(w.sx, 639.0f);
    EXPECT_GE(w.sy, 0.0f);
    EXPECT_LE(w.sy, 479.0f + 1e-3f);
    EXPECT_NEAR(w.rhw, 1.0f / w.z, 1e-6);
    if (std::fabs(w.z - 1.0f) < 1e-5f) {
      ++onNear;
      EXPECT_NEAR(w.u, 0.4f, 1e-5);  // 4 of the 10 feet from the far end toward the cut
    }
  }
  // Guards the check on u above, which would pass without testing anything if no vertex lay on the
  // near plane.
  EXPECT_GE(onNear, 2);
}

// Triangles that clipping touches go through the front end's own culling.
TEST_F(Lists, CullingModesChooseTheWindingThatIsDrawn) {
  // The view's left edge is at x = -10 for depth 10, so the corner at x = -12 forces the clipping
  // these cases need. Mode 0 draws the clockwise triangle, mode 1 the anticlockwise one and mode 2
  // both.
  installDriver(kRecordTransformed);
  // Both cross the left edge, so both are clipped; screen winding clockwise / anticlockwise.
  const SVertex clockwise[3] = {vtx(-12, 1, 10), vtx(1, 1, 10), vtx(1, -1, 10)};
  const SVertex anticlockwise[3] = {vtx(-12, 1, 10), vtx(1, -1, 10), vtx(1, 1, 10)};
  struct Case {
    int mode;
    int clockwiseDrawn, anticlockwiseDrawn;
  } cases[] = {{0, 1, 0}, {1, 0, 1}, {2, 1, 1}};
  for (const Case& c : cases) {
    CMini3D::enableCulling(c.mode);
    gRecorder.transformedLists.clear();
    CMini3D::polyList(clockwise, 3, kTriangle, 1);
    // Only whether something was drawn is compared, because clipping turns one triangle into
    // several and the exact number does not matter here.
    EXPECT_EQ(gRecorder.transformedTriangles() > 0, c.clockwiseDrawn == 1) << "mode " << c.mode;
    gRecorder.transformedLists.clear();
    CMini3D::polyList(anticlockwise, 3, kTriangle, 1);
    EXPECT_EQ(gRecorder.transformedTriangles() > 0, c.anticlockwiseDrawn == 1) << "mode " << c.mode;
  }
}

TEST_F(Lists, IndicesBeyondTheVerticesDropTheirTriangleOnly) {
  installDriver(kRecordPolyList | kRecordTransformed);
  const SVertex v[3] = {vtx(0, 0, 5), vtx(1, 0, 5), vtx(0, 1, 5)};
  const uint16_t indices[6] = {0, 1, 2, 0, 1, 3};
  CMini3D::enableCulling(2);
  // 1 and not 7: one bad index sends the whole list down the front end's own route, where the
  // sound triangle is still drawn.
  EXPECT_EQ(CMini3D::polyList(v, 3, indices, 2), 1);
  EXPECT_EQ(gRecorder.count("APIDLLpolyList"), 0);  // the driver never sees index 3
  EXPECT_EQ(gRecorder.transformedTriangles(), 1);
  const uint16_t allBad[3] = {7, 8, 9};
  gRecorder.transformedLists.clear();
  // The cast only supplies an array for the call. All three indices are past the end, so no vertex
  // of it can reach the driver, and what its bytes mean as an SLitVertex is of no concern.
  EXPECT_EQ(CMini3D::polyListD3DL(reinterpret_cast<const SLitVertex*>(v), 3, allBad, 1), 1);
  EXPECT_EQ(gRecorder.transformedTriangles(), 0);
}

// Seven triangles (21 indices) over a fan of nine vertices: a stray index
// is found wherever it sits in the list, and the vertex count itself is
// the first index that names no vertex.
TEST_F(Lists, AStrayIndexAnywhereInALongListKeepsTheListFromTheDriver) {
  std::vector<SVertex> v = {vtx(0, 0, 5)};  // the centre, then eight points around it
  for (int i = 0; i < 8; ++i) v.push_back(vtx(std::cos(0.7f * float(i)), std::sin(0.7f * float(i)), 5));
  std::vector<uint16_t> fan;
  // Triangle t is (0, t + 1, t + 2), so the last one, t = 6, uses vertex 8, the highest valid
  // index.
  for (int t = 0; t < 7; ++t) fan.insert(fan.end(), {0, uint16_t(t + 1), uint16_t(t + 2)});
  struct Case {
    int position;
    uint16_t index;
    bool whole;  // the driver takes the list as it is
  } cases[] = {{-1, 0, true},  {0, 9, false},   {7, 9, false},  {8, 200, false}, {15, 0xFFFF, false},
               {16, 9, false}, {20, 9, false},  {20, 1, true},  {11, 8, true}};
  CMini3D::enableCulling(2);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "index " << c.index << " at " << c.position);
    // Assigning a fresh recorder also clears the call names, which clearing transformedLists alone
    // would leave behind for the count below.
    gRecorder = SDriverRecorder{};
    installDriver(kRecordPolyList | kRecordTransformed);
    std::vector<uint16_t> indices = fan;
    if (c.position >= 0) indices[size_t(c.position)] = c.index;
    // The 7 here is the recorder's answer, which happens to equal the number of triangles; the 1
    // comes from the transformed entry.
    EXPECT_EQ(CMini3D::polyList(v.data(), 9, indices.data(), 7), c.whole ? 7 : 1);
    EXPECT_EQ(gRecorder.count("APIDLLpolyList"), c.whole ? 1 : 0);
    if (!c.whole) {
      // Index 9 at position 7 spoils only triangle 7 / 3 = 2, so six of the seven remain.
      EXPECT_EQ(gRecorder.transformedTriangles(), 6);  // only the stray index's triangle is dropped
    }
  }
}

TEST_F(Lists, EmptyOrMissingListsDrawNothing) {
  installDriver(kRecordPolyList | kRecordTransformed);
  const SVertex v[3] = {vtx(0, 0, 5), vtx(1, 0, 5), vtx(0, 1, 5)};
  // A missing array, a missing index list and negative counts are all turned away with 0 before a
  // recording entry is called.
  EXPECT_EQ(CMini3D::polyList(nullptr, 3, kTriangle, 1), 0);
  EXPECT_EQ(CMini3D::polyList(v, 3, nullptr, 1), 0);
  EXPECT_EQ(CMini3D::polyList(v, -1, kTriangle, 1), 0);
  EXPECT_EQ(CMini3D::polyList(v, 3, kTriangle, -4), 0);
  EXPECT_EQ(CMini3D::polyListD3DTL(nullptr, 4, kTriangle, 1), 0);
  EXPECT_TRUE(gRecorder.calls.empty());
}

// The draw statistics count every call of the three triangle lists as it
// arrives, also one with nothing to draw.
TEST_F(Lists, EveryTriangleListCallCountsInTheStatistics) {
  installDriver(kRecordPolyList | kRecordTransformed);
  const SVertex v[3] = {vtx(0, 0, 5), vtx(1, 0, 5), vtx(0, 1, 5)};
  const SLitVertex lit[3] = {{0, 0, 5, 0, 0, 0, 0, 0}, {1, 0, 5, 0, 0, 0, 0, 0}, {0, 1, 5, 0, 0, 0, 0, 0}};
  const SD3DTLVertex tl[3] = {{10, 10, 5, 0.2f, 0, 0, 0, 0}, {20, 10, 5, 0.2f, 0, 0, 0, 0}, {10, 20, 5, 0.2f, 0, 0, 0, 0}};
  struct Case {
    const char* name;
    // The draws are stored as closures so that one loop can check three functions with different
    // vertex types. They capture the arrays by reference, which stay alive until the test ends.
    std::function<void()> draw;
    int vertices, triangles;
  } cases[] = {
      {"polyList without triangles", [&] { CMini3D::polyList(v, 3, kTriangle, 0); }, 3, 0},
      {"polyList without vertices", [&] { CMini3D::polyList(nullptr, 3, kTriangle, 1); }, 3, 1},
      {"polyListD3DL without triangles", [&] { CMini3D::polyListD3DL(lit, 3, kTriangle, 0); }, 3, 0},
      {"polyListD3DTL without indices", [&] { CMini3D::polyListD3DTL(tl, 3, nullptr, 1); }, 3, 1},
      {"polyListD3DTL", [&] { CMini3D::polyListD3DTL(tl, 3, kTriangle, 1); }, 3, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The counters are static and keep adding up, so they start from zero for each case; otherwise
    // the second case would find two draws.
    CMini3D::statListDraws = CMini3D::statVertices = CMini3D::statTriangles = 0;
    c.draw();
    EXPECT_EQ(CMini3D::statListDraws, 1);
    EXPECT_EQ(CMini3D::statVertices, c.vertices);
    EXPECT_EQ(CMini3D::statTriangles, c.triangles);
  }
}

// Every call of a full list clips: the batch of projected triangles must
// stay inside its buffers and reach the driver whole, in driver-sized parts.
TEST_F(Lists, AFullListOfClippedTrianglesNeverOverrunsTheVertexList) {
  installDriver(kRecordTransformed);
  CMini3D::enableCulling(2);
  std::vector<SVertex> v;
  std::vector<uint16_t> indices;
  // With the limit at 10000 this gives 3333 triangles and 9999 vertices, which leaves room for
  // exactly one more below.
  const int triangles = kMaxListVertices / 3;
  for (int t = 0; t < triangles; ++t) {
    const float x = float(t % 7) * 0.3f - 1.0f;
    // Each triangle runs from z = 6 to z = -4, so clipping takes off one corner and leaves four
    // sides. That doubles the output to 6666 triangles, the most growth a single cut can cause.
    v.push_back(vtx(x, -1, 6, 0));
    v.push_back(vtx(x + 0.5f, -1, 6, 0));
    v.push_back(vtx(x + 0.2f, -1, -4, 1));
    for (int k = 0; k < 3; ++k) indices.push_back(uint16_t(t * 3 + k));
  }
  v.push_back(vtx(0, 0, 5));  // the list's last vertex, at the limit
  // Holds only while the limit is one more than a multiple of three; a changed limit stops the
  // test here and not with puzzling counts later.
  ASSERT_EQ(int(v.size()), kMaxListVertices);
  EXPECT_EQ(CMini3D::polyList(v.data(), int(v.size()), indices.data(), triangles), 1);
  EXPECT_EQ(gRecorder.transformedTriangles(), triangles * 2);
  EXPECT_GT(gRecorder.transformedLists.size(), 1u);
  for (const SRecordedList& l : gRecorder.transformedLists) {
    EXPECT_LE(l.vertices.size(), 5000u);
    // Indices count from the start of their own part, so each part must be complete without
    // vertices from an earlier one.
    for (uint16_t i : l.indices) EXPECT_LT(i, l.vertices.size());
  }
}

// The vertex count alone is refused: the triangle uses only indices 0 to 2. The refusal ends the
// process, so the call runs inside EXPECT_EXIT, which checks the exit code and the message in a
// child process.
TEST_F(ListsDeathTest, MoreVerticesThanTheListHoldsStopTheProgram) {
  installDriver(kRecordTransformed);
  std::vector<SVertex> v(kMaxListVertices + 1, vtx(0, 0, 5));
  EXPECT_EXIT(CMini3D::polyList(v.data(), int(v.size()), kTriangle, 1), ::testing::ExitedWithCode(1),
              "CMini3D::polyList - Too many verticies : 10001");
}

TEST_F(Lists, PreTransformedVerticesAreScaledByTheResolutionFactor) {
  installDriver(kRecordTransformed);
  CMini3D::resolutionFactor = 2.0f;
  CMini3D::setViewport(0, 0, 319.5f, 239.5f);
  const SD3DTLVertex v[3] = {{10, 20, 2, 0.5f, 0xFF00FF00, 0, 0, 0},
                             {50, 20, 2, 0.5f, 0xFF00FF00, 0, 1, 0},
                             {50, 60, 2, 0.5f, 0xFF00FF00, 0, 1, 1}};
  EXPECT_EQ(CMini3D::polyListD3DTL(v, 3, kTriangle, 1), 1);
  const STLVertex& w = gRecorder.transformedLists.at(0).vertices.at(0);
  EXPECT_FLOAT_EQ(w.sx, 20.0f);
  EXPECT_FLOAT_EQ(w.sy, 40.0f);
  EXPECT_FLOAT_EQ(w.z, 2.0f);
  EXPECT_FLOAT_EQ(w.rhw, 0.5f);
  // The view spans (0, 0) to the far corner (319.5 + 1, 239.5 + 1) x 2.
  EXPECT_NEAR(w.x, (20.0f - 320.5f) * 2.0f / 320.5f, 1e-5);
  // The divisor is negative because screen y grows downwards and view y upwards: sy = 40 lies
  // above the centre at 240.5 and gives about +1.667.
  EXPECT_NEAR(w.y, (40.0f - 240.5f) * 2.0f / -240.5f, 1e-5);
  EXPECT_FLOAT_EQ(w.g, 1.0f);
  EXPECT_EQ(w.r, 0.0f);
}

TEST_F(Lists, PreTransformedTrianglesOffTheViewportAreCutToIt) {
  installDriver(kRecordTransformed);
  CMini3D::enableCulling(2);
  // Only the first corner is off the screen, at x = -100, so the left edge makes the cut. All
  // corners share z = 2, which the new points must keep.
  const SD3DTLVertex v[3] = {{-100, 100, 2, 0.5f, 0xFFFFFFFF, 0, 0, 0},
                             {300, 100, 2, 0.5f, 0xFFFFFFFF, 0, 1, 0},
                             {300, 300, 2, 0.5f, 0xFFFFFFFF, 0, 1, 1}};
  CMini3D::polyListD3DTL(v, 3, kTriangle, 1);
  ASSERT_GT(gRecorder.transformedTriangles(), 0);
  for (const SRecordedList& l : gRecorder.transformedLists)
    for (const STLVertex& w : l.vertices) {
      EXPECT_GE(w.sx, -1e-3f);
      EXPECT_LE(w.sx, 640.001f);  // the far edge of the last column
      EXPECT_NEAR(w.z, 2.0f, 1e-5);
    }
}

TEST_F(Lists, AFilledOverlayPixelIsAQuadFromItsCornerToTheNextPixel) {
  installDriver(kRecordTransformed);
  CMini3D::setColorARGB(0xFF102030);
  // Both corners belong to the rectangle, so equal corners still cover one pixel: the far edges
  // lie at 10 + 1 and 20 + 1.
  CMini3D::fillRect(10, 20, 10, 20);
  const SRecordedList& l = gRecorder.transformedLists.at(0);
  ASSERT_EQ(l.vertices.size(), 4u);
  EXPECT_EQ(l.flags, 0x204u);  // no depth, no texture bit
  const float expected[4][2] = {{10, 20}, {11, 20}, {11, 21}, {10, 21}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(l.vertices[i].sx, expected[i][0]);
    EXPECT_FLOAT_EQ(l.vertices[i].sy, expected[i][1]);
    EXPECT_FLOAT_EQ(l.vertices[i].z, 2.99f);
    EXPECT_FLOAT_EQ(l.vertices[i].b, 0x30 / 255.0f);
  }
  const std::vector<uint16_t> quad = {0, 1, 2, 0, 2, 3};
  EXPECT_EQ(l.indices, quad);
  // The state returns to what it was.
  EXPECT_EQ(CMini3D::polygonFlags(), 0x2C5u);
}

TEST_F(Lists, ALineStripStopsWhereItGoesBehindTheCamera) {
  installDriver(kRecordLines);
  const SLitVertex strip[4] = {{-1, 0, 5, 0, 0xFFFF0000, 0, 0, 0},
                               {0, 0, 5, 0, 0xFF00FF00, 0, 0, 0},
                               {0, 0, -5, 0, 0xFF0000FF, 0, 0, 0},
                               {-1, 1, 5, 0, 0xFFFFFFFF, 0, 0, 0}};
  CMini3D::lineListD3DL(strip, 4);
  // One segment of three: the second point to the third leaves the view behind the camera, and the
  // strip does not start again for the last point although that one is visible.
  ASSERT_EQ(gRecorder.lines.size(), 1u);
  const auto& segment = gRecorder.lines[0];
  // x = -1 at depth 5 lies 320 / 5 = 64 pixels left of the centre.
  EXPECT_NEAR(segment[0].sx, 320.0f - 64.0f, 1e-3);
  EXPECT_NEAR(segment[1].sx, 320.0f, 1e-3);
  EXPECT_FLOAT_EQ(segment[0].z, 5.0f);
  EXPECT_FLOAT_EQ(segment[0].rhw, 0.2f);
  EXPECT_EQ(segment[0].diffuse, 0xFFFF0000u);
  EXPECT_EQ(segment[1].diffuse, 0xFF00FF00u);
}

TEST_F(Lists, ALineLeavingTheViewEndsOnItsEdge) {
  installDriver(kRecordLines);
  // Uncut, the second point would land at 320 + 320 * 40 / 10 = 1600, far past the right edge.
  const SLitVertex line[2] = {{0, 0, 10, 0, 0xFFFFFFFF, 0, 0, 0}, {40, 0, 10, 0, 0xFFFFFFFF, 0, 0, 0}};
  CMini3D::lineListD3DL(line, 2);
  ASSERT_EQ(gRecorder.lines.size(), 1u);
  EXPECT_NEAR(gRecorder.lines[0][1].sx, 638.0f, 1e-3);  // right - 1
  EXPECT_NEAR(gRecorder.lines[0][1].sy, 240.0f, 1e-3);
}

TEST_F(Lists, PreTransformedLinesNeedTheDriversEntry) {
  installDriver(kRecordTransformed);
  SD3DTLVertex line[2] = {{0, 0, 1, 1, 0xFFFFFFFF, 0, 0, 0}, {10, 10, 1, 1, 0xFFFFFFFF, 0, 0, 0}};
  CMini3D::lineListD3DTL(line, 2);
  CMini3D::drawLine(0, 0, 10, 10);
  // With no line entry in the table both calls must return quietly without drawing.
  EXPECT_TRUE(gRecorder.lines.empty());
  installDriver(kRecordLines);
  CMini3D::resolutionFactor = 2.0f;
  CMini3D::drawLine(1, 2, 3, 4);
  ASSERT_EQ(gRecorder.lines.size(), 1u);
  // The factor of 2 applies to both coordinates: (3, 4) becomes (6, 8).
  EXPECT_FLOAT_EQ(gRecorder.lines[0][1].sx, 6.0f);
  EXPECT_FLOAT_EQ(gRecorder.lines[0][1].sy, 8.0f);
}

TEST_F(Lists, OnlyVisiblePointsAreHandedOn) {
  installDriver(kRecordLines);
  // The first point is in view, the second behind the camera, and the third off to the right,
  // where x = 30 exceeds the 10 visible at that depth.
  const SLitVertex points[3] = {
      {0, 0, 10, 0, 0xFF123456, 0, 0, 0}, {0, 0, -10, 0, 0xFFFFFFFF, 0, 0, 0}, {30, 0, 10, 0, 0xFFFFFFFF, 0, 0, 0}};
  CMini3D::dotListD3DL(points, 3);
  ASSERT_EQ(gRecorder.dots.size(), 1u);
  EXPECT_FLOAT_EQ(gRecorder.dots[0].sx, 320.0f);
  EXPECT_EQ(gRecorder.dots[0].diffuse, 0xFF123456u);
}

TEST_F(Lists, TheUserClipPlaneKeepsItsPositiveSide) {
  installDriver(kRecordTransformed);
  CMini3D::enableCulling(2);
  // Ten feet back, so the triangle at world z = 0 has depth 10 and fits the view whole; only the
  // user plane can cut it.
  CMini3D::setCameraPosition(CVector(0, 0, -10));
  CMini3D::setCameraMatrix(CVector(0, 0, 0));
  CMini3D::setPosition(CVector(0, 0, 0));
  CMini3D::setUserClipPlane(0, 1, 0, -0.5f);  // keeps y > 0.5
  CMini3D::enableUserClip();
  const SVertex v[3] = {vtx(-1, -1, 0), vtx(1, -1, 0), vtx(0, 2, 0)};
  CMini3D::polyList(v, 3, kTriangle, 1);
  ASSERT_GT(gRecorder.transformedTriangles(), 0);
  for (const STLVertex& w : gRecorder.transformedLists[0].vertices) {
    // The vertex y is in view space, already stretched by 640 / 480, so it is divided out before
    // comparing with the world plane.
    const float worldY = w.y / (640.0f / 480.0f);
    EXPECT_GE(worldY, 0.5f - 1e-4f);
  }
  CMini3D::disableUserClip();
  gRecorder.transformedLists.clear();
  CMini3D::polyList(v, 3, kTriangle, 1);
  // With the plane off, the first corner comes back at y = -1 * 640 / 480, about -1.333, showing
  // that nothing of the earlier cut remains.
  EXPECT_NEAR(gRecorder.transformedLists.at(0).vertices.at(0).y, -1.0f * 640.0f / 480.0f, 1e-4);
}

// The user clip plane y > 0.5 in a view from 10 feet back; each triangle of
// the world's z = 0 plane, and what reaches the driver.
class UserClip : public Lists {
 protected:
  void SetUp() override {
    Lists::SetUp();
    installDriver(kRecordTransformed);
    CMini3D::enableCulling(2);
    CMini3D::setCameraPosition(CVector(0, 0, -10));
    CMini3D::setCameraMatrix(CVector(0, 0, 0));
    CMini3D::setPosition(CVector(0, 0, 0));
    CMini3D::setUserClipPlane(0, 1, 0, -0.5f);
    CMini3D::enableUserClip();
  }
  void TearDown() override {
    CMini3D::disableUserClip();
    Lists::TearDown();
  }
  // World y of a received vertex (the camera's y scale is 640 / 480).
  static float worldY(const STLVertex& w) { return w.y / (640.0f / 480.0f); }
};

TEST_F(UserClip, CornersOnThePlaneStayAndNothingIsDoubled) {
  const struct {
    const char* what;
    SVertex v[3];
    // A corner on the plane is kept once and not made again as a crossing. Two inside and one
    // outside gives 2 corners + 2 crossings = 4; one on, one inside and one outside gives 1 + 1 +
    // 1 = 3. With no corner strictly inside, nothing is drawn.
    int vertices;  // what reaches the driver
  } cases[] = {
      {"one corner on, two inside", {vtx(-1, 0.5f, 0), vtx(1, 2, 0), vtx(-1, 2, 0)}, 3},
      {"two corners on, one inside", {vtx(-1, 0.5f, 0), vtx(1, 0.5f, 0), vtx(0, 2, 0)}, 3},
      {"two corners on, one outside", {vtx(-1, 0.5f, 0), vtx(1, 0.5f, 0), vtx(0, -2, 0)}, 0},
      {"one on, one inside, one outside", {vtx(-1, 0.5f, 0), vtx(1, 2, 0), vtx(1, -1, 0)}, 3},
      {"all three on", {vtx(-1, 0.5f, 0), vtx(0, 0.5f, 1), vtx(1, 0.5f, 0)}, 0},
      {"two inside, one outside", {vtx(-1, 2, 0), vtx(1, 2, 0), vtx(0, -2, 0)}, 4},
      {"one inside, two outside", {vtx(0, 2, 0), vtx(1, -1, 0), vtx(-1, -1, 0)}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    gRecorder.transformedLists.clear();
    CMini3D::polyList(c.v, 3, kTriangle, 1);
    int received = 0;
    for (const SRecordedList& l : gRecorder.transformedLists) {
      received += int(l.vertices.size());
      for (const STLVertex& w : l.vertices) EXPECT_GE(worldY(w), 0.5f - 1e-4f);
    }
    EXPECT_EQ(received, c.vertices);
    if (c.vertices) {
      // A polygon of n corners is fanned into n - 2 triangles, so the four-cornered case gives
      // two.
      EXPECT_EQ(gRecorder.transformedTriangles(), c.vertices - 2);
    }
  }
}

TEST_F(UserClip, ABadIndexInTheFirstCornerDropsOnlyItsTriangle) {
  const SVertex v[3] = {vtx(-1, 1, 0), vtx(1, 1, 0), vtx(0, 2, 0)};
  // Index 9 stands in the first corner, so clipping must check it before reading that vertex to
  // begin walking the edges. The draw is repeated with the plane off to cover both routes.
  const uint16_t idx[6] = {9, 1, 2, 0, 1, 2};
  CMini3D::polyList(v, 3, idx, 2);
  EXPECT_EQ(gRecorder.transformedTriangles(), 1);
  CMini3D::disableUserClip();
  gRecorder.transformedLists.clear();
  CMini3D::polyList(v, 3, idx, 2);
  EXPECT_EQ(gRecorder.transformedTriangles(), 1);
}

using UserClipDeathTest = UserClip;

TEST_F(UserClipDeathTest, AnEdgeWhoseCrossingCannotBeFoundIsABadClip) {
  // Distances too large for a float: the crossing's parameter is no number.
  CMini3D::setUserClipPlane(3.0e38f, 0, 0, 0);
  // The first two corners lie at distances of -6e38 and +6e38, past the largest float of about
  // 3.4e38, so they become infinite, and infinity divided by infinity is not a number.
  const SVertex v[3] = {vtx(-2, 0, 0), vtx(2, 0, 0), vtx(0, 2, 0)};
  EXPECT_EXIT(CMini3D::polyList(v, 3, kTriangle, 1), ::testing::ExitedWithCode(1), "Bad clip!");
}

TEST_F(Lists, AVertexAtTheNearDistanceIsBehindInPerspectiveAndInsideOrthographically) {
  CMini3D::setNearFar(2.0f, 1600.0f);
  STLVertex w;
  CMini3D::transformVertex(CVector(0, 0, 2.0f), w);
  // Bit 16 of unused16 marks a vertex as behind the near distance. In perspective a depth equal to
  // that distance already sets it; orthographically only a smaller depth does.
  EXPECT_EQ(w.unused16 & 16, 16u);
  CMini3D::transformVertex(CVector(0, 0, 2.001f), w);
  EXPECT_EQ(w.unused16, 0u);
  CMini3D::setOrthographic(1);
  CMini3D::transformVertex(CVector(0, 0, 2.0f), w);
  EXPECT_EQ(w.unused16, 0u);
  CMini3D::transformVertex(CVector(0, 0, 1.999f), w);
  EXPECT_EQ(w.unused16 & 16, 16u);
  CMini3D::setOrthographic(0);
}

TEST_F(Lists, ProjectedTextureCoordinatesComeFromTheShadowProjection) {
  installDriver(kRecordTransformed);
  // World to light: u = x / 2 + 0.1, v = y / 4 + 0.2, w = z.
  const float worldToLight[16] = {0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 1, 0, 0.1f, 0.2f, 0, 1};
  const CVector world[3] = {{2, 4, 10}, {3, 4, 10}, {2, 5, 12}};
  // The same world points drawn as a world object and as an object placed one foot to the right.
  for (float offset : {0.0f, 1.0f}) {
    SCOPED_TRACE(offset);
    gRecorder.transformedLists.clear();
    CMini3D::pushTranslation(CVector(offset, 0, 0));
    CMini3D::setShadowProjection(worldToLight, 1.0f, 100.0f);
    CMini3D::setPolygonFlags(0x605);
    SVertex v[3];
    // The offset is taken off here and put back by the pushed translation, so both passes draw the
    // same world points and must get the same coordinates. The 7s would show through if the
    // vertices' own values were used.
    for (int i = 0; i < 3; ++i) v[i] = vtx(world[i].x - offset, world[i].y, world[i].z, 7, 7);
    CMini3D::polyList(v, 3, kTriangle, 1);
    // -1 drops the forced flags, so later draws use the computed ones again, as the plain list at
    // the end relies on.
    CMini3D::setPolygonFlags(-1);
    CMini3D::popMatrix();
    ASSERT_EQ(gRecorder.transformedLists.size(), 1u);
    const SRecordedList& l = gRecorder.transformedLists[0];
    EXPECT_EQ(l.flags & 0x400, 0x400u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(l.vertices[i].u, world[i].x * 0.5f + 0.1f, 1e-4f) << i;
      EXPECT_NEAR(l.vertices[i].v, world[i].y * 0.25f + 0.2f, 1e-4f) << i;
      EXPECT_NEAR(l.vertices[i].projectiveW, world[i].z, 1e-4f) << i;
    }
  }
  // Without the flag the vertices keep their own coordinates.
  gRecorder.transformedLists.clear();
  const SVertex plain[3] = {vtx(2, 4, 10, 7, 7), vtx(3, 4, 10), vtx(2, 5, 12)};
  CMini3D::polyList(plain, 3, kTriangle, 1);
  EXPECT_FLOAT_EQ(gRecorder.transformedLists.at(0).vertices[0].u, 7.0f);
}

}  // namespace
