// The drawing surface: set-up and clipping, and every primitive hitting
// exactly its pixels in a memory frame.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "gfx2d/cockpit_utils.h"
#include "gfx2d/draw2d.h"
#include "gfx2d/packed_bitmap.h"
#include "gfx2d/palette_tables.h"
#include "render/soft_frame_fixture.h"
#include "render/texture_cache.h"
#include "support/fresh_run.h"
#include "support/temp_dir.h"
#include "ui/base_ui.h"
#include "ui/bit_font.h"
#include "ui/draw_surface.h"
#include "ui/font_fixture.h"

namespace {

using Points = std::set<std::pair<int, int>>;

constexpr uint32_t kWhite32 = 0x00FFFFFF;

// A 32 x 24 frame at 32 bits, cleared to 0, with the quick colour map built.
class SurfaceTest : public ::testing::Test {
 protected:
  SurfaceTest() : frame(32, 24, 32) {
    for (int i = 0; i < 256; ++i) gPalette[i][0] = gPalette[i][1] = gPalette[i][2] = uint8_t(i);
    buildQuickColorMap();
    buildColorTable32();
    CDrawSurface::setFont(nullptr);
    CDrawSurface::setDashLength(1);
    CDrawSurface::setDashStep(0.1f);
    CDrawSurface::setWhite();
  }
  ~SurfaceTest() override { CDrawSurface::setFont(nullptr); }

  // The pixels that are not 0.
  Points lit() const {
    Points p;
    for (int y = 0; y < frame.height; ++y)
      for (int x = 0; x < frame.width; ++x)
        if (frame.pixel(x, y) != 0) p.insert({x, y});
    return p;
  }

  SoftFrame frame;
};

Points row(int y, int x0, int x1) {
  Points p;
  for (int x = x0; x <= x1; ++x) p.insert({x, y});
  return p;
}

TEST_F(SurfaceTest, SetUpClipsToTheParentAndTheScreen) {
  const CDrawSurface screen;
  EXPECT_EQ(screen.width, 31);
  EXPECT_EQ(screen.height, 23);
  EXPECT_EQ(screen.clipX1, 30);
  EXPECT_EQ(screen.clipY1, 22);
  struct Case {
    int x, y, w, h;
    int originX, originY, clipX0, clipY0, clipX1, clipY1;
  };
  const CDrawSurface parent(4, 3, 10, 8, &screen);  // clip 4..13, 3..10
  const Case cases[] = {
      {2, 2, 4, 4, 6, 5, 6, 5, 9, 8},          // inside
      {-3, -2, 6, 6, 1, 1, 4, 3, 6, 6},        // over the parent's top-left corner
      {8, 5, 20, 20, 12, 8, 12, 8, 13, 10},    // over its bottom-right corner
      {20, 20, 5, 5, 24, 23, 24, 23, 13, 10},  // outside: empty clip
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    const CDrawSurface s(c.x, c.y, c.w, c.h, &parent);
    EXPECT_EQ(s.originX, c.originX);
    EXPECT_EQ(s.originY, c.originY);
    EXPECT_EQ(s.clipX0, c.clipX0);
    EXPECT_EQ(s.clipY0, c.clipY0);
    EXPECT_EQ(s.clipX1, c.clipX1);
    EXPECT_EQ(s.clipY1, c.clipY1);
  }
  // Without a parent only the screen clips.
  const CDrawSurface loose(-5, 20, 10, 10, nullptr);
  EXPECT_EQ(loose.clipX0, 0);
  EXPECT_EQ(loose.clipX1, 4);
  EXPECT_EQ(loose.clipY1, 23);
}

TEST_F(SurfaceTest, AnEmptyClipDrawsNothing) {
  const CDrawSurface parent(4, 3, 10, 8, nullptr);
  const CDrawSurface s(20, 20, 5, 5, &parent);
  s.fill();
  s.drawFrame();
  s.drawLine(-50, -50, 50, 50);
  s.drawCircle(0, 0, 3);
  const int32_t tri[6] = {-10, -10, 10, -10, -10, 10};
  s.fillPoly(3, tri);
  s.print("x", 0, 0);
  EXPECT_TRUE(lit().empty());
}

TEST_F(SurfaceTest, TheDefaultSurfaceNeverWritesTheLastColumnOrRow) {
  const CDrawSurface s;
  s.fillBox(-100, -100, 100, 100);
  const Points p = lit();
  EXPECT_EQ(p.size(), size_t(31 * 23));
  for (const auto& [x, y] : p) ASSERT_TRUE(x < 31 && y < 23) << x << "," << y;
}

TEST_F(SurfaceTest, LinesHitExactlyTheirPixels) {
  const CDrawSurface s(2, 1, 28, 20, nullptr);  // clip 2..29, 1..20
  struct Case {
    const char* what;
    int x0, y0, x1, y1;
    Points expected;
  };
  auto shifted = [](Points p) {
    Points out;
    for (const auto& [x, y] : p) out.insert({x + 2, y + 1});
    return out;
  };
  const std::vector<Case> cases = {
      {"reversed horizontal", 10, 3, 5, 3, {}},
      {"diagonal (0,0)-(10,9)", 0, 0, 10, 9,
       shifted({{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {9, 8}, {10, 9}})},
      // From (0, 0) after the swap: e = 2 dx - dy = -2, -1, 0, 1 (step over), -2.
      {"steep, drawn upward", 1, 4, 0, 0, shifted({{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 4}})},
      {"left of the clip", -20, 0, -5, 10, {}},
      {"clipped at the right edge", 20, 2, 40, 2, row(3, 22, 29)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    frame.fill(0);
    if (std::string(c.what) == "reversed horizontal")
      s.drawHLine(c.x0, c.y0, c.x1);
    else
      s.drawLine(c.x0, c.y0, c.x1, c.y1);
    EXPECT_EQ(lit(), c.expected);
  }
  frame.fill(0);
  s.drawHLine(5, 3, 10);
  EXPECT_EQ(lit(), row(4, 7, 12));
  frame.fill(0);
  s.drawVLine(0, -5, 2);
  EXPECT_EQ(lit(), (Points{{2, 1}, {2, 2}, {2, 3}}));
}

TEST_F(SurfaceTest, CirclesPlotTheMidpointCircle) {
  const CDrawSurface s;
  s.drawCircle(10, 10, 3);
  // Radius 3: (0,3) (1,3) (2,2) and their mirror images.
  Points expected;
  for (const auto& [a, b] : std::vector<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 2}})
    for (int sx : {-1, 1})
      for (int sy : {-1, 1}) {
        expected.insert({10 + sx * a, 10 + sy * b});
        expected.insert({10 + sx * b, 10 + sy * a});
      }
  EXPECT_EQ(lit(), expected);
  frame.fill(0);
  s.drawCircle(10, 10, 0);
  EXPECT_TRUE(lit().empty());
  // The corner forms: the given point is that corner of the bounding square.
  frame.fill(0);
  s.drawCircleTL(2, 3, 4);
  const Points tl = lit();
  frame.fill(0);
  s.drawCircle(6, 7, 4);
  EXPECT_EQ(lit(), tl);
  frame.fill(0);
  s.drawCircleBR(20, 20, 4);
  const Points br = lit();
  frame.fill(0);
  s.drawCircle(16, 16, 4);
  EXPECT_EQ(lit(), br);
}

TEST_F(SurfaceTest, BoxesAndTheirCentredForms) {
  const CDrawSurface s;
  s.drawBox(2, 3, 6, 5);
  Points box = row(3, 2, 6);
  for (const auto& p : row(5, 2, 6)) box.insert(p);
  box.insert({2, 4});
  box.insert({6, 4});
  EXPECT_EQ(lit(), box);
  // Centred on (4, 4) with w 5, h 3: 2..6, 3..5; even sizes lose one on the far side.
  frame.fill(0);
  s.drawBoxAt(4, 4, 5, 3);
  EXPECT_EQ(lit(), box);
  frame.fill(0);
  s.drawBoxAt(4, 4, 6, 4);  // 1..6, 2..5
  EXPECT_TRUE(lit().count({1, 2}) && lit().count({6, 5}) && !lit().count({7, 5}) && !lit().count({6, 6}));
  // Inside 0..8, 2..6: a 5 x 3 box at ((0 + 8 - 5 + 1) / 2, (2 + 6 - 3 + 1) / 2) = (2, 3).
  frame.fill(0);
  s.drawBoxIn(0, 8, 2, 6, 5, 3);
  EXPECT_EQ(lit(), box);
  frame.fill(0);
  s.fillBox(3, 4, 5, 4);
  EXPECT_EQ(lit(), row(4, 3, 5));
}

TEST_F(SurfaceTest, DottedBoxesLightEveryOtherBorderPixel) {
  const CDrawSurface s;
  gFrameTime = 0;
  s.drawDottedBox(6, 5, 2, 3);  // corners in any order: 2..6, 3..5
  // The border walked clockwise from the top-left corner; positions 0, 2, 4 ... are lit.
  const std::vector<std::pair<int, int>> walk = {{2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}, {6, 4},
                                                 {6, 5}, {5, 5}, {4, 5}, {3, 5}, {2, 5}, {2, 4}};
  Points expected;
  for (size_t i = 0; i < walk.size(); i += 2) expected.insert(walk[i]);
  EXPECT_EQ(lit(), expected);
  EXPECT_EQ(CDrawSurface::getDashLength(), 1);
  EXPECT_FLOAT_EQ(CDrawSurface::getDashStep(), 0.1f);
}

// The dash phases are the run's: the test draws the first dashed line in a run of its own.
TEST_F(SurfaceTest, DashedLinesFollowThePhaseAndCrawlOncePerFrame) {
  inFreshRun([this] {
    const CDrawSurface s;
    CDrawSurface::setDashLength(2);
    CDrawSurface::setDashStep(0.25f);
    gFrameTime = 0;
    ++gFrameNumber;
    s.drawDashedLine(0, 2, 9, 2);  // drawn downward-or-level: m falls from the phase
    // Phase 0, m = 0, -1, -2, ...: lit when |m| mod 4 < 2.
    EXPECT_EQ(lit(), (Points{{0, 2}, {1, 2}, {4, 2}, {5, 2}, {8, 2}, {9, 2}}));
    // Half a second later the phase has moved by 2 steps of 0.25 s: m runs 2, 1, 0, -1 ...
    gFrameTime = 32768;
    ++gFrameNumber;
    frame.fill(0);
    s.drawDashedLine(0, 2, 9, 2);
    const Points moved = {{1, 2}, {2, 2}, {3, 2}, {6, 2}, {7, 2}};
    EXPECT_EQ(lit(), moved);
    // A second dashed line in the same frame does not move it again.
    frame.fill(0);
    s.drawDashedLine(0, 2, 9, 2);
    EXPECT_EQ(lit(), moved);
    gFrameTime = 0;
    CDrawSurface::setDashLength(0);  // a dash under one pixel is one pixel
    EXPECT_EQ(CDrawSurface::getDashLength(), 1);
  });
}

TEST_F(SurfaceTest, PolygonsFillEvenOddAndStopAboveTheBottomEdge) {
  const CDrawSurface s;
  const int32_t triangle[6] = {0, 0, 10, 0, 0, 10};
  s.fillPoly(3, triangle);
  // Row y spans 0 .. 10 - y for y = 0..9; row 10 is not filled.
  Points expected;
  for (int y = 0; y <= 9; ++y)
    for (const auto& p : row(y, 0, 10 - y)) expected.insert(p);
  EXPECT_EQ(lit(), expected);
  frame.fill(0);
  const int32_t two[4] = {0, 0, 5, 5};
  s.fillPoly(2, two);
  EXPECT_TRUE(lit().empty());
  // A polygon crossing the clip rectangle's top is cut to it.
  frame.fill(0);
  const CDrawSurface inner(5, 5, 10, 10, nullptr);
  const int32_t square[8] = {-3, -3, 4, -3, 4, 2, -3, 2};
  inner.fillPoly(4, square);
  Points clipped;
  for (int y = 5; y <= 6; ++y)
    for (const auto& p : row(y, 5, 9)) clipped.insert(p);
  EXPECT_EQ(lit(), clipped);
}

TEST_F(SurfaceTest, PolygonOutlinesCloseFromTheLastPointToTheFirst) {
  const CDrawSurface s;
  Points triangle = row(2, 2, 6);
  for (int i = 0; i <= 4; ++i) triangle.insert({2, 2 + i});      // back up the left side
  for (int i = 0; i <= 4; ++i) triangle.insert({6 - i, 2 + i});  // the slope
  struct Case {
    const char* what;
    std::vector<int32_t> points;
    Points expected;
  };
  const std::vector<Case> cases = {
      {"no points", {}, {}},
      {"one point: a line to itself", {5, 7}, {{5, 7}}},
      {"two points: there and back", {2, 3, 6, 3}, row(3, 2, 6)},
      {"a triangle", {2, 2, 6, 2, 2, 6}, triangle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    frame.fill(0);
    const int32_t none[2] = {0, 0};
    s.drawPoly(int(c.points.size() / 2), c.points.empty() ? none : c.points.data());
    EXPECT_EQ(lit(), c.expected);
  }
}

TEST_F(SurfaceTest, MoreThanFortyEdgesIsFatal) {
  const CDrawSurface s;
  // 42 points zigzagging over rows 0..10: 42 edges, none horizontal.
  std::vector<int32_t> zigzag;
  for (int i = 0; i < 42; ++i) {
    zigzag.push_back(i);
    zigzag.push_back(i % 2 ? 10 : 0);
  }
  EXPECT_EXIT(s.fillPoly(42, zigzag.data()), ::testing::ExitedWithCode(1), "CDrawSurface::fillPoly - too many edges!");
}

TEST_F(SurfaceTest, DarkenModeHalvesEachChannel) {
  for (int bpp : {8, 16, 32}) {
    SCOPED_TRACE(bpp);
    SoftFrame f(8, 8, bpp);
    const uint32_t before = bpp == 8 ? 0x37 : bpp == 16 ? uint32_t((20 << 11) | (40 << 5) | 30) : 0x00C86432u;
    f.fill(before);
    const CDrawSurface s;
    CDrawSurface::setColor(-1);
    s.fillBox(1, 1, 3, 2);
    s.putPixel(5, 5);
    const uint32_t after = bpp == 8 ? before : bpp == 16 ? uint32_t((10 << 11) | (20 << 5) | 15) : 0x00643219u;
    EXPECT_EQ(f.pixel(1, 1), after);
    EXPECT_EQ(f.pixel(3, 2), after);
    EXPECT_EQ(f.pixel(5, 5), after);
    EXPECT_EQ(f.pixel(4, 1), before);
    CDrawSurface::setColor(255, 255, 255);
    s.putPixel(0, 0);
    EXPECT_EQ(f.pixel(0, 0), bpp == 8 ? uint32_t(gQuickColorMap[32767]) : bpp == 16 ? 0xFFFFu : kWhite32);
  }
}

TEST_F(SurfaceTest, ColoursPackForTheScreen) {
  gPalette[7][0] = 10, gPalette[7][1] = 200, gPalette[7][2] = 30;
  CDrawSurface::setColor(7);
  EXPECT_EQ(CDrawSurface::getPixelValue(), 0x000AC81Eu);
  EXPECT_EQ(CDrawSurface::getColorIndex(), 7);
  CDrawSurface::setYellow();
  EXPECT_EQ(CDrawSurface::getPixelValue(), 0x00FFFF00u);
  EXPECT_EQ(CDrawSurface::getColorIndex(), gQuickColorMap[(31 << 10) | (31 << 5)]);
  {
    SoftFrame f(4, 4, 16);
    CDrawSurface::setColor(255, 0, 0);
    EXPECT_EQ(CDrawSurface::getPixelValue(), 0xF800u);
  }
  {
    SoftFrame f(4, 4, 24);
    EXPECT_EXIT(CDrawSurface::setColor(1), ::testing::ExitedWithCode(1), "Invalid bitsPerPixel in CDrawSurface::setColor");
  }
}

TEST_F(SurfaceTest, PackedBitmapsAreCutToTheClipRectangleAndItsLastColumnAndRowKept) {
  // A 4 x 3 picture: index 1 everywhere but a transparent (0) hole at (1, 1).
  const uint8_t pixels[12] = {1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1, 1};
  CPackedBitmap bitmap;
  bitmap.load(pixels, 4, 3, 0, 4);
  gTextureColors32[1] = 0x00123456;
  const CDrawSurface s(4, 3, 10, 8, nullptr);  // clip columns 4..13, rows 3..10
  struct Case {
    const char* what;
    int x, y;
    int left, top, right, bottom;  // the screen rectangle that must be covered
  } cases[] = {
      {"inside", 2, 2, 6, 5, 9, 7},
      {"over the top-left corner", -2, -1, 4, 3, 5, 4},
      {"over the bottom-right corner", 8, 6, 12, 9, 13, 10},
      {"wholly outside", 20, 1, 0, 0, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    frame.fill(0);
    s.drawPackedBitmap(c.x, c.y, bitmap);
    Points expected;
    for (int y = c.top; y <= c.bottom; ++y)
      for (int x = c.left; x <= c.right; ++x)
        if (!(x == c.x + 4 + 1 && y == c.y + 3 + 1)) expected.insert({x, y});  // the hole stays
    EXPECT_EQ(lit(), expected);
    for (const auto& [x, y] : lit()) ASSERT_EQ(frame.pixel(x, y), 0x00123456u);
  }
  // A surface with an empty clip draws nothing.
  frame.fill(0);
  const CDrawSurface empty(20, 20, 5, 5, &s);
  empty.drawPackedBitmap(0, 0, bitmap);
  EXPECT_TRUE(lit().empty());
}

TEST_F(SurfaceTest, CockpitLinesAreAntialiasedInsideTheClipRectangle) {
  // The palette is grey (i, i, i); colour 200 on black. A pixel of weight w
  // out of 256 becomes 200 w / 256, truncated: 255 gives 199, 129 gives 100,
  // 127 gives 99 and 1 gives 0.
  auto grey = [](uint32_t v) { return v << 16 | v << 8 | v; };
  CDrawSurface::setColor(200);
  const CDrawSurface s(4, 3, 10, 8, nullptr);  // clip columns 4..13, rows 3..10
  {
    SCOPED_TRACE("slanted: the accumulator's fraction alternates 0 and one half");
    s.drawCockpitLine(1, 1, 5, 3);  // screen (5, 4) to (9, 6)
    const std::map<std::pair<int, int>, uint32_t> want = {
        {{5, 4}, 199}, {{6, 4}, 99}, {{6, 5}, 100}, {{7, 5}, 199}, {{8, 5}, 99}, {{8, 6}, 100}, {{9, 6}, 199}};
    Points expected;
    for (const auto& [p, v] : want) {
      expected.insert(p);
      EXPECT_EQ(frame.pixel(p.first, p.second), grey(v)) << p.first << "," << p.second;
    }
    EXPECT_EQ(lit(), expected);
  }
  {
    SCOPED_TRACE("horizontal, across the clip: the last column is left out");
    frame.fill(0);
    s.drawCockpitLine(-9, 2, 30, 2);  // screen row 5
    EXPECT_EQ(lit(), row(5, 4, 12));
    EXPECT_EQ(frame.pixel(4, 5), grey(199));
  }
  EXPECT_EQ(getCockpitAntialias(), 0) << "the switch is put back";
  EXPECT_EQ(gClipLeft, 0);
  EXPECT_EQ(gClipRight, 31) << "the 2D layer's clip window is put back";
  // With the switch off the cockpit line routine itself draws a plain line.
  frame.fill(0);
  drawCockpitLine(0, 0, 3, 0, 200);
  EXPECT_EQ(lit(), row(0, 0, 3));
  EXPECT_EQ(frame.pixel(3, 0), gColorTable32[200]);
}

// Text through the drawing surface with the hand font (see font_fixture.h).
class SurfaceTextTest : public SurfaceTest {
 protected:
  void SetUp() override {
    writeHandFont(dir, "HAND.RAW", false);
    ScopedCurrentFolder in(dir.path());
    font.loadRange("HAND.RAW", 32, 8, 'A', 255, 0);
    CDrawSurface::setFont(&font);
  }
  TempDir dir;
  CBitFont font;
};

TEST_F(SurfaceTextTest, AlignedTextStartsWhereItsAlignmentSays) {
  const CDrawSurface s(4, 2, 26, 20, nullptr);
  // "AB" is 6 wide, the font 5 high.
  struct Case {
    int alignment, x0, x1, y0, y1;
    int left, top;  // where A's cell lands, relative to the surface
  };
  const Case cases[] = {
      {0, 3, 3, 4, 4, 3, 4},     {1, 10, 10, 4, 4, 5, 4},   {2, 10, 10, 4, 4, 7, 4},
      {3, 3, 3, 8, 8, 3, 6},     {4, 10, 10, 8, 8, 7, 6},   {5, 0, 20, 4, 4, 7, 4},
      {6, 3, 3, 0, 11, 3, 3},    {7, 0, 20, 0, 11, 7, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.alignment);
    frame.fill(0);
    s.drawText("AB", c.x0, c.x1, c.y0, c.y1, c.alignment);
    const Points p = lit();
    ASSERT_FALSE(p.empty());
    // A's top pixel is its column 1, row 0; B's right column ends the text.
    EXPECT_TRUE(p.count({4 + c.left + 1, 2 + c.top})) << "top of A";
    EXPECT_TRUE(p.count({4 + c.left + 5, 2 + c.top}));
    int right = 0;
    for (const auto& [x, y] : p) right = std::max(right, x);
    EXPECT_EQ(right, 4 + c.left + 5);
  }
  // Alignment 1 ends exactly at x.
  frame.fill(0);
  s.printRight("AB", 12, 4);
  int right = 0;
  for (const auto& [x, y] : lit()) right = std::max(right, x);
  EXPECT_EQ(right, 4 + 12);
  EXPECT_EQ(CDrawSurface::getTextWidth("AB"), 6);
  EXPECT_EQ(CDrawSurface::getFontHeight(), 5);
  EXPECT_EQ(CDrawSurface::getCharWidth('A'), 3);
}

TEST_F(SurfaceTextTest, TextIsCutAtTheSurfaceEdge) {
  const CDrawSurface s(4, 2, 8, 10, nullptr);  // clip columns 4..11
  font.setPartialClip(1);
  s.print("ABAB", 3, 1);  // A at 7, B at 11 (crossing the edge), the rest outside
  Points p = lit();
  EXPECT_TRUE(p.count({8, 3}));   // A's top
  EXPECT_TRUE(p.count({11, 3}));  // B's first column, on the edge
  for (const auto& [x, y] : p) ASSERT_TRUE(x >= 4 && x <= 11) << x << "," << y;
  EXPECT_EQ(gClipRight, 31) << "the 2D layer's clip window is put back";
  // Whole glyphs only: B does not fit and is left out.
  font.setPartialClip(0);
  frame.fill(0);
  s.print("ABAB", 3, 1);
  p = lit();
  EXPECT_TRUE(p.count({8, 3}));
  for (const auto& [x, y] : p) ASSERT_TRUE(x >= 7 && x <= 9) << "only A fits whole: " << x;
}

// Text hands the surface's colour to the font even where nothing of it can
// show: the font's surface colour afterwards is the one a later colour -3
// glyph takes.
TEST_F(SurfaceTextTest, TextOnAnEmptyClipStillSetsTheFontsSurfaceColour) {
  const CDrawSurface parent(4, 3, 10, 8, nullptr);
  const CDrawSurface s(20, 20, 5, 5, &parent);  // outside its parent: nothing to draw in
  ASSERT_GT(s.clipX0, s.clipX1);
  CDrawSurface::setColor(255, 0, 0);
  CBitFont::setSurfaceColor(0x12345678u);
  s.drawText("A", 0, 0, 0, 0, 0);
  EXPECT_EQ(CBitFont::getSurfaceColor(), 0x00FF0000u);
  EXPECT_TRUE(lit().empty());
}

TEST_F(SurfaceTextTest, WithoutAFontTheBuiltInTextIsUsed) {
  CDrawSurface::setFont(nullptr);
  EXPECT_EQ(CDrawSurface::getFontHeight(), 11);
  EXPECT_EQ(CDrawSurface::getTextWidth("Hi"), textWidth("Hi") - 1);
  const CDrawSurface s;
  CDrawSurface::setColor(200);
  s.printf(1, 1, "%d", 7);
  const Points p = lit();
  ASSERT_FALSE(p.empty());
  for (const auto& [x, y] : p) EXPECT_EQ(frame.pixel(x, y), gColorTable32[200]);
  EXPECT_EQ(gTextColor, 248) << "the text colour is put back";
}

}  // namespace
