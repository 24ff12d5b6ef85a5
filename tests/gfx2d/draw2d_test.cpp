#include "gfx2d/draw2d.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/system/input_state.h"
#include "render/screen.h"
#include "platform/screen.h"
#include "support/gl_driver.h"
#include "support/temp_dir.h"
#include "gfx2d/palette_tables.h"

namespace {

using Point = std::pair<int, int>;
using PointSet = std::set<Point>;

constexpr uint8_t kSentinel = 0xAB;
constexpr int kInk = 7;

// Sets the colour format of a screen of the given depth (5-6-5 at 16 bits,
// 8-8-8 at 32) and a palette whose entry 7 is (10, 20, 30).
void useColourFormat(int bpp) {
  for (int i = 0; i < 256; ++i) {
    gPalette[i][0] = uint8_t(i);
    gPalette[i][1] = uint8_t(i / 2);
    gPalette[i][2] = uint8_t(255 - i);
  }
  gPalette[kInk][0] = 10;
  gPalette[kInk][1] = 20;
  gPalette[kInk][2] = 30;
  if (bpp == 16) {
    gRedShift = 11, gRedScale = 8, gRedLoss = 3;
    gGreenShift = 5, gGreenScale = 4, gGreenLoss = 2;
    gBlueShift = 0, gBlueScale = 8, gBlueLoss = 3;
  } else {
    gRedShift = 16, gRedScale = 1, gRedLoss = 0;
    gGreenShift = 8, gGreenScale = 1, gGreenLoss = 0;
    gBlueShift = 0, gBlueScale = 1, gBlueLoss = 0;
  }
}

// A memory drawing target with a guard row above and below and guard columns
// on the right, mapped as the 2D layer's target for the test's lifetime.
class Canvas {
 public:
  Canvas(int width, int height, int bpp) : mWidth(width), mHeight(height), mBytes(bpp / 8) {
    mStride = (width + 3) * mBytes;
    mMemory.assign(size_t(mStride) * (height + 2), kSentinel);
    useColourFormat(bpp);
    mapFrameBuffer(mMemory.data() + mStride, width, height, bpp, mStride);
    rebuildPixelLookupTables();
  }
  ~Canvas() { unmapFrameBuffer(); }

  uint32_t pixel(int x, int y) const {
    uint32_t v = 0;
    std::memcpy(&v, mMemory.data() + size_t(y + 1) * mStride + size_t(x) * mBytes, size_t(mBytes));
    return v;
  }
  uint32_t sentinel() const {
    uint32_t v = 0;
    std::memset(&v, kSentinel, size_t(mBytes));
    return v;
  }
  uint32_t colour(int index) const {
    switch (mBytes) {
      case 1: return uint32_t(index);
      case 2: return gColorTable16[index];
      default: return gColorTable32[index];
    }
  }
  // Pixels that differ from the sentinel; fails when a guard byte changed.
  PointSet drawn() const {
    PointSet out;
    for (int y = 0; y < mHeight; ++y)
      for (int x = 0; x < mWidth; ++x)
        if (pixel(x, y) != sentinel()) out.insert({x, y});
    for (size_t i = 0; i < size_t(mStride); ++i) {
      EXPECT_EQ(mMemory[i], kSentinel) << "guard row above";
      EXPECT_EQ(mMemory[mMemory.size() - 1 - i], kSentinel) << "guard row below";
    }
    for (int y = 0; y < mHeight; ++y)
      for (size_t i = size_t(mWidth) * mBytes; i < size_t(mStride); ++i)
        EXPECT_EQ(mMemory[size_t(y + 1) * mStride + i], kSentinel) << "guard column of row " << y;
    return out;
  }
  void clear() {
    std::fill(mMemory.begin(), mMemory.end(), kSentinel);
  }

 private:
  int mWidth, mHeight, mBytes, mStride;
  std::vector<uint8_t> mMemory;
};

PointSet inWindow(const PointSet& points, int left, int top, int right, int bottom) {
  PointSet out;
  for (const Point& p : points)
    if (p.first >= left && p.first <= right && p.second >= top && p.second <= bottom) out.insert(p);
  return out;
}

class Draw2dAtDepth : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    mSavedColour = gCurrentColor;
    gCurrentColor = kInk;
  }
  void TearDown() override { gCurrentColor = mSavedColour; }
  int mSavedColour = 0;
};

TEST_P(Draw2dAtDepth, LinesPlotExactlyTheirPixelsInTheInkColour) {
  Canvas canvas(16, 8, GetParam());
  drawLine(0, 0, 5, 2);
  EXPECT_EQ(canvas.drawn(), (PointSet{{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}}));
  EXPECT_EQ(canvas.pixel(2, 1), canvas.colour(kInk));
  canvas.clear();
  drawLine(3, 3, 3, 3);
  EXPECT_EQ(canvas.drawn(), (PointSet{{3, 3}}));
  canvas.clear();
  drawLine(5, 6, 3, 0);  // steep, drawn from the upper end
  EXPECT_EQ(canvas.drawn().size(), 7u);
  EXPECT_TRUE(canvas.drawn().count({3, 0}) && canvas.drawn().count({5, 6}));
}

TEST_P(Draw2dAtDepth, ClippedLinesStayInsideTheWindow) {
  const int width = 40, height = 30;
  Canvas canvas(width, height, GetParam());
  const int left = 5, top = 4, right = 30, bottom = 20;
  std::mt19937 random(1234);
  std::uniform_int_distribution<int> coord(-60, 100);
  for (int i = 0; i < 400; ++i) {
    const int x1 = coord(random), y1 = coord(random), x2 = coord(random), y2 = coord(random);
    // The unclipped line, on a canvas large enough, gives the reference.
    canvas.clear();
    setViewport(left, top, right, bottom);
    drawClippedLine(x1, y1, x2, y2);
    const PointSet clipped = canvas.drawn();
    EXPECT_EQ(inWindow(clipped, left, top, right, bottom), clipped) << x1 << "," << y1 << " " << x2 << "," << y2;
    const bool inside = x1 >= left && x1 <= right && x2 >= left && x2 <= right && y1 >= top && y1 <= bottom &&
                        y2 >= top && y2 <= bottom;
    if (inside) {
      canvas.clear();
      drawLine(x1, y1, x2, y2);
      EXPECT_EQ(canvas.drawn(), clipped);
    }
  }
  canvas.clear();
  setViewport(left, top, right, bottom);
  drawClippedLine(10, 10, 100, 10);  // inside to outside: ends on the right edge
  PointSet expected;
  for (int x = 10; x <= right; ++x) expected.insert({x, 10});
  EXPECT_EQ(canvas.drawn(), expected);
  canvas.clear();
  drawClippedLine(-10, -10, 50, -1);  // wholly above the window
  drawClippedLine(31, 0, 39, 29);     // wholly right of it
  EXPECT_TRUE(canvas.drawn().empty());
}

TEST_P(Draw2dAtDepth, HorizontalAndVerticalLinesAreClipped) {
  Canvas canvas(640, 4, GetParam());
  hLine(10, 1, 5);
  EXPECT_TRUE(canvas.drawn().empty());
  hLine(-20, 1, 700);
  EXPECT_EQ(canvas.drawn().size(), 640u);
  canvas.clear();
  setViewport(100, 1, 200, 2);
  vLine(150, -5, 50);
  EXPECT_EQ(canvas.drawn(), (PointSet{{150, 1}, {150, 2}}));
  vLine(99, 0, 3);
  hLine(0, 3, 639);
  EXPECT_EQ(canvas.drawn().size(), 2u);
}

TEST_P(Draw2dAtDepth, RectanglesFillOnlyTheirPartOfTheWindow) {
  Canvas canvas(32, 24, GetParam());
  setViewport(4, 3, 20, 15);
  gCurrentColor = 3;
  fillRect(-5, 10, 8, 40, kInk);
  EXPECT_EQ(gCurrentColor, 3);  // restored after the fill
  PointSet expected;
  for (int y = 10; y <= 15; ++y)
    for (int x = 4; x <= 8; ++x) expected.insert({x, y});
  EXPECT_EQ(canvas.drawn(), expected);
  EXPECT_EQ(canvas.pixel(4, 15), canvas.colour(kInk));

  canvas.clear();
  gCurrentColor = kInk;
  drawRect(10, 5, 12, 7);
  EXPECT_EQ(canvas.drawn(), (PointSet{{10, 5}, {11, 5}, {12, 5}, {10, 6}, {12, 6}, {10, 7}, {11, 7}, {12, 7}}));
}

TEST_P(Draw2dAtDepth, GlyphsFitTheWindowOrAreNotDrawn) {
  Canvas canvas(20, 14, GetParam());
  const int widthA = builtInGlyph('A')[0];
  setViewport(0, 0, widthA - 1, 13);
  // The glyph fills the window to its right edge; its spacing column, just
  // right of the window but on the target, is written as value 0 all the same.
  EXPECT_EQ(drawGlyph('A', 0, 0), widthA + 1);
  PointSet drawn = canvas.drawn();
  EXPECT_EQ(drawn.size(), size_t((widthA + 1) * kGlyphRows));
  EXPECT_EQ(inWindow(drawn, 0, 0, widthA, 13), drawn);
  for (int r = 0; r < kGlyphRows; ++r) EXPECT_EQ(canvas.pixel(widthA, r), 0u) << r;
  canvas.clear();
  // At the target's right edge the spacing column would lie past the row
  // (the canvas's guard columns): it is left out.
  setViewport(0, 0, 19, 13);
  EXPECT_EQ(drawGlyph('A', 20 - widthA, 0), widthA + 1);
  drawn = canvas.drawn();
  EXPECT_EQ(drawn.size(), size_t(widthA * kGlyphRows));
  EXPECT_EQ(inWindow(drawn, 20 - widthA, 0, 19, kGlyphRows - 1), drawn);
  canvas.clear();
  setViewport(0, 0, widthA - 1, 13);
  EXPECT_EQ(drawGlyph('A', 1, 0), 0);
  EXPECT_EQ(drawGlyph('A', 0, 4), 0);
  EXPECT_EQ(drawGlyphTransparent('A', -1, 0, kInk), 0);
  EXPECT_TRUE(canvas.drawn().empty());
  // With room for it, the opaque glyph writes its spacing column as value 0.
  setViewport(0, 0, 19, 13);
  EXPECT_EQ(drawGlyph('A', 0, 0), widthA + 1);
  EXPECT_EQ(canvas.pixel(widthA, 5), 0u);
}

INSTANTIATE_TEST_SUITE_P(EveryDepth, Draw2dAtDepth, ::testing::Values(8, 16, 32),
                         [](const ::testing::TestParamInfo<int>& info) { return std::to_string(info.param) + "bpp"; });

// ---------------------------------------------------------------- text

int maxX(const PointSet& s) {
  int m = -1;
  for (const Point& p : s) m = std::max(m, p.first);
  return m;
}

class Draw2dText : public ::testing::Test {
 protected:
  void SetUp() override {
    mWrap = gTextWrap;
    mColour = gTextColor;
    gTextColor = kInk;
  }
  void TearDown() override {
    gTextWrap = mWrap;
    gTextColor = mColour;
  }
  static int glyphWidth(int c) { return builtInGlyph(c)[0]; }
  int mWrap = 1, mColour = 248;
};

TEST_F(Draw2dText, WidthAndRightAlignment) {
  EXPECT_EQ(textWidth("AB"), glyphWidth('A') + glyphWidth('B') + 2);
  EXPECT_EQ(textWidth("A\nB\x01"), glyphWidth('A') + glyphWidth('B') + 2);
  EXPECT_EQ(textWidthf("%d", 11), 2 * (glyphWidth('1') + 1));
  Canvas canvas(128, 12, 8);
  drawTextTransparentRight("AB", 100, 0);
  EXPECT_EQ(maxX(canvas.drawn()), 100);
  canvas.clear();
  drawTextRightf(100, 0, "%s", "AB");
  // Opaque glyphs also write their spacing column after the last one.
  EXPECT_EQ(maxX(canvas.drawn()), 101);
  EXPECT_EQ(canvas.pixel(100, 4), uint32_t(kGlyphInk));  // B's right stroke
}

TEST_F(Draw2dText, WrappedTextSkipsGlyphsThatCrossTheEdgeAndMovesDown) {
  Canvas canvas(40, 40, 8);
  const int a = glyphWidth('A');
  ASSERT_EQ(a, 5);
  ASSERT_EQ(glyphWidth('i'), 1);
  gTextWrap = 1;
  setViewport(0, 0, 2 * (a + 1), 39);  // room for two A's and one column
  drawTextTransparent("AAA", 0, 0);
  EXPECT_EQ(maxX(canvas.drawn()), a + 1 + a - 1);  // the third A did not fit and took no room
  canvas.clear();
  drawTextTransparent("AAiA", 0, 0);
  const PointSet drawn = canvas.drawn();
  EXPECT_TRUE(drawn.count({2 * (a + 1), 2 + 2}));  // the i in the last column (its dot)
  EXPECT_FALSE(inWindow(drawn, 0, kGlyphRows, 39, 39).empty());  // the last A on the next line
  canvas.clear();
  setViewport(0, 0, 39, 15);  // one line of glyphs fits
  drawTextTransparent("A\nA\nA", 0, 0);
  EXPECT_TRUE(inWindow(canvas.drawn(), 0, kGlyphRows, 39, 39).empty());
}

TEST_F(Draw2dText, UnwrappedTextAdvancesOverGlyphsThatDoNotFit) {
  Canvas canvas(60, 12, 8);
  gTextWrap = 0;
  const int a = glyphWidth('A');
  setViewport(a + 1, 0, 59, 11);  // the first A does not fit
  drawTextTransparent("AA", 0, 0);
  const PointSet drawn = canvas.drawn();
  ASSERT_FALSE(drawn.empty());
  EXPECT_EQ(drawn.begin()->first, a + 1);
  canvas.clear();
  drawTextColor("AA", 0, 0, kInk);  // advances only by what was drawn: neither A fits
  EXPECT_TRUE(canvas.drawn().empty());
  drawTextColor("AA", a + 1, 0, kInk);
  EXPECT_EQ(maxX(canvas.drawn()), 2 * (a + 1) + a - 1);
}

TEST_F(Draw2dText, EveryGlyphHasTheFontsShape) {
  for (int c = kGlyphFirst; c < kGlyphFirst + kGlyphCount; ++c) {
    const uint8_t* g = builtInGlyph(c);
    ASSERT_NE(g, nullptr);
    ASSERT_GE(g[0], 1) << c;
    ASSERT_LE(g[0], kGlyphMaxWidth) << c;
    int ink = 0;
    for (int i = 0; i < g[0] * kGlyphRows; ++i) {
      ASSERT_TRUE(g[1 + i] == 0 || g[1 + i] == kGlyphInk) << c;
      ink += g[1 + i] != 0;
    }
    if (c > ' ' && c < 127) {
      EXPECT_GT(ink, 0) << char(c);
    }
  }
  EXPECT_EQ(builtInGlyph(31), nullptr);
  EXPECT_EQ(builtInGlyph(256), nullptr);
}

// ---------------------------------------------------------------- other drawing

TEST(Draw2dDepth, DepthTestedPixelsKeepTheNearest) {
  Canvas canvas(4, 2, 32);
  std::vector<uint32_t> depth(8, 100);
  uint8_t* zRows[kScreenRowTableMin] = {reinterpret_cast<uint8_t*>(depth.data()),
                                        reinterpret_cast<uint8_t*>(depth.data() + 4)};
  uint8_t** savedZ = gZRows;
  gZRows = zRows;
  gCurrentColor = kInk;
  putPixelZ(1, 0, 50);
  EXPECT_TRUE(canvas.drawn().empty());
  putPixelZ(1, 0, 150);
  EXPECT_EQ(canvas.drawn(), (PointSet{{1, 0}}));
  EXPECT_EQ(depth[1], 150u);
  drawLineZ(0, 1, 90, 3, 1, 120);  // depths 90, 100, 110, 120: the last two win
  EXPECT_EQ(inWindow(canvas.drawn(), 0, 1, 3, 1), (PointSet{{2, 1}, {3, 1}}));
  gZRows = savedZ;
}

TEST(Draw2dDepth, ProjectedPointsLandInsideTheWindow) {
  Canvas canvas(64, 48, 8);
  gCurrentColor = kInk;
  setViewport(0, 0, 63, 47);
  drawProjectedPoint(0, 0, 10);  // the centre
  drawProjectedPoint(10, 10, 10);
  drawProjectedPoint(-10, -10, 10);
  drawProjectedPoint(11, 0, 10);  // outside the view: not drawn
  drawProjectedPoint(0, 0, 0);
  EXPECT_EQ(canvas.drawn(), (PointSet{{32, 24}, {63, 1}, {1, 47}}));
}

// ---------------------------------------------------------------- mapping

TEST(Draw2dMapping, MappingPointsTheLayerAwayAndBack) {
  const int32_t w = gScreenWidth, h = gScreenHeight, bpp = gScreenBpp;
  uint8_t** rows = gScreenRows;
  {
    Canvas canvas(10, 5, 16);
    EXPECT_EQ(gScreenWidth, 10);
    EXPECT_EQ(gScreenBpp, 16);
    EXPECT_EQ(gClipRight, 9);
    EXPECT_EQ(gClipBottom, 4);
  }
  EXPECT_EQ(gScreenWidth, w);
  EXPECT_EQ(gScreenHeight, h);
  EXPECT_EQ(gScreenBpp, bpp);
  EXPECT_EQ(gScreenRows, rows);
}

TEST(Draw2dMappingDeathTest, BadMappingsStopWithTheirMessages) {
  static uint8_t buffer[64 * 4];
  struct Case {
    void* buffer;
    int width, height, bpp, stride;
    const char* message;
  } cases[] = {
      {buffer, 8, 8, 24, 24, "mapFrameBuffer - invalid bits/pixel"},
      {buffer, 8, 8, 16, 0, "mapFrameBuffer - invalid stride"},
      {buffer, 8, 8, 32, 30, "mapFrameBuffer - invalid stride"},
      {buffer, 8, 8, 32, 16, "mapFrameBuffer - invalid size"},
      {buffer, 0, 8, 8, 8, "mapFrameBuffer - invalid size"},
      {buffer, 8, 1441, 8, 8, "mapFrameBuffer - ySize too big!"},
      {nullptr, 8, 8, 8, 8, "mapFrameBuffer - invalid buffer!"},
  };
  for (const Case& c : cases)
    EXPECT_EXIT(mapFrameBuffer(c.buffer, c.width, c.height, c.bpp, c.stride), ::testing::ExitedWithCode(1), c.message);
  EXPECT_EXIT(
      {
        mapFrameBuffer(buffer, 8, 8, 8, 8);
        mapFrameBuffer(buffer, 8, 8, 8, 8);
      },
      ::testing::ExitedWithCode(1), "mapFrameBuffer - already mapped!");
  EXPECT_EXIT(unmapFrameBuffer(), ::testing::ExitedWithCode(1), "unmapFrameBuffer - frame buffer was not mapped!");
}

// ---------------------------------------------------------------- quick colour map

class QuickColourMap : public ::testing::Test {
 protected:
  QuickColourMap() : mFolder(mTemp.path()) {}
  void SetUp() override { std::memcpy(mSaved, gPalette, sizeof mSaved); }
  void TearDown() override { std::memcpy(gPalette, mSaved, sizeof mSaved); }
  TempDir mTemp;
  ScopedCurrentFolder mFolder;
  uint8_t mSaved[256][3];
};

TEST_F(QuickColourMap, BlackPaletteMapsEveryColourToTheFirstSearchedEntry) {
  std::memset(gPalette, 0, sizeof gPalette);
  gPalette[5][0] = 255;  // outside 10..229: never chosen
  gQuickColorMap[0] = 99;
  buildQuickColorMap();
  for (int i = 1; i < 32768; ++i) ASSERT_EQ(gQuickColorMap[i], 10) << i;
  EXPECT_EQ(gQuickColorMap[0], 0);
}

TEST_F(QuickColourMap, NearestEntryIsChosen) {
  makeDefaultPalette(gPalette);
  buildQuickColorMap();
  // Pure red at full strength is cube entry (5, 0, 0) = 10 + 180.
  EXPECT_EQ(gQuickColorMap[31 * 1024], 190);
  EXPECT_EQ(gQuickColorMap[0], 0);  // whatever the palette
  // A colour equal to an entry maps to that entry.
  const int sand = 226;
  EXPECT_EQ(gQuickColorMap[(gPalette[sand][0] / 8) * 1024 + (gPalette[sand][1] / 8) * 32 + gPalette[sand][2] / 8],
            sand);
}

TEST_F(QuickColourMap, MapIsWrittenOnceAndReadAfterwards) {
  makeDefaultPalette(gPalette);
  loadQuickColorMap("vga.act");
  const std::string written = mTemp.read("fog/vga.map");
  ASSERT_EQ(written.size(), 32768u);
  EXPECT_EQ(std::memcmp(written.data(), gQuickColorMap, 32768), 0);
  // A stored map is used as it stands.
  mTemp.write("fog/vga.map", std::string(32768, '\x2a'));
  loadQuickColorMap("vga.act");
  EXPECT_EQ(gQuickColorMap[100], 0x2a);
  // A short one is built again.
  mTemp.write("fog/vga.map", "short");
  loadQuickColorMap("vga.act");
  EXPECT_EQ(mTemp.read("fog/vga.map").size(), 32768u);
  EXPECT_EQ(gQuickColorMap[31 * 1024], 190);
}

TEST_F(QuickColourMap, UnwritableMapIsFatalAndLeavesTheBlockingFile) {
  makeDefaultPalette(gPalette);
  mTemp.write("fog", "a file where the folder should be");
  EXPECT_EXIT(loadQuickColorMap("vga.act"), ::testing::ExitedWithCode(1), "Unable to write quick map!");
  EXPECT_EQ(mTemp.read("fog"), "a file where the folder should be");
}

TEST_F(QuickColourMap, MapThatCannotReplaceAFolderIsFatal) {
  // "fog/vga.map" is a folder: the map can be neither read nor created.
  makeDefaultPalette(gPalette);
  mTemp.write("fog/vga.map/keep", "x");
  EXPECT_EXIT(loadQuickColorMap("vga.act"), ::testing::ExitedWithCode(1), "Unable to write quick map!");
  EXPECT_EQ(mTemp.read("fog/vga.map/keep"), "x");
}

// A map that could be created but not written whole (a full disk, a file
// size limit) does not stop the program: the map in memory is complete. No
// short map is left behind for the next start to read.
TEST_F(QuickColourMap, AMapThatCannotBeWrittenWholeIsUsedFromMemory) {
  std::memset(gPalette, 0, sizeof gPalette);  // entries 10..229 black: every colour maps to 10
  EXPECT_EXIT(
      {
        std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 16384;
        setrlimit(RLIMIT_FSIZE, &limit);
        loadQuickColorMap("vga.act");
        bool complete = gQuickColorMap[0] == 0;
        for (int i = 1; i < 32768; ++i) complete = complete && gQuickColorMap[i] == 10;
        std::fprintf(stderr, complete ? "map complete\n" : "map incomplete\n");
        std::_Exit(0);
      },
      ::testing::ExitedWithCode(0), "map complete");
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(mTemp.path()) / "fog", error))
    EXPECT_EQ(entry.file_size(), 32768u) << entry.path();
}

TEST_F(QuickColourMap, NameWithoutExtensionIsFatal) {
  EXPECT_EXIT(loadQuickColorMap("vga"), ::testing::ExitedWithCode(1), "hose!");
}

// ---------------------------------------------------------------- palette file

TEST(Draw2dPalette, DefaultPaletteFileHoldsTheDefaultPalette) {
  TempDir temp;
  ScopedCurrentFolder folder(temp.path());
  ASSERT_TRUE(writeDefaultPalette("art", "vga.act"));
  uint8_t expected[256][3];
  makeDefaultPalette(expected);
  const std::string bytes = temp.read("art/vga.act");
  ASSERT_EQ(bytes.size(), 768u);
  EXPECT_EQ(std::memcmp(bytes.data(), expected, 768), 0);
  EXPECT_EQ(expected[0][0] | expected[0][1] | expected[0][2], 0);  // black first
  EXPECT_EQ(expected[248][0] & expected[248][1] & expected[248][2], 255);  // white text
  EXPECT_EQ(expected[kGlyphInk][0] & expected[kGlyphInk][1] & expected[kGlyphInk][2], 255);
}

// A palette file cut short is read as far as it goes: the start-up keeps
// going, and the entries the file does not reach stay as they were.
TEST(Draw2dPalette, AShortPaletteFileIsReadAsFarAsItGoes) {
  ASSERT_NO_FATAL_FAILURE(openTestWindow());
  plat::setOfferedScreenModes({});
  TempDir temp;
  ScopedCurrentFolder folder(temp.path());
  std::string bytes(300, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char((i * 7 + 1) & 255);
  temp.write("art/vga.act", bytes);
  uint8_t saved[256][3];
  std::memcpy(saved, gPalette, sizeof saved);
  std::memset(gPalette, 0, sizeof gPalette);

  init2d();
  uint8_t read[256][3];
  std::memcpy(read, gPalette, sizeof read);
  kill2d();
  std::memcpy(gPalette, saved, sizeof saved);

  for (int e = 0; e < 256; ++e)
    for (int c = 0; c < 3; ++c) {
      const int expected = e < 100 ? ((3 * e + c) * 7 + 1) & 255 : 0;
      ASSERT_EQ(read[e][c], expected) << "entry " << e << ", component " << c;
    }
}

}  // namespace
