/*
 * Checks how the terrain gets from its files to the tile grid: heights, texture indices, shadow
 * entries and the shadow bit map. The fixture writes a small valid level into a temporary folder,
 * and the tests overwrite or add files before loading again and reading tiles back. Other tests
 * skip the files: they set corner heights directly to check the refinement to sixteen samples per
 * tile, or pass a terrain block through a memory stream. The rest cover texture names, view
 * ranges, start-up and the colour map. The terrain, weather and situation are globals, so the
 * fixture sets them before each test and resets them after.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/config/settings.h"
#include "foundation/io/streams.h"
#include "foundation/system/text_format.h"
#include "gfx2d/image_file.h"
#include "render/texture_list.h"
#include "world/ground.h"
#include "world/weather.h"
#include "world_test_support.h"

namespace {

using ::testing::ExitedWithCode;

// One entry per tile of the square ground, 65536 in all. A byte file has this size and a word file
// twice that, 131072. The cast makes the product a size_t like the file sizes it is compared with.
constexpr size_t kTiles = size_t(kGroundTiles) * kGroundTiles;

// A level's terrain files in a temporary "data" folder, the terrain started.
class GroundFiles : public ::testing::Test {
 protected:
  // Starts from version 3, weather 0 and shadows on. The indices x % 3 stay within the three
  // listed textures, so a plain load replaces none. No .sdw or .rtd file is written here; tests
  // that need one add it.
  GroundFiles() {
    gGround->init();
    savedShadowFlag = groundShadowFlag;
    groundShadowFlag = 1;
    gWeather.type = 0;
    gSituation.version = 3;
    gSituation.baseName[0] = 0;
    folder.writeTextureList("level.tex", {100, 200, 300});
    folder.write("level.raw", rampHeights());
    folder.write("level.clr", tileWords([](int x, int) { return x % 3; }));
  }
  // The body runs before the members are destroyed, so the terrain is killed while its folder
  // still exists.
  ~GroundFiles() override {
    groundShadowFlag = savedShadowFlag;
    gWeather.type = 0;
    gSituation.version = 0;
    gSituation.baseName[0] = 0;
    gGround->kill();
  }

  // Loads and returns the error text ("" on success).
  static std::string load(const char* name) {
    // Goes through tryLoad, which hands the error back as text, whereas load ends the process.
    char error[256] = "";
    return gGround->tryLoad(name, error, sizeof error) ? "" : error;
  }
  static const SGroundTile& tile(int x, int z) { return gGround->tileAt(x, z); }

  TerrainFolder folder;
  int savedShadowFlag;
};

// Words are taken as they are and bytes are multiplied by 64, so byte 3 becomes 192. Tiles are
// stored row by row, x running fastest: i % 256 below is the tile's x, and tile (255, 7) gets 255
// x 64 whatever its z.
TEST_F(GroundFiles, HeightsComeInWordsOrBytes) {
  ASSERT_EQ(load("level.raw"), "");
  EXPECT_EQ(tile(0, 0).heights[0], 1024);
  EXPECT_EQ(tile(255, 9).heights[0], 1024 + 64 * 255);
  std::vector<uint8_t> bytes(kTiles);
  for (size_t i = 0; i < kTiles; ++i) bytes[i] = uint8_t(i % 256);
  folder.write("level.raw", bytes);
  ASSERT_EQ(load("level.raw"), "");
  EXPECT_EQ(tile(3, 0).heights[0], 3 * 64);
  EXPECT_EQ(tile(255, 7).heights[0], 255 * 64);

  struct Case {
    size_t size;
    const char* why;
  };
  for (const Case& c : {Case{0, "empty"}, Case{kTiles - 1, "a byte short"}}) {
    SCOPED_TRACE(c.why);
    folder.write("level.raw", std::vector<uint8_t>(c.size));
    EXPECT_EQ(load("level.raw"), "CGround::load - level.raw is " + std::to_string(c.size) + " bytes, not 131072 or 65536");
  }
  // Any other size that holds a byte per tile is read a byte per tile; the
  // surplus is not used.
  for (const Case& c : {Case{kTiles + 100, "a hundred bytes long"}, Case{kTiles * 2 + 1, "a byte longer than words"}}) {
    SCOPED_TRACE(c.why);
    // Marks the first and the last byte that belong to a tile; the filler 9 shows up as 576. Size
    // 131073 is one byte off the word size, so it falls back to bytes, and tile (255, 255) comes
    // from byte 65535.
    std::vector<uint8_t> longer(c.size, 9);
    longer[0] = 3;
    longer[kTiles - 1] = 200;
    folder.write("level.raw", longer);
    ASSERT_EQ(load("level.raw"), "");
    EXPECT_EQ(tile(0, 0).heights[0], 192);
    EXPECT_EQ(tile(1, 0).heights[0], 9 * 64);
    EXPECT_EQ(tile(255, 255).heights[0], 200 * 64);
  }
  EXPECT_EQ(load("missing.raw"), "CGround::load - Can't open raw file");
  EXPECT_EQ(load("nodot"), "eopen - ext not found!");
  // The threadsafe style runs the test binary afresh for the child process, so the fixture's
  // set-up is repeated there before the statement that must exit.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(gGround->load("missing.raw"), ExitedWithCode(1), "CGround::load - Can't open raw file");
}

TEST_F(GroundFiles, DerivedNamesReplaceEverythingAfterTheFirstDot) {
  // Every derived name drops the text from the first ".": the heights, the
  // texture list, the indices, the shadow map and the level's base name.
  folder.write("level.raw", tileWords([](int, int) { return 777; }));
  // Index 2 is valid only if the three-entry level.tex was found, so the missing report further
  // down also proves which texture list was used.
  folder.write("level.clr", tileWords([](int x, int) { return x == 0 ? 2 : 1; }));
  std::vector<uint8_t> bits(kShadowMapBytes, 0);
  bits[0] = 0xFF;
  folder.write("level.rtd", bits);
  testing::internal::CaptureStderr();
  ASSERT_EQ(load("level.old.raw"), "");
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("invalid ground indices"), std::string::npos);
  EXPECT_EQ(tile(5, 5).heights[0], 777);  // from level.raw
  EXPECT_EQ(tile(0, 0).texture, 2);       // level.tex holds three textures
  EXPECT_EQ(gGroundShadowMap[0], 0xFF);   // from level.rtd
  EXPECT_STREQ(gGroundBaseName, "level");
  // With level.clr gone the same load must fail, which confirms that the indices came from that
  // name.
  std::remove((folder.dir.path() + "/data/level.clr").c_str());
  EXPECT_EQ(load("level.old.raw"), "CGround::load - Can't open clr file");
}

TEST_F(GroundFiles, TextureIndicesBeyondTheListAreReplaced) {
  // With three textures, 5 is out of range and 2 is in range. The 0x3000 bits on both do not count
  // against the index: 0x3005 becomes 0, while 0x3002 stays whole in version 2 and is reduced to 2
  // in version 3.
  folder.write("level.clr", tileWords([](int x, int z) { return x == 0 && z == 0 ? 0x3005 : x == 1 && z == 0 ? 0x3002 : 1; }));
  struct Case {
    int version;
    uint16_t kept;
  };
  for (const Case& c : {Case{2, 0x3002}, Case{3, 2}}) {
    SCOPED_TRACE(c.version);
    gSituation.version = c.version;
    testing::internal::CaptureStderr();
    ASSERT_EQ(load("level.raw"), "");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("1 invalid ground indices detected and replaced"),
              std::string::npos);
    EXPECT_EQ(tile(0, 0).texture, 0);
    EXPECT_EQ(tile(1, 0).texture, c.kept);
    EXPECT_EQ(tile(2, 0).texture, 1);
  }
  // Unlike the heights, indices have no byte form, so one byte per tile is refused.
  folder.write("level.clr", std::vector<uint8_t>(kTiles));
  EXPECT_EQ(load("level.raw"), "CGround::load - level.clr is 65536 bytes, not 131072");
  // A longer file's first width x depth values are the indices.
  std::vector<uint8_t> longer = tileWords([](int x, int) { return x % 3; });
  longer.resize(longer.size() + 50, 0xFF);
  // Byte 2 is the low byte of tile (1, 0)'s word, so its index goes from 1 to 2.
  longer[2] = 2;
  folder.write("level.clr", longer);
  ASSERT_EQ(load("level.raw"), "");
  EXPECT_EQ(tile(1, 0).texture, 2);
  EXPECT_EQ(tile(255, 255).texture, 255 % 3);
}

TEST_F(GroundFiles, ShadowEntriesOnlyWithShadowsOnAndClearSkies) {
  // One column for each kind of entry: a texture index, the darkened mark, an index that is not
  // valid, and no shadow. The third fills one column of 256 rows, hence the 256 in the report; the
  // 0x8000 entries are not counted as invalid.
  folder.write("level.sdw", tileWords([](int x, int) { return x == 0 ? 2 : x == 1 ? 0x4000 : x == 2 ? 0x1234 : 0x8000; }));
  struct Case {
    int flag;
    int weather;
    bool read;
  };
  // Weather 0 and 1 let the file be read, 2 and 3 do not, and a cleared flag is enough to skip it.
  // A skipped file gives no report either.
  const Case cases[] = {{1, 0, true}, {1, 1, true}, {0, 0, false}, {1, 2, false}, {1, 3, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "flag " << c.flag << " weather " << c.weather);
    groundShadowFlag = c.flag;
    gWeather.type = c.weather;
    testing::internal::CaptureStderr();
    ASSERT_EQ(load("level.raw"), "");
    const std::string boxes = testing::internal::GetCapturedStderr();
    EXPECT_EQ(tile(0, 4).shadowTexture, c.read ? 2 : kNoShadowTexture);
    EXPECT_EQ(tile(1, 4).shadowTexture, c.read ? kDarkenedTile : kNoShadowTexture);
    EXPECT_EQ(tile(2, 4).shadowTexture, kNoShadowTexture);
    EXPECT_EQ(boxes.find("256 invalid ground shadow indices detected and removed") != std::string::npos, c.read);
  }
  // A shadow file too short for every tile counts as none.
  groundShadowFlag = 1;
  gWeather.type = 0;
  folder.write("level.sdw", std::vector<uint8_t>(100, 0));
  ASSERT_EQ(load("level.raw"), "");
  EXPECT_EQ(tile(0, 0).shadowTexture, kNoShadowTexture);
  // A longer one is read in the same layout; the surplus is not used.
  std::vector<uint8_t> longer = tileWords([](int x, int) { return x == 0 ? 2 : 0x8000; });
  longer.resize(longer.size() + 7, 0x11);
  folder.write("level.sdw", longer);
  ASSERT_EQ(load("level.raw"), "");
  EXPECT_EQ(tile(0, 4).shadowTexture, 2);
  EXPECT_EQ(tile(1, 4).shadowTexture, kNoShadowTexture);
}

TEST_F(GroundFiles, TheShadowBitMapIsItsFirst131072Bytes) {
  std::vector<uint8_t> bits(kShadowMapBytes, 0);
  bits[5] = 0x81;
  folder.write("level.rtd", bits);
  ASSERT_EQ(load("level.raw"), "");
  EXPECT_EQ(gGroundShadowMap[5], 0x81);
  // A longer file: its first 131072 bytes are the map.
  std::vector<uint8_t> longer = bits;
  // Marks the map's last byte, so that a read stopping early would show.
  longer[kShadowMapBytes - 1] = 0x42;
  longer.resize(kShadowMapBytes + 200, 0xEE);
  folder.write("level.rtd", longer);
  ASSERT_EQ(load("level.raw"), "");
  EXPECT_EQ(gGroundShadowMap[5], 0x81);
  EXPECT_EQ(gGroundShadowMap[kShadowMapBytes - 1], 0x42);
  // A shorter one: the map is cleared.
  bits.pop_back();
  // The file is one byte short but still holds 0x81 at byte 5, and so does the map from the load
  // before. Reading 0 therefore proves that the short file was not used and the old map was wiped.
  folder.write("level.rtd", bits);
  ASSERT_EQ(load("level.raw"), "");
  EXPECT_EQ(gGroundShadowMap[5], 0);
}

TEST_F(GroundFiles, PlanarRefinementFollowsTheTilesDiagonal) {
  // One raised corner: word 0 of tile (1, 1) at 400 raw, everything else 0.
  setCorners([](int x, int z) { return x == 1 && z == 1 ? 400 : 0; }, 2);
  // Tile (0, 0), same parity: split from its (0, 0) to its (1, 1) corner, so
  // sample (row i, column j) rises 100 for each step of the smaller of i and j.
  // Tile (1, 0), other parity: split from (2, 0) to (1, 1); the raised corner
  // is its (0, 1) corner.
  struct Case {
    int tileX, tileZ, row, column, expected;
  };
  // In tile (1, 0) a sample is 100 times the smaller of the row and 4 minus the column: (3, 3)
  // gives min(3, 1) = 1, so 100, and (2, 2) lies on the diagonal at 200.
  const Case cases[] = {
      {0, 0, 1, 1, 100}, {0, 0, 3, 2, 200}, {0, 0, 2, 3, 200}, {0, 0, 3, 3, 300}, {0, 0, 0, 3, 0},
      {1, 0, 2, 0, 200}, {1, 0, 2, 2, 200}, {1, 0, 3, 3, 100}, {1, 0, 1, 3, 100}, {1, 0, 3, 1, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "tile " << c.tileX << "," << c.tileZ << " sample " << c.row << "," << c.column);
    // A tile's sixteen samples are stored by row, with rows along z and columns along x.
    EXPECT_EQ(tile(c.tileX, c.tileZ).heights[c.row * 4 + c.column], c.expected);
  }
  // Quarter steps are truncated toward zero, on both sides of zero.
  setCorners([](int x, int z) { return x == 1 && z == 0 ? 1003 : 0; }, 1);
  // The value fixes both the rounding and the starting corner. Rounding -250.75 down to -251 would
  // give 250, and so would one step of 250 up from the zero corner.
  EXPECT_EQ(tile(0, 0).heights[1], 253);         // 1003 + 3 x (-1003 / 4 = -250)
  EXPECT_EQ(tile(0, 0).heights[3], 753);         // 1003 + 1 x -250
  EXPECT_EQ(tile(1, 0).heights[1], 1003 - 250);  // from the corner itself, down
  EXPECT_EQ(tile(1, 0).heights[0], 1003);        // word 0 is never recomputed
}

TEST_F(GroundFiles, RampsStayRampsAwayFromTheSeam) {
  for (int version : {1, 3}) {
    SCOPED_TRACE(version);
    setCorners([](int x, int) { return 1024 + 64 * x; }, version);
    // The spline for tile x reads tiles x - 1 to x + 2, so 1 and 253 are the outermost tiles whose
    // four points all lie within 0 to 255.
    for (int x : {1, 2, 100, 250, 253})
      for (int i = 0; i < 16; ++i) EXPECT_EQ(tile(x, 17).heights[i], 1024 + 64 * x + 16 * (i % 4)) << x << " " << i;
    // A rise of 32 per tile gives 8 per row, and i / 4 is the row. Along x it was 64 per tile, 16
    // per column.
    setCorners([](int, int z) { return 2000 + 32 * z; }, version);
    for (int z : {1, 128, 253})
      for (int i = 0; i < 16; ++i) EXPECT_EQ(tile(40, z).heights[i], 2000 + 32 * z + 8 * (i / 4)) << z << " " << i;
  }
}

TEST_F(GroundFiles, SplineRefinementUsesCatmullRomWeightsAndClamps) {
  // Along x the word-0 samples of tiles 9..12 are 0, 1000, 2000, 0.
  setCorners([](int x, int) { return x == 10 ? 1000 : x == 11 ? 2000 : 0; }, 3);
  // Spline results are rounded to the nearest whole number, not truncated like the planar steps:
  // 1687.5 becomes 1688 and 1960.9 becomes 1961.
  EXPECT_EQ(tile(10, 3).heights[1], 1320);  // 0.8671875 x 1000 + 0.2265625 x 2000 = 1320.3
  EXPECT_EQ(tile(10, 3).heights[2], 1688);  // 0.5625 x 3000 = 1687.5
  EXPECT_EQ(tile(10, 3).heights[3], 1961);  // 226.5625 + 1734.375
  EXPECT_EQ(tile(10, 3).heights[5], 1320);  // the second pass along the rows of word 4
  // Overshoots stay within 0 .. 65504.
  setCorners([](int x, int) { return x % 4 == 1 || x % 4 == 2 ? 65535 : 0; }, 3);
  EXPECT_EQ(tile(1, 0).heights[2], kMaxRefinedHeight);  // 0.5625 x 2 x 65535 would be 73727
  EXPECT_EQ(tile(3, 0).heights[2], 0);                  // -0.0625 x 2 x 65535 would be -8192
  setCorners([](int, int) { return 65535; }, 1);
  // The limit holds for planar refinement too, but word 0 is not refined and keeps its full 65535.
  EXPECT_EQ(tile(7, 7).heights[5], kMaxRefinedHeight);
  EXPECT_EQ(tile(7, 7).heights[0], 65535);
}

// Builds a block by hand: the lowest and highest height as little-endian 32-bit values, then a
// byte per tile for the height, then the texture bytes. The textures are two planes, first the low
// bytes of all tiles and then the high bytes.
std::vector<uint8_t> terrainBlock(int32_t low, int32_t high, const std::vector<uint8_t>& heights,
                                  const std::vector<uint8_t>& textures) {
  std::vector<uint8_t> block(8);
  writeLE32(&block[0], uint32_t(low));
  writeLE32(&block[4], uint32_t(high));
  block.insert(block.end(), heights.begin(), heights.end());
  block.insert(block.end(), textures.begin(), textures.end());
  return block;
}

TEST_F(GroundFiles, TheLightLevelBlockReadsBackWhatWasWritten) {
  copyText(gSituation.baseName, sizeof gSituation.baseName, "level");
  setCorners([](int x, int) { return 1024 + 64 * x; }, 3);
  for (int z = 0; z < kGroundTiles; ++z)
    for (int x = 0; x < kGroundTiles; ++x) gGround->tileAt(x, z).texture = uint16_t((x + z) % 3);
  // Leaves a shadow entry, a shadow bit and a cached tile key behind. The block carries none of
  // them, so reading it must reset them.
  gGround->tileAt(4, 4).shadowTexture = 2;
  gGroundShadowMap[9] = 0xFF;
  gGroundCaches.tileKeys[3] = 12;
  COutStreamMemory out;
  ASSERT_TRUE(gGround->writeTerrainBlock(&out));
  ASSERT_EQ(out.size(), int32_t(8 + 3 * kTiles));

  // Flattens the heights so that the ramp can only come back from the block. It survives the
  // squeeze into bytes exactly: the range is 64 x 255, so one byte step is 64.
  setCorners([](int, int) { return 0; }, 3);
  CInStreamMemory in;
  in.open(out.data(), out.size());
  char error[256] = "";
  ASSERT_TRUE(gGround->tryReadTerrainBlock(&in, error, sizeof error)) << error;
  for (int x : {0, 1, 128, 255}) EXPECT_EQ(tile(x, 30).heights[0], 1024 + 64 * x);
  EXPECT_EQ(tile(7, 1).texture, 2);
  EXPECT_EQ(tile(4, 4).shadowTexture, kNoShadowTexture);
  EXPECT_EQ(tile(100, 20).heights[1], 1024 + 64 * 100 + 16);  // refined again
  EXPECT_EQ(gGroundShadowMap[9], 0);
  EXPECT_EQ(gGroundCaches.tileKeys[3], -1);
}

TEST_F(GroundFiles, TheLightLevelBlockChecksItsValues) {
  copyText(gSituation.baseName, sizeof gSituation.baseName, "level");
  std::vector<uint8_t> heights(kTiles, 255), textures(2 * kTiles, 0);
  heights[1] = 0;
  heights[2] = 128;
  textures[0] = 3;              // index 3 of three textures
  textures[1] = 2;
  // The high bytes start at kTiles. 0xF0 has its low four bits clear, so tile 1 keeps index 2,
  // while 0x01 makes tile 2's index 256 + 1 = 257.
  textures[kTiles + 1] = 0xF0;  // only the low four bits count
  textures[2] = 1;
  textures[kTiles + 2] = 0x01;  // index 257
  struct Case {
    int32_t low, high;
    int expected[3];
  };
  // Height bytes 255, 0 and 128 spread over low to high, with the fraction cut off. Equal extremes
  // act as if low were one less: 4999 + 128 / 255 is cut to 4999.
  const Case cases[] = {
      {5000, 5000, {5000, 4999, 4999}},          // equal extremes: the writer's 255 is the value
      {-100, 70000, {65535, 0, 35087}},  // -100 + 70100 x 128 / 255          // clamped to the word
      {100, 355, {355, 100, 228}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.low << ".." << c.high);
    const std::vector<uint8_t> block = terrainBlock(c.low, c.high, heights, textures);
    CInStreamMemory in;
    in.open(block.data(), int32_t(block.size()));
    char error[256] = "";
    testing::internal::CaptureStderr();
    ASSERT_TRUE(gGround->tryReadTerrainBlock(&in, error, sizeof error)) << error;
    EXPECT_NE(testing::internal::GetCapturedStderr().find("2 invalid ground indices detected and replaced"),
              std::string::npos);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(tile(i, 0).heights[0], c.expected[i]) << i;
    EXPECT_EQ(tile(0, 0).texture, 0);
    EXPECT_EQ(tile(1, 0).texture, 2);
    EXPECT_EQ(tile(2, 0).texture, 0);
  }
  std::vector<uint8_t> cut = terrainBlock(0, 10, heights, textures);
  cut.resize(cut.size() - 1);
  CInStreamMemory in;
  in.open(cut.data(), int32_t(cut.size()));
  char error[256] = "";
  EXPECT_FALSE(gGround->tryReadTerrainBlock(&in, error, sizeof error));
  EXPECT_STREQ(error, "CGround::readTerrainBlock - The level's terrain block ends early");
}

TEST_F(GroundFiles, DetailTextureNames) {
  struct Case {
    const char* base;
    int version;
    const char* name;
    const char* expected;
  };
  // The base name shtartc, in upper or lower case, wins over the requested name, even a null one.
  // Otherwise an empty name turns into DETAIL.RAW in version 3 and stays empty in version 2. Long
  // names are cut to 15 characters.
  const Case cases[] = {
      {"ShtartC", 3, "grass.raw", "det7.raw"}, {"shtartc", 1, nullptr, "det7.raw"},
      {"canyon", 3, "", "DETAIL.RAW"},         {"canyon", 2, "", ""},
      {"canyon", 2, "sand.raw", "sand.raw"},   {"canyon", 3, "averyveryverylongname.raw", "averyveryverylo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base);
    copyText(gSituation.baseName, sizeof gSituation.baseName, c.base);
    gSituation.version = c.version;
    gGround->setDetailTexture(c.name);
    EXPECT_STREQ(gDetailTexture.name, c.expected);
  }
  // A null name is fatal only without the special base name, so the name is cleared first.
  gSituation.baseName[0] = 0;
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(gGround->setDetailTexture(nullptr), ExitedWithCode(1),
              "CGround::setDetailTexture - Null texture name pointer");
  EXPECT_EXIT(gGround->setScrubTexture(nullptr), ExitedWithCode(1),
              "CGround::setScrubTexture - Null texture name pointer");
}

TEST_F(GroundFiles, ViewRangesAreClamped) {
  // A separate object keeps the changed ranges out of the shared terrain.
  CGround ground;
  struct Case {
    int asked, expected;
  };
  for (const Case& c : {Case{5, 10}, Case{25, 25}, Case{99, 40}}) {
    ground.setVisibleTiles(c.asked);
    EXPECT_EQ(ground.visibleTilesX, c.expected);
    EXPECT_EQ(ground.visibleTilesZ, c.expected);
    EXPECT_EQ(ground.visibleTilesSquared, c.expected * c.expected);
    EXPECT_EQ(ground.clipGridRowLength, 2 * c.expected + 2);
  }
  // The order of these calls matters, since each radius is limited by the other: near can reach 39
  // only because mid was raised to 40 just before.
  ground.setMidRadius(3);  // at least near + 1 = 6
  EXPECT_EQ(ground.midRadius, 6);
  ground.setMidRadius(80);
  EXPECT_EQ(ground.midRadius, 40);
  ground.setNearRadius(50);  // at most mid - 1
  EXPECT_EQ(ground.nearRadius, 39);
  ground.setNearRadius(-4);
  EXPECT_EQ(ground.nearRadius, 1);
}

TEST_F(GroundFiles, StartingTheTerrainEmptiesItsCaches) {
  gGround->tileAt(3, 3).heights[0] = 5;
  gGround->init();
  EXPECT_EQ(tile(3, 3).heights[0], 0);
  EXPECT_EQ(gGround->textureList, &gTextureList);
  // A key of -1 marks an empty cache slot.
  EXPECT_EQ(gGroundCaches.tileKeys[1023], -1);
  EXPECT_EQ(gGroundCaches.scrubKeys[0], -1);
  // The terrain draw's blocks are the scene's (its tests reserve them).
  EXPECT_STREQ(gScrubTextureName, "defscrub.raw");
  EXPECT_STREQ(gFarTreeTextureName, "deftree4.raw");
}

TEST_F(GroundFiles, TheColourMapGivesOnePixelPerTile) {
  std::filesystem::create_directories(folder.dir.file("art"));
  CImageFile picture;
  picture.setFile("art", "DT_canyon.TIF");
  ASSERT_TRUE(picture.create(4, 2, 32, 0));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) picture.setPixel(x, y, 0xFF000000u | uint32_t(y * 16 + x));
  char error[256];
  ASSERT_TRUE(picture.save(error, sizeof error)) << error;

  // Cutting at the last dot leaves canyon.v2, for which there is no picture. Terrain file names
  // are cut at the first dot instead.
  loadTrackImage(gGroundColor, "canyon.v2.sit");  // the extension from the last dot
  EXPECT_EQ(gGroundColor->loaded, 0);
  loadTrackImage(gGroundColor, "canyon.sit");
  ASSERT_EQ(gGroundColor->loaded, 1);
  struct Case {
    CVector position;
    uint32_t colour;
  };
  // A pixel covers 32 units and holds 16 x row + column, so (40, 33) is column 1, row 1, or 0x11.
  // Positions past the edge take the last pixel, 0x13, but NaN with 1e30 gives the first one.
  const Case cases[] = {
      {{0, 0, 0}, 0xFF000000u},       {{40, 0, 33}, 0xFF000011u},  {{127.9f, 0, 31}, 0xFF000003u},
      {{5000, 0, 5000}, 0xFF000013u}, {{NAN, 0, 1e30f}, 0xFF000000u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.position.x << "," << c.position.z);
    // The mask keeps the top byte and the low byte, which holds the pixel's number.
    EXPECT_EQ(gGroundColor->getColor(c.position) & 0xFF0000FFu, c.colour);
  }
  // A failed load also drops the picture before it: the position that gave 0x11 now gives 0.
  loadTrackImage(gGroundColor, "desert.sit");
  EXPECT_EQ(gGroundColor->loaded, 0);
  EXPECT_EQ(gGroundColor->getColor(CVector(40, 0, 33)), 0u);
}

}  // namespace
