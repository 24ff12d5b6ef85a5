// The in-game menus: opening, the keys of each page and what their choices
// do; the contour map's window and the mission page's objective list.
#include "race/game_menus.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/config/settings.h"
#include "foundation/system/input_state.h"
#include "foundation/system/text_format.h"
#include "net/net_game.h"
#include "net/net_protocol.h"
#include "race/key_bindings.h"
#include "race/in_play.h"
#include "race/mission.h"
#include "race/race.h"
#include "race/race_loop.h"
#include "scene/view.h"
#include "ui/key_state.h"

namespace {

// Drives the in-game menus through their global state and checks what each key or chosen line
// changes. A test opens a page with triggerInGameMenu or openChatEntry, queues typed characters or
// sets a key flag, then runs processInGameMenus for one frame; its result says whether the race
// goes on. The menu, race, mission and network state is global, so the fixture saves or resets
// what it touches on both sides of a test. The tests at the end need no fixture: they run fatal
// modes in a child process, or call the contour map window and objective text functions directly.
constexpr int kEnterKey = 0x1C, kUpKey = 0x48, kDownKey = 0x50, kRightKey = 0x4D;

// One local player with a profile whose view slots hold Cockpit, Inertia and Sky Cam.
class InGameMenus : public ::testing::Test {
 protected:
  InGameMenus() {
    // The profile and counts are copied before initProfileRecord overwrites slot 0; saving them
    // later would hand the test's own profile back to the next test.
    savedProfile = gRace.profiles[0];
    savedProfileCount = gRace.profileCount;
    savedLocalPlayers = gRace.localPlayerCount;
    savedCurrentProfile = gRace.localPlayerProfile;
    gRace.profileCount = 1;
    gRace.localPlayerCount = 1;
    gRace.localPlayerProfile = 0;
    gRace.initProfileRecord(1, gRace.profiles[0]);
    gRace.roaming = 0;
    gMissionManager = CMissionManager{};
    resetNetGame();
    gRaceEndCode = kRaceRacing;
    savedRearView = rearViewFlag;
    gShowNames = 0;
    initViewState(gMainView);
    clearKeyTables();
    clearTypedKeys();
    // With these flags at 0, the first choice of a view line restores that slot's stored mode, and
    // a repeated choice steps it. A flag left from an earlier test would make the first choice
    // step at once.
    for (int32_t& flag : gMenuViewSlotFlags) flag = 0;
  }
  ~InGameMenus() override {
    // Mode 0 closes whatever page the test left open, before the globals behind it are put back.
    triggerInGameMenu(0);
    gRace.profiles[0] = savedProfile;
    gRace.profileCount = savedProfileCount;
    gRace.localPlayerCount = savedLocalPlayers;
    gRace.localPlayerProfile = savedCurrentProfile;
    gMissionManager = CMissionManager{};
    resetNetGame();
    gRaceEndCode = kRaceNotStarted;
    rearViewFlag = savedRearView;
    clearKeyTables();
    clearTypedKeys();
  }
  // Presses a key for one frame of the menu; whether the race goes on.
  static bool press(int code) {
    // The flag is set but not released here, so the tests rely on the menu frame consuming the
    // key. Otherwise Down would still be held when the scrolling test presses Up.
    gKeyDown[code] = 1;
    return processInGameMenus();
  }
  // The line of the open menu that begins with the text, or -1.
  static int lineOf(const char* start) {
    // A prefix match finds a line whatever value follows it, so "Gauges" matches both "Gauges :
    // Analog" and "Gauges : Digital". The first match wins.
    for (int i = 0; i < gInGameMenuLineCount; ++i)
      if (std::strncmp(gInGameMenuLines[i], start, std::strlen(start)) == 0) return i;
    return -1;
  }
  // Selects the line that begins with the text and chooses it.
  static bool choose(const char* start) {
    const int line = lineOf(start);
    EXPECT_GE(line, 0) << start;
    // Setting the selection directly skips the arrow keys, so a test does not depend on where the
    // line stands in the menu.
    gInGameMenuSelection = line;
    return press(kEnterKey);
  }

  static void resetNetGame() {
    gNetGame.role = gNetGame.state = 0;
    // Index 0 is a valid connection, so -1 stands for having none of our own.
    gNetGame.connectionCount = 0;
    gNetGame.myConnection = -1;
    // The loop covers the whole array, not just connectionCount entries, because the kick test
    // marks a connection whose kind must not carry over.
    for (SNetConnection& c : gNetGame.connections) c.kind = 0;
    clearChatOut();
  }

  SProfile savedProfile{};
  int savedProfileCount = 0, savedLocalPlayers = 0, savedCurrentProfile = 0;
  int savedRearView = 0;
};

TEST_F(InGameMenus, TheNetworkFailurePageEndsTheRaceOnEscOrEnter) {
  for (int key : {keyEscape, kEnterKey}) {
    SCOPED_TRACE(key);
    gRaceEndCode = kRaceNetworkFailure;
    // A failure text longer than the title keeps within it.
    const std::string text(200, 'x');
    // The title is filled before the page opens, since this page shows the text it finds there.
    // copyText cuts the 200 characters to kMenuTitleSize - 1 plus the terminator.
    copyText(gInGameMenuTitle, sizeof gInGameMenuTitle, text.c_str());
    triggerInGameMenu(kMenuNetworkFailure);
    EXPECT_EQ(std::strlen(gInGameMenuTitle), size_t(kMenuTitleSize - 1)) << "the title is kept";
    EXPECT_TRUE(processInGameMenus()) << "no key: the page stays";
    EXPECT_EQ(gInGameMenuMode, kMenuNetworkFailure);
    EXPECT_FALSE(press(key));
    EXPECT_EQ(gInGameMenuMode, 0);
    // Leaving this page must not replace the failure code with the one for a player who quit.
    EXPECT_EQ(gRaceEndCode, kRaceNetworkFailure);
  }
}

TEST_F(InGameMenus, ThePauseMenuListsItsItemsByTheRace) {
  rearViewFlag = 0;
  triggerInGameMenu(kMenuPause);
  EXPECT_STREQ(gInGameMenuTitle, "Game Paused");
  const char* const expected[] = {"Show Contour Map", "View 1 : Cockpit", "View 2 : Inertia", "View 3 : Sky Cam",
                                  "Overlay : On",     "Finder : On",      "Map : On",         "Gauges : Analog",
                                  "Driver Names : Off", "Quit"};
  // The count is asserted first because the loop below indexes expected by the menu's own line
  // count.
  ASSERT_EQ(gInGameMenuLineCount, int(std::size(expected)));
  for (int i = 0; i < gInGameMenuLineCount; ++i) EXPECT_STREQ(gInGameMenuLines[i], expected[i]);
  // Roaming in a mission: the mission's page, no overlay, finder or names.
  gRace.roaming = 1;
  gMissionManager.active = 1;
  gMissionManager.missionCount = 1;  // a running mission without a time limit
  // Opening the page again rebuilds its lines, which is how the changed race state reaches the
  // menu.
  triggerInGameMenu(kMenuPause);
  EXPECT_EQ(lineOf("Show Mission Info"), 1);
  EXPECT_EQ(lineOf("Overlay"), -1);
  EXPECT_EQ(lineOf("Finder"), -1);
  EXPECT_EQ(lineOf("Driver Names"), -1);
}

TEST_F(InGameMenus, ViewItemsRestoreTheirModeThenStepIt) {
  triggerInGameMenu(kMenuPause);
  choose("View 1");
  EXPECT_EQ(gMainView.mode, 1) << "slot 1's Cockpit";
  choose("View 1");
  EXPECT_EQ(gMainView.mode, 2) << "chosen again: the next mode";
  // Slots count from 0, so "View 1" is slot 0. The step from 1 to 2 is stored in the profile,
  // which is why coming back from View 2 shows mode 2 and not Cockpit.
  EXPECT_EQ(gRace.getMyView(0, 0), 2);
  EXPECT_EQ(stickyView, 2);
  choose("View 2");
  EXPECT_EQ(gMainView.mode, 3) << "slot 2's Inertia";
  choose("View 1");
  EXPECT_EQ(gMainView.mode, 2) << "slot 1's stepped mode";
  EXPECT_EQ(gInGameMenuMode, kMenuPause);
  EXPECT_EQ(gInGameMenuSelection, lineOf("View 1")) << "the chosen line stays selected";
  // Chase Far steps round to Hood.
  gRace.setMyView(0, 6, 2);
  triggerInGameMenu(kMenuPause);
  // View 3 has not been chosen before in this test, so this restores mode 6; the next choice steps
  // past the last mode and lands on 0.
  choose("View 3");
  EXPECT_EQ(gMainView.mode, 6);
  choose("View 3");
  EXPECT_EQ(gMainView.mode, 0);
}

TEST_F(InGameMenus, DisplayItemsSwitchTheirSetting) {
  triggerInGameMenu(kMenuPause);
  choose("Gauges");
  EXPECT_EQ(gRace.getMyDash(0), 2);
  // The line's text is rebuilt after the choice while the selection stays on it, so the new label
  // is found at the selected index.
  EXPECT_EQ(lineOf("Gauges : Digital"), gInGameMenuSelection);
  choose("Gauges");
  EXPECT_EQ(gRace.getMyDash(0), 0);
  choose("Finder");
  EXPECT_EQ(gRace.getMyFinder(0), 0);
  EXPECT_GE(lineOf("Finder : Off"), 0);
}

TEST_F(InGameMenus, TheChatLineTakesPrintableCharactersUpToSixtyThree) {
  gNetGame.role = 2;
  openChatEntry();
  ASSERT_EQ(gInGameMenuMode, kMenuChat);
  // Enter on an empty line closes without sending.
  pushTypedKey(13);
  EXPECT_TRUE(processInGameMenus());
  EXPECT_EQ(gInGameMenuMode, 0);
  EXPECT_EQ(gChatOutCount, 0);

  openChatEntry();
  for (int i = 0; i < 70; i += 10) {
    // Ten characters are queued before each frame, so one frame must take several. Six frames give
    // 60 characters, and the seventh adds three of its ten.
    for (int k = 0; k < 10; ++k) pushTypedKey('a' + (i + k) % 26);
    processInGameMenus();
  }
  EXPECT_EQ(std::strlen(gInGameMenuLines[0]), size_t(kChatLineLimit)) << "the 64th character is ignored";
  // Backspace takes the line from 63 to 62, leaving room for one character. A wrongly accepted 7
  // or 0xE9 would therefore show up as a length of 63.
  pushTypedKey(8);
  pushTypedKey(7);     // a control character is not taken
  pushTypedKey(0xE9);  // nor one past the printable range
  processInGameMenus();
  EXPECT_EQ(std::strlen(gInGameMenuLines[0]), size_t(kChatLineLimit - 1));
  pushTypedKey(13);
  processInGameMenus();
  EXPECT_EQ(gInGameMenuMode, 0);
  ASSERT_EQ(gChatOutCount, 1);
  EXPECT_EQ(std::strlen(gChatOut[0].text), size_t(kChatLineLimit - 1));
  EXPECT_EQ(std::strncmp(gChatOut[0].text, "abcdefghij", 10), 0);
  EXPECT_EQ(gChatOut[0].messageType, 64) << "a race chat line";
}

TEST_F(InGameMenus, NoReturnsToThePauseMenuAndYesLeavesWithCodeThree) {
  gNetGame.role = 2;
  triggerInGameMenu(kMenuNetworkClient);
  EXPECT_STREQ(gInGameMenuTitle, "Network game in progress");
  choose("Abandon network game");
  ASSERT_EQ(gInGameMenuMode, kMenuQuitQuestion);
  // No leads to the pause menu even though the question was opened from the network client's page.
  EXPECT_TRUE(choose("No"));
  EXPECT_EQ(gInGameMenuMode, kMenuPause);
  choose("Quit");
  ASSERT_EQ(gInGameMenuMode, kMenuQuitQuestion);
  EXPECT_FALSE(choose("Yes"));
  EXPECT_EQ(gRaceEndCode, kRaceLeft);
  EXPECT_EQ(gInGameMenuMode, 0);
}

TEST_F(InGameMenus, EscBacksOutOfTheMapPagesAndClosesThePauseMenu) {
  gMissionManager.active = 1;
  gMissionManager.missionCount = 1;  // a running mission without a time limit
  triggerInGameMenu(kMenuPause);
  choose("Show Mission Info");
  ASSERT_EQ(gInGameMenuMode, kMenuMissionInfo);
  EXPECT_EQ(gInGameMenuSelection, 1) << "Back is selected";
  // Esc goes up one page at a time: enlarged map, mission info, pause menu, closed.
  choose("Enlarge map");
  ASSERT_EQ(gInGameMenuMode, kMenuEnlargedMap);
  EXPECT_TRUE(press(keyEscape));
  EXPECT_EQ(gInGameMenuMode, kMenuMissionInfo);
  EXPECT_TRUE(press(keyEscape));
  EXPECT_EQ(gInGameMenuMode, kMenuPause);
  choose("Show Contour Map");
  ASSERT_EQ(gInGameMenuMode, kMenuContourMap);
  EXPECT_FLOAT_EQ(gMapZoom, 2.0f);
  EXPECT_TRUE(press(keyEscape));
  EXPECT_EQ(gInGameMenuMode, kMenuPause);
  EXPECT_TRUE(press(keyEscape));
  EXPECT_EQ(gInGameMenuMode, 0);
}

TEST_F(InGameMenus, TheRightColumnScrollsAndEnterDoesNothingThere) {
  gMissionManager.active = 1;
  gMissionManager.missionCount = 1;  // a running mission without a time limit
  triggerInGameMenu(kMenuMissionInfo);
  // Right moves the focus to the other column, where Up and Down change the scroll position
  // instead of the selection. Two Downs and one Up give 2, then 1, with the selection still 0.
  press(kRightKey);
  EXPECT_EQ(gMenuColumnFocus, 1);
  press(kDownKey);
  press(kDownKey);
  EXPECT_EQ(gMenuPageScroll, 2);
  press(kUpKey);
  EXPECT_EQ(gMenuPageScroll, 1);
  EXPECT_EQ(gInGameMenuSelection, 0);
  EXPECT_TRUE(press(kEnterKey));
  EXPECT_EQ(gInGameMenuMode, kMenuMissionInfo);
}

TEST_F(InGameMenus, TheSelectionWrapsRound) {
  triggerInGameMenu(kMenuQuitQuestion);
  // The selection starts at 0 of two lines, so Up wraps to 1 and Down wraps back to 0.
  press(kUpKey);
  EXPECT_EQ(gInGameMenuSelection, 1);
  press(kDownKey);
  EXPECT_EQ(gInGameMenuSelection, 0);
}

TEST_F(InGameMenus, TheKickMenuHoldsAtMostItsLines) {
  gNetGame.role = 1;
  gNetGame.connectionCount = kMaxNetConnections;
  gNetGame.myConnection = -1;
  triggerInGameMenu(kMenuNetworkHost);
  EXPECT_GE(lineOf("Kick player"), 0);
  choose("Kick player");
  ASSERT_EQ(gInGameMenuMode, kMenuKickPlayer);
  EXPECT_EQ(gInGameMenuLineCount, kMaxMenuLines);
  EXPECT_EQ(gKickCount, kMaxMenuLines);
  gInGameMenuSelection = 3;
  press(kEnterKey);
  EXPECT_EQ(gInGameMenuMode, 0);
  EXPECT_EQ(gNetGame.connections[3].kind, 1) << "the chosen connection is dropped";
  // Nobody to kick: the kick menu closes at once, the host's menu has no such line.
  gNetGame.connectionCount = 1;
  // The single connection is our own, which cannot be kicked, so the list is empty.
  gNetGame.myConnection = 0;
  triggerInGameMenu(kMenuNetworkHost);
  EXPECT_EQ(lineOf("Kick player"), -1);
  triggerInGameMenu(kMenuKickPlayer);
  EXPECT_EQ(gInGameMenuMode, 0);
}

TEST_F(InGameMenus, TheMissionCompletedQuestion) {
  triggerInGameMenu(kMenuMissionCompleted);
  EXPECT_EQ(gInGameMenuOwner, 0);
  EXPECT_STREQ(gInGameMenuSubtitle, "Do you wish to continue exploring or quit?");
  // Quit ends the loop through the return value alone: the end code stays and the page stays open,
  // so Explore can be chosen from it next.
  EXPECT_FALSE(choose("Quit"));
  EXPECT_EQ(gRaceEndCode, kRaceRacing);
  EXPECT_EQ(gInGameMenuMode, kMenuMissionCompleted) << "the teardown closes it";
  EXPECT_TRUE(choose("Explore"));
  EXPECT_EQ(gInGameMenuMode, 0);
}

TEST(InGameMenuModes, AnInvalidModeIsFatal) {
  // EXPECT_EXIT runs its statement in a child process, so neither the exit nor the mode written
  // below reaches the other tests.
  EXPECT_EXIT(triggerInGameMenu(13), ::testing::ExitedWithCode(1), "triggerInGameMenu - invalid mode 13");
  EXPECT_EXIT(
      {
        gInGameMenuMode = 7;
        processInGameMenus();
      },
      ::testing::ExitedWithCode(1), "processInGameMenus - invalid mode 7");
}

TEST(ContourMap, TheZoomIsHeldToOneToThreeAndTheWindowInsideTheMap) {
  struct Case {
    float zoom, held;
  } cases[] = {{3.04f, 3.0f}, {0.96f, 1.0f}, {2.0f, 2.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zoom);
    gMapZoom = c.zoom;
    gMapPanX = gMapPanY = 0.0f;
    // The window is in fractions of the map and its side is 1 / zoom: 3.04 is held to 3 and gives
    // about 0.333, while 0.96 is held to 1 and shows the whole map. The held zoom is written back
    // to gMapZoom.
    const SMapWindow w = contourMapWindow(4096.0f, 4096.0f);
    EXPECT_FLOAT_EQ(gMapZoom, c.held);
    EXPECT_NEAR(w.right - w.left, 1.0f / c.held, 1e-5f);
    EXPECT_NEAR(w.top - w.bottom, 1.0f / c.held, 1e-5f) << "growing z runs up the screen";
  }
  // A truck near the corner: the window stays inside, the pans are used up.
  gMapZoom = 2.0f;
  gMapPanX = 0.5f;
  gMapPanY = -0.5f;
  const SMapWindow w = contourMapWindow(100.0f, 100.0f);
  EXPECT_FLOAT_EQ(w.left, 0.0f);
  EXPECT_FLOAT_EQ(w.bottom, 0.0f);
  EXPECT_FLOAT_EQ(gMapPanX, 0.0f);
  // No fixture restores the pan, so it is cleared here for whatever runs next.
  gMapPanY = 0.0f;
}

TEST(MissionPage, TheObjectiveCaptionCountsTheOpenObjectives) {
  gMissionManager = CMissionManager{};
  char text[1600];
  const char* caption = nullptr;
  // Without an active mission the text falls back to the completed message under the singular
  // caption.
  missionObjectivesText(text, sizeof text, &caption);
  EXPECT_STREQ(caption, "Current Objective:");
  EXPECT_STREQ(text, "All objectives completed");
  gMissionManager.active = 1;
  gMissionManager.missionCount = 1;
  SMissionInfo& mission = gMissionManager.missions[0];
  mission.objectiveCount = 3;
  copyText(mission.objectives[0].text, kMissionObjectiveSize, "Find the cabin");
  copyText(mission.objectives[1].text, kMissionObjectiveSize, "Cross the river");
  copyText(mission.objectives[2].text, kMissionObjectiveSize, "Hidden");
  mission.objectives[0].shown = 1;
  mission.objectives[1].shown = 1;
  // An objective is listed when it is shown and not completed. The first qualifies, the second is
  // done and the third is not shown, so one remains and the caption is singular.
  mission.objectives[1].completed = 1;
  missionObjectivesText(text, sizeof text, &caption);
  EXPECT_STREQ(caption, "Current Objective:");
  EXPECT_STREQ(text, "Find the cabin");
  // Reopening the second objective makes two, which turns the caption plural and puts a line break
  // between the texts.
  mission.objectives[1].completed = 0;
  missionObjectivesText(text, sizeof text, &caption);
  EXPECT_STREQ(caption, "Current Objectives:");
  EXPECT_STREQ(text, "Find the cabin\nCross the river");
  gMissionManager = CMissionManager{};
}

}  // namespace
