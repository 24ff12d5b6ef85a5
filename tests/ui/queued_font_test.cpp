// Queued text and the system font: the queue's limits, scaling and colours,
// the frame lock around a flush, and the system font's colour-key copy into
// a memory frame.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "gfx2d/draw2d.h"
#include "gfx2d/palette_tables.h"
#include "render/driver_binding.h"
#include "render/mini3d.h"
#include "render/soft_frame_fixture.h"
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
