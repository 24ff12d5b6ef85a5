/*
 * Exercises the texture cache from outside, through its free functions, the gTextureCache object
 * and the globals that describe the current texture. The fixture makes a temporary "art" folder, a
 * 32-bit software screen and a new cache for each test; a test then writes small texture files
 * there, loads them by reference and checks the slot, the globals and the reference's handle.
 * Driver tests put recording functions in the driver table and compare the order of calls. Cases
 * that end the program run in a child process, so the cache in the test's own process stays as it
 * was. The tests share global state, so what a test changes there has to be undone before the next
 * one.
 */
#include "render/texture_cache.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/config/settings.h"
#include "foundation/files/file_layer.h"
#include "render/driver_binding.h"
#include "render/screen.h"
#include "support/temp_dir.h"
#include "gfx2d/image_file.h"

namespace {

// The handle defaults to 0, which is a real slot index, so a new reference carries a hint that may
// point at another texture. Loading still works because the cache compares names before it
// believes a handle.
STextureRef makeRef(const char* name, int32_t handle = 0) {
  STextureRef ref = {};
  ref.kind = kTextureRefKind;
  ref.handle = handle;
  // At most 63 characters are copied into the zeroed field, so a longer name is cut and still ends
  // in a zero. Tests of overlong names therefore have to get round this helper.
  std::strncpy(ref.name, name, sizeof ref.name - 1);
  return ref;
}

// A palette whose entry i is (i, 255 - i, i / 2).
std::string rampPalette() {
  // Three bytes an entry make 768. Entry 200 is (200, 55, 100), the colour the screen format test
  // works out by hand; entry 7 is (7, 248, 3).
  std::string palette(768, '\0');
  for (int i = 0; i < 256; ++i) {
    palette[i * 3] = char(i);
    palette[i * 3 + 1] = char(255 - i);
    palette[i * 3 + 2] = char(i / 2);
  }
  return palette;
}

// Driver entries that record what the cache hands over.
struct DriverCall {
  std::string entry;
  int32_t handle;
  // The name is held as a string of its own, so a record stays readable after the reference it
  // came from has changed or gone.
  std::string name;
  int32_t size;
  int32_t stage;
};
// Filled in call order by the recorders below. It outlives a single test, so SetUp empties it, and
// a test clears it again between phases to count from zero.
std::vector<DriverCall> gCalls;

DriverCall callOf(const char* entry, const STextureRef* ref, int32_t size, int32_t stage) {
  return {entry, ref->handle, ref->name, size, stage};
}
// The recorders drop the pixel, palette and opacity pointers and answer 1; the tests check which
// entry was called and with what handle, size and stage, not the data.
int32_t recordSelect(const STextureRef* ref, int32_t size, const uint8_t*, const uint8_t*, const uint8_t*,
                     int32_t stage) {
  gCalls.push_back(callOf("select", ref, size, stage));
  return 1;
}
int32_t recordUpdate(const STextureRef* ref, int32_t size, const uint8_t*, const uint8_t*, const uint8_t*,
                     int32_t stage) {
  gCalls.push_back(callOf("update", ref, size, stage));
  return 1;
}
int32_t recordSelectBgra(const STextureRef* ref, int32_t size, const uint32_t*, int32_t, int32_t stage) {
  gCalls.push_back(callOf("selectBGRA", ref, size, stage));
  return 1;
}
int32_t recordUpdateBgra(const STextureRef* ref, int32_t size, const uint32_t*, int32_t, int32_t stage) {
  gCalls.push_back(callOf("updateBGRA", ref, size, stage));
  return 1;
}
int32_t recordReset() {
  gCalls.push_back({"reset", 0, "", 0, 0});
  return 1;
}

// A cache over a temporary "art" folder, on a 32-bit software screen.
class TextureCache : public ::testing::Test {
 protected:
  // folder is built from dir.path(), so dir must stay declared before it; members are constructed
  // in declaration order and destroyed in reverse. The file written here makes "art" exist before
  // writeTga saves a picture into it.
  TextureCache() : folder(dir.path()) { dir.write("art/readme.txt", "fixtures"); }

  void SetUp() override {
    savedBpp = gScreenBpp;
    std::memcpy(savedFormat, formatVariables(), sizeof savedFormat);
    useScreenFormat32();
    // The cache is made with no driver active; a test that wants driver calls installs its
    // recorders first and then sets this to 1.
    gDriverActive = 0;
    gCalls.clear();
    initTexture(kTextureCacheSlots);
  }

  void TearDown() override {
    // The cache goes first, while the driver table still holds whatever the test installed; the
    // table is emptied only afterwards.
    killTexture();
    gDriverActive = 0;
    gDriverTable = {};
    // Tests point this at a local variable of their own, so it must not survive the test body.
    gSituationDefaultPalette = nullptr;
    gScreenBpp = savedBpp;
    std::memcpy(formatVariables(), savedFormat, sizeof savedFormat);
  }

  static int32_t* formatVariables() {
    static int32_t* vars[9] = {&gRedShift,  &gRedScale,  &gRedLoss,   &gGreenShift, &gGreenScale,
                               &gGreenLoss, &gBlueShift, &gBlueScale, &gBlueLoss};
    static int32_t copy[9];
    for (int i = 0; i < 9; ++i) copy[i] = *vars[i];
    return copy;
  }

  // Sets a shift and a scale for each channel and leaves the three loss variables alone. A channel
  // is divided by its scale and then shifted: green 55 with scale 4 and shift 5 gives 13 << 5 =
  // 416.
  static void setFormat(int bpp, int rs, int rscale, int gs, int gscale, int bs, int bscale) {
    gScreenBpp = bpp;
    gRedShift = rs, gRedScale = rscale, gGreenShift = gs, gGreenScale = gscale, gBlueShift = bs, gBlueScale = bscale;
  }
  static void useScreenFormat32() { setFormat(32, 16, 1, 8, 1, 0, 1); }

  // An 8-bit raw texture: indices i * 7 + j, its ramp palette and optionally an opacity plane.
  void writeRaw8(const std::string& name, int side, bool withPalette = true, bool withOpacity = false) {
    std::string pixels(size_t(side) * side, '\0');
    // Byte i is i * 7 + 3 modulo 256: texel 1 is 10, and texel 37 is 262 - 256 = 6. Tests
    // recompute this formula to check what was loaded, so changing it breaks their expected
    // values.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = char(i * 7 + 3);
    dir.write("art/" + name + ".RAW", pixels);
    // Without an .ACT file the same bytes are read as 32-bit texels, unless the default palette is
    // asked for; this flag therefore decides the depth and the side the cache will report.
    if (withPalette) dir.write("art/" + name + ".ACT", rampPalette());
    if (withOpacity) dir.write("art/" + name + ".OPA", std::string(size_t(side) * side, char(0x80)));
  }

  // Returns void because the ASSERT macros need it; a failed ASSERT leaves only this helper, not
  // the test that called it. At depth 8 argb is ignored and each texel is index 5, with entry 5
  // set to (10, 20, 30).
  void writeTga(const std::string& name, int width, int height, int depth, uint32_t argb) {
    CImageFile image;
    image.setFile("art", name.c_str());
    ASSERT_EQ(image.create(width, height, depth, depth == 32), 1);
    if (depth == 32) {
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) image.setPixel(x, y, argb);
    } else {
      // Fills by pitch rather than width, so any padding at the end of a row is covered too.
      std::memset(image.pixels, 5, size_t(image.pitch) * height);
      image.palette[5][0] = 10, image.palette[5][1] = 20, image.palette[5][2] = 30;
    }
    char error[256] = {};
    ASSERT_EQ(image.save(error, sizeof error), 1) << error;
  }

  // There is no range check here, so the index must come from a load that succeeded.
  const STextureSlot& slot(int index) const { return gTextureCache->slots[index]; }

  // Loads a reference on stage 0 and returns its slot.
  int loadOn0(STextureRef& ref) {
    // loadTexture writes the slot it used back into the reference. A texture that cannot be loaded
    // ends the program, so for a name that is not empty the handle returned is a usable one.
    loadTexture(ref, 0);
    return ref.handle;
  }

  TempDir dir;
  ScopedCurrentFolder folder;
  int32_t savedBpp = 0;
  int32_t savedFormat[9] = {};
};

TEST_F(TextureCache, RawSizeAndDepthFollowFromLengthAndPalette) {
  struct Case {
    const char* name;
    int side;      // texels a side of the file as written
    bool palette;  // an .ACT beside it
    int32_t size;  // expected texture side
    bool bgra;     // expected 32-bit texels
  };
  const Case cases[] = {
      {"PAL32", 32, true, 32, false},
      {"PAL256", 256, true, 256, false},
      {"BGRA128", 128, false, 64, true},   // 16384 bytes without palette: 64 x 64 x 4
      {"BGRA256", 256, false, 128, true},  // 65536 bytes without palette: 128 x 128 x 4
  };
  // PAL256 and BGRA256 have the same 65536 bytes. With a palette that is 256 x 256 indices;
  // without one it is 65536 / 4 = 16384 texels, a side of 128.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeRaw8(c.name, c.side, c.palette);
    // The reference says ".raw" while the file on disk ends in ".RAW", so opening must not depend
    // on case.
    STextureRef ref = makeRef((std::string(c.name) + ".raw").c_str());
    const int index = loadOn0(ref);
    ASSERT_GE(index, 0);
    EXPECT_EQ(slot(index).size, c.size);
    // A slot holds either 32-bit texels or 8-bit pixels, and the other pointer is null.
    EXPECT_EQ(slot(index).texels != nullptr, c.bgra);
    EXPECT_EQ(slot(index).pixels != nullptr, !c.bgra);
    EXPECT_EQ(gTextureIsBgra, c.bgra ? 1 : 0);
    EXPECT_EQ(gTextureSize, c.size);
    if (c.bgra)
      EXPECT_EQ(slot(index).hasAlpha, 1);
    else
      EXPECT_EQ(slot(index).pixels[1], uint8_t(10));
  }
}

// An .OPA file of one byte per texel becomes the slot's opacity plane. The current texture globals
// are the slot's own pointers, not copies, so they are good only as long as the slot keeps its
// blocks.
TEST_F(TextureCache, PaletteAndOpacityPlaneAreRead) {
  writeRaw8("SEE", 64, true, true);
  STextureRef ref = makeRef("SEE.RAW");
  const int index = loadOn0(ref);
  ASSERT_NE(slot(index).opacity, nullptr);
  EXPECT_EQ(slot(index).opacity[100], 0x80);
  EXPECT_EQ(slot(index).palette[3 * 7], 7);
  EXPECT_EQ(slot(index).palette[3 * 7 + 1], 248);
  EXPECT_EQ(gTextureOpacity, slot(index).opacity);
  EXPECT_EQ(gTexturePalette, slot(index).palette);
}

TEST_F(TextureCache, DefaultPaletteOnlyWhileTheSituationAsksForIt) {
  writeRaw8("OLD", 64, false);
  dir.write("art/default.act", rampPalette());
  int32_t flag = 1;
  // The cache looks at the flag through this pointer, so changing the local variable is enough to
  // switch the behaviour.
  gSituationDefaultPalette = &flag;
  STextureRef withFlag = makeRef("OLD.RAW");
  int index = loadOn0(withFlag);
  EXPECT_EQ(slot(index).size, 64);
  EXPECT_NE(slot(index).palette, nullptr);

  // Without the reset the second load would find OLD.RAW by name and never read the file again.
  resetTextureCache();
  flag = 0;
  STextureRef without = makeRef("OLD.RAW");
  index = loadOn0(without);
  // The 4096 bytes are now 32-bit texels: 4096 / 4 = 1024, which is 32 x 32.
  EXPECT_EQ(slot(index).size, 32);
  EXPECT_NE(slot(index).texels, nullptr);
}

TEST_F(TextureCache, TheDefaultPaletteServesEveryRawSizeFrom32To256) {
  dir.write("art/default.act", rampPalette());
  int32_t flag = 1;
  gSituationDefaultPalette = &flag;
  for (int side : {32, 64, 128, 256}) {
    SCOPED_TRACE(side);
    const std::string name = "SIDE" + std::to_string(side);
    writeRaw8(name, side, false);
    STextureRef ref = makeRef((name + ".RAW").c_str());
    const int index = loadOn0(ref);
    EXPECT_EQ(slot(index).size, side);
    ASSERT_NE(slot(index).palette, nullptr);
    EXPECT_EQ(slot(index).palette[3 * 7], 7);  // the ramp of default.act
  }
  // flag is about to go out of scope, so the pointer to it is dropped here.
  gSituationDefaultPalette = nullptr;
}

TEST_F(TextureCache, LoadFailuresGiveTheirReasons) {
  // 1000 bytes make no allowed square, either as one byte per texel or as four. ODD has a palette
  // and ODD32 has none, so both readings are tried.
  dir.write("art/ODD.RAW", std::string(1000, 'x'));
  dir.write("art/ODD.ACT", rampPalette());
  dir.write("art/ODD32.RAW", std::string(1000, 'x'));
  writeTga("wide.tga", 64, 32, 32, 0xFF102030);
  writeTga("small.tga", 16, 16, 32, 0xFF102030);
  writeTga("odd.tga", 48, 48, 8, 0);
  // An empty picture: a true-colour TGA header of 0 x 2 pixels and nothing after it.
  dir.write("art/empty.tga", std::string("\0\0\x02\0\0\0\0\0\0\0\0\0\0\0\x02\0\x18\0", 18));
  const struct {
    const char* name;
    const char* reason;
  } cases[] = {
      {"NONE.RAW", "File not found"},
      {"ODD.RAW", "Bad file length: 1000"},
      {"ODD32.RAW", "Bad file length: 1000"},
      {"wide.tga", "Invalid dimensions: 64x32"},
      {"small.tga", "Invalid dimensions: 16x16"},
      {"odd.tga", "Invalid dimensions: 48x48"},
      {"empty.tga", "Invalid dimensions: 0x2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = getTextureCount();
    // Calls load directly, because loadTexture would end the program on the same failure. load
    // returns -1 and leaves the reason in gTextureFailReason.
    EXPECT_EQ(gTextureCache->load(c.name), -1);
    EXPECT_STREQ(gTextureFailReason, c.reason);
    EXPECT_EQ(getTextureCount(), before + 1);  // the slot was taken before reading, and stays empty
    EXPECT_EQ(gTextureCache->find(-1, c.name), -1);
  }
}

// For a picture file the alpha flag follows the pixels: both TGAs are 32 bits deep, but the one
// whose alpha is 0xFF has hasAlpha 0 and the one with 0x80 has 1. An 8-bit picture keeps its
// indices and palette.
TEST_F(TextureCache, ImageFilesLoadAtBothDepths) {
  writeTga("solid.tga", 64, 64, 32, 0xFF102030);
  writeTga("glass.tga", 32, 32, 32, 0x80102030);
  writeTga("indexed.tga", 128, 128, 8, 0);
  STextureRef solid = makeRef("solid.tga"), glass = makeRef("glass.tga"), indexed = makeRef("indexed.tga");
  int s = loadOn0(solid), g = loadOn0(glass), i = loadOn0(indexed);
  ASSERT_NE(slot(s).texels, nullptr);
  EXPECT_EQ(slot(s).texels[5], 0xFF102030u);
  EXPECT_EQ(slot(s).hasAlpha, 0);
  EXPECT_EQ(slot(g).hasAlpha, 1);
  ASSERT_NE(slot(i).pixels, nullptr);
  EXPECT_EQ(slot(i).size, 128);
  EXPECT_EQ(slot(i).pixels[77], 5);
  // Byte 15 is the first channel of entry 5, since 5 * 3 = 15.
  EXPECT_EQ(slot(i).palette[15], 10);
}

TEST_F(TextureCache, FindUsesTheHintThenSearchesWithoutRegardToCase) {
  writeRaw8("A", 32);
  writeRaw8("B", 32);
  STextureRef a = makeRef("A.RAW"), b = makeRef("B.RAW");
  const int ia = loadOn0(a), ib = loadOn0(b);
  // The hint is checked against the name before the search. It can be any integer, so it has to be
  // range-checked before it is used as an index.
  EXPECT_EQ(gTextureCache->find(ib, "b.raw"), ib);
  EXPECT_EQ(gTextureCache->find(ib, "a.Raw"), ia);  // wrong hint: found by the search
  EXPECT_EQ(gTextureCache->find(-5, "A.RAW"), ia);  // hint out of range
  EXPECT_EQ(gTextureCache->find(100000, "A.RAW"), ia);
  EXPECT_EQ(gTextureCache->find(ia, "C.RAW"), -1);

  // A reference with a stale handle is mended by the search, without a new load.
  STextureRef stale = makeRef("a.raw", ib);
  const int count = getTextureCount();
  // The handle names B's slot while the name is A's. The name wins, the handle is corrected, and
  // the unchanged count shows that no slot was taken.
  loadTexture(stale, 0);
  EXPECT_EQ(stale.handle, ia);
  EXPECT_EQ(getTextureCount(), count);
}

TEST_F(TextureCache, EmptyNameSelectsNothing) {
  writeRaw8("A", 32);
  STextureRef a = makeRef("A.RAW");
  loadOn0(a);
  uint8_t* texels = gTextureTexels;
  const uint32_t counter = gTextureCache->selectCounter;
  // The handle 77 is out of range for the one texture loaded; it stays untouched because an empty
  // name ends the call before any lookup.
  STextureRef none = makeRef("", 77);
  loadTexture(none, 0);
  EXPECT_EQ(none.handle, 77);
  EXPECT_EQ(gTextureTexels, texels);
  EXPECT_EQ(gTextureCache->selectCounter, counter);
}

TEST_F(TextureCache, CallerIndicesOutOfRangeChangeNothing) {
  writeRaw8("A", 32);
  STextureRef a = makeRef("A.RAW");
  loadOn0(a);
  const uint32_t counter = gTextureCache->selectCounter;
  const int count = getTextureCount();
  // -1 and kTextureStages are the values just outside the valid stages. A load there is dropped,
  // and asking for the current texture of such a stage gives an empty reference.
  for (int stage : {-1, kTextureStages, 1 << 20}) {
    STextureRef b = makeRef("A.RAW");
    loadTexture(b, stage);
    EXPECT_EQ(getCurrentTexture(stage).handle, 0);
    EXPECT_STREQ(getCurrentTexture(stage).name, "");
  }
  // count is the first slot not yet handed out: inside the array, but still refused. The name is
  // that of a cached texture, so only the handle can be the reason for the refusal.
  for (int handle : {-1, count, kTextureCacheSlots, 1 << 30}) {
    STextureRef bad = makeRef("A.RAW", handle);
    gTextureCache->select(bad, kTextureSelect, 0);
    gTextureCache->upload(bad);
  }
  EXPECT_EQ(gTextureCache->selectCounter, counter);
  EXPECT_EQ(getTextureCount(), count);
}

// Slots 0, 1 and 2 take A, B and C, and wrapped becomes 1 once the last slot is handed out. From
// then on a new texture replaces the one selected longest ago, so selecting A again makes B the
// victim for D.
TEST_F(TextureCache, FullCacheReplacesTheLeastRecentlySelected) {
  killTexture();
  initTexture(3);
  for (const char* n : {"A", "B", "C", "D"}) writeRaw8(n, 32);
  STextureRef a = makeRef("A.RAW"), b = makeRef("B.RAW"), c = makeRef("C.RAW"), d = makeRef("D.RAW");
  loadOn0(a);
  loadOn0(b);
  loadOn0(c);
  EXPECT_EQ(gTextureCache->wrapped, 1);
  EXPECT_EQ(getTextureCount(), 3);
  loadOn0(a);  // A is now the most recent; B the least
  loadOn0(d);
  EXPECT_EQ(d.handle, 1);
  EXPECT_EQ(isTextureCached(b), 0);
  EXPECT_EQ(isTextureCached(a), 1);
  // These queries must not count as use. If they did, C would become the most recent here and the
  // next load would evict another slot than 2.
  EXPECT_EQ(isTextureCached(c), 1);
  loadOn0(b);  // C is the least recent now
  EXPECT_EQ(b.handle, 2);
  EXPECT_EQ(isTextureCached(c), 0);
}

// With n = log2 of the side, the shifts are 24 - n and 24 - 2n, maskU is side - 1 and maskV is
// maskU * side. For 32 that is 19, 14, 31 and 31 * 32 = 992. The masks do not overlap and together
// cover each texel offset: 31 + 992 = 1023.
TEST_F(TextureCache, SelectSetsTheMappingParametersOfTheSize) {
  const struct {
    int size, shiftU, shiftV, maskU, maskV, log2;
  } cases[] = {
      {32, 19, 14, 31, 992, 5},         {64, 18, 12, 63, 4032, 6},    {128, 17, 10, 127, 16256, 7},
      {256, 16, 8, 255, 65280, 8},      {512, 15, 6, 511, 261632, 9}, {1024, 14, 4, 1023, 1047552, 10},
      {2048, 13, 2, 2047, 4192256, 11},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    STextureRef ref = makeRef(("mem" + std::to_string(c.size)).c_str());
    // createTexture takes over the blocks made with new[], so the test must not delete them. It
    // also selects the texture, which is why the globals can be checked without a load.
    createTexture(ref, c.size, new uint8_t[size_t(c.size) * c.size](), new uint8_t[768](), nullptr);
    EXPECT_EQ(gTextureSize, c.size);
    EXPECT_EQ(gTextureShiftU, c.shiftU);
    EXPECT_EQ(gTextureShiftV, c.shiftV);
    EXPECT_EQ(gTextureMaskU, c.maskU);
    EXPECT_EQ(gTextureMaskV, c.maskV);
    EXPECT_EQ(gTextureLog2, c.log2);
  }
}

TEST_F(TextureCache, ClearingLeavesNoCurrentTexture) {
  writeRaw8("A", 64);
  STextureRef a = makeRef("A.RAW");
  loadOn0(a);
  // After a reset the globals must no longer point into slots that were cleared. The shifts and
  // masks fall back to the values of a 256 texture, while the log2 is 0 and not the 8 that would
  // go with them.
  resetTextureCache();
  EXPECT_EQ(gTextureTexels, nullptr);
  EXPECT_EQ(gTextureOpacity, nullptr);
  EXPECT_EQ(gTextureShiftU, 16);
  EXPECT_EQ(gTextureMaskV, 65280);
  EXPECT_EQ(gTextureLog2, 0);
  EXPECT_EQ(getTextureCount(), 0);
  // The reference still holds its old handle, which no longer counts once the cache is empty.
  EXPECT_EQ(isTextureCached(a), 0);
}

TEST_F(TextureCache, PaletteBecomesScreenColoursForTheSoftwareRenderer) {
  writeRaw8("A", 32);
  STextureRef a = makeRef("A.RAW");
  loadOn0(a);                                     // 32 bits per pixel, shifts 16, 8, 0
  EXPECT_EQ(gTextureColors32[200], 0x00C83764u);  // (200, 55, 100)

  // The format changes before the reset, so the next load reads A anew under 5-6-5.
  setFormat(16, 11, 8, 5, 4, 0, 8);  // 5-6-5
  resetTextureCache();
  loadOn0(a);
  // The divisions drop their remainders: 25 << 11 is 51200, 13 << 5 is 416 and blue is 12, in all
  // 51628. The 32-bit table is expected to hold the same value in both formats.
  EXPECT_EQ(gTextureColors16[200], uint16_t((200 / 8) << 11 | (55 / 4) << 5 | (100 / 8)));
  EXPECT_EQ(gTextureColors32[200], 0x00C83764u);
}

TEST_F(TextureCache, CreatedTexturesReuseTheSlotOfTheirName) {
  STextureRef ref = makeRef("truck");
  createTexture(ref, 64, new uint8_t[64 * 64](), new uint8_t[768](), new uint8_t[64 * 64]());
  const int first = ref.handle;
  EXPECT_EQ(slot(first).fromMemory, 1);
  STextureRef again = makeRef("TRUCK");
  // The name matches without regard to case, so the new texture takes over the slot. The 8-bit
  // pixels must be gone afterwards, since the slot now holds 32-bit texels.
  createTextureBgra(again, 32, new uint32_t[32 * 32](), 1);
  EXPECT_EQ(again.handle, first);
  EXPECT_EQ(slot(first).size, 32);
  EXPECT_EQ(slot(first).pixels, nullptr);
  EXPECT_EQ(slot(first).hasAlpha, 1);
  EXPECT_EQ(gTextureIsBgra, 1);
  EXPECT_EQ(getTextureCount(), 1);

  // Bad sizes and empty names are refused (the blocks are freed, nothing is cached).
  STextureRef odd = makeRef("odd");
  // 48 is not a power of two. The call still takes ownership of the blocks, so a caller has
  // nothing to free after a refusal either.
  createTexture(odd, 48, new uint8_t[48 * 48](), new uint8_t[768](), nullptr);
  STextureRef unnamed = makeRef("");
  createTextureBgra(unnamed, 32, new uint32_t[32 * 32](), 0);
  EXPECT_EQ(getTextureCount(), 1);
}

TEST_F(TextureCache, CompactReferencesSelectLikeFullOnes) {
  writeRaw8("GRASS", 32);
  SCompactTextureRef compact = {kTextureRefKind, 0, "GRASS.RAW"};
  // The handle is written back into the compact reference itself, while the stage keeps a full
  // reference with the same kind, handle and name.
  loadTexture(compact, 1);
  ASSERT_GE(compact.handle, 0);
  EXPECT_EQ(isTextureCached(compact), 1);
  const STextureRef& current = getCurrentTexture(1);
  EXPECT_EQ(current.kind, kTextureRefKind);
  EXPECT_EQ(current.handle, compact.handle);
  EXPECT_STREQ(current.name, "GRASS.RAW");
}

TEST_F(TextureCache, DriverReceivesUploadsOfNewTexturesAndSelectsOfCachedOnes) {
  // The entries are filled before gDriverActive is set, because from then on the cache calls
  // through this table.
  gDriverTable.APIDLLselectTexture = recordSelect;
  gDriverTable.APIDLLupdateTexture = recordUpdate;
  gDriverTable.APIDLLselectTextureBGRA = recordSelectBgra;
  gDriverTable.APIDLLupdateTextureBGRA = recordUpdateBgra;
  gDriverTable.APIDLLresetTextureCache = recordReset;
  gDriverActive = 1;
  writeRaw8("PAL", 32);
  writeRaw8("TRUE", 64, false);
  STextureRef pal = makeRef("PAL.RAW"), bgra = makeRef("TRUE.RAW");
  // The first load of a texture goes out as an update, on whatever stage was asked for; a later
  // load of the cached texture is only a select. TRUE.RAW has no palette, so its 4096 bytes arrive
  // through the BGRA entries with size 32.
  loadTexture(pal, 2);
  loadTexture(pal, 0);
  loadTexture(bgra, 1);
  loadTexture(bgra, 1);
  // A reload makes two calls, both on stage 0: a select of the cached texture and then an update
  // with its data. That brings the total to six.
  reloadTexture(pal);
  ASSERT_EQ(gCalls.size(), 6u);
  const struct {
    const char* entry;
    int32_t handle, size, stage;
  } expected[] = {{"update", pal.handle, 32, 2},      {"select", pal.handle, 32, 0}, {"updateBGRA", bgra.handle, 32, 1},
                  {"selectBGRA", bgra.handle, 32, 1}, {"select", pal.handle, 32, 0}, {"update", pal.handle, 32, 0}};
  for (size_t i = 0; i < gCalls.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(gCalls[i].entry, expected[i].entry);
    EXPECT_EQ(gCalls[i].handle, expected[i].handle);
    EXPECT_EQ(gCalls[i].size, expected[i].size);
    EXPECT_EQ(gCalls[i].stage, expected[i].stage);
  }
  EXPECT_EQ(gCalls[0].name, "PAL.RAW");

  gCalls.clear();
  // Sends each cached texture to the driver again in slot order, one update apiece, without
  // selects.
  restoreTextureCache();
  ASSERT_EQ(gCalls.size(), 2u);
  EXPECT_EQ(gCalls[0].entry, "update");
  EXPECT_EQ(gCalls[1].entry, "updateBGRA");

  gCalls.clear();
  resetTextureCache();
  ASSERT_EQ(gCalls.size(), 1u);
  EXPECT_EQ(gCalls[0].entry, "reset");
}

// A flag of 0 means textures are halved, and the raw texture is then stored at twice its side, so
// that halving brings it back to its own size. With 2 it is stored as it is.
TEST_F(TextureCache, FullSizeCachingDoublesRawTexturesWhileTexturesAreHalved) {
  writeRaw8("SIGN", 64, true, true);
  // TearDown does not touch useAGPFlag, so the tests that change it save it and put it back
  // themselves.
  const int savedAgp = useAGPFlag;
  useAGPFlag = 0;
  STextureRef ref = {};
  cacheTextureAtFullSize(ref, "SIGN.RAW");
  EXPECT_STREQ(ref.name, "SIGN.RAW");
  const STextureSlot& big = slot(ref.handle);
  ASSERT_EQ(big.size, 128);
  ASSERT_NE(big.opacity, nullptr);
  // Each source texel fills a 2 x 2 block, so (0,0), (1,0), (0,1) and (1,1) agree. At y = 2, x =
  // 127 the source is row 1, column 63: texel 127, and 127 * 7 + 3 = 892, which is 124 as a byte.
  for (int y : {0, 1, 2, 127})
    for (int x : {0, 1, 2, 127}) EXPECT_EQ(big.pixels[y * 128 + x], uint8_t((y / 2 * 64 + x / 2) * 7 + 3));
  EXPECT_EQ(big.opacity[128 * 127 + 127], 0x80);

  useAGPFlag = 2;
  // The doubled copy is cached under the same name and would be found again, so the cache is
  // emptied first. That ends the use of big, which refers to a slot.
  resetTextureCache();
  STextureRef plain = {};
  cacheTextureAtFullSize(plain, "SIGN.RAW");
  EXPECT_EQ(slot(plain.handle).size, 64);
  useAGPFlag = savedAgp;
}

// While textures are halved, only a raw texture of 64, 128 or 256 texels a
// side (4096, 16384 or 65536 bytes) can be doubled: any other length, a
// missing file among them, stops the game; a picture file of another format
// is cached as it is.
TEST_F(TextureCache, FullSizeCachingStopsOnARawTextureOfAnotherLength) {
  writeRaw8("SMALL", 32);                             // 1024 bytes
  writeRaw8("HUGE", 512);                             // 262144 bytes
  dir.write("art/ODD.RAW", std::string(4097, '\1'));  // one byte past 64 x 64
  // ODD and EMPTY get a full palette, so that their length is the only thing that can be refused.
  dir.write("art/ODD.ACT", rampPalette());
  dir.write("art/EMPTY.RAW", "");
  dir.write("art/EMPTY.ACT", rampPalette());
  const int savedAgp = useAGPFlag;
  useAGPFlag = 0;
  for (const char* name : {"SMALL.RAW", "HUGE.RAW", "ODD.RAW", "EMPTY.RAW", "NONE.RAW"}) {
    SCOPED_TRACE(name);
    // The child process ends with code 1 and the parent's cache is untouched, so the next name
    // starts from the same state.
    EXPECT_EXIT(
        {
          STextureRef ref = {};
          cacheTextureAtFullSize(ref, name);
        },
        ::testing::ExitedWithCode(1),
        std::string("cacheTextureAtFullSize - ") + name + " is not a 64, 128, or 256 texture");
  }
  writeTga("PICTURE.tga", 32, 32, 32, 0xFF102030u);
  STextureRef picture = {};
  cacheTextureAtFullSize(picture, "PICTURE.tga");
  EXPECT_STREQ(picture.name, "PICTURE.tga");
  EXPECT_EQ(slot(picture.handle).size, 32);
  useAGPFlag = savedAgp;
}

// An archive record that promises the full 4096 bytes of "CUT.RAW" while
// the file holds fewer: its length is known but its pixels cannot be read.
int claimFullLength(SFileInfo* info) {
  // The real lookup runs first, so a file that does not exist is still reported as missing. Only
  // the size is changed, and only when the part after the last backslash is exactly CUT.RAW.
  if (!getDiskFileInfo(info)) return 0;
  const char* base = std::strrchr(info->name, '\\');
  if (std::strcmp(base ? base + 1 : info->name, "CUT.RAW") == 0) info->size = 4096;
  return 1;
}

// While textures are halved, a raw texture of a doubling size must bring its
// palette and its pixels: a missing or short file stops the game.
TEST_F(TextureCache, FullSizeCachingStopsWhenARawTexturesFilesCannotBeRead) {
  writeRaw8("NOPAL", 64, false);
  writeRaw8("SHORTPAL", 128, true);
  // Replaces the full palette that writeRaw8 has just written, so this line must come after it:
  // 100 bytes are left where 768 are needed.
  dir.write("art/SHORTPAL.ACT", std::string(100, '\0'));
  // The file holds 16 x 16 = 256 bytes, but the hook reports 4096, a length that may be doubled.
  // The length check passes and the read of the pixels fails.
  writeRaw8("CUT", 16, true);
  const int savedAgp = useAGPFlag;
  useAGPFlag = 0;
  const struct {
    const char* name;
    const char* message;
  } cases[] = {
      {"NOPAL.RAW", "cacheTextureAtFullSize - Can't open NOPAL.ACT"},
      {"SHORTPAL.RAW", "cacheTextureAtFullSize - Can't open SHORTPAL.ACT"},
      {"CUT.RAW", "cacheTextureAtFullSize - Can't open texture CUT.RAW, but for some reason, I got it's length"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The hook is added inside the child process, so it never reaches the parent and the plain
    // load at the end sees true file lengths.
    EXPECT_EXIT(
        {
          addGetFileInfoHook(claimFullLength);
          STextureRef ref = {};
          cacheTextureAtFullSize(ref, c.name);
        },
        ::testing::ExitedWithCode(1), c.message);
  }
  // With full-size textures the same palette-less file is an ordinary 32-bit texture.
  useAGPFlag = 2;
  STextureRef plain = {};
  cacheTextureAtFullSize(plain, "NOPAL.RAW");
  EXPECT_EQ(slot(plain.handle).size, 32);
  useAGPFlag = savedAgp;
}

// In each pair the first number counts textures without alpha, here A and B, and the second those
// with alpha, here C. A is selected twice and B once, which gives 3 hits but 2 unique ones.
TEST_F(TextureCache, ReportCountsTexturesAndSelectsBySize) {
  writeRaw8("A", 64);
  writeRaw8("B", 64);
  writeRaw8("C", 128, false);  // 64 x 64 texels with alpha
  STextureRef a = makeRef("A.RAW"), b = makeRef("B.RAW"), c = makeRef("C.RAW");
  loadOn0(a);
  loadOn0(a);
  loadOn0(b);
  loadOn0(c);
  char text[512];
  reportTextureUsage(text, sizeof text);
  EXPECT_STREQ(text,
               "Total (o,t) 64:    2,   1 128:    0,   0 256:    0,   0 512:    0,   0 1024:   0,   0\n"
               "Max Hits    64:    3,   1 128:    0,   0 256:    0,   0 512:    0,   0 1024:   0,   0\n"
               "Unique Hits 64:    2,   1 128:    0,   0 256:    0,   0 512:    0,   0 1024:   0,   0\n");
  // The report starts the hit counts again, so one more select of A shows as 1 hit and not as 4.
  loadOn0(a);
  reportTextureUsage(text, sizeof text);
  EXPECT_NE(std::string(text).find("Max Hits    64:    1,   0"), std::string::npos) << text;
  EXPECT_NE(std::string(text).find("Unique Hits 64:    1,   0"), std::string::npos) << text;
}

TEST_F(TextureCache, IterationVisitsEveryCachedTextureThenEnds) {
  writeRaw8("A", 32);
  writeRaw8("B", 32);
  STextureRef a = makeRef("A.RAW"), b = makeRef("B.RAW");
  loadOn0(a);
  loadOn0(b);
  STextureRef it = {};
  std::vector<std::string> names;
  for (int more = firstCachedTexture(it); more; more = nextCachedTexture(it)) names.push_back(it.name);
  EXPECT_EQ(names, (std::vector<std::string>{"A.RAW", "B.RAW"}));
  // The end is marked in the reference itself by a handle far beyond any slot and an empty name,
  // so asking for the next one again still returns 0.
  EXPECT_EQ(it.handle, 0x7ffffff0);
  EXPECT_STREQ(it.name, "");
  EXPECT_EQ(nextCachedTexture(it), 0);
}

TEST_F(TextureCache, ListWritesNamesBySizeAndTheMemoryTotal) {
  writeRaw8("A", 32, true, true);
  STextureRef a = makeRef("A.RAW");
  loadOn0(a);
  char buffer[256] = {};
  FILE* out = fmemopen(buffer, sizeof buffer, "w");
  ASSERT_NE(out, nullptr);
  // A size lists the textures of that side, while 0 writes the memory total: 1024 pixels + 1024
  // opacity bytes + 768 palette bytes = 2816.
  gTextureCache->list(out, 32);
  gTextureCache->list(out, 0);
  // Closing flushes the stream into the buffer, so the text can be compared only after it.
  std::fclose(out);
  EXPECT_STREQ(buffer, "1 32x32 textures\nA.RAW\nTotal system mem usage : 2816 bytes\n");
}

TEST_F(TextureCache, CheckerTextureHasItsPattern) {
  STextureRef ref = makeRef("checker");
  makeCheckerTexture(ref);
  const STextureSlot& s = slot(ref.handle);
  ASSERT_EQ(s.size, 64);
  // The squares are 4 texels wide: columns 0 to 3 of row 0 are index 254, column 4 starts index
  // 255, and moving down 4 rows as well returns to 254.
  EXPECT_EQ(s.pixels[0 * 64 + 3], 254);
  EXPECT_EQ(s.pixels[0 * 64 + 4], 255);
  EXPECT_EQ(s.pixels[4 * 64 + 4], 254);
  EXPECT_EQ(s.palette[254 * 3 + 1], 255);
  EXPECT_EQ(s.palette[255 * 3], 255);
  EXPECT_EQ(s.palette[255 * 3 + 2], 255);
  EXPECT_EQ(s.palette[3 * 3], 0);
}

using TextureCacheDeathTest = TextureCache;

// googletest runs suites whose names end in DeathTest ahead of the others, which is what the
// second name for the fixture is for.
TEST_F(TextureCacheDeathTest, HandingOutTheLastSlotOfAFrozenCacheIsFatalAndAResetUnfreezes) {
  killTexture();
  initTexture(2);
  for (const char* n : {"A", "B", "C"}) writeRaw8(n, 32);
  freezeTextureCache();
  STextureRef a = makeRef("A.RAW"), b = makeRef("B.RAW"), c = makeRef("C.RAW");
  // A takes slot 0 of two, which a frozen cache allows. The load of B happens in the child process
  // only, so here the cache still holds just A.
  loadOn0(a);
  // B would fit, but it takes the last free slot of a frozen cache.
  EXPECT_EXIT(loadOn0(b), ::testing::ExitedWithCode(1),
              "CTextureCache::findFreeSlot - Cache has wrapped, but is supposed to be frozen");

  // A reset unfreezes: the cache fills and then evicts the least recent texture.
  resetTextureCache();
  loadOn0(a);
  loadOn0(b);
  EXPECT_EQ(gTextureCache->wrapped, 1);
  // Both slots are in use and A was selected before B, so C takes slot 0 and A is no longer
  // cached.
  loadOn0(c);
  EXPECT_EQ(c.handle, a.handle);
  EXPECT_EQ(isTextureCached(a), 0);
  EXPECT_EQ(isTextureCached(b), 1);
}

TEST_F(TextureCacheDeathTest, OverlongNamesAndForeignHandlesAreFatal) {
  // 64 characters are the first length that no longer fits a field of 64 bytes with its closing
  // zero. load gets the string directly, since makeRef would cut it to 63.
  const std::string longName(64, 'n');
  EXPECT_EXIT(gTextureCache->load(longName.c_str()), testing::ExitedWithCode(1), "Texture name is too big");
  // Nothing has been loaded, so handle 5 names no slot in use; the message shows the handle and
  // the name.
  STextureRef ref = makeRef("X", 5);
  EXPECT_EXIT(gTextureCache->selectTextureByHandle(ref, 0), testing::ExitedWithCode(1),
              "selectTextureByHandle - Out of range : 5,X");
}

// A texture that cannot be loaded stops the program: the debug line names it
// and the reason, the report gives both and the texture module.
TEST_F(TextureCacheDeathTest, ATextureThatCannotBeLoadedStopsTheProgram) {
  dir.write("art/ODD.RAW", std::string(1000, 'x'));
  dir.write("art/ODD.ACT", rampPalette());
  writeTga("wide.tga", 64, 32, 32, 0xFF102030);
  const struct {
    const char* name;
    const char* reason;
  } cases[] = {
      {"GONE.RAW", "File not found"},
      {"ODD.RAW", "Bad file length: 1000"},
      {"wide.tga", "Invalid dimensions: 64x32"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    STextureRef ref = makeRef(c.name);
    const std::string line = std::string("TEXTURE FAIL: ") + c.name + " " + c.reason + "\n";
    const std::string report = std::string("Can't load texture ") + c.name + ": " + c.reason + "\n\nFile: texture\n";
    // Plain substrings are matched, not a pattern, so dots and line breaks in the messages count
    // literally. Both texts must appear in the error output of the same run.
    EXPECT_EXIT(loadTexture(ref, 0), testing::ExitedWithCode(1),
                testing::AllOf(testing::HasSubstr(line), testing::HasSubstr(report)));
  }
}

// A name field that fills its 64 bytes without an end is a name of 64
// characters or more: the report shows the field's 64.
TEST_F(TextureCacheDeathTest, ANameThatFillsItsFieldStopsTheProgram) {
  STextureRef ref = makeRef("");
  // Overwrites the closing zero that makeRef leaves, so reading the name must stop at the end of
  // the field and not look for a zero beyond it.
  std::memset(ref.name, 'Q', sizeof ref.name);
  EXPECT_EXIT(loadTexture(ref, 0), testing::ExitedWithCode(1),
              testing::HasSubstr("Texture name is too big : " + std::string(64, 'Q') + "\n\nFile: texture\n"));
}

}  // namespace
