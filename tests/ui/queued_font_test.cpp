// Queued text and the system font: the queue's limits, scaling and colours,
// the frame lock around a flush, and the system font's colour-key copy into
// a memory frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/config/message_table.h"
#include "gfx2d/draw2d.h"
#include "gfx2d/palette_tables.h"
#include "render/driver_binding.h"
#include "render/mini3d.h"
#include "render/soft_frame_fixture.h"
#include "render/software_screen_fixture.h"
#include "support/gl_driver.h"
#include "support/picture.h"
#include "support/temp_dir.h"
#include "ui/bit_font.h"
#include "ui/font_fixture.h"
#include "ui/queued_font.h"

namespace {

TEST(QueuedFont, HoldsAHundredTextsAndDrawsThemInOrder) {
  SoftFrame f(8, 8, 32);
  RecordingQueue queue;
  for (int i = 0; i < 101; ++i) EXPECT_EQ(queue.queueText(std::to_string(i).c_str(), i, 0, 1, 0), 0);
  EXPECT_EQ(queue.count, 100);
  queue.flush();
  ASSERT_EQ(queue.drawn.size(), 100u);
  EXPECT_EQ(queue.drawn.front().text, "0");
  EXPECT_EQ(queue.drawn.back().text, "99");
  EXPECT_EQ(queue.count, 0);
  queue.flush();
  EXPECT_EQ(queue.drawn.size(), 100u) << "an empty queue draws nothing";
}

TEST(QueuedFont, ScalesPositionsAndCutsLongTexts) {
  SoftFrame f(8, 8, 32);
  RecordingQueue queue;
  const float factor = CMini3D::resolutionFactor;
  CMini3D::resolutionFactor = 2.0f;
  const std::string longText(400, 'x');
  queue.queueText(longText.c_str(), 100, 50, 1, 0);
  CMini3D::resolutionFactor = factor;
  EXPECT_EQ(queue.x[0], 200);
  EXPECT_EQ(queue.y[0], 100);
  EXPECT_EQ(std::string(queue.text[0]), std::string(kQueuedTextSize - 1, 'x'));
}

TEST(QueuedFont, ColoursBecomeScreenPixels) {
  struct Case {
    int bpp;
    int colour;
    uint32_t expected;
  };
  const Case cases[] = {
      {16, 7, uint32_t((10 / 8) << 11 | (200 / 4) << 5 | (30 / 8))},
      {32, 7, 0x000AC81Eu},
      {32, -1, 0x00283C50u},  // the bitmap fonts' true colour
      {8, 7, 7u},             // the palette index itself
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bpp << " bpp, colour " << c.colour);
    SoftFrame f(8, 8, c.bpp);
    gPalette[7][0] = 10, gPalette[7][1] = 200, gPalette[7][2] = 30;
    CBitFont::setTrueColor(0x28, 0x3C, 0x50);
    RecordingQueue queue;
    queue.queueText("x", 0, 0, c.colour, 0);
    EXPECT_EQ(queue.colour[0], c.expected);
  }
}

// Counts the driver's frame locks while the test pretends a driver is active.
int gLocks = 0, gUnlocks = 0;
int32_t countLock() { return ++gLocks, 1; }
int32_t countUnlock() { return ++gUnlocks, 1; }

TEST(QueuedFont, FlushLocksTheDriversFrameOnceAroundAllTexts) {
  gLocks = gUnlocks = 0;
  SoftFrame f(8, 8, 32);
  const SDriverTable savedTable = gDriverTable;
  const int32_t savedDepth = gDriverDepth;
  gDriverTable.APIDLLlockFrame = countLock;
  gDriverTable.APIDLLunlockFrame = countUnlock;
  gDriverDepth = 32;
  gDriverActive = 1;
  gDriverFrameLocked = 0;
  RecordingQueue queue;
  queue.queueText("a", 0, 0, 1, 0);
  queue.queueText("b", 0, 0, 1, 0);
  queue.flush();
  EXPECT_EQ(gLocks, 1);
  EXPECT_EQ(gUnlocks, 1);
  EXPECT_EQ(queue.drawn.size(), 2u);
  EXPECT_EQ(gDriverActive, 1) << "the driver owns the screen again";
  queue.flush();
  EXPECT_EQ(gLocks, 1) << "nothing queued, nothing locked";
  // A frame already lent out is not locked again.
  gDriverFrameLocked = 1;
  queue.queueText("c", 0, 0, 1, 0);
  queue.flush();
  EXPECT_EQ(gLocks, 1);
  gDriverActive = 0;
  gDriverFrameLocked = 0;
  gDriverDepth = savedDepth;
  gDriverTable = savedTable;
}

// A driver that lends no frame, while a frame of the caller's is mapped as
// the drawing target (the debug display's own layer): the texts go there.
TEST(QueuedFont, UnderADriverThatLendsNoFrameAMappedFrameTakesTheTexts) {
  SoftFrame f(8, 8, 32);
  const SDriverTable savedTable = gDriverTable;
  gDriverTable.APIDLLlockFrame = []() -> int32_t { return 0; };
  gDriverActive = 1;
  gDriverFrameLocked = 0;
  std::vector<uint32_t> layer(size_t(120) * 40, 0xFF000000u);
  mapFrameBuffer(layer.data(), 120, 40, 32, 120 * 4);
  gPalette[7][0] = 10, gPalette[7][1] = 200, gPalette[7][2] = 30;
  CWinFont font("DejaVu Sans", 18, 0, 0);
  font.queueText("Hi", 2, 3, 7, 0);
  const uint32_t ink = font.colour[0];
  EXPECT_EQ(ink, 0x000AC81Eu);
  font.flush();
  unmapFrameBuffer();
  EXPECT_EQ(font.count, 0);
  EXPECT_GT(std::count(layer.begin(), layer.end(), ink), 10);
  EXPECT_EQ(gDriverActive, 1);
  gDriverActive = 0;
  gDriverTable = savedTable;
}

#ifdef DC_DRIVER_FOLDER
// A screen of 640 x 480 at a depth, through the OpenGL driver (which lends
// no frame) or through software, with a double-byte message table.
class QueuedFontPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The plain white texture the driver's untextured drawing selects.
    dir.write("art/BBWHITE.RAW", std::string(64 * 64, char(255)));
    dir.write("art/BBWHITE.ACT", std::string(768, char(255)));
    inDir = std::make_unique<ScopedCurrentFolder>(dir.path());
  }
  void TearDown() override {
    gMessageFileDoubleByte = 0;
    inDir.reset();
  }

  // The text queued at (100, 200) in palette colour 200 and flushed in one frame.
  SPicture draw(const char* driver, int bpp, const char* text) {
    SPicture picture;
    openTestWindow();
    startSoftwareScreen();
    if (HasFatalFailure()) return picture;
    if (bpp != 32) {
      EXPECT_EQ(setScreenResolution(640, 480, bpp), 1);
    }
    if (driver) {
      loadTestDriver(driver);
      if (HasFatalFailure()) return picture;
      EXPECT_EQ(APIsetVideoMode(640, 480, bpp), 1);
      CMini3D::enableAcceleration();
      EXPECT_EQ(gDriverActive, 1);
      mini3d::resetModuleState();
      initTexture(256);
    }
    CMini3D::init();
    gMessageFileDoubleByte = 1;
    gPalette[200][0] = 248, gPalette[200][1] = 200, gPalette[200][2] = 0;  // the same at 16 and 32 bits
    {
      CWinFont font("DejaVu Sans", 24, 0, 0);
      EXPECT_TRUE(font.isOpen());
      CMini3D::beginScene();
      CMini3D::clear();
      CMini3D::clearZBuffer();
      CMini3D::setViewport(0.0f, 0.0f, 639.0f, 479.0f);
      font.queueText(text, 100, 200, 200, 0);
      font.flush();
      CMini3D::endScene();
      if (driver) {
        picture = presentAndReadDriverPicture(640, 480);
      } else {
        picture.width = 640, picture.height = 480;
        for (int y = 0; y < 480; ++y)
          for (int x = 0; x < 640; ++x) {
            const uint8_t* p = gScreenRows[y] + size_t(x) * size_t(gScreenBpp / 8);
            const uint32_t pixel =
                gScreenBpp == 16 ? uint32_t(p[0] | p[1] << 8) : uint32_t(p[0] | p[1] << 8 | p[2] << 16);
            const auto channel = [&](int32_t shift, int32_t scale) {
              return (pixel >> shift) * uint32_t(scale) & 0xFF;
            };
            picture.pixels.push_back(channel(gRedShift, gRedScale) << 16 | channel(gGreenShift, gGreenScale) << 8 |
                                     channel(gBlueShift, gBlueScale));
          }
      }
    }
    gMessageFileDoubleByte = 0;
    CMini3D::kill();
    killTexture();
    mini3d::resetModuleState();
    releaseTestScreen(driver != nullptr);
    return picture;
  }

  TempDir dir;
  std::unique_ptr<ScopedCurrentFolder> inDir;
};

using PixelSet = std::set<std::pair<int, int>>;

PixelSet pixelsOf(const SPicture& p, SColour c) {
  PixelSet set;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      if (nearColour(p.at(x, y), c, 8)) set.insert({x, y});
  return set;
}

// How many pixels of a have one of b within a pixel of them.
size_t nearOnes(const PixelSet& a, const PixelSet& b) {
  size_t n = 0;
  for (const auto& [x, y] : a) {
    bool found = false;
    for (int dy = -1; dy <= 1 && !found; ++dy)
      for (int dx = -1; dx <= 1 && !found; ++dx) found = b.count({x + dx, y + dy}) != 0;
    n += found;
  }
  return n;
}

// A text of a double-byte language (Shift-JIS: Greek alpha and beta, a
// Cyrillic capital, which the face holds), drawn by the system font through
// the OpenGL driver, shows in its colour where software puts it: the
// driver's textured quads may stand a pixel apart.
TEST_F(QueuedFontPicture, ADoubleByteTextShowsThroughTheOpenGLDriverAsInSoftware) {
  const char kText[] = "Dunecrest \x83\xBF\x83\xC0 \x84\x40";
  const SColour ink = {248, 200, 0};
  for (int bpp : {32, 16}) {
    SCOPED_TRACE(bpp);
    const SPicture software = draw(nullptr, bpp, kText);
    ASSERT_FALSE(HasFatalFailure());
    const SPicture opengl = draw("fwrgl.dll", bpp, kText);
    ASSERT_FALSE(HasFatalFailure());
    if (const char* folder = std::getenv("DC_PICTURE_FOLDER")) {
      const std::string name = std::string(folder) + "/queued_font_" + std::to_string(bpp);
      savePicture(software, (name + "_software.tga").c_str());
      savePicture(opengl, (name + "_opengl.tga").c_str());
    }
    const PixelSet inSoftware = pixelsOf(software, ink), throughDriver = pixelsOf(opengl, ink);
    ASSERT_GT(inSoftware.size(), 100u);
    for (const auto& [x, y] : inSoftware) {
      ASSERT_TRUE(x >= 100 && y >= 200 && y < 240) << x << "," << y;
    }
    EXPECT_GE(throughDriver.size(), inSoftware.size() * 9 / 10);
    EXPECT_LE(throughDriver.size(), inSoftware.size() * 11 / 10);
    EXPECT_EQ(nearOnes(throughDriver, inSoftware), throughDriver.size()) << "nothing in the colour away from the text";
    EXPECT_GE(nearOnes(inSoftware, throughDriver), inSoftware.size() * 95 / 100);
  }
}
#endif

// ---------------------------------------------------------------- the system font

using Points = std::set<std::pair<int, int>>;

// The pixels of a frame that differ from fill; every one must hold ink.
Points inked(const SoftFrame& f, uint32_t fill, uint32_t ink) {
  Points p;
  for (int y = 0; y < f.height; ++y)
    for (int x = 0; x < f.width; ++x)
      if (f.pixel(x, y) != fill) {
        EXPECT_EQ(f.pixel(x, y), ink) << x << "," << y;
        p.insert({x, y});
      }
  return p;
}

TEST(WinFont, CopiesTheTextsPixelsInOneColourInsideItsExtent) {
  for (int bpp : {16, 32}) {
    SCOPED_TRACE(bpp);
    SoftFrame f(160, 40, bpp);
    f.fill(0x1234);
    CWinFont font("DejaVu Sans", 18, 0, 0);
    ASSERT_TRUE(font.isOpen());
    const int w = font.getTextWidth("Hello"), h = font.getTextHeight("Hello");
    EXPECT_GT(w, 20);
    EXPECT_GE(h, 18);
    EXPECT_EQ(font.getTextWidth(""), 0);
    font.drawText("Hello", 10, 5, 0xBEEF, 0);
    const Points p = inked(f, 0x1234, 0xBEEF);
    ASSERT_GT(p.size(), 20u);
    for (const auto& [x, y] : p) {
      EXPECT_TRUE(x >= 10 && x < 10 + w && y >= 5 && y < 5 + h) << x << "," << y;
    }
    EXPECT_EQ(font.dibBitsPerPixel, bpp);
    EXPECT_EQ(font.dibWidth, 160);
    EXPECT_EQ(font.dibHeight, 100);
  }
}

TEST(WinFont, ATextPastTheRightEdgeIsCutThere) {
  SoftFrame wide(200, 40, 32);
  CWinFont font("DejaVu Sans", 18, 0, 0);
  font.drawText("WWW", 0, 5, 0xFF, 0);
  const Points whole = inked(wide, 0, 0xFF);
  {
    SoftFrame f(60, 40, 32);
    f.fill(0);
    font.drawText("WWW", 45, 5, 0xFF, 0);
    Points expected;
    for (const auto& [x, y] : whole)
      if (x + 45 < 60) expected.insert({x + 45, y});
    EXPECT_EQ(inked(f, 0, 0xFF), expected);
    // Left of the screen the text is cut as well.
    f.fill(0);
    font.drawText("WWW", -10, 5, 0xFF, 0);
    expected.clear();
    for (const auto& [x, y] : whole)
      if (x - 10 >= 0) expected.insert({x - 10, y});
    EXPECT_EQ(inked(f, 0, 0xFF), expected);
  }
}

TEST(WinFont, MarginsMoveTheTextDownAndAddToItsHeight) {
  SoftFrame f(120, 60, 32);
  CWinFont plain("DejaVu Sans", 18, 0, 0);
  CWinFont margins("DejaVu Sans", 18, 4, 3);
  EXPECT_EQ(margins.getTextHeight("A"), plain.getTextHeight("A") + 7);
  plain.drawText("A", 0, 0, 1, 0);
  const Points top = inked(f, 0, 1);
  f.fill(0);
  margins.drawText("A", 0, 0, 1, 0);
  Points expected;
  for (const auto& [x, y] : top) expected.insert({x, y + 4});
  EXPECT_EQ(inked(f, 0, 1), expected);
}

TEST(WinFont, TheBitmapFontHandsItsTextsToIt) {
  SoftFrame f(120, 60, 32);
  gPalette[7][0] = 10, gPalette[7][1] = 200, gPalette[7][2] = 30;
  CBitFont font;
  CWinFont* system = new CWinFont("DejaVu Sans", 18, 0, 0);
  font.setDelegate(system);
  font.useDelegate = 1;
  font.drawString("Hi", 3, 4, 7, kFontNoShadow);
  const Points p = inked(f, 0, 0x000AC81Eu);
  EXPECT_FALSE(p.empty());
}

}  // namespace
