// The career menu, the garage menu, the series and event lists, the wash and
// the series statistics over the sample trucks: where Enter leads, which
// series and events are open, the criteria a truck fails, and the figures
// and texts their drawing shows (recorded by a font that draws nothing).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/config/message_table.h"
#include "frontend/career_screens.h"
#include "frontend/end_of_race.h"
#include "frontend/frontend_support.h"
#include "frontend/garage_screens.h"
#include "frontend/race_setup.h"
#include "race/category_names.h"
#include "race/showroom.h"
#include "sim/parts_catalogue.h"
#include "sim/truck_models.h"
#include "sound/sound.h"
#include "support/run_tool.h"
#include "support/scoped_message_table.h"
#include "ui/font_fixture.h"
#include "world/race_state.h"
#include "world/situation.h"
#include "world/weather.h"

namespace {

class CareerScreens : public FrontEndBench {
 protected:
  static void SetUpTestSuite() {
    FrontEndBench::SetUpTestSuite();
    const SRun run = runTool("make_sample_truck", quoted(sFixture->path()));
    if (run.exitCode != 0) ADD_FAILURE() << "make_sample_truck failed: " << run.output;
    sFixture->write("series/cup.txt", "Title line\nRaces by the lake.\nthird line\n");
    sFixture->write("series/long.txt", "Title\n" + std::string(1500, 'x') + "\n");
    sFixture->write("series/oneline.txt", "Only a title");
  }
  void SetUp() override {
    FrontEndBench::SetUp();
    loadParts(gPartsCatalogue);
    gRace.loadTrucks();
    rematchIncompatibleTrucks(gPartsCatalogue);
    hauler = gRace.findTruck("hauler.trk");
    pickup = gRace.findTruck("sample.trk");
    ASSERT_GE(hauler, 0);
    ASSERT_GE(pickup, 0);
    gGameMode = kModeCareer;
    gResumeState = kStateMainMenu;
    openMenus();
    gRace.setMyTruckType(0, 1);
    gRace.setMyMoney(0, 0);
    gShowroom->active = 0;
    gRace.seriesCount = 0;
  }
  void TearDown() override {
    if (gSingleUI && recording) {
      ui().mainFont->useDelegate = 0;
      ui().mainFont->setDelegate(nullptr);
    }
    recording = nullptr;  // the font owned it
    gRace.seriesCount = 0;
    gShowroom->active = 0;
    freeTruckModels(&gSituation.vehicles[0]);
    gSituation.vehicleCount = 0;
    FrontEndBench::TearDown();
  }

  // Enter on the row titled so: the state asked for (the screen is not changed).
  int routeOf(const std::string& title) {
    const int row = rowOf(title);
    if (row < 0) return -2;
    ui().list.setSelection(row);
    ui().requestedState = gCurrentState;
    ui().select();
    return ui().requestedState;
  }
  std::string header() const { return gSingleUI->list.headerText; }
  void ownTruck(int truck) {
    ASSERT_EQ(gRace.giveTruck(0, truck, 0), 0);
    gRace.setMyCurrentTruck(0, gRace.getMyTruckCount(0, 1) - 1);
    refreshOwnedTrucks(ui());
  }
  // A series of the type with events on track 0 (purses 1000, 2000, ...).
  static SSeriesInfo& addSeries(const char* name, int type, int events, int purse = 50000) {
    SSeriesInfo& s = gRace.series[gRace.seriesCount++];
    s = SSeriesInfo{};
    std::strcpy(s.displayName, name);
    s.type = type;
    s.purse = purse;
    s.eventCount = events;
    for (int e = 0; e < events; ++e) {
      s.events[e] = SSeriesEvent{};
      s.events[e].track = 0;
      s.events[e].laps = e + 1;
      s.events[e].purse = 1000 * (e + 1);
    }
    return s;
  }
  // A career race just run by the local player alone, who finished it.
  static void finishCareerRaceAlone() {
    gRace.driverCount = 1;
    gRace.drivers[0] = SDriverInfo{};
    gRace.drivers[0].human = 1;
    gRace.drivers[0].localPlayer = 0;
    gRace.drivers[0].lapsDone = gRace.getLapCount();
    gRace.drivers[0].raceTime = 95.0f;  // a finisher has a time
    gRace.rankDrivers();
    gGameMode = kModeCareer;
  }
  void startRecording() {
    recording = new RecordingQueue;
    ui().mainFont->setDelegate(recording);
    ui().mainFont->useDelegate = 1;
  }
  void drawState(int state) {
    recording->drawn.clear();
    const int saved = gCurrentState;
    gCurrentState = state;
    ui().screenHeading[0] = 0;
    drawSeriesScreen(ui());
    ui().flushText();
    gCurrentState = saved;
  }
  const RecordingQueue::Drawn* drawn(const std::string& text) const {
    for (const RecordingQueue::Drawn& d : recording->drawn)
      if (d.text == text && (d.colour & 0xFFFFFF) != 0) return &d;
    return nullptr;
  }
  // The x a text drawn so was given to, by its alignment: its left edge,
  // centre or right edge (the recording font is 10 pixels a character).
  int leftOf(const std::string& text) const {
    const RecordingQueue::Drawn* d = drawn(text);
    return d ? d->x : -1;
  }
  int centreOf(const std::string& text) const {
    const RecordingQueue::Drawn* d = drawn(text);
    return d ? d->x + int(text.size()) * 10 / 2 : -1;
  }
  // Right-aligned texts end within a pixel of their x.
  int rightOf(const std::string& text) const {
    const RecordingQueue::Drawn* d = drawn(text);
    return d ? d->x + int(text.size()) * 10 - 1 : -1;
  }

  int hauler = -1, pickup = -1;
  RecordingQueue* recording = nullptr;  // owned by the font while it records
};

// ---------------------------------------------------------------- career menu

TEST_F(CareerScreens, TheCareerMenuSetsUpOnePlayerAndRoutesByOwnedTrucks) {
  gRace.setMyTruckType(0, 0);
  gCareerContext = 3;
  gGameMode = kModeMainMenu;
  buildFrom(kStateMainMenu, 48);
  EXPECT_EQ(gRace.localPlayerCount, 1);
  EXPECT_EQ(gRace.getMyTruckType(0), 1);
  EXPECT_EQ(gCareerContext, 0);
  EXPECT_EQ(gGameMode, kModeCareer);
  EXPECT_EQ(gUIBackdrop, kBackdropCamera);
  EXPECT_EQ(ui().showroomMode, 1);
  EXPECT_EQ(ui().selectedPartCategory, 11);
  EXPECT_EQ(rowTitles(), (std::vector<std::string>{"Garage", "Shopping", "Racing", "Missions"}));
  EXPECT_EQ(ui().list.getSelection(), 0);

  const struct {
    int from, row;
  } selections[] = {{98, 2}, {99, 2}, {74, 1}, {200, 3}, {202, 3}, {50, 0}};
  for (const auto& s : selections) {
    SCOPED_TRACE(s.from);
    buildFrom(s.from, 48);
    EXPECT_EQ(ui().list.getSelection(), s.row);
  }

  EXPECT_EQ(routeOf("Garage"), 50);
  EXPECT_EQ(routeOf("Shopping"), 74);
  EXPECT_EQ(routeOf("Racing"), 99);
  EXPECT_EQ(routeOf("Missions"), 202);
  ASSERT_NO_FATAL_FAILURE(ownTruck(pickup));
  EXPECT_EQ(routeOf("Racing"), 98);
  EXPECT_EQ(routeOf("Missions"), 200);
}

// The status block's second line under the money names the player's racing
// team, or says he has none (team 0, or a number the team list lacks).
TEST_F(CareerScreens, TheStatusBlockNamesTheRacingTeam) {
  const int savedTeams = gRace.teamCount;
  const STeamInfo savedTeam = gRace.teams[2];
  gRace.teamCount = 3;
  std::strcpy(gRace.teams[2].name, "Mud Kings");
  buildFrom(kStateMainMenu, 48);
  startRecording();
  const struct {
    int team;
    const char* shown;
  } cases[] = {{2, "Mud Kings"}, {0, "No Team"}, {7, "No Team"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.team);
    gRace.setMyTeam(0, c.team);
    recording->drawn.clear();
    ui().draw();
    const RecordingQueue::Drawn* d = drawn(c.shown);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->y, 416 + ui().getFontHeight() - 4);
  }
  gRace.setMyTeam(0, 0);
  gRace.teams[2] = savedTeam;
  gRace.teamCount = savedTeams;
}

// The line under the profile name names the career truck whole ("%s %s",
// name and drive type), however little room the block leaves it.
TEST_F(CareerScreens, TheStatusBlockNamesTheWholeVehicle) {
  ASSERT_NO_FATAL_FAILURE(ownTruck(pickup));
  STruckInfo& truck = gRace.trucks[pickup];
  char savedName[sizeof truck.name];
  std::memcpy(savedName, truck.name, sizeof savedName);
  std::snprintf(truck.name, sizeof truck.name, "%s", "Canyon Crawler Extended Cab Long Bed");
  buildFrom(kStateMainMenu, 48);
  startRecording();
  ui().draw();
  static const char* const kDrives[] = {"2WD", "4WD", "AWD"};
  const std::string whole = std::string(truck.name) + " " + kDrives[truck.driveType];
  const RecordingQueue::Drawn* line = drawn(whole);
  std::memcpy(truck.name, savedName, sizeof savedName);
  ASSERT_NE(line, nullptr) << "the vehicle line was cut";
  EXPECT_EQ(line->y, 416 + ui().getFontHeight() - 4);
  // It runs past the room the block has left (the recording font's 10 pixels a character).
  EXPECT_GT(line->x + int(whole.size()) * 10, 640 - ui().leftMargin);
}

TEST_F(CareerScreens, TheExitQuestionReturnsToTheMainMenuWithItsMusic) {
  buildFrom(kStateMainMenu, 48);
  ui().requestedState = 48;
  ui().back();
  EXPECT_EQ(ui().requestedState, 49);
  buildFrom(48, 49);
  EXPECT_EQ(header(), "Are you sure you want to exit Career?");
  EXPECT_EQ(rowTitles(), (std::vector<std::string>{"Yes", "No"}));
  EXPECT_EQ(ui().list.getSelection(), 0);
  ui().requestedState = 49;
  ui().back();
  EXPECT_EQ(ui().requestedState, 49) << "going back does nothing";
  EXPECT_EQ(routeOf("No"), 48);

  gSound.changeMenuBGM("ui-3.wav");
  ui().resultsShown = 1;
  EXPECT_EQ(routeOf("Yes"), kStateMainMenu);
  EXPECT_EQ(gResumeState, kStateMainMenu);
  EXPECT_EQ(gResumeBackdrop, kBackdropPicture);
  EXPECT_EQ(ui().resultsShown, 0);
  EXPECT_STREQ(gSound.menuMusic(), "ui-1.wav");
}

// ---------------------------------------------------------------- garage menu

TEST_F(CareerScreens, TheGarageMenuRoutesByOwnedTrucksAndParts) {
  struct SRoute {
    const char* row;
    int none, oneTruck, oneTruckWithParts, twoTrucks;
  };
  const SRoute routes[] = {
      {"Change Vehicle", 53, 53, 53, 52},      {"Install/Remove Parts", 54, 55, 56, 56},
      {"Vehicle Statistics", 63, 62, 62, 62},  {"Career Statistics", 64, 64, 64, 64},
      {"Vehicle Parts Owned", 67, 66, 65, 65}, {"Sell Vehicle", 69, 68, 68, 68},
      {"Profiles", 136, 136, 136, 136},        {"Wash Vehicle", 107, 106, 106, 106},
  };
  const int brakes = gPartsCatalogue.findPart("RaceBrakes");
  ASSERT_GE(brakes, 0);
  for (int stage = 0; stage < 4; ++stage) {
    SCOPED_TRACE(stage);
    if (stage == 1) {
      ASSERT_NO_FATAL_FAILURE(ownTruck(pickup));
      gRace.myTruck(0).partCount = 0;  // a truck without parts, not even stock ones
    }
    if (stage == 2) {
      gRace.setMyMoney(0, 5000);
      ASSERT_EQ(gRace.buyPart(0, brakes), 0);
    }
    if (stage == 3) {
      ASSERT_NO_FATAL_FAILURE(ownTruck(hauler));
    }
    buildFrom(48, 50);
    EXPECT_EQ(gCareerContext, 1);
    EXPECT_EQ(gUIBackdrop, kBackdropShowroom);
    EXPECT_EQ(ui().showroomMode, 0);
    EXPECT_EQ(ui().list.rowSpacing, 8);
    for (const SRoute& r : routes) {
      SCOPED_TRACE(r.row);
      const int expected[] = {r.none, r.oneTruck, r.oneTruckWithParts, r.twoTrucks};
      EXPECT_EQ(routeOf(r.row), expected[stage]);
    }
  }

  const struct {
    int from, row;
  } selections[] = {{52, 0}, {53, 0}, {54, 1}, {60, 1}, {62, 2}, {63, 2}, {64, 3},  {65, 4},
                    {67, 4}, {68, 5}, {71, 5}, {136, 6}, {106, 7}, {108, 7}, {48, 0}, {109, 0}};
  for (const auto& s : selections) {
    SCOPED_TRACE(s.from);
    buildFrom(s.from, 50);
    EXPECT_EQ(ui().list.getSelection(), s.row);
  }
  ui().requestedState = 50;
  ui().back();
  EXPECT_EQ(ui().requestedState, 48);
}

TEST_F(CareerScreens, WashingCleansTheTruckOnTheNextGarageFrameForNothing) {
  buildFrom(48, 50);
  EXPECT_EQ(routeOf("Wash Vehicle"), 107);
  buildFrom(50, 107);
  EXPECT_EQ(header(), "You do not have any vehicles to wash.");
  enterAndBuild();
  EXPECT_EQ(gCurrentState, 50);

  ASSERT_NO_FATAL_FAILURE(ownTruck(pickup));
  gRace.setMyDirtiness(0, 0.75f);
  gRace.setMyMoney(0, 1234);
  buildFrom(50, 106);
  EXPECT_EQ(header(), "Your vehicle is being washed.");
  EXPECT_EQ(gUIBackdrop, kBackdropShowroomNew);
  enterAndBuild();
  ASSERT_EQ(gCurrentState, 50);
  EXPECT_EQ(ui().washRequested, 1);
  EXPECT_FLOAT_EQ(gRace.getMyDirtiness(0), 0.75f) << "not before the garage's next frame";
  frame();
  EXPECT_FLOAT_EQ(gRace.getMyDirtiness(0), 0.0f);
  EXPECT_EQ(ui().washRequested, 0);
  EXPECT_EQ(gRace.getMyMoney(0), 1234) << "the wash is free";

  buildFrom(50, 109);
  EXPECT_EQ(header(), "You do not have enough money to wash you vehicle.");
  enterAndBuild();
  EXPECT_EQ(gCurrentState, 50);
}

TEST_F(CareerScreens, TheCareerRaceResumesAtTheResults) {
  gRefreshTruckOnRebuild = 1;
  buildFrom(25, 51);
  EXPECT_EQ(gResumeState, 37);
  EXPECT_EQ(gResumeBackdrop, kBackdropScene);
  EXPECT_EQ(gRefreshTruckOnRebuild, 0);
  EXPECT_TRUE(isFrontEndAction(51));
}

// A menu object built to show the player's truck again takes it from the
// profile before its set-up opens the screen it returns to: the dealer's
// details of that truck open, not the model list they fall back to without
// one.
TEST_F(CareerScreens, TheShownTruckIsTakenFromTheProfileBeforeTheReturnScreenOpens) {
  ASSERT_NO_FATAL_FAILURE(ownTruck(hauler));
  ASSERT_EQ(gRace.getMyTruck(0), hauler);
  destroySingleUI();
  gShownTruck = -1;
  gRefreshTruckOnRebuild = 1;
  gResumeState = 76;
  createSingleUI();
  ASSERT_NE(gSingleUI, nullptr);
  EXPECT_EQ(gShownTruck, hauler);
  EXPECT_EQ(ui().requestedState, 76) << "the details of the shown truck, not the model list (75)";
  EXPECT_EQ(gRefreshTruckOnRebuild, 0);
}

TEST_F(CareerScreens, TheShownTruckFollowsTheProfileAndTheShowroomSetsItUp) {
  // Without the rebuild flag nothing changes.
  gRefreshTruckOnRebuild = 0;
  gShownTruck = -1;
  ui().refreshShownTruck();
  EXPECT_EQ(gRace.getMyTruckType(0), 1);
  EXPECT_EQ(gShownTruck, -1);
  // A career profile without career trucks falls back to its stock truck.
  gRefreshTruckOnRebuild = 1;
  ui().refreshShownTruck();
  EXPECT_EQ(gRace.getMyTruckType(0), 0);
  EXPECT_EQ(gShownTruck, gRace.getMyTruck(0));
  EXPECT_EQ(ui().shownTruckType, 0);

  gRace.setMyTruckType(0, 1);
  ASSERT_NO_FATAL_FAILURE(ownTruck(pickup));
  ASSERT_NO_FATAL_FAILURE(ownTruck(hauler));
  ui().refreshShownTruck();
  EXPECT_EQ(gShownTruck, hauler);
  EXPECT_EQ(ui().shownTruckSlot, 1);
  EXPECT_EQ(ui().shownTruckType, 1);
  EXPECT_STREQ(ui().shownTruckFile, "hauler.trk");
  EXPECT_EQ(gSituation.vehicles[0].truckModels[0], nullptr) << "the vehicle is not set up";
  gRefreshTruckOnRebuild = 0;

  // Off the showroom only the shown truck is recorded; on it the vehicle is set up.
  gUIBackdrop = kBackdropPicture;
  showTruck(ui(), pickup, 0, 1);
  EXPECT_EQ(gShownTruck, pickup);
  EXPECT_EQ(gSituation.vehicles[0].truckModels[0], nullptr);
  gUIBackdrop = kBackdropShowroom;
  showTruck(ui(), pickup, 0, 1);
  ASSERT_NE(gSituation.vehicles[0].truckModels[0], nullptr);
  EXPECT_EQ(gSituation.vehicleCount, 1);
  EXPECT_EQ(gSituation.vehicles[0].ap.autoShift, 1) << "an automatic gearbox";
  // The same truck in the same colour is not set up again unless forced.
  freeTruckModels(&gSituation.vehicles[0]);
  showTruck(ui(), pickup, 0);
  EXPECT_EQ(gSituation.vehicles[0].truckModels[0], nullptr);
  showTruck(ui(), pickup, 0, 1);
  EXPECT_NE(gSituation.vehicles[0].truckModels[0], nullptr);
  // Another entry of the truck list with the same file in the same colour:
  // the truck on show stays as it is, and so does the shown truck.
  const int twin = gRace.truckCount;
  gRace.trucks[twin] = gRace.trucks[pickup];
  ++gRace.truckCount;
  freeTruckModels(&gSituation.vehicles[0]);
  showTruck(ui(), twin, 0);
  EXPECT_EQ(gSituation.vehicles[0].truckModels[0], nullptr) << "not set up again";
  EXPECT_EQ(gShownTruck, pickup);
  --gRace.truckCount;
  showTruck(ui(), pickup, 0, 1);
  // The current truck with its installed parts.
  gUIBackdrop = kBackdropShowroomNew;
  showCurrentTruck(ui());
  EXPECT_EQ(gShownTruck, hauler);
  EXPECT_STREQ(gSituation.vehicles[0].truckModel, gRace.trucks[hauler].name);

  // At rest: at the origin, each axle 0.35 of the front axle's travel up from
  // its right tyre's rest position, the front wheels on the floor.
  CVehicle& v = gSituation.vehicles[0];
  gShowroom->active = 1;
  v.wPos = CVector(12.0f, 40.0f, -7.0f);
  restShowroomTruck(ui());
  EXPECT_FLOAT_EQ(v.wPos.x, 0.0f);
  EXPECT_FLOAT_EQ(v.wPos.z, 0.0f);
  const float sag = 0.35f * v.faxle.maxcompr;
  EXPECT_FLOAT_EQ(v.faxle.pivotY, v.faxle.rtire.static_bpos.y + sag);
  EXPECT_FLOAT_EQ(v.raxle.pivotY, v.raxle.rtire.static_bpos.y + sag);
  EXPECT_FLOAT_EQ(v.wPos.y, v.faxle.rtire.radius - v.faxle.pivotY);
  EXPECT_GT(v.faxle.rtire.radius, 0.0f);
}

// The showroom backdrop draws the showroom in every state; the six states
// with a picture backdrop draw it over the showroom, whose orbit goes on
// turning behind it.
TEST_F(CareerScreens, TheShowroomGoesOnTurningUnderThePictureBackdrops) {
  ASSERT_EQ(gShowroomReady, 1);
  const int savedFrameTime = gFrameTime;
  for (int state : {76, 77, 79, 80, 93, 95, 96}) {
    SCOPED_TRACE(state);
    gCurrentState = state;
    gUIBackdrop = kBackdropShowroom;
    ui().showroomMode = 1;  // the mirror floor, a quarter of pi a second
    gShowroomAngle = 1.0f;
    gFrameTime = 65536 / 4;
    CMini3D::beginScene();
    ui().drawBackground();
    CMini3D::endScene();
    EXPECT_NEAR(gShowroomAngle, 1.0f + 0.25f * kPi * 0.25f, 1e-5f);
  }
  gFrameTime = savedFrameTime;
}

// A race leaves vehicle 0 where its driver stopped, far out on the track. The
// garage menu and the dealer sheet put the truck they show at rest at the
// origin as they are built, while the screen before them (the career menu,
// the model list) still has the showroom's display off; else the camera
// circles an empty floor.
TEST_F(CareerScreens, TheShowroomScreensBringTheTruckARaceLeftOnItsTrackToRest) {
  ASSERT_NO_FATAL_FAILURE(ownTruck(hauler));
  ASSERT_EQ(gShowroomReady, 1);
  const struct {
    int from, state;
  } screens[] = {{48, 50}, {75, 76}};
  for (const auto& s : screens) {
    SCOPED_TRACE(s.state);
    gUIBackdrop = kBackdropCamera;
    gShowroom->active = 0;  // as the previous screen's backdrop left it
    gShownTruck = hauler;
    ui().pendingColor = 0;
    gSituation.vehicles[0].wPos = CVector(3810.0f, 19.4f, 3706.0f);
    buildFrom(s.from, s.state);
    ASSERT_EQ(gCurrentState, s.state);
    const CVehicle& v = gSituation.vehicles[0];
    EXPECT_STREQ(v.truckModel, gRace.trucks[hauler].name);
    EXPECT_FLOAT_EQ(v.wPos.x, 0.0f);
    EXPECT_FLOAT_EQ(v.wPos.z, 0.0f);
    EXPECT_FLOAT_EQ(v.wPos.y, v.faxle.rtire.radius - v.faxle.pivotY);
  }
}

// ---------------------------------------------------------------- series

TEST_F(CareerScreens, SeriesRowsShowStatusPurseAndDescriptionAndAreOpenToFittingTrucks) {
  ASSERT_NO_FATAL_FAILURE(ownTruck(pickup));
  SSeriesInfo& first = addSeries("Lake Cup", 1, 3, 20000);
  std::strcpy(first.instructions, "cup.txt");
  addSeries("Special", 2, 1);
  SSeriesInfo& second = addSeries("Hauler Cup", 1, 2, 1500000);
  second.allowedMakes = 1 << gRace.trucks[hauler].make;
  std::strcpy(second.instructions, "long.txt");
  SSeriesInfo& third = addSeries("Done Cup", 1, 1, 300);
  std::strcpy(third.instructions, "../cup.txt");
  SSeriesInfo& fourth = addSeries("Missing", 1, 1, 0);
  std::strcpy(fourth.instructions, "oneline.txt");
  gRace.setMySeriesProgress(0, 0, 1);
  gRace.setMySeriesCompleted(0, 3, 1);

  gSeriesBrowseType = 1;
  gCurrentSeries = 3;
  buildFrom(98, 101);
  EXPECT_EQ(gUIBackdrop, kBackdropCamera);
  ASSERT_EQ(rowTitles(), (std::vector<std::string>{"Lake Cup", "Hauler Cup", "Done Cup", "Missing"}));
  const CComponentList& list = ui().list;
  EXPECT_STREQ(list.rows[0].name, "In Progress   $20,000");
  EXPECT_STREQ(list.rows[1].name, "New $1,500,000");
  EXPECT_STREQ(list.rows[2].name, "Completed      $300");
  EXPECT_STREQ(list.rows[3].name, "New        $0");
  EXPECT_STREQ(list.rows[0].description, "Races by the lake.");
  EXPECT_EQ(std::strlen(list.rows[1].description), size_t(kListItemDescriptionSize - 1)) << "a long line is cut";
  EXPECT_STREQ(list.rows[2].description, "") << "not a plain file name";
  EXPECT_STREQ(list.rows[3].description, "") << "no second line";
  EXPECT_TRUE(list.rows[0].isEnabled());
  EXPECT_FALSE(list.rows[1].isEnabled()) << "the pickup is of another make";
  EXPECT_EQ(list.getSelection(), 2) << "the current series";
  EXPECT_EQ(list.nameAlignment, 6);
  EXPECT_EQ(list.visibleRows, 6);

  char description[2048];
  readSeriesDescription("absent.txt", description, sizeof description);
  EXPECT_STREQ(description, "");
  readSeriesDescription("cup.txt", description, sizeof description);
  EXPECT_STREQ(description, "Races by the lake.");

  // Special events show their first event's purse.
  gSeriesBrowseType = 2;
  buildFrom(98, 101);
  ASSERT_EQ(rowTitles(), (std::vector<std::string>{"Special"}));
  EXPECT_STREQ(list.rows[0].name, "New    $1,000");

  // Enter: an open series lists its events, a closed one its criteria.
  gSeriesBrowseType = 1;
  buildFrom(98, 101);
  ui().list.setSelection(0);
  ui().requestedState = 101;
  ui().select();
  EXPECT_EQ(ui().requestedState, 103);
  EXPECT_EQ(gCurrentSeries, 0);
  ui().list.setSelection(1);
  ui().select();
  EXPECT_EQ(ui().requestedState, 102);
  EXPECT_EQ(gCurrentSeries, 2);
}

TEST_F(CareerScreens, TheCriteriaMarkExactlyWhatTheTruckFails) {
  ASSERT_NO_FATAL_FAILURE(ownTruck(pickup));
  const STruckInfo& truck = ui().ownedTrucks[0];
  const int otherClass = (truck.truckClass + 1) % 9;
  SSeriesInfo& required = addSeries("Rookie Cup", 1, 1);
  SSeriesInfo& s = addSeries("Pro Cup", 1, 2);
  s.allowedClasses = 1 << truck.truckClass | 1 << otherClass;
  s.allowedMakes = 1 << 5 | 1 << 29;
  s.allowedDriveTypes = 1 << truck.driveType;
  s.requiredSeries[0] = 1;
  (void)required;
  gSeriesBrowseType = 1;
  buildFrom(98, 101);
  ui().list.setSelection(1);
  enterAndBuild();
  ASSERT_EQ(gCurrentState, 102);

  struct SRow {
    std::string title, mark;
  };
  std::vector<SRow> expected = {{"Classes (one of the following)", ""}};
  for (int c = 0; c <= 8; ++c)
    if (c == truck.truckClass || c == otherClass)
      expected.push_back({std::string("  ") + truckClassDisplayName(c), c == truck.truckClass ? "Yes" : "No"});
  expected.push_back({"", ""});
  expected.push_back({"Makes (one of the following)", ""});
  expected.push_back({std::string("  ") + truckMakeName(5), truck.make == 5 ? "Yes" : "No"});
  expected.push_back({std::string("  ") + truckMakeName(29), truck.make == 29 ? "Yes" : "No"});
  expected.push_back({"", ""});
  expected.push_back({"Races Required (all of the following)", ""});
  expected.push_back({"  Rookie Cup", "No"});
  expected.push_back({"", ""});
  expected.push_back({"Drive Type (one of the following)", ""});
  static const char* const kDrives[] = {"2WD", "4WD", "AWD"};
  expected.push_back({std::string("  ") + kDrives[truck.driveType], "Yes"});
  ASSERT_EQ(ui().list.getRowCount(), int(expected.size())) << ::testing::PrintToString(rowTitles());
  for (int r = 0; r < int(expected.size()); ++r) {
    SCOPED_TRACE(expected[r].title);
    EXPECT_EQ(rowTitle(r), expected[r].title);
    EXPECT_EQ(std::string(ui().list.rows[r].name), expected[r].mark);
    EXPECT_TRUE(ui().list.rows[r].isEnabled());
  }
  ui().requestedState = 102;
  ui().select();
  EXPECT_EQ(ui().requestedState, 101);

  // With the required series done and the truck's make allowed, every mark reads Yes and the series opens.
  gRace.setMySeriesCompleted(0, 0, 1);
  s.allowedMakes = 0;
  s.allowedModelCount = 1;
  std::strcpy(s.allowedModels[0], "Pickup");
  buildFrom(101, 102);
  for (int r = 0; r < ui().list.getRowCount(); ++r) {
    SCOPED_TRACE(rowTitle(r));
    if (ui().list.rows[r].name[0] && rowTitle(r) != "  " + std::string(truckClassDisplayName(otherClass))) {
      EXPECT_STREQ(ui().list.rows[r].name, "Yes");
    }
  }
  EXPECT_GE(rowOf("Models (one of the following)"), 0);
  EXPECT_GE(rowOf("  Pickup"), 0);
  buildFrom(98, 101);
  EXPECT_TRUE(ui().list.rows[1].isEnabled());

  // An open series: every criterion "Open".
  SSeriesInfo& open = addSeries("Open Cup", 1, 1);
  (void)open;
  gCurrentSeries = 2;
  buildFrom(101, 102);
  EXPECT_EQ(rowTitles(), (std::vector<std::string>{"Classes", "  Open", "", "Makes", "  Open", "",
                                                   "Races Required (all of the following)", "  Open", "",
                                                   "Drive Type", "  Open"}));
}

// The criteria's headings, the drive types and the marks are shown in the
// loaded language.
TEST_F(CareerScreens, TheCriteriaAreShownTranslated) {
  ASSERT_NO_FATAL_FAILURE(ownTruck(pickup));
  const STruckInfo& truck = ui().ownedTrucks[0];
  SSeriesInfo& s = addSeries("Pro Cup", 1, 2);
  s.allowedDriveTypes = 7;
  const ScopedMessageTable table({{"Drive Type (one of the following)", "Traction (au choix)"},
                                  {"2WD", "2RM"},
                                  {"4WD", "4RM"},
                                  {"AWD", "Integrale"},
                                  {"Yes", "Oui"},
                                  {"No", "Non"}});
  gSeriesBrowseType = 1;
  gCurrentSeries = 0;
  buildFrom(101, 102);
  const int heading = rowOf("Traction (au choix)");
  ASSERT_GE(heading, 0) << ::testing::PrintToString(rowTitles());
  const char* const drives[] = {"  2RM", "  4RM", "  Integrale"};
  for (int d = 0; d < 3; ++d) {
    SCOPED_TRACE(drives[d]);
    EXPECT_EQ(rowTitle(heading + 1 + d), drives[d]);
    EXPECT_STREQ(ui().list.rows[heading + 1 + d].name, d == truck.driveType ? "Oui" : "Non");
  }
}

// A criterion the series leaves open reads "  Open", looked up in the message
// table with its indent.
TEST_F(CareerScreens, AnOpenCriterionIsTranslatedWithItsIndent) {
  ASSERT_NO_FATAL_FAILURE(ownTruck(pickup));
  addSeries("Open Cup", 1, 2);  // no class, make, required series or drive type set
  const ScopedMessageTable table({{"  Open", "  Ouvert"}, {"Yes", "Oui"}});
  gSeriesBrowseType = 1;
  gCurrentSeries = 0;
  buildFrom(101, 102);
  for (const char* heading : {"Classes", "Makes", "Drive Type"}) {
    SCOPED_TRACE(heading);
    const int row = rowOf(heading);
    ASSERT_GE(row, 0) << ::testing::PrintToString(rowTitles());
    EXPECT_EQ(rowTitle(row + 1), "  Ouvert");
    EXPECT_STREQ(ui().list.rows[row + 1].name, "Oui");
  }
}

TEST_F(CareerScreens, OnlyTheNextEventIsOpenAndTheOthersAreClosed) {
  ASSERT_NO_FATAL_FAILURE(ownTruck(pickup));
  SSeriesInfo& s = addSeries("Lake Cup", 1, 4);
  s.events[3].track = -1;
  gRace.setMySeriesProgress(0, 0, 1);
  gSeriesBrowseType = 1;
  gCurrentSeries = 0;
  buildFrom(101, 103);
  const CComponentList& list = ui().list;
  ASSERT_EQ(list.getRowCount(), 4);
  EXPECT_EQ(rowTitle(0), std::string("       ") + kFixtureTrack);
  EXPECT_EQ(rowTitle(3), "Invalid Track!");
  EXPECT_STREQ(list.rows[1].name, "$2,000");
  EXPECT_STREQ(list.rows[3].name, "");
  for (int r = 0; r < 4; ++r) EXPECT_EQ(list.rows[r].isEnabled(), r == 1) << r;
  EXPECT_EQ(list.getSelection(), 1);
  EXPECT_EQ(list.numbered, 1);

  for (int closed : {0, 2, 3}) {
    SCOPED_TRACE(closed);
    buildFrom(101, 103);
    ui().list.setSelection(closed);
    enterAndBuild();
    ASSERT_EQ(gCurrentState, 104);
    EXPECT_EQ(header(), "This event is currently closed.");
    enterAndBuild();
    EXPECT_EQ(gCurrentState, 103);
  }

  gRace.currentSeries = gRace.currentEvent = 0;
  s.type = 2;  // a special event: plain track titles, no numbers
  gSeriesBrowseType = 2;
  buildFrom(101, 103);
  EXPECT_EQ(rowTitle(0), kFixtureTrack);
  EXPECT_EQ(ui().list.numbered, 0);
  s.type = 1;
  gSeriesBrowseType = 1;
  addSeries("Other", 1, 1);
  gCurrentSeries = 0;
  buildFrom(101, 103);
  ui().requestedState = 103;
  ui().select();
  EXPECT_EQ(ui().requestedState, 25);
  EXPECT_EQ(gCurrentSeriesEvent, 1);
  EXPECT_EQ(gRace.currentSeries, 0);
  EXPECT_EQ(gRace.currentEvent, 1);
}

TEST_F(CareerScreens, TheLastEventOffersToRestartTheSeries) {
  ASSERT_NO_FATAL_FAILURE(ownTruck(pickup));
  addSeries("Lake Cup", 1, 2);
  gSeriesBrowseType = 1;
  gCurrentSeries = 0;
  gCurrentSeriesEvent = 0;
  EXPECT_TRUE(anotherSeriesEventFollows());
  gCurrentSeriesEvent = 1;
  EXPECT_FALSE(anotherSeriesEventFollows());
  finishCareerRaceAlone();
  for (int event : {0, 1}) {
    SCOPED_TRACE(event);
    gCurrentSeriesEvent = event;
    buildFrom(37, 38);
    EXPECT_EQ(rowTitle(0), event == 0 ? "Next Event" : "Restart Series");
  }

  buildFrom(103, 105);
  EXPECT_EQ(header(), "You have completed all the events in this series. Would you like to restart this series?");
  EXPECT_EQ(routeOf("No"), 103);
  gRace.currentSeries = 0;
  gRace.currentEvent = 1;
  EXPECT_EQ(routeOf("Yes"), 51);
  EXPECT_EQ(gCurrentSeriesEvent, 0);
  EXPECT_EQ(gRace.currentEvent, 0);
}

// "Next Event" sets the race object's event through its series selection,
// which holds the event to the race object's current series: the first and
// only event of a one-event series stays the event, and without a current
// series there is none.
TEST_F(CareerScreens, NextEventSetsTheRaceObjectsEventThroughItsSeriesSelection) {
  ASSERT_NO_FATAL_FAILURE(ownTruck(pickup));
  addSeries("Lake Cup", 1, 3);
  addSeries("Other", 1, 1);
  gSeriesBrowseType = 1;
  finishCareerRaceAlone();
  const struct {
    int raceSeries;     // the race object's current series
    int frontEndEvent;  // the event just raced
    int event;          // the race object's event after "Next Event"
  } cases[] = {{0, 0, 1}, {1, 0, 0}, {-1, 0, -1}, {0, 2, 0}, {-1, 2, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "series " << c.raceSeries << ", event " << c.frontEndEvent);
    gCurrentSeries = 0;
    gCurrentSeriesEvent = c.frontEndEvent;
    gRace.currentSeries = c.raceSeries;
    gRace.currentEvent = c.frontEndEvent;
    buildFrom(37, 38);
    ASSERT_NE(routeOf(c.frontEndEvent < 2 ? "Next Event" : "Restart Series"), -2);
    EXPECT_EQ(gCurrentSeriesEvent, c.frontEndEvent < 2 ? c.frontEndEvent + 1 : 0);
    EXPECT_EQ(gRace.currentEvent, c.event);
  }
}

TEST_F(CareerScreens, TheSeriesExplanationAndTheStatisticsScreen) {
  for (int type : {1, 2}) {
    SCOPED_TRACE(type);
    gSeriesBrowseType = type;
    buildFrom(98, 100);
    ASSERT_EQ(rowTitles(), (std::vector<std::string>{"Ok"}));
    const std::string text = ui().list.rows[0].description;
    EXPECT_EQ(text.rfind(type == 1 ? "A series is a group of races" : "A special event is a one-time race", 0), 0u);
    EXPECT_EQ(routeOf("Ok"), 101);
  }
  buildFrom(37, 110);
  EXPECT_EQ(ui().list.getRowCount(), 0);
  ui().requestedState = 110;
  ui().select();
  EXPECT_EQ(ui().requestedState, 37);
  ui().requestedState = 110;
  ui().back();
  EXPECT_EQ(ui().requestedState, 37);
}

// ---------------------------------------------------------------- drawing

TEST_F(CareerScreens, StandingsRankByPointsWithTiesInListOrder) {
  const int points[8] = {10, 25, 10, 40, 0, 25, 5, 10};
  // Highest first; equal points keep the list order.
  const int expectedOrder[8] = {3, 1, 5, 0, 2, 7, 6, 4};
  for (int rank = 0; rank < 8; ++rank) {
    SCOPED_TRACE(rank);
    EXPECT_EQ(seriesStandingRank(points, 8, expectedOrder[rank]), rank);
  }
  const int three[3] = {7, 7, 9};
  EXPECT_EQ(seriesStandingRank(three, 3, 2), 0);
  EXPECT_EQ(seriesStandingRank(three, 3, 0), 1);
  EXPECT_EQ(seriesStandingRank(three, 3, 1), 2);
  EXPECT_EQ(seriesStandingRank(three, 3, 3), -1);
}

TEST_F(CareerScreens, TheSeriesListDrawsItsHeadersAndTheSelectedSeriesStatus) {
  ASSERT_NO_FATAL_FAILURE(ownTruck(pickup));
  addSeries("Lake Cup", 1, 3);
  SSeriesInfo& closed = addSeries("Hauler Cup", 1, 5);
  closed.allowedMakes = 1 << gRace.trucks[hauler].make;
  gRace.setMySeriesProgress(0, 0, 2);
  gSeriesBrowseType = 1;
  buildFrom(98, 101);
  startRecording();
  drawState(101);
  EXPECT_STREQ(ui().screenHeading, "Series");
  EXPECT_EQ(leftOf("Name"), ui().leftMargin);
  EXPECT_EQ(rightOf("Progress"), 465);
  EXPECT_EQ(rightOf("Purse"), 560);
  EXPECT_EQ(centreOf("Open - Current Event 2 of 3"), 320);
  ui().list.setSelection(1);
  drawState(101);
  EXPECT_EQ(centreOf("Closed - Current Event 0 of 5"), 320);
  char text[64] = "unchanged";
  ui().list.rowCount = 3;  // a row without a series of its own
  ui().list.setSelection(2);
  EXPECT_FALSE(seriesStatusLine(ui(), text, sizeof text));
  EXPECT_STREQ(text, "unchanged");
}

TEST_F(CareerScreens, TheEventScreenDrawsItsColumnsAndTheRightEdgeFollowsTheScrollBar) {
  ASSERT_NO_FATAL_FAILURE(ownTruck(pickup));
  SSeriesInfo& s = addSeries("Lake Cup", 1, 2);
  s.events[0].weather = 1;
  s.events[0].timeOfDay = 1;
  s.events[0].laps = 7;
  gSeriesBrowseType = 1;
  gCurrentSeries = 0;
  buildFrom(101, 103);
  startRecording();
  ui().list.scrollBar.visible = 0;
  drawState(103);
  EXPECT_STREQ(ui().screenHeading, "Event Selection");
  EXPECT_EQ(leftOf("Event"), ui().leftMargin);
  EXPECT_EQ(leftOf("Track"), 128);
  EXPECT_EQ(rightOf("Purse"), 640 - ui().leftMargin);
  EXPECT_EQ(centreOf("Open"), 320);
  const std::string weather = getWeatherName(1), time = getTimeOfDayName(1);
  const struct {
    std::string label, value;
    int x;
  } columns[] = {{"Weather", weather, 160}, {"Time Of Day", time, 320}, {"Laps", "7", 480}};
  for (const auto& c : columns) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(centreOf(c.label), c.x);
    EXPECT_EQ(centreOf(c.value), c.x);
    ASSERT_NE(drawn(c.label), nullptr);
    ASSERT_NE(drawn(c.value), nullptr);
    EXPECT_EQ(drawn(c.label)->y, 310);
    EXPECT_EQ(drawn(c.value)->y, 310 + 2 * ui().getFontHeight());
  }
  ui().list.scrollBar.visible = 1;
  drawState(103);
  EXPECT_EQ(rightOf("Purse"), 560);
  EXPECT_EQ(seriesTableRight(ui()), 560);

  gCurrentSeries = 0;
  buildFrom(101, 102);
  ui().list.scrollBar.visible = 1;
  drawState(102);
  EXPECT_STREQ(ui().screenHeading, "Lake Cup");
  EXPECT_EQ(rightOf("Qualify"), 560);
}

// The requirements screen draws its notice in the small font under the
// criteria, in the header blue (112, 152, 254) its headers set.
TEST_F(CareerScreens, TheRequirementsNoticeKeepsTheHeaderBlue) {
  ASSERT_NO_FATAL_FAILURE(ownTruck(pickup));
  addSeries("Lake Cup", 1, 1);
  gSeriesBrowseType = 1;
  gCurrentSeries = 0;
  buildFrom(101, 102);
  startRecording();
  auto* small = new RecordingQueue;
  ui().smallFont->setDelegate(small);
  ui().smallFont->useDelegate = 1;
  drawState(102);
  const RecordingQueue::Drawn* notice = small->coloured("You do not meet all of the above requirements");
  const uint32_t colour = notice ? notice->colour & 0xFFFFFF : 0;
  ui().smallFont->useDelegate = 0;
  ui().smallFont->setDelegate(nullptr);
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(colour, 0x7098FEu);
  ASSERT_NE(drawn("Qualify"), nullptr);
  EXPECT_EQ(drawn("Qualify")->colour & 0xFFFFFF, 0x7098FEu);
}

// The same right edge reached the way the game reaches it: a series with
// more events than the list shows gets a scroll bar when the list draws, and
// the next frame's headers stand clear of it.
TEST_F(CareerScreens, ASeriesWithMoreEventsThanRowsMovesThePurseClearOfItsScrollBar) {
  ASSERT_NO_FATAL_FAILURE(ownTruck(pickup));
  startRecording();
  const struct {
    int events;
    bool scrolls;
    int purseRight;
  } cases[] = {{3, false, 640 - ui().leftMargin}, {12, true, 560}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.events);
    gRace.seriesCount = 0;
    addSeries("Lake Cup", 1, c.events);
    gSeriesBrowseType = 1;
    gCurrentSeries = 0;
    buildFrom(101, 103);
    ui().draw();  // the list lays itself out and shows or hides its bar
    recording->drawn.clear();
    ui().draw();
    EXPECT_EQ(ui().list.scrollBar.visible != 0, c.scrolls);
    EXPECT_EQ(rightOf("Purse"), c.purseRight);
  }
}

TEST_F(CareerScreens, TheSeriesStatisticsShowTheTopFourByPoints) {
  addSeries("Lake Cup", 1, 2, 20000);
  gCurrentSeries = 0;
  const char* names[] = {"Ann", "Bob", "Cid", "Dee", "Eve"};
  const int points[] = {8, 12, 12, 3, 20};
  gRace.driverCount = 5;
  for (int i = 0; i < 5; ++i) {
    gRace.drivers[i] = SDriverInfo{};
    std::strcpy(gRace.drivers[i].name, names[i]);
    gRace.drivers[i].points = points[i];
  }
  startRecording();
  gGameMode = kModeMainMenu;
  drawState(110);
  EXPECT_NE(drawn(kFixtureTrack), nullptr) << "outside the career the track alone";
  gGameMode = kModeCareer;
  drawState(110);
  EXPECT_STREQ(ui().screenHeading, "Series Statistics");
  EXPECT_EQ(centreOf("Series Purse : $20,000"), 320);
  EXPECT_NE(drawn(std::string("Lake Cup - ") + kFixtureTrack), nullptr);
  const struct {
    const char *ordinal, *name, *points;
  } rows[] = {{"1st", "Eve", "20 points"}, {"2nd", "Bob", "12 points"}, {"3rd", "Cid", "12 points"},
              {"4th", "Ann", "8 points"}};
  int lastY = 0;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.ordinal);
    ASSERT_NE(drawn(r.ordinal), nullptr);
    EXPECT_EQ(leftOf(r.ordinal), ui().leftMargin + 32);
    EXPECT_EQ(centreOf(r.name), 320);
    EXPECT_EQ(drawn(r.name)->y, drawn(r.ordinal)->y);
    EXPECT_GT(drawn(r.ordinal)->y, lastY);
    lastY = drawn(r.ordinal)->y;
  }
  EXPECT_EQ(drawn("Dee"), nullptr) << "only four rows";
}

TEST_F(CareerScreens, TheShopStatusLineHasEightCases) {
  const int m = 32;
  const std::string only = std::string(racingTeamName(2)) + " Only";
  struct SCase {
    bool i, t, p, owned;
    std::vector<std::tuple<std::string, int, int, bool>> texts;  // text, x, alignment, pulse
  };
  const SCase cases[] = {
      {false, false, false, false, {{"Available for Purchase", 320, 1, false}}},
      {false, false, false, true, {{"Own", 320, 1, false}}},
      {false, false, true, true, {{"Own (Prerequisite)", 320, 1, false}}},
      {false, false, true, false, {{"Prerequisite", 320, 1, true}}},
      {false, true, false, false, {{only, 320, 1, true}}},
      {false, true, false, true, {{only, 320, 1, true}}},
      {true, false, false, true, {{"Own (Incompatible)", 320, 1, false}}},
      {true, false, false, false, {{"Incompatible", 320, 1, true}}},
      {false, true, true, false, {{"Prerequisite", 192, 1, true}, {only, 448, 1, true}}},
      {true, false, true, true, {{"Prerequisite", 192, 1, true}, {"Incompatible", 448, 1, true}}},
      {true, true, false, false, {{only, 192, 1, true}, {"Incompatible", 448, 1, true}}},
      {true, true, true, true, {{"Prerequisite", m, 0, true}, {only, 320, 1, true}, {"Incompatible", 640 - m, 2, true}}},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.i) + std::to_string(c.t) + std::to_string(c.p) + std::to_string(c.owned));
    SPartStatusFacts facts;
    facts.incompatible = c.i;
    facts.prerequisite = c.p;
    facts.owned = c.owned;
    facts.team = c.t ? 2 : 0;
    facts.myTeam = 1;
    SPartStatusText out[3];
    const int n = partStatusTexts(facts, m, out);
    ASSERT_EQ(n, int(c.texts.size()));
    for (int k = 0; k < n; ++k) {
      EXPECT_EQ(out[k].text, std::get<0>(c.texts[size_t(k)]));
      EXPECT_EQ(out[k].x, std::get<1>(c.texts[size_t(k)]));
      EXPECT_EQ(out[k].align, std::get<2>(c.texts[size_t(k)]));
      EXPECT_EQ(out[k].pulse, std::get<3>(c.texts[size_t(k)]));
    }
  }
  // An installed part, and a part of the player's own team on sale.
  SPartStatusFacts facts;
  facts.owned = facts.installed = true;
  SPartStatusText out[3];
  ASSERT_EQ(partStatusTexts(facts, m, out), 1);
  EXPECT_STREQ(out[0].text, "Own (Installed)");
  facts = SPartStatusFacts{};
  facts.team = facts.myTeam = 3;
  ASSERT_EQ(partStatusTexts(facts, m, out), 1);
  EXPECT_STREQ(out[0].text, "Available for Purchase (Team Part)");
  EXPECT_FALSE(out[0].pulse);
}

}  // namespace
