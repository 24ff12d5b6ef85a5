/*
 * Checks how level files and course definitions are read, and what loading a level changes in the
 * rest of the game. The level tests write small text files into a temporary terrain folder and
 * call either readLevel(), which fills a record, or loadLevel(), which also sets the global level
 * type, weather, music, water and ground. As those are globals, the fixture's destructor resets
 * them. Malformed files end the program, so they are tried in death tests. The course test needs
 * no folder: it reads its text from a memory stream.
 */
#include "race/level.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/io/streams.h"
#include "race/course.h"
#include "race/race.h"
#include "race/race_hooks.h"
#include "render/texture_list.h"
#include "world/ground.h"
#include "world/water.h"
#include "world/weather.h"
#include "world/world_test_support.h"

namespace {

using ::testing::ExitedWithCode;

const char* const kHead = "// .LVL version\n1\n";
// The five lines after the kind, in file order; a level's optional sections are appended after
// them.
const char* const kNames = "level.raw\nsecond\nlevel.tex\nfourth\nsong.wav\n";

class LevelFiles : public ::testing::Test {
 protected:
  LevelFiles() {
    folder.writeTextureList("level.tex", {100, 200, 300});
    folder.write("level.raw", rampHeights());
    // Tile words repeat 0, 1, 2 along x, so the tile at x = 5 has texture 5 % 3 = 2, which the
    // loading test looks for.
    folder.write("level.clr", tileWords([](int x, int) { return x % 3; }));
    gGround->init();
    gWeather.setWeather(0);
  }
  // The mask goes back to all bits set, so that a test which narrowed it does not limit the
  // weather of later ones.
  ~LevelFiles() override {
    gWeatherMask = 0xFFFF;
    gCdTrack = 0;
    gLevelType = 0;
    gWeather.setWeather(0);
    setWaterLevel(0.0f, true);
    gGround->kill();
  }

  void level(const std::string& name, const std::string& text) const { folder.dir.write("levels/" + name, text); }

  TerrainFolder folder;
};

TEST_F(LevelFiles, OptionalSectionsTakeTheirDefaults) {
  struct Case {
    std::string text;
    const char* detail;
    const char* vegetation;
    int water;
    const char* why;
  };
  // The third case writes NULL.RAW in capitals where the second has null.raw: either spelling
  // means no texture and gives an empty name, unlike a section that is absent, which gives the
  // default. The last case has no opening lines and starts with the kind; its names sit among
  // lines that the reader must skip.
  const Case cases[] = {
      {std::string(kHead) + "3\n" + kNames, "DETAIL.RAW", "MGRASS1.RAW", 0, "no optional section"},
      {std::string(kHead) + "3\n" + kNames + "!water\n36,0.5,60\n#detail\nnull.raw\n%veg\nSCRUB.RAW\n", "",
       "SCRUB.RAW", 36, "water, no detail texture, a vegetation texture"},
      {std::string(kHead) + "3\n" + kNames + "@colour\n1,2,3,4\n$light\n0,-1,0\n%veg\nNULL.RAW\n", "DETAIL.RAW", "", 0,
       "colour and light"},
      {"3\nx\nlevel.raw\nsecond\nx\nlevel.tex\nx\nx\nx\nx\nfourth\nx\nx\nx\nsong.wav\n1\n2\n3\n4\n5\n6\n7\n",
       "DETAIL.RAW", "MGRASS1.RAW", 0, "the old layout's extra lines"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    level("test.lvl", c.text);
    SLevelRecord record;
    readLevel("test.lvl", record);
    EXPECT_EQ(record.kind, 3);
    EXPECT_STREQ(record.terrainName, "level.raw");
    EXPECT_STREQ(record.textureListName, "level.tex");
    EXPECT_STREQ(record.fourthName, "fourth");
    EXPECT_STREQ(record.levelMusic, "song.wav");
    EXPECT_STREQ(record.detailTexture, c.detail);
    EXPECT_STREQ(record.vegetationTexture, c.vegetation);
    EXPECT_EQ(record.waterHeight, c.water);
  }
}

TEST_F(LevelFiles, LoadingSetsTheKindTerrainWaterAndWeather) {
  level("test.lvl", std::string(kHead) + "4\n" + kNames + "!water\n36,0.5,60\n");
  gWeather.setWeather(1);
  // 0x0C has bits 2 and 3 set. The weather before loading is type 1, whose bit is clear, so
  // loading moves to the lowest type allowed, 2.
  gWeatherMask = 0x0C;  // fog not allowed: the first allowed type is dense fog
  gCdTrack = 4;
  loadLevel("test.lvl");
  EXPECT_EQ(gLevelType, 4);
  EXPECT_EQ(gWeather.type, 2);
  EXPECT_EQ(gCdTrack, 10) << "a level of kind 4 plays track 10 for 4";
  EXPECT_FLOAT_EQ(getWaterLevel(), 18.0f);
  EXPECT_STREQ(gAltitudeFileName, "level.raw");
  EXPECT_EQ(gGround->tileAt(5, 0).texture, 2);
  EXPECT_FLOAT_EQ(gGround->groundHeight(CVector(0, 0, 0)), 32.0f);
}

TEST_F(LevelFiles, ALevelOfKindZeroPlaysWaveMusicOnly) {
  // The ending is compared without regard to case and the name is kept as written; a name with
  // another ending is replaced by rockx.wav.
  for (auto [music, expected] : {std::pair{"song.wav", "song.wav"}, {"song.WAV", "song.WAV"}, {"song.mp3", "rockx.wav"}}) {
    SCOPED_TRACE(music);
    level("test.lvl", std::string(kHead) + "0\nlevel.raw\nsecond\nlevel.tex\nfourth\n" + music + "\n");
    loadLevel("test.lvl");
    EXPECT_STREQ(gLevel.levelMusic, expected);
  }
}

TEST_F(LevelFiles, TextureTypesComeFromTheTypeListWhenTheTexturesHaveNone) {
  // With all types 0 the list in level.tty is consulted. TEX1.RAW matches texture 1, which takes
  // 700; tex2.raw differs in case from the texture's name, so its 900 is not used; texture 0 is
  // not listed. Both stay 0.
  folder.writeTextureList("level.tex", {0, 0, 0});
  folder.write("level.tty", "2\nTEX1.RAW,700 tex2.raw,900\n");
  level("test.lvl", std::string(kHead) + "1\n" + kNames);
  loadLevel("test.lvl");
  EXPECT_EQ(gTextureList.surfaceTypes[0], 0);
  EXPECT_EQ(gTextureList.surfaceTypes[1], 700);
  EXPECT_EQ(gTextureList.surfaceTypes[2], 0) << "names are compared with their case";
}

using LevelFilesDeathTest = LevelFiles;

TEST_F(LevelFilesDeathTest, MalformedLevelsStopTheProgram) {
  // EXPECT_EXIT runs the call in a child process, so the exit and whatever loadLevel() changed
  // before it do not reach this test. The files are written beforehand by the parent.
  EXPECT_EXIT(loadLevel("missing.lvl"), ExitedWithCode(1), "Unable to read level: missing.lvl");
  level("two.lvl", "// .LVL version\n2\n");
  EXPECT_EXIT(loadLevel("two.lvl"), ExitedWithCode(1), "two.lvl is invalid version 2");
  level("escape.lvl", std::string(kHead) + "1\n..\\level.raw\n");
  EXPECT_EXIT(loadLevel("escape.lvl"), ExitedWithCode(1), "escape.lvl line 4: the name is not a plain file name");
  // For kind 0 a music name without any ending is an error, unlike song.mp3, which is replaced.
  level("test.lvl", std::string(kHead) + "0\n" + "level.raw\nsecond\nlevel.tex\nfourth\nsong\n");
  EXPECT_EXIT(loadLevel("test.lvl"), ExitedWithCode(1), "Bad level music");
  level("test.lvl", std::string(kHead) + "1\n" + kNames);
  // Only bits 4 and 5 are set, and neither gives loading a weather type to choose.
  gWeatherMask = 0x30;
  EXPECT_EXIT(loadLevel("test.lvl"), ExitedWithCode(1), "Bad weather mask");
}

// ---------------------------------------------------------------- courses

TEST(Courses, ReadTheSegmentsIntoTheWorldAndMeasureTheStraights) {
  // Two straights at z = 0 and z = 100, then the extended section with one empty course. The
  // second straight has no line starting with &, so its width and speed limit are the defaults.
  const std::string text =
      "c1Count,course_direction\n2,1\n"
      "********************************************* 1\nctype,cspeed_type\n1,1\ncstart\n-10,0,0\ncend\n290,0,0\n"
      "cdec_point,cspeed,lastentry\n20,60,0\n&cSpeedLimit,cTrackWidth\n55,24\n"
      "********************************************* 3\nctype,cspeed_type\n1,1\ncstart\n290,0,100\ncend\n-10,0,100\n"
      "cdec_point,cspeed,lastentry\n20,60,1\n"
      "@*********** Extended Course Definitions *************\n1\n[Course 1] c1Count,course_direction\n0,0\n"
      "*** Paths ***\n";
  CInStreamMemory in;
  in.open(text.data(), int32_t(text.size()));
  char error[128] = "";
  ASSERT_TRUE(CCourse::load(&in, error, sizeof error)) << error;
  const courseStruct& c = CCourse::courses[0];
  // The file holds two segments but the course ends with four records: the straights are at 1 and
  // 3, and the records between them stand for the gaps.
  ASSERT_EQ(c.c1Count, 4);
  EXPECT_EQ(c.course_direction, 1);
  EXPECT_EQ(CCourse::courseCount, 2);
  EXPECT_FLOAT_EQ(c.records[1].cstart.x, 8192.0f - 10.0f) << "negative coordinates lie across the edge";
  EXPECT_FLOAT_EQ(c.records[1].cSpeedLimit, 55.0f);
  EXPECT_FLOAT_EQ(c.records[3].cTrackWidth, 32.0f) << "without the & line";
  EXPECT_FLOAT_EQ(c.records[3].cSpeedLimit, 0.0f);
  // Each straight (7892 feet once its start lies across the edge) and the gap to the next.
  EXPECT_FLOAT_EQ(CCourse::getLength(), (8192.0f - 10.0f - 290.0f) * 2.0f + 100.0f * 2.0f);
  char line[64] = "";
  EXPECT_GT(streamReadLine(&in, line, sizeof line), 0);
  EXPECT_STREQ(line, "*** Paths ***") << "the reader stops after the section";

  // An extended course that announces one segment, but whose text ends in the middle of it.
  const std::string corrupt = "c1Count,course_direction\n0,0\n@ext\n1\n[Course 1]\n1,0\nx\nctype\n1\n";
  in.open(corrupt.data(), int32_t(corrupt.size()));
  EXPECT_FALSE(CCourse::load(&in, error, sizeof error));
  EXPECT_STREQ(error, "CCourse::load - corrupt!");
  // The courses are static and outlast the test, so they are cleared here; the length must then be
  // 0.
  CCourse::clear();
  EXPECT_EQ(CCourse::getLength(), 0.0f);
}

}  // namespace
