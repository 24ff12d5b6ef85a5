/*
 * Checks the conversion between palette colours and screen pixels in both directions: lookup
 * tables built from gPalette and the channel format, and raw dumps that turn frame-buffer pixels
 * back into three bytes each. Format, palette and mapped frame buffer are globals, so a test maps
 * a target and sets the format before it rebuilds or dumps. The target's depth decides which table
 * a rebuild fills, if any.
 */
#include "gfx2d/palette_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "render/screen.h"
#include "support/fresh_run.h"
#include "support/temp_dir.h"
#include "gfx2d/draw2d.h"

namespace {

// Loss is the number of low bits an 8-bit channel drops, scale is 2 to that power and shift is the
// channel's lowest bit in the pixel: red drops 3 bits, so its scale is 8.
void useFormat565() {
  gRedShift = 11, gRedScale = 8, gRedLoss = 3;
  gGreenShift = 5, gGreenScale = 4, gGreenLoss = 2;
  gBlueShift = 0, gBlueScale = 8, gBlueLoss = 3;
}

void useFormat888() {
  gRedShift = 16, gRedScale = 1, gRedLoss = 0;
  gGreenShift = 8, gGreenScale = 1, gGreenLoss = 0;
  gBlueShift = 0, gBlueScale = 1, gBlueLoss = 0;
}

void setEntry(int i, uint8_t r, uint8_t g, uint8_t b) {
  gPalette[i][0] = r;
  gPalette[i][1] = g;
  gPalette[i][2] = b;
}

// Runs with the drawing target set to a memory buffer of the given depth.
class MappedTarget {
 public:
  MappedTarget(int width, int height, int bpp) : mMemory(size_t(width) * height * (bpp / 8)) {
    mapFrameBuffer(mMemory.data(), width, height, bpp, width * (bpp / 8));
  }
  // Members are destroyed after this body, so the mapping ends before its buffer is freed.
  ~MappedTarget() { unmapFrameBuffer(); }
  uint8_t* data() { return mMemory.data(); }

 private:
  std::vector<uint8_t> mMemory;
};

TEST(PaletteTables, SixteenBitEntriesAndLayoutFollowTheFormat) {
  MappedTarget target(1, 1, 16);
  useFormat565();
  setEntry(1, 255, 255, 255);
  // The smallest values that survive: 8 >> 3, 4 >> 2 and 8 >> 3 are 1 each, giving 0x0800 + 0x0020
  // + 0x0001. One less per channel, as in entry 3, leaves 0.
  setEntry(2, 8, 4, 8);
  setEntry(3, 7, 3, 7);
  rebuildPixelLookupTables();
  EXPECT_EQ(gColorTable16[1], 0xFFFF);
  EXPECT_EQ(gColorTable16[2], 0x0821);
  EXPECT_EQ(gColorTable16[3], 0x0000);
  EXPECT_EQ(gPixelUnpackMask[0], 0xF800u);
  EXPECT_EQ(gPixelUnpackMask[1], 0x07E0u);
  EXPECT_EQ(gPixelUnpackMask[2], 0x001Fu);
  // The shift lifts a masked channel to its byte in 0xRRGGBB: 0xF800 << 8 is 0xF80000, the pack
  // mask.
  EXPECT_EQ(gPixelShift[0], 8u);
  EXPECT_EQ(gPixelShift[1], 5u);
  EXPECT_EQ(gPixelShift[2], 3u);
  EXPECT_EQ(gPixelPackMask[0], 0xF80000u);
  EXPECT_EQ(gPixelPackMask[1], 0x00FC00u);
  EXPECT_EQ(gPixelPackMask[2], 0x0000F8u);
}

TEST(PaletteTables, ThirtyTwoBitEntriesAndOtherDepths) {
  setEntry(5, 1, 2, 3);
  {
    MappedTarget target(1, 1, 32);
    useFormat888();
    rebuildPixelLookupTables();
    EXPECT_EQ(gColorTable32[5], 0x010203u);
  }
  {
    // At 8 bits nothing is rebuilt; the 32-bit builder gives 0x00RRGGBB.
    MappedTarget target(1, 1, 8);
    // Marker values that a rebuild of either table would overwrite.
    gColorTable32[5] = 0xDEADBEEF;
    gColorTable16[5] = 0xBEEF;
    rebuildPixelLookupTables();
    EXPECT_EQ(gColorTable32[5], 0xDEADBEEFu);
    EXPECT_EQ(gColorTable16[5], 0xBEEF);
    gRedShift = 0;  // ignored away from 32 bits
    buildColorTable32();
    EXPECT_EQ(gColorTable32[5], 0x010203u);
  }
}

TEST(PaletteTables, ChannelMissingFromTheFormatGivesZeroInsteadOfACrash) {
  MappedTarget target(1, 1, 16);
  useFormat565();
  // Dividing by a scale of 0 or shifting a 32-bit value by 32 is undefined. With green left out,
  // white becomes 0xF800 + 0x001F = 0xF81F.
  gGreenScale = 0;
  gGreenLoss = 32;
  setEntry(9, 255, 255, 255);
  rebuildPixelLookupTables();
  EXPECT_EQ(gColorTable16[9], 0xF81F);
  EXPECT_EQ(gPixelUnpackMask[1], 0u);
}

class ScreenDumps : public ::testing::Test {
 protected:
  ScreenDumps() : mFolder(mTemp.path()) {}
  // Declared ahead of mFolder, so it is created first and destroyed last.
  TempDir mTemp;
  ScopedCurrentFolder mFolder;
};

TEST_F(ScreenDumps, SixteenBitPixelsAreDumpedAsTopAlignedBytes) {
  MappedTarget target(3, 1, 16);
  useFormat565();
  const uint16_t pixels[3] = {0xF800, 0x07E0, 0x0821};
  std::memcpy(target.data(), pixels, sizeof pixels);
  saveScreenRaw("shot.pcx");
  // The length is given because the bytes contain zeros. In 0x0821 each channel is 1, which lands
  // at the top of its byte as 08, 04 and 08.
  EXPECT_EQ(mTemp.read("shot.RAW"), std::string("\xF8\x00\x00\x00\xFC\x00\x08\x04\x08", 9));
}

TEST_F(ScreenDumps, ThirtyTwoBitPixelsAreDumpedRowByRow) {
  MappedTarget target(2, 2, 32);
  useFormat888();
  // The FF in the last pixel's top byte must not reach the file, which has 3 bytes per pixel.
  const uint32_t pixels[4] = {0x00010203, 0x00040506, 0x00070809, 0xFF0A0B0C};
  std::memcpy(target.data(), pixels, sizeof pixels);
  saveScreenRaw32("dump.x");
  EXPECT_EQ(mTemp.read("dump.RAW"), std::string("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c", 12));
}

TEST_F(ScreenDumps, EightBitScreensAreNotDumped) {
  MappedTarget target(2, 2, 8);
  saveScreenRaw("none.pcx");
  EXPECT_EQ(mTemp.read("none.RAW"), "");
}

// The numbers count the run's snapshots: the test takes the first two in a run of its own.
TEST_F(ScreenDumps, SnapshotsAreNumberedFromOneAndReplaceOldFiles) {
  inFreshRun([this] {
    MappedTarget target(1, 1, 32);
    useFormat888();
    const uint32_t pixel = 0x00112233;
    std::memcpy(target.data(), &pixel, 4);
    // The old text is longer than the 3 bytes of a 1 x 1 dump, so the comparison fails if any of
    // it remains.
    mTemp.write("vel0001.RAW", "from an earlier run");
    saveSnapshot();
    saveSnapshot();
    EXPECT_EQ(mTemp.read("vel0001.RAW"), "\x11\x22\x33");
    EXPECT_EQ(mTemp.read("vel0002.RAW"), "\x11\x22\x33");
  });
}

TEST_F(ScreenDumps, NameWithoutExtensionIsFatal) {
  EXPECT_EXIT(
      {
        MappedTarget target(1, 1, 16);
        saveScreenRaw16("shot");
      },
      ::testing::ExitedWithCode(1), "saveScreenRaw16 - No ext found");
  EXPECT_EXIT(
      {
        MappedTarget target(1, 1, 32);
        saveScreenRaw32("missing-folder/shot.pcx");
      },
      ::testing::ExitedWithCode(1), "saveScreenRaw32 - Unable to open output");
}

}  // namespace
