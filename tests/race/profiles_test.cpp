#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "foundation/config/ini_file.h"
#include "foundation/config/memory_ini.h"
#include "race/mission.h"
#include "race/one_profile.h"
#include "race/race.h"
#include "support/scoped_message_table.h"
#include "support/temp_dir.h"

namespace {

// A race object with three trucks and two parts, and the settings text.
class Profiles : public ::testing::Test {
 protected:
  Profiles() {
    gRace.truckCount = 3;
    const char* names[] = {"alpha.trk", "frsc43.trk", "gamma.trk"};
    for (int i = 0; i < 3; ++i) {
      gRace.trucks[i] = STruckInfo{};
      std::strcpy(gRace.trucks[i].fileName, names[i]);
      gRace.trucks[i].colourCount = 1;
    }
    gPartsCatalogue.clear();
    gPartsCatalogue.partCount = 2;
    std::strcpy(gPartsCatalogue.parts[0].code, "SKID");
    std::strcpy(gPartsCatalogue.parts[1].code, "WINCH");
    gRace.profileCount = 0;
    gRace.localPlayerCount = 0;
    gRace.localPlayerProfile = -1;
    gRace.trackCount = 0;
  }
  ~Profiles() override {
    gRace.truckCount = 0;
    gPartsCatalogue.clear();
  }
  SProfileReadReport read(const std::string& text) {
    ini.setText(text.c_str());
    ini.setSection("Players");
    return gRace.readProfiles(ini);
  }
  std::string written() {
    CMemoryIni out;
    out.setSection("Players");
    gRace.writeProfiles(out);
    return out.getText() ? out.getText() : "";
  }
  CMemoryIni ini;
};

TEST_F(Profiles, CountIsCappedAndDefaultsFillAMissingTable) {
  std::string text = "[Players]\nprofileCount=25\ncurrentProfile=22\n";
  for (int i = 0; i < 25; ++i) text += "[Profile_" + std::to_string(i) + "]\nname=P" + std::to_string(i) + "\n";
  read(text);
  EXPECT_EQ(gRace.profileCount, 20);
  EXPECT_EQ(gRace.localPlayerProfile, 0) << "a current profile outside the table";
  EXPECT_STREQ(gRace.profiles[19].name, "P19");

  read("[Players]\n");
  EXPECT_EQ(gRace.profileCount, 1);
  const SProfile& p = gRace.currentProfile(0);
  EXPECT_STREQ(p.name, "Player 1");
  EXPECT_EQ(p.nameIsDefault, 1);
  EXPECT_STREQ(p.stockTruck.fileName, "frsc43.trk");
  EXPECT_EQ(p.stockTruck.truckIndex, 1);
  EXPECT_EQ(p.tireCut, 1);
  EXPECT_EQ(p.autoShift, 1);
  EXPECT_EQ(p.springs, 0.5f);
  EXPECT_EQ(gRace.getMyMoney(0), kStartingMoney);
}

TEST_F(Profiles, ValuesOutOfRangeFallBack) {
  struct Case {
    const char* key;
    const char* value;
    float SProfile::*field;
    float expected;
  } floats[] = {
      {"springs", "1.5", &SProfile::springs, 0.5f},
      {"shocks", "-0.1", &SProfile::shocks, 0.5f},
      {"transferGear", "7", &SProfile::transferGear, 0.5f},
      {"handling", "2", &SProfile::handling, 0.5f},
      {"suspensionTravel", "1.01", &SProfile::suspensionTravel, 0.5f},
      {"brakeBalance", "-3", &SProfile::brakeBalance, 0.5f},
      {"torqueSplit", "9", &SProfile::torqueSplit, 0.5f},
      // Not-a-number and the infinities are out of range too.
      {"springs", "nan", &SProfile::springs, 0.5f},
      {"shocks", "inf", &SProfile::shocks, 0.5f},
      {"handling", "-inf", &SProfile::handling, 0.5f},
      {"torqueSplit", "-nan", &SProfile::torqueSplit, 0.5f},
      // Both ends of the range are kept.
      {"springs", "1.0", &SProfile::springs, 1.0f},
      {"brakeBalance", "1", &SProfile::brakeBalance, 1.0f},
      {"shocks", "0", &SProfile::shocks, 0.0f},
  };
  for (const Case& c : floats) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    read(std::string("[Players]\nprofileCount=1\n[Profile_0]\n") + c.key + "=" + c.value + "\n");
    EXPECT_EQ(gRace.profiles[0].*c.field, c.expected);
  }
  read("[Players]\nprofileCount=1\n[Profile_0]\nsprings=0.25\ntireCut=3\n");
  EXPECT_EQ(gRace.profiles[0].springs, 0.25f);
  EXPECT_EQ(gRace.profiles[0].tireCut, 3);
  for (const char* cut : {"4", "-1", "99"}) {
    SCOPED_TRACE(cut);
    read(std::string("[Players]\nprofileCount=1\n[Profile_0]\ntireCut=") + cut + "\n");
    EXPECT_EQ(gRace.profiles[0].tireCut, 1);
  }
}

TEST_F(Profiles, TrucksResolveThroughTheTruckList) {
  read("[Players]\nprofileCount=1\n[Profile_0]\nstt_0_Name=gone.trk\ncareerTruckCount=9\n"
       "crt_0_Name=gamma.trk\ncrt_1_Name=..\\..\\system\\stone.ini\ncrt_2_Name=alpha.trk\n"
       "crt_2_PartCount=4\ncrt_2_Part_0=WINCH 1\ncrt_2_Part_1=NOPE 1\ncrt_2_Part_2=SKID -1\ncrt_2_Part_3=skid 0\n"
       "customTruckCount=1\ncst_0_Name=missing.trk\ncurTruckType=1\ncurCareerTruck=1\n");
  const SProfile& p = gRace.profiles[0];
  EXPECT_STREQ(p.stockTruck.fileName, "alpha.trk") << "a missing stock truck becomes the first truck";
  // careerTruckCount 9 reads 8; six empty names and the path are removed.
  ASSERT_EQ(p.careerCount, 2);
  EXPECT_STREQ(p.careerTrucks[0].fileName, "gamma.trk");
  EXPECT_EQ(p.careerTrucks[0].truckIndex, 2);
  EXPECT_STREQ(p.careerTrucks[1].fileName, "alpha.trk") << "the truck after a missing one takes its place";
  ASSERT_EQ(p.careerTrucks[1].partCount, 2);
  EXPECT_EQ(p.careerTrucks[1].parts[0][0], 1);
  EXPECT_EQ(p.careerTrucks[1].parts[1][0], 0);
  EXPECT_EQ(p.careerTrucks[1].parts[1][1], 0);
  EXPECT_EQ(p.customCount, 0);
  EXPECT_EQ(gRace.getMyTruck(0), 0) << "career truck 1 is alpha.trk";
}

TEST_F(Profiles, WriteThenReadKeepsTheProfile) {
  read("[Players]\n");
  SProfile& p = gRace.profiles[0];
  std::strcpy(p.name, "Ann");
  p.nameIsDefault = 0;
  p.careerCount = 1;
  p.careerTrucks[0] = p.stockTruck;
  std::strcpy(p.careerTrucks[0].fileName, "gamma.trk");
  p.careerTrucks[0].odometer = 1234.567;
  p.careerTrucks[0].colour.rgb[0] = 200.0f;
  gRace.trucks[2].colours[0].rgb[0] = 200.0f;  // one of the truck's own colours
  p.careerTrucks[0].partCount = 1;
  p.careerTrucks[0].parts[0][0] = 1;
  p.careerTrucks[0].parts[0][1] = 1;
  p.truckType = 1;
  p.springs = 0.75f;
  p.identity[0] = 11;
  p.identity[1] = -22;
  p.raceRecord = 0x321;
  gRace.setMyMoney(0, 98765);
  const std::string text = written();
  EXPECT_NE(text.find("crt_0_Odometer=123457"), std::string::npos) << text;

  read("[Players]\n" + text.substr(text.find('\n', text.find("[Players]")) + 1));
  const SProfile& back = gRace.profiles[0];
  EXPECT_STREQ(back.name, "Ann");
  EXPECT_EQ(back.nameIsDefault, 0);
  ASSERT_EQ(back.careerCount, 1);
  EXPECT_NEAR(back.careerTrucks[0].odometer, 1234.57, 1e-9) << "kept to the hundredth";
  EXPECT_EQ(back.careerTrucks[0].colour.rgb[0], 200.0f);
  EXPECT_EQ(back.careerTrucks[0].partCount, 1);
  EXPECT_EQ(back.springs, 0.75f);
  EXPECT_EQ(back.identity[0], 11);
  EXPECT_EQ(back.identity[1], -22);
  EXPECT_EQ(back.raceRecord, 0x321);
  EXPECT_EQ(gRace.getMyMoney(0), 98765) << "the money comes from the token";
}

TEST_F(Profiles, EachCountIsWrittenBeforeItsList) {
  read("[Players]\n");
  SProfile& p = gRace.profiles[0];
  gRace.seriesCount = 1;
  std::strcpy(gRace.series[0].fileName, "mud.ini");
  p.seriesProgress[0].eventsDone = 2;
  gMissionManager = CMissionManager{};
  gMissionManager.missionCount = 2;
  std::strcpy(gMissionManager.missions[0].fileName, "first.msn");
  std::strcpy(gMissionManager.missions[1].fileName, "second.msn");
  p.missionCompleted[0] = 1;
  p.missionUnlocked[1] = 1;
  const std::string text = written();
  gRace.seriesCount = 0;
  gRace.series[0] = SSeriesInfo{};
  gMissionManager = CMissionManager{};
  const char* order[] = {"seriesCount=1",    "Series_0=mud 2 0",        "racingTeamCount=",
                         "missionCount=1",   "Mission_0=first",         "missionULCount=1",
                         "MissionUL_0=second", "treasure="};
  size_t at = 0;
  for (const char* key : order) {
    SCOPED_TRACE(key);
    const size_t found = text.find(key);
    ASSERT_NE(found, std::string::npos) << text;
    EXPECT_GE(found, at) << text;
    at = found;
  }
}

TEST_F(Profiles, ADamagedTokenGivesTheFallbackMoney) {
  for (const char* token : {"", "abc", "!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!"}) {
    SCOPED_TRACE(token);
    read(std::string("[Players]\nprofileCount=1\n[Profile_0]\ncash=") + token +
         "\nname=Ann\nWARNING=Do not edit this profile\n");
    ASSERT_STREQ(gRace.profiles[0].name, "Ann");
    EXPECT_EQ(gRace.getMyMoney(0), kFallbackMoney);
  }
  // Money beyond the token's range is refused too.
  SProfile p{};
  p.money = encodeMoney(kMaxTokenMoney + 1);
  char token[100];
  gRace.writeProfileToken(p, token, sizeof token);
  int money = 0;
  EXPECT_FALSE(gRace.readProfileToken(token, p, money));
  p.money = encodeMoney(kMaxTokenMoney);
  gRace.writeProfileToken(p, token, sizeof token);
  EXPECT_TRUE(gRace.readProfileToken(token, p, money));
  EXPECT_EQ(money, kMaxTokenMoney);
}

TEST_F(Profiles, CurrentCareerTruckMustBeOneOfTheCareerTrucks) {
  struct Case {
    int current, expected;
  } cases[] = {{0, 0}, {1, 1}, {2, 0}, {-1, 0}};  // two career trucks
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current);
    read("[Players]\nprofileCount=1\n[Profile_0]\ncareerTruckCount=2\ncrt_0_Name=alpha.trk\ncrt_1_Name=gamma.trk\n"
         "curTruckType=1\ncurCareerTruck=" + std::to_string(c.current) + "\n");
    ASSERT_EQ(gRace.profiles[0].careerCount, 2);
    EXPECT_EQ(gRace.profiles[0].currentCareer, c.expected);
    EXPECT_EQ(gRace.getMyTruck(0), c.expected == 0 ? 0 : 2);
  }
}

// A part count no truck holds reads only the entries a truck has room for.
TEST_F(Profiles, PartCountIsHeldToTheTrucksParts) {
  std::string text = "[Players]\nprofileCount=1\n[Profile_0]\ncareerTruckCount=1\ncrt_0_Name=alpha.trk\n";
  // Entries 0..125 are empty; 126 and 2000 name parts past what a truck holds.
  text += "crt_0_Part_126=SKID 1\ncrt_0_Part_2000=WINCH 1\ncrt_0_Part_5=WINCH 0\n";
  for (const char* count : {"127", "2147483647"}) {
    SCOPED_TRACE(count);
    read(text + "crt_0_PartCount=" + count + "\n");
    ASSERT_EQ(gRace.profiles[0].careerCount, 1);
    const SProfileTruck& truck = gRace.profiles[0].careerTrucks[0];
    ASSERT_EQ(truck.partCount, 1);
    EXPECT_EQ(truck.parts[0][0], 1);
    EXPECT_EQ(truck.parts[0][1], 0);
  }
}

// Paint components are 0..255: anything else keeps the truck's paint, and
// the profile still writes its cash token.
TEST_F(Profiles, PaintOutsideItsRangeIsRefused) {
  // Trucks without colours of their own keep the paint as it was read.
  for (int i = 0; i < gRace.truckCount; ++i) gRace.trucks[i].colourCount = 0;
  struct Case {
    const char* red;
    float expected;
  } cases[] = {{"-inf", 0.0f}, {"inf", 0.0f}, {"nan", 0.0f}, {"1e38", 0.0f}, {"-1", 0.0f}, {"256", 0.0f},
               {"255", 255.0f}, {"17.5", 17.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.red);
    read(std::string("[Players]\nprofileCount=1\n[Profile_0]\nstt_0_ColorR=") + c.red +
         "\nstt_0_ColorB=nan\nstt_0_Dirtiness=inf\n");
    const SProfileTruck& truck = gRace.profiles[0].stockTruck;
    EXPECT_EQ(truck.colour.rgb[0], c.expected);
    EXPECT_EQ(truck.colour.rgb[2], 0.0f) << "player 1's default blue";
    EXPECT_EQ(truck.dirtiness, 0.0f);
    const std::string text = written();
    EXPECT_NE(text.find("cash="), std::string::npos);
  }
  // The cash check takes any paint a truck may carry.
  SProfile p{};
  gRace.initProfileRecord(1, p);
  p.stockTruck.colour.rgb[0] = -std::numeric_limits<float>::infinity();
  p.stockTruck.colour.rgb[1] = 1e38f;
  p.stockTruck.colour.rgb[2] = std::numeric_limits<float>::quiet_NaN();
  char token[100];
  gRace.writeProfileToken(p, token, sizeof token);
  int money = 0;
  EXPECT_TRUE(gRace.readProfileToken(token, p, money));
}

// A default name is "Player" and the player's number, in the language when
// its translation asks for that one number and keeps it inside the name's 19
// characters; otherwise in English.
TEST_F(Profiles, ADefaultNameTakesATranslationOnlyWhenItAsksForTheNumber) {
  const struct {
    const char* translation;
    const char* first;   // player 1's record, and the name the first local player gets back
    const char* second;  // player 2's record
  } cases[] = {
      {"Joueur %d", "Joueur 1", "Joueur 2"},
      {"Joueur %d de %d", "Player 1", "Player 2"},
      {"Joueur %999999d", "Player 1", "Player 2"},
      {"Joueur %13d", "Player 1", "Player 2"},  // 7 + 13: the number would stand past the 19th character
      {"Joueur %12d", "Joueur            1", "Joueur            2"},
      {"Joueur %.20d", "Player 1", "Player 2"},
      {"Un joueur sans numero %d", "Player 1", "Player 2"},  // the number would start past the name's end
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.translation);
    const ScopedMessageTable table(std::vector<SMessagePair>{{"Player %d", c.translation}});
    SProfile p{};
    gRace.initProfileRecord(1, p);
    EXPECT_STREQ(p.name, c.first);
    gRace.initProfileRecord(2, p);
    EXPECT_STREQ(p.name, c.second);

    // The local player's own name given back to the default.
    startOneDefaultProfile();
    gRace.setMyName(0, "Rita");
    gRace.setMyDefaultName(0);
    EXPECT_STREQ(gRace.currentProfile(0).name, c.first);
    EXPECT_EQ(gRace.currentProfile(0).nameIsDefault, 1);
    gRace.localPlayerCount = 0;
    gRace.localPlayerProfile = -1;
    gRace.profileCount = 0;
  }
}

// Every stored value is held to what the game can use: one outside it is
// the profile's default, so the game starts, and races, with it.
TEST_F(Profiles, StoredValuesOutsideTheirRangesAreTheDefaults) {
  struct Case {
    const char* line;
    int (*field)(const SProfile&);
    int expected;
  };
  auto truckType = [](const SProfile& p) { return p.truckType; };
  auto view1 = [](const SProfile& p) { return p.views[0]; };
  auto view2 = [](const SProfile& p) { return p.views[1]; };
  auto view3 = [](const SProfile& p) { return p.views[2]; };
  auto lastView = [](const SProfile& p) { return p.lastView; };
  auto dash = [](const SProfile& p) { return p.dash; };
  auto finder = [](const SProfile& p) { return p.finder; };
  auto map = [](const SProfile& p) { return p.map; };
  auto overlay = [](const SProfile& p) { return p.overlay; };
  auto autoShift = [](const SProfile& p) { return p.autoShift; };
  auto tutorials = [](const SProfile& p) { return p.networkTutorialsOn; };
  auto units = [](const SProfile& p) { return p.conversionUnits; };
  auto difficulty = [](const SProfile& p) { return p.aiDifficulty; };
  auto odometer = [](const SProfile& p) { return int(p.stockTruck.odometer * 100.0); };
  auto dirt = [](const SProfile& p) { return int(p.stockTruck.dirtiness * 100.0f); };
  const Case cases[] = {
      // Truck types are stock, career and custom; views are the camera modes but 14.
      {"curTruckType=3", truckType, 0},
      {"curTruckType=-1", truckType, 0},
      {"view1=14", view1, 1},
      {"view1=19", view1, 1},
      {"view2=-1", view2, 3},
      {"view3=99999", view3, 4},
      {"view1=18", view1, 18},
      {"view2=13", view2, 13},
      {"view3=15", view3, 15},
      {"view1=0", view1, 0},
      {"lastView=3", lastView, 0},
      {"lastView=2", lastView, 2},
      // Gauges are off, analog or digital; the other display choices on or off.
      {"dash=3", dash, 1},
      {"dash=2", dash, 2},
      {"dash=0", dash, 0},
      {"finder=2", finder, 1},
      {"finder=0", finder, 0},
      {"map=-1", map, 1},
      {"overlay=5", overlay, 1},
      {"autoShift=2", autoShift, 1},
      {"autoShift=0", autoShift, 0},
      {"networkTutorialsOn=7", tutorials, 1},
      {"networkTutorialsOn=0", tutorials, 0},
      {"conversionUnits=2", units, 0},
      {"conversionUnits=1", units, 1},
      // The opponent difficulty runs 1 to 4.
      {"aiDifficulty=0", difficulty, 2},
      {"aiDifficulty=5", difficulty, 2},
      {"aiDifficulty=1", difficulty, 1},
      {"aiDifficulty=4", difficulty, 4},
      // A truck's distance is never below 0, its dirt 0 to 1.
      {"stt_0_Odometer=-100", odometer, 0},
      {"stt_0_Odometer=250", odometer, 250},
      {"stt_0_Dirtiness=1.5", dirt, 0},
      {"stt_0_Dirtiness=-0.25", dirt, 0},
      {"stt_0_Dirtiness=0.75", dirt, 75},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    read(std::string("[Players]\nprofileCount=1\n[Profile_0]\n") + c.line + "\n");
    ASSERT_EQ(gRace.profileCount, 1);
    EXPECT_EQ(c.field(gRace.profiles[0]), c.expected);
  }

  // What the game asks of such a profile at start and at a race's start.
  read("[Players]\nprofileCount=1\n[Profile_0]\ncurTruckType=3\nview1=14\nlastView=0\n");
  EXPECT_EQ(gRace.getMyTruckCount(0, 3), 1) << "the stock truck";
  EXPECT_EQ(gRace.getMyView(0, -1), 1);
}

// A stored series entry whose numbers cannot be read keeps its series, with
// those numbers at their defaults, and says so, and the read reports the
// profile, so that the file is kept before a save writes what was read; a
// stored line-up index that names no driver (a roster driver 0..159, -1 the
// player, -2 a substitute) is told too, and becomes the substitute driver's.
class ProfileSeries : public Profiles {
 protected:
  ProfileSeries() {
    gRace.seriesCount = 1;
    gRace.series[0] = SSeriesInfo{};
    std::strcpy(gRace.series[0].fileName, "lakecup.ini");
  }
  ~ProfileSeries() override { gRace.seriesCount = 0; }
  // Reads a profile with the given entries; what the debug output said.
  std::string readSeries(const std::string& entries, int count = 1) {
    ::testing::internal::CaptureStderr();
    report = read("[Players]\nprofileCount=1\n[Profile_0]\nname=Ann\nseriesCount=" + std::to_string(count) + "\n" +
                  entries);
    return ::testing::internal::GetCapturedStderr();
  }
  SProfileReadReport report;
};

TEST_F(ProfileSeries, AnEntryWhoseNumbersCannotBeReadKeepsItsSeries) {
  const struct Case {
    const char* entry;
    int events, completed;
    bool told;
  } cases[] = {
      {"lakecup nan nan", 0, 0, true},   {"lakecup 3 nan", 3, 0, true},   {"lakecup 3", 3, 0, true},
      {"lakecup", 0, 0, true},           {"lakecup x 2", 0, 0, true},     {"lakecup 3 99999999999", 3, 0, true},
      {"lakecup 3 2", 3, 2, false},      {"lakecup 0 1", 0, 1, false},    {"LakeCup 2 0", 2, 0, false},
      // Each number is read as far as its digits go; what follows the last is not looked at.
      {"lakecup 3x 2", 3, 0, true},      {"lakecup 3 2x", 3, 2, false},   {"lakecup 3 2 and more", 3, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    const std::string said = readSeries(std::string("Series_0=") + c.entry + "\n");
    ASSERT_EQ(gRace.profileCount, 1);
    EXPECT_EQ(gRace.profiles[0].seriesProgress[0].eventsDone, c.events);
    EXPECT_EQ(gRace.profiles[0].seriesCompleted[0], c.completed);
    if (c.told) EXPECT_NE(said.find("Series_0"), std::string::npos) << said;
    else EXPECT_EQ(said.find("Series_0"), std::string::npos) << said;
    // What could not be read is reported, for the file to be kept before it is written over.
    EXPECT_EQ(report.any(), c.told);
    EXPECT_EQ(report.seriesUnreadableCount, c.told ? 1 : 0);
    if (c.told) {
      EXPECT_EQ(report.seriesUnreadable[0], 0) << "Profile_0";
    }
    // The progress that was read is saved again.
    const std::string text = written();
    if (c.events > 0 || c.completed > 0) {
      EXPECT_NE(text.find("seriesCount=1"), std::string::npos) << text;
      EXPECT_NE(text.find("Series_0=lakecup " + std::to_string(c.events) + " " + std::to_string(c.completed)),
                std::string::npos)
          << text;
    }
  }
  // An entry that names no series is told, not dropped in silence.
  const std::string said = readSeries("Series_0=\n");
  EXPECT_NE(said.find("Series_0"), std::string::npos) << said;
  EXPECT_TRUE(report.any());
}

// A series count that is no count (negative, past the 70 series, no number,
// or no count line at all) still has its entries after it: those there are
// read, and the profile is reported, so that the file is kept before a save
// writes what was read.
TEST_F(ProfileSeries, ACountThatIsNoCountStillReadsTheEntriesThere) {
  const struct Case {
    const char* countLine;
    const char* told;
  } cases[] = {
      {"seriesCount=-1\n", "seriesCount=-1 is no count"}, {"seriesCount=999\n", "seriesCount=999 is no count"},
      {"seriesCount=71\n", "seriesCount=71 is no count"}, {"seriesCount=x\n", "seriesCount=x is no count"},
      {"seriesCount=\n", "seriesCount= is no count"},     {"", "seriesCount is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.countLine);
    ::testing::internal::CaptureStderr();
    report = read(std::string("[Players]\nprofileCount=1\n[Profile_0]\nname=Ann\n") + c.countLine +
                  "Series_1=lakecup 1 0\n");
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(gRace.profiles[0].seriesProgress[0].eventsDone, 1);
    EXPECT_NE(said.find(std::string("Profile Ann: ") + c.told), std::string::npos) << said;
    EXPECT_EQ(said.find("names no series"), std::string::npos) << "no entry beyond the one there: " << said;
    EXPECT_TRUE(report.any());
    EXPECT_EQ(report.seriesUnreadableCount, 1);
    EXPECT_NE(written().find("Series_0=lakecup 1 0"), std::string::npos);
  }
  // Without a count line and without entries there is nothing to read or tell.
  ::testing::internal::CaptureStderr();
  report = read("[Players]\nprofileCount=1\n[Profile_0]\nname=Ann\n");
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(said.find("seriesCount"), std::string::npos) << said;
  EXPECT_FALSE(report.any());
  // A count in range reads that many entries, and an entry past it is not read.
  readSeries("Series_0=lakecup 1 0\n", 0);
  EXPECT_EQ(gRace.profiles[0].seriesProgress[0].eventsDone, 0);
  EXPECT_FALSE(report.any());
}

// A count of 70, the most series there are, is a count: its seventy entries
// are read, the last among them, and nothing is reported.
TEST_F(ProfileSeries, ACountOfSeventyIsACount) {
  std::string entries;
  for (int i = 0; i < 69; ++i) entries += "Series_" + std::to_string(i) + "=nocup 1 0\n";
  entries += "Series_69=lakecup 2 1\nSeries_70=lakecup 3 1\n";
  const std::string said = readSeries(entries, 70);
  EXPECT_EQ(gRace.profiles[0].seriesProgress[0].eventsDone, 2);
  EXPECT_EQ(gRace.profiles[0].seriesCompleted[0], 1);
  EXPECT_EQ(said.find("seriesCount=70"), std::string::npos) << said;
  EXPECT_FALSE(report.any());
}

// Two entries of one series: an unreadable one never replaces the progress a
// readable one gave, whichever comes first, and the debug line says which is kept.
TEST_F(ProfileSeries, AnUnreadableEntryNeverReplacesAReadableOneOfItsSeries) {
  const struct Case {
    const char* entries;
    int events, completed;
    const char* said;
  } cases[] = {
      {"Series_0=lakecup 1 0\nSeries_1=lakecup nan\n", 1, 0, "skipped and lakecup 1 0 of an earlier entry kept"},
      {"Series_0=lakecup 2 1\nSeries_1=lakecup 3\n", 2, 1, "skipped and lakecup 2 1 of an earlier entry kept"},
      {"Series_0=lakecup nan\nSeries_1=lakecup 2 1\n", 2, 1, "it is read as lakecup 0 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entries);
    const std::string said = readSeries(c.entries, 2);
    EXPECT_EQ(gRace.profiles[0].seriesProgress[0].eventsDone, c.events);
    EXPECT_EQ(gRace.profiles[0].seriesCompleted[0], c.completed);
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_TRUE(report.any());
    const std::string text = written();
    EXPECT_NE(text.find("Series_0=lakecup " + std::to_string(c.events) + " " + std::to_string(c.completed)),
              std::string::npos)
        << text;
  }
}

// A series name of 32 characters or more does not fit the name's 32 bytes:
// it is cut there, names no series of the list (their file names are
// shorter), and the entry is skipped as one of a series the install does not
// hold, its numbers read past the whole name; the next entry is read as usual.
TEST_F(ProfileSeries, ASeriesNameTooLongForItsFieldNamesNoSeries) {
  for (int length : {31, 32, 40, 200}) {
    SCOPED_TRACE(length);
    const std::string name(size_t(length), 'x');
    const std::string said = readSeries("Series_0=" + name + " 2 1\nSeries_1=lakecup 3 2\n", 2);
    EXPECT_NE(said.find("series " + name.substr(0, 31) + " is not listed"), std::string::npos) << said;
    EXPECT_EQ(said.find("cannot be read"), std::string::npos) << said;
    EXPECT_FALSE(report.any());
    EXPECT_EQ(gRace.profiles[0].seriesProgress[0].eventsDone, 3);
    EXPECT_EQ(gRace.profiles[0].seriesCompleted[0], 2);
  }
}

TEST_F(ProfileSeries, LineUpIndicesThatNameNoDriverAreTheSubstitutes) {
  const struct Case {
    const char* index;
    int expected;
    bool told;
  } cases[] = {
      {"999", -2, true}, {"-5", -2, true}, {"2147483647", -2, true}, {"-2147483648", -2, true}, {"160", -2, true},
      {"-3", -2, true},  {"159", 159, false}, {"0", 0, false},         {"-1", -1, false},       {"-2", -2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    const std::string said =
        readSeries(std::string("Series_0=lakecup 2 0\nSeries_0_Driver_Indices=-1 ") + c.index +
                   " 1 2 3 4 5 6\nSeries_0_Driver_Points=10 8 6 5 4 3 2 1\n");
    const SProfile::SSeriesProgress& progress = gRace.profiles[0].seriesProgress[0];
    EXPECT_EQ(progress.eventsDone, 2);
    EXPECT_EQ(progress.driverIndex[0], -1);
    EXPECT_EQ(progress.driverIndex[1], c.expected);
    EXPECT_EQ(progress.driverIndex[2], 1);
    EXPECT_EQ(progress.driverPoints[1], 8);
    if (c.told) EXPECT_NE(said.find("Series_0_Driver_Indices"), std::string::npos) << said;
    else EXPECT_EQ(said.find("Series_0_Driver_Indices"), std::string::npos) << said;
  }
  // A line-up that is not eight numbers is none (a roster driver 0, no
  // points), and told.
  const std::string said = readSeries(
      "Series_0=lakecup 2 0\nSeries_0_Driver_Indices=-1 2 nan 4 5 6 7 8\nSeries_0_Driver_Points=10 8 6 5 4 3 2 1\n");
  EXPECT_EQ(gRace.profiles[0].seriesProgress[0].driverIndex[0], 0);
  EXPECT_EQ(gRace.profiles[0].seriesProgress[0].driverPoints[0], 10);
  EXPECT_NE(said.find("Series_0_Driver_Indices"), std::string::npos) << said;
}

// The stored points are read as their scan reads them: the numbers there
// (text after the last is not looked at), the slots they do not reach
// without points, as a line-up without stored points has.
TEST_F(ProfileSeries, StoredPointsReadAsFarAsTheyAreNumbers) {
  const struct Case {
    const char* points;
    int expected[8];
    bool told;
  } cases[] = {
      {"10 8 6", {10, 8, 6, 0, 0, 0, 0, 0}, true},
      {"10 8 6 5 4 3 2 1 more", {10, 8, 6, 5, 4, 3, 2, 1}, false},
      {"10 8 6 5 4 3 2 1x", {10, 8, 6, 5, 4, 3, 2, 1}, false},
      {"10 8 nan 5", {10, 8, 0, 0, 0, 0, 0, 0}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points);
    const std::string said = readSeries(std::string("Series_0=lakecup 2 0\nSeries_0_Driver_Indices=-1 1 2 3 4 5 6 7\n"
                                                    "Series_0_Driver_Points=") +
                                        c.points + "\n");
    const SProfile::SSeriesProgress& progress = gRace.profiles[0].seriesProgress[0];
    EXPECT_EQ(progress.driverIndex[0], -1);
    EXPECT_EQ(progress.driverIndex[7], 7);
    for (int n = 0; n < 8; ++n) EXPECT_EQ(progress.driverPoints[n], c.expected[n]) << "slot " << n;
    EXPECT_EQ(said.find("Series_0_Driver_Points") != std::string::npos, c.told) << said;
  }
}

// A settings file on disk, as the game writes it, for what a damaged one gives.
class ProfilesOnDisk : public Profiles {
 protected:
  ProfilesOnDisk() : cwd(dir.path()) {}
  SProfileReadReport readFile(const std::string& text) {
    dir.write("stone.ini", text);
    CIniFile file("stone.ini", "Players");
    return gRace.readProfiles(file);
  }
  // Two whole profiles, Ann (current) and Bob, as the game saves them.
  std::string twoProfiles() {
    read("[Players]\n");
    std::strcpy(gRace.profiles[0].name, "Ann");
    gRace.createProfile("Bob");
    gRace.setMyMoney(0, 12345);
    std::filesystem::remove(dir.file("stone.ini"));
    CIniFile file("stone.ini", "Players");
    gRace.writeProfiles(file);
    return dir.read("stone.ini");
  }
  TempDir dir;
  ScopedCurrentFolder cwd;
};

TEST_F(ProfilesOnDisk, AProfileCutShortIsNotLoaded) {
  const std::string whole = twoProfiles();
  const size_t second = whole.find("[Profile_1]");
  ASSERT_NE(second, std::string::npos);
  // The save puts the token first and these last: a cut that keeps "WARNING="
  // keeps every key of the profile.
  const size_t keeps = whole.find("WARNING=", second) + std::strlen("WARNING=");
  ASSERT_NE(whole.find("name=Bob", second), std::string::npos);
  for (size_t cut = second; cut <= whole.size(); ++cut) {
    SCOPED_TRACE("cut at " + std::to_string(cut) + " of " + std::to_string(whole.size()));
    const SProfileReadReport report = readFile(whole.substr(0, cut));
    EXPECT_FALSE(report.listUnreadable);
    EXPECT_STREQ(gRace.profiles[0].name, "Ann");
    EXPECT_EQ(gRace.getMyMoney(0), 12345);
    if (cut < keeps) {
      ASSERT_EQ(report.refusedCount, 1);
      EXPECT_EQ(report.refused[0], 1);
      EXPECT_EQ(gRace.profileCount, 1) << "no second profile is made up";
    } else {
      EXPECT_EQ(report.refusedCount, 0);
      ASSERT_EQ(gRace.profileCount, 2);
      EXPECT_STREQ(gRace.profiles[1].name, "Bob");
    }
  }
}

TEST_F(ProfilesOnDisk, MissingProfilesAndAnUnreadableListAreReported) {
  struct Case {
    const char* why;
    const char* text;
    bool listUnreadable;
    std::vector<int> refused;
    std::vector<std::string> names;  // the profiles loaded, in order
    int current;
  };
  const Case cases[] = {
      {"a listed section is not there", "[Players]\nprofileCount=2\n[Profile_0]\nname=Ann\n", false, {1}, {"Ann"}, 0},
      {"a listed section is empty", "[Players]\nprofileCount=2\n[Profile_0]\n[Profile_1]\nname=Bob\n", false, {0},
       {"Bob"}, 0},
      {"the current profile moves down over a missing one",
       "[Players]\nprofileCount=3\ncurrentProfile=2\n[Profile_0]\nname=Ann\n[Profile_2]\nname=Cy\n", false, {1},
       {"Ann", "Cy"}, 1},
      {"the current profile is the missing one",
       "[Players]\nprofileCount=2\ncurrentProfile=1\n[Profile_0]\nname=Ann\n", false, {1}, {"Ann"}, 0},
      {"a damaged header", "[Pl@yers]\nprofileCount=1\n[Profile_0]\nname=Ann\n", true, {}, {"Player 1"}, 0},
      {"a count that is no number", "[Players]\nprofileCount=x\n[Profile_0]\nname=Ann\n", true, {}, {"Player 1"}, 0},
      // Nothing of a profile is there: a new start, nothing to report.
      {"no profile at all", "[Graphics]\ngamePIXX=640\n", false, {}, {"Player 1"}, 0},
      {"an empty list", "[Players]\nprofileCount=0\n", false, {}, {"Player 1"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const SProfileReadReport report = readFile(c.text);
    EXPECT_EQ(report.listUnreadable, c.listUnreadable);
    EXPECT_EQ(std::vector<int>(report.refused, report.refused + report.refusedCount), c.refused);
    EXPECT_EQ(report.any(), c.listUnreadable || !c.refused.empty());
    std::vector<std::string> names;
    for (int i = 0; i < gRace.profileCount; ++i) names.push_back(gRace.profiles[i].name);
    EXPECT_EQ(names, c.names);
    EXPECT_EQ(gRace.localPlayerProfile, c.current);
  }
}

TEST(PlayerNames, Validity) {
  struct Case {
    const char* name;
    int valid;
  } cases[] = {
      {"", 0},         {" Ann", 0},       {"Ann ", 0},       {"An^n", 0}, {"12345", 0},
      {"Ann\tB", 0},   {"Twenty characters!!", 1}, {"Twenty characters!!x", 0}, {"R2 D2", 1},
      {"\x7f" "A", 1}, {"A\xff", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CRace::isValidPlayerName(c.name), c.valid);
  }
}

}  // namespace
