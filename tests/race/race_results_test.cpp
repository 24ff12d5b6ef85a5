#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/config/memory_ini.h"
#include "foundation/config/settings.h"
#include "net/net_game.h"
#include "net/net_protocol.h"
#include "race/category_names.h"
#include "world/level.h"
#include "race/one_profile.h"
#include "race/race.h"
#include "race/race_hooks.h"
#include "world/situation.h"
#include "support/scoped_message_table.h"

namespace {

struct Finisher {
  int laps;
  float time;
  float best;
};

// Places and points of a lap race from the drivers' laps, times and best laps.
void score(const std::vector<Finisher>& field, int laps) {
  lapCount = laps;
  gRace.driverCount = int(field.size());
  for (size_t i = 0; i < field.size(); ++i) {
    SDriverInfo& d = gRace.drivers[i];
    d = SDriverInfo{};
    clearDriverResult(d);
    d.lapsDone = field[i].laps;
    d.raceTime = field[i].time;
    d.bestLap = field[i].best;
  }
  gRace.rankDrivers();
  gRace.scoreSingleRace();
}

TEST(RaceResults, PlacesByLapsThenTimeAndZeroTimeNeverAhead) {
  struct Case {
    const char* why;
    std::vector<Finisher> field;
    std::vector<int> places;
  } cases[] = {
      {"by time", {{3, 200, 60}, {3, 180, 55}, {3, 190, 58}}, {3, 1, 2}},
      {"more laps first", {{2, 150, 60}, {3, 300, 70}}, {2, 1}},
      {"more laps but no time stays behind", {{3, 200, 60}, {4, 0, 50}}, {1, 2}},
      {"no time behind a time", {{0, 0, 0}, {3, 250, 70}, {3, 240, 75}}, {3, 2, 1}},
      {"all without a time keep their order", {{1, 0, 0}, {2, 0, 0}, {0, 0, 0}}, {1, 2, 3}},
      {"equal laps and equal time keep their order", {{3, 200, 60}, {3, 200, 59}, {3, 200, 61}}, {1, 2, 3}},
      {"an equal pair behind a faster driver keeps its order", {{3, 200, 60}, {3, 200, 59}, {3, 150, 61}},
       {2, 3, 1}},
      {"drivers without a time behind one with a time keep their order", {{1, 0, 0}, {2, 0, 0}, {3, 250, 70}},
       {2, 3, 1}},
      {"eight drivers reversed",
       {{3, 80, 9}, {3, 70, 9}, {3, 60, 9}, {3, 50, 9}, {3, 40, 9}, {3, 30, 9}, {3, 20, 9}, {3, 10, 9}},
       {8, 7, 6, 5, 4, 3, 2, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    score(c.field, 3);
    for (size_t i = 0; i < c.places.size(); ++i) EXPECT_EQ(gRace.drivers[i].place, c.places[i]) << "driver " << i;
  }
}

TEST(RaceResults, PointsAndTheBestLapBonus) {
  struct Case {
    const char* why;
    int laps;
    std::vector<Finisher> field;
    std::vector<int> points;
  } cases[] = {
      {"eight places",
       3,
       {{3, 10, 5}, {3, 20, 6}, {3, 30, 7}, {3, 40, 8}, {3, 50, 9}, {3, 60, 9.5f}, {3, 70, 9.6f}, {3, 80, 9.7f}},
       {1000, 700, 500, 400, 300, 200, 150, 100}},
      {"the best lap of the last driver", 3, {{3, 10, 9}, {3, 20, 8}, {3, 30, 4}}, {900, 700, 600}},
      {"an equal best lap: no bonus", 3, {{3, 10, 5}, {3, 20, 5}, {3, 30, 6}}, {900, 700, 500}},
      {"one lap: no bonus", 1, {{1, 10, 10}, {1, 20, 9}}, {900, 700}},
      {"no completed lap is no best lap", 3, {{3, 10, 6}, {0, 0, 0}}, {1000, 700}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    score(c.field, c.laps);
    for (size_t i = 0; i < c.points.size(); ++i) EXPECT_EQ(gRace.drivers[i].points, c.points[i]) << "driver " << i;
  }
  lapCount = 3;
}

TEST(RaceResults, TheRecordKeepsTheLastEightPlaces) {
  CRace race;
  EXPECT_EQ(race.getRaceResult(1), 0);
  for (int place : {1, 2, 3, 4, 5, 6, 7, 8, 3, 5}) race.recordRaceResult(place);
  // Latest first: 5, 3, 8, 7, 6, 5, 4, 3 (the first two places were pushed out).
  const int expected[] = {5, 3, 8, 7, 6, 5, 4, 3};
  for (int n = 1; n <= 8; ++n) EXPECT_EQ(race.getRaceResult(n), expected[n - 1]) << n;
  EXPECT_EQ(race.getRaceResult(0), 0);
  EXPECT_EQ(race.getRaceResult(9), 0);

  // A finished player's place is pushed; an unfinished one is not.
  gRace.raceRecord = 0;
  score({{3, 30, 9}, {3, 20, 8}}, 3);
  EXPECT_EQ(gRace.getRaceResult(1), 2);
  score({{2, 0, 9}, {3, 20, 8}}, 3);
  EXPECT_EQ(gRace.getRaceResult(1), 2);
  EXPECT_EQ(gRace.getRaceResult(2), 0);
}

// On a machine that joined a network race the drivers follow the game's
// player list, whose first entry is another machine's player: the race record
// of this machine gets the place of its own player, not the first driver's.
TEST(RaceResults, TheRecordGetsThePlaceOfThisMachinesPlayer) {
  gRace.profileCount = 0;
  gRace.localPlayerCount = 0;
  gRace.addLocalPlayer(-1);
  gRace.truckCount = 1;
  gRace.trucks[0] = STruckInfo{};
  std::strcpy(gRace.trucks[0].fileName, "alpha.trk");
  gRace.trucks[0].colourCount = 1;
  SNetRacePlayer players[3] = {};
  const int localIndex[3] = {-1, 0, -1};  // the host's player, this machine's, a third machine's
  for (int i = 0; i < 3; ++i) {
    std::strcpy(players[i].truckFile, "alpha.trk");
    players[i].grid = i;
    players[i].localIndex = localIndex[i];
  }
  gRace.addNetworkDrivers(players, 3);
  ASSERT_EQ(gRace.driverCount, 3);
  ASSERT_EQ(gRace.findLocalPlayerDriver(0), 1);
  lapCount = 2;
  struct Case {
    const char* why;
    Finisher field[3];
    int record;  // the place pushed, 0 for none
  } cases[] = {
      {"the host wins, this machine's player second", {{2, 90, 44}, {2, 95, 45}, {2, 99, 46}}, 2},
      {"this machine's player wins", {{2, 95, 44}, {2, 90, 45}, {2, 99, 46}}, 1},
      {"this machine's player did not finish", {{2, 90, 44}, {1, 0, 45}, {2, 99, 46}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    gRace.raceRecord = 0;
    for (int n = 0; n < 3; ++n) {
      SDriverInfo& d = gRace.drivers[n];
      d.lapsDone = c.field[n].laps;
      d.raceTime = c.field[n].time;
      d.bestLap = c.field[n].best;
    }
    gRace.rankResults();
    EXPECT_EQ(gRace.getRaceResult(1), c.record);
    EXPECT_EQ(gRace.getRaceResult(2), 0) << "one place a race";
  }
  gRace.raceRecord = 0;
  gRace.driverCount = 0;
  gRace.truckCount = 0;
  lapCount = 3;
  clearProfilesAndTrucks();
}

TEST(RaceResults, AnUnfinishedPlayerHasNoRaceTime) {
  gRace.profileCount = 0;
  gRace.localPlayerCount = 0;
  gRace.addLocalPlayer(-1);
  raceType = kRaceTypeCircuit;
  lapCount = 2;
  gSituation.vehicleCount = 2;
  gRace.driverCount = 2;
  for (int n = 0; n < 2; ++n) {
    gRace.drivers[n] = SDriverInfo{};
    gRace.drivers[n].localPlayer = n == 0 ? 0 : 1;
    CVehicle& v = gSituation.vehicles[n];
    v.resetRaceState();
    v.laps = n == 0 ? 1 : 2;
    v.finished = n == 1;
    // A lap's time is written as the lap is completed: the unfinished
    // second lap of the first truck has none yet.
    v.lapTimes[0] = 40.0f;
    v.lapTimes[1] = n == 1 ? 41.0f : 0.0f;
    v.totalracetime = n == 1 ? 81.0f : 40.0f;
    v.fastestLap = 40.0f;
  }
  gSituation.vehicles[0].stats.statsTime = 90.0f;
  gRace.collectResults();
  EXPECT_EQ(gRace.drivers[0].raceTime, 0.0f);
  EXPECT_EQ(gRace.drivers[0].lapsDone, 1);
  EXPECT_EQ(gRace.drivers[0].place, 2);
  EXPECT_EQ(gRace.drivers[1].place, 1);
  EXPECT_EQ(gRace.drivers[1].raceTime, 81.0f);
  EXPECT_EQ(gRace.drivers[1].points, 900) << "equal best laps: no bonus";
  gSituation.vehicleCount = 0;
  lapCount = 3;
}

TEST(NetworkGrid, APlayerFailingTheChecksIsDroppedNotTheProgram) {
  gRace.truckCount = 1;
  gRace.trucks[0] = STruckInfo{};
  std::strcpy(gRace.trucks[0].fileName, "alpha.trk");
  gRace.trucks[0].colourCount = 1;
  SNetRacePlayer players[5] = {};
  const struct {
    const char* truck;
    int grid, lateJoin;
  } entries[] = {{"alpha.trk", 1, 0}, {"..\\..\\evil.trk", 0, 0}, {"alpha.trk", 1, 0}, {"alpha.trk", 9, 0},
                 {"alpha.trk", 2, 1}};
  for (int i = 0; i < 5; ++i) {
    std::strcpy(players[i].truckFile, entries[i].truck);
    players[i].grid = entries[i].grid;
    players[i].lateJoin = entries[i].lateJoin;
    players[i].localIndex = -1;
  }
  gRace.addNetworkDrivers(players, 5);
  EXPECT_EQ(gRace.driverCount, 3);
  EXPECT_EQ(players[0].driverSlot, 0);
  EXPECT_EQ(players[1].driverSlot, 1);
  EXPECT_EQ(gRace.drivers[1].truck, 0) << "an unknown truck name is the first truck, never a path";
  EXPECT_EQ(players[2].driverSlot, -1) << "duplicate grid";
  EXPECT_EQ(players[3].driverSlot, -1) << "grid outside the list";
  EXPECT_EQ(players[4].driverSlot, 2);
  // The grid left after the drops is 0..count-1.
  EXPECT_EQ(gRace.drivers[0].grid, 1);
  EXPECT_EQ(gRace.drivers[1].grid, 0);
  EXPECT_EQ(gRace.drivers[2].grid, 2);

  // A player in the late-join state followed by one that is not.
  players[0].lateJoin = 1;
  players[1].lateJoin = 0;
  players[1].grid = 0;
  players[0].grid = 1;
  gRace.addNetworkDrivers(players, 2);
  EXPECT_EQ(gRace.driverCount, 1);
  EXPECT_EQ(players[1].driverSlot, -1);
  gRace.truckCount = 0;
}

// A network game in team mode races two teams: each team's total is the
// points of its drivers; without team mode the race has no teams.
TEST(NetworkGrid, ATeamGameRacesTwoTeams) {
  gRace.truckCount = 0;
  gSituation.vehicleCount = 3;
  gNetGame.role = 1;
  gNetGame.myConnection = 0;
  gNetGame.playerCount = 3;
  const int teams[3] = {1, 0, 1};
  for (int i = 0; i < 3; ++i) {
    SNetPlayer& p = gNetGame.players[i];
    p = SNetPlayer{};
    std::snprintf(p.state.name, sizeof p.state.name, "Racer %d", i);
    p.state.connection = 1;  // another machine's
    p.state.gridSlot = uint8_t(i);
    p.state.team = uint8_t(teams[i]);
  }
  for (int teamMode : {1, 0}) {
    SCOPED_TRACE(teamMode ? "team mode" : "no teams");
    gTeamMode = teamMode;
    gRace.setupTrucks(0);
    ASSERT_EQ(gRace.driverCount, 3);
    EXPECT_EQ(gRace.raceTeamCount, teamMode ? 2 : 0);
    // Racer 0 first, racer 1 second, racer 2 third: 900, 700, 500 points.
    for (int n = 0; n < 3; ++n) {
      SDriverInfo& d = gRace.drivers[n];
      EXPECT_EQ(d.team, teams[n]);
      d.lapsDone = lapCount;
      d.raceTime = 100.0f + float(n);
      d.bestLap = 30.0f;  // all equal: no best-lap bonus
    }
    gRace.rankResults();
    EXPECT_EQ(gRace.teamTotals[0], teamMode ? 700.0f : 0.0f);
    EXPECT_EQ(gRace.teamTotals[1], teamMode ? 1400.0f : 0.0f);
  }
  gTeamMode = 0;
  gNetGame.playerCount = 0;
  gNetGame.role = 0;
  gSituation.vehicleCount = 0;
  gRace.driverCount = 0;
}

// A network race's drivers are the entries of the game's player list, the
// lobby's computer players among them: the race adds no computer drivers of
// its own, whose trucks no machine would send to the others.
TEST(NetworkGrid, TheComputerDriversAreTheLobbysComputerPlayers) {
  gRace.truckCount = 0;
  gSituation.vehicleCount = 6;
  const int keptDrivers = gComputerDrivers;
  gComputerDrivers = 3;
  gNetGame.role = 1;
  gNetGame.myConnection = 0;
  gNetGame.playerCount = 3;
  for (int i = 0; i < 3; ++i) {
    SNetPlayer& p = gNetGame.players[i];
    p = SNetPlayer{};
    std::snprintf(p.state.name, sizeof p.state.name, i == 2 ? "BotRacer 1" : "Racer %d", i);
    p.state.connection = 1;  // another machine's
    p.state.gridSlot = uint8_t(i);
    p.state.isBot = i == 2;
  }
  gRace.setupTrucks(0);
  EXPECT_EQ(gRace.driverCount, 3);
  EXPECT_EQ(gSituation.vehicleCount, 3);
  EXPECT_STREQ(gRace.drivers[2].name, "BotRacer 1");
  gComputerDrivers = keptDrivers;
  gNetGame.playerCount = 0;
  gNetGame.role = 0;
  gSituation.vehicleCount = 0;
  gRace.driverCount = 0;
}

// The set-up of vehicles that already exist (nothing calls it so: the replay
// reader sets its vehicles up itself): the first is local player 0's, the
// others are named "BotRacer 1", ... with the player's set-up and the
// automatic gearbox, and take their drivers' names.
TEST(RaceObject, TheSetUpOfExistingVehiclesNamesThemAfterTheirDrivers) {
  startOneDefaultProfile();
  gSituation.vehicleCount = 3;
  // The king of the hill state of the race that is replayed stays as it is.
  gHillZoneState[1] = 2;
  gHillPreviousZoneState[1] = 1;
  gHillSecondTimer[1] = 0x1234;
  gHillLeaveGuard[1] = 0x8000;
  gRace.setupTrucks(1);
  EXPECT_EQ(gHillZoneState[1], 2);
  EXPECT_EQ(gHillPreviousZoneState[1], 1);
  EXPECT_EQ(gHillSecondTimer[1], 0x1234);
  EXPECT_EQ(gHillLeaveGuard[1], 0x8000);
  clearHillRules();
  ASSERT_EQ(gRace.driverCount, 3);
  EXPECT_STREQ(gRace.drivers[0].name, gRace.currentProfile(0).name);
  EXPECT_STREQ(gSituation.vehicles[0].driverName, gRace.currentProfile(0).name);
  for (int n = 1; n < 3; ++n) {
    SCOPED_TRACE(n);
    const std::string name = "BotRacer " + std::to_string(n);
    EXPECT_EQ(gRace.drivers[n].name, name);
    EXPECT_EQ(gSituation.vehicles[n].driverName, name);
    EXPECT_EQ(gRace.drivers[n].truck, n);
    EXPECT_EQ(gRace.drivers[n].team, n);
    EXPECT_EQ(gRace.drivers[n].autoShift, 1);
  }
  gSituation.vehicleCount = 0;
  gRace.driverCount = 0;
  clearProfilesAndTrucks();
}

// The computer drivers' names take a translation only when it asks for the
// driver's number.
TEST(RaceObject, TheComputerDriversOfExistingVehiclesAreNamedInTheLanguageThatAsksForTheNumber) {
  const struct {
    const char* translation;
    const char* second;  // the name of the driver in slot 2
  } cases[] = {
      {"Robot %d", "Robot 2"},
      {"Robot %d-%d", "BotRacer 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.translation);
    const ScopedMessageTable table(std::vector<SMessagePair>{{"BotRacer %d", c.translation}});
    startOneDefaultProfile();
    gSituation.vehicleCount = 3;
    gRace.setupTrucks(1);
    ASSERT_EQ(gRace.driverCount, 3);
    EXPECT_STREQ(gRace.drivers[2].name, c.second);
    EXPECT_STREQ(gSituation.vehicles[2].driverName, c.second);
    gSituation.vehicleCount = 0;
    gRace.driverCount = 0;
    clearProfilesAndTrucks();
  }
}

TEST(RaceObject, TrucksColoursAndSettings) {
  CRace race;
  race.truckCount = 2;
  std::strcpy(race.trucks[0].fileName, "alpha.trk");
  std::strcpy(race.trucks[1].fileName, "Beta.TRK");
  EXPECT_EQ(race.findTruck("beta.trk"), 1);
  EXPECT_EQ(race.findTruck("gamma.trk"), -1);
  EXPECT_EQ(race.findTruck(nullptr), -1);

  STruckInfo& t = race.trucks[1];
  t.colourCount = 3;
  const float rgb[3][3] = {{0, 0, 0}, {100, 0, 0}, {0, 0, 100}};
  for (int i = 0; i < 3; ++i) std::memcpy(t.colours[i].rgb, rgb[i], sizeof rgb[i]);
  SVehicleColor want{};
  want.rgb[0] = 90;
  EXPECT_EQ(race.findClosestTruckColor(1, want), 1);
  // Two black colours at the same distance: the first wins.
  t.colourCount = 2;
  std::memcpy(t.colours[1].rgb, rgb[0], sizeof rgb[0]);
  EXPECT_EQ(race.findClosestTruckColor(1, want), 0);
  race.trucks[0].colourCount = 0;
  EXPECT_EQ(race.findClosestTruckColor(0, want), 0);
  EXPECT_EXIT(race.findClosestTruckColor(2, want), testing::ExitedWithCode(1),
              "CRace::findClosestTruckColor - invalid truck index");

  // A hosting game raises its settings serial on every change it is told of.
  gNetGame.role = 1;
  const int32_t serial = gSettingsSerial;
  race.setLapCount(lapCount);
  EXPECT_EQ(gSettingsSerial, serial) << "the same lap count sends no notice";
  race.setLapCount(lapCount + 1);
  EXPECT_EQ(gSettingsSerial, serial + 1);
  gNetGame.role = 0;
  gSettingsSerial = 0;
  lapCount = 3;

  CMemoryIni ini;
  ini.setSection("Game");
  race.writeRaceSettings(ini);
  EXPECT_NE(std::string(ini.getText()).find("currentTrack=\n"), std::string::npos) << ini.getText();
  for (const char* laps : {"0", "21", "-3"}) {
    ini.setText((std::string("[Game]\nlapCount=") + laps + "\n").c_str());
    ini.setSection("Game");
    race.readRaceSettings(ini);
    EXPECT_EQ(lapCount, 3) << laps;
  }
  ini.setText("[Game]\nlapCount=20\n");
  ini.setSection("Game");
  race.readRaceSettings(ini);
  EXPECT_EQ(lapCount, 20);
  lapCount = 3;
}

TEST(CategoryNames, KeyNamesAndFallbacks) {
  EXPECT_STREQ(truckClassName(9), "Custom");
  EXPECT_STREQ(truckMakeName(30), "Custom");
  EXPECT_STREQ(partCategoryDisplayName(11), "Custom");
  EXPECT_STREQ(engineLayoutDisplayName(17), "Unknown");
  EXPECT_STREQ(driveTypeName(3), "4WD");
  EXPECT_STREQ(raceClassDisplayName(2), "Class 2");
  EXPECT_STREQ(truckMakeName(29), "Toyota");
  EXPECT_EQ(findTruckMake("land rover"), 18);
  EXPECT_EQ(findTruckClass("RACE SUV"), 8);
  EXPECT_EQ(findTruckClass("Tractor"), 0);
  EXPECT_STREQ(tireCutDisplayName(3), "Studded");
  EXPECT_EXIT(tireCutDisplayName(4), testing::ExitedWithCode(1), "Hell froze!");
  EXPECT_EXIT(gearboxDisplayName(2), testing::ExitedWithCode(1), "Hell froze!");
}

}  // namespace
