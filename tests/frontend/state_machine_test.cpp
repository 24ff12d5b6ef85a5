// The menus' state machine: asking for a state and building it behind the
// fade, the keys and clicks that drive it, and every back move.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "frontend/frontend_support.h"
#include "frontend/state_table.h"
#include "race/mission.h"

namespace {

// Drives the menus through the bench's helpers and reads the requested, current and previous
// state. A request by changeState(), a key, a click or back() writes requestedState and starts a
// fade; gCurrentState follows once the screen is fully black and the next frame builds the new
// state. Tests about the decision alone therefore run one very short frame or none, while tests
// about the built screen call settle() first. The last test covers the back moves as a table and
// calls back() directly, on states put in place without building them.
class StateMachine : public FrontEndBench {
 protected:
  // How many sounds were started so far.
  static int soundsStarted() { return int(lastStartedSfx().asks); }
};

TEST_F(StateMachine, ANewMenuObjectStartsBlackAndFadesIntoTheResumeState) {
  createSingleUI();
  ASSERT_NE(gSingleUI, nullptr);
  // A fadeTime equal to fadeDuration is full black. The first frame only marks the rebuild and the
  // second one builds, so the two frame() calls below cannot be joined into one.
  EXPECT_NEAR(ui().fadeTime, ui().fadeDuration, 0.001f) << "black from the first frame";
  frame();
  EXPECT_EQ(ui().rebuildPending, 1) << "the first frame reaches full black";
  frame();
  EXPECT_EQ(gCurrentState, kStateStart) << "the resume state is built";
  // Building the start state makes a request of its own, so another fade is due here and settle()
  // has to run it before the title is current.
  EXPECT_EQ(ui().requestedState, kStateTitle) << "which asks for the title";
  settle();
  EXPECT_EQ(gCurrentState, kStateTitle);
  EXPECT_EQ(gPreviousState, kStateStart);
  EXPECT_EQ(ui().fadeTime, 0.0f);
}

TEST_F(StateMachine, TheStartOpensTheNameEntryWhileTheProfileKeepsItsGeneratedName) {
  // Set before the menus open, because the start state reads it on its way to the first screen.
  // Without the flag the same opening ends on the title, as in the test above.
  gRace.profiles[0].nameIsDefault = 1;
  openMenus();
  EXPECT_EQ(gCurrentState, 148);
  EXPECT_EQ(gGameMode, kModeStart);
}

TEST_F(StateMachine, AskingForThirteenBuildsTheTitle) {
  openMenus();
  // The number is swapped inside changeState() itself: requestedState names the title before any
  // frame has run.
  ui().changeState(kStateTitleAgain);
  EXPECT_EQ(ui().requestedState, kStateTitle);
  settle();
  EXPECT_EQ(gCurrentState, kStateTitle);
  EXPECT_EQ(ui().hideScreenText, 1);
}

TEST_F(StateMachine, ARepeatedRequestFadesAndRebuildsWithoutTheSelectSound) {
  openMenus();
  // Counted after the menus opened, so that only the sounds of the requests below enter the
  // comparison.
  const int before = soundsStarted();
  ui().changeState(kStateMainMenu);
  EXPECT_EQ(soundsStarted(), before + 1) << "a new state clicks";
  EXPECT_STREQ(lastStartedSfx().name, "burst.wav");
  EXPECT_EQ(lastStartedSfx().options.flags & 1, 1) << "not positioned";
  settle();
  ASSERT_EQ(gCurrentState, kStateMainMenu);
  const int afterFirst = soundsStarted();
  // The second build leaves gCurrentState as it was, so it needs another trace. A selection of 6
  // gives one: the rebuild moves it to previousSelection and makes the main menu its own previous
  // state.
  ui().list.setSelection(6);
  ui().changeState(kStateMainMenu);
  EXPECT_EQ(soundsStarted(), afterFirst) << "the same state again: no click";
  EXPECT_EQ(ui().fadeActive, 1) << "but it still fades";
  settle();
  EXPECT_EQ(gPreviousState, kStateMainMenu) << "and is built again";
  EXPECT_EQ(ui().previousSelection, 6);
}

TEST_F(StateMachine, EachDarkeningBuildsOnceAtFullBlack) {
  openMenus();
  ui().changeState(kStateMainMenu);
  // Adds up the flag after each frame, so a mark that stayed for two frames, or a second
  // darkening, would give 2. The 40 frames of 0.01 s make 0.4 s, which has to hold both the fade
  // out and the fade in, since fadeActive is expected to be 0 at the end.
  int pendingFrames = 0;
  for (int i = 0; i < 40; ++i) {
    frame(0.01);
    pendingFrames += ui().rebuildPending;
  }
  EXPECT_EQ(pendingFrames, 1) << "full black is reached once, and the next frame builds";
  EXPECT_EQ(gCurrentState, kStateMainMenu);
  EXPECT_EQ(gPreviousState, kStateTitle);
  EXPECT_EQ(ui().fadeActive, 0) << "faded in again";
}

TEST_F(StateMachine, KeysAreDroppedWhileAScreenFadesButClicksAct) {
  openMenus();
  pressAndSettle(kScanEnter);
  ASSERT_EQ(gCurrentState, kStateMainMenu);
  // A change in progress: Down and Enter go nowhere.
  ui().changeState(kStateMainMenu);
  // Either key would leave a trace if it were taken: Down would move the selection from 0 to 1,
  // and Enter would act on the selected row. The frame of 0.001 s is too short to finish the fade.
  keyPress(kScanDown, true);
  keyPress(kScanEnter);
  frame(0.001);
  EXPECT_EQ(ui().list.selection, 0);
  EXPECT_EQ(ui().requestedState, kStateMainMenu);
  settle();
  // A click while the next change fades chooses the row under the pointer.
  ui().changeState(kStateMainMenu);
  // The selection is still 0, so the click has to select row 9 and act on it within the same short
  // frame.
  int x = 0, y = 0;
  rowCentre(9, x, y);
  click(x, y);
  frame(0.001);
  EXPECT_EQ(ui().list.selection, 9);
  EXPECT_EQ(ui().requestedState, kStateExitQuestion) << "Exit was chosen";
}

// The keyboard object that counts how often the menus empty the typed characters through it.
struct CountingKeys : CKey {
  int flushes = 0;
  // Passes the call on after counting it, because the test also expects the typed character to be
  // really gone.
  void flushTyped() override {
    ++flushes;
    CKey::flushTyped();
  }
};

TEST_F(StateMachine, AKeyDuringAFadeEmptiesTheTypedCharactersThroughTheKeyObject) {
  openMenus();
  pressAndSettle(kScanEnter);
  ASSERT_EQ(gCurrentState, kStateMainMenu);
  ui().changeState(kStateMainMenu);
  // Put in place only after the menu has settled and the new fade has begun, so flushes made on
  // the way there are not counted.
  CountingKeys keys;
  CKey* const saved = gKey;
  gKey = &keys;
  pushTypedKey('x');
  keyPress(kScanDown, true);
  frame(0.001);
  // The counting object is local to this test. The global pointer has to go back to the saved one
  // before the object is destroyed.
  gKey = saved;
  EXPECT_GE(keys.flushes, 1);
  EXPECT_FALSE(isTypedKeyWaiting());
  EXPECT_EQ(ui().list.selection, 0) << "the key itself was dropped";
}

TEST_F(StateMachine, TheBackItemActsAsEscBothByEnterAndByClick) {
  openMenus();
  ui().changeState(kStateNoReplays);
  settle();
  ASSERT_EQ(gCurrentState, kStateNoReplays);
  // Added by hand below the one row the screen already has, which makes it row 1 for both passes.
  ui().list.addItemFrom(ui().item(kItemBack));
  for (int byClick = 0; byClick < 2; ++byClick) {
    SCOPED_TRACE(byClick ? "click" : "Enter");
    // Cleared so that the state read below was asked for in this pass and not left over from the
    // one before.
    ui().requestedState = -1;
    frame();
    ui().list.setSelection(1);
    if (byClick) {
      int x = 0, y = 0;
      rowCentre(1, x, y);
      click(x, y);
    } else {
      keyPress(kScanEnter);
    }
    frame(0.001);
    EXPECT_EQ(ui().requestedState, kStateMainMenu) << "state 16 goes back to 20";
    // Stops the fade that the back request started. If it ran on to full black, the main menu
    // would be built and the list with the added row would be gone before the second pass.
    ui().fadeTime = 0.0f;
    ui().fadeActive = 0;
    ui().fadeOut = 0;
  }
}

TEST_F(StateMachine, ShiftEscLeavesAndEscOnTheExitQuestionDoesNothing) {
  openMenus();
  keyDown(0x2A);  // left Shift
  keyPress(kScanEsc);
  frame(0.001);
  EXPECT_EQ(gCurrentState, kStateLeave) << "the loop leaves after this frame";
  // Shift has to be up again before the second half, or the Esc pressed there would count as
  // Shift+Esc and leave.
  keyUp(0x2A);
  frame(0.001);

  // Leaving wrote kStateLeave into the current state. The title is put back by hand so that the
  // same menu object can go on.
  gCurrentState = kStateTitle;
  ui().changeState(kStateExitQuestion);
  settle();
  ASSERT_EQ(gCurrentState, kStateExitQuestion);
  pressAndSettle(kScanEsc);
  EXPECT_EQ(gCurrentState, kStateExitQuestion);
  EXPECT_EQ(ui().requestedState, kStateExitQuestion);
}

TEST_F(StateMachine, ABackButtonClickGoesBackAndShowsOnlyWithThePictureBackdrop) {
  openMenus();
  EXPECT_EQ(ui().backButton.visible, 0) << "not on the title";
  pressAndSettle(kScanEnter);
  ASSERT_EQ(gCurrentState, kStateMainMenu);
  EXPECT_EQ(ui().backButton.visible, 1);
  EXPECT_EQ(ui().backButton.getX(), 32);
  EXPECT_EQ(ui().backButton.getY(), 456);
  EXPECT_EQ(ui().backButton.getWidth(), 100);
  EXPECT_STREQ(ui().backButton.getLabel(), "BACK");
  // Inside the button: 28 pixels from its left edge at x 32 and 10 pixels below its top at y 456.
  click(60, 466);
  frame(0.001);
  EXPECT_EQ(ui().requestedState, kStateExitQuestion) << "back from the main menu";
}

// Every back move, from the back table: the state, what the game mode and
// the other conditions are, and the state asked for (-1: none).
struct SBackCase {
  int state;
  int mode;
  int expected;
  // Runs after the loop's common reset and just before back(), so what it sets overrides the
  // defaults. Null means the defaults are enough.
  std::function<void(CSinglePlayerUI&)> prepare;
  // Runs right after back(), for what the move stores or clears besides the request. It may be
  // null as well.
  std::function<void(CSinglePlayerUI&)> check;
};

// The cases are collected first and run in one loop at the end. They share one menu object, and
// the loop resets only the values it names, so a case that depends on anything else, such as a
// slider or randomRace, has to set it in its own prepare step.
TEST_F(StateMachine, EveryBackMoveOfTheBackTable) {
  openMenus();
  std::vector<SBackCase> cases;
  // Adds one case for each listed state, all in the main menu mode and without conditions:
  // simple({17, 18}, 15) adds two cases that both expect 15.
  const auto simple = [&](std::initializer_list<int> states, int to) {
    for (int s : states) cases.push_back({s, kModeMainMenu, to, nullptr, nullptr});
  };
  simple({6, 8, 12, 15, 16, 19, 111, 112, 179, 188}, 20);
  simple({10, 20, 217}, 9);
  simple({17, 18}, 15);
  simple({26}, 25);
  simple({27, 28}, 26);
  simple({31, 192, 193, 194, 195, 196, 197, 198, 199}, 32);
  simple({33, 34}, 21);
  simple({40, 41, 42, 43, 44, 45, 47}, 38);
  simple({48}, 49);
  simple({50, 74, 200, 202}, 48);
  simple({57}, 56);
  simple({58, 59, 60, 61}, 57);
  simple({62, 63, 64, 65, 66, 67, 107}, 50);
  simple({72, 77, 78}, 74);
  simple({73, 75}, 72);
  simple({76}, 75);
  simple({79, 83}, 77);
  simple({80, 81, 82, 85, 92, 94, 97}, 79);
  simple({84, 86, 87, 88}, 76);
  simple({100, 101, 208}, 98);
  simple({102, 103}, 101);
  simple({104}, 103);
  simple({110}, 37);
  simple({113, 114, 119, 120, 134, 135, 137, 138, 139}, 112);
  simple({115, 116, 117, 118}, 114);
  simple({121, 123, 125, 128, 129, 130, 131, 133}, 120);
  simple({122, 127}, 121);
  simple({124}, 123);
  simple({126}, 125);
  simple({132}, 131);
  simple({142}, 136);
  simple({152}, 148);
  simple({154, 155}, 152);
  simple({162}, 157);
  simple({166, 168}, 167);
  simple({178, 180, 181, 184, 185}, 179);
  simple({186}, 185);
  simple({187}, 184);
  simple({201}, 200);
  simple({205, 206}, 201);
  simple({209, 211, 212}, 208);
  simple({213}, 212);
  // States without a back move.
  simple({0, 1, 2, 3, 4, 5, 7, 9, 11, 13, 14, 29, 35, 39, 49, 51, 70, 71, 89, 90, 91, 93, 95, 96, 105, 106, 108,
          109, 140, 141, 144, 145, 146, 149, 150, 151, 156, 158, 159, 163, 164, 165, 169, 172, 173, 175, 176, 177, 182,
          183, 189, 191, 203, 207, 210, 214, 215, 216, 218},
         -1);

  // Makes a prepare step that sets the career context. The inner function holds its own copy of c,
  // since it is called long after context() has returned.
  const auto context = [](int c) { return [c](CSinglePlayerUI&) { gCareerContext = c; }; };
  // 21: the set-up is stored first.
  cases.push_back({21, kModeQuickRace, 20,
                   [](CSinglePlayerUI& u) {
                     u.driversSlider.setValue(5);
                     u.lapsSlider.setValue(7);
                     u.randomRace = 0;
                     u.chosenWeather = 3;
                   },
                   [](CSinglePlayerUI&) {
                     EXPECT_EQ(gComputerDriverChoice, 5);
                     EXPECT_EQ(gLapCountChoice, 7);
                     EXPECT_EQ(gQuickRaceChoice.weather, 3);
                   }});
  // In a time attack the laps go to a count of their own, and the move leads to 179 instead of 20.
  cases.push_back({21, kModeTimeAttack, 179, [](CSinglePlayerUI& u) { u.lapsSlider.setValue(4); },
                   [](CSinglePlayerUI&) { EXPECT_EQ(gTimeAttackLapCount, 4); }});
  cases.push_back({21, kModeFreeRoam, -1, nullptr, nullptr});
  // These four screens share their moves. In a time attack the ghost flag decides as well: 1 leads
  // to 180 and 0 to 21.
  for (int s : {22, 23, 24, 25}) {
    cases.push_back({s, kModeCareer, 103, nullptr, nullptr});
    cases.push_back({s, kModeTimeAttack, 180, [](CSinglePlayerUI&) { gHotLapGhostRace = 1; }, nullptr});
    cases.push_back({s, kModeTimeAttack, 21, [](CSinglePlayerUI&) { gHotLapGhostRace = 0; }, nullptr});
    cases.push_back({s, kModeFreeRoam, 190, nullptr, nullptr});
    cases.push_back({s, kModeQuickRace, 21, nullptr, nullptr});
  }
  cases.push_back({30, kModeCareer, 76, nullptr, nullptr});
  cases.push_back({30, kModeQuickRace, 25, nullptr, nullptr});
  // The context tells which career screen opened the vehicle settings, so the same state goes back
  // to 213, 206 or 25.
  cases.push_back({32, kModeCareer, 213, context(2), nullptr});
  cases.push_back({32, kModeCareer, 206, context(3), nullptr});
  cases.push_back({32, kModeCareer, 25, context(0), nullptr});
  cases.push_back({36, kModeQuickRace, 38, [](CSinglePlayerUI& u) { u.resultsShown = 1; }, nullptr});
  cases.push_back({36, kModeQuickRace, 37, nullptr, nullptr});
  // A rating of -0.5 for the player's own team leads to the dismissal at 215, while -0.005 in the
  // next case is not low enough and leads on to 38.
  cases.push_back({37, kModeCareer, 215,
                   [](CSinglePlayerUI&) {
                     gRace.profiles[0].team = 2;
                     gRace.profiles[0].teamRating[2] = -0.5f;
                   },
                   nullptr});
  cases.push_back({37, kModeCareer, 38,
                   [](CSinglePlayerUI&) {
                     gRace.profiles[0].team = 2;
                     gRace.profiles[0].teamRating[2] = -0.005f;
                   },
                   [](CSinglePlayerUI& u) { EXPECT_EQ(u.resultsShown, 1); }});
  cases.push_back({38, kModeQuickRace, 21, nullptr, [](CSinglePlayerUI& u) {
                     EXPECT_EQ(gResumeState, 21);
                     EXPECT_EQ(gResumeBackdrop, kBackdropPicture);
                     EXPECT_STREQ(gSound.menuMusic(), "ui-1.wav");
                     EXPECT_EQ(u.resultsShown, 0);
                   }});
  cases.push_back({38, kModeTimeAttack, 179, nullptr, nullptr});
  // On the way back into the career the chosen laps and drivers are copied into the race: 5 and 6
  // are set as choices and read back as the race's own values.
  cases.push_back({38, kModeCareer, 103,
                   [](CSinglePlayerUI&) {
                     gLapCountChoice = 5;
                     gComputerDriverChoice = 6;
                   },
                   [](CSinglePlayerUI&) {
                     EXPECT_EQ(gRace.getLapCount(), 5);
                     EXPECT_EQ(gComputerDrivers, 6);
                     EXPECT_EQ(gResumeBackdrop, kBackdropScene);
                     EXPECT_STREQ(gSound.menuMusic(), "ui-3.wav");
                   }});
  cases.push_back({46, kModeQuickRace, 41, [](CSinglePlayerUI& u) { u.overwriteConfirmed = 1; },
                   [](CSinglePlayerUI& u) { EXPECT_EQ(u.overwriteConfirmed, 0); }});
  for (int s : {52, 53, 54, 55, 56, 68, 69}) {
    cases.push_back({s, kModeCareer, 50, context(1), nullptr});
    cases.push_back({s, kModeCareer, 213, context(2), nullptr});
    cases.push_back({s, kModeCareer, 206, context(3), nullptr});
    cases.push_back({s, kModeCareer, 25, context(0), nullptr});
    // Context 0 leads to 25 in a career, but outside the career the same context gives no move.
    cases.push_back({s, kModeQuickRace, -1, context(0), nullptr});
  }
  for (int s : {98, 99})
    cases.push_back({s, kModeCareer, 48, nullptr, [](CSinglePlayerUI&) { EXPECT_EQ(gSeriesBrowseType, 4); }});
  cases.push_back({136, kModeCareer, 50, nullptr, nullptr});
  cases.push_back({136, kModeProfiles, 20, nullptr, nullptr});
  // The flag sends the move to 41 once and is cleared by it. The next case has no prepare step,
  // finds the flag at 0 and goes to 142.
  cases.push_back({143, kModeProfiles, 41, [](CSinglePlayerUI&) { gMemoryUnitReturn = 1; },
                   [](CSinglePlayerUI&) { EXPECT_EQ(gMemoryUnitReturn, 0); }});
  cases.push_back({143, kModeProfiles, 142, nullptr, nullptr});
  cases.push_back({147, kModeProfiles, 42, [](CSinglePlayerUI&) { gMemoryUnitReturn = 1; }, nullptr});
  cases.push_back({147, kModeProfiles, 142, nullptr, nullptr});
  cases.push_back({148, kModeProfiles, 136, nullptr, nullptr});
  // At the start the name entry has no way back. In the profiles it has one only once the
  // generated name is replaced, as the cases on either side show.
  cases.push_back({148, kModeStart, -1, nullptr, nullptr});
  cases.push_back({148, kModeProfiles, -1, [](CSinglePlayerUI&) { gRace.profiles[0].nameIsDefault = 1; }, nullptr});
  // Seven states with seven cases each, 49 in all. In a career resultsShown decides between 38 and
  // 136; in the other modes listed the mode alone decides.
  for (int s : {153, 157, 160, 161, 170, 171, 174}) {
    for (int m : {kModeQuickRace, kModeFreeRoam, kModeTimeAttack}) cases.push_back({s, m, 26, nullptr, nullptr});
    cases.push_back({s, kModeStart, 10, nullptr, nullptr});
    cases.push_back({s, kModeCareer, 38, [](CSinglePlayerUI& u) { u.resultsShown = 1; }, nullptr});
    cases.push_back({s, kModeMainMenu, 10, nullptr, nullptr});
    cases.push_back({s, kModeCareer, 136, nullptr, nullptr});
  }
  for (int m : {kModeStart, kModeMainMenu}) cases.push_back({167, m, 10, nullptr, nullptr});
  for (int m : {kModeQuickRace, kModeTimeAttack}) cases.push_back({167, m, 38, nullptr, nullptr});
  cases.push_back({167, kModeCareer, 35, [](CSinglePlayerUI&) { gSaveProgressReturn = 1; },
                   [](CSinglePlayerUI&) { EXPECT_EQ(gSaveProgressReturn, 0); }});
  cases.push_back({167, kModeCareer, 136, nullptr, nullptr});
  cases.push_back({167, kModeProfiles, 136, nullptr, nullptr});
  cases.push_back({167, kModeOptions, 20, nullptr, nullptr});
  cases.push_back({190, kModeFreeRoam, 20,
                   [](CSinglePlayerUI& u) {
                     u.randomRace = 1;
                     u.chosenTimeOfDay = 1;
                     // Differs from the menu's chosenTimeOfDay of 1, so a copy made in spite of
                     // the random race would show.
                     gFreeRoamChoice.timeOfDay = 0;
                   },
                   [](CSinglePlayerUI&) {
                     EXPECT_EQ(gFreeRoamChoice.randomRace, 1);
                     EXPECT_EQ(gFreeRoamChoice.timeOfDay, 0) << "a random race keeps the chosen time of day";
                   }});
  cases.push_back({204, kModeCareer, 200, nullptr, nullptr});  // not every objective met

  for (const SBackCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << c.state << " mode " << c.mode);
    prepareRaceObject();
    gGameMode = c.mode;
    gCareerContext = 0;
    gHotLapGhostRace = 0;
    gMemoryUnitReturn = 0;
    gSaveProgressReturn = 0;
    ui().resultsShown = 0;
    // Written directly, without a build, because only the decision made by back() is tested.
    gCurrentState = c.state;
    // Stands for no request: a state without a back move leaves it untouched, which is what an
    // expected -1 checks.
    ui().requestedState = -1;
    if (c.prepare) c.prepare(ui());
    ui().back();
    EXPECT_EQ(ui().requestedState, c.expected);
    if (c.check) c.check(ui());
    // Ends the fade begun by the request, so the next case does not start in the middle of a
    // change.
    ui().fadeTime = 0.0f;
    ui().fadeActive = ui().fadeOut = 0;
  }
}

}  // namespace
