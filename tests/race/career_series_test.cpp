// The career series: the series files (purses, entry rules, the order by
// purse and the series a series requires), the entry test for a truck, the
// points, money and prize of the current event, and the small queries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "race/category_names.h"
#include "race/one_profile.h"
#include "race/race.h"
#include "support/temp_dir.h"
#include "world/race_state.h"
#include "world/situation.h"
#include "world/world_test_support.h"

namespace {

// One series file: its [Series] lines and one purse per event on "lake.sit".
struct SSeriesFile {
  std::string stem;
  std::string seriesLines;
  std::vector<int> eventPurses;
  std::string display = "Lake Cup";
};

std::string seriesIni(const SSeriesFile& f) {
  std::string s = "[Series]\n" + f.seriesLines + "eventCount=" + std::to_string(f.eventPurses.size()) + "\n";
  for (size_t k = 0; k < f.eventPurses.size(); ++k) {
    char section[16];
    std::snprintf(section, sizeof section, "[Event%02d]\n", int(k + 1));
    s += section;
    s += "track=LAKE.SIT\nlaps=" + std::to_string(k + 2) + "\nweather=1\ntime=1\npurse=" +
         std::to_string(f.eventPurses[k]) + "\ndifficulty=0.25\n";
  }
  return s;
}

// A temporary install with a "series" folder, one listed track ("lake.sit"),
// two trucks and one default profile as local player 0.
class CareerSeries : public ::testing::Test {
 protected:
  CareerSeries() : inDir(dir.path()) {
    startOneDefaultProfile();
    gRace.trackCount = 1;
    gRace.tracks[0] = STrackInfo{};
    std::strcpy(gRace.tracks[0].fileName, "lake.sit");
    gRace.truckCount = 2;
    gRace.trucks[0] = STruckInfo{};
    std::strcpy(gRace.trucks[0].fileName, "pickup.trk");
    gRace.trucks[1] = STruckInfo{};
    std::strcpy(gRace.trucks[1].fileName, "racer.trk");
    gRace.trucks[0].colourCount = gRace.trucks[1].colourCount = 1;
    gPartsCatalogue.clear();
    gPartsCatalogue.partCount = 1;
    std::strcpy(gPartsCatalogue.parts[0].code, "Snorkel");
  }
  ~CareerSeries() override {
    gRace.seriesCount = 0;
    gRace.currentSeries = gRace.currentEvent = 0;
    gRace.driverCount = 0;
    gRace.trackCount = 0;
    clearProfilesAndTrucks();
  }
  // Writes the files and the list "series.vox" naming them in this order.
  void write(const std::vector<SSeriesFile>& files) const {
    std::string list = std::to_string(files.size()) + "\n\n\nthe series files\n";
    for (const SSeriesFile& f : files) {
      list += f.stem + ".ini\n";
      dir.write("series/" + f.stem + ".ini", seriesIni(f));
      dir.write("series/" + f.stem + ".loc", f.display + "\nmore text\n");
    }
    dir.write("series/series.vox", list);
  }
  const SSeriesInfo& load(const SSeriesFile& f) {
    write({f});
    gRace.loadSeries();
    EXPECT_EQ(gRace.seriesCount, 1);
    return gRace.series[0];
  }

  TempDir dir;
  ScopedCurrentFolder inDir;
};

TEST_F(CareerSeries, EventPursesAreAdjustedAndAddATenthToTheSeriesPurse) {
  const SSeriesInfo& s = load({"lake", "purse=50000\n", {10000, 1000, 0}, "Lake Cup"});
  ASSERT_EQ(s.eventCount, 3);
  EXPECT_EQ(s.events[0].purse, 13000);
  EXPECT_EQ(s.events[1].purse, 1500);
  EXPECT_EQ(s.events[2].purse, 500);
  EXPECT_EQ(s.purse, 51500);
  // The rest of the record as the files give it.
  EXPECT_STREQ(s.fileName, "lake.ini");
  EXPECT_STREQ(s.displayName, "Lake Cup");
  EXPECT_EQ(s.type, 1) << "no type key: a series";
  EXPECT_EQ(s.events[0].track, 0);
  EXPECT_EQ(s.events[1].laps, 3);
  EXPECT_EQ(s.events[2].weather, 1);
  EXPECT_EQ(s.events[2].timeOfDay, 1);
  EXPECT_FLOAT_EQ(s.events[0].difficulty, 0.25f);
  EXPECT_EQ(s.giftKind, 0) << "no prize key";
  EXPECT_EQ(s.gift, 0);
}

// The list's count is read as a number and the white space after it; the
// line that follows is the heading, even when it is the rest of the count's
// own line. The INI numbers are read as their scans read them: text after a
// number is ignored; a value that is no number keeps the field as it was (0
// for the list's count: no series).
TEST_F(CareerSeries, NumbersWithTextAfterThemOrNoNumberLoad) {
  const struct {
    const char* why;
    std::string list;
    int series;
  } lists[] = {{"text after the count is the heading", "1 series\nlake.ini\nhill.ini\n", 1},
               {"blank lines after the count", "1\n   \n\t\nthe series files\nlake.ini\n", 1},
               {"no count", "several\nthe series files\nlake.ini\n", 0}};
  for (const auto& c : lists) {
    SCOPED_TRACE(c.why);
    write({{"lake", "purse=50000 dollars\nminPower=250HP\nminWeight=heavy\n", {10000}, "Lake Cup"},
           {"hill", "purse=70000\n", {10000}, "Hill Cup"}});
    dir.write("series/series.vox", c.list);
    gRace.loadSeries();
    ASSERT_EQ(gRace.seriesCount, c.series);
    if (!c.series) continue;
    EXPECT_STREQ(gRace.series[0].fileName, "lake.ini");
    EXPECT_EQ(gRace.series[0].purse, 50000 + 1300);
    EXPECT_EQ(gRace.series[0].minPower, 250);
    EXPECT_EQ(gRace.series[0].minWeight, 0);
  }
}

TEST_F(CareerSeries, ReadsTheEntryRulesOfTheSeriesSection) {
  struct SCase {
    const char* lines;
    int classes, makes, drives, models;
    const char* firstModel;
    int type, giftKind, gift;
  };
  const SCase cases[] = {
      // Key names are compared without their blanks: two words match nothing.
      {"allowedClasses=Race Truck\n", 0, 0, 0, 0, "", 1, 0, 0},
      {"allowedClasses=RaceTruck\n", 1 << 7, 0, 0, 0, "", 1, 0, 0},
      {"allowedClasses=rACEtRUCK compactsuv nonsense\n", 1 << 7 | 1 << 2, 0, 0, 0, "", 1, 0, 0},
      {"allowedMakes=Ford LandRover\nallowedDriveTypes=4wd AWD\n", 0, 1 << 10 | 1 << 18, 1 << 1 | 1 << 2, 0, "", 1, 0, 0},
      {"allowedModels=open\n", 0, 0, 0, 0, "", 1, 0, 0},
      {"allowedModels=F150 open S10\n", 0, 0, 0, 2, "F150", 1, 0, 0},
      {"allowedModels=Reopened S10\n", 0, 0, 0, 1, "S10", 1, 0, 0},
      // A model longer than its 15 characters is cut to them.
      {"allowedModels=SuperDutyCrewCabLariat\n", 0, 0, 0, 1, "SuperDutyCrewCa", 1, 0, 0},
      {"allowedModels=A B C D E\n", 0, 0, 0, 4, "A", 1, 0, 0},
      {"type=performance TEST\nprize=snorkel\n", 0, 0, 0, 0, "", 3, 2, 0},
      {"type=Training\nprize=RACER.TRK\n", 0, 0, 0, 0, "", 0, 1, 1},
      {"type=whatever\nprize=nothing.trk\n", 0, 0, 0, 0, "", 1, 0, -1},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.lines);
    const SSeriesInfo& s = load({"rules", c.lines, {1000}});
    EXPECT_EQ(s.allowedClasses, c.classes);
    EXPECT_EQ(s.allowedMakes, c.makes);
    EXPECT_EQ(s.allowedDriveTypes, c.drives);
    EXPECT_EQ(s.allowedModelCount, c.models);
    EXPECT_STREQ(s.allowedModels[0], c.firstModel);
    EXPECT_EQ(s.type, c.type);
    EXPECT_EQ(s.giftKind, c.giftKind);
    EXPECT_EQ(s.gift, c.gift);
  }
  const SSeriesInfo& two = load({"two", "allowedModels=F150 open S10\n", {1000}});
  EXPECT_STREQ(two.allowedModels[1], "S10");
}

TEST_F(CareerSeries, SortsBySmallestPurseAndResolvesRequiredSeriesAfterTheSort) {
  // Listed dearest first; the dearest requires the two others.
  write({{"gold", "purse=90000\nseriesCompleted=bronze SILVER unknown\n", {1000}},
         {"silver", "purse=40000\nseriesCompleted=bronze\n", {1000}},
         {"bronze", "purse=10000\n", {1000}}});
  gRace.loadSeries();
  ASSERT_EQ(gRace.seriesCount, 3);
  EXPECT_STREQ(gRace.series[0].fileName, "bronze.ini");
  EXPECT_STREQ(gRace.series[1].fileName, "silver.ini");
  EXPECT_STREQ(gRace.series[2].fileName, "gold.ini");
  const int gold[3] = {1, 1, 0}, silver[3] = {1, 0, 0};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(gRace.series[2].requiredSeries[i], gold[i]);
    EXPECT_EQ(gRace.series[1].requiredSeries[i], silver[i]);
    EXPECT_EQ(gRace.series[0].requiredSeries[i], 0);
  }
  char text[64];
  formatRequiredSeries(gRace.series[2], text, sizeof text);
  EXPECT_STREQ(text, "LC, LC") << "the first letters of each display name's words";
  formatRequiredSeries(gRace.series[0], text, sizeof text);
  EXPECT_STREQ(text, "Open");

  // The required series must be completed for a truck to enter.
  const STruckInfo& truck = gRace.trucks[0];
  EXPECT_EQ(gRace.isTruckAllowedInSeries(gRace.series[1], truck), 0);
  gRace.setMySeriesCompleted(0, 0, 1);
  EXPECT_EQ(gRace.isTruckAllowedInSeries(gRace.series[1], truck), 1);
  EXPECT_EQ(gRace.isTruckAllowedInSeries(gRace.series[2], truck), 0);
}

TEST_F(CareerSeries, AMissingListLeavesTheCareerWithoutSeries) {
  gRace.seriesCount = 5;
  gRace.loadSeries();
  EXPECT_EQ(gRace.seriesCount, 0);
  gRace.setCurrentSeries(3);
  EXPECT_EQ(gRace.currentSeries, -1);
  gRace.setCurrentSeriesEvent(2);
  EXPECT_EQ(gRace.currentEvent, -1);
}

TEST_F(CareerSeries, DamagedSeriesFilesStopTheProgramWithTheirReason) {
  struct SCase {
    const char* name;
    std::string list;
    std::string ini;
    bool loc;
    const char* message;
  };
  const std::string ok = "[Series]\neventCount=1\n[Event01]\ntrack=lake.sit\n";
  const SCase cases[] = {
      {"too many series", "71\nfiles\n", ok, true, "Too many series: 71"},
      {"missing series file", "1\nfiles\ngone.ini\n", ok, true, "Can't access gone.ini"},
      {"empty series file", "1\nfiles\na.ini\n", "", true, "Can't access a.ini"},
      // The list names files of the series folder only.
      {"a path", "1\nfiles\n../a.ini\n", ok, true, "Can't access ../a.ini"},
      {"no .loc", "1\nfiles\na.ini\n", ok, false, "Can't open a.loc"},
      {"too many events", "1\nfiles\na.ini\n", "[Series]\neventCount=21\n", true, "Too many events: 21"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir own;
    ScopedCurrentFolder there(own.path());
    own.write("series/series.vox", c.list);
    own.write("series/a.ini", c.ini);
    own.write("a.ini", ok);
    if (c.loc) own.write("series/a.loc", "A\n");
    EXPECT_EXIT(gRace.loadSeries(), ::testing::ExitedWithCode(1), c.message);
  }
}

TEST_F(CareerSeries, SelectionIsClampedToTheSeriesAndItsEvents) {
  write({{"six", "", {1, 2, 3, 4, 5, 6}}, {"one", "purse=5\n", {1}}});
  gRace.loadSeries();
  ASSERT_EQ(gRace.seriesCount, 2);
  gRace.setCurrentSeries(7);
  EXPECT_EQ(gRace.currentSeries, 1);
  EXPECT_STREQ(gRace.series[1].fileName, "six.ini") << "the dearer series sorts last";
  gRace.setCurrentSeriesEvent(25);
  EXPECT_EQ(gRace.currentEvent, 5);
  gRace.setCurrentSeriesEvent(-3);
  EXPECT_EQ(gRace.currentEvent, 0);
  gRace.setCurrentSeries(-1);
  EXPECT_EQ(gRace.currentSeries, 0);
}

TEST_F(CareerSeries, SeriesOfATypeAreCountedAndFound) {
  write({{"a", "type=Training\npurse=1\n", {0}}, {"b", "purse=2\n", {0}}, {"c", "type=training\npurse=3\n", {0}}});
  gRace.loadSeries();
  EXPECT_EQ(gRace.countSeriesOfType(0), 2);
  EXPECT_EQ(gRace.countSeriesOfType(1), 1);
  EXPECT_EQ(gRace.countSeriesOfType(2), 0);
  EXPECT_EQ(gRace.findSeriesOfType(0, 1), 2);
  EXPECT_EQ(gRace.findSeriesOfType(0, 2), -1);
  EXPECT_STREQ(gRace.getSeriesOfType(1, 0).fileName, "b.ini");
  EXPECT_EQ(seriesTypeFromName("SPECIAL EVENT"), 2);
  EXPECT_EQ(seriesTypeFromName("Series"), 1);
  EXPECT_EQ(seriesTypeFromName("nothing"), 1);
}

TEST_F(CareerSeries, TheEntryTestChecksEachRuleInTurn) {
  STruckInfo truck{};
  std::strcpy(truck.name, "Ford F150 SuperCab");
  truck.truckClass = 3;
  truck.make = 10;
  truck.driveType = 1;
  truck.maxHP = 200.0f;
  truck.weight = 4000;  // 20 pounds per HP
  struct SCase {
    const char* what;
    void (*rules)(SSeriesInfo&);
    int allowed;
  };
  const SCase cases[] = {
      {"open", [](SSeriesInfo&) {}, 1},
      {"ratio 15", [](SSeriesInfo& s) { s.maxPowerToWeightRatio = 15.0f; }, 0},
      {"ratio 25", [](SSeriesInfo& s) { s.maxPowerToWeightRatio = 25.0f; }, 1},
      {"ratio 20 exactly", [](SSeriesInfo& s) { s.maxPowerToWeightRatio = 20.0f; }, 1},
      {"its class", [](SSeriesInfo& s) { s.allowedClasses = 1 << 3; }, 1},
      {"another class", [](SSeriesInfo& s) { s.allowedClasses = 1 << 7; }, 0},
      {"another make", [](SSeriesInfo& s) { s.allowedMakes = 1 << 5; }, 0},
      {"a model in its name beats the make", [](SSeriesInfo& s) {
         s.allowedMakes = 1 << 5;
         s.allowedModelCount = 1;
         std::strcpy(s.allowedModels[0], "F150");
       }, 1},
      {"models are case-sensitive", [](SSeriesInfo& s) {
         s.allowedModelCount = 2;
         std::strcpy(s.allowedModels[0], "f150");
         std::strcpy(s.allowedModels[1], "S10");
       }, 0},
      {"another drive", [](SSeriesInfo& s) { s.allowedDriveTypes = 1 << 0; }, 0},
      {"too little power", [](SSeriesInfo& s) { s.minPower = 201; }, 0},
      {"enough power", [](SSeriesInfo& s) { s.minPower = 200; }, 1},
      {"too light", [](SSeriesInfo& s) { s.minWeight = 4001; }, 0},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    SSeriesInfo s{};
    c.rules(s);
    EXPECT_EQ(gRace.isTruckAllowedInSeries(s, truck), c.allowed);
  }
  STruckInfo powerless = truck;
  powerless.maxHP = 0.0f;
  SSeriesInfo limited{};
  limited.maxPowerToWeightRatio = 25.0f;
  EXPECT_EQ(gRace.isTruckAllowedInSeries(limited, powerless), 0) << "no power: no finite ratio";
}

// The current event's points, money and the series prize from the drivers' results.
class SeriesScoring : public CareerSeries {
 protected:
  SeriesScoring() {
    write({{"cup", "purse=50000\n", {10000}}});  // event purse 13000, series 51300
    gRace.loadSeries();
    gRace.setCurrentSeries(0);
    gRace.setCurrentSeriesEvent(0);
    gRace.setLapCount(2);
    gRace.driverCount = 8;
    for (int n = 0; n < 8; ++n) {
      SDriverInfo& d = gRace.drivers[n];
      d = SDriverInfo{};
      clearDriverResult(d);
      d.place = n + 1;
      d.lapsDone = 2;
    }
  }
};

TEST_F(SeriesScoring, PlacesEarnPointsAndShareOfThePurse) {
  const int points[8] = {10, 6, 5, 4, 3, 2, 1, 1};
  const int money[8] = {3900, 2600, 1950, 1300, 910, 780, 520, 390};  // 30 20 15 10 7 6 4 3 % of 13000
  for (int n = 0; n < 8; ++n) {
    SCOPED_TRACE(n + 1);
    EXPECT_EQ(getSeriesPoints(n), points[n]);
    EXPECT_EQ(getSeriesMoney(n), money[n]);
  }
  EXPECT_EQ(gRace.getMySeriesMoney(), 3900);
  SDriverInfo& first = gRace.drivers[1];
  first.place = 1;
  gRace.drivers[0].place = 2;  // one driver a place, as the race ranks them
  first.bestLapFlag = first.longestJumpFlag = first.longestHangFlag = first.mostFastestLapsFlag = 1;
  first.mostImprovedFlag = 1;
  EXPECT_EQ(getSeriesPoints(1), 14);
  EXPECT_EQ(getSeriesMoney(1), 4550) << "35 % of 13000";
  EXPECT_EQ(sumSeriesPointsTable(), 33);

  // The player earns nothing without all the laps.
  gRace.drivers[0].lapsDone = 1;
  EXPECT_EQ(getSeriesPoints(0), 0);
  EXPECT_EQ(getSeriesMoney(0), 0);
  EXPECT_EQ(gRace.getSeriesPrize(0), 0);
  gRace.drivers[1].lapsDone = 1;
  EXPECT_EQ(getSeriesPoints(1), 14) << "only the player's laps count";
}

TEST_F(SeriesScoring, LeadersOnEqualPointsShareTheSeriesPurse) {
  const int purse = gRace.series[0].purse;
  ASSERT_EQ(purse, 51300);
  gRace.driverCount = 3;
  gRace.drivers[0].points = 20;
  gRace.drivers[1].points = 20;
  gRace.drivers[2].points = 19;
  EXPECT_EQ(gRace.getSeriesPrize(0), purse / 2);
  EXPECT_EQ(gRace.getSeriesPrize(1), purse / 2);
  EXPECT_EQ(gRace.getSeriesPrize(2), 0);
  gRace.drivers[1].points = 12;
  EXPECT_EQ(gRace.getSeriesPrize(0), purse);
}

TEST_F(SeriesScoring, AnInvalidDriverSlotIsFatal) {
  EXPECT_EXIT(getSeriesPoints(8), ::testing::ExitedWithCode(1), "getSeriesPoints - Invalid driver!");
  EXPECT_EXIT(getSeriesMoney(-1), ::testing::ExitedWithCode(1), "getSeriesMoney - Invalid driver!");
  EXPECT_EXIT(gRace.getSeriesPrize(9), ::testing::ExitedWithCode(1), "getSeriesMoney - Invalid driver!");
}

// A series event just run on two vehicles: the player (slot 0) and a
// substitute driver, each finishing two laps.
class SeriesEventScoring : public CareerSeries {
 protected:
  SeriesEventScoring() {
    write({{"cup", "purse=50000\nprize=racer.trk\n", {10000, 10000}}});  // events 13000 each, series 52600
    gRace.loadSeries();
    gRace.trucks[1].price = 30000;
    gRace.setCurrentSeries(0);
    gRace.setLapCount(2);
    raceType = 0;
    gSituation.vehicleCount = 2;
    gRace.driverCount = 2;
    const float laps[2][2] = {{30.0f, 29.0f}, {31.0f, 32.0f}};
    for (int n = 0; n < 2; ++n) {
      SDriverInfo& d = gRace.drivers[n];
      d = SDriverInfo{};
      clearDriverResult(d);
      d.rosterIndex = n == 0 ? -1 : -2;
      CVehicle& v = gSituation.vehicles[n];
      v.finished = 1;
      v.laps = 2;
      v.lapTimes[0] = laps[n][0];
      v.lapTimes[1] = laps[n][1];
      v.fastestLap = std::min(laps[n][0], laps[n][1]);
    }
  }
  CleanSituation clean;
};

TEST_F(SeriesEventScoring, TheFirstEventPaysByPlaceAndStoresTheLineUp) {
  gRace.setCurrentSeriesEvent(0);
  gRace.drivers[0].points = 99;  // the first event starts the sums afresh
  const int before = gRace.getMyMoney(0);
  gRace.scoreSeriesEvent();
  const SDriverInfo& me = gRace.drivers[0];
  const SDriverInfo& other = gRace.drivers[1];
  EXPECT_EQ(me.place, 1);
  EXPECT_EQ(other.place, 2);
  // Best lap, most fastest laps and most improved are the player's.
  EXPECT_EQ(me.bestLapFlag, 1);
  EXPECT_EQ(me.mostFastestLapsFlag, 1);
  EXPECT_EQ(me.mostImprovedFlag, 1);
  EXPECT_EQ(me.longestJumpFlag + me.longestHangFlag + other.bestLapFlag + other.mostImprovedFlag, 0);
  EXPECT_EQ(me.points, 12);
  EXPECT_EQ(me.money, 3900 + 3 * 130);
  EXPECT_EQ(other.points, 6);
  EXPECT_EQ(other.money, 2600);
  EXPECT_EQ(gRace.getMyMoney(0), before + 4290);
  EXPECT_EQ(gRace.getMySeriesProgress(0, 0), 1);
  EXPECT_EQ(gRace.getMySeriesCompleted(0, 0), 0);
  EXPECT_EQ(gRace.getMySeriesProgressDriverIndex(0, 0, 0), -1);
  EXPECT_EQ(gRace.getMySeriesProgressDriverIndex(0, 0, 1), -2);
  EXPECT_EQ(gRace.getMySeriesProgressDriverIndex(0, 0, 2), -2);
  EXPECT_EQ(gRace.getMySeriesProgressDriverPoints(0, 0, 0), 12);
  EXPECT_EQ(gRace.getMySeriesProgressDriverPoints(0, 0, 1), 6);
  EXPECT_EQ(gRace.getMyRaceResult(0, 1), 1);
}

// The achievements go to one driver each, the first on equal values; a
// value of nothing earns none: no jump is no longest jump, a driver who
// completed no lap has no best lap, and in a one-lap event nobody improved.
TEST_F(SeriesEventScoring, EqualAchievementsGoToTheFirstAndNothingEarnsNone) {
  gRace.setCurrentSeriesEvent(0);
  for (int n = 0; n < 2; ++n) {
    gSituation.vehicles[n].stats.longestJump = 12.0f;  // equal jumps
    gSituation.vehicles[n].stats.longestAirTime = 0.0f;  // nobody in the air
  }
  gRace.scoreSeriesEvent();
  EXPECT_EQ(gRace.drivers[0].longestJumpFlag, 1) << "the first of equal jumps";
  EXPECT_EQ(gRace.drivers[1].longestJumpFlag, 0);
  EXPECT_EQ(gRace.drivers[0].longestHangFlag + gRace.drivers[1].longestHangFlag, 0) << "no hang time, no award";

  // The other driver completed no lap: the best lap is the player's.
  gRace.setCurrentSeriesEvent(0);
  gSituation.vehicles[1].laps = 0;
  gSituation.vehicles[1].finished = 0;
  gSituation.vehicles[1].fastestLap = 0.0f;
  gSituation.vehicles[1].lapTimes[0] = gSituation.vehicles[1].lapTimes[1] = 0.0f;
  gRace.scoreSeriesEvent();
  EXPECT_EQ(gRace.drivers[0].bestLapFlag, 1);
  EXPECT_EQ(gRace.drivers[1].bestLapFlag, 0);

  // A one-lap event: a first lap is also the last, nobody improved.
  gRace.setCurrentSeriesEvent(0);
  const int laps = gRace.getLapCount();
  gRace.setLapCount(1);
  for (int n = 0; n < 2; ++n) {
    CVehicle& v = gSituation.vehicles[n];
    v.finished = 1;
    v.laps = 1;
    v.lapTimes[0] = v.fastestLap = 30.0f + float(n);
  }
  gRace.scoreSeriesEvent();
  EXPECT_EQ(gRace.drivers[0].mostImprovedFlag + gRace.drivers[1].mostImprovedFlag, 0);
  EXPECT_EQ(gRace.drivers[0].bestLapFlag, 1);
  gRace.setLapCount(laps);
}

// A driver whose best lap no lap of the track's best laps beats holds a
// track record; an equal lap does not beat it. The laps of other tracks do
// not count. The player's best lap is 29 s, the other driver's 31 s.
TEST_F(SeriesEventScoring, ABestLapThatNoHeldLapOfTheTrackBeatsIsATrackRecord) {
  const struct Case {
    const char* why;
    std::vector<float> lakeLaps, otherLaps;
    int mine, theirs;
  } cases[] = {
      {"no lap held", {}, {}, 1, 1},
      {"a slower lap held", {30.0f}, {}, 1, 0},
      {"the player's time held", {29.0f}, {}, 1, 0},
      {"a faster lap held", {28.5f, 40.0f}, {}, 0, 0},
      {"five slower laps held", {35.0f, 36.0f, 37.0f, 38.0f, 39.0f}, {}, 1, 1},
      {"a faster lap of another track", {}, {20.0f}, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    gRace.fastLapCount = 0;
    for (SFastLapRecord& lap : gRace.fastLaps) lap = SFastLapRecord{};
    auto hold = [](const char* track, float time) {
      SFastLapRecord lap = {};
      lap.time = time;
      lap.date = 0x010207D0;
      std::strcpy(lap.player, "Earlier");
      std::strcpy(lap.track, track);
      gRace.addFastLap(lap);
    };
    for (float t : c.lakeLaps) hold("LAKE.SIT", t);
    for (float t : c.otherLaps) hold("other.sit", t);
    gRace.setCurrentTrack(0);
    gRace.setCurrentSeriesEvent(0);
    gRace.scoreSeriesEvent();
    EXPECT_EQ(gRace.drivers[0].trackRecord, c.mine);
    EXPECT_EQ(gRace.drivers[1].trackRecord, c.theirs);
  }
  gRace.fastLapCount = 0;
  for (SFastLapRecord& lap : gRace.fastLaps) lap = SFastLapRecord{};
  gRace.setCurrentTrack(-1);
}

TEST_F(SeriesEventScoring, APlayerWhoDoesNotFinishEarnsNothing) {
  gRace.setCurrentSeriesEvent(0);
  CVehicle& me = gSituation.vehicles[0];
  me.laps = 1;
  me.finished = 0;
  me.lapTimes[1] = 0.0f;  // the second lap was never completed: it has no time
  me.fastestLap = me.lapTimes[0];
  const int before = gRace.getMyMoney(0);
  gRace.scoreSeriesEvent();
  EXPECT_EQ(gRace.getMyMoney(0), before);
  EXPECT_EQ(gRace.getMySeriesProgress(0, 0), 0);
  EXPECT_EQ(gRace.drivers[0].raceTime, 0.0f);
  EXPECT_EQ(gRace.getMyRaceResult(0, 1), 0);
}

TEST_F(SeriesEventScoring, AtTheLastEventTheLeaderOnEqualPointsIsThePlayer) {
  gRace.setCurrentSeriesEvent(1);
  gRace.setMySeriesProgress(0, 0, 1);
  gRace.drivers[0].points = 10;
  gRace.drivers[1].points = 16;  // 16 + 6 ties the player's 10 + 12
  // The series' truck is one the player owns already: its sale value instead.
  ASSERT_EQ(gRace.giveTruck(0, 1, 0), 0);
  const int before = gRace.getMyMoney(0);
  gRace.scoreSeriesEvent();
  EXPECT_EQ(gRace.drivers[0].points, 22);
  EXPECT_EQ(gRace.drivers[1].points, 22);
  const int prize = 52600 / 2;
  EXPECT_EQ(gRace.getMyMoney(0), before + 4290 + prize + 30000);
  EXPECT_EQ(gRace.series[0].giftKind, 3);
  EXPECT_EQ(gRace.series[0].gift, 30000);
  EXPECT_EQ(gRace.getMySeriesCompleted(0, 0), 1);
  EXPECT_EQ(gRace.getMySeriesProgress(0, 0), 0);
  EXPECT_EQ(gRace.getMyTruckCount(0, 1), 1) << "no second truck";
}

TEST_F(SeriesEventScoring, AWinnerWithoutTheTruckGetsIt) {
  gRace.setCurrentSeriesEvent(1);
  gRace.setMySeriesProgress(0, 0, 1);
  gRace.scoreSeriesEvent();
  ASSERT_EQ(gRace.getMyTruckCount(0, 1), 1);
  EXPECT_EQ(gRace.getMyTruck(0, 0, 1), 1);
  EXPECT_EQ(gRace.series[0].giftKind, 1);
}

TEST(CareerSeriesText, MoneyAndListsAreWrittenForTheMenus) {
  struct SMoney {
    int amount;
    const char* text;
  };
  for (const SMoney& c : {SMoney{0, "$0"}, SMoney{999, "$999"}, SMoney{1000, "$1,000"}, SMoney{1234567, "$1,234,567"}}) {
    SCOPED_TRACE(c.amount);
    char text[32];
    CRace::formatMoney(c.amount, text, sizeof text);
    EXPECT_STREQ(text, c.text);
  }
  char text[64];
  formatNameMask(1 << 1 | 1 << 2, driveTypeName, 3, text, sizeof text);
  EXPECT_STREQ(text, "4WD, AWD");
  formatNameMask(0, driveTypeName, 3, text, sizeof text);
  EXPECT_STREQ(text, "Open");
  formatNameMask(1 << 1 | 1 << 2, driveTypeName, 3, text, 6);
  EXPECT_STREQ(text, "4WD, ") << "cut to the buffer";
  SSeriesInfo s{};
  s.allowedModelCount = 2;
  std::strcpy(s.allowedModels[0], "F150");
  std::strcpy(s.allowedModels[1], "S10");
  formatModelList(s, text, sizeof text);
  EXPECT_STREQ(text, "F150, S10");
}

}  // namespace
