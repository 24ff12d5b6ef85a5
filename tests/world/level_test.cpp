/*
 * Puts level files through reading, loading and writing, then compares the record or the globals
 * that come out. A level is a short text: a version, a kind, five name lines and optional
 * sections, each a marker line followed by a value line. readLevel and tryReadLevel only fill an
 * SLevelRecord, while loadLevel goes on to set the ground, water, weather, music and texture
 * types. Tests that load therefore use a fixture which supplies the terrain files and puts the
 * globals back, and malformed files are run as exit tests because loadLevel ends the program on
 * them. Separate suites cover the race type names and the course reader, which work without any
 * file.
 */
#include "world/level.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/io/streams.h"
#include "world/course.h"
#include "world/race_state.h"
#include "render/texture_list.h"
#include "world/ground.h"
#include "world/water.h"
#include "world/weather.h"
#include "world/world_test_support.h"

namespace {

using ::testing::ExitedWithCode;

const char* const kHead = "// .LVL version\n1\n";
const char* const kNames = "level.raw\nsecond\nlevel.tex\nfourth\nsong.wav\n";

// Provides the files that kNames refers to: three textures with surface types 100, 200 and 300,
// ramp heights, and tile words that repeat 0, 1, 2 along x. The destructor is needed because
// loading writes globals that outlive a test; a weather mask of 0x0C left behind, for example,
// would change the weather type the next load picks.
class LevelFiles : public ::testing::Test {
 protected:
  LevelFiles() {
    folder.writeTextureList("level.tex", {100, 200, 300});
    folder.write("level.raw", rampHeights());
    folder.write("level.clr", tileWords([](int x, int) { return x % 3; }));
    gGround->init();
    gWeather.setWeather(0);
  }
  ~LevelFiles() override {
    gWeatherMask = 0xFFFF;
    gCdTrack = 0;
    gLevelType = 0;
    gWeather.setWeather(0);
    setWaterLevel(0.0f, true);
    gGround->kill();
  }

  // The level functions are given the bare file name, so the text has to be stored under levels/
  // to be found.
  void level(const std::string& name, const std::string& text) const { folder.dir.write("levels/" + name, text); }

  // As a member it is built before the constructor body and destroyed after the destructor body,
  // so both can rely on it.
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
  // The marker's first character is what these cases have in common with the longer markers used
  // elsewhere, such as #detail here and #detailTexture in a written file. NULL.RAW in either case
  // gives an empty name, which differs from leaving the section out: that gives DETAIL.RAW or
  // MGRASS1.RAW. The last case has no version heading, so its first line is already the kind and
  // the names stand between filler lines.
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
    // The record keeps the height as the whole number in the file; only loading turns it into
    // feet.
    EXPECT_EQ(record.waterHeight, c.water);
  }
}

TEST_F(LevelFiles, LoadingSetsTheKindTerrainWaterAndWeather) {
  level("test.lvl", std::string(kHead) + "4\n" + kNames + "!water\n36,0.5,60\n");
  gWeather.setWeather(1);
  // 0x0C sets bits 2 and 3. The current type 1 has no bit there, so the load moves to the lowest
  // one set, type 2.
  gWeatherMask = 0x0C;  // fog not allowed: the first allowed type is dense fog
  gCdTrack = 4;
  loadLevel("test.lvl");
  EXPECT_EQ(gLevelType, 4);
  EXPECT_EQ(gWeather.type, 2);
  EXPECT_EQ(gCdTrack, 10) << "a level of kind 4 plays track 10 for 4";
  // The file counts water height in half feet: 36 / 2 = 18.
  EXPECT_FLOAT_EQ(getWaterLevel(), 18.0f);
  EXPECT_STREQ(gAltitudeFileName, "level.raw");
  // The tile word at x = 5 is 5 % 3 = 2, which shows that level.clr was read into the ground.
  EXPECT_EQ(gGround->tileAt(5, 0).texture, 2);
  EXPECT_FLOAT_EQ(gGround->groundHeight(CVector(0, 0, 0)), 32.0f);
}

TEST_F(LevelFiles, AWaterColourLineSetsTheValuesItGivesAndTheRestKeepTheWaters) {
  // The colour line follows the water's reset of the same load: a value the
  // line does not give keeps the water's value after that reset.
  resetWater();
  // Taken after a reset, so the expected values follow the water module's own defaults instead of
  // repeating them here.
  const int reset[4] = {getWaterRed(), getWaterGreen(), getWaterBlue(), getWaterOpacity()};
  struct Case {
    const char* line;
    int expected[4];
  } cases[] = {
      {"10,20,30,40", {10, 20, 30, 40}},
      {"10,20", {10, 20, reset[2], reset[3]}},
      {"none", {reset[0], reset[1], reset[2], reset[3]}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    setWaterRed(reset[0] + 1), setWaterGreen(reset[1] + 1), setWaterBlue(reset[2] + 1), setWaterOpacity(reset[3] + 1);
    level("test.lvl", std::string(kHead) + "3\n" + kNames + "@waterR,waterG,waterB,waterOpacity\n" + c.line + "\n");
    loadLevel("test.lvl");
    EXPECT_EQ(getWaterRed(), c.expected[0]);
    EXPECT_EQ(getWaterGreen(), c.expected[1]);
    EXPECT_EQ(getWaterBlue(), c.expected[2]);
    EXPECT_EQ(getWaterOpacity(), c.expected[3]);
  }
  resetWater();
}

// Each line is read as its scan reads it: the values a line leaves out keep
// their defaults (the water's own after its reset, a light vector of zeros),
// and text after the last value is ignored.
TEST_F(LevelFiles, ALineWithFewerValuesOrTextAfterItsLastValueLoads) {
  resetWater();
  const float tideHeight = getWaterTideHeight();
  const int tidePeriod = getWaterTidePeriod();
  // lightValues is the number of components the line gave, not a yes or no: 0.6,-1 counts 2 and
  // leaves z at 0.
  struct Case {
    std::string version, kind, sections;
    int levelKind;
    float level, tideHeight;
    int tidePeriod, lightValues;
    CVector light;
  };
  // Numbers are taken from the start of a line. A version of "1 of the new layout" counts as 1 and
  // a kind of "3 hills" as 3, while "hills" has no number and gives kind 0. A water line of "none"
  // likewise sets no height, so the level stays 0.
  const Case cases[] = {
      {"1", "3", "!water\n34\n", 3, 17.0f, tideHeight, tidePeriod, 0, {}},
      {"1", "3", "!water\n34,0.5\n", 3, 17.0f, 0.5f, tidePeriod, 0, {}},
      {"1", "3", "!water\n34,0.5,60 the tide of the lake\n", 3, 17.0f, 0.5f, 60, 0, {}},
      {"1", "3", "!water\nnone\n", 3, 0.0f, tideHeight, tidePeriod, 0, {}},
      {"1", "3", "$light\n0.6,-1\n", 3, 0.0f, tideHeight, tidePeriod, 2, {0.6f, -1.0f, 0.0f}},
      {"1", "3", "$light\n0.6\n%veg\nSCRUB.RAW\n", 3, 0.0f, tideHeight, tidePeriod, 1, {0.6f, 0.0f, 0.0f}},
      {"1", "3", "$light\n1,-2,3 from the west\n", 3, 0.0f, tideHeight, tidePeriod, 3, {1.0f, -2.0f, 3.0f}},
      {"1 of the new layout", "3 hills", "", 3, 0.0f, tideHeight, tidePeriod, 0, {}},
      {"1", "hills", "", 0, 0.0f, tideHeight, tidePeriod, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version + " / " + c.kind + " / " + c.sections);
    // Both tide values are moved off their defaults first; otherwise a case that expects the
    // default would pass even if the load never reset them.
    setWaterTideHeight(tideHeight + 1.0f);
    setWaterTidePeriod(tidePeriod + 1);
    level("test.lvl", "// .LVL version\n" + c.version + "\n" + c.kind + "\n" + kNames + c.sections);
    loadLevel("test.lvl");
    EXPECT_EQ(gLevel.kind, c.levelKind);
    EXPECT_FLOAT_EQ(getWaterLevel(), c.level);
    EXPECT_FLOAT_EQ(getWaterTideHeight(), c.tideHeight);
    EXPECT_EQ(getWaterTidePeriod(), c.tidePeriod);
    EXPECT_EQ(gLevel.hasLightVector, c.lightValues);
    EXPECT_EQ(gLevel.lightVector, c.light);
  }
  resetWater();
}

// Only a file cut short is refused: a section marker on the last line, its
// value line missing, ends the read with the line it stopped at; an empty
// value line gives no value, and the section keeps its defaults.
TEST(LevelSections, AMarkerWithoutItsValueLineEndsTheReadAndAnEmptyValueLineGivesNothing) {
  // On an error only the return value and the message are compared, so the other fields of those
  // cases carry no meaning.
  struct Case {
    std::string sections;
    const char* error;  // null: read
    int water, colours, lightValues;
    const char* vegetation;
  };
  const Case cases[] = {
      {"!water", "cut.lvl line 9: the file ends early", 0, 0, 0, ""},
      {"!water\n", "cut.lvl line 9: the file ends early", 0, 0, 0, ""},
      {"!water\n34\n@colour\n", "cut.lvl line 11: the file ends early", 0, 0, 0, ""},
      {"$light", "cut.lvl line 9: the file ends early", 0, 0, 0, ""},
      {"!water\n\n", nullptr, 0, 0, 0, "MGRASS1.RAW"},
      {"@colour\n\n$light\n\n%veg\nSCRUB.RAW\n", nullptr, 0, 0, 0, "SCRUB.RAW"},
      {"!water\n34\n@colour\n1,2\n", nullptr, 1, 2, 0, "MGRASS1.RAW"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sections);
    const std::string text = std::string(kHead) + "3\n" + kNames + c.sections;
    CInStreamMemory in;
    in.open(text.data(), int32_t(text.size()));
    SLevelRecord level;
    char error[kLevelErrorSize] = "";
    // tryReadLevel reports failure through its result and the error buffer, so a bad file can be
    // tested here without ending the process.
    EXPECT_EQ(tryReadLevel(&in, "cut.lvl", level, error, sizeof error), c.error == nullptr);
    if (c.error) {
      EXPECT_STREQ(error, c.error);
      continue;
    }
    EXPECT_EQ(level.hasWater, c.water);
    EXPECT_EQ(level.hasWaterColour, c.colours);
    EXPECT_EQ(level.hasLightVector, c.lightValues);
    EXPECT_STREQ(level.vegetationTexture, c.vegetation);
  }
}

TEST_F(LevelFiles, ALevelOfKindZeroPlaysWaveMusicOnly) {
  // The extension is compared without regard to case and the name keeps its spelling. An .mp3 name
  // is replaced by rockx.wav instead of being refused. The first element spells out std::pair so
  // that the type of the whole list can be deduced.
  for (auto [music, expected] : {std::pair{"song.wav", "song.wav"}, {"song.WAV", "song.WAV"}, {"song.mp3", "rockx.wav"}}) {
    SCOPED_TRACE(music);
    // Appended piece by piece: gcc 12 warns falsely of a chain of string sums.
    std::string text = kHead;
    text += "0\nlevel.raw\nsecond\nlevel.tex\nfourth\n";
    text += music;
    text += "\n";
    level("test.lvl", text);
    loadLevel("test.lvl");
    EXPECT_STREQ(gLevel.levelMusic, expected);
  }
}

// The type list is consulted here because all three textures carry type 0. It is found as
// level.tty although the level is test.lvl, so its name does not follow the level file's. The list
// starts with its number of entries, then name,type tokens separated by spaces.
TEST_F(LevelFiles, TextureTypesComeFromTheTypeListWhenTheTexturesHaveNone) {
  folder.writeTextureList("level.tex", {0, 0, 0});
  folder.write("level.tty", "2\nTEX1.RAW,700 tex2.raw,900\n");
  level("test.lvl", std::string(kHead) + "1\n" + kNames);
  loadLevel("test.lvl");
  EXPECT_EQ(gTextureList.surfaceTypes[0], 0);
  EXPECT_EQ(gTextureList.surfaceTypes[1], 700);
  EXPECT_EQ(gTextureList.surfaceTypes[2], 0) << "names are compared with their case";
}

// The second and fourth names are only kept, and a type list's names are
// only compared with the textures' own: none of them is opened, so any word
// that fits is taken, and a list name that matches no texture sets nothing.
TEST_F(LevelFiles, NamesThatAreNeverOpenedAreTakenAsTheyStand) {
  folder.writeTextureList("level.tex", {0, 0, 0});
  // Texture 2 staying at 0 shows that the folder in sub/TEX2.RAW is not stripped before comparing,
  // or it would have become 6. Texture 1 gets its 7 from the plain TEX1.RAW at the end, after the
  // unmatched names have been passed over.
  folder.write("level.tty",
               "4\n..\\TEX1.RAW,5 sub/TEX2.RAW,6 0123456789012345678901234567890123456789.RAW,8 TEX1.RAW,7\n");
  // The second and fourth names may hold a path or a drive here, while the same forms in the
  // texture list or music name are refused.
  level("test.lvl", std::string(kHead) + "1\nlevel.raw\nsub/second\nlevel.tex\nC:fourth\nsong.wav\n");
  loadLevel("test.lvl");
  EXPECT_STREQ(gLevel.secondName, "sub/second");
  EXPECT_STREQ(gLevel.fourthName, "C:fourth");
  EXPECT_EQ(gTextureList.surfaceTypes[0], 0);
  EXPECT_EQ(gTextureList.surfaceTypes[1], 7);
  EXPECT_EQ(gTextureList.surfaceTypes[2], 0);
}

// The has... fields are left alone, so the writer is checked on the values themselves. An odd
// height of 37 half feet must come back whole, which it would not if it went through whole feet.
TEST_F(LevelFiles, AWrittenLevelReadsBackTheSame) {
  SLevelRecord written;
  written.kind = 2;
  std::strcpy(written.terrainName, "level.raw");
  std::strcpy(written.secondName, "none");
  std::strcpy(written.textureListName, "level.tex");
  std::strcpy(written.fourthName, "none");
  std::strcpy(written.levelMusic, "song.wav");
  written.waterHeight = 37;
  written.tideHeight = 1.5f;
  written.tidePeriod = 90;
  written.waterColour[0] = 10;
  written.waterColour[1] = 20;
  written.waterColour[2] = 30;
  written.waterColour[3] = 200;
  written.lightVector = CVector(-0.5f, -1.0f, 0.25f);
  std::strcpy(written.vegetationTexture, "SCRUB.RAW");  // and no detail texture
  ASSERT_TRUE(writeLevel("round.lvl", written));
  const std::string text = folder.dir.read("levels/round.lvl");
  // rfind with position 0 can only match at the start, so this tests the beginning of the file:
  // heading, version 1, kind 2.
  EXPECT_EQ(text.rfind("// .LVL version\n1\n2\n", 0), 0u) << text;
  EXPECT_NE(text.find("#detailTexture\nNULL.RAW\n"), std::string::npos) << "an empty name is written NULL.RAW";

  SLevelRecord back;
  readLevel("round.lvl", back);
  EXPECT_EQ(back.kind, 2);
  EXPECT_STREQ(back.terrainName, "level.raw");
  EXPECT_STREQ(back.secondName, "none");
  EXPECT_STREQ(back.textureListName, "level.tex");
  EXPECT_STREQ(back.fourthName, "none");
  EXPECT_STREQ(back.levelMusic, "song.wav");
  EXPECT_EQ(back.waterHeight, 37);
  EXPECT_FLOAT_EQ(back.tideHeight, 1.5f);
  EXPECT_EQ(back.tidePeriod, 90);
  // The last value of the colour line and the last component of the light line stand for the rest:
  // they are right only if the values before them were read in step.
  EXPECT_EQ(back.waterColour[3], 200);
  EXPECT_FLOAT_EQ(back.lightVector.z, 0.25f);
  // Empty here proves that the NULL.RAW line was read, since a missing section would have given
  // DETAIL.RAW.
  EXPECT_STREQ(back.detailTexture, "");
  EXPECT_STREQ(back.vegetationTexture, "SCRUB.RAW");
}

// Types 2 to 6 have names of their own; 0, 1, 7 and -1 stand for the values outside that range and
// share "none". That name maps back to 0, so the way back from name to number is checked only for
// 2 to 6. Scored and arena types are the same two, 4 and 5.
TEST(RaceTypes, NamesAndTests) {
  struct Case {
    int type;
    const char* key;
    const char* display;
    int scored;
  } cases[] = {
      {0, "none", "None", 0},          {1, "none", "None", 0},
      {2, "circuit", "Circuit Race", 0}, {3, "rally", "Rally Race", 0},
      {4, "king", "King of the Hill", 1}, {5, "bombtag", "Bomb Tag", 1},
      {6, "mission", "Mission", 0},    {7, "none", "None", 0},
      {-1, "none", "None", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    EXPECT_STREQ(raceTypeName(c.type), c.key);
    EXPECT_STREQ(raceTypeDisplayName(c.type), c.display);
    EXPECT_EQ(isScoredRaceType(c.type), c.scored);
    EXPECT_EQ(isArenaRaceType(c.type), c.scored);
    if (c.type >= 2 && c.type <= 6) {
      EXPECT_EQ(raceTypeFromName(c.key), c.type);
    }
  }
  EXPECT_EQ(raceTypeFromName("Circuit"), 0) << "names are exact";
  EXPECT_EQ(raceTypeFromName("none"), 0);
  EXPECT_EQ(raceTypeFromName(""), 0);
  EXPECT_EQ(raceTypeFromName(nullptr), 0);
  EXPECT_STREQ(difficultyName(1), "Intermediate");
  EXPECT_STREQ(difficultyName(2), "Professional");
  EXPECT_STREQ(difficultyName(0), "Rookie");
  // A difficulty out of range falls back to the name of 0.
  EXPECT_STREQ(difficultyName(9), "Rookie");
}

using LevelFilesDeathTest = LevelFiles;

// Every report of the level module ends naming it.
const std::string kFromLevel = "\n\nFile: level\n";

// EXPECT_EXIT runs its statement in a child process, so the exit and anything the load changed
// stay there and the loop can go on. The message is a regular expression searched for in the
// child's error output.
TEST_F(LevelFilesDeathTest, NamesThatLeaveTheirFolderOrFieldAreRefused) {
  struct Case {
    const char* names;
    const char* message;
  } cases[] = {
      {"level.raw\nsecond\nsub/level.tex\nfourth\nsong.wav\n", "bad.lvl line 6: the name is not a plain file name"},
      {"level.raw\nsecond\nlevel.tex\nfourth\nC:song.wav\n", "bad.lvl line 8: the name is not a plain file name"},
      {"level.raw\n0123456789012345678901234567890123456789\nlevel.tex\nfourth\nsong.wav\n",
       "bad.lvl line 5: the name is too long"},
      {"level.raw\nsecond\nlevel.tex\nfourth\n..\n", "bad.lvl line 8: the name is not a plain file name"},
      {"level.raw\nsecond\nlevel.tex\nfourth\n0123456789012345678901234567890123456789.wav\n",
       "bad.lvl line 8: the name is too long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    level("bad.lvl", std::string(kHead) + "1\n" + c.names);
    EXPECT_EXIT(loadLevel("bad.lvl"), ExitedWithCode(1), c.message + kFromLevel);
  }
  // The texture type list: each token is a name, a comma and a type.
  folder.writeTextureList("level.tex", {0, 0, 0});
  level("test.lvl", std::string(kHead) + "1\n" + kNames);
  // Messages count entries from 1. In the first list entry 2 lacks its comma and type; in the
  // second the count promises three entries and the text ends after one. The textures were
  // rewritten with type 0 above so that the list is read at all.
  const struct {
    const char* list;
    const char* message;
  } lists[] = {
      {"2\nTEX1.RAW,7 TEX2.RAW\n", "level.tty contains invalid filename 2 of 2: TEX2.RAW"},
      {"3\nTEX1.RAW,7\n", "Error reading textureName 2 of 3 from level.tty"},
  };
  for (const auto& l : lists) {
    SCOPED_TRACE(l.list);
    folder.write("level.tty", l.list);
    EXPECT_EXIT(loadLevel("test.lvl"), ExitedWithCode(1), l.message + kFromLevel);
  }
}

TEST_F(LevelFilesDeathTest, MalformedLevelsStopTheProgram) {
  EXPECT_EXIT(loadLevel("missing.lvl"), ExitedWithCode(1), "Unable to read level: missing.lvl" + kFromLevel);
  level("two.lvl", "// .LVL version\n2\n");
  EXPECT_EXIT(loadLevel("two.lvl"), ExitedWithCode(1), "two.lvl is invalid version 2" + kFromLevel);
  // A version line without a number reads as 0, which is refused like any version other than 1.
  level("none.lvl", "// .LVL version\nfirst\n3\n");
  EXPECT_EXIT(loadLevel("none.lvl"), ExitedWithCode(1), "none.lvl is invalid version 0" + kFromLevel);
  level("escape.lvl", std::string(kHead) + "1\n..\\level.raw\n");
  EXPECT_EXIT(loadLevel("escape.lvl"), ExitedWithCode(1),
              "escape.lvl line 4: the name is not a plain file name" + kFromLevel);
  // Kind 0 needs a music name with an extension: song.mp3 would be replaced, but plain "song"
  // stops the load.
  level("test.lvl", std::string(kHead) + "0\n" + "level.raw\nsecond\nlevel.tex\nfourth\nsong\n");
  EXPECT_EXIT(loadLevel("test.lvl"), ExitedWithCode(1), "Bad level music" + kFromLevel);
  level("test.lvl", std::string(kHead) + "1\n" + kNames);
  // Only bits 4 and 5 are set, and neither allows a weather type, so there is nothing to fall back
  // to. The level itself is valid, which leaves the mask as the sole cause of the exit.
  gWeatherMask = 0x30;
  EXPECT_EXIT(loadLevel("test.lvl"), ExitedWithCode(1), "Bad weather mask" + kFromLevel);
}

// ---------------------------------------------------------------- courses

TEST(Courses, ReadTheSegmentsIntoTheWorldAndMeasureTheStraights) {
  // The number after each row of stars is the record's index, so the two straights land in records
  // 1 and 3, with records 0 and 2 around them. That is why c1Count becomes 4 although the text
  // says 2. The extended section adds one empty course, which brings courseCount to 2.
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

  // The extended course announces one segment, but the text ends before any start, end or braking
  // point is given.
  const std::string corrupt = "c1Count,course_direction\n0,0\n@ext\n1\n[Course 1]\n1,0\nx\nctype\n1\n";
  in.open(corrupt.data(), int32_t(corrupt.size()));
  EXPECT_FALSE(CCourse::load(&in, error, sizeof error));
  EXPECT_STREQ(error, "CCourse::load - corrupt!");
  // The courses are static and would otherwise stay for later tests; without any course the length
  // is 0.
  CCourse::clear();
  EXPECT_EQ(CCourse::getLength(), 0.0f);
}

}  // namespace
