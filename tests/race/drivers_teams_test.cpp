// The computer-driver roster and the racing teams: their files, the
// qualifying pool of a race, roster and substitute drivers in the driver
// slots, the series grid and the player's standing with the teams.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/system/random_number.h"
#include "race/one_profile.h"
#include "race/race.h"
#include "support/temp_dir.h"

namespace {

// One roster driver's lines in the file's order.
struct SRosterLines {
  // The values are kept as text, so that a test can write ones the loader must cut, clamp or
  // refuse. The default team and truck exist in the lists the fixture sets up.
  std::string name = "Rusty Vance", team = "Dust Devils", truck = "a.trk";
  std::string tireCut = "2", springs = "0.25";
  std::string colour = "200,60,30", portrait = "rusty.tif";
};

// A count of -1 writes the true number of drivers. Any count from 0 up goes into the header as it
// is, so a test can announce 161 drivers while writing the lines of one.
std::string driversText(const std::vector<SRosterLines>& drivers, int count = -1) {
  std::string s = "Number of AI Drivers:\n" + std::to_string(count >= 0 ? count : int(drivers.size())) + "\n";
  int n = 0;
  for (const SRosterLines& d : drivers) {
    // Every value stands on the line after its label. The values that SRosterLines does not hold
    // are fixed here; Reaction is 2, outside 0..1, so each roster built with this text also
    // carries one refused value.
    s += "--- Driver " + std::to_string(++n) + " ---\nName:\n" + d.name + "\nTeam:\n" + d.team + "\nTruck:\n" + d.truck +
         "\nTire Cut:\n" + d.tireCut + "\nSprings:\n" + d.springs +
         "\nShocks:\n0.5\nTransfer Gear:\n0.5\nSuspension Travel:\n0.5\nBrake Balance:\n0.5\nTorque Split:\n0.6\n"
         "Handling:\n0.5\nVehicle Color:\n" +
         d.colour + "\nDriver Image:\n" + d.portrait +
         "\nAggressiveness:\n0.7\nReaction:\n2\nPatience:\n0.5\nRisk:\n0.5\nConsistency:\n0.5\nLoyalty:\n0.3\n"
         "Learning:\n0.5\n";
  }
  return s;
}

// The budget is text so that a test can pass a form such as "2e9". Every team gets the same track,
// make, trucks and budget; only the names differ.
std::string teamsText(const std::vector<std::string>& names, const std::string& budget = "100000.00") {
  std::string s = "Number of Teams:\n" + std::to_string(names.size()) + "\n";
  int n = 0;
  for (const std::string& name : names)
    s += "--- Team " + std::to_string(++n) + " ---\nName:\n" + name +
         "\nTrack:\nlake.sit\nMake:\nFord Ranger\nTruck #1:\n0\nTruck #2:\n1\nBudget:\n" + budget + "\n";
  return s;
}

// These are indices into gRace.trucks. The order must match the rows of the truck table in the
// fixture's constructor, or the expected trucks in the tests point at the wrong files.
enum { kRosterTruckA, kRosterTruckA2, kRosterTruckB, kRosterTruckSuv, kRosterTruckRacer, kRosterTruckCount };

// A temporary install with a "data" folder, five trucks (a.trk of class 1,
// its class-2 variant a2.trk, b.trk of class 2, a Race SUV and a Race
// Truck), one track and one default profile as local player 0.
class DriversTeams : public ::testing::Test {
 protected:
  // The temporary folder becomes the current one, because the loaders read "data/teams.txt" and
  // "data/drivers.txt" relative to it.
  DriversTeams() : inDir(dir.path()) {
    startOneDefaultProfile();
    gRace.trackCount = 1;
    gRace.tracks[0] = STrackInfo{};
    std::strcpy(gRace.tracks[0].fileName, "lake.sit");
    // truckClass is the class a series admits by bit, quickClass the 1 to 3 class by which a
    // single race picks its pool. The two are independent: a.trk and a2.trk share truckClass 3 but
    // differ in quickClass.
    const struct {
      const char* file;
      int truckClass, quickClass, make;
      float topSpeed;
    } trucks[kRosterTruckCount] = {{"a.trk", 3, 1, 10, 90.0f},
                             {"a2.trk", 3, 2, 10, 95.0f},
                             {"b.trk", 5, 2, 5, 80.0f},
                             {"suv.trk", 8, 3, 29, 120.0f},
                             {"racer.trk", 7, 3, 9, 130.0f}};
    gRace.truckCount = kRosterTruckCount;
    for (int i = 0; i < kRosterTruckCount; ++i) {
      STruckInfo& t = gRace.trucks[i];
      // Each entry is reset before it is filled, so nothing an earlier test left in the global
      // list shows through.
      t = STruckInfo{};
      std::strcpy(t.fileName, trucks[i].file);
      t.truckClass = trucks[i].truckClass;
      t.quickClass = trucks[i].quickClass;
      t.make = trucks[i].make;
      t.topSpeed = trucks[i].topSpeed;
      t.colourCount = 2;
      // Only the second paint gets a red channel, so a driver whose colour is pure red must end up
      // with colour index 1.
      t.colours[1].rgb[0] = 255.0f;
    }
    gPartsCatalogue.clear();
    // The lists are global. Without lowering the flags and counts, a test that expects missing
    // files to leave nothing loaded would see the previous test's teams and roster.
    gRace.teamsLoaded = gRace.rosterLoaded = 0;
    gRace.teamCount = gRace.rosterCount = 0;
    gRace.seriesCount = 0;
    gRace.seriesEventFlag = gRace.qualifier = 0;
    // A fixed seed makes the random choices repeatable, such as the truck given to a driver whose
    // own is missing.
    seedRandomNumbers(7);
  }
  ~DriversTeams() override {
    gRace.teamsLoaded = gRace.rosterLoaded = 0;
    gRace.teamCount = gRace.rosterCount = gRace.poolCount = 0;
    gRace.driverCount = 0;
    gRace.trackCount = 0;
    gRace.seriesEventFlag = gRace.qualifier = 0;
    clearProfilesAndTrucks();
  }
  void playerDrives(int truck) { gRace.setMyTruck(0, truck); }
  void loadRoster(const std::vector<SRosterLines>& drivers) {
    // Teams are loaded before the drivers because a driver's team name is turned into an index in
    // the team list; "Lakeside Racing" becomes 1.
    dir.write("data/teams.txt", teamsText({"Dust Devils", "Lakeside Racing"}));
    dir.write("data/drivers.txt", driversText(drivers));
    gRace.loadTeams();
    gRace.loadDrivers();
  }
  // The roster names of the pool, in pool order.
  std::vector<std::string> poolNames() const {
    std::vector<std::string> names;
    // The pool holds roster indices, not drivers, so each entry is looked up in the roster.
    for (int i = 0; i < gRace.poolCount; ++i) names.push_back(gRace.roster[gRace.pool[i]].name);
    return names;
  }

  // The order of these two matters: inDir is built from dir's path, and being declared later it is
  // destroyed first, so it ends while dir still exists.
  TempDir dir;
  ScopedCurrentFolder inDir;
};

TEST_F(DriversTeams, ReadsTheRosterWithOutOfRangeValuesAsZero) {
  SRosterLines first;
  SRosterLines second;
  second.name = "A Name Far Too Long For Its Field";
  second.team = "Nobody";
  second.truck = "gone.trk";
  second.tireCut = "5";
  second.springs = "1.5";
  // Colours do not follow the rule of the other values, where out of range becomes 0: they are
  // clamped to 0..255, so 300 loads as 255 and -4 as 0.
  second.colour = "300,-4,17";
  second.portrait = "a_portrait_name_too_long.tif";
  loadRoster({first, second});
  ASSERT_EQ(gRace.rosterLoaded, 1);
  ASSERT_EQ(gRace.rosterCount, 2);
  const SRosterDriver& a = gRace.roster[0];
  EXPECT_STREQ(a.name, "Rusty Vance");
  EXPECT_EQ(a.team, 0);
  EXPECT_EQ(a.truck, kRosterTruckA);
  // After loading, the race truck is the driver's own; only building a pool may change it to a
  // class variant.
  EXPECT_EQ(a.raceTruck, kRosterTruckA);
  EXPECT_EQ(a.tireCut, 2);
  EXPECT_FLOAT_EQ(a.springs, 0.25f);
  EXPECT_FLOAT_EQ(a.torqueSplit, 0.6f);
  EXPECT_EQ(a.colour[0], 200);
  EXPECT_EQ(a.colour[1], 60);
  EXPECT_EQ(a.colour[2], 30);
  EXPECT_STREQ(a.portrait, "rusty.tif");
  EXPECT_FLOAT_EQ(a.aggressiveness, 0.7f);
  EXPECT_FLOAT_EQ(a.reaction, 0.0f) << "2 is outside 0..1";
  EXPECT_FLOAT_EQ(a.loyalty, 0.3f);
  EXPECT_EQ(a.seriesPoints, 0);

  const SRosterDriver& b = gRace.roster[1];
  EXPECT_STREQ(b.name, "A Name Far Too Long") << "cut to 19 characters";
  EXPECT_STREQ(b.portrait, "a_portrait_name") << "cut to 15 characters";
  // Index 0 is also the real team "Dust Devils", so a driver with an unknown team cannot be told
  // from one of its members.
  EXPECT_EQ(b.team, 0) << "an unknown team is team 0";
  // The replacement is random, so only its range is checked, and then that the race truck is the
  // same one.
  EXPECT_GE(b.truck, 0);
  EXPECT_LT(b.truck, kRosterTruckCount) << "a missing truck is a random one of the list";
  EXPECT_EQ(b.raceTruck, b.truck);
  EXPECT_EQ(b.tireCut, 0);
  EXPECT_FLOAT_EQ(b.springs, 0.0f) << "1.5 is outside 0..1";
  EXPECT_EQ(b.colour[0], 255);
  EXPECT_EQ(b.colour[1], 0);
}

// Each value is read as its scan reads it: text after the number is
// ignored, and a colour line of fewer numbers leaves the rest at 0.
TEST_F(DriversTeams, RosterValuesWithTextAfterThemOrFewerNumbersLoad) {
  SRosterLines d;
  // 3 is an accepted tire cut, whereas the 5 in the test above loads as 0, so a result of 3 shows
  // that the number itself was read.
  d.tireCut = "3 (studded)";
  d.springs = "0.75 soft";
  d.colour = "200,60";
  loadRoster({d});
  ASSERT_EQ(gRace.rosterCount, 1);
  const SRosterDriver& r = gRace.roster[0];
  EXPECT_EQ(r.tireCut, 3);
  EXPECT_FLOAT_EQ(r.springs, 0.75f);
  EXPECT_EQ(r.colour[0], 200);
  EXPECT_EQ(r.colour[1], 60);
  EXPECT_EQ(r.colour[2], 0);
  EXPECT_STREQ(r.portrait, "rusty.tif") << "the lines after it stay in step";
}

TEST_F(DriversTeams, RosterTeamsAreFoundByNameIgnoringCase) {
  SRosterLines d;
  d.team = "LAKESIDE racing";
  loadRoster({d});
  EXPECT_EQ(gRace.roster[0].team, 1);
  EXPECT_EQ(gRace.findTeam("dust devils"), 0);
  // Case is ignored but the whole name must match: the beginning of a name finds nothing.
  EXPECT_EQ(gRace.findTeam("Dust"), -1);
}

TEST_F(DriversTeams, MissingFilesLeaveEmptyListsAndComputerDriversAreRefused) {
  // No file has been written into the temporary folder at this point, so both loaders fail to open
  // theirs and must leave flags and counts at 0.
  gRace.loadTeams();
  gRace.loadDrivers();
  EXPECT_EQ(gRace.teamsLoaded, 0);
  EXPECT_EQ(gRace.rosterLoaded, 0);
  EXPECT_EQ(gRace.findTeam("Dust Devils"), -1);
  EXPECT_EQ(gRace.buildDriverPool(0), 0);
  gRace.driverCount = 2;
  gRace.drivers[1] = SDriverInfo{};
  gRace.assignRosterDriver(1, 0);  // refused with a debug line
  EXPECT_EQ(gRace.drivers[1].rosterIndex, 0) << "the slot is left alone";
  // With no teams loaded, any index is ignored quietly. Once teams are loaded, an index past the
  // end is fatal, as the sixteen-team test shows.
  gRace.addTeamPoints(5, 3);  // nothing without teams
}

TEST_F(DriversTeams, TooManyRosterDriversIsFatal) {
  dir.write("data/drivers.txt", driversText({SRosterLines{}}, 161));
  // The loader ends the program, so the call runs in a child process, which keeps the test run
  // alive. The parentheses are escaped because the message is matched as a regular expression.
  EXPECT_EXIT(gRace.loadDrivers(), ::testing::ExitedWithCode(1), "161 is more than current max AI drivers \\(160\\)!");
}

TEST_F(DriversTeams, TeamsAreCutToSixteenWithTheirMakeTrackAndBudget) {
  std::vector<std::string> names;
  // Two more teams than the list holds. The surplus is dropped without an error, unlike too many
  // drivers, which is fatal.
  for (int i = 0; i < 18; ++i) names.push_back("Team " + std::to_string(i));
  dir.write("data/teams.txt", teamsText(names, "2e9"));
  gRace.loadTeams();
  ASSERT_EQ(gRace.teamsLoaded, 1);
  EXPECT_EQ(gRace.teamCount, 16);
  EXPECT_STREQ(gRace.teams[15].name, "Team 15");
  EXPECT_EQ(gRace.teams[3].make, 10) << "Ford Ranger begins with Ford";
  EXPECT_EQ(gRace.teams[3].track, 0);
  EXPECT_FLOAT_EQ(gRace.teams[3].budget, 0.0f) << "above 1e9";
  EXPECT_EQ(gRace.teams[3].truck1, 0);
  EXPECT_EQ(gRace.teams[3].points, 0);
  // The points come first and the team index second: 7 points for team 3.
  gRace.addTeamPoints(7, 3);
  EXPECT_EQ(gRace.teams[3].points, 7);
  // With 16 teams loaded, 16 is the first index past the end.
  EXPECT_EXIT(gRace.addTeamPoints(1, 16), ::testing::ExitedWithCode(1), "Invalid team index!");
}

TEST(MakeFromName, TheMakeTheTextBeginsWith) {
  struct SCase {
    const char* text;
    int make;
  };
  // The text must begin with the complete make name: "Fo" is too short for Ford, and "Rover" does
  // not begin with "Land Rover". Make 0 is a real make ("custom"), so only -1 means that none was
  // found.
  const SCase cases[] = {{"Ford Ranger", 10}, {"fORD", 10}, {"Rover", -1}, {"Land Rover Defender", 18},
                         {"", -1},            {"Fo", -1},   {"custom", 0}, {"Toyota", 29}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(makeFromName(c.text), c.make);
  }
}

TEST_F(DriversTeams, TheClassOfThePlayersTruckChoosesThePool) {
  SRosterLines a, b, suv, racer;
  a.name = "On A";
  b.name = "On B";
  b.truck = "b.trk";
  suv.name = "On Suv";
  suv.truck = "suv.trk";
  racer.name = "On Racer";
  racer.truck = "racer.trk";
  loadRoster({a, b, suv, racer});
  struct SCase {
    const char* what;
    int playerTruck;
    int qualifier;
    std::vector<std::string> pool;
    int raceTruckOfA;
  };
  // The cases share one roster and depend on their order. The first changes driver A's race truck
  // from a.trk to a2.trk, and the later ones expect that choice to remain even where A is not in
  // the pool.
  const SCase cases[] = {
      // Class 2: the class-1 driver races the truck's class-2 variant.
      {"class 2", kRosterTruckB, 0, {"On A", "On B"}, kRosterTruckA2},
      {"class 1", kRosterTruckA, 0, {"On A"}, kRosterTruckA2},  // the variant chosen last stays
      // A race SUV outside a qualifier: only race trucks and SUVs.
      {"race SUV", kRosterTruckSuv, 0, {"On Suv", "On Racer"}, kRosterTruckA2},
      // In a qualifier the race classes decide: class 3, and no variant "a3.trk".
      {"race SUV in a qualifier", kRosterTruckSuv, 1, {"On Suv", "On Racer"}, kRosterTruckA2},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    playerDrives(c.playerTruck);
    gRace.qualifier = c.qualifier;
    // Each call builds the pool anew instead of adding to it: the sizes run 2, 1, 2, 2.
    EXPECT_EQ(gRace.buildDriverPool(0), int(c.pool.size()));
    EXPECT_EQ(poolNames(), c.pool);
    EXPECT_EQ(gRace.roster[0].raceTruck, c.raceTruckOfA);
  }
  // Without the variant truck the class-1 driver stays out.
  gRace.qualifier = 0;
  // The variant is found by its file name, so renaming the entry is enough to make it disappear,
  // though the truck itself stays in the list.
  std::strcpy(gRace.trucks[kRosterTruckA2].fileName, "other.trk");
  // The loop left a2.trk as A's race truck; it is put back so that the check starts from the state
  // after loading.
  gRace.roster[0].raceTruck = kRosterTruckA;
  playerDrives(kRosterTruckB);
  gRace.buildDriverPool(0);
  EXPECT_EQ(poolNames(), (std::vector<std::string>{"On B"}));
}

TEST_F(DriversTeams, ASeriesPoolTakesTheDriversWhoseTruckMayEnter) {
  SRosterLines a, b, racer;
  a.name = "On A";
  b.name = "On B";
  b.truck = "b.trk";
  racer.name = "On Racer";
  racer.truck = "racer.trk";
  loadRoster({a, b, racer});
  gRace.seriesCount = 1;
  gRace.series[0] = SSeriesInfo{};
  // Bit n admits truckClass n. a.trk has class 3, whose bit is not set, so its driver never enters
  // this pool.
  gRace.series[0].allowedClasses = 1 << 5 | 1 << 7;  // b.trk's and the race truck's
  gRace.currentSeries = 0;
  // The player's truck is not allowed in the series either, but here it only decides whether race
  // trucks join the pool.
  playerDrives(kRosterTruckA);
  gRace.buildDriverPool(1);
  EXPECT_EQ(poolNames(), (std::vector<std::string>{"On B"})) << "race trucks only when a player drives one";
  playerDrives(kRosterTruckRacer);
  gRace.buildDriverPool(1);
  EXPECT_EQ(poolNames(), (std::vector<std::string>{"On B", "On Racer"}));
  // The destructor does not reset the series count, so the test does it itself.
  gRace.seriesCount = 0;
}

TEST_F(DriversTeams, ARosterDriverFillsItsSlot) {
  SRosterLines a;
  a.colour = "255,0,0";
  loadRoster({a});
  // A race truck different from the driver's own a.trk shows which of the two goes into the slot.
  gRace.roster[0].raceTruck = kRosterTruckA2;
  gRace.driverCount = 2;
  for (int series = 0; series <= 1; ++series) {
    SCOPED_TRACE(series);
    gRace.seriesEventFlag = series;
    gRace.drivers[1] = SDriverInfo{};
    // The slot is marked as a human's first, so that the assignment has to clear it.
    gRace.drivers[1].human = 1;
    gRace.assignRosterDriver(1, 0);
    const SDriverInfo& d = gRace.drivers[1];
    EXPECT_STREQ(d.name, "Rusty Vance");
    EXPECT_STREQ(d.portrait, "rusty.tif");
    EXPECT_EQ(d.human, 0);
    EXPECT_EQ(d.rosterIndex, 0);
    EXPECT_EQ(d.autoShift, 1);
    EXPECT_FLOAT_EQ(d.springs, 0.25f);
    EXPECT_EQ(d.truck, series ? kRosterTruckA : kRosterTruckA2) << "the own truck in a series, else the race truck";
    EXPECT_EQ(d.colour, 1) << "the red paint is the nearest";
  }
  // The roster has one driver, so index 1 is the first invalid one. The second check passes a
  // valid driver and a slot beyond the end.
  EXPECT_EXIT(gRace.assignRosterDriver(1, 1), ::testing::ExitedWithCode(1), "Requested invalid AI Driver: 1");
  EXPECT_EXIT(gRace.assignRosterDriver(8, 0), ::testing::ExitedWithCode(1), "Invalid driver pointer!");
}

TEST_F(DriversTeams, TakingADriverEmptiesItsPoolEntry) {
  SRosterLines a, b, c;
  b.name = "Marla Quinn";
  b.team = "Lakeside Racing";
  c.name = "Hank Dorsey";
  loadRoster({a, b, c});
  playerDrives(kRosterTruckA);
  // All three drive a.trk and the player is in the same class, so all enter: two from team 0 and
  // Marla Quinn alone from team 1.
  ASSERT_EQ(gRace.buildDriverPool(0), 3);
  gRace.driverCount = 4;
  // The arguments are the slot and the team. A driver found is written into the slot and removed
  // from the pool, which drops from 3 to 2.
  EXPECT_EQ(gRace.takeTeamDriver(1, 1), 1);
  EXPECT_STREQ(gRace.drivers[1].name, "Marla Quinn");
  EXPECT_EQ(gRace.takeTeamDriver(2, 1), 0) << "the team has no one left";
  EXPECT_EQ(gRace.poolCount, 2);
  EXPECT_EQ(gRace.countPoolTeams(), 1) << "team 0 has two pool drivers";
  // Taking a team hands out its index once, then -1, but leaves its drivers in the pool: the two
  // random draws below still find them, and the third finds none.
  EXPECT_EQ(gRace.takePoolTeam(), 0);
  EXPECT_EQ(gRace.takePoolTeam(), -1);
  EXPECT_EQ(gRace.takeRandomDriver(2), 1);
  EXPECT_EQ(gRace.takeRandomDriver(3), 1);
  EXPECT_EQ(gRace.takeRandomDriver(3), 0);
  // The order of the random draws does not matter; the two must only differ, as a driver drawn
  // once is gone from the pool.
  EXPECT_STRNE(gRace.drivers[2].name, gRace.drivers[3].name);
}

TEST_F(DriversTeams, SubstituteDriversTakeTheBuiltInNamesInTurn) {
  gRace.driverCount = 2;
  gRace.drivers[0] = SDriverInfo{};
  gRace.drivers[0].truck = kRosterTruckB;
  gRace.drivers[0].springs = 0.8f;
  // The counter picks the next built-in name, so it starts at 0 to make the sequence known. There
  // are eight names; the ninth call comes round to the first.
  gRace.substituteCount = 0;
  const char* names[9] = {"Aint Skeerd", "Toxic Mickey", "Bobcat",  "Spike",      "Big Dog",
                          "Geronimo",    "Crankshaft",   "Sandman", "Aint Skeerd"};
  const char* portraits[9] = {"mw002.tif", "mw016.tif", "mw008.tif", "mw051.tif", "mw069.tif",
                              "mb002.tif", "mw038.tif", "mw055.tif", "mw002.tif"};
  for (int i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    // Slot 1 is filled after the model of slot 0, whose truck and springs it takes over. The
    // roster index -2 marks a driver who is not from the roster.
    gRace.makeSubstituteDriver(1, 0);
    const SDriverInfo& d = gRace.drivers[1];
    EXPECT_STREQ(d.name, names[i]);
    EXPECT_STREQ(d.portrait, portraits[i]);
    EXPECT_EQ(d.rosterIndex, -2);
    EXPECT_EQ(d.truck, kRosterTruckB);
    EXPECT_FLOAT_EQ(d.springs, 0.8f);
    EXPECT_EQ(d.team, 0);
  }
  EXPECT_EXIT(gRace.makeSubstituteDriver(1, 8), ::testing::ExitedWithCode(1), "Invalid driver pointer!");
}

TEST_F(DriversTeams, TheSeriesGridPutsTheFastestFirstAndThePlayerLast) {
  gRace.driverCount = 4;
  const int trucks[4] = {kRosterTruckRacer, kRosterTruckB, kRosterTruckSuv, kRosterTruckA};  // top speeds 130, 80, 120, 90
  for (int n = 0; n < 4; ++n) {
    gRace.drivers[n] = SDriverInfo{};
    gRace.drivers[n].truck = trucks[n];
  }
  gRace.sortSeriesGrid();
  // Each value is the place of slot n; the slots themselves stay in order. Slot 0 is the player,
  // last in spite of the highest top speed. The others follow by speed: 120 gets place 0, 90 place
  // 1 and 80 place 2.
  const int grid[4] = {3, 2, 0, 1};
  for (int n = 0; n < 4; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(gRace.drivers[n].grid, grid[n]);
  }
}

TEST_F(DriversTeams, TeamStandingsMoveWithinMinusOneAndOne) {
  dir.write("data/teams.txt", teamsText({"Ford Team", "Other Team", "Third Team"}));
  gRace.loadTeams();
  // All three teams were written with the make Ford Ranger, so the makes are changed here to get
  // one team of the player's own make, one of a different group and one of the same group.
  gRace.teams[1].make = 29;  // Toyota: another group than the player's Ford
  gRace.teams[2].make = 9;   // Dodge: the same group
  playerDrives(kRosterTruckA);          // a Ford
  gRace.setMyTeam(0, 0);
  // The own team starts just below the upper limit, so its rise soon meets it. Team 1 starts near
  // the lower limit and has to climb past 0 within the 50 rounds.
  gRace.setMyTeamRating(0, 0, 0.95f);
  gRace.setMyTeamRating(0, 1, -0.95f);
  gRace.setMyTeamRating(0, 2, 0.0f);
  for (int round = 0; round < 50; ++round) {
    gRace.updateTeamRatings(200.0f);
    for (int t = 0; t < 3; ++t) {
      SCOPED_TRACE(t);
      const float r = gRace.getMyTeamRating(0, t);
      ASSERT_TRUE(r >= -1.0f && r <= 1.0f) << r;
    }
  }
  EXPECT_FLOAT_EQ(gRace.getMyTeamRating(0, 0), 1.0f) << "the own team of the player's make rises";
  EXPECT_GT(gRace.getMyTeamRating(0, 1), 0.0f) << "every other team rises";
  EXPECT_GT(gRace.getMyTeamRating(0, 2), 0.0f);
  // One huge step down must stop at the lower limit as well.
  gRace.updateTeamRatings(-1e9f);
  for (int t = 0; t < 3; ++t) EXPECT_GE(gRace.getMyTeamRating(0, t), -1.0f);
}

}  // namespace

namespace {

// The developer converters turn a spreadsheet export into the files the
// loaders read: empty cells take their defaults, quotes leave the colour.
TEST_F(DriversTeams, SpreadsheetExportsBecomeTheDriverAndTeamFiles) {
  // The second team row has only empty cells and still counts as a team, with the default name and
  // budget.
  dir.write("teams.tsv", "Name\tTrack\tMake\tTruck1\tTruck2\tBudget\n"
                         "Dust Devils\tlake.sit\tFord\t\t\t250000\n"
                         "\t\t\t\t\t\n");
  // The columns stop at Image, so the values after it, loyalty among them, come from defaults as
  // the empty cells do. The colour is quoted because it contains commas, and the lines end in CR
  // LF, unlike those of the team export.
  dir.write("drivers.tsv",
            "Name\tTeam\tTruck\tTire\tSprings\tShocks\tTransfer\tTravel\tBrakes\tSplit\tHandling\tColour\tImage\r\n"
            "Rusty Vance\tDust Devils\tb.trk\t2\t0.25\t\t\t\t\t\t\t\"200,60,30\"\trusty.tif\r\n"
            "\t\t\t\t\t\t\t\t\t\t\t\t\r\n");
  // The output name may lack its extension: "teams" is written as data/teams.txt.
  ASSERT_EQ(convertTeamSpreadsheet(dir.file("teams.tsv").c_str(), "teams"), 1);
  ASSERT_EQ(convertDriverSpreadsheet(dir.file("drivers.tsv").c_str(), "drivers.txt"), 1);
  // rfind with position 0 matches only at the very start, so this compares the beginning of the
  // file and leaves the rest to the loaders below.
  EXPECT_EQ(dir.read("data/teams.txt").rfind("Number of Teams:\n2\n--- Team 1 ---\nName:\nDust Devils\nTrack:\n", 0), 0u)
      << dir.read("data/teams.txt");
  gRace.loadTeams();
  gRace.loadDrivers();
  ASSERT_EQ(gRace.teamCount, 2);
  EXPECT_STREQ(gRace.teams[1].name, "Zoom Zoom Racing");
  EXPECT_FLOAT_EQ(gRace.teams[0].budget, 250000.0f);
  EXPECT_FLOAT_EQ(gRace.teams[1].budget, 100000.0f);
  ASSERT_EQ(gRace.rosterCount, 2);
  const SRosterDriver& rusty = gRace.roster[0];
  EXPECT_STREQ(rusty.name, "Rusty Vance");
  EXPECT_EQ(rusty.truck, kRosterTruckB);
  EXPECT_EQ(rusty.tireCut, 2);
  EXPECT_FLOAT_EQ(rusty.springs, 0.25f);
  EXPECT_FLOAT_EQ(rusty.shocks, 0.5f);
  EXPECT_FLOAT_EQ(rusty.torqueSplit, 0.6f);
  EXPECT_EQ(rusty.colour[0], 200);
  EXPECT_EQ(rusty.colour[2], 30);
  const SRosterDriver& bot = gRace.roster[1];
  EXPECT_STREQ(bot.name, "Bot Racer");
  EXPECT_EQ(bot.tireCut, 1);
  EXPECT_STREQ(bot.portrait, "default.tif");
  EXPECT_FLOAT_EQ(bot.loyalty, 0.5f);

  // A missing input file gives 0 and does not end the program.
  EXPECT_EQ(convertDriverSpreadsheet(dir.file("missing.tsv").c_str(), "x"), 0);
  EXPECT_EQ(convertDriverSpreadsheet(dir.file("drivers.tsv").c_str(), "../outside.txt"), 0) << "a file of the data folder only";
}

}  // namespace
