#include "render/screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/system/entry_point.h"
#include "foundation/system/input_state.h"
#include "foundation/config/settings.h"
#include "foundation/system/text_format.h"
#include "platform/platform.h"
#include "platform/screen.h"
#include "render/driver_binding.h"
#include "support/fake_driver_log.h"
#include "support/gl_driver.h"
#include "support/temp_dir.h"
#include "gfx2d/draw2d.h"
#include "gfx2d/palette_tables.h"

namespace {

// Colours that every depth shows exactly (5-6-5 included).
constexpr int kBlack = 0, kRed = 1, kGreen = 2, kBlue = 3, kWhite = 4;
constexpr uint32_t kShown[] = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};

void useTestPalette() {
  // Entries from 5 up stay black, which the 8-bit palette test relies on when it changes one
  // component of entry 9. Each shown colour is split into its red, green and blue bytes, so
  // 0xFF0000 becomes 255, 0, 0.
  std::memset(gPalette, 0, sizeof gPalette);
  for (int i = 0; i < 5; ++i) {
    gPalette[i][0] = uint8_t(kShown[i] >> 16);
    gPalette[i][1] = uint8_t(kShown[i] >> 8);
    gPalette[i][2] = uint8_t(kShown[i]);
  }
}

// The screen runs on the offscreen video driver in a window of its own.
class Screen : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(plat::startWindowSystem());
    // The derived fixture runs this suite setup again, so a window that already exists is kept.
    if (!gMainWindow) gMainWindow = plat::createWindow("Dunecrest2", windowProc);
    ASSERT_NE(gMainWindow, nullptr);
  }

  void SetUp() override {
    gAppActive = 1;
    gPauseWhenInactive = 0;
    plat::setOfferedScreenModes({});
    // The palette is filled before the mode is set because the setup calls no setpal(): the colour
    // tables the tests look at after a mode change depend on the entries already being there.
    useTestPalette();
    gScreenBpp = 32;
    initVideo();
    ASSERT_EQ(setScreenResolution(640, 480, 32), 1);
  }

  void TearDown() override {
    // Drops the mode list a test may have imposed, so that it cannot limit what the next one may
    // set.
    plat::setOfferedScreenModes({});
    kill2d();
  }

  // Fills in the window's size along with its pixels, row by row from the top. The check is an
  // EXPECT because a gtest ASSERT returns without a value, which a function with a result does not
  // allow.
  static std::vector<uint32_t> shown(int& width, int& height) {
    std::vector<uint32_t> pixels;
    EXPECT_TRUE(plat::readScreenPixels(pixels, width, height));
    return pixels;
  }

  // Draws four coloured quadrants and a white pixel, presents and checks the window.
  void drawPresentAndCheck(int width, int height) {
    // Rectangle corners are inclusive: at width 320 red covers x 0 to 159 and green starts at 160.
    // The bottom right quadrant is not drawn, so the frame must already be black there when this
    // is called.
    fillRect(0, 0, width / 2 - 1, height / 2 - 1, kRed);
    fillRect(width / 2, 0, width - 1, height / 2 - 1, kGreen);
    fillRect(0, height / 2, width / 2 - 1, height - 1, kBlue);
    gCurrentColor = kWhite;
    putPixel(width - 1, height - 1);
    presentScreen();
    int w = 0, h = 0;
    std::vector<uint32_t> pixels = shown(w, h);
    // The sizes are checked before the loop because they bound the indexing below. A failing
    // ASSERT leaves this helper, while the calling test carries on.
    ASSERT_EQ(w, width);
    ASSERT_EQ(h, height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        uint32_t expected = y < height / 2 ? (x < width / 2 ? kShown[kRed] : kShown[kGreen])
                                           : (x < width / 2 ? kShown[kBlue] : kShown[kBlack]);
        if (x == width - 1 && y == height - 1) expected = kShown[kWhite];
        ASSERT_EQ(pixels[size_t(y) * w + x], expected) << x << "," << y;
      }
  }
};

TEST_F(Screen, KnownPatternIsPresentedAtEveryDepth) {
  for (int bpp : {8, 16, 32}) {
    ASSERT_EQ(setScreenResolution(320, 240, bpp), 1) << bpp;
    EXPECT_EQ(gScreenBpp, bpp);
    drawPresentAndCheck(320, 240);
  }
}

TEST_F(Screen, NewModeStartsBlack) {
  // White is put in both the frame and the window first, so anything left over from the old mode
  // would show up as a non-zero value in the two checks that follow.
  fillRect(0, 0, 639, 479, kWhite);
  presentScreen();
  ASSERT_EQ(setScreenResolution(400, 300, 16), 1);
  int w = 0, h = 0;
  for (uint32_t p : shown(w, h)) ASSERT_EQ(p, 0u);
  // The frame is checked as bytes, two for each 16-bit pixel, so a row of 400 pixels is 800 bytes.
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 400 * 2; ++x) ASSERT_EQ(gScreenRows[y][x], 0);
}

TEST_F(Screen, EveryListedResolutionIsSetInSixteenAndThirtyTwoBits) {
  const int modes[][2] = {{320, 240}, {400, 300},  {512, 384},  {640, 480},   {800, 600},
                          {1024, 768}, {1152, 864}, {1280, 960}, {1600, 1200}, {1920, 1440}};
  for (const auto& m : modes)
    for (int bpp : {16, 32}) {
      ASSERT_EQ(setScreenResolution(m[0], m[1], bpp), 1) << m[0] << "x" << m[1] << "x" << bpp;
      EXPECT_EQ(gScreenWidth, m[0]);
      EXPECT_EQ(gScreenHeight, m[1]);
      // The row table may be longer than the picture is high, but not shorter.
      EXPECT_GE(gScreenRowCount, m[1]);
      // Rows lie end to end without padding: at 1152 pixels and 16 bits the next row starts 2304
      // bytes on. Depth rows take four bytes a pixel at either colour depth.
      EXPECT_EQ(gScreenRows[1] - gScreenRows[0], m[0] * bpp / 8);
      EXPECT_EQ(gScreenRows[m[1] - 1], gFrameBuffer + size_t(m[1] - 1) * m[0] * bpp / 8);
      EXPECT_EQ(gZRows[1] - gZRows[0], m[0] * 4);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(gZBuffer) % 16, 0u);
      EXPECT_EQ(gClipRight, m[0] - 1);
      EXPECT_EQ(gClipBottom, m[1] - 1);
      // The drawing target's last pixel can be drawn.
      gCurrentColor = kWhite;
      putPixel(m[0] - 1, m[1] - 1);
      hLine(0, m[1] - 1, m[0] - 1);
    }
}

TEST_F(Screen, ModesThatCannotBeSetLeaveTheScreenAsItWas) {
  // Remembered to show that a refused mode keeps the very same buffer, not merely one of equal
  // size.
  uint8_t* frame = gFrameBuffer;
  for (int bpp : {24, 15, 0}) EXPECT_EQ(setScreenResolution(640, 480, bpp), 0) << bpp;
  plat::setOfferedScreenModes({{640, 480, 0}});
  EXPECT_EQ(setScreenResolution(800, 600, 32), 0);
  EXPECT_EQ(setScreenResolution(800, 400, 16), 0);  // too wide to centre in 640 x 480
  EXPECT_EQ(gScreenWidth, 640);
  EXPECT_EQ(gScreenHeight, 480);
  EXPECT_EQ(gScreenBpp, 32);
  EXPECT_EQ(gFrameBuffer, frame);
  EXPECT_TRUE(plat::hasScreenSurfaces());
  // The frame buffer is still black from the setup, as the pattern check needs, and the refused
  // modes have not stopped drawing or presenting.
  drawPresentAndCheck(640, 480);
}

TEST_F(Screen, SmallPictureIsCentredWhenItsModeIsMissing) {
  plat::setOfferedScreenModes({{640, 480, 0}});
  // The drawing size stays 320 x 200 while the display runs at 640 x 480. The margins are (640 -
  // 320) / 2 = 160 and (480 - 200) / 2 = 140, so the picture covers x 160 to 479 and y 140 to 339.
  // The probes below take two opposite corners and the pixels just outside them.
  ASSERT_EQ(setScreenResolution(320, 200, 32), 1);
  EXPECT_EQ(gScreenWidth, 320);
  EXPECT_EQ(gScreenHeight, 200);
  plat::ScreenMode mode = plat::currentScreenMode();
  EXPECT_EQ(mode.width, 640);
  EXPECT_EQ(mode.height, 480);
  fillRect(0, 0, 319, 199, kWhite);
  presentScreen();
  int w = 0, h = 0;
  std::vector<uint32_t> pixels = shown(w, h);
  ASSERT_EQ(w, 640);
  auto at = [&](int x, int y) { return pixels[size_t(y) * w + x]; };
  EXPECT_EQ(at(160, 140), kShown[kWhite]);
  EXPECT_EQ(at(479, 339), kShown[kWhite]);
  EXPECT_EQ(at(159, 140), 0u);
  EXPECT_EQ(at(160, 139), 0u);
  EXPECT_EQ(at(480, 339), 0u);
  EXPECT_EQ(at(479, 340), 0u);
}

TEST_F(Screen, ThirtyTwoBitsFallBackToATwentyFourBitDisplay) {
  plat::setOfferedScreenModes({{640, 480, 24}, {640, 480, 16}});
  ASSERT_EQ(setScreenResolution(640, 480, 32), 1);
  // The display takes the 24-bit mode rather than the 16-bit one, yet drawing still uses 32-bit
  // pixels with red at bit 16, green at 8 and blue at 0.
  EXPECT_EQ(plat::currentScreenMode().depth, 24);
  EXPECT_EQ(gScreenBpp, 32);
  EXPECT_EQ(gRedShift, 16);
  EXPECT_EQ(gGreenShift, 8);
  EXPECT_EQ(gBlueShift, 0);
  drawPresentAndCheck(640, 480);
}

TEST_F(Screen, PaletteGoesToTheScreenByDepth) {
  ASSERT_EQ(setScreenResolution(320, 240, 16), 1);
  EXPECT_FALSE(plat::hasScreenPalette());
  // In 5-6-5 the loss is the number of low bits dropped from an 8-bit component and the scale is 1
  // << loss, so five-bit red has loss 3 and scale 8. White packs to 31 << 11 | 63 << 5 | 31 =
  // 0xFFFF.
  EXPECT_EQ(gRedShift, 11);
  EXPECT_EQ(gGreenShift, 5);
  EXPECT_EQ(gBlueShift, 0);
  EXPECT_EQ(gRedScale, 8);
  EXPECT_EQ(gGreenScale, 4);
  EXPECT_EQ(gBlueScale, 8);
  EXPECT_EQ(gRedLoss, 3);
  EXPECT_EQ(gGreenLoss, 2);
  EXPECT_EQ(gBlueLoss, 3);
  EXPECT_EQ(gColorTable16[kWhite], 0xFFFF);
  ASSERT_EQ(setScreenResolution(320, 240, 32), 1);
  EXPECT_EQ(gRedScale, 1);
  EXPECT_EQ(gRedLoss, 0);
  EXPECT_EQ(gColorTable32[kRed], 0xFF0000u);
  ASSERT_EQ(setScreenResolution(320, 240, 8), 1);
  EXPECT_TRUE(plat::hasScreenPalette());
  // A new palette shows at once in an 8-bit mode.
  fillRect(0, 0, 319, 239, 9);
  presentScreen();
  // Nothing is presented after this change, so the new green in the window can come from setpal()
  // alone.
  gPalette[9][1] = 0x80;
  setpal();
  int w = 0, h = 0;
  EXPECT_EQ(shown(w, h)[0], 0x008000u);
}

TEST_F(Screen, InactiveProgramShowsNothingButStillClearsTheDirtyFlag) {
  fillRect(0, 0, 639, 479, kWhite);
  gAppActive = 0;
  // While the flag is 1 a software present flips the back buffer without copying the frame. It has
  // to be cleared even when nothing is shown, or the present after reactivation would not bring up
  // the white frame.
  gBackBufferDirty = 1;
  presentScreen();
  EXPECT_EQ(gBackBufferDirty, 0);
  int w = 0, h = 0;
  EXPECT_EQ(shown(w, h)[0], 0u);
  gAppActive = 1;
  presentScreen();
  EXPECT_EQ(shown(w, h)[0], kShown[kWhite]);
}

TEST_F(Screen, BackBufferIsLentForDirectDrawing) {
  openScreenDevice();
  // Between opening and closing, the row table points into the back buffer, so ordinary drawing
  // calls land there and the software frame stays untouched.
  EXPECT_NE(gScreenRows[0], gFrameBuffer);
  fillRect(10, 10, 19, 19, kGreen);
  closeScreenDevice();
  EXPECT_EQ(gScreenRows[0], gFrameBuffer);
  EXPECT_EQ(gBackBufferDirty, 1);
  // The frame is still all zero, so the green seen after the present can't have been copied from
  // it.
  for (size_t i = 0; i < size_t(640) * 480 * 4; ++i) ASSERT_EQ(gFrameBuffer[i], 0);
  presentScreen();  // flips the back buffer to the front
  int w = 0, h = 0;
  std::vector<uint32_t> pixels = shown(w, h);
  EXPECT_EQ(pixels[size_t(10) * w + 10], kShown[kGreen]);
  EXPECT_EQ(pixels[size_t(19) * w + 19], kShown[kGreen]);
  EXPECT_EQ(pixels[size_t(20) * w + 20], 0u);
}

TEST_F(Screen, LostSurfacesAreRestoredAndDrawingGoesOn) {
  plat::loseScreenSurfaces();
  gBackBufferDirty = 1;
  presentScreen();  // the flip finds them lost and restores them
  EXPECT_FALSE(plat::screenSurfacesLost());
  // The second loss is met by opening the device instead of by a flip, so both ways of restoring
  // are covered.
  plat::loseScreenSurfaces();
  openScreenDevice();
  closeScreenDevice();
  EXPECT_FALSE(plat::screenSurfacesLost());
  // Closing the device left the dirty flag set. This present uses it up; otherwise the present
  // inside the pattern check would flip the back buffer instead of copying the new frame.
  presentScreen();  // shows the lent back buffer
  drawPresentAndCheck(640, 480);
}

TEST_F(Screen, ClearScreenBlanksTheDrawingTarget) {
  fillRect(0, 0, 639, 479, kWhite);
  clearScreen();
  for (size_t i = 0; i < size_t(640) * 480 * 4; ++i) ASSERT_EQ(gFrameBuffer[i], 0);
}

// The screen with the stand-in renderer driver of the binding's tests
// installed as "fwrdx8.so" in a temporary program folder.
class ScreenWithDriver : public Screen {
 protected:
  ScreenWithDriver() : mCwd(mDir.path()) {}

  void SetUp() override {
    Screen::SetUp();
    // The file is installed with the ending .so while the setting below names a .dll, so binding
    // succeeds only if the name is adapted to the platform.
    std::filesystem::copy_file(std::string(DC_FAKE_DRIVER_FOLDER) + "/fake_required_only.so", mDir.file("fwrdx8.so"));
    mSavedFolder = getProgramFolder();
    useProgramFolder(mDir.path().c_str());
    copyText(rendererDLLPath, sizeof rendererDLLPath, "fwrdx8.dll");
    useDirect3D = 1;
    ASSERT_EQ(setScreenResolution(64, 32, 32), 1);
    ASSERT_EQ(initRenderDriver(gMainWindow), 1);
    // Discards what was logged while binding, so a test sees the calls it causes itself.
    calls();
  }

  void TearDown() override {
    // The display is taken back from the driver before the 2D shutdown unloads it.
    clearAccelerationMode();
    Screen::TearDown();  // the 2D shutdown unloads the driver
    EXPECT_EQ(gDriverBound, 0);
    useDirect3D = 0;
    useProgramFolder(mSavedFolder.c_str());
  }


  // What the driver was asked since the last call, oldest first.
  std::vector<std::string> calls() { return takeFakeDriverCalls(mDir.path()); }

  // Must stay declared before mCwd, whose constructor takes this folder's path. Members are
  // destroyed in reverse order, so mCwd also goes first.
  TempDir mDir;
  ScopedCurrentFolder mCwd;
  std::string mSavedFolder;
};

TEST_F(ScreenWithDriver, AccelerationHandsTheDisplayToTheDriverAndBack) {
  setAccelerationMode();
  EXPECT_EQ(gAccelerationRequested, 1);
  EXPECT_EQ(gDriverActive, 1);
  EXPECT_FALSE(plat::hasScreenSurfaces());
  EXPECT_EQ(calls(), (std::vector<std::string>{"setVideoMode2 64 32 32", "setColorTable16", "lockFrame", "unlockFrame"}));
  // Frames, clears and palettes now go to the driver.
  presentScreen();
  clearScreen();
  setpal();
  openScreenDevice();
  closeScreenDevice();
  // Lending the back buffer sets the flag here too, but adds no entry to the driver's log.
  EXPECT_EQ(gBackBufferDirty, 1);
  // The mode change left the driver's frame marked as drawn into, so the
  // first present does not copy the software frame; the next one does.
  EXPECT_EQ(calls(), (std::vector<std::string>{"toggle", "clear", "setColorTable16"}));
  presentScreen();
  EXPECT_EQ(calls(), (std::vector<std::string>{"lockFrame", "unlockFrame", "toggle"}));

  clearAccelerationMode();
  EXPECT_EQ(gAccelerationRequested, 0);
  EXPECT_EQ(gDriverActive, 0);
  EXPECT_EQ(calls(), std::vector<std::string>{"restoreVideoMode"});
  EXPECT_TRUE(plat::hasScreenSurfaces());
  EXPECT_EQ(gScreenWidth, 64);
  // The software frame has to come back black and at its old size for this check to pass.
  drawPresentAndCheck(64, 32);
}

TEST_F(ScreenWithDriver, EightBitScreenIsRaisedToSixteenBeforeTheDriverTakesOver) {
  ASSERT_EQ(setScreenResolution(64, 32, 8), 1);
  pushTypedKey('x');  // answers the notice's key wait
  setAccelerationMode();
  EXPECT_EQ(gScreenBpp, 16);
  EXPECT_EQ(gDriverActive, 1);
  EXPECT_EQ(calls().front(), "setVideoMode2 64 32 16");
}

TEST_F(ScreenWithDriver, ModeTheDriverRefusesFallsBackToTheSoftwareScreen) {
  ASSERT_EQ(setScreenResolution(1, 32, 32), 1);  // the stand-in cannot set a width of 1
  // The refusal also switches useDirect3D off, and the software screen keeps the size and depth it
  // had before the attempt.
  setAccelerationMode();
  EXPECT_EQ(useDirect3D, 0);
  EXPECT_EQ(gDriverActive, 0);
  EXPECT_TRUE(plat::hasScreenSurfaces());
  EXPECT_EQ(gScreenWidth, 1);
  EXPECT_EQ(gScreenBpp, 32);
}

TEST_F(ScreenWithDriver, FocusLossLeavesTheDriversModeAndFocusReturnSetsItAgain) {
  setAccelerationMode();
  calls();
  videoMinimize();
  EXPECT_EQ(gDriverActive, 0);
  EXPECT_EQ(calls(), std::vector<std::string>{"restoreVideoMode"});
  // No new setAccelerationMode() call is made, so the request has to outlive the loss of focus for
  // the driver's mode to return.
  videoRestore();
  EXPECT_EQ(gDriverActive, 1);
  EXPECT_EQ(calls().front(), "setVideoMode2 64 32 32");
  // Without acceleration asked for, focus changes leave the driver alone.
  clearAccelerationMode();
  calls();
  videoMinimize();
  videoRestore();
  EXPECT_TRUE(calls().empty());
}

TEST(ScreenBits, HighestSetBit) {
  // Bits count from 0, so results for non-zero values run from 0 to 31, and 32 can stand for "no
  // bit set" without clashing with one.
  EXPECT_EQ(highestSetBit(0), 32);
  EXPECT_EQ(highestSetBit(1), 0);
  EXPECT_EQ(highestSetBit(4), 2);
  EXPECT_EQ(highestSetBit(8), 3);
  EXPECT_EQ(highestSetBit(0x80000000u), 31);
}

}  // namespace
