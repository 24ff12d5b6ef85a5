// Truck texture recolouring: hues of a known texture after recolouring, the
// opacity blend, the reference hue, gloss maps and ramping toward white.
#include "render/recolour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "foundation/config/settings.h"
#include "render/driver_binding.h"
#include "support/temp_dir.h"
#include "gfx2d/image_file.h"

namespace {

// Checks texture recolouring by writing small palette, index and opacity files into a temporary
// folder, recolouring them and reading the resulting texels back from the texture cache. The
// fixture makes that folder current and opens a fresh cache for each test, so a reference's handle
// leads straight to the slot being examined. Expected colours are worked out by hand from the
// source colour, the opacity of the row and the offsets. Tests that need gloss mapping must raise
// the global reflection flag before recolouring, and the fixture restores it afterwards.
constexpr int kSide = 32;

struct SRgb {
  int r, g, b;
};

// Hue 0..1 of a packed colour (-1 for grey).
float hueOf(uint32_t c) {
  const float r = ((c >> 16) & 255) / 255.0f, g = ((c >> 8) & 255) / 255.0f, b = (c & 255) / 255.0f;
  const float mx = std::fmax(r, std::fmax(g, b)), mn = std::fmin(r, std::fmin(g, b)), d = mx - mn;
  if (d == 0.0f) return -1.0f;
  // Each sector formula counts in sixths of the circle. When red is largest and blue exceeds green
  // the result is negative: (255, 0, 31) gives -31 / 255 / 6 = -0.02, which the last line wraps to
  // 0.98.
  float h = r == mx ? (g - b) / d : (g == mx ? 2 + (b - r) / d : 4 + (r - g) / d);
  h /= 6.0f;
  return h < 0.0f ? h + 1.0f : h;
}

class Recolour : public ::testing::Test {
 protected:
  Recolour() : folder(dir.path()) {}
  void SetUp() override {
    savedReflection = truckReflectionFlag;
    // At 1 no bump file is needed; at 2 recolouring also looks for the texture's _BUMP.TIF and
    // exits if it can't load it.
    truckReflectionFlag = 1;
    gDriverActive = 0;
    initTexture(kTextureCacheSlots);
  }
  void TearDown() override {
    killTexture();
    truckReflectionFlag = savedReflection;
  }

  // A raw texture: rows 0..19 index dominant at 255, rows 20..23 index 2
  // (grey) at 255, rows 24..27 index 3 at 200, rows 28..31 index 3 at 100.
  void writeRaw(const std::string& name, SRgb dominant, SRgb third) {
    // 256 entries of three bytes, red first. Entries other than 1 to 3 stay black, and no pixel
    // uses them.
    std::string palette(768, '\0');
    auto put = [&](int i, SRgb c) {
      palette[i * 3] = char(c.r), palette[i * 3 + 1] = char(c.g), palette[i * 3 + 2] = char(c.b);
    };
    put(1, dominant);
    put(2, {128, 128, 128});
    put(3, third);
    std::string pixels(kSide * kSide, '\1'), opacity(kSide * kSide, char(255));
    // Index 1 keeps 20 x 32 = 640 pixels against 256 for index 3, so the dominant colour decides
    // the measured reference hue.
    for (int y = 20; y < kSide; ++y)
      for (int x = 0; x < kSide; ++x) {
        pixels[y * kSide + x] = char(y < 24 ? 2 : 3);
        if (y >= 24) opacity[y * kSide + x] = char(y < 28 ? 200 : 100);
      }
    dir.write("art/" + name + ".ACT", palette);
    dir.write("art/" + name + ".RAW", pixels);
    dir.write("art/" + name + ".OPA", opacity);
  }

  // The pointer belongs to the cache slot, so it must not be used after killTexture.
  const uint32_t* texelsOf(const STextureRef& ref) {
    const STextureSlot& slot = gTextureCache->slots[ref.handle];
    EXPECT_EQ(slot.size, kSide);
    EXPECT_EQ(slot.hasAlpha, 1);
    return slot.texels;
  }
  // Column 5 stands for the whole row, because writeRaw varies its fixtures only by row.
  static uint32_t at(const uint32_t* t, int row) { return t[row * kSide + 5]; }

  static STextureRef makeRef(const char* name) {
    STextureRef ref{};
    ref.kind = kTextureRefKind;
    std::snprintf(ref.name, sizeof ref.name, "%s", name);
    return ref;
  }

  // Must be declared before folder, which is built from its path; members are destroyed in
  // reverse, so folder goes first.
  TempDir dir;
  ScopedCurrentFolder folder;
  int savedReflection = 1;
};

using RecolourDeathTest = Recolour;

TEST_F(Recolour, ZeroOffsetsKeepTheSourceColoursWithOpacityAsAlpha) {
  writeRaw("TRUCK", {200, 0, 0}, {0, 0, 255});
  STextureRef ref = makeRef("truck_paint");
  // The lower-case name must still find the files written as TRUCK.
  recolorTexture(ref, "truck.raw", 0, 0, 0, kSide);
  const uint32_t* t = texelsOf(ref);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(at(t, 0), 0xFFC80000u);
  EXPECT_EQ(at(t, 20), 0xFF808080u);
  EXPECT_EQ(at(t, 24), 0xC80000FFu);
  EXPECT_EQ(at(t, 28), 0x640000FFu);
  EXPECT_FLOAT_EQ(getReferenceHue(), 0.0f);  // red dominates
}

TEST_F(Recolour, AHueOffsetMovesPaintIntoTheBandAndBlendsByOpacity) {
  writeRaw("TRUCK", {200, 0, 0}, {0, 0, 255});
  STextureRef ref = makeRef("truck_paint");
  recolorTexture(ref, "TRUCK.RAW", 1.0f / 3.0f, 0, 0, kSide);
  const uint32_t* t = texelsOf(ref);
  ASSERT_NE(t, nullptr);
  // Red paint turns green at the same value.
  EXPECT_NEAR(hueOf(at(t, 0)), 1.0f / 3.0f, 0.01f);
  // Only the hue was offset, so the 200 that was in red now stands in green.
  EXPECT_NEAR(int((at(t, 0) >> 8) & 255), 200, 1);
  EXPECT_EQ(at(t, 0) >> 24, 255u);
  // Grey stays grey.
  EXPECT_EQ(at(t, 20) & 0xFFFFFF, 0x808080u);
  // Blue is pulled to the top of the band around red (0.05), then moved: 0.3833.
  // At opacity 200 only 72 / 127 of it is used: blue's blue channel fades to 255 x 55 / 127.
  const uint32_t blended = at(t, 24);
  EXPECT_EQ(blended >> 24, 200u);
  float r, g, b;
  {
    const float h = 0.05f + 1.0f / 3.0f, f = h * 6 - 2;  // sector 2: (p, v, t)
    r = 0, g = 255, b = 255 * (1 - (1 - f));
  }
  // The blend weight is (opacity - 128) / 127, here (200 - 128) / 127 = 0.57. Full opacity gives
  // 1, and 100 lies below the start of the blend.
  const float k = 72.0f / 127.0f;
  EXPECT_NEAR(int((blended >> 16) & 255), int((1 - k) * 0 + k * r), 1);
  EXPECT_NEAR(int((blended >> 8) & 255), int((1 - k) * 0 + k * g), 1);
  EXPECT_NEAR(int(blended & 255), int((1 - k) * 255 + k * b), 1);
  // Opacity 100 keeps the source colour.
  EXPECT_EQ(at(t, 28), 0x640000FFu);
}

TEST_F(Recolour, HuesWrapAroundTheTopOfTheCircle) {
  // Dominant hue 0.98 (255, 0, 31), moved by 0.1 to 0.08.
  writeRaw("WRAP", {255, 0, 31}, {0, 0, 255});
  STextureRef ref = makeRef("wrap");
  recolorTexture(ref, "WRAP.RAW", 0.1f, 0, 0, kSide);
  EXPECT_NEAR(getReferenceHue(), 0.98f, 0.002f);
  // 0.98 + 0.1 = 1.08, and the whole turn is dropped to leave 0.08.
  EXPECT_NEAR(hueOf(at(texelsOf(ref), 0)), 0.08f, 0.005f);
}

TEST_F(Recolour, KeepReferenceRecoloursAroundTheFirstTexturesHue) {
  writeRaw("BODY", {200, 0, 0}, {0, 0, 255});
  writeRaw("WHEEL", {0, 0, 200}, {0, 0, 255});  // blue dominates
  STextureRef body = makeRef("body"), wheel = makeRef("wheel"), alone = makeRef("alone");
  recolorTexture(body, "BODY.RAW", 0.5f, 0, 0, kSide);
  // Must follow the body, whose red set the reference hue to 0; the wheel's own dominant blue is
  // not measured.
  recolorTextureKeepReference(wheel, "WHEEL.RAW", 0.5f, 0, 0, kSide);
  finishColorAdjust();
  // Has to be checked before the last recolorTexture call, which measures a new reference from the
  // blue wheel.
  EXPECT_FLOAT_EQ(getReferenceHue(), 0.0f);
  // Blue is pulled to 0.05 around red, then moved to 0.55.
  EXPECT_NEAR(hueOf(at(texelsOf(wheel), 0)), 0.55f, 0.01f);
  // Measured on its own, blue stays blue and moves to 0.1667.
  recolorTexture(alone, "WHEEL.RAW", 0.5f, 0, 0, kSide);
  EXPECT_NEAR(hueOf(at(texelsOf(alone), 0)), 2.0f / 3.0f + 0.5f - 1.0f, 0.01f);
}

TEST_F(Recolour, SaturationAndValueOffsetsAreClamped) {
  writeRaw("TRUCK", {200, 0, 0}, {0, 0, 255});
  STextureRef ref = makeRef("truck_paint");
  // Saturation 1 - 2 stops at 0 and value 0.78 + 2 stops at 1. Without the clamps the channels
  // would leave the byte range.
  recolorTexture(ref, "TRUCK.RAW", 0, -2.0f, 2.0f, kSide);
  EXPECT_EQ(at(texelsOf(ref), 0), 0xFFFFFFFFu);  // no saturation at full value: white
}

TEST_F(Recolour, GlossMapTurnsTheBumpAlphaIntoTexelAlpha) {
  writeRaw("TRUCK", {200, 0, 0}, {0, 0, 255});
  CImageFile bump;
  bump.setFile("art", "TRUCK_BUMP.TIF");
  ASSERT_EQ(bump.create(kSide, kSide, 32, 1), 1);
  // The alpha differs between left and right halves, so the texels below are picked by column as
  // well as row.
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) bump.setPixel(x, y, (x < 16 ? 200u : 40u) << 24);
  char error[256] = {};
  ASSERT_EQ(bump.save(error, sizeof error), 1) << error;

  // Set only once the bump file is saved, since recolouring reads it at this setting.
  truckReflectionFlag = 2;
  STextureRef ref = makeRef("truck_paint");
  recolorTexture(ref, "TRUCK.RAW", 0, 0, 0, kSide);
  const uint32_t* t = texelsOf(ref);
  EXPECT_EQ(t[0], 0x9BC80000u);               // 255 - 200 / 2, colour kept
  EXPECT_EQ(t[20], 0xFFC80000u);              // bump alpha below 64 counts as 0
  EXPECT_EQ(t[28 * kSide + 2] >> 24, 100u);   // alpha below 127 untouched
}

TEST_F(Recolour, RampToWhiteMovesThePaletteTowardWhite) {
  // Puts the art folder in place before the image is saved there, as no writeRaw call does it
  // here.
  dir.write("art/readme.txt", "fixtures");
  CImageFile image;
  image.setFile("art", "RAMP.TGA");
  ASSERT_EQ(image.create(kSide, kSide, 8, 0), 1);
  image.palette[0][0] = 0, image.palette[0][1] = 100, image.palette[0][2] = 255;
  char error[256] = {};
  ASSERT_EQ(image.save(error, sizeof error), 1) << error;
  // The reference's own name is the file to load here, unlike recolorTexture, which takes the file
  // name separately.
  STextureRef ref = makeRef("RAMP.TGA");
  rampTextureToWhite(ref, 0.5f);
  const STextureSlot& slot = gTextureCache->slots[ref.handle];
  ASSERT_NE(slot.palette, nullptr);
  // Each channel moves half of its distance to 255 and is truncated: 0 + 127.5 gives 127, 100 +
  // 77.5 gives 177, and 255 stays.
  EXPECT_EQ(slot.palette[0], 127);
  EXPECT_EQ(slot.palette[1], 177);
  EXPECT_EQ(slot.palette[2], 255);
  EXPECT_EQ(slot.size, kSide);
}

TEST_F(RecolourDeathTest, MissingOrUnusableFilesAreFatal) {
  STextureRef ref = makeRef("x");
  // EXPECT_EXIT runs its statement in a child process, so the exit doesn't end the test and ref
  // stays unchanged for the next call.
  EXPECT_EXIT(recolorTexture(ref, "NONE.RAW", 0, 0, 0, kSide), ::testing::ExitedWithCode(1), "Can't open NONE.ACT");
  EXPECT_EXIT(recolorTexture(ref, "NONE.TGA", 0, 0, 0, kSide), ::testing::ExitedWithCode(1),
              "Can't load NONE.TGA to colormap it");
  writeRaw("SHORT", {200, 0, 0}, {0, 0, 255});
  // Size 64 needs 4096 pixels, but the file holds 32 x 32 = 1024.
  EXPECT_EXIT(recolorTexture(ref, "SHORT.RAW", 0, 0, 0, 64), ::testing::ExitedWithCode(1), "too short");
  EXPECT_EXIT(recolorTexture(ref, "SHORT.RAW", 0, 0, 0, -4), ::testing::ExitedWithCode(1), "Bad size");
  // The size is now valid, so loading gets as far as the bump file, which was never written.
  truckReflectionFlag = 2;
  EXPECT_EXIT(recolorTexture(ref, "SHORT.RAW", 0, 0, 0, kSide), ::testing::ExitedWithCode(1),
              "Can't load SHORT_BUMP.TIF to gloss map it");
  STextureRef none = makeRef("NONE.TGA");
  EXPECT_EXIT(rampTextureToWhite(none, 0.5f), ::testing::ExitedWithCode(1), "Can't load NONE.TGA to ramp to white");
}

}  // namespace
