#include "gfx2d/alpha_bitmap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx2d/art_folder_fixture.h"
#include "render/pixel_routines.h"
#include "render/soft_frame_fixture.h"

namespace {

// A 4 x 2 picture whose pixel (x, y) is index x + 4 y, and a palette where
// index i is (10 i, 20 i, 30 i) except index 2, which is black.
void writePicture(const ArtFolder& art, const std::string& name) {
  std::string raw;
  for (int i = 0; i < 8; ++i) raw += char(i);
  art.write(name + ".raw", raw);
  std::string act(768, '\0');
  for (int i = 0; i < 256; ++i)
    if (i != 2) act[size_t(i * 3)] = char(10 * i), act[size_t(i * 3 + 1)] = char(20 * i), act[size_t(i * 3 + 2)] = char(30 * i);
  art.write(name + ".act", act);
}

uint32_t colour(int i) {
  if (i == 2) return 0;
  return uint32_t((10 * i) & 0xFF) << 16 | uint32_t((20 * i) & 0xFF) << 8 | uint32_t((30 * i) & 0xFF);
}

// The picture "glow" in an art folder the test runs in.
class AlphaBitmap : public ::testing::Test {
 protected:
  AlphaBitmap() { writePicture(art, "glow"); }
  ArtFolder art;
  CAlphaBitmap bitmap;
};

TEST_F(AlphaBitmap, WithoutAnOpacityFileBlackIsTransparentAndTheRestOpaque) {
  SoftFrame frame(8, 8, 32);
  bitmap.load("glow", 4, 2);
  // Index 0 is black as well: (0, 0, 0).
  EXPECT_EQ(bitmap.opacity(), (std::vector<uint8_t>{0, 255, 0, 255, 255, 255, 255, 255}));
  EXPECT_EQ(bitmap.palette()[3], colour(3));

  art.write("glow.opa", std::string("\x01\x02\x03\x04\x05\x06\x07\x08", 8));
  bitmap.load("glow", 4, 2);
  EXPECT_EQ(bitmap.opacity(), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(AlphaBitmap, MissingOrShortFilesAreFatal) {
  // The fatal report shuts the screen down: the child is a fresh copy of the program.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  art.write("cut.raw", std::string(3, '\1'));
  art.write("cut.act", std::string(768, '\1'));
  EXPECT_EXIT(bitmap.load("absent", 4, 2), ::testing::ExitedWithCode(1), "CAlphaBitmap::load - Can't open absent.raw");
  EXPECT_EXIT(bitmap.load("cut", 4, 2), ::testing::ExitedWithCode(1), "CAlphaBitmap::load - Can't read cut.raw");
  EXPECT_EXIT(bitmap.allocate(0, 4), ::testing::ExitedWithCode(1), "CAlphaBitmap::allocate");
}

TEST_F(AlphaBitmap, DrawingAtANegativeXShowsOnlyThePartOnTheScreen) {
  SoftFrame frame(4, 4, 32);
  frame.fill(0x00010101);
  bitmap.load("glow", 4, 2);
  gSpanBlendType = 0;
  bitmap.draw(-2, 1, 0xFFFF);
  // Columns 2 and 3 of the picture land on columns 0 and 1; full opacity
  // stores the colour unblended, black (index 2) leaves the frame.
  EXPECT_EQ(frame.pixel(0, 1), 0x00010101u);
  EXPECT_EQ(frame.pixel(1, 1), colour(3));
  EXPECT_EQ(frame.pixel(0, 2), colour(6));
  EXPECT_EQ(frame.pixel(1, 2), colour(7));
  EXPECT_EQ(frame.pixel(2, 1), 0x00010101u);
  EXPECT_EQ(frame.pixel(0, 0), 0x00010101u);
  EXPECT_EQ(gTextureColors32[7], colour(7));  // the picture's palette is the current one
}

TEST_F(AlphaBitmap, PartsAreDrawnFromTheirSourceRectangle) {
  SoftFrame frame(4, 4, 16);
  frame.fill(0);
  bitmap.load("glow", 4, 2);
  bitmap.drawPart(3, 3, 1, 1, 2, 1, 0xFFFF);  // pixel (1, 1), index 5, and (2, 1) off the screen
  const uint32_t c = colour(5);
  const uint32_t want16 = ((c >> 16 & 0xFF) >> 3) << 11 | ((c >> 8 & 0xFF) >> 2) << 5 | ((c & 0xFF) >> 3);
  EXPECT_EQ(frame.pixel(3, 3), want16);
  EXPECT_EQ(frame.pixel(2, 3), 0u);
  EXPECT_EQ(frame.pixel(3, 2), 0u);
}

TEST_F(AlphaBitmap, ShrinkingKeepsEveryNthPixelAndOpacity) {
  SoftFrame frame(4, 4, 32);
  bitmap.load("glow", 4, 2);
  bitmap.shrink(2, 2);
  EXPECT_EQ(bitmap.getWidth(), 2);
  EXPECT_EQ(bitmap.getHeight(), 1);
  EXPECT_EQ(bitmap.pixels(), (std::vector<uint8_t>{0, 2}));
  EXPECT_EQ(bitmap.opacity(), (std::vector<uint8_t>{0, 0}));
  bitmap.copyPixelsToOpacity();
  EXPECT_EQ(bitmap.opacity(), (std::vector<uint8_t>{0, 2}));
  bitmap.fillOpacity(77);
  EXPECT_EQ(bitmap.opacity(), (std::vector<uint8_t>{77, 77}));
}

TEST_F(AlphaBitmap, TheFullScreenDrawStretchesWithoutBlending) {
  SoftFrame frame(8, 4, 32);
  frame.fill(0);
  bitmap.load("glow", 4, 2);
  bitmap.drawFullScreen();
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(frame.pixel(x, y), colour(x / 2 + 4 * (y / 2))) << x << "," << y;
}

}  // namespace
