// The weather's light direction and the level's water: its tide, its
// stored values and its configuration file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "foundation/io/streams.h"
#include "support/scoped_message_table.h"
#include "world/race_state.h"
#include "world/water.h"
#include "world/weather.h"

namespace {

// ---------------------------------------------------------------- weather

TEST(Weather, ALevelLightStraightDownBecomesTheDefault) {
  gWeather.setLightDirection(CVector(0, 5, 0));
  const CVector d = gWeather.getLightDirection();
  EXPECT_NEAR(d.x, 0.70710677f, 1e-6f);
  EXPECT_NEAR(d.y, -0.70710677f, 1e-6f);
  EXPECT_NEAR(d.z, 0.0f, 1e-6f);
  // Any other direction is raised to 45 degrees.
  gWeather.setLightDirection(CVector(3, 0, 4));
  const CVector e = gWeather.getLightDirection();
  EXPECT_NEAR(e.y, -0.70710677f, 1e-6f);
  EXPECT_NEAR(e.x, 0.6f * 0.70710677f, 1e-6f);
  gWeather.setDefaultLightDirection();
}

TEST(Weather, SettingTheTimeOfDaySetsTheLightFlagAtDuskOnly) {
  // The flag that switches the trucks' lights on follows the time of day
  // alone; the weather setter leaves it.
  struct Case {
    int weather, time, flag;
  };
  for (const Case& c : {Case{0, 1, 1}, Case{3, 0, 0}, Case{3, 1, 1}, Case{1, 0, 0}}) {
    SCOPED_TRACE(testing::Message() << "weather " << c.weather << ", time " << c.time);
    gWeather.lightFlag = 1 - c.flag;
    gWeather.setTimeOfDay(c.time);
    EXPECT_EQ(gWeather.lightFlag, c.flag);
    EXPECT_EQ(gWeather.lightingMode, 1);
    gWeather.setWeather(c.weather);
    EXPECT_EQ(gWeather.lightFlag, c.flag);
  }
  gWeather.setWeather(0);
  gWeather.setTimeOfDay(0);
}
// The weather and time-of-day names the player sees come through the
// language's message table; the names a mission gives stay English.
TEST(Weather, TheNamesAreTranslated) {
  const ScopedMessageTable table({{"Rain", "Pluie"}, {"Dusk", "Crepuscule"}});
  EXPECT_STREQ(getWeatherName(3), "Pluie");
  EXPECT_STREQ(getTimeOfDayName(1), "Crepuscule");
  EXPECT_STREQ(getWeatherName(0), "Clear") << "no translation: the English name";
  EXPECT_EQ(weatherFromName("rain"), 3);
}

// ---------------------------------------------------------------- water

TEST(Water, TheTideSwingsHalfItsHeightEitherWayOverItsPeriod) {
  resetWater();
  setWaterLevel(84.0f, true);
  setWaterTideHeight(0.5f);
  setWaterTidePeriod(8);
  const int32_t step = 65536 / 32;  // frames of 1/32 s
  float low = 84.0f, high = 84.0f;
  for (int i = 0; i < 8 * 32; ++i) {
    advanceTide(step);
    low = std::min(low, getWaterLevel());
    high = std::max(high, getWaterLevel());
  }
  EXPECT_NEAR(high, 84.25f, 0.01f);
  EXPECT_NEAR(low, 83.75f, 0.01f);
  EXPECT_NEAR(getWaterLevel(), 84.0f, 0.01f);  // back after one period
  resetWater();
}

TEST(Water, ValuesAreStoredAsTheirFilesAndScriptsExpect) {
  resetWater();
  setWaterOpacity(300);
  EXPECT_EQ(getWaterOpacity(), 44);
  setWaterTidePeriod(0);
  EXPECT_EQ(getWaterTidePeriod(), 1);
  setWaterLevel(84.5f, true);
  gRealTimeFlag = 1;
  EXPECT_EQ(getWaterHeight(), 21632);
  gRealTimeFlag = 0;
  resetWater();
}

// The height is the tide's current level while the race loop runs, whatever
// the live-race flag says (a replay viewed from the front end runs the loop
// without it), and the base level otherwise.
TEST(Water, TheHeightFollowsTheRaceLoopsRealTimeFlag) {
  struct Case {
    int32_t realTime, liveRace, height;
  };
  const Case cases[] = {{1, 0, 21555}, {1, 1, 21555}, {0, 0, 21504}, {0, 1, 21504}};
  resetWater();
  setWaterLevel(84.0f, true);
  setWaterLevel(84.2f, false);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "real time " << c.realTime << ", live race " << c.liveRace);
    gRealTimeFlag = c.realTime;
    gLiveRaceFlag = c.liveRace;
    EXPECT_EQ(getWaterHeight(), c.height);
  }
  gRealTimeFlag = 0;
  gLiveRaceFlag = 0;
  resetWater();
}

// The bump name names files in "art": one with folders is dropped, and so is
// one longer than its field of 23 characters; the frame names of any name
// kept ("%s00.raw", up to 29 characters) fit a texture reference.
TEST(WaterFile, ABumpNameThatIsNoPlainNameOrPassesItsFieldIsDropped) {
  struct Case {
    const char* name;
    const char* kept;
  };
  const Case cases[] = {{"lakebmp", "lakebmp"},
                        {"..\\..\\art\\x", ""},
                        {"/tmp/bump", ""},
                        {"a/b", ""},
                        {"bump567890", "bump567890"},  // "bump56789000.raw": 16 characters
                        {"bump56789", "bump56789"},
                        {"bump5678901234567890123", "bump5678901234567890123"},
                        {"bump56789012345678901234", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string text = std::string("VERSION\n1\nBUMPMAP BASE NAME\n") + c.name +
                             "\nCYCLE SPEED\n0.5\n0.25\nSCALE\n2\n3\nSPEC ALPHA\n0.75\n";
    CInStreamMemory in;
    in.open(text.data(), int32_t(text.size()));
    SWaterFile water;
    char error[128] = "";
    ASSERT_TRUE(readWaterFile(&in, water, error, sizeof error)) << error;
    EXPECT_STREQ(water.bumpName, c.kept);
    EXPECT_FLOAT_EQ(water.cycleSpeedV, 0.25f);
    EXPECT_FLOAT_EQ(water.specAlpha, 0.75f);
  }
}

// Each value line is read as its scan reads it; only a file that ends before
// a label line, and a version other than 1, are refused.
TEST(WaterFile, LinesAreReadAsTheirScansReadThem) {
  struct Case {
    const char* why;
    std::string text;
    const char* error;  // "" when the file reads
    float cycleV, scaleU, specAlpha;
  };
  const std::string head = "VERSION\n1\nBUMPMAP BASE NAME\nlake\n";
  const Case cases[] = {
      {"every line", head + "CYCLE SPEED\n0.5\n0.25\nSCALE\n2\n3\nSPEC ALPHA\n0.75\n", "", 0.25f, 2, 0.75f},
      {"text after the values",
       "VERSION\n1 (first)\nBUMPMAP BASE NAME\nlake bump\nCYCLE SPEED\n0.5 u\n0.25 v\n"
       "SCALE\n2 feet\n3\nSPEC ALPHA\n0.75 alpha\n",
       "", 0.25f, 2, 0.75f},
      {"values that are not numbers keep theirs", head + "CYCLE SPEED\n0.5\nfast\nSCALE\nbig\n3\nSPEC ALPHA\n\n", "", 0,
       0, 0},
      {"the last value line missing", head + "CYCLE SPEED\n0.5\n0.25\nSCALE\n2\n3\nSPEC ALPHA\n", "", 0.25f, 2, 0},
      {"the file ends before a label", head + "CYCLE SPEED\n0.5\n0.25\n", "Error in water configuration file", 0, 0, 0},
      {"an empty file", "", "Error in water configuration file", 0, 0, 0},
      {"version 2", "VERSION\n2\n", "Invalid water configuration version", 0, 0, 0},
      {"no version number", "VERSION\none\n", "Invalid water configuration version", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    CInStreamMemory in;
    in.open(c.text.data(), int32_t(c.text.size()));
    SWaterFile water;
    char error[128] = "";
    EXPECT_EQ(readWaterFile(&in, water, error, sizeof error), !c.error[0]);
    EXPECT_STREQ(error, c.error);
    if (c.error[0]) continue;
    EXPECT_STREQ(water.bumpName, "lake");
    EXPECT_FLOAT_EQ(water.cycleSpeedU, 0.5f);
    EXPECT_FLOAT_EQ(water.cycleSpeedV, c.cycleV);
    EXPECT_FLOAT_EQ(water.scaleU, c.scaleU);
    EXPECT_FLOAT_EQ(water.scaleV, 3.0f);
    EXPECT_FLOAT_EQ(water.specAlpha, c.specAlpha);
  }
}

}  // namespace
