// The race set-up of quick race and time attack, the track, weather and
// time-of-day lists, the pre-race menu and the vehicle class and vehicle
// lists (states 21 to 27), with the labels, the track picture's name and
// the random track.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/input/control_records.h"
#include "foundation/input/controller_manager.h"
#include "foundation/system/random_number.h"
#include "frontend/frontend_support.h"
#include "frontend/race_setup.h"
#include "race/category_names.h"
#include "race/mission.h"
#include "support/fixture_art.h"
#include "world/weather.h"

namespace {

struct STrackSpec {
  const char* key;
  const char* title;
  int raceType;
};

struct STruckSpec {
  const char* key;
  const char* model;
  int quickClass;
  int colours;
  int custom;
};

class RaceSetup : public FrontEndBench {
 protected:
  void SetUp() override {
    FrontEndBench::SetUp();
    setTracks({{"dune.sit", "Dune Loop", 2}, {"canyon.sit", "Canyon Rally", 3}, {"hill.sit", "Hill King", 4},
               {"wash1.sit", "Wash 1", 6}, {"bomb.sit", "Bomb Yard", 5}, {"bay.sit", "Bay Circuit", 2}});
    setTrucks({{"ram.trk", "Ram", 1, 3, 0},
               {"colt.trk", "Colt", 1, 1, 0},
               {"bull.trk", "Bull", 2, 2, 0},
               {"mine.trk", "Custom One", 1, 1, 1}});
    gRace.setMyTruck(0, 0);
    gWeather.setWeather(0);
    gWeather.setTimeOfDay(0);
    gResumeState = kStateMainMenu;
    openMenus();
    ASSERT_EQ(gCurrentState, kStateMainMenu);
  }
  void TearDown() override {
    for (const std::string& f : madeFiles) std::remove(sFixture->file(f).c_str());
    FrontEndBench::TearDown();
  }

  static void setTracks(std::vector<STrackSpec> specs) {
    gRace.trackCount = int(specs.size());
    for (size_t i = 0; i < specs.size(); ++i) {
      gRace.tracks[i] = STrackInfo{};
      std::strcpy(gRace.tracks[i].fileName, specs[i].key);
      std::strcpy(gRace.tracks[i].displayName, specs[i].title);
      gRace.tracks[i].raceType = specs[i].raceType;
    }
    gRace.currentTrackIndex = 0;
  }
  static void setTrucks(std::vector<STruckSpec> specs) {
    gRace.truckCount = int(specs.size());
    for (size_t i = 0; i < specs.size(); ++i) {
      STruckInfo& t = gRace.trucks[i];
      t = STruckInfo{};
      std::strcpy(t.fileName, specs[i].key);
      std::strcpy(t.name, specs[i].model);
      t.quickClass = specs[i].quickClass;
      t.colourCount = specs[i].colours;
      t.custom = specs[i].custom;
      t.make = 0;
      for (int c = 0; c < specs[i].colours; ++c) t.colours[c].rgb[0] = float(40 * c);
    }
  }
  void makeFile(const std::string& name, const std::string& text = "x") {
    sFixture->write(name, text);
    madeFiles.push_back(name);
  }

  std::vector<std::string> madeFiles;
};

TEST_F(RaceSetup, TheFirstQuickRaceVisitMovesOffMissionTracksWrappingToTheFirst) {
  setTracks({{"dune.sit", "Dune Loop", 2}, {"m1.sit", "Wash 1", 6}, {"m2.sit", "Wash 2", 6}});
  ui().chosenTrack = 1;
  buildFrom(kStateMainMenu, 21);
  EXPECT_EQ(gGameMode, kModeQuickRace) << "coming from the main menu is a quick race";
  EXPECT_EQ(ui().chosenTrack, 0) << "past both mission tracks, wrapping";
  EXPECT_EQ(gRace.getCurrentTrack(), 0);
  EXPECT_EQ(gQuickRaceChoice.firstVisit, 0);
  EXPECT_EQ(gQuickRaceChoice.track, 0);
  EXPECT_EQ(rowTitles(), (std::vector<std::string>{"Continue", "Random Race", "Track", "Weather", "Time of Day",
                                                   "Laps"}))
      << "no computer-driver course files: no Computer Drivers row";
  EXPECT_EQ(gComputerDrivers, 0);
  EXPECT_EQ(ui().driversSlider.value, 0.0f);
  EXPECT_EQ(gUIBackdrop, kBackdropPicture);
  EXPECT_EQ(ui().list.controlWidth, 128);
  EXPECT_EQ(ui().item(kItemLaps).control, &ui().lapsSlider);
}

// Until a quick race's set-up is left, its choices are five computer drivers
// and three laps, whatever the settings hold: a career race's end-of-race
// menu puts those back when it is left, by Esc or by "Exit".
TEST_F(RaceSetup, BeforeAQuickRaceSetUpIsLeftTheChoicesAreFiveDriversAndThreeLaps) {
  for (const bool byExit : {false, true}) {
    SCOPED_TRACE(byExit ? "Exit" : "Esc");
    destroySingleUI();
    resetFrontEndState();  // the program starts
    gComputerDrivers = 2;  // as the settings file holds them
    gRace.setLapCount(6);
    gResumeState = kStateMainMenu;
    ASSERT_NO_FATAL_FAILURE(openMenus());
    chooseAndBuild("Career");
    ASSERT_EQ(gGameMode, kModeCareer);
    buildFrom(37, 38);
    if (byExit)
      choose("Exit");
    else
      ui().back();
    EXPECT_EQ(gComputerDrivers, 5);
    EXPECT_EQ(gRace.getLapCount(), 3);
  }
}

TEST_F(RaceSetup, CourseFilesOfTheTrackAddTheComputerDriversRowAndLaterVisitsRestoreTheMemory) {
  makeFile("ai/class1/ai_11bay.txt");
  gRace.currentTrackIndex = 5;
  ui().chosenTrack = 5;
  buildFrom(kStateMainMenu, 21);
  ASSERT_EQ(rowOf("Computer Drivers"), 6);
  EXPECT_EQ(ui().item(kItemComputerDrivers).control, &ui().driversSlider);

  // Leave with a set-up, then come back: the set-up is restored.
  gComputerDriverChoice = 4;
  gLapCountChoice = 9;
  gQuickRaceChoice.weather = 3;
  gQuickRaceChoice.timeOfDay = 1;
  buildFrom(kStateMainMenu, 21);
  EXPECT_EQ(ui().chosenWeather, 3);
  EXPECT_EQ(ui().chosenTimeOfDay, 1);
  EXPECT_EQ(gWeather.type, 3) << "the world takes the chosen weather";
  EXPECT_EQ(gWeather.timeOfDay, 1);
  EXPECT_EQ(ui().driversSlider.maximum, 7.0f) << "8 less the one local player";
  EXPECT_EQ(ui().driversSlider.value, 4.0f);
  EXPECT_EQ(ui().lapsSlider.value, 9.0f);
  EXPECT_STREQ(weatherLabel(ui()), getWeatherName(3));
  EXPECT_STREQ(timeOfDayLabel(ui()), getTimeOfDayName(1));
  EXPECT_STREQ(trackLabel(ui()), "Bay Circuit");
}

TEST_F(RaceSetup, TimeAttackHasContinueTrackAndGhostNoDriversAndClearMidday) {
  gGameMode = kModeTimeAttack;
  gTimeAttackLapCount = 6;
  gComputerDrivers = 5;
  ui().chosenWeather = 3;
  ui().chosenTimeOfDay = 1;
  buildFrom(179, 21);
  EXPECT_EQ(gGameMode, kModeTimeAttack);
  EXPECT_EQ(rowTitles(), (std::vector<std::string>{"Continue", "Track", "Ghost"}));
  // A second visit restores the laps and drops the drivers.
  buildFrom(179, 21);
  EXPECT_EQ(gComputerDrivers, 0);
  EXPECT_EQ(ui().driversSlider.value, 0.0f);
  EXPECT_EQ(ui().lapsSlider.value, 6.0f);
  EXPECT_EQ(ui().chosenWeather, 0);
  EXPECT_EQ(ui().chosenTimeOfDay, 0);
  // The pre-race menu then puts the world into clear midday.
  buildFrom(21, 25);
  EXPECT_EQ(gWeather.type, 0);
  EXPECT_EQ(gWeather.timeOfDay, 0);
  EXPECT_EQ(rowTitle(0), "Race Hot Lap");
  // Ghost toggles; back in the set-up, choosing Track opens the track list (row 1 on return).
  buildFrom(179, 21);
  const int ghost = gGhostEnabled;
  choose("Ghost");
  EXPECT_EQ(gGhostEnabled, !ghost);
  buildFrom(22, 21);
  EXPECT_EQ(ui().list.getSelection(), 1);
}

// "Random Race" belongs to its set-up page: the page's memory keeps it for
// the next visit, and the page keeps showing it while it fades out; from the
// main menu on, the other menus (a career's team page and qualifier sheet,
// the rankings) name the current track again.
TEST_F(RaceSetup, RandomRaceStaysWithItsSetUpPageWhenThePageIsLeft) {
  buildFrom(kStateMainMenu, 21);
  choose("Random Race");
  ASSERT_EQ(ui().randomRace, 1);
  ui().back();
  ASSERT_EQ(ui().requestedState, kStateMainMenu);
  EXPECT_STREQ(trackLabel(ui()), "Random") << "the page as it was while it fades out";
  buildFrom(21, kStateMainMenu);
  EXPECT_EQ(ui().randomRace, 0);
  const int current = gRace.getCurrentTrack();
  ASSERT_TRUE(current >= 0 && current < gRace.trackCount);
  EXPECT_STREQ(trackLabel(ui()), gRace.tracks[current].displayName);
  EXPECT_EQ(gQuickRaceChoice.randomRace, 1) << "the set-up's memory";
  buildFrom(kStateMainMenu, 21);
  EXPECT_EQ(ui().randomRace, 1) << "back on the page, Random Race is on again";
  EXPECT_STREQ(trackLabel(ui()), "Random");
}

TEST_F(RaceSetup, RandomRaceIgnoresTheListsAndDrawsACircuitOrRallyTrack) {
  buildFrom(kStateMainMenu, 21);
  choose("Random Race");
  EXPECT_EQ(ui().randomRace, 1);
  EXPECT_EQ(gQuickRaceChoice.randomRace, 1) << "stored after the choice";
  EXPECT_STREQ(trackLabel(ui()), "Random");
  EXPECT_STREQ(weatherLabel(ui()), "Random");
  EXPECT_STREQ(timeOfDayLabel(ui()), "Random");
  for (const char* ignored : {"Track", "Weather", "Time of Day"}) {
    SCOPED_TRACE(ignored);
    choose(ignored);
    EXPECT_EQ(ui().requestedState, 21) << "nothing asked for";
  }
  std::set<int> drawn;
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    SCOPED_TRACE(seed);
    seedRandomNumbers(seed);
    ui().randomRace = 1;
    choose("Continue");
    EXPECT_EQ(ui().requestedState, 25);
    const int type = gRace.tracks[ui().chosenTrack].raceType;
    EXPECT_TRUE(type == 2 || type == 3) << "track " << ui().chosenTrack;
    drawn.insert(ui().chosenTrack);
    EXPECT_TRUE(ui().chosenTimeOfDay == 0 || ui().chosenTimeOfDay == 1);
    if (ui().chosenTimeOfDay == 1) {
      EXPECT_EQ(ui().chosenWeather, 0) << "dusk forces clear weather";
    }
    EXPECT_GE(ui().chosenWeather, 0);
    EXPECT_LE(ui().chosenWeather, 3);
    ui().requestedState = 21;
  }
  EXPECT_EQ(drawn, (std::set<int>{0, 1, 5})) << "every circuit and rally track, nothing else";
}

// Once "Continue" has drawn the random race, the vehicle summary names what
// was drawn: the track, its weather and its time of day, no "Random".
TEST_F(RaceSetup, TheVehicleSummaryOfARandomRaceNamesTheDrawnTrack) {
  setTracks({{"hill.sit", "Hill King", 4}, {"m1.sit", "Wash 1", 6}, {"alpha.sit", "Alpha", 2}});
  buildFrom(kStateMainMenu, 21);
  choose("Random Race");
  ASSERT_EQ(ui().randomRace, 1);
  chooseAndBuild("Continue");
  ASSERT_EQ(gCurrentState, 25);
  frame();
  const CColumnText& c = ui().columnText;
  std::vector<std::pair<std::string, std::string>> rows;
  for (int r = 0; r < c.rowCount; ++r) rows.emplace_back(c.cells[2 * r].text, c.cells[2 * r + 1].text);
  ASSERT_GE(rows.size(), 3u);
  EXPECT_EQ(rows[0], (std::pair<std::string, std::string>{"Track", "Alpha"})) << "the only circuit";
  EXPECT_EQ(rows[1].first, "Weather");
  EXPECT_EQ(rows[1].second, getWeatherName(unsigned(ui().chosenWeather)));
  EXPECT_EQ(rows[2].first, "Time of Day");
  EXPECT_EQ(rows[2].second, getTimeOfDayName(unsigned(ui().chosenTimeOfDay)));
}

TEST_F(RaceSetup, ARandomRaceWithoutCircuitOrRallyTrackKeepsTheChosenTrack) {
  setTracks({{"hill.sit", "Hill King", 4}, {"m1.sit", "Wash 1", 6}});
  EXPECT_EQ(drawRandomRaceTrack(), -1);
  gRace.trackCount = 0;
  EXPECT_EQ(drawRandomRaceTrack(), -1) << "no tracks: no division by zero";
  setTracks({{"hill.sit", "Hill King", 4}, {"m1.sit", "Wash 1", 6}});
  gQuickRaceChoice.firstVisit = 0;
  gQuickRaceChoice.track = 0;
  buildFrom(kStateMainMenu, 21);
  ui().randomRace = 1;
  choose("Continue");
  EXPECT_EQ(ui().chosenTrack, 0);
  EXPECT_EQ(ui().requestedState, 25);
}

TEST_F(RaceSetup, TheTrackListIsSortedWithoutMissionsKingOfTheHillOrBombTagAndSelectsTheCurrentTrack) {
  gGameMode = kModeQuickRace;
  gRace.currentTrackIndex = 5;
  buildFrom(21, 22);
  EXPECT_EQ(rowTitles(), (std::vector<std::string>{"Bay Circuit", "Canyon Rally", "Dune Loop"}));
  EXPECT_EQ(ui().list.getSelection(), 0) << "Bay Circuit is the current track";
  ui().list.setSelection(1);
  ui().select();
  EXPECT_EQ(ui().chosenTrack, 1);
  EXPECT_EQ(gQuickRaceChoice.track, 1);
  EXPECT_EQ(ui().requestedState, 21);
}

TEST_F(RaceSetup, AChosenRowMatchingNoTrackKeepsThePreviousChoice) {
  gGameMode = kModeQuickRace;
  buildFrom(21, 22);
  ui().chosenTrack = 5;
  std::strcpy(ui().list.rows[0].data, "gone.sit");
  ui().list.setSelection(0);
  ui().select();
  EXPECT_EQ(ui().chosenTrack, 5);
  EXPECT_EQ(ui().requestedState, 21) << "and still moves on";
}

TEST_F(RaceSetup, FreeRoamListsACompletedLocationOnceUnderItsFullName) {
  setTracks({{"dune.sit", "Dune Loop", 2},
             {"w1.sit", "Wash 1", 6},
             {"w2.sit", "Wash 2", 6},
             {"s1.sit", "Skull1", 6},
             {"r1.sit", "River 1", 6},
             {"lake.sit", "Sample Lake", 2},
             {"lake_m.sit", "Sample Lake1", 6}});
  gGameMode = kModeFreeRoam;
  // The missions in an order of their own, two of them on the lake's
  // mission track: what counts is the location of each mission's track.
  const struct {
    int track;
    int completed;
  } missions[] = {{6, 1}, {3, 1}, {4, 0}, {2, 1}, {1, 1}, {6, 0}};
  gMissionManager = CMissionManager{};
  for (const auto& m : missions) {
    const int index = gMissionManager.missionCount++;
    gMissionManager.missions[index].track = m.track;
    gRace.setMyMissionCompleted(0, index, m.completed);
  }
  buildFrom(190, 22);
  EXPECT_EQ(rowTitles(), (std::vector<std::string>{"Dune Loop", "Sample Lake", "Skull Island", "Washington Park"}))
      << "the lake's second mission is not done; the river's not at all";
  const int wash = rowOf("Washington Park");
  EXPECT_STREQ(ui().list.getItemData(wash), "w2.sit") << "the location's highest order";
  EXPECT_STREQ(ui().list.getItemData(rowOf("Sample Lake")), "lake.sit") << "the circuit, not the mission track";

  // Once both lake missions are done the location is listed too, once.
  gRace.setMyMissionCompleted(0, 5, 1);
  buildFrom(190, 22);
  EXPECT_EQ(rowTitles(), (std::vector<std::string>{"Dune Loop", "Sample Lake", "Sample Lake", "Skull Island",
                                                   "Washington Park"}));
  ui().list.setSelection(rowOf("Washington Park"));
  ui().select();
  EXPECT_EQ(ui().chosenTrack, 2);
  EXPECT_EQ(gFreeRoamChoice.track, 2);
  EXPECT_EQ(ui().requestedState, 190);
  for (int m = 0; m < gMissionManager.missionCount; ++m) gRace.setMyMissionCompleted(0, m, 0);
  gMissionManager = CMissionManager{};
}

// A mission track whose title ends in no digit reads as order 0: it is not
// listed once missions of a higher order in its location are done.
TEST_F(RaceSetup, FreeRoamReadsATitleEndingInALetterAsOrderZero) {
  setTracks({{"dune.sit", "Dune Loop", 2}, {"w1.sit", "Wash 1", 6}, {"w2.sit", "Wash 2", 6}, {"wx.sit", "Wash X", 6}});
  gGameMode = kModeFreeRoam;
  gMissionManager = CMissionManager{};
  for (int track : {1, 2}) {
    const int index = gMissionManager.missionCount++;
    gMissionManager.missions[index].track = track;
    gRace.setMyMissionCompleted(0, index, 1);
  }
  buildFrom(190, 22);
  EXPECT_EQ(rowTitles(), (std::vector<std::string>{"Dune Loop", "Washington Park"}));
  EXPECT_STREQ(ui().list.getItemData(rowOf("Washington Park")), "w2.sit");
  for (int m = 0; m < gMissionManager.missionCount; ++m) gRace.setMyMissionCompleted(0, m, 0);
  gMissionManager = CMissionManager{};
}

TEST_F(RaceSetup, WeatherAndTimeOfDayListsSelectTheWorldsValueAndStoreTheChoice) {
  gGameMode = kModeQuickRace;
  gWeather.setWeather(2);
  gWeather.setTimeOfDay(1);
  buildFrom(21, 23);
  ASSERT_EQ(ui().list.getRowCount(), 4);
  EXPECT_EQ(rowTitle(3), getWeatherName(3));
  EXPECT_EQ(ui().list.getSelection(), 2);
  ui().list.setSelection(3);
  ui().select();
  EXPECT_EQ(ui().chosenWeather, 3);
  EXPECT_EQ(gQuickRaceChoice.weather, 3);
  buildFrom(21, 24);
  ASSERT_EQ(ui().list.getRowCount(), 2);
  EXPECT_EQ(ui().list.getSelection(), 1) << "dusk";
  ui().list.setSelection(0);
  ui().select();
  EXPECT_EQ(ui().chosenTimeOfDay, 0);
  EXPECT_EQ(gQuickRaceChoice.timeOfDay, 0);
  buildFrom(24, 21);
  EXPECT_EQ(ui().list.getSelection(), 4) << "back from the time-of-day list";
}

TEST_F(RaceSetup, ThePreRaceMenuRowsFollowTheModeAndTheTruck) {
  struct SCase {
    int mode, context, truck, truckType;
    std::vector<std::string> rows;
  };
  const SCase cases[] = {
      {kModeQuickRace, 0, 0, 0, {"Go Race", "Vehicle Selection", "Color Selection", "Vehicle Settings"}},
      {kModeQuickRace, 0, 1, 0, {"Go Race", "Vehicle Selection", "Vehicle Settings"}},  // one colour
      {kModeTimeAttack, 0, 0, 0, {"Race Hot Lap", "Vehicle Selection", "Color Selection", "Vehicle Settings"}},
      {kModeFreeRoam, 0, 2, 0, {"Roam Terrain", "Vehicle Selection", "Color Selection", "Vehicle Settings"}},
      {kModeCareer, 0, 0, 1, {"Go Race", "Vehicle Settings", "Change Vehicle"}},
      {kModeCareer, 2, 0, 1, {"Race Qualifier", "Vehicle Settings"}},
      {kModeCareer, 3, 0, 1, {"Start Mission", "Vehicle Settings"}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " context " << c.context << " truck " << c.truck);
    gGameMode = c.mode;
    gCareerContext = c.context;
    SProfile& p = gRace.profiles[0];
    p.truckType = 0;
    gRace.setMyTruck(0, c.truck);
    if (c.truckType == 1) {
      p.careerCount = 1;
      p.currentCareer = 0;
      p.careerTrucks[0].truckIndex = c.truck;
      std::strcpy(p.careerTrucks[0].fileName, gRace.trucks[c.truck].fileName);
      p.truckType = 1;
    }
    buildFrom(21, 25);
    EXPECT_EQ(rowTitles(), c.rows);
    EXPECT_EQ(gUIBackdrop, c.mode == kModeCareer ? kBackdropCamera : kBackdropPicture);
    EXPECT_EQ(ui().resultsShown, 0);
    p.truckType = 0;
    p.careerCount = 0;
  }
  gGameMode = kModeQuickRace;
  gCareerContext = 0;
  gRace.setMyTruck(0, 1);
  buildFrom(32, 25);
  EXPECT_EQ(ui().list.getSelection(), 2) << "one-colour truck: settings are row 2";
  gRace.setMyTruck(0, 0);
  buildFrom(32, 25);
  EXPECT_EQ(ui().list.getSelection(), 3);
  buildFrom(27, 25);
  EXPECT_EQ(ui().list.getSelection(), 1);
  // The action of each mode.
  for (auto [mode, action] : {std::pair{kModeQuickRace, 189}, std::pair{kModeTimeAttack, 176},
                              std::pair{kModeFreeRoam, 191}}) {
    SCOPED_TRACE(mode);
    gGameMode = mode;
    buildFrom(21, 25);
    ui().list.setSelection(0);
    ui().select();
    EXPECT_EQ(ui().requestedState, action);
  }
}

TEST_F(RaceSetup, ThePreRaceMenuAppliesAChangedColourAndTheTuningOfTheProfile) {
  gGameMode = kModeQuickRace;
  gRace.profiles[0].springs = 0.25f;
  gRace.profiles[0].handling = 0.75f;
  ui().shownColor = 0;
  ui().pendingColor = 2;
  buildFrom(30, 25);
  EXPECT_EQ(gRace.myTruck(0).colour.rgb[0], 80.0f) << "the third colour of the truck";
  EXPECT_EQ(ui().shownColor, 2);
  EXPECT_NEAR(ui().springsSlider.value, 50.0f, 0.01f) << "no race springs installed: the middle";
  EXPECT_NEAR(ui().handlingSlider.value, 75.0f, 0.01f);
}

// Coming to the pre-race menu from the set-up, the class list or the truck
// list, the showroom shows the stock truck in the colour the profile keeps
// for it (the colour it will race in), not the colour it last showed.
TEST_F(RaceSetup, ThePreRaceShowroomShowsTheTruckInTheProfilesColour) {
  gGameMode = kModeQuickRace;
  const struct {
    int from;
    int truck;    // 0: Ram, three colours; 1: Colt, one colour
    int profile;  // the profile's colour of it
    int shownBefore;
  } cases[] = {{27, 0, 2, 1}, {27, 0, 0, 2}, {21, 0, 2, 0}, {25, 0, 1, 2}, {26, 0, 2, 1}, {180, 0, 1, 0},
               {27, 1, 0, 2}, {26, 1, 0, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE("from " + std::to_string(c.from) + ", truck " + std::to_string(c.truck) + ", colour " +
                 std::to_string(c.profile));
    ui().shownColor = ui().pendingColor = c.shownBefore;  // what the colour list showed last
    gRace.setMyTruck(0, c.truck);
    gRace.setMyVehicleColor(0, c.profile);
    ASSERT_EQ(gRace.getMyVehicleColor(0), c.profile);
    buildFrom(c.from, 25);
    EXPECT_EQ(ui().shownColor, c.profile);
    EXPECT_EQ(gShownTruck, c.truck);
  }
  gRace.setMyTruck(0, 0);
}

TEST_F(RaceSetup, TheClassListPreselectsTheTypeOrTheLastClass) {
  gGameMode = kModeQuickRace;
  gTruckClassChoice = 0;
  buildFrom(25, 26);
  EXPECT_EQ(rowTitles(), (std::vector<std::string>{"Class 1 Vehicle (Rookie)", "Class 2 Vehicle (Intermediate)",
                                                   "Class 3 Vehicle (Professional)", "Load 1st Player Profile",
                                                   "Custom Vehicle"}));
  EXPECT_EQ(gTruckClassChoice, 1);
  EXPECT_EQ(ui().list.getSelection(), 0);
  EXPECT_EQ(ui().list.showDescription, 1);
  gTruckClassChoice = 2;
  buildFrom(25, 26);
  EXPECT_EQ(ui().list.getSelection(), 1);
  gRace.profiles[0].truckType = 2;
  buildFrom(25, 26);
  EXPECT_EQ(ui().list.getSelection(), rowOf("Custom Vehicle"));
  buildFrom(157, 26);
  EXPECT_EQ(ui().list.getSelection(), rowOf("Load 1st Player Profile"));
  gRace.profiles[0].truckType = 0;

  choose("Class 2 Vehicle (Intermediate)");
  EXPECT_EQ(gTruckClassChoice, 2);
  EXPECT_EQ(ui().requestedState, 27);
  choose("Custom Vehicle");
  EXPECT_EQ(gRace.getMyTruckType(0), 2);
  EXPECT_EQ(gTruckClassChoice, 0);
}

// The custom vehicle list names each truck by its make and its model, and a
// custom truck's model is "Custom"; choosing the row takes that truck.
TEST_F(RaceSetup, TheCustomVehicleListNamesTheMakeAndTheModel) {
  gGameMode = kModeQuickRace;
  gTruckClassChoice = 0;
  buildFrom(25, 26);
  chooseAndBuild("Custom Vehicle");
  ASSERT_EQ(gCurrentState, 27);
  EXPECT_EQ(rowTitles(), std::vector<std::string>{std::string(truckMakeDisplayName(0)) + " Custom"});
  EXPECT_STREQ(ui().list.getSelectedData(), "mine.trk");
  ui().select();
  EXPECT_EQ(gRace.getMyTruck(0), 3);
  gRace.setMyTruckType(0, 0);
  gRace.setMyTruck(0, 0);
}

// Choosing the custom vehicles while the stock truck is on show opens their
// list; no custom truck is chosen yet, so none is shown.
class RaceSetupDeathTest : public RaceSetup {};

TEST_F(RaceSetupDeathTest, TheCustomVehicleListOpensBeforeACustomTruckIsChosen) {
  // The menu object runs the screen's threads: the case runs in a process of its own.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        gGameMode = kModeQuickRace;
        buildFrom(kStateMainMenu, 21);
        chooseAndBuild("Continue");
        if (gCurrentState != 25 || gShownTruck != 0) std::exit(2);  // the stock truck on show
        chooseAndBuild("Vehicle Selection");
        chooseAndBuild("Custom Vehicle");
        if (gCurrentState != 27 || gRace.getMyTruckType(0) != 2) std::exit(3);
        if (gShownTruck != -1) std::exit(4);
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(RaceSetup, TheVehicleListShowsTheClassSortedAndTakesOnlyEnabledRows) {
  gGameMode = kModeQuickRace;
  gTruckClassChoice = 1;
  gRace.setMyTruck(0, 1);
  buildFrom(26, 27);
  const std::string make = truckMakeDisplayName(0);
  EXPECT_EQ(rowTitles(), (std::vector<std::string>{make + " Colt", make + " Ram"})) << "class 1, no custom truck";
  EXPECT_EQ(ui().list.getSelection(), 0) << "the current truck";
  EXPECT_EQ(gShownTruck, 1);
  ui().list.enableItem(1, 0);
  ui().list.setSelection(1);
  ui().select();
  EXPECT_EQ(gRace.getMyTruck(0), 1) << "a grey row is not taken";
  EXPECT_EQ(ui().requestedState, 27);
  ui().list.enableItem(1, 1);
  ui().select();
  EXPECT_EQ(gRace.getMyTruck(0), 0);
  EXPECT_EQ(ui().requestedState, 25);
}

TEST_F(RaceSetup, TheTrackPictureNameFollowsRandomMissionAndKey) {
  makeFile("art/dune.tif");
  makeFile("art/Wash.tif");
  struct SCase {
    int track, random;
    const char* name;
  };
  const SCase cases[] = {{0, 0, "dune.tif"}, {5, 0, "bay.raw"}, {3, 0, "Wash.tif"}, {0, 1, "rndmtrk.raw"}};
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    gRace.currentTrackIndex = c.track;
    ui().randomRace = c.random;
    char name[64];
    trackPictureName(ui(), name, sizeof name);
    EXPECT_STREQ(name, c.name);
  }
  ui().randomRace = 0;
}

// A mission track's picture is named after its location, the title up to
// its first space, however long that word is.
TEST_F(RaceSetup, AMissionTracksPictureIsLoadedWhateverTheLengthOfItsLocation) {
  for (int length : {35, 36, 39, 77}) {
    SCOPED_TRACE(length);
    const std::string word(size_t(length), 'w');
    std::strcpy(gRace.tracks[3].displayName, (word + " 1").c_str());
    const std::string picture = "art/" + word + ".raw";  // no ".tif": the raw picture is taken
    writeFlatPicture(sFixture->file(picture), 256, 0x0A141E);
    madeFiles.push_back(picture);
    madeFiles.push_back("art/" + word + ".act");
    gRace.currentTrackIndex = 3;
    ui().randomRace = 0;
    ui().trackPicture.name[0] = 0;
    loadTrackPicture(ui());
    EXPECT_STREQ(ui().trackPicture.name, "track picture") << "the location's picture, not notrack.raw";
  }
  std::strcpy(gRace.tracks[3].displayName, "Wash 1");
}

TEST_F(RaceSetup, AnyControlPressedLooksAtEveryFunction) {
  EXPECT_FALSE(anyControlPressed(0));
  gControlRecords[0].currentButton[31] = 1;
  EXPECT_TRUE(anyControlPressed(0));
  gControlRecords[0].currentButton[31] = 0;
  EXPECT_FALSE(anyControlPressed(-1));
  EXPECT_FALSE(anyControlPressed(kControlRecordCount));

  // The same state reached as the game reaches it: a controller's last
  // button held, read into the record by the per-frame update.
  const SControlRecord savedRecord = gControlRecords[0];
  const Joystick::SBindings savedBindings = Joystick::gBindings;
  fillControlRecordHeader(kControllerJoystick);
  Joystick::gBindings.buttonMask = 1u << 31;
  updateControlState(0);
  EXPECT_TRUE(anyControlPressed(0));
  Joystick::gBindings.buttonMask = 0;
  updateControlState(0);
  EXPECT_FALSE(anyControlPressed(0)) << "released";
  Joystick::gBindings = savedBindings;
  gControlRecords[0] = savedRecord;
}

}  // namespace
