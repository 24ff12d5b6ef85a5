// The career menus over series, a roster and teams, answering scripted keys
// and clicks on the sample trucks' install: the series files beside it are
// read by the game's loader, the roster and teams are written by the game's
// own spreadsheet converters. The statistics page, the career menu's
// round trip, the series selection with its greyed rows and missing tracks,
// the result table, the roster and team viewers and the testing menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "race/career_menus.h"
#include "race/race.h"
#include "render/model.h"
#include "render/model_3d.h"
#include "render/texture_cache.h"
#include "sim/truck_models.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "ui/editor_fixture.h"
#include "world/model_manager.h"
#include "world/situation.h"

namespace {

// The career of the sample trucks: five series of the four types, one with
// instructions, one for race trucks only.
void writeCareerFixtureSeries(TempDir& dir) {
  struct SSeriesFile {
    const char* file;
    const char* name;
    const char* body;
  } const kSeries[] = {
      {"rookie", "Rookie School", "type=Training\npurse=1000\neventCount=1\n[Event01]\ntrack=dust.sit\nlaps=1\npurse=1000\n"},
      {"dustcup", "Dust Cup",
       "type=Series\ninstructions=dustcup.txt\npurse=20000\neventCount=3\n"
       "[Event01]\ntrack=dust.sit\nlaps=2\nweather=1\ntime=1\npurse=10000\n"
       "[Event02]\ntrack=dust.sit\nlaps=3\npurse=1000\n"
       "[Event03]\ntrack=dust.sit\nlaps=4\npurse=0\n"},
      {"racecup", "Race Truck Cup", "type=Series\nallowedClasses=RaceTruck\npurse=50000\neventCount=2\n"
                                    "[Event01]\ntrack=dust.sit\nlaps=2\n[Event02]\ntrack=dust.sit\nlaps=2\n"},
      {"night", "Night Run", "type=Special Event\npurse=5000\neventCount=1\n[Event01]\ntrack=dust.sit\nlaps=1\n"},
      {"drag", "Drag Test",
       "type=Performance Test\npurse=2000\neventCount=1\n[Event01]\ntrack=dust.sit\nlaps=1\ntimeRequired=12.5\n"},
  };
  std::string list = std::to_string(std::size(kSeries)) + "\nseries files\n";
  for (const SSeriesFile& s : kSeries) {
    list += std::string(s.file) + ".ini\n";
    dir.write(std::string("series/") + s.file + ".ini", std::string("[Series]\n") + s.body);
    dir.write(std::string("series/") + s.file + ".loc", std::string(s.name) + "\n");
  }
  dir.write("series/series.vox", list);
  dir.write("series/dustcup.txt", "Three races in the dust.\nThe second line is not shown.\n");
}

// The roster and the teams through the game's converters, from spreadsheet exports.
void writeCareerFixtureRoster(TempDir& dir) {
  dir.write("teams.tsv",
            "Name\tTrack\tMake\tTruck1\tTruck2\tBudget\n"
            "Dust Devils\tdust.sit\tChevrolet\t0\t1\t250000\n"
            "Gravel Works\tdust.sit\tFord\t0\t1\t90000\n");
  dir.write("drivers.tsv",
            "Name\tTeam\tTruck\tTire\tSprings\tShocks\tTransfer\tTravel\tBrakes\tSplit\tHandling\tColour\tImage\t"
            "Aggressiveness\tReaction\n"
            "Zed Cole\tGravel Works\tsample.trk\t1\t\t\t\t\t\t\t\t\"0,0,255\"\tzed.tif\t0.5\t0.5\n"
            "Marta Quinn\tDust Devils\thauler.trk\t2\t\t\t\t\t\t\t\t\"255,0,0\"\tmarta.tif\t0.25\t0.75\n"
            "Alma Reyes\tGravel Works\tsample.trk\t0\t\t\t\t\t\t\t\t\"0,255,0\"\talma.tif\t0.5\t0.5\n");
  std::filesystem::create_directories(dir.file("data"));
  ScopedCurrentFolder in(dir.path());
  ASSERT_EQ(convertTeamSpreadsheet(dir.file("teams.tsv").c_str(), "teams"), 1);
  ASSERT_EQ(convertDriverSpreadsheet(dir.file("drivers.tsv").c_str(), "drivers.txt"), 1);
}

int gLocalPlayersAsked = -1;

class CareerSeriesMenus : public EditorBench {
 protected:
  static void SetUpTestSuite() {
    sInstall = new TempDir;
    const SRun run = runTool("make_sample_truck", quoted(sInstall->path()));
    if (run.exitCode != 0) ADD_FAILURE() << "make_sample_truck failed: " << run.output;
    writeCareerFixtureSeries(*sInstall);
    writeCareerFixtureRoster(*sInstall);
    // The overlays' plain white texture, which the editor bench keeps in its own folder.
    sInstall->write("art/BBWHITE.RAW", std::string(64 * 64, char(255)));
    sInstall->write("art/BBWHITE.ACT", std::string(768, char(255)));
  }
  static void TearDownTestSuite() {
    delete sInstall;
    sInstall = nullptr;
  }

  void SetUp() override {
    EditorBench::SetUp();
    inDir.reset();
    inDir = std::make_unique<ScopedCurrentFolder>(sInstall->path());
    killTexture();
    initTexture(kTextureCacheSlots);
    initModelVertexPool();
    gRace.profileCount = 0;
    gRace.localPlayerCount = 0;
    gRace.localPlayerProfile = -1;
    gRace.init();
    gSituation.vehicleCount = 2;
    gLocalPlayersAsked = -1;
    SCareerMenuHooks hooks;
    hooks.setLocalPlayerCount = [](int count) {
      gLocalPlayersAsked = count;
      return count;
    };
    setCareerMenuHooks(hooks);
  }
  void TearDown() override {
    setCareerMenuHooks(SCareerMenuHooks());
    gShowAllTruckParts = 0;
    releaseTruckModels();
    gSituation.vehicleCount = 0;
    gRace.driverCount = 0;
    gRace.truckCount = 0;
    gRace.trackCount = 0;
    gRace.profileCount = 0;
    gRace.localPlayerCount = 0;
    gRace.localPlayerProfile = -1;
    killModelVertexPool();
    EditorBench::TearDown();
  }

  static int seriesNamed(const char* name) {
    for (int i = 0; i < gRace.seriesCount; ++i)
      if (std::string(gRace.series[i].displayName) == name) return i;
    ADD_FAILURE() << name << " was not loaded";
    return 0;
  }
  // A career truck of the model, made the current truck.
  static void giveCareerTruck(const char* file) {
    const int truck = gRace.findTruck(file);
    ASSERT_GE(truck, 0);
    ASSERT_EQ(gRace.giveTruck(0, truck, 0), 0);
    gRace.setMyTruckType(0, 1);
    gRace.setMyCurrentTruck(0, gRace.getMyTruckCount(0, 1) - 1);
  }
  // Clicks the item drawn as text and takes it with Enter.
  void choose(const std::string& text) {
    clickItem(text);
    answer("\r");
  }
  // The texts drawn on the same line as the last drawing of a text, in drawing order after it.
  std::vector<std::string> rowOf(const std::string& text) {
    const std::pair<int, int> at = placeOf(text);
    std::vector<std::string> row;
    bool seen = false;
    for (const RecordingQueue::Drawn& d : queue->drawn) {
      if (d.y != at.second) continue;
      if (d.text == text && d.x == at.first) {
        row.clear();
        seen = true;
      }
      if (seen) row.push_back(d.text);
    }
    return row;
  }
  // The colour of the last drawing of a text (0 when it was not drawn).
  uint32_t colourOf(const std::string& text) {
    uint32_t colour = 0;
    for (const RecordingQueue::Drawn& d : queue->drawn)
      if (d.text == text) colour = d.colour;
    return colour;
  }
  // The last drawing of the text is in the greyed colour of disabled rows.
  bool isGreyed(const std::string& text) {
    return (colourOf(text) & 0xFFFFFF) == (gEditorColours[kEdPickDisabled] & 0xFFFFFF);
  }
  bool drawnContaining(const std::string& part) {
    for (const RecordingQueue::Drawn& d : queue->drawn)
      if (d.text.find(part) != std::string::npos) return true;
    return false;
  }

  static inline TempDir* sInstall = nullptr;
};

using Row = std::vector<std::string>;

TEST_F(CareerSeriesMenus, StatisticsPageShowsTheTruckMoneyAndProgressWithZeroPointsForSeriesAndSpecialEvents) {
  ASSERT_EQ(gRace.seriesCount, 5);
  const int dust = seriesNamed("Dust Cup");
  gRace.setMySeriesProgress(0, dust, 2);
  gRace.setMySeriesProgressDriverPoints(0, dust, 0, 17);  // points held for the line-up are not shown
  const std::string truck = gRace.trucks[gRace.getMyTruck(0)].name;
  back();
  careerStatisticsPage();
  EXPECT_FALSE(scriptOverrun);
  EXPECT_TRUE(wasDrawn("Statistics For Player 1"));
  EXPECT_EQ(rowOf("Truck"), (Row{"Truck", truck}));
  EXPECT_EQ(rowOf("Money"), (Row{"Money", "$20000"}));
  const Row power = rowOf("Power");
  ASSERT_EQ(power.size(), 2u);
  EXPECT_NE(power[1].find("HP @ "), std::string::npos) << power[1];
  EXPECT_NE(power[1].find("rpm"), std::string::npos) << power[1];
  EXPECT_EQ(rowOf("Power to Weight Ratio").size(), 2u);
  EXPECT_EQ(rowOf("Completed").back(), "Points");
  // Series and special events carry a points column holding 0; training and
  // performance tests have none.
  const struct {
    const char* series;
    Row fields;
  } kRows[] = {
      {"Dust Cup", {"Dust Cup", "2 of 3", "0"}},     {"Race Truck Cup", {"Race Truck Cup", "0 of 2", "0"}},
      {"Night Run", {"Night Run", "0 of 1", "0"}},   {"Rookie School", {"Rookie School", "0 of 1"}},
      {"Drag Test", {"Drag Test", "0 of 1"}},
  };
  for (const auto& r : kRows) {
    SCOPED_TRACE(r.series);
    EXPECT_EQ(rowOf(r.series), r.fields);
  }
  // Each type's name heads its series.
  for (const char* type : {"Training", "Series", "Special Event", "Performance Test"}) EXPECT_TRUE(wasDrawn(type)) << type;
  EXPECT_LT(placeOf("Series").second, placeOf("Dust Cup").second);
  EXPECT_GT(placeOf("Special Event").second, placeOf("Dust Cup").second);
}

TEST_F(CareerSeriesMenus, CareerMenuRacesOnCareerTrucksAndGivesTheEarlierTypeBackWhenClosed) {
  ASSERT_EQ(gRace.getMyTruckType(0), 0);
  int typeInside = -1;
  then([&] { typeInside = gRace.getMyTruckType(0); });
  choose("Statistics");
  back();  // the statistics page
  back();  // the career menu
  careerMenu();
  EXPECT_FALSE(scriptOverrun);
  EXPECT_EQ(typeInside, 1);
  EXPECT_TRUE(wasDrawn("Statistics For Player 1"));
  EXPECT_FALSE(wasDrawn("Truck")) << "no career truck to describe";
  EXPECT_EQ(gRace.getMyTruckType(0), 0);
  // The garage has no action: greyed like a list's heading.
  EXPECT_TRUE(isGreyed("Garage"));
  EXPECT_FALSE(isGreyed("Showroom"));
}

// Setting up a vehicle with the player's set-up of a truck, the career
// menu and the choice of a career truck each release the model caches
// before the truck is set up: a model the caches held before is gone, and a
// vehicle that took its wheels from them keeps no pointer to what went.
bool modelCacheHolds(const CModelManager* cache, const char* name) {
  for (int i = 0; cache && i < cache->count; ++i)
    if (std::string(cache->names[i]) == name) return true;
  return false;
}

TEST_F(CareerSeriesMenus, SetUpsOfThePlayersTruckReleaseTheModelCaches) {
  createModelCaches();
  ASSERT_NO_FATAL_FAILURE(giveCareerTruck("sample.trk"));
  struct Case {
    const char* what;
    std::function<void()> run;
  } const cases[] = {
      {"applyMySetupToVehicle", [] { gRace.applyMySetupToVehicle(0, &gSituation.vehicles[1]); }},
      {"careerMenu",
       [this] {
         back();  // the career menu closed
         careerMenu();
       }},
      {"careerTruckMenu",
       [this] {
         answer("\r");    // "Career truck", the current type
         answer("\r");    // the current career truck
         back();          // the type list closed
         truckTypeMenu(0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gRace.setMyTruckType(0, 1);
    gWheelModels->reserve("older_wheel.smf");
    gRunningGearModels->reserve("older_axle.bin");
    CVehicle& other = gSituation.vehicles[2];
    other.wheelModelL[2] = gWheelModels->getModel("wheel16l.smf");
    ASSERT_NE(other.wheelModelL[2], nullptr);
    c.run();
    EXPECT_FALSE(scriptOverrun);
    EXPECT_FALSE(modelCacheHolds(gWheelModels, "older_wheel.smf"));
    EXPECT_FALSE(modelCacheHolds(gRunningGearModels, "older_axle.bin"));
    EXPECT_EQ(other.wheelModelL[2], nullptr) << "no pointer into the released cache";
  }
  for (CModelManager* cache : {gWheelModels, gRunningGearModels}) cache->releaseAll();
}

TEST_F(CareerSeriesMenus, SeriesMenuRefusesWithoutCareerTrucks) {
  answer(" ");
  seriesMenu();
  EXPECT_FALSE(scriptOverrun);
  EXPECT_TRUE(drawnContaining("You don't have any career trucks to race"));
  EXPECT_FALSE(wasDrawn("Select Race Option"));
  EXPECT_EQ(gLocalPlayersAsked, -1);
}

TEST_F(CareerSeriesMenus, SeriesListGreysWhatTheTruckMayNotEnterAndEventsWaitForTheProgress) {
  ASSERT_NO_FATAL_FAILURE(giveCareerTruck("sample.trk"));
  // The first two events' track is listed; the third's is not.
  const int dust = seriesNamed("Dust Cup");
  gRace.trackCount = 1;
  gRace.tracks[0] = STrackInfo{};
  std::strcpy(gRace.tracks[0].fileName, "dust.sit");
  std::strcpy(gRace.tracks[0].displayName, "Dust Bowl");
  gRace.series[dust].events[0].track = gRace.series[dust].events[1].track = 0;
  ASSERT_EQ(gRace.series[dust].events[2].track, -1);
  std::vector<std::string> seriesList, events;
  choose("Series");
  then([&] {
    seriesList = rowOf("Dust Cup");
    EXPECT_FALSE(isGreyed("Dust Cup"));
    EXPECT_TRUE(isGreyed("Race Truck Cup")) << "for race trucks only";
    EXPECT_TRUE(wasDrawn("Events"));
  });
  choose("Dust Cup");
  answer(" ");  // the instructions
  answer(" ");  // one track missing
  then([&] {
    events = rowOf("Dust Bowl");
    EXPECT_TRUE(drawnContaining("Three races in the dust."));
    EXPECT_FALSE(drawnContaining("The second line"));
    EXPECT_TRUE(drawnContaining("1 event track not found"));
    // The first event is next: the others wait.
    EXPECT_TRUE(isGreyed("Dust Bowl")) << "the second event";
    EXPECT_TRUE(isGreyed("-"));
    queue->drawn.clear();
  });
  back();  // the events
  back();  // the series
  then([this] { queue->drawn.clear(); });  // the type list again
  choose("Special Event");
  then([&] {
    EXPECT_TRUE(wasDrawn("Night Run"));
    EXPECT_FALSE(wasDrawn("Events")) << "a special event is a single event";
  });
  back();
  back();
  seriesMenu();
  EXPECT_FALSE(scriptOverrun);
  EXPECT_EQ(gLocalPlayersAsked, 1);
  // Name, classes, trucks, drive types, HP, lbs, lbs/HP, series required, events, purse.
  ASSERT_EQ(seriesList.size(), 10u);
  EXPECT_EQ(seriesList[1], "Open");
  EXPECT_EQ(seriesList[2], "Open");
  EXPECT_EQ(seriesList[4], "Open");
  EXPECT_EQ(seriesList[8], "3");
  EXPECT_EQ(seriesList[9], "$" + std::to_string(gRace.series[dust].purse));
  // Track, laps, weather, time of day and purse (10000 becomes 13000 at loading).
  EXPECT_EQ(events, (Row{"Dust Bowl", "3", "Clear", "Midday", "$1500"}));
  EXPECT_EQ(gRace.driverCount, 0) << "no event ran";
}

TEST_F(CareerSeriesMenus, AnEventWhoseTrackIsMissingIsRefused) {
  ASSERT_NO_FATAL_FAILURE(giveCareerTruck("sample.trk"));
  const int dust = seriesNamed("Dust Cup");
  gRace.setMySeriesProgress(0, dust, 2);  // the third event is next; its track is not listed
  choose("Series");
  choose("Dust Cup");
  answer(" ");  // the instructions
  answer(" ");  // three tracks missing
  then([this] { EXPECT_FALSE(isGreyed("-")); });
  choose("-");
  answer(" ");  // refused
  back();
  back();
  back();
  seriesMenu();
  EXPECT_FALSE(scriptOverrun);
  EXPECT_TRUE(drawnContaining("3 event tracks not found"));
  EXPECT_TRUE(drawnContaining("Event track not found"));
  EXPECT_EQ(gRace.getMySeriesProgress(0, dust), 2);
  EXPECT_EQ(gRace.driverCount, 0) << "no event ran";
}

// The result table of a series event: three drivers over two laps, one of
// them without a lap; then a one-driver training lap with fewer columns.
TEST_F(CareerSeriesMenus, ResultTableListsTheDriversInPlaceOrderWithTheirTimes) {
  const int dust = seriesNamed("Dust Cup");
  gRace.setCurrentSeries(dust);
  gRace.setCurrentSeriesEvent(0);
  gRace.setLapCount(2);
  const int pickup = gRace.findTruck("sample.trk"), hauler = gRace.findTruck("hauler.trk");
  const struct {
    const char* name;
    int truck, place, laps, points;
    float best, total;
  } kDrivers[] = {{"Me", pickup, 2, 2, 6, 61.25f, 125.5f},
                  {"Zed Cole", hauler, 1, 2, 10, 59.0f, 119.004f},
                  {"Alma Reyes", pickup, 3, 0, 0, 0.0f, 0.0f}};
  gRace.driverCount = 3;
  for (int i = 0; i < 3; ++i) {
    SDriverInfo& d = gRace.drivers[i];
    clearDriverResult(d);
    std::strcpy(d.name, kDrivers[i].name);
    d.truck = kDrivers[i].truck;
    d.place = kDrivers[i].place;
    d.lapsDone = kDrivers[i].laps;
    d.points = kDrivers[i].points;
    d.bestLap = kDrivers[i].best;
    d.raceTime = kDrivers[i].total;
  }
  back();
  seriesResultsPage();
  EXPECT_TRUE(wasDrawn("Results"));
  EXPECT_EQ(rowOf("Driver"), (Row{"Driver", "Truck", "Place", "Points", "Laps", "Fastest (s)", "Total (s)"}));
  const std::string pickupName = gRace.trucks[pickup].name, haulerName = gRace.trucks[hauler].name;
  EXPECT_EQ(rowOf("Me"), (Row{"Me", pickupName, "2", "6", "2", "1'01\"250", "2'05\"500"}));
  EXPECT_EQ(rowOf("Zed Cole"), (Row{"Zed Cole", haulerName, "1", "10", "2", "0'59\"000", "1'59\"004"}));
  EXPECT_EQ(rowOf("Alma Reyes"), (Row{"Alma Reyes", "No results"}));
  EXPECT_LT(placeOf("Zed Cole").second, placeOf("Me").second);
  EXPECT_LT(placeOf("Me").second, placeOf("Alma Reyes").second);
  // Second place earns 20 % of the event's purse (10000, 13000 after loading).
  EXPECT_TRUE(wasDrawn("You win $2600"));
  EXPECT_FALSE(scriptOverrun);

  // One driver on a one-lap training event: no place, points or lap columns.
  queue->drawn.clear();
  gRace.setCurrentSeries(seriesNamed("Rookie School"));
  gRace.setCurrentSeriesEvent(0);
  gRace.setLapCount(1);
  gRace.driverCount = 1;
  gRace.drivers[0].lapsDone = 1;
  back();
  seriesResultsPage();
  EXPECT_EQ(rowOf("Driver"), (Row{"Driver", "Truck", "Total (s)"}));
  EXPECT_EQ(rowOf("Me"), (Row{"Me", pickupName, "2'05\"500"}));
  EXPECT_FALSE(drawnContaining("You win"));
  EXPECT_FALSE(scriptOverrun);

  // A player who did not finish the laps sees no table.
  queue->drawn.clear();
  gRace.setLapCount(2);
  seriesResultsPage();
  EXPECT_FALSE(wasDrawn("Results"));
}

TEST_F(CareerSeriesMenus, RosterAndTeamViewersDescribeTheChosenEntry) {
  ASSERT_EQ(gRace.rosterCount, 3);
  ASSERT_EQ(gRace.teamCount, 2);
  std::vector<std::string> names;
  then([&] {
    // The roster by name.
    EXPECT_LT(placeOf("Alma Reyes").second, placeOf("Marta Quinn").second);
    EXPECT_LT(placeOf("Marta Quinn").second, placeOf("Zed Cole").second);
  });
  choose("Marta Quinn");
  answer(" ");
  back();
  driverInfoMenu();
  EXPECT_FALSE(scriptOverrun);
  EXPECT_TRUE(drawnContaining("Marta Quinn"));
  EXPECT_TRUE(drawnContaining("Team: Dust Devils"));
  EXPECT_TRUE(drawnContaining(std::string("Truck: ") + gRace.trucks[gRace.findTruck("hauler.trk")].name));
  EXPECT_TRUE(drawnContaining("Aggressiveness: 25.000000"));
  EXPECT_TRUE(drawnContaining(" Reaction: 75.000000"));

  queue->drawn.clear();
  choose("Gravel Works");
  answer(" ");
  back();
  teamInfoMenu();
  EXPECT_FALSE(scriptOverrun);
  EXPECT_TRUE(drawnContaining("Make : Ford"));
  EXPECT_TRUE(drawnContaining("Track : "));
  EXPECT_TRUE(drawnContaining(std::string("Truck #1 : ") + gRace.trucks[0].name)) << "the loader leaves the trucks at 0";
}

TEST_F(CareerSeriesMenus, TestingMenuSetsMoneyClearsPartsAndSwitchesTheOptionalParts) {
  ASSERT_NO_FATAL_FAILURE(giveCareerTruck("hauler.trk"));
  ASSERT_GT(gRace.getMyPartCount(0), 0) << "the hauler comes with its stock parts";
  int afterReset = -1, millions = -1, optionalOn = -1, winchWhileOn = -1, winchWhenOff = -1;
  // Whether the hauler's winch, a part it does not have, shows on its model made now.
  const auto winchShown = [] {
    releaseTruckModels();
    gRace.applyMySetupToVehicle(0, &gSituation.vehicles[0]);
    const C3DModel* model = gSituation.vehicles[0].truckModels[2];
    const int part = model ? model->findPart("WINCH") : -1;
    return part >= 0 ? int(model->visible[part]) : -1;
  };
  choose("Reset My Money");
  then([&] { afterReset = gRace.getMyMoney(0); });
  answer(" ");
  choose("Who Wants To Be A Millionaire?");
  then([&] { millions = gRace.getMyMoney(0); });
  answer(" ");
  choose("Reset My Truck Parts");
  answer(" ");
  choose("Turn On All Optional Parts On All Trucks");
  then([&] {
    optionalOn = gShowAllTruckParts;
    winchWhileOn = winchShown();
    EXPECT_TRUE(isGreyed("Put Stock Wheels On All Trucks"));
    EXPECT_TRUE(isGreyed("Put Large Wheels On All Trucks"));
  });
  choose("Turn Off All Optional Parts On All Trucks");
  then([&] { winchWhenOff = winchShown(); });
  back();
  testingMenu();
  EXPECT_FALSE(scriptOverrun);
  EXPECT_EQ(afterReset, 30000);
  EXPECT_TRUE(drawnContaining("You now have $30000"));
  EXPECT_EQ(millions, 1000000);
  EXPECT_TRUE(drawnContaining("You now have $1000000"));
  EXPECT_EQ(gRace.getMyPartCount(0), 0);
  EXPECT_TRUE(drawnContaining("Your truck parts have been reset"));
  EXPECT_EQ(optionalOn, 1);
  EXPECT_EQ(winchWhileOn, 1) << "every optional part shows";
  EXPECT_EQ(gShowAllTruckParts, 0);
  EXPECT_EQ(winchWhenOff, 0);
}

}  // namespace
