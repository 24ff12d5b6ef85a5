// The mission screens (states 200 to 206): the list of available missions
// and its rows' manager indices, the empty and all-completed lists, a
// mission without a track and its stop when started, the briefing's long-text box and map, the
// preparation sheet, the hand-over to the run loop, and the Mission Results
// with their rows, the timed awards listing and the once-only rewards.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "frontend/frontend_support.h"
#include "frontend/mission_screens.h"
#include "race/in_play.h"
#include "race/mission.h"
#include "support/scoped_message_table.h"
#include "ui/bit_font.h"
#include "ui/font_fixture.h"

namespace {

// The balance that player 0 starts each of these tests with. The tests compare money() with it to
// tell a reward that was really paid from one that the awards listing has only shown.
constexpr int kStartMoney = 1000;

// One line of a test's mission list. The track is an index into gRace.tracks, or -1 for a mission
// without a track. The title is only stored in the mission: the rows of the list are named by
// missionDisplayName from the manager index, so a mission titled "A" at index 0 shows as "Alaska :
// Village Rescue".
struct SFixtureMission {
  int track;
  int unlocked;
  const char* title;
};

// Sets up the global race and mission state that the screens read. A test fills the manager with
// setMissions or resultsOf, enters a state with buildFrom(from, to), acts on its rows with choose,
// select or back, then reads requestedState, the rows and the money. The states do not follow one
// another by themselves here: a request is only recorded, and the test builds the next state.
class MissionScreens : public FrontEndBench {
 protected:
  void SetUp() override {
    FrontEndBench::SetUp();
    // Only track 1 is described, and setMissions normally points the missions at it. Its file name
    // gives the map picture's name and its display name gives the location on the preparation
    // sheet.
    gRace.trackCount = 2;
    gRace.tracks[1] = STrackInfo{};
    std::strcpy(gRace.tracks[1].fileName, "Skull1.sit");
    std::strcpy(gRace.tracks[1].displayName, "Skull1");
    gRace.tracks[1].raceType = 6;
    gAllMissionsAvailable = 0;
    // The manager is a global, so missions and rewards would otherwise last from one test into the
    // next. It is emptied here and again in TearDown.
    gMissionManager = CMissionManager();
    gRace.setMyMoney(0, kStartMoney);
    gResumeState = kStateMainMenu;
    openMenus();
    gGameMode = kModeCareer;  // the missions are entered from the career menu
  }
  void TearDown() override {
    gMissionManager = CMissionManager();
    FrontEndBench::TearDown();
  }

  // Missions in manager order: a track index, whether it is open, a title.
  static void setMissions(const std::vector<SFixtureMission>& list) {
    // The position in the list becomes the manager index. Closed missions keep their index too,
    // which is why a row number and a mission index can differ.
    gMissionManager.missionCount = int(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
      SMissionInfo& m = gMissionManager.missions[i];
      // Clears the whole slot first, so that a second call within a test does not inherit
      // completed objectives, requirements or a long description from the first.
      m = SMissionInfo{};
      std::snprintf(m.fileName, sizeof m.fileName, "m%zu.msn", i);
      m.track = list[i].track;
      m.initiallyUnlocked = list[i].unlocked;
      std::snprintf(m.title, sizeof m.title, "%s", list[i].title);
      std::strcpy(m.weather, "Clear");
      std::strcpy(m.description, "A short job.");
      std::strcpy(m.completionText, "Well done.");
      m.objectiveCount = 2;
      std::strcpy(m.objectives[0].text, "Find the plane.");
      std::strcpy(m.objectives[1].text, "Bring it home.");
      // Of the two objectives only the first is marked as shown; a test that needs others listed
      // sets them itself.
      m.objectives[0].shown = 1;
    }
  }
  // The results of mission 0 with its objectives met (or not) and the rewards.
  void resultsOf(bool completed, int cash, int trucks = 0,
                 const std::vector<SFixtureMission>& list = {{1, 1, "Plane Salvage"}, {1, 0, "Later"}}) {
    // setMissions wipes the slots, so it has to come before the objectives' completed flags. The
    // flags and rewards are then in place when state 204 is built as if coming back from the
    // mission, state 203. Which vehicles are awarded is not set here: a test with trucks above 0
    // fills rewardTrucks after this call and before it plays the listing.
    setMissions(list);
    SMissionInfo& m = gMissionManager.missions[0];
    for (int i = 0; i < m.objectiveCount; ++i) m.objectives[i].completed = completed ? 1 : 0;
    gMissionManager.setCurrentMission(0);
    gCurrentMission = 0;
    gMissionManager.rewardMoney = cash;
    gMissionManager.rewardTruckCount = trucks;
    buildFrom(203, 204);
  }
  // The stored balance. It is separate from gShownMoney, which the cash count changes while this
  // one stays the same.
  static int money() { return gRace.getMyMoney(0); }
  // One drawing frame of the results, `seconds` long.
  void resultsFrame(float seconds) {
    // The frame time is in 1/65536 of a second, rounded to the nearest: 0.05 s is 3276.8 and
    // becomes 3277. A frame of 0 seconds draws the screen without moving its timers.
    gFrameTime = int32_t(std::lround(seconds * 65536.0f));
    drawMissionResultsScreen(ui());
  }
};

// ---------------------------------------------------------------- the list

TEST_F(MissionScreens, TheListShowsAvailableMissionsAndMapsRowsToManagerIndices) {
  // The open missions stand at indices 0, 2 and 4 with closed ones between them, so that taking a
  // row number for a manager index would give a wrong name or mission from row 1 on.
  setMissions({{1, 1, "A"}, {1, 0, "B"}, {1, 1, "C"}, {1, 0, "D"}, {1, 1, "E"}});
  buildFrom(48, 200);
  EXPECT_EQ(gCareerContext, 3);
  EXPECT_EQ(gUIBackdrop, kBackdropCamera);
  EXPECT_EQ(rowTitles(),
            (std::vector<std::string>{"Alaska : Village Rescue", "Alaska : Oil Spills", "Alaska : Animal Rescue"}));
  for (auto [row, index] : {std::pair{0, 0}, std::pair{1, 2}, std::pair{2, 4}}) {
    SCOPED_TRACE(row);
    ui().list.setSelection(row);
    EXPECT_EQ(ui().selectedMissionIndex(), index);
  }
  // Row 1 is mission 2: selecting it must store the manager index, not the row, before the
  // briefing (201) is requested.
  ui().list.setSelection(1);
  ui().select();
  EXPECT_EQ(gCurrentMission, 2);
  EXPECT_EQ(ui().requestedState, 201);

  // Coming back from the mission played selects it again.
  gCurrentMission = 4;
  buildFrom(204, 200);
  EXPECT_EQ(ui().list.getSelection(), 2);
  // A completed one is no longer listed.
  gRace.setMyMissionCompleted(0, 2, 1);
  // The list is rebuilt to take in the completion. With mission 2 gone the rows are missions 0 and
  // 4, so row 1 now stands for index 4 instead of 2.
  buildFrom(204, 200);
  EXPECT_EQ(rowTitles(), (std::vector<std::string>{"Alaska : Village Rescue", "Alaska : Animal Rescue"}));
  ui().list.setSelection(1);
  EXPECT_EQ(ui().selectedMissionIndex(), 4);
}

TEST_F(MissionScreens, NamesComeFromTheTableByManagerIndex) {
  // The names cover indices 0 to 29. The cases take both ends of that range, then 30, 31 and -1,
  // which must give the fallback text.
  const std::pair<int, const char*> cases[] = {{0, "Alaska : Village Rescue"},
                                               {1, "Alaska : Pipline Inspector"},
                                               {9, "El Norte : Lost City"},
                                               {15, "Skull Island : Emergency Contact"},
                                               {24, "River Side : Porta-Potty Chase"},
                                               {29, "Washington Park : No Cash Down"},
                                               {30, "Invalid Mission Index"},
                                               {31, "Invalid Mission Index"},
                                               {-1, "Invalid Mission Index"}};
  for (const auto& [index, name] : cases) {
    SCOPED_TRACE(index);
    EXPECT_STREQ(missionDisplayName(index), name);
  }
  // 31 missions have indices 0 to 30, and only the last two are open. The one at 30 has no name in
  // the table but is still listed, under the fallback text.
  std::vector<SFixtureMission> many(31, SFixtureMission{1, 0, "x"});
  many[29].unlocked = many[30].unlocked = 1;
  setMissions(many);
  buildFrom(48, 200);
  EXPECT_EQ(rowTitles(), (std::vector<std::string>{"Washington Park : No Cash Down", "Invalid Mission Index"}));
}

TEST_F(MissionScreens, WithoutMissionsOrWithNoneAvailableOnlyOkLeadsBack) {
  buildFrom(48, 200);
  EXPECT_STREQ(ui().list.headerText, "Currently, there are no missions available.");
  EXPECT_EQ(rowTitles(), std::vector<std::string>{"OK"});
  ui().select();
  EXPECT_EQ(ui().requestedState, 48);

  // Missions exist here but none is open, which is a different case from an empty manager: the
  // header stays empty, and the single OK row uses the main font at an offset of 140.
  setMissions({{1, 0, "A"}, {1, 0, "B"}});
  buildFrom(48, 200);
  EXPECT_STREQ(ui().list.headerText, "");
  EXPECT_EQ(rowTitles(), std::vector<std::string>{"OK"});
  EXPECT_EQ(ui().list.yOffset, 140);
  EXPECT_EQ(ui().list.font, ui().mainFont);
  // The state is set to something other than 48 first, so that the check after select() sees a new
  // request and not the one left by the first half of the test.
  ui().requestedState = 200;
  ui().select();
  EXPECT_EQ(ui().requestedState, 48);
  drawMissionListScreen(ui());
  EXPECT_EQ(gCurrentMission, -1) << "no row names a mission";

  // Without a vehicle: the message and its OK back to the career menu.
  buildFrom(48, 202);
  EXPECT_STREQ(ui().list.headerText, "You must own a vehicle to accept a mission.");
  EXPECT_EQ(rowTitles(), std::vector<std::string>{"OK"});
  ui().requestedState = 202;
  ui().select();
  EXPECT_EQ(ui().requestedState, 48);
}

// A mission whose file names no listed track is offered like the others;
// starting it stops the program with "No Mission Track".
TEST_F(MissionScreens, AMissionWithoutATrackIsListedLikeTheOthers) {
  setMissions({{1, 1, "A"}, {-1, 1, "Lost"}, {1, 1, "C"}});
  buildFrom(48, 200);
  EXPECT_EQ(rowTitles(),
            (std::vector<std::string>{"Alaska : Village Rescue", "Alaska : Pipline Inspector", "Alaska : Oil Spills"}));
  ui().list.setSelection(2);
  EXPECT_EQ(ui().selectedMissionIndex(), 2);
  // Selecting the mission with track -1 only stores its index and asks for the briefing. The stop
  // comes later, when state 203 is built.
  ui().list.setSelection(1);
  ui().select();
  EXPECT_EQ(gCurrentMission, 1);
  EXPECT_EQ(ui().requestedState, 201);
}

// GoogleTest runs suites whose names end in DeathTest before the others. The alias keeps the
// fixture of MissionScreens and gives this test such a name.
class MissionScreensDeathTest : public MissionScreens {};

TEST_F(MissionScreensDeathTest, StartingAMissionWithoutATrackStopsWithNoMissionTrack) {
  // The menus run the sound's threads: the stop is watched in a process of its own.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  setMissions({{1, 1, "A"}, {-1, 1, "Lost"}});
  gCurrentMission = 1;
  // The statement runs in a child process, so the exit and whatever buildFrom changes there do not
  // reach this one. The child must end with code 1 and print the message to stderr; the pattern
  // accepts any line number, so edits to the menu source do not break the test.
  EXPECT_EXIT(buildFrom(206, 203), ::testing::ExitedWithCode(1), "No Mission Track\n\nFile: singleui\nLine: [0-9]+");
  gCurrentMission = 0;
  // The counter-check: mission 0 has track 1, so the same step goes through and leaves the
  // results, state 204, as the state to resume in.
  buildFrom(206, 203);
  EXPECT_EQ(gResumeState, 204) << "a mission on a listed track is handed to the run loop";
}

// ---------------------------------------------------------------- briefing, map, preparation

TEST_F(MissionScreens, ALongDescriptionGoesToTheBoxAndAShortOneIsDrawn) {
  setMissions({{1, 1, "A"}});
  gCurrentMission = 0;
  const int m = ui().leftMargin, h = CBaseUI::fontHeight(ui().mainFont);
  const std::string five = "Line\nLine\nLine\nLine\nLine", six = five + "\nLine";
  // Checks the premise first: at the width between the margins, the two texts must really break
  // into six and five lines. Otherwise the checks below would not be testing the limit between the
  // box and the drawn text.
  ASSERT_EQ(missionTextLines(ui(), six.c_str(), 640 - 2 * m), 6);
  ASSERT_EQ(missionTextLines(ui(), five.c_str(), 640 - 2 * m), 5);
  std::snprintf(gMissionManager.missions[0].description, kMissionDescriptionSize, "%s", six.c_str());
  buildFrom(206, 201);
  EXPECT_EQ(ui().infoBox.visible, 1);
  EXPECT_EQ(ui().infoBox.originX, m);
  EXPECT_EQ(ui().infoBox.originY, 290);
  EXPECT_EQ(ui().infoBox.width, 640 - 2 * m);
  // The box is five text lines high although the text has six, and it still holds the text whole.
  EXPECT_EQ(ui().infoBox.height, 5 * h);
  EXPECT_STREQ(ui().infoBox.text, six.c_str());
  EXPECT_EQ(rowTitles(), (std::vector<std::string>{"Prepare for Mission", "Enlarge Map"}));
  std::snprintf(gMissionManager.missions[0].description, kMissionDescriptionSize, "%s", five.c_str());
  buildFrom(206, 201);
  EXPECT_EQ(ui().infoBox.visible, 0) << "five lines are drawn by the screen";
}

TEST_F(MissionScreens, TheMapAndBackSelectEnlargeMapAndPreparationLeadsOn) {
  setMissions({{1, 1, "A"}});
  gCurrentMission = 0;
  // The selected row depends on the state the briefing is entered from: row 0 from the mission
  // list (200), and row 1, "Enlarge Map", when coming back from the map (205).
  buildFrom(200, 201);
  EXPECT_EQ(ui().list.getSelection(), 0);
  choose("Enlarge Map");
  EXPECT_EQ(ui().requestedState, 205);
  buildFrom(201, 205);
  ASSERT_EQ(ui().list.getRowCount(), 1);
  EXPECT_STREQ(ui().list.rows[0].title, " Return\n   to \n Mission \n Briefing");
  ui().select();
  EXPECT_EQ(ui().requestedState, 201);
  buildFrom(205, 201);
  EXPECT_EQ(ui().list.getSelection(), 1);
  choose("Prepare for Mission");
  EXPECT_EQ(ui().requestedState, 206);

  buildFrom(201, 206);
  EXPECT_EQ(rowTitles(), (std::vector<std::string>{"Start Mission", "Vehicle Settings", "Change Vehicle"}));
  // Coming back to the preparation selects the row that led away: 32 gives "Vehicle Settings" and
  // 52 gives "Change Vehicle". State 26 also gives the vehicle row, and the briefing (201) gives
  // "Start Mission".
  for (auto [from, row] : {std::pair{32, 1}, std::pair{52, 2}, std::pair{26, 2}, std::pair{201, 0}}) {
    SCOPED_TRACE(from);
    buildFrom(from, 206);
    EXPECT_EQ(ui().list.getSelection(), row);
  }
  for (auto [title, next] :
       {std::pair{"Vehicle Settings", 32}, std::pair{"Change Vehicle", 52}, std::pair{"Start Mission", 203}}) {
    SCOPED_TRACE(title);
    choose(title);
    EXPECT_EQ(ui().requestedState, next);
  }
  // The mission is handed to the run loop, which rebuilds in the results.
  gComputerDrivers = 3;
  // Building state 203 is what starts the mission: it sets the computer drivers, just put at 3,
  // back to 0, makes mission 0 the manager's current one and stores the state and backdrop for the
  // return.
  buildFrom(206, 203);
  EXPECT_EQ(gComputerDrivers, 0);
  EXPECT_EQ(gMissionManager.getCurrentMissionIndex(), 0);
  EXPECT_EQ(gResumeState, 204);
  EXPECT_EQ(gResumeBackdrop, kBackdropScene);
}

TEST_F(MissionScreens, ThePreparationSheetNamesTheEventLocationAndOpenMap) {
  setMissions({{1, 1, "A"}});
  gMissionManager.missions[0].track = 1;
  gCurrentMission = 0;
  gCareerContext = 3;
  buildFrom(201, 206);
  drawMissionPreparationScreen(ui());
  EXPECT_STREQ(ui().screenHeading, "Mission Preparation");
  const CColumnText& c = ui().columnText;
  ASSERT_EQ(c.rowCount, 5);
  // Each row of the sheet takes two neighbouring cells, the label at 2 * r and the value at 2 * r
  // + 1. A null value here means that only the label is checked, as for the time of day.
  const char* expected[5][2] = {{"Event", "Alaska : Village Rescue"},
                                {"Track", "Skull Island"},
                                {"Weather", "Clear"},
                                {"Time of Day", nullptr},
                                {"Laps", "Open Map Mission"}};
  for (int r = 0; r < 5; ++r) {
    SCOPED_TRACE(r);
    EXPECT_STREQ(c.cells[2 * r].text, expected[r][0]);
    if (expected[r][1]) {
      EXPECT_STREQ(c.cells[2 * r + 1].text, expected[r][1]);
    }
  }
}

TEST_F(MissionScreens, LocationsAndMapNamesFollowTheTrackNames) {
  // Known tracks get a full place name; others lose only their last character, as "Lakeside9"
  // gives "Lakeside". "Skull12" becomes "Skull1" and not "Skull Island", so a common beginning is
  // not enough for a match. The space at the end of "El Norte " is part of the expected text, and
  // an empty name stays empty.
  const std::pair<const char*, const char*> locations[] = {
      {"Skull1", "Skull Island"},          {"Skull12", "Skull1"},
      {"Wash 2", "Washington Park"},       {"ElNorte 3", "El Norte "},
      {"ObstaclePark 1", "Obstacle Park"}, {"River 4", "River Side"},
      {"Lakeside9", "Lakeside"},           {"", ""}};
  for (const auto& [track, shown] : locations) {
    SCOPED_TRACE(track);
    char out[64];
    missionTrackLocation(track, out, sizeof out);
    EXPECT_STREQ(out, shown);
  }
  {
    // The known locations are shown in the loaded language.
    const ScopedMessageTable table({{"Washington Park", "Parc Washington"}, {"Skull Island", "Ile du Crane"}});
    // "Lakeside" has no entry in this table and is not a known location, so it comes out as it did
    // before.
    for (const auto& [track, shown] : {std::pair{"Wash 2", "Parc Washington"}, std::pair{"Skull1", "Ile du Crane"},
                                       std::pair{"Lakeside9", "Lakeside"}}) {
      SCOPED_TRACE(track);
      char out[64];
      missionTrackLocation(track, out, sizeof out);
      EXPECT_STREQ(out, shown);
    }
  }
  setMissions({{1, 1, "A"}, {0, 1, "B"}});
  // The picture's name is the track's file name without its last four characters, plus "_m.tif":
  // "abcde" leaves "a" and gives "a_m.tif". With four characters or fewer nothing is left, and the
  // ALASKA1 picture is used instead. What the four characters are is not checked, as "abcde" has
  // no extension.
  const std::pair<const char*, const char*> maps[] = {{"Skull1.sit", "Skull1_m.tif"},
                                                      {"sample_m.sit", "sample_m_m.tif"},
                                                      {"abc", "ALASKA1_m.tif"},
                                                      {"abcd", "ALASKA1_m.tif"},
                                                      {"abcde", "a_m.tif"}};
  for (const auto& [file, map] : maps) {
    SCOPED_TRACE(file);
    std::snprintf(gRace.tracks[1].fileName, sizeof gRace.tracks[1].fileName, "%s", file);
    gCurrentMission = 0;
    char out[64];
    missionMapPictureName(out, sizeof out);
    EXPECT_STREQ(out, map);
  }
  gCurrentMission = 7;
  char out[64];
  missionMapPictureName(out, sizeof out);
  EXPECT_STREQ(out, "ALASKA1_m.tif") << "no such mission";
}

// ---------------------------------------------------------------- the results' rows

TEST_F(MissionScreens, AnIncompleteMissionOffersTheObjectiveListNumberedOverListedOnes) {
  resultsOf(false, 5000);
  EXPECT_EQ(rowTitles(), (std::vector<std::string>{"Review Objective List", "Return to Mission Listings"}));
  SMissionInfo& m = gMissionManager.missions[0];
  m.objectiveCount = 4;
  // The values are the text, the completed flag and the shown flag. The second objective is not
  // shown, so it gets neither a row nor a number: "Third" becomes "Objective 2 (Incomplete)" and
  // "Fourth" becomes "Objective 3".
  m.objectives[0] = {"First", 1, 1};
  m.objectives[1] = {"Hidden", 0, 0};
  m.objectives[2] = {"Third", 0, 1};
  m.objectives[3] = {"Fourth", 1, 1};
  choose("Review Objective List");
  EXPECT_EQ(ui().missionObjectivesShown, 1);
  EXPECT_EQ(rowTitles(), (std::vector<std::string>{"Return to Mission Listings", "Objective 1",
                                                   "Objective 2 (Incomplete)", "Objective 3"}));
  // The selected objective's text is the text block.
  ui().list.setSelection(2);
  resultsFrame(0.0f);
  EXPECT_STREQ(missionAwardView().leftText, "Third");
  choose("Return to Mission Listings");
  EXPECT_EQ(ui().requestedState, 200);
  EXPECT_EQ(money(), kStartMoney) << "nothing is paid for an incomplete mission";
  EXPECT_EQ(gRace.getMyMissionCompleted(0, 0), 0);
  buildFrom(203, 204);
  ui().requestedState = 204;
  ui().back();
  EXPECT_EQ(ui().requestedState, 200);
  EXPECT_EQ(money(), kStartMoney);
}

// A row of the objective list holds a long translation of its text whole.
TEST_F(MissionScreens, TheObjectiveRowsKeepALongTranslationWhole) {
  // The table has to stay in place while the rows are built, as the translated format is looked up
  // and filled with the objective's number then. It is removed when the test ends.
  const ScopedMessageTable table(std::vector<SMessagePair>{
      {"Objective %d", "Aufgabe %d: erledigt, die Mannschaft hat sie ohne Schaden am Fahrzeug geschafft"},
      {"Objective %d (Incomplete)",
       "Aufgabe %d: noch nicht erledigt, sie bleibt offen, bis der Auftrag noch einmal gefahren wird"}});
  resultsOf(false, 5000);
  SMissionInfo& m = gMissionManager.missions[0];
  m.objectives[0] = {"First", 1, 1};
  m.objectives[1] = {"Second", 0, 1};
  choose("Review Objective List");
  EXPECT_EQ(rowTitles(),
            (std::vector<std::string>{
                "Return to Mission Listings",
                "Aufgabe 1: erledigt, die Mannschaft hat sie ohne Schaden am Fahrzeug geschafft",
                "Aufgabe 2: noch nicht erledigt, sie bleibt offen, bis der Auftrag noch einmal gefahren wird"}));
}

TEST_F(MissionScreens, ContinueCompletesAStepThenAdvancesIt) {
  // No frame is drawn in this test, so the award timer does not run and the steps move through the
  // "Continue" choices alone.
  resultsOf(true, 22000);
  EXPECT_EQ(rowTitles(), (std::vector<std::string>{"Save Results", "Retry Mission"}));
  EXPECT_EQ(gMissionAwardStep, 0);
  choose("Save Results");
  EXPECT_EQ(gMissionAwardStep, 1);
  EXPECT_EQ(rowTitles(), (std::vector<std::string>{"Continue", "Skip Awards Listing"}));
  EXPECT_EQ(ui().list.visibleRows, 10);
  choose("Continue");
  EXPECT_EQ(gMissionAwardStep, 1) << "the step is shown complete, not left";
  EXPECT_EQ(ui().missionAwardDone, 1);
  // The timer is given a value other than 0 so that the check below can show that entering a step
  // resets it.
  ui().missionAwardTimer = 2.0f;
  choose("Continue");
  EXPECT_EQ(gMissionAwardStep, 2);
  EXPECT_EQ(ui().missionAwardDone, 0);
  EXPECT_EQ(ui().missionAwardTimer, 0.0f);
  // Each step takes two choices, the first to complete it and the second to leave it, so the three
  // rounds go from step 2 to step 5.
  for (int step = 3; step <= 5; ++step) {
    choose("Continue");
    choose("Continue");
    EXPECT_EQ(gMissionAwardStep, step);
  }
  EXPECT_EQ(rowTitles(), std::vector<std::string>{"Return to Mission Listings"});
  EXPECT_EQ(money(), kStartMoney) << "the listing only shows the money";
}

TEST_F(MissionScreens, TheRewardsArePaidOnceHoweverTheResultsAreLeft) {
  // One way of leaving the results: the rows chosen in order, then back() if asked for. The number
  // paid is 0 or 1 and serves three checks: how often the 5000 is added, the mission's completed
  // flag, and the next state, which is the list (200) after payment and the briefing (201) for a
  // retry.
  struct SCase {
    const char* name;
    std::vector<const char*> choices;
    bool back;
    int paid;
  };
  // The first two cases leave more than once on purpose. "skip" chooses the skip row twice;
  // "return" passes the four steps with eight choices, then takes the return row twice and goes
  // back as well. Each must still pay a single time.
  const SCase cases[] = {
      {"skip", {"Save Results", "Skip Awards Listing", "Skip Awards Listing"}, false, 1},
      {"return",
       {"Save Results", "Continue", "Continue", "Continue", "Continue", "Continue", "Continue", "Continue", "Continue",
        "Return to Mission Listings", "Return to Mission Listings"},
       true,
       1},
      {"retry", {"Retry Mission"}, false, 0},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The balance and the completed flag outlast a case, so both are reset; otherwise a later case
    // would start out already paid and completed.
    gRace.setMyMoney(0, kStartMoney);
    gRace.setMyMissionCompleted(0, 0, 0);
    resultsOf(true, 5000);
    for (const char* choice : c.choices) choose(choice);
    if (c.back) ui().back();
    EXPECT_EQ(money(), kStartMoney + c.paid * 5000);
    EXPECT_EQ(gRace.getMyMissionCompleted(0, 0), c.paid);
    EXPECT_EQ(ui().requestedState, c.paid ? 200 : 201);
  }
  // Going back is refused while the awards rows are on show.
  gRace.setMyMoney(0, kStartMoney);
  gRace.setMyMissionCompleted(0, 0, 0);
  resultsOf(true, 5000);
  ui().requestedState = 204;
  ui().back();
  EXPECT_EQ(ui().requestedState, 204);
  EXPECT_EQ(money(), kStartMoney);
}

// ---------------------------------------------------------------- the awards listing

TEST_F(MissionScreens, TheCashCountFollowsItsTimes) {
  resultsOf(true, 22000);
  choose("Save Results");
  // The length of the count grows with the reward: 22000 / 22000 + 1.45455 gives 2.45455 s. The
  // amount stands still for the first 1.5 s, then falls by c / d a second, which here is about
  // 8963, or 448 a frame. It runs out at about 3.95 s, shortly before the final state at D + 1.6 =
  // 4.05 s, and the step ends at D + 5 = 7.45 s.
  const float c = 22000.0f, d = c / 22000.0f + 1.45455f;
  // The expected values use the frame length as the screen receives it, 3277 / 65536 s, and not
  // 0.05, so that rounding does not build up over the frames.
  const float dt = 0.05f, frame = float(std::lround(dt * 65536.0f)) / 65536.0f;
  float t = 0.0f, expected = c;
  bool sawZero = false;
  int steps = 0;
  // The limit on the steps ends the loop if the listing never leaves its first step; the checks
  // after it then fail instead of the test hanging.
  while (gMissionAwardStep == 1 && steps < 1000) {
    resultsFrame(dt);
    ++steps;
    t += frame;
    const SMissionAwardView& v = missionAwardView();
    // The frame that moves on to the next step has already changed the view, so it is left out of
    // the comparisons.
    if (gMissionAwardStep != 1) break;
    EXPECT_NEAR(v.endTime, 2.45455f, 1e-4f);
    EXPECT_NEAR(ui().missionAwardTimer, t, 1e-3f);
    // The test's clock is set to the screen's after the two are compared, so that small
    // differences cannot add up and put a later frame on the wrong side of a limit.
    t = ui().missionAwardTimer;
    if (t <= 1.5f) {
      EXPECT_EQ(v.remaining, c) << t;
      EXPECT_EQ(gShownMoney, kStartMoney) << t;
    } else if (t <= d + 1.6f) {
      // Follows the count one frame at a time and stops at 0, since the last frame's share is
      // usually larger than what is left.
      expected = std::max(expected - c / d * frame, 0.0f);
      EXPECT_NEAR(v.remaining, expected, 2.0f) << t;
      // Each shown amount is whole: the reward left and M + C - R, each cut to an integer.
      const int cash = int(double(kStartMoney) + double(c) - double(v.remaining));
      EXPECT_EQ(gShownMoney, cash) << t;
      char left[32], right[32];
      CRace::formatMoney(int(v.remaining), left, sizeof left);
      CRace::formatMoney(cash, right, sizeof right);
      EXPECT_EQ(std::string(v.rightText), std::string(left) + " \n \n" + right) << t;
      EXPECT_EQ(ui().missionAwardDone, 0) << t;
      sawZero = sawZero || v.remaining == 0.0f;
    } else if (t <= d + 5.0f) {
      EXPECT_EQ(v.remaining, 0.0f) << t;
      EXPECT_EQ(ui().missionAwardDone, 1) << t;
      EXPECT_EQ(gShownMoney, kStartMoney + 22000) << t;
    }
  }
  EXPECT_TRUE(sawZero) << "the count reaches 0 before D + 1.6";
  EXPECT_NEAR(t, d + 5.0f, 2 * dt) << "the part step follows D + 5";
  EXPECT_EQ(gMissionAwardStep, 2);
  EXPECT_EQ(ui().missionAwardDone, 0);
  EXPECT_STREQ(missionAwardView().rightText, "");
  resultsFrame(dt);
  EXPECT_EQ(gMissionAwardStep, 3) << "the part step lasts one frame";
  EXPECT_STREQ(missionAwardView().leftText, "Cash Rewards :\n \nYour Cash :") << "the part step keeps the left text";
  EXPECT_STREQ(missionAwardView().rightText, "");
  resultsFrame(dt);
  EXPECT_EQ(gMissionAwardStep, 4) << "no vehicle was awarded";
  EXPECT_EQ(rowTitles(), std::vector<std::string>{"Return to Mission Listings"});
  EXPECT_EQ(money(), kStartMoney) << "the count changes only what is shown";
}

TEST_F(MissionScreens, FastForwardShowsTheFinalMoneyAndHoldsItToTheEnd) {
  resultsOf(true, 44000);
  choose("Save Results");
  // For 44000 this is 3.45455 s, so the count would reach its final state at about 5.05 s and the
  // step would end at about 8.45 s.
  const float d = 44000.0f / 22000.0f + 1.45455f;
  for (int i = 0; i < 40; ++i) resultsFrame(0.05f);  // 2 s: counting
  ASSERT_EQ(gMissionAwardStep, 1);
  ASSERT_GT(missionAwardView().remaining, 0.0f);
  choose("Continue");  // fast-forward
  resultsFrame(0.05f);
  EXPECT_EQ(missionAwardView().remaining, 0.0f);
  EXPECT_EQ(gShownMoney, kStartMoney + 44000);
  EXPECT_GT(ui().missionAwardTimer, d + 1.6f);
  // Draws frames only while the next one would still end before D + 5, less a small margin for
  // rounding. The longer frame after the loop then has to cross the limit, which shows that
  // fast-forwarding does not shorten the hold.
  while (ui().missionAwardTimer + 0.05f <= d + 5.0f - 1e-3f) {
    resultsFrame(0.05f);
    ASSERT_EQ(gMissionAwardStep, 1);
    EXPECT_EQ(gShownMoney, kStartMoney + 44000);
  }
  resultsFrame(0.1f);
  EXPECT_EQ(gMissionAwardStep, 2);
}

TEST_F(MissionScreens, NoCashGoesStraightOnAndAVehicleShowsFourSeconds) {
  gRace.truckCount = 1;
  gRace.trucks[0] = STruckInfo{};
  std::strcpy(gRace.trucks[0].name, "Rock Hopper");
  resultsOf(true, 0, 1);
  // Entry 0 stands for truck 0, whose name the vehicle step must show. It is set after resultsOf
  // and before the listing reaches that step.
  gMissionManager.rewardTrucks[0][0] = 0;
  // Mission 1 opens once mission 0 is completed.
  gMissionManager.missions[1].initiallyUnlocked = 1;
  gMissionManager.missions[1].requiredMissions[0] = 1;
  choose("Save Results");
  resultsFrame(0.05f);
  EXPECT_EQ(gMissionAwardStep, 2) << "no cash: the part step at once";
  resultsFrame(0.05f);
  EXPECT_EQ(gMissionAwardStep, 3) << "the part step lasts one frame";
  resultsFrame(0.05f);
  EXPECT_EQ(gMissionAwardStep, 3);
  EXPECT_STREQ(missionAwardView().leftText, "Vehicle Rewards : \n\nRock Hopper");
  // With the frame drawn before it, this makes 79 frames of 0.05 s or 3.95 s, just short of the
  // four seconds. The next frame of 0.1 s goes past them.
  for (int i = 0; i < 78; ++i) resultsFrame(0.05f);  // 3.95 s
  EXPECT_EQ(gMissionAwardStep, 3);
  resultsFrame(0.1f);
  EXPECT_EQ(gMissionAwardStep, 4);
  EXPECT_STREQ(missionAwardView().leftText,
               "A new mission has been posted! Return to the mission selection screen "
               "to view the listing.")
      << "completing mission 0 opens mission 1";
}

// Each reward line keeps its own pulse, moved only in the frames that draw
// it: the vehicle step draws no text, so its four seconds leave the level of
// the closing "Track opened" line where that line last left it.
TEST_F(MissionScreens, EachRewardLinePulsesOnlyInTheFramesThatDrawIt) {
  gRace.truckCount = 1;
  gRace.trucks[0] = STruckInfo{};
  std::strcpy(gRace.trucks[0].name, "Rock Hopper");
  auto* queue = new RecordingQueue;
  // While the delegate is in use, the main font's texts go to the recording queue, from which the
  // test can read the colour of a drawn line.
  ui().mainFont->setDelegate(queue);
  ui().mainFont->useDelegate = 1;
  // The gold (200, 180, 120) at a brightness v, each part cut to an integer: at 0.5 it is (100,
  // 90, 60). The colours are compared exactly, so the cut has to be the same as in the drawing.
  const auto rgb = [](float v) {
    return uint32_t(int(200.0f * v)) << 16 | uint32_t(int(180.0f * v)) << 8 | uint32_t(int(120.0f * v));
  };
  // A saved mission with one vehicle and no cash, played up to the missions
  // step in frames of an eighth of a second (33 of them in the vehicle step,
  // which is not a whole number of the pulse's cycles).
  const auto upToTheMissionsStep = [&] {
    // resultsOf resets the missions and the rewards but not the pulse levels, and these are what
    // the second run is meant to find unchanged.
    resultsOf(true, 0, 1);
    gMissionManager.rewardTrucks[0][0] = 0;
    choose("Save Results");
    for (int i = 0; i < 200 && gMissionAwardStep < 4; ++i) resultsFrame(0.125f);
  };
  const auto freeRoamColour = [&](int32_t frameTime) {
    // Only the texts of this one frame may be searched, so the earlier ones are cleared first, and
    // the waiting text is flushed before the search. The top byte of the colour is masked off, and
    // a missing line gives 0, which matches none of the expected colours.
    queue->drawn.clear();
    gFrameTime = frameTime;
    drawMissionResultsScreen(ui());
    ui().flushText();
    const RecordingQueue::Drawn* line = queue->coloured("Track opened for Free Roam!!");
    return line ? line->colour & 0xFFFFFF : 0u;
  };
  upToTheMissionsStep();
  ASSERT_EQ(gMissionAwardStep, 4);
  // Two seconds bring the level to a turn: 1 and falling, or 0.5 and rising.
  const uint32_t turn = freeRoamColour(2 * 65536);
  ASSERT_TRUE(turn == rgb(1.0f) || turn == rgb(0.5f)) << std::hex << turn;
  // The same results again: over four seconds of the vehicle step, then 1/32 s.
  upToTheMissionsStep();
  ASSERT_EQ(gMissionAwardStep, 4);
  // 2048 / 65536 is 1/32 s, and the level moves by 1 a second between 0.5 and 1, so it must be 1 -
  // 0.03125 = 0.96875 or 0.5 + 0.03125 = 0.53125. If the vehicle step had moved it too, its 33
  // frames or 4.125 s would be four cycles of one second and an eighth more, and the colour would
  // differ.
  EXPECT_EQ(freeRoamColour(2048), turn == rgb(1.0f) ? rgb(0.96875f) : rgb(0.53125f)) << std::hex << turn;
  // The font is detached from the queue and the frame time is set back to 0 before the fixture
  // closes the menus.
  ui().mainFont->useDelegate = 0;
  ui().mainFont->setDelegate(nullptr);
  gFrameTime = 0;
}

// Completing a mission that opens two: the count goes into the message, in
// the loaded language when the translation asks for the same value; one that
// asks for another is never used as a format.
TEST_F(MissionScreens, TwoMissionsPostedAreCountedInTheLanguageThatAsksForTheCount) {
  // This is the key of the translation table, so it has to match the message in the program
  // character by character, the %d included.
  const char* english =
      "%d new missions have been posted! Return to the mission selection screen to view the listings.";
  const struct {
    const char* translation;
    const char* shown;
  } cases[] = {
      {"%d nouvelles missions !", "2 nouvelles missions !"},
      {"%s nouvelles missions !",
       "2 new missions have been posted! Return to the mission selection screen to view the listings."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.translation);
    const ScopedMessageTable table(std::vector<SMessagePair>{{english, c.translation}});
    resultsOf(true, 0, 0, {{1, 1, "Plane Salvage"}, {1, 0, "Later"}, {1, 0, "Much later"}});
    // Both open once mission 0 is completed (as in the single-mission case above).
    for (int m : {1, 2}) {
      gMissionManager.missions[m].initiallyUnlocked = 1;
      gMissionManager.missions[m].requiredMissions[0] = 1;
    }
    choose("Save Results");
    for (int i = 0; i < 200 && gMissionAwardStep < 4; ++i) resultsFrame(0.05f);
    ASSERT_EQ(gMissionAwardStep, 4);
    EXPECT_STREQ(missionAwardView().leftText, c.shown);
  }
}

}  // namespace
