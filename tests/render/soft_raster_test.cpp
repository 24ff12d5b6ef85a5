#include "render/soft_raster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <utility>

#include "foundation/system/clock.h"
#include "render/mini3d.h"
#include "render/soft_frame_fixture.h"

namespace {

constexpr uint32_t kSentinel = 0x11223344u;

// A projected work vertex: screen position, reciprocal depth, colour 0..1, fog, u, v.
STLVertex vertex(float sx, float sy, float rhw = 0.5f, float r = 1, float g = 1, float b = 1, float fog = 0,
                 float u = 0, float v = 0, float a = 1) {
  STLVertex out = {};
  out.sx = sx, out.sy = sy, out.rhw = rhw;
  out.r = r, out.g = g, out.b = b, out.a = a;
  out.fog = fog, out.u = u, out.v = v;
  out.z = rhw != 0 ? 1 / rhw : 0;
  return out;
}

// A camera-space vertex for the clipper, with u.
STLVertex cameraVertex(float x, float y, float z, float u = 0) {
  STLVertex out = {};
  out.x = x, out.y = y, out.z = z, out.u = u;
  out.r = out.g = out.b = out.a = 1;
  return out;
}

// The pixels of a frame that differ from the sentinel.
std::set<std::pair<int, int>> drawn(const SoftFrame& f) {
  std::set<std::pair<int, int>> out;
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x)
      if (f.pixel(x, y) != (f.bpp == 32 ? kSentinel : f.bpp == 16 ? (kSentinel & 0xFFFF) : (kSentinel & 0xFF)))
        out.insert({x, y});
  return out;
}

// The software rasteriser on a frame of the given depth, with the full-path fillers.
class SoftRaster : public ::testing::Test {
 protected:
  void SetUp() override {
    savedMmx = gMmxAvailable;
    gMmxAvailable = 1;
  }
  void TearDown() override { gMmxAvailable = savedMmx; }
  int32_t savedMmx = 0;
};

TEST_F(SoftRaster, TriangleCoversItsRowsFromTheLeftEdgeToBeforeTheRightEdge) {
  SoftFrame f(16, 12, 32);
  f.fill(kSentinel);
  gSpanFlags = kSpanShaded;
  CMini3D::rasteriseTriangle(vertex(2, 2), vertex(10, 2), vertex(2, 10), kCullNone);
  // Edge values of a row are those at the next row's top (y = row + 1), plus half a pixel:
  // row r runs from x = 2 up to (not including) 11 - r.
  std::set<std::pair<int, int>> expected;
  for (int y = 2; y <= 8; ++y)
    for (int x = 2; x < 11 - y; ++x) expected.insert({x, y});
  EXPECT_EQ(drawn(f), expected);
  EXPECT_EQ(f.pixel(2, 2), 0x00FEFEFEu);
}

TEST_F(SoftRaster, RowsRunFromTheTruncatedTopToBeforeTheTruncatedBottom) {
  SoftFrame f(32, 24, 32);
  f.fill(kSentinel);
  gSpanFlags = kSpanShaded;
  CMini3D::rasteriseTriangle(vertex(1, 10.3f), vertex(30, 10.3f), vertex(15.5f, 20.7f), kCullNone);
  std::set<int> rows;
  int firstOfRow10 = 99;
  for (const auto& [x, y] : drawn(f)) {
    rows.insert(y);
    if (y == 10) firstOfRow10 = std::min(firstOfRow10, x);
  }
  EXPECT_EQ(rows, (std::set<int>{10, 11, 12, 13, 14, 15, 16, 17, 18, 19}));
  // Row 10 takes the left edge at y = 11.0: x = 1 + 14.5 x 0.7 / 10.4 + 0.5 = 2.48.
  EXPECT_EQ(firstOfRow10, 2);
}

TEST_F(SoftRaster, TriangleWithinOneRowAddsNoEdgesAndDrawsNothing) {
  SoftFrame f(16, 8, 32);
  f.fill(kSentinel);
  gSpanFlags = kSpanShaded;
  const STLVertex a = vertex(1, 5.2f), b = vertex(10, 5.9f), c = vertex(5, 5.5f);
  SEdgeTable table;
  resetEdgeTable(table);
  addEdge(table, a, b);
  addEdge(table, b, c);
  addEdge(table, c, a);
  EXPECT_EQ(table.count, 0);
  CMini3D::rasteriseTriangle(a, b, c, kCullNone);
  EXPECT_TRUE(drawn(f).empty());
}

TEST_F(SoftRaster, AnEdgeExactlyOnePixelTallStepsAndAShorterOneDoesNot) {
  // From x 2 to x 8 and depth 0.5 to 0.25: one row tall, the edge steps by
  // its whole slope and its first row takes the values at the row's bottom
  // (y = 6); a hair shorter, it does not step but takes its values there too
  // (its bottom end), not at its top; so does one that ends half-way down
  // the next row (y 5.5 to 6.5, at y = 6 half-way along).
  const struct {
    float y0, y1;
    int32_t x, xStep, z, zStep;
  } cases[] = {{5.0f, 6.0f, int32_t(8.5 * 65536), 6 * 65536, int32_t(0.25 * 2147483648.0), int32_t(-0.25 * 2147483648.0)},
               {5.0005f, 6.0f, int32_t(8.5 * 65536), 0, int32_t(0.25 * 2147483648.0), 0},
               {5.5f, 6.5f, int32_t(5.5 * 65536), 6 * 65536, int32_t(0.375 * 2147483648.0), int32_t(-0.25 * 2147483648.0)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.y0);
    SEdgeTable table;
    resetEdgeTable(table);
    addEdge(table, vertex(2, c.y0, 0.5f), vertex(8, c.y1, 0.25f));
    ASSERT_EQ(table.count, 1);
    EXPECT_EQ(table.edges[0].firstRow, 5);
    EXPECT_EQ(table.edges[0].endRow, 6);
    EXPECT_NEAR(table.edges[0].x, c.x, 2);
    EXPECT_NEAR(table.edges[0].xStep, c.xStep, 2);
    EXPECT_NEAR(table.edges[0].z, c.z, 2);
    EXPECT_NEAR(table.edges[0].zStep, c.zStep, 2);
  }
}

// A thin far sliver (less than a row tall) in front of a farther surface
// hides it: its depth on its row is its own, not that of its far corner.
TEST_F(SoftRaster, ASliverShorterThanARowHidesWhatLiesBehindIt) {
  SoftFrame f(16, 8, 32);
  f.fill(kSentinel);
  f.fillDepth(0);
  gSpanFlags = kSpanShaded | kSpanDepthTest | kSpanDepthWrite;
  // The sliver runs from its far corner (depth 1 / 0.010) at y 3.2 to its
  // near edge (1 / 0.020) along y 4.0.
  CMini3D::rasteriseTriangle(vertex(7.5f, 3.2f, 0.010f), vertex(14, 4.0f, 0.020f), vertex(1, 4.0f, 0.020f), kCullNone);
  const int32_t sliver = f.depth(7, 3);
  EXPECT_EQ(sliver, int32_t(0.020 * 2147483648.0)) << "the depth at the row's bottom";
  // A surface at depth 1 / 0.015 behind it on that row stays hidden.
  gSpanFlags = kSpanDepthTest;
  gCurrentColor = 0;
  CMini3D::rasteriseTriangle(vertex(0, 2.0f, 0.015f, 0, 0, 0), vertex(16, 2.0f, 0.015f, 0, 0, 0),
                             vertex(8, 5.0f, 0.015f, 0, 0, 0), kCullNone);
  EXPECT_EQ(f.pixel(7, 3) & 0xFFFFFF, 0xFEFEFEu);
}

TEST_F(SoftRaster, CullingKeepsOneWindingPerMode) {
  const STLVertex p0 = vertex(2, 2), p1 = vertex(10, 2), p2 = vertex(2, 10);
  struct Case {
    int mode;
    bool clockwiseDrawn, swappedDrawn;
  };
  const Case cases[] = {{kCullModeA, true, false}, {kCullModeB, false, true}, {kCullNone, true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    for (bool swapped : {false, true}) {
      SoftFrame f(16, 12, 32);
      f.fill(kSentinel);
      gSpanFlags = kSpanShaded;
      if (swapped)
        CMini3D::rasteriseTriangle(p0, p2, p1, c.mode);
      else
        CMini3D::rasteriseTriangle(p0, p1, p2, c.mode);
      EXPECT_EQ(!drawn(f).empty(), swapped ? c.swappedDrawn : c.clockwiseDrawn) << swapped;
    }
  }
}

TEST_F(SoftRaster, PentagonHasFiveEdgesAndFillsItsRows) {
  const STLVertex pentagon[] = {vertex(8, 1.5f), vertex(14, 5.2f), vertex(12, 11.8f), vertex(3, 10.6f),
                                vertex(2, 4.4f)};
  SEdgeTable table;
  resetEdgeTable(table);
  for (int i = 0; i < 5; ++i) addEdge(table, pentagon[i], pentagon[(i + 1) % 5]);
  EXPECT_EQ(table.count, 5);
  EXPECT_EQ(table.lowestRow, 1);
  EXPECT_EQ(table.highestRow, 11);
  EXPECT_NE(findEdgeStartingAt(table, 10, nullptr), nullptr);
  EXPECT_EQ(findEdgeStartingAt(table, 7, nullptr), nullptr);

  SoftFrame f(16, 14, 32);
  f.fill(kSentinel);
  gSpanFlags = kSpanShaded;
  CMini3D::rasterisePolygon(pentagon, 5, kCullNone);
  std::set<int> rows;
  for (const auto& [x, y] : drawn(f)) rows.insert(y);
  EXPECT_EQ(rows, (std::set<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
  EXPECT_EQ(f.pixel(8, 6), 0x00FEFEFEu);  // well inside
  EXPECT_EQ(f.pixel(1, 6), kSentinel);    // left of every edge
}

TEST_F(SoftRaster, NearerTriangleWinsWhicheverIsDrawnFirst) {
  const STLVertex nearRed[] = {vertex(0, 0, 0.5f, 1, 0, 0), vertex(12, 0, 0.5f, 1, 0, 0), vertex(0, 12, 0.5f, 1, 0, 0)};
  const STLVertex farBlue[] = {vertex(2, 2, 0.25f, 0, 0, 1), vertex(14, 2, 0.25f, 0, 0, 1),
                               vertex(2, 14, 0.25f, 0, 0, 1)};
  for (bool nearFirst : {true, false}) {
    SoftFrame f(16, 16, 32);
    f.fill(kSentinel);
    f.fillDepth(0);
    gSpanFlags = kSpanShaded | kSpanDepthTest | kSpanDepthWrite;
    for (int pass = 0; pass < 2; ++pass) {
      const STLVertex* t = (pass == 0) == nearFirst ? nearRed : farBlue;
      CMini3D::rasteriseTriangle(t[0], t[1], t[2], kCullNone);
    }
    EXPECT_EQ(f.pixel(4, 4), 0x00FE0000u) << nearFirst;   // both cover it: the nearer is red
    EXPECT_EQ(f.pixel(10, 3), 0x000000FEu) << nearFirst;  // only the far one
    EXPECT_EQ(f.depth(4, 4), 0x40000000) << nearFirst;    // 0.5 x 2^31
  }
}

TEST_F(SoftRaster, FlatColourAtEachDepth) {
  struct Case {
    int bpp;
    uint32_t pixel;
  };
  const Case cases[] = {{32, 0x00FE0000u}, {16, 0xF800u}, {8, 20u}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bpp);
    SoftFrame f(12, 12, c.bpp);
    if (c.bpp == 8) {
      std::memset(gPalette, 0, sizeof gPalette);
      for (int i = 0; i < 256; ++i) gPalette[i][1] = 255;  // green, but for one red entry
      gPalette[20][0] = 255;
      gPalette[20][1] = 0;
      buildQuickColorMap();
    }
    f.fill(kSentinel);
    f.fillDepth(0);
    gSpanFlags = kSpanShaded | kSpanDepthTest | kSpanDepthWrite;
    CMini3D::rasteriseTriangle(vertex(0, 0, 0.5f, 1, 0, 0), vertex(12, 0, 0.5f, 1, 0, 0), vertex(0, 12, 0.5f, 1, 0, 0),
                               kCullNone);
    const auto pixels = drawn(f);
    EXPECT_EQ(pixels.size(), 66u);  // rows 0..10, 11 - r pixels each
    for (const auto& [x, y] : pixels) ASSERT_EQ(f.pixel(x, y), c.pixel) << x << "," << y;
    EXPECT_EQ(f.depth(0, 0), 0x40000000);
  }
}

TEST_F(SoftRaster, FogAndBlendingThroughTheRasteriser) {
  struct Case {
    const char* what;
    uint32_t flags;
    float fog, alpha;
    uint32_t texel;
    uint32_t pixel;
  };
  const Case cases[] = {
      // white 254 meets fog colour 0 with weight 127: (254 x 128) >> 8
      {"fog", kSpanTextured | kSpanShaded | kSpanFog, 0.5f, 1.0f, 0xFFFFFFFF, 0x007F7F7Fu},
      // opacity 255 x alpha 32767 gives weight 127 over black: (254 x 127) >> 8
      {"blend", kSpanTextured | kSpanShaded | kSpanBlend | kSpanAlpha, 0.0f, 0.5f, 0xFFFFFFFF, 0x007E7E7Eu},
      // a texel of opacity 0 draws nothing
      {"transparent", kSpanTextured | kSpanShaded | kSpanBlend | kSpanAlpha, 0.0f, 1.0f, 0x00FFFFFF, kSentinel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SoftFrame f(12, 12, 32);
    f.useBgraTexture(c.texel);
    f.fill(c.pixel == kSentinel ? kSentinel : 0);
    gSpanFlags = c.flags;
    gSpanFogColor = 0;
    const STLVertex t[] = {vertex(0, 0, 0.5f, 1, 1, 1, c.fog, 0, 0, c.alpha),
                           vertex(12, 0, 0.5f, 1, 1, 1, c.fog, 0, 0, c.alpha),
                           vertex(0, 12, 0.5f, 1, 1, 1, c.fog, 0, 0, c.alpha)};
    CMini3D::rasteriseTriangle(t[0], t[1], t[2], kCullNone);
    for (int y = 0; y <= 10; ++y)
      for (int x = 0; x < 11 - y; ++x) ASSERT_EQ(f.pixel(x, y), c.pixel) << x << "," << y;
  }
}

TEST_F(SoftRaster, SpanFillerFollowsDepthAndProcessor) {
  struct Case {
    int mmx, bpp;
    SpanRoutine filler;
  };
  const Case cases[] = {{1, 32, fillSpan32},      {1, 16, fillSpan16},      {1, 8, fillSpan16},
                        {0, 32, fillSpanPlain32}, {0, 16, fillSpanPlain16}, {0, 8, fillSpanPlain16}};
  for (const Case& c : cases) {
    SoftFrame f(4, 4, c.bpp);
    gMmxAvailable = c.mmx;
    EXPECT_EQ(currentSpanFiller(), c.filler) << c.mmx << " " << c.bpp;
  }
}

TEST_F(SoftRaster, ClipperCutsAtTheSidePlaneAndProjects) {
  const SRasterView view = {8, 8, 8, 8, 1, 0};
  const STLVertex in[] = {cameraVertex(0, 0, 4, 0), cameraVertex(8, 0, 4, 1), cameraVertex(0, 4, 4, 0)};
  STLVertex out[kMaxClippedVertices];
  ASSERT_EQ(clipPolygonToView(in, 3, out, view), 4);
  const float expected[4][4] = {{8, 8, 0, 0.25f}, {16, 8, 0.5f, 0.25f}, {16, 4, 0.5f, 0.25f}, {8, 0, 0, 0.25f}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FLOAT_EQ(out[i].sx, expected[i][0]);
    EXPECT_FLOAT_EQ(out[i].sy, expected[i][1]);
    EXPECT_FLOAT_EQ(out[i].u, expected[i][2]);
    EXPECT_FLOAT_EQ(out[i].rhw, expected[i][3]);
  }

  SoftFrame f(16, 16, 32);
  f.fill(kSentinel);
  gSpanFlags = kSpanShaded;
  CMini3D::clipRasterisePolygon(in, 3, kCullNone, view);
  EXPECT_EQ(f.pixel(12, 6), 0x00FEFEFEu);
  EXPECT_EQ(f.pixel(4, 4), kSentinel);
}

// Whatever the rounding of the cut, the clipped polygon's corners lie within
// the view's edges: nothing spills onto the row above the view or the column
// left of it (the mirror's frame lies there).
TEST_F(SoftRaster, ClippedCornersStayWithinTheViewsEdges) {
  const SRasterView view = {110.5f, 28.0f, 320.5f, 69.0f, 1.0f, 0};
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / float(1 << 24);
  };
  int outside = 0;
  for (int n = 0; n < 20000; ++n) {
    STLVertex in[3];
    for (STLVertex& v : in) v = cameraVertex(next() * 40 - 20, next() * 40 - 20, 1.5f + next() * 30);
    STLVertex out[kMaxClippedVertices];
    const int kept = clipPolygonToView(in, 3, out, view);
    for (int i = 0; i < kept; ++i) {
      const bool inside = out[i].sx >= view.centreX - view.halfWidth && out[i].sx <= view.centreX + view.halfWidth &&
                          out[i].sy >= view.centreY - view.halfHeight && out[i].sy <= view.centreY + view.halfHeight;
      outside += inside ? 0 : 1;
    }
  }
  EXPECT_EQ(outside, 0);
}

TEST_F(SoftRaster, ClipperDropsWhatLiesOutsideAndCutsAtTheNearPlane) {
  const SRasterView view = {8, 8, 8, 8, 1, 0};
  STLVertex out[kMaxClippedVertices];
  const STLVertex right[] = {cameraVertex(5, 0, 4), cameraVertex(9, 0, 4), cameraVertex(6, 2, 4)};
  EXPECT_EQ(clipPolygonToView(right, 3, out, view), 0);
  const STLVertex behind[] = {cameraVertex(0, 0, -2), cameraVertex(0.1f, 0, -3), cameraVertex(0, 0.1f, 0.5f)};
  EXPECT_EQ(clipPolygonToView(behind, 3, out, view), 0);
  const STLVertex crossing[] = {cameraVertex(-0.2f, -0.2f, 0.5f), cameraVertex(0.5f, 0, 3),
                                cameraVertex(-0.5f, 0.5f, 3)};
  const int kept = clipPolygonToView(crossing, 3, out, view);
  EXPECT_EQ(kept, 4);
  for (int i = 0; i < kept; ++i) EXPECT_GE(out[i].z, 1.0f - 1e-6f) << i;

  // An orthographic view clips at the half sizes and projects without dividing.
  const SRasterView ortho = {4, 4, 8, 8, 0, 1};
  const STLVertex wide[] = {cameraVertex(-6, 0, 2), cameraVertex(6, 0, 2), cameraVertex(0, 3, 2)};
  ASSERT_EQ(clipPolygonToView(wide, 3, out, ortho), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_GE(out[i].sx, 4.0f - 1e-5f);
    EXPECT_LE(out[i].sx, 12.0f + 1e-5f);
  }
}

TEST_F(SoftRaster, UnusableVerticesDrawNothing) {
  SoftFrame f(16, 16, 32);
  f.fill(kSentinel);
  f.fillDepth(0);
  gSpanFlags = kSpanShaded | kSpanDepthTest | kSpanDepthWrite;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  CMini3D::rasteriseTriangle(vertex(nan, 0), vertex(10, 2), vertex(2, 10), kCullNone);
  CMini3D::rasteriseTriangle(vertex(-1e9f, 0), vertex(1e9f, 2), vertex(2, 1e9f), kCullNone);
  const STLVertex two[] = {vertex(0, 0), vertex(10, 10)};
  CMini3D::rasterisePolygon(two, 2, kCullNone);
  CMini3D::rasterisePolygon(nullptr, 5, kCullNone);
  EXPECT_TRUE(drawn(f).empty());

  // Depths beyond the 32-bit range saturate instead of wrapping.
  CMini3D::rasteriseTriangle(vertex(0, 0, 4.0f), vertex(16, 0, 4.0f), vertex(0, 16, 4.0f), kCullNone);
  EXPECT_EQ(f.depth(1, 1), 0x7FFFFFFF);
}

TEST_F(SoftRaster, PolygonsBeyondTheEdgeTableAreCutToIt) {
  STLVertex ring[24];
  for (int i = 0; i < 24; ++i) {
    const float angle = float(i) * 6.2831853f / 24;
    ring[i] = vertex(8 + 7 * std::cos(angle), 8 + 7 * std::sin(angle));
  }
  SoftFrame f(16, 16, 32);
  f.fill(kSentinel);
  gSpanFlags = kSpanShaded;
  CMini3D::rasterisePolygon(ring, 24, kCullNone);  // the first 16 vertices, closed back to the first
  EXPECT_FALSE(drawn(f).empty());
}

}  // namespace
