/*
 * Exercises the platform screen from mode choice to shown pixels. A test sets a mode, creates
 * surfaces, locks one and writes raw bytes, then unlocks it and flips; shown() reads back what the
 * window would display. The steps depend on that order, and several tests check that a step taken
 * too early or too late is refused. The window is shared by the whole suite, while the screen is
 * opened and closed around each test.
 */
#include "platform/screen.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/platform.h"
#include "platform/program_window.h"

namespace {

// The platform screen over the offscreen video driver.
class PlatformScreen : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sWindow = programWindow();
    ASSERT_NE(sWindow, nullptr);
  }
  void SetUp() override {
    // An empty list lifts any restriction, leaving only the layer's own limits.
    plat::setOfferedScreenModes({});
    ASSERT_TRUE(plat::openScreen(sWindow));
  }
  // Must also cope with a screen that is already closed, as the mode test leaves it.
  void TearDown() override {
    plat::closeScreen();
    plat::setOfferedScreenModes({});
  }

  // Sets a mode with surfaces and returns the back buffer locked.
  plat::SurfaceLock modeWithLockedBackBuffer(int width, int height, int depth) {
    // EXPECT rather than ASSERT, since gtest's fatal checks need a function returning void. The
    // caller has to unlock the back buffer before flipping.
    EXPECT_TRUE(plat::setScreenMode(width, height, depth));
    EXPECT_TRUE(plat::createScreenSurfaces());
    plat::SurfaceLock lock;
    EXPECT_TRUE(plat::lockScreenSurface(plat::ScreenSurface::back, lock));
    return lock;
  }

  // Pixels come as 0x00RRGGBB, row after row without padding, so pixel (x, y) is at y * width + x
  // whatever the surface's pitch.
  static std::vector<uint32_t> shown() {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    EXPECT_TRUE(plat::readScreenPixels(pixels, w, h));
    return pixels;
  }

  static plat::WindowHandle sWindow;
};

plat::WindowHandle PlatformScreen::sWindow = nullptr;

TEST_F(PlatformScreen, OffersModesWithinItsLimits) {
  struct Case {
    int width, height, depth;
    bool offered;
  } cases[] = {{640, 480, 8, true},   {640, 480, 16, true},  {640, 480, 24, true}, {1920, 1440, 32, true},
               {640, 480, 15, false}, {640, 480, 0, false},  {0, 480, 32, false},  {640, -1, 32, false},
               {4097, 480, 32, false}, {640, 4097, 32, false}};
  for (const Case& c : cases)
    EXPECT_EQ(plat::screenModeOffered(c.width, c.height, c.depth), c.offered) << c.width << "x" << c.height << "x" << c.depth;
  // A list replaces the general offer, and depth 0 in it stands for any depth: 800x600 passes at
  // 16, while 640x480 passes at 24 but not at 32.
  plat::setOfferedScreenModes({{640, 480, 24}, {800, 600, 0}});
  EXPECT_TRUE(plat::screenModeOffered(640, 480, 24));
  EXPECT_FALSE(plat::screenModeOffered(640, 480, 32));
  EXPECT_TRUE(plat::screenModeOffered(800, 600, 16));
  EXPECT_FALSE(plat::setScreenMode(1024, 768, 32));
  // A failed open also closes the screen SetUp() opened, so the mode set below has nothing to work
  // on.
  EXPECT_FALSE(plat::openScreen(nullptr));
  EXPECT_FALSE(plat::isScreenOpen());
  EXPECT_FALSE(plat::setScreenMode(640, 480, 32));
}

TEST_F(PlatformScreen, FlipShowsTheBackBufferAndSwapsTheSurfaces) {
  plat::SurfaceLock lock = modeWithLockedBackBuffer(8, 4, 32);
  EXPECT_EQ(lock.width, 8);
  // The pitch is in bytes: at least 8 pixels of 4 bytes, possibly more, so rows are stepped by
  // pitch and not by width.
  EXPECT_GE(lock.pitch, 32);
  const uint32_t colour = 0x00123456;
  // Row 2, column 3, which is index 2 * 8 + 3 = 19 in shown().
  std::memcpy(lock.pixels + 2 * lock.pitch + 3 * 4, &colour, 4);
  EXPECT_EQ(plat::flipScreen(), plat::FlipResult::failed);  // still locked
  ASSERT_TRUE(plat::unlockScreenSurface(plat::ScreenSurface::back));
  EXPECT_EQ(shown()[2 * 8 + 3], 0u);  // nothing shown before the flip
  ASSERT_EQ(plat::flipScreen(), plat::FlipResult::ok);
  EXPECT_EQ(shown()[2 * 8 + 3], colour);
  // The old front surface is the back buffer now.
  ASSERT_TRUE(plat::lockScreenSurface(plat::ScreenSurface::back, lock));
  // Starts at 1 so that the 0 expected below can only come from the surface.
  uint32_t old = 1;
  std::memcpy(&old, lock.pixels + 2 * lock.pitch + 3 * 4, 4);
  EXPECT_EQ(old, 0u);
  plat::SurfaceLock again;
  // A second lock is refused and leaves the first in force, so a single unlock is enough.
  EXPECT_FALSE(plat::lockScreenSurface(plat::ScreenSurface::back, again));
  EXPECT_TRUE(plat::unlockScreenSurface(plat::ScreenSurface::back));
}

TEST_F(PlatformScreen, ShowsWhatWasDrawnInSoftwareWithoutAnOpenGLContext) {
  // The window's surface is made by the video driver itself, not as a
  // texture behind an OpenGL renderer that SDL would make for it.
  ASSERT_EQ(SDL_GL_GetCurrentContext(), nullptr);
  // The context is checked again after the flip, since presenting the pixels could be what creates
  // a renderer.
  modeWithLockedBackBuffer(8, 4, 32);
  ASSERT_TRUE(plat::unlockScreenSurface(plat::ScreenSurface::back));
  ASSERT_EQ(plat::flipScreen(), plat::FlipResult::ok);
  EXPECT_EQ(SDL_GL_GetCurrentContext(), nullptr);
}

TEST_F(PlatformScreen, EachDepthIsShownInItsOwnFormat) {
  {
    plat::SurfaceLock lock = modeWithLockedBackBuffer(4, 1, 16);
    const uint16_t pixels[4] = {0xF800, 0x07E0, 0x001F, 0x8410};
    std::memcpy(lock.pixels, pixels, sizeof pixels);
    plat::unlockScreenSurface(plat::ScreenSurface::back);
    ASSERT_EQ(plat::flipScreen(), plat::FlipResult::ok);
    // Channels widen by repeating their top bits: 0x8410 holds red 16, green 32, blue 16, giving
    // 16 << 3 | 16 >> 2 = 0x84 and 32 << 2 | 32 >> 4 = 0x82.
    EXPECT_EQ(shown(), (std::vector<uint32_t>{0xFF0000, 0x00FF00, 0x0000FF, 0x848284}));
    plat::ScreenFormat format;
    ASSERT_TRUE(plat::screenFormat(format));
    EXPECT_EQ(format.redMask, 0xF800u);
    EXPECT_EQ(format.greenMask, 0x07E0u);
    EXPECT_EQ(format.blueMask, 0x001Fu);
  }
  {
    plat::SurfaceLock lock = modeWithLockedBackBuffer(2, 1, 24);
    // Bytes run blue, green, red, so 03 02 01 reads back as 0x010203.
    const uint8_t pixels[6] = {0x03, 0x02, 0x01, 0xFF, 0x00, 0x80};
    std::memcpy(lock.pixels, pixels, sizeof pixels);
    plat::unlockScreenSurface(plat::ScreenSurface::back);
    ASSERT_EQ(plat::flipScreen(), plat::FlipResult::ok);
    EXPECT_EQ(shown(), (std::vector<uint32_t>{0x010203, 0x8000FF}));
  }
  {
    plat::SurfaceLock lock = modeWithLockedBackBuffer(2, 1, 8);
    lock.pixels[0] = 5;
    lock.pixels[1] = 6;
    plat::unlockScreenSurface(plat::ScreenSurface::back);
    ASSERT_EQ(plat::flipScreen(), plat::FlipResult::ok);
    EXPECT_EQ(shown(), (std::vector<uint32_t>{0, 0}));  // no palette yet: black
    uint8_t palette[256][3] = {};
    palette[5][0] = 0xAA;
    palette[6][2] = 0x55;
    ASSERT_TRUE(plat::createScreenPalette(palette));
    ASSERT_TRUE(plat::attachScreenPalette());
    // Attaching the palette recolours the picture already shown, with no new flip: index 5 turns
    // red and index 6 blue.
    EXPECT_EQ(shown(), (std::vector<uint32_t>{0xAA0000, 0x000055}));
  }
}

TEST_F(PlatformScreen, UnlockingTheFrontSurfaceShowsIt) {
  ASSERT_TRUE(plat::setScreenMode(3, 2, 32));
  ASSERT_TRUE(plat::createScreenSurfaces());
  plat::SurfaceLock lock;
  ASSERT_TRUE(plat::lockScreenSurface(plat::ScreenSurface::front, lock));
  const uint32_t white = 0x00FFFFFF;
  // One row down and 8 bytes in is row 1, column 2: index 1 * 3 + 2 = 5, the last of the six
  // pixels.
  std::memcpy(lock.pixels + lock.pitch + 8, &white, 4);
  ASSERT_TRUE(plat::unlockScreenSurface(plat::ScreenSurface::front));
  EXPECT_EQ(shown(), (std::vector<uint32_t>{0, 0, 0, 0, 0, white}));
}

TEST_F(PlatformScreen, LostSurfacesRefuseWorkUntilRestored) {
  plat::SurfaceLock lock = modeWithLockedBackBuffer(2, 2, 32);
  // Non-zero bytes in both rows, so that the black found after the restore proves the old contents
  // are gone.
  std::memset(lock.pixels, 0x7F, size_t(lock.pitch) * 2);
  plat::unlockScreenSurface(plat::ScreenSurface::back);
  plat::loseScreenSurfaces();
  EXPECT_TRUE(plat::screenSurfacesLost());
  EXPECT_FALSE(plat::lockScreenSurface(plat::ScreenSurface::back, lock));
  // Reported as lost, not failed, which tells the caller that restoring will help.
  EXPECT_EQ(plat::flipScreen(), plat::FlipResult::lost);
  ASSERT_TRUE(plat::restoreScreenSurfaces());
  EXPECT_FALSE(plat::screenSurfacesLost());
  ASSERT_TRUE(plat::lockScreenSurface(plat::ScreenSurface::back, lock));
  EXPECT_EQ(lock.pixels[0], 0);  // restored surfaces come back black
  plat::unlockScreenSurface(plat::ScreenSurface::back);
}

TEST_F(PlatformScreen, ReleasedSurfacesCannotBeUsed) {
  ASSERT_TRUE(plat::setScreenMode(2, 2, 16));
  // Setting a mode makes no surfaces; they are created separately.
  EXPECT_FALSE(plat::hasScreenSurfaces());
  plat::SurfaceLock lock;
  EXPECT_FALSE(plat::lockScreenSurface(plat::ScreenSurface::back, lock));
  plat::ScreenFormat format;
  EXPECT_FALSE(plat::screenFormat(format));
  uint8_t palette[256][3] = {};
  ASSERT_TRUE(plat::createScreenPalette(palette));
  EXPECT_FALSE(plat::attachScreenPalette());  // no front surface to attach to
  ASSERT_TRUE(plat::createScreenSurfaces());
  plat::releaseScreenSurfaces();
  // Released differs from lost: the flip reports failed and a restore cannot bring the surfaces
  // back.
  EXPECT_EQ(plat::flipScreen(), plat::FlipResult::failed);
  EXPECT_FALSE(plat::restoreScreenSurfaces());
}

}  // namespace
