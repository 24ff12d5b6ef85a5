/*
 * Checks how polygons are turned into horizontal spans: which rows and pixels they cover, how edge
 * values are stepped, and when nothing is drawn. Apart from the depth and driver tests, each test
 * installs a recording span routine, rasterises a small polygon and reads the captured spans back.
 * Corners come either as a vertex array or as indices into the shared gFixedVertices slots.
 * Recorded spans accumulate across calls, so a test that draws twice clears them in between.
 * Winding, row limit, linear depth and shading type are global settings that a test sets before
 * the call that depends on them.
 */
#include "render/legacy/polygon_raster.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "render/legacy/legacy_fixture.h"

namespace {

using Raster = LegacyFrame;

// A vertex at a screen position in pixels (16.16 in the record).
SFixedVertex screenVertex(double x, double y, int32_t z = 1000) {
  // The camera position stays on the axis, because setting screenX below already marks the vertex
  // as projected. z must not be 0, since it divides the invZ value: the default 1000 gives
  // 0x7FFFFFFF / 1000 = 2147483.
  SFixedVertex v = cameraVertex(0, 0, z);
  v.screenX = int32_t(x * 65536.0);
  v.screenY = int32_t(y * 65536.0);
  v.invZ = 0x7FFFFFFF / z;
  return v;
}

// The pixels the recorded spans cover: left edge inclusive, right exclusive.
std::set<std::pair<int, int>> coveredPixels() {
  std::set<std::pair<int, int>> out;
  for (const SRecordedSpan& s : recordedSpans()) {
    // The two ends of a span may come in either order, so the smaller x is taken as the left. A
    // span whose ends fall in the same pixel column adds nothing, and the set hides pixels covered
    // twice.
    const int l = std::min(s.a.x, s.b.x) >> 16, r = std::max(s.a.x, s.b.x) >> 16;
    for (int x = l; x < r; ++x) out.insert({x, s.row});
  }
  return out;
}

TEST_F(Raster, ASquareCoversItsRowsAndColumnsLeftAndTopInclusive) {
  gSpanRoutine = recordSpan;
  // Half-pixel corners show the truncation: y from 5.5 to 12.5 gives rows 5 to 11, and x from 10.5
  // to 20.5 gives columns 10 to 19. The row and column holding the lower right corner are left
  // out.
  const SFixedVertex square[4] = {screenVertex(10.5, 5.5), screenVertex(20.5, 5.5), screenVertex(20.5, 12.5),
                                  screenVertex(10.5, 12.5)};
  rasterisePolygon(square, 4);
  std::set<std::pair<int, int>> want;
  for (int y = 5; y < 12; ++y)
    for (int x = 10; x < 20; ++x) want.insert({x, y});
  EXPECT_EQ(coveredPixels(), want);
  EXPECT_EQ(recordedSpans().front().row, 5);
  // The same through the slots.
  recordedSpans().clear();
  for (int i = 0; i < 4; ++i) gFixedVertices[i] = square[i];
  const int32_t indices[4] = {0, 1, 2, 3};
  rasteriseIndexedPolygon(indices, 4);
  EXPECT_EQ(coveredPixels(), want);
}

TEST_F(Raster, EdgesStartAtTheNextRowBoundaryBelowTheirUpperEnd) {
  gSpanRoutine = recordSpan;
  // Left edge from (10, 4.25) to (10, 8.25) carrying u 0 .. 0x40000: the
  // height is 4 rows, r = 0xFFFFFFFF / 0x40000 = 0x3FFF, the step of u is
  // 0x40000 x 0x3FFF >> 16 = 0xFFFC and the start adds (0xFFFF - 0x4000) x step >> 16.
  SFixedVertex top = screenVertex(10, 4.25), bottom = screenVertex(10, 8.25);
  SFixedVertex right = screenVertex(30, 6.25);
  top.u = 0, bottom.u = 0x40000, right.u = 0;
  const SFixedVertex triangle[3] = {top, right, bottom};
  rasterisePolygon(triangle, 3);
  ASSERT_FALSE(recordedSpans().empty());
  const SRecordedSpan& first = recordedSpans().front();
  EXPECT_EQ(first.row, 4);
  const SScanEdge& left = first.a.x < first.b.x ? first.a : first.b;
  EXPECT_EQ(left.uStep, 0xFFFC);
  // In numbers, 0xBFFF x 0xFFFC >> 16 = 0xBFFC, about three quarters of a step: the distance from
  // 4.25 down to row boundary 5.
  EXPECT_EQ(left.u, int32_t((int64_t(0xFFFF - 0x4000) * 0xFFFC) >> 16));
  // A vertex exactly on a row boundary starts on that row, advanced by almost one step.
  recordedSpans().clear();
  top = screenVertex(10, 4), bottom = screenVertex(10, 8), right = screenVertex(30, 6);
  top.u = 0, bottom.u = 0x40000;
  const SFixedVertex onBoundary[3] = {top, right, bottom};
  rasterisePolygon(onBoundary, 3);
  const SRecordedSpan& onRow = recordedSpans().front();
  EXPECT_EQ(onRow.row, 4);
  const SScanEdge& edge = onRow.a.x < onRow.b.x ? onRow.a : onRow.b;
  EXPECT_EQ(edge.u, int32_t((int64_t(0xFFFF) * edge.uStep) >> 16));
  // With no fraction in y the factor is 0xFFFF, just short of one whole step: 0xFFFF x 0xFFFC >>
  // 16 = 0xFFFB.
  EXPECT_EQ(edge.u, edge.uStep - 1);
}

TEST_F(Raster, APolygonOnOneScanLineDrawsNothing) {
  gSpanRoutine = recordSpan;
  // The heights differ but all truncate to row 9, so no edge crosses a row boundary and there is
  // no row to fill.
  const SFixedVertex flat[3] = {screenVertex(5, 9.1), screenVertex(40, 9.9), screenVertex(20, 9.5)};
  rasterisePolygon(flat, 3);
  rasterisePolygonRGB(flat, 3);
  EXPECT_TRUE(recordedSpans().empty());
}

TEST_F(Raster, TheWindingModeDropsPolygonsSeenFromBehind) {
  gSpanRoutine = recordSpan;
  const SFixedVertex clockwise[4] = {screenVertex(10, 10), screenVertex(30, 10), screenVertex(30, 30),
                                     screenVertex(10, 30)};
  const SFixedVertex anticlockwise[4] = {clockwise[3], clockwise[2], clockwise[1], clockwise[0]};
  const struct {
    int mode;
    bool clockwiseDrawn, anticlockwiseDrawn;
  } cases[] = {{0, true, true}, {1, true, false}, {2, false, true}};
  // Mode 0 keeps both windings, 1 keeps the clockwise one and 2 the anticlockwise one, with y
  // growing downwards on the screen.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    setCullWinding(c.mode);
    recordedSpans().clear();
    rasterisePolygon(clockwise, 4);
    EXPECT_EQ(!recordedSpans().empty(), c.clockwiseDrawn);
    recordedSpans().clear();
    rasterisePolygon(anticlockwise, 4);
    EXPECT_EQ(!recordedSpans().empty(), c.anticlockwiseDrawn);
  }
  // One front-facing fan triangle keeps a polygon.
  setCullWinding(1);
  // Fanned from the first corner, the triangle to (10, 30) and (30, 30) has cross product -400 and
  // faces away, while the one to (30, 30) and (5, 40) has +700 and faces the viewer. Culling on
  // the first triangle alone would lose this polygon.
  const SFixedVertex bent[4] = {screenVertex(10, 10), screenVertex(10, 30), screenVertex(30, 30),
                                screenVertex(5, 40)};
  EXPECT_FALSE(isCulledPolygon(bent, 4));
}

TEST_F(Raster, UnprojectedVerticesOfTheArrayAreProjectedFirst) {
  gSpanRoutine = recordSpan;
  // Camera (x, y, z) lands at 32 + 31 x / z, 32 - 31 y / z.
  SFixedVertex triangle[3] = {cameraVertex(-1000, 1000, 1000), cameraVertex(1000, 1000, 1000),
                              cameraVertex(0, -1000, 1000)};
  // The marker in screenX is what asks for projection; any other value is taken as a finished
  // screen position.
  for (SFixedVertex& v : triangle) v.screenX = kVertexUnprojected;
  rasterisePolygon(triangle, 3);
  ASSERT_FALSE(recordedSpans().empty());
  EXPECT_EQ(recordedSpans().front().row, 1);
  // The lowest corner projects to y = 32 + 31 = 63, and the bottom row is exclusive.
  EXPECT_EQ(recordedSpans().back().row, 62);
}

TEST_F(Raster, ScanningStopsAtTheRowLimit) {
  gSpanRoutine = recordSpan;
  const SFixedVertex square[4] = {screenVertex(10, 10), screenVertex(30, 10), screenVertex(30, 30),
                                  screenVertex(10, 30)};
  // The limit is exclusive: 15 makes row 14 the last one, although the square reaches down to row
  // 29.
  setRowLimit(15);
  rasterisePolygon(square, 4);
  EXPECT_EQ(recordedSpans().back().row, 14);
  resetRowLimit();
  recordedSpans().clear();
  rasterisePolygon(square, 4);
  EXPECT_EQ(recordedSpans().back().row, 29);
}

TEST_F(Raster, DepthIsPreparedByShadingType) {
  const SFixedVertex near = [] {
    SFixedVertex v = cameraVertex(0, 0, 1000);
    v.u = 0x100000, v.v = 0x80000;
    return v;
  }();
  SFixedVertex far = near;
  far.z = 4000;
  struct Case {
    int type;
    bool linear;
    int32_t depthNear, depthFar;
    int32_t uFar, vFar;
  };
  // Types 2 and 5 scale by the nearest z over the vertex's own z, here 1000 / 4000, so the far
  // corner gets a quarter of 2^24 and of its u and v. That makes the result depend on the whole
  // polygon, not on one vertex.
  const Case cases[] = {
      {0, false, 1000, 4000, 0x100000, 0x80000},
      {4, false, 1000, 4000, 0x100000, 0x80000},
      {1, false, 0x7FFFFFFF / 1000, 0x7FFFFFFF / 4000, 0x100000, 0x80000},
      {1, true, 0x7FFFFFFF - 1000, 0x7FFFFFFF - 4000, 0x100000, 0x80000},
      {2, false, 1 << 24, (1 << 24) / 4, 0x100000 / 4, 0x80000 / 4},
      {5, false, 1 << 24, (1 << 24) / 4, 0x100000 / 4, 0x80000 / 4},
      // b = 0x7FFFFFFF / (z >> 4); u = b x (u >> 8) >> 16.
      {3, false, 0x7FFFFFFF / 62, 0x7FFFFFFF / 250, int32_t((int64_t(0x7FFFFFFF / 250) * 0x1000) >> 16),
       int32_t((int64_t(0x7FFFFFFF / 250) * 0x800) >> 16)},
      {6, false, 0x7FFFFFFF / 1000, 0x7FFFFFFF / 4000, 0x100000, 0x80000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << (c.linear ? " linear" : ""));
    setLinearDepth(c.linear);
    // prepareDepth rewrites u and v in place, so each case starts from fresh copies.
    SFixedVertex v[2] = {near, far};
    int32_t depths[2];
    prepareDepth(v, depths, 2, c.type);
    EXPECT_EQ(depths[0], c.depthNear);
    EXPECT_EQ(depths[1], c.depthFar);
    EXPECT_EQ(v[1].u, c.uFar);
    EXPECT_EQ(v[1].v, c.vFar);
  }
  setLinearDepth(0);
  // Close to the eye: the nearest depth.
  SFixedVertex close[2] = {cameraVertex(0, 0, 15), cameraVertex(0, 0, 0)};
  int32_t depths[2];
  prepareDepth(close, depths, 2, 1);
  EXPECT_EQ(depths[0], 0x7FFFFFFF);
  prepareDepth(close, depths, 2, 6);
  EXPECT_EQ(depths[1], 0x7FFFFFFF);
  setLinearDepth(1);
  prepareDepth(close, depths, 2, 1);
  EXPECT_EQ(depths[1], 0x7FFFFFFF);
}

TEST_F(Raster, TheIndexedIntensityFormTakesDepthAsItStands) {
  gSpanRoutine = recordSpan;
  // All three corners share z and u, so the edge steps are zero and a span in the middle holds the
  // exact corner values.
  for (int i = 0; i < 3; ++i) gFixedVertices[i] = screenVertex(i == 1 ? 30 : 10, i == 2 ? 30 : 10, 2000);
  gFixedVertices[0].u = gFixedVertices[1].u = gFixedVertices[2].u = 0x200000;
  const int32_t indices[3] = {0, 1, 2};
  gSpanShadingType = 5;
  rasteriseIndexedPolygon(indices, 3);
  ASSERT_FALSE(recordedSpans().empty());
  EXPECT_EQ(recordedSpans()[3].a.z, 2000);  // the camera z
  EXPECT_EQ(recordedSpans()[3].a.u, 0x200000);
  // The colour form prepares copies: u scaled by m / z and the depth 2^24.
  recordedSpans().clear();
  rasteriseIndexedPolygonRGB(indices, 3);
  // With equal z at each corner, m / z is 1, so the depth is the full 2^24.
  EXPECT_EQ(recordedSpans()[3].a.z, 1 << 24);
  EXPECT_EQ(gFixedVertices[0].u, 0x200000);  // the slots keep their values
  gSpanShadingType = 1;
  recordedSpans().clear();
  rasteriseIndexedPolygon(indices, 3);
  EXPECT_EQ(recordedSpans()[3].a.z, 0x7FFFFFFF / 2000);
}

TEST_F(Raster, AnActiveDriverRefusesTheOldPath) {
  // The fatal report shuts the screen down: the child is a fresh copy of the program.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const SFixedVertex square[4] = {screenVertex(10, 10), screenVertex(30, 10), screenVertex(30, 30),
                                  screenVertex(10, 30)};
  for (int i = 0; i < 4; ++i) gFixedVertices[i] = square[i];
  const int32_t indices[4] = {0, 1, 2, 3};
  // The counter is compared with its earlier value because it is not reset here.
  const int32_t before = getRasterisedPolygonCount();
  rasterisePolygon(square, 4);
  EXPECT_EQ(getRasterisedPolygonCount(), before + 1);
  // The comma expression runs only in the child process, so gDriverActive stays off for the
  // statements that follow. The array forms and the indexed forms report different messages.
  EXPECT_EXIT((gDriverActive = 1, rasterisePolygon(square, 4)), ::testing::ExitedWithCode(1),
              "Old APIdrawPolygon called");
  EXPECT_EXIT((gDriverActive = 1, rasterisePolygonRGB(square, 4)), ::testing::ExitedWithCode(1),
              "Old APIdrawPolygon called");
  EXPECT_EXIT((gDriverActive = 1, rasteriseIndexedPolygon(indices, 4)), ::testing::ExitedWithCode(1),
              "Old APIdrawPolygon2 called");
  EXPECT_EXIT((gDriverActive = 1, rasteriseIndexedPolygonRGB(indices, 4)), ::testing::ExitedWithCode(1),
              "Old APIdrawPolygon2 called");
}

TEST_F(Raster, SlotsOutsideTheListAndOversizedPolygonsDrawNothing) {
  gSpanRoutine = recordSpan;
  for (int i = 0; i < 3; ++i) gFixedVertices[i] = screenVertex(i == 1 ? 30 : 10, i == 2 ? 30 : 10);
  const int32_t bad[3] = {0, 1, 100};
  rasteriseIndexedPolygon(bad, 3);
  // One corner more than the limit, the smallest count that must be refused.
  std::vector<SFixedVertex> many(kMaxLegacyPolygonVertices + 1, screenVertex(10, 10));
  rasterisePolygon(many.data(), int(many.size()));
  EXPECT_TRUE(recordedSpans().empty());
}

TEST_F(Raster, TheColourFormsCarryGreenAndBlue) {
  gSpanRoutine = recordSpan;
  SFixedVertex triangle[3] = {screenVertex(10, 10), screenVertex(30, 10), screenVertex(10, 30)};
  for (SFixedVertex& v : triangle) v.red = 0x1000, v.green = 0x2000, v.blue = 0x3000, v.colour = 0x40;
  rasterisePolygonRGB(triangle, 3);
  ASSERT_FALSE(recordedSpans().empty());
  const SScanEdge& e = recordedSpans()[2].a;
  EXPECT_EQ(e.red, 0x1000);
  EXPECT_EQ(e.green, 0x2000);
  EXPECT_EQ(e.blue, 0x3000);
  EXPECT_EQ(e.fog, 0x40);  // the vertex colour value rides in the fog field
  recordedSpans().clear();
  rasterisePolygon(triangle, 3);
  // The intensity form leaves green at 0 even though the corners carry 0x2000.
  EXPECT_EQ(recordedSpans()[2].a.green, 0);
}

}  // namespace
