/*
 * Checks the loading picture and its progress bar by reading back the pixels they leave on the
 * screen. The fixture sets a 640 x 480, 32-bit mode, a known game palette and a test picture with
 * a different palette in a temporary folder. The tests start a sequence, call step() and compare
 * single pixels with colours worked out from the same formulas. Screen, palette and level
 * indicator are globals that outlive a test, so the fixture sets them up before each one and
 * clears or restores them afterwards. The last test repeats the bar check through the OpenGL
 * driver, with a set-up and clean-up of its own.
 */
#include "race/level_indicator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>

#include "foundation/system/entry_point.h"
#include "gfx2d/draw2d.h"
#include "gfx2d/image_file.h"
#include "gfx2d/palette_tables.h"
#include "net/net_game.h"
#include "platform/platform.h"
#include "render/driver_binding.h"
#include "render/mini3d.h"
#include "render/mini3d_internal.h"
#include "render/screen.h"
#include "render/texture_cache.h"
#include "support/gl_driver.h"
#include "support/picture.h"
#include "support/temp_dir.h"

namespace {

// A 640 x 480 loading picture: pixel (x, y) holds index (x / 3 + y) % 250;
// the bar colour 252 and black 0 do not occur in it.
int pictureIndex(int x, int y) { return (x / 3 + y) % 250 + 1; }

class LoadingIndicator : public ::testing::Test {
 protected:
  // Runs once before the first test of the suite. The window is created only when none exists yet,
  // so one left by another suite is reused.
  static void SetUpTestSuite() {
    ASSERT_TRUE(plat::startWindowSystem());
    if (!gMainWindow) createGameWindow();
    ASSERT_NE(gMainWindow, nullptr);
  }
  // The mode is checked with EXPECT because the ASSERT macros return from the function, which a
  // constructor does not allow.
  LoadingIndicator() {
    gAppActive = 1;
    gPauseWhenInactive = 0;
    gScreenBpp = 32;
    initVideo();
    EXPECT_EQ(setScreenResolution(640, 480, 32), 1);
    // The game's palette, as the start-up loads it: greys, the bar's amber at
    // 252 and white at 255 (unlike the pictures' own palettes).
    std::memcpy(savedPalette, gPalette, sizeof gPalette);
    for (int i = 0; i < 256; ++i) gPalette[i][0] = gPalette[i][1] = gPalette[i][2] = uint8_t(i);
    gPalette[252][0] = 255, gPalette[252][1] = 160, gPalette[252][2] = 0;
    setpal();
    writePicture("loading7");
  }
  // Ends a sequence that a test left running, since the next test would otherwise find the global
  // indicator active.
  ~LoadingIndicator() override {
    gLevelIndicator.active = 0;
    std::memcpy(gPalette, savedPalette, sizeof gPalette);
    kill2d();
  }
  // Saves a 640 x 480 picture whose palette runs red up, green down and blue at half: index 100 is
  // (100, 155, 50), where the game's palette has the grey (100, 100, 100). A picture drawn with
  // the wrong palette therefore shows up in any compared pixel.
  void writePicture(const char* name) const {
    CImageFile image;
    image.setFile("art", (std::string(name) + ".raw").c_str());
    ASSERT_EQ(image.create(640, 480, 8, 0), 1);
    for (int i = 0; i < 256; ++i) {
      image.palette[i][0] = uint8_t(i);
      image.palette[i][1] = uint8_t(255 - i);
      image.palette[i][2] = uint8_t(i / 2);
    }
    // Close to the game's amber (255, 160, 0) but not equal to it, so a bar drawn with the
    // picture's palette can be told apart by its red and blue.
    image.palette[252][0] = 250;  // the bar: bright orange
    image.palette[252][1] = 160;
    image.palette[252][2] = 20;
    // Rows are addressed by the image's pitch, which need not equal the width of 640.
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) image.pixels[size_t(y) * size_t(image.pitch) + size_t(x)] = uint8_t(pictureIndex(x, y));
    char error[256];
    ASSERT_EQ(image.save(error, sizeof error), 1) << error;
  }
  // The picture name is written after start(), so that it replaces whatever start() left there,
  // and before the first step, which draws the picture.
  static void start(int total) {
    gLevelIndicator.start(total);
    std::strcpy(gLevelIndicator.pictureName, "loading7");
  }
  // Reads four bytes for a pixel, so it holds for 32-bit modes only; the copy avoids reading a
  // uint32_t through a byte pointer.
  static uint32_t pixel(int x, int y) {
    uint32_t p;
    std::memcpy(&p, gScreenRows[y] + size_t(x) * 4, 4);
    return p;
  }
  // The colour of an index in the game's palette, as opposed to pictureColour().
  static uint32_t colour(int index) { return gColorTable32[index]; }
  // A pixel of the picture as drawn in its own palette (see writePicture).
  static uint32_t pictureColour(int x, int y) {
    // Example: (300, 200) has index (100 + 200) % 250 + 1 = 51, hence red 51, green 204, blue 25.
    // The indices stay within 1 to 250, so the changed entry 252 plays no part, and green is at
    // least 5, so no picture pixel is black.
    const uint32_t i = uint32_t(pictureIndex(x, y));
    return i << gRedShift | (255 - i) << gGreenShift | (i / 2) << gBlueShift;
  }

  uint8_t savedPalette[256][3] = {};
  TempDir dir;
  // The comma expression writes a file first, so that the folder art exists before the temporary
  // folder becomes the current one. dir must stay declared above inDir, as members are initialised
  // in that order; both are ready when the constructor's body calls writePicture().
  ScopedCurrentFolder inDir{(dir.write("art/.keep", ""), dir.path())};
};

TEST(LevelBar, GeometryScalesWithTheScreen) {
  struct Case {
    int w, h;
    SLevelBar bar;
  } cases[] = {
      {640, 480, {34, 440, 570, 8}},
      {800, 600, {42, 550, 712, 10}},
      {1024, 768, {54, 704, 912, 12}},
  };
  // Values scale from 640 x 480 and are cut to whole pixels: at 800 x 600 the left edge is 34 *
  // 800 / 640 = 42.5, so 42, and at 1024 x 768 the height is 8 * 768 / 480 = 12.8, so 12.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    const SLevelBar bar = levelBarGeometry(c.w, c.h);
    EXPECT_EQ(bar.left, c.bar.left);
    EXPECT_EQ(bar.top, c.bar.top);
    EXPECT_EQ(bar.fullWidth, c.bar.fullWidth);
    EXPECT_EQ(bar.height, c.bar.height);
  }
}

TEST_F(LoadingIndicator, TheBarRunsFrom34To604At440EightPixelsHighOverThePicture) {
  start(24);
  // Fill the bar to the end: the last of 24 steps.
  for (int i = 0; i < 24; ++i) gLevelIndicator.step("step");
  // The full bar covers columns 34 to 603 and rows 440 to 447. The frame is one pixel wide, which
  // is why the points one step outside are black and those two or more steps outside are picture
  // again.
  const uint32_t bar = colour(252), black = colour(0);
  EXPECT_EQ(pixel(34, 440), bar);
  EXPECT_EQ(pixel(603, 447), bar);
  EXPECT_EQ(pixel(604, 447), black) << "the black frame round the bar";
  EXPECT_EQ(pixel(603, 448), black);
  EXPECT_EQ(pixel(33, 439), black);
  EXPECT_NE(pixel(605, 447), black) << "the picture beyond the frame";
  EXPECT_NE(pixel(34, 450), black);
  // The picture, drawn on the first steps, and the black border 3 pixels wide.
  EXPECT_EQ(pixel(300, 200), pictureColour(300, 200));
  EXPECT_EQ(pixel(2, 200), black);
  EXPECT_EQ(pixel(3, 200), pictureColour(3, 200));
  EXPECT_EQ(pixel(637, 100), black);
  EXPECT_EQ(pixel(300, 477), black);
  EXPECT_EQ(pixel(300, 476), pictureColour(300, 476));
}

TEST_F(LoadingIndicator, TheBarFillsStepByStepAndStaysFullPastTheTotal) {
  start(24);
  for (int step = 1; step <= 30; ++step) {
    SCOPED_TRACE(step);
    gLevelIndicator.step("step");
    const int done = step < 24 ? step : 24;
    EXPECT_EQ(gLevelIndicator.stepsDone, done);
    // Multiplied before dividing, so that the last step reaches 34 + 570 = 604 exactly. Step 1
    // gives 570 / 24 = 23 whole columns, so columns 34 to 56 are filled and 57 is still black.
    const int end = 34 + 570 * done / 24;  // first column after the filled part
    EXPECT_EQ(pixel(end - 1, 444), colour(252));
    // At 604 the bar is full and no unfilled column is left to look at.
    if (end < 604) {
      EXPECT_EQ(pixel(end, 444), colour(0));
    }
  }
}

TEST_F(LoadingIndicator, StepsOutsideASequenceDrawNothing) {
  const uint32_t marker = 0x00123456;
  auto markScreen = [&] {
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) std::memcpy(gScreenRows[y] + size_t(x) * 4, &marker, 4);
  };
  // The counter is global and carries over from earlier tests, so the test compares against its
  // value at the start.
  const int polls = gNetGame.loadingPolls;
  gLevelIndicator.active = 0;
  markScreen();
  gLevelIndicator.step("before the start");
  EXPECT_EQ(pixel(34, 440), marker);
  EXPECT_EQ(pixel(300, 200), marker);
  start(4);
  gLevelIndicator.step("one step");
  EXPECT_EQ(gNetGame.loadingPolls, polls + 1) << "a loading step keeps the network game alive";
  gLevelIndicator.end();
  // The step inside the sequence has drawn over the screen, so the marker is laid down again
  // before the step after end().
  markScreen();
  gLevelIndicator.step("after the end");
  EXPECT_EQ(pixel(34, 440), marker);
  EXPECT_EQ(gLevelIndicator.stepsDone, 1);
  EXPECT_EQ(gNetGame.loadingPolls, polls + 1) << "nor outside a sequence";
}

TEST_F(LoadingIndicator, ThePictureIsDrawnOnTheFirstThreeStepsOnly) {
  start(24);
  const uint32_t marker = 0x00123456;
  for (int step = 1; step <= 5; ++step) {
    SCOPED_TRACE(step);
    // The marker is put back before each step at a place inside the picture and away from the bar.
    // Steps 1 to 3 draw the picture over it; from step 4 on it survives.
    std::memcpy(gScreenRows[200] + 300 * 4, &marker, 4);
    gLevelIndicator.step("step");
    EXPECT_EQ(pixel(300, 200) == marker, step >= 4);
  }
}

TEST_F(LoadingIndicator, ShowOnceDrawsThePictureWithoutABar) {
  // Any of the fifteen pictures may be chosen: write them all.
  for (int i = 1; i <= kLoadingPictureCount; ++i) writePicture(("loading" + std::to_string(i)).c_str());
  // The points (34, 440) and (33, 439) would be bar and frame in a running sequence; here they
  // must show the picture. The corner is still black, so the border is drawn as usual.
  gLevelIndicator.showOnce();
  EXPECT_EQ(gLevelIndicator.active, 0);
  EXPECT_EQ(gLevelIndicator.stepsDone, 1);
  EXPECT_EQ(pixel(34, 440), pictureColour(34, 440));
  EXPECT_EQ(pixel(33, 439), pictureColour(33, 439));
  EXPECT_EQ(pixel(0, 0), colour(0));
}

TEST_F(LoadingIndicator, AMissingPictureLeavesTheFrameAsItWas) {
  // Tells the outcome by the return value. The last call loads the same picture that the path with
  // the parent folder names, so the refusal comes from the form of the name and not from an absent
  // file.
  EXPECT_EQ(loadActRawPicture("nothing"), 0);
  EXPECT_EQ(loadActRawPicture("..\\loading7"), 0) << "only pictures of the folder art";
  EXPECT_EQ(loadActRawPicture("loading7"), 1);
}

// The loading picture is drawn in its own palette, which leaves the game's
// as it was: the bar takes the game's amber, and the texts that the race
// draws in colour 255 (its menus among them) stay white.
TEST_F(LoadingIndicator, ThePicturesPaletteServesThePictureOnly) {
  uint8_t game[256][3];
  std::memcpy(game, gPalette, sizeof game);
  start(24);
  for (int i = 0; i < 24; ++i) gLevelIndicator.step("step");
  gLevelIndicator.end();
  EXPECT_EQ(std::memcmp(game, gPalette, sizeof game), 0);
  // Read after end(), from the bar left on the screen: pure red 255 and blue 0 show the game's
  // entry 252, whereas the picture's own entry would give 250 and 20.
  const uint32_t bar = pixel(34, 440);
  EXPECT_EQ(bar >> gRedShift & 255, 255u);
  EXPECT_EQ(bar >> gGreenShift & 255, 160u);
  EXPECT_EQ(bar >> gBlueShift & 255, 0u);
  const uint32_t white = 255u << gRedShift | 255u << gGreenShift | 255u << gBlueShift;
  EXPECT_EQ(colour(255), white);
}

// The full-screen picture filtered to other screen sizes and depths: each
// channel interpolated along y, then along x, from the four neighbours of
// the source position x * 640 / W, y * 480 / H; the top and bottom two rows
// black.
TEST_F(LoadingIndicator, ThePictureIsFilteredToEverySizeAndDepth) {
  // Repeats the palette of writePicture() one channel at a time: 0 is red, 1 green, 2 blue.
  const auto channel = [](int index, int c) { return c == 0 ? index : c == 1 ? 255 - index : index / 2; };
  // Works out one channel of a screen pixel. At 800 x 600, (5, 7) comes from source (4.0, 5.6):
  // the indices at (4, 5) and (4, 6) are 7 and 8, so red is 7 * 0.4 + 8 * 0.6 = 7.6, cut to 7.
  const auto expected = [&](int x, int y, int w, int h, int c) {
    const float sx = float(x) * 640.0f / float(w), sy = float(y) * 480.0f / float(h);
    const int ix = int(sx), iy = int(sy);
    const float fx = sx - float(ix), fy = sy - float(iy);
    // At the last column or row the neighbour is the pixel itself. At 1280 wide, x = 1279 maps to
    // 639.5, and both columns used are 639.
    const int ix1 = ix + 1 > 639 ? 639 : ix + 1, iy1 = iy + 1 > 479 ? 479 : iy + 1;
    const float a = float(channel(pictureIndex(ix, iy), c)) * (1 - fy) + float(channel(pictureIndex(ix, iy1), c)) * fy;
    const float b =
        float(channel(pictureIndex(ix1, iy), c)) * (1 - fy) + float(channel(pictureIndex(ix1, iy1), c)) * fy;
    const int v = int(a * (1 - fx) + b * fx);
    return v > 255 ? 255 : v;
  };
  const struct {
    int w, h;
  } sizes[] = {{320, 240}, {800, 600}, {1280, 960}};
  for (int bpp : {16, 32}) {
    for (const auto& size : sizes) {
      SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h) + "x" + std::to_string(bpp));
      ASSERT_EQ(setScreenResolution(size.w, size.h, bpp), 1);
      // Loaded again for every mode, as the picture is filtered to the screen's current size.
      ASSERT_EQ(loadActRawPicture("loading7"), 1);
      // The points include the last column and the first and last rows that are not blackened, 2
      // and h - 3, where the clamping matters.
      for (const auto& [x, y] : {std::pair{5, 7}, std::pair{size.w / 2 + 1, size.h / 3}, std::pair{size.w - 1, size.h - 3},
                                 std::pair{size.w / 7, 2}}) {
        SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
        const int r = expected(x, y, size.w, size.h, 0), g = expected(x, y, size.w, size.h, 1),
                  b = expected(x, y, size.w, size.h, 2);
        if (bpp == 32) {
          uint32_t p;
          std::memcpy(&p, gScreenRows[y] + size_t(x) * 4, 4);
          EXPECT_EQ(p, uint32_t(r) << gRedShift | uint32_t(g) << gGreenShift | uint32_t(b) << gBlueShift);
        } else {
          uint16_t p;
          std::memcpy(&p, gScreenRows[y] + size_t(x) * 2, 2);
          // Each channel is first divided down to the range the 16-bit format has for it and then
          // shifted into place; the rounding down happens after the filtering, not before.
          EXPECT_EQ(p, uint16_t((r / gRedScale) << gRedShift | (g / gGreenScale) << gGreenShift |
                                (b / gBlueScale) << gBlueShift));
        }
      }
      // Counts only the visible bytes of a row, whatever distance lies between rows in memory.
      const size_t rowBytes = size_t(size.w) * size_t(bpp / 8);
      for (int y : {0, 1, size.h - 2, size.h - 1}) {
        bool black = true;
        for (size_t i = 0; i < rowBytes; ++i) black = black && gScreenRows[y][i] == 0;
        EXPECT_TRUE(black) << "row " << y;
      }
    }
  }
}

// Each pair has one file that is short and one that is complete, so the two length checks are
// tested apart: a palette of 767 bytes instead of 256 * 3 = 768, then a picture of 479 rows
// instead of 480.
TEST_F(LoadingIndicator, AShortPictureDrawsNothing) {
  dir.write("art/short.act", std::string(767, char(9)));
  dir.write("art/short.raw", std::string(640 * 480, char(1)));
  dir.write("art/thin.act", std::string(768, char(9)));
  dir.write("art/thin.raw", std::string(640 * 479, char(1)));
  const uint32_t marker = 0x00ABCDEF;
  // Byte 8 of row 0 is pixel (2, 0). A drawn picture would blacken this row, so the marker shows
  // that not even the black rows were written.
  std::memcpy(gScreenRows[0] + 8, &marker, 4);
  EXPECT_EQ(loadActRawPicture("short"), 0);
  EXPECT_EQ(loadActRawPicture("thin"), 0);
  uint32_t p;
  std::memcpy(&p, gScreenRows[0] + 8, 4);
  EXPECT_EQ(p, marker);
}

TEST_F(LoadingIndicator, ASquarePictureIsDrawnCentredWithBlackEdges) {
  std::string palette(768, 0), picture(64 * 64, 0);
  for (int i = 0; i < 256; ++i) {
    palette[size_t(i) * 3] = char(i);
    palette[size_t(i) * 3 + 1] = char(255 - i);
    palette[size_t(i) * 3 + 2] = char(100);
  }
  // Indices run from 20 to 219, and every palette entry has blue 100, so no pixel of the square
  // can pass for the black surround.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) picture[size_t(y) * 64 + size_t(x)] = char((x * 3 + y) % 200 + 20);
  dir.write("art/square.act", palette);
  dir.write("art/square.raw", picture);
  ASSERT_EQ(loadActRawPictureSized("square", 64, 320), 1);
  // 320 x 320 centred on 640 x 480: from (160, 80).
  const auto packed = [](int index) {
    return uint32_t(index) << gRedShift | uint32_t(255 - index) << gGreenShift | uint32_t(100) << gBlueShift;
  };
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{5, 9}, std::pair{319, 319}, std::pair{160, 33}}) {
    SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
    // Scaling takes the nearest source pixel, rounded down, so each one covers 5 x 5 on the
    // screen. For (319, 319) the source is (63, 63), the index (189 + 63) % 200 + 20 = 72, and the
    // pixel is found at (479, 399).
    const int index = ((x * 64 / 320) * 3 + y * 64 / 320) % 200 + 20;
    EXPECT_EQ(pixel(160 + x, 80 + y), packed(index));
  }
  // Row 200 crosses the square, whose columns are 160 to 479; the points beside it must be black.
  for (int x : {0, 1, 480, 481}) EXPECT_EQ(pixel(x, 200) & 0xFFFFFF, 0u) << x;
  EXPECT_EQ(pixel(300, 0), 0u);
  EXPECT_EQ(pixel(300, 479), 0u);
}

// Through a driver whose frame cannot be drawn into (the OpenGL driver) the
// bar stands alone on a cleared frame, dark blue, and covers what it covers
// in software: 8 rows from 440 and the filled part of the 570 columns from 34.
TEST(LoadingIndicatorThroughDriver, TheBarCoversTheSameRowsAndColumnsAsInSoftware) {
  TempDir dir;
  // The overlay's white texture, as the install has it.
  dir.write("art/BBWHITE.RAW", std::string(64 * 64, char(255)));
  dir.write("art/BBWHITE.ACT", std::string(768, char(255)));
  ScopedCurrentFolder inDir(dir.path());
  // A failed ASSERT inside a helper leaves only the helper, so the wrapper is needed to stop this
  // test as well.
  ASSERT_NO_FATAL_FAILURE(openTestWindow());
  gScreenBpp = 32;
  initVideo();
  ASSERT_EQ(setScreenResolution(640, 480, 32), 1);
  ASSERT_NO_FATAL_FAILURE(loadTestDriver("fwrgl.dll"));
  CMini3D::enableAcceleration();
  ASSERT_EQ(gDriverActive, 1);
  initTexture(16);
  CMini3D::init();

  const SColour blue = colourFromRgb(0x000080);
  const struct {
    int steps;
    int lastColumn;  // 34 + 570 x steps / 24 - 1
  } cases[] = {{1, 56}, {12, 318}, {24, 603}, {30, 603}};
  // Each case is a sequence of its own, closed by end(). The case of 30 steps checks that the bar
  // stays at column 603 past the total.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.steps);
    gLevelIndicator.start(24);
    for (int i = 0; i < c.steps; ++i) gLevelIndicator.step("step");
    SPicture p;
    ASSERT_TRUE(plat::readGLFrame(p.pixels, p.width, p.height));
    ASSERT_EQ(p.width, 640);
    ASSERT_EQ(p.height, 480);
    // Drops the top byte, so that only the three colour channels are compared.
    for (uint32_t& px : p.pixels) px &= 0xFFFFFF;
    // The right and lower limits are exclusive. One step fills columns 34 to 56, that is 56 - 33 =
    // 23 columns of 8 rows, or 184 pixels; the four counts after it look for blue on every side of
    // that area.
    EXPECT_EQ(countNearColour(p, 34, 440, c.lastColumn + 1, 448, blue, 8), (c.lastColumn - 33) * 8) << "the filled part";
    EXPECT_EQ(countNearColour(p, 0, 448, 640, 449, blue, 8), 0) << "the row under the bar";
    EXPECT_EQ(countNearColour(p, 0, 439, 640, 440, blue, 8), 0) << "the row over the bar";
    EXPECT_EQ(countNearColour(p, c.lastColumn + 1, 430, 640, 460, blue, 8), 0) << "past the filled part";
    EXPECT_EQ(countNearColour(p, 0, 430, 34, 460, blue, 8), 0) << "left of the bar";
    gLevelIndicator.end();
  }

  // Undoes the set-up from the inside out: textures and 3D state first, then the acceleration and
  // the driver, and the 2D screen last.
  killTexture();
  mini3d::resetModuleState();
  CMini3D::disableAcceleration();
  APIrestoreVideoMode();
  APIkill();
  useDirect3D = 0;
  kill2d();
}

}  // namespace
