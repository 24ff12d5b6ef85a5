// The options branch of the single-player menus: the options menu and its
// preselection, the sound screen over simulated output devices (mute, sound
// mode, output rate and quality, device and hardware-mixing changes), the
// graphics steps, screen displays, camera views, the profile menu, the
// credits, the rankings' track list and the empty memory-location lists;
// and the value texts the drawing writes into the rows every frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/config/message_table.h"
#include "frontend/frontend_support.h"
#include "frontend/setup_screen.h"
#include "support/scoped_message_table.h"
#include "ui/fonts.h"
#include "frontend/options_screens.h"
#include "platform/dsound.h"
#include "sound/sound_output.h"
#include "sound/wave_devices.h"

namespace {

// Fixture for the options branch. The rows under test write straight into global settings of the
// game, so the fixture keeps a copy of eleven of them from before a test and puts them back after
// it; a test may then set any level it likes, even one outside a row's list.
class OptionsScreens : public FrontEndBench {
 protected:
  // The base fixture and the menus come up first and the flags are copied last, so the saved
  // values are the ones in force when the test body begins.
  void SetUp() override {
    FrontEndBench::SetUp();
    openMenus();
    savedShadow = airShadowFlag, savedGround = groundShadowFlag, savedTracks = tireTrackFlag;
    savedDetail = truckDetailFlag, savedReflection = truckReflectionFlag, savedGlare = lensFlareFlag;
    savedSmoke = smokeEffectFlag, savedScenery = detailLevel, savedBigVis = bigVisFlag;
    savedRedBook = useRedBookAudio, savedRotate = gMapRotateFlag;
  }
  // The globals go back before the base fixture is torn down. The two flags that allow the extra
  // shadow and reflection levels are not saved but cleared to 0, so the next test starts with
  // neither level allowed unless it sets the flag itself.
  void TearDown() override {
    airShadowFlag = savedShadow, groundShadowFlag = savedGround, tireTrackFlag = savedTracks;
    truckDetailFlag = savedDetail, truckReflectionFlag = savedReflection, lensFlareFlag = savedGlare;
    smokeEffectFlag = savedSmoke, detailLevel = savedScenery, bigVisFlag = savedBigVis;
    useRedBookAudio = savedRedBook, gMapRotateFlag = savedRotate;
    gExtraShadowLevelsFlag = gHardwareTnLFlag = 0;
    FrontEndBench::TearDown();
  }
  // The value text of a catalogue item's row after a frame's drawing.
  std::string value(int item) {
    // The draw writes the value text into the name field of the catalogue item, while the row's
    // label is a separate title. Reading the item instead of the list also covers items that have
    // no row, such as the scenery complexity. The screen that owns the item must have been built
    // first, and a setting changed since the build shows up because each call draws again.
    drawOptionsScreen(ui());
    return ui().item(item).name;
  }
  // Puts a built, unlisted catalogue item on the list and chooses it.
  void chooseUnlisted(int item) {
    // The item is appended, so its row is the last one: after seven listed rows it gets index 7,
    // which is the row count of 8 less 1. Calling this again on the same screen adds another row,
    // and the newest is the one chosen.
    ui().list.addItemFrom(ui().item(item));
    ui().list.setSelection(ui().list.getRowCount() - 1);
    ui().select();
  }

  int savedShadow = 0, savedGround = 0, savedTracks = 0, savedDetail = 0, savedReflection = 0, savedGlare = 0;
  int savedSmoke = 0, savedScenery = 0, savedBigVis = 0, savedRedBook = 0, savedRotate = 0;
};

// ---------------------------------------------------------------- the options menu

TEST_F(OptionsScreens, TheOptionsMenuListsFiveRowsAndPreselectsTheScreenLeft) {
  // A screen opened from the menu brings its own row back: 134 gives row 1 and 137 gives row 4.
  // States that belong to no row, here the main menu and 116, fall to row 0, which is also the row
  // of 114.
  const struct {
    int from, row;
  } cases[] = {{kStateMainMenu, 0}, {114, 0}, {134, 1}, {120, 2}, {119, 3}, {137, 4}, {116, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    buildFrom(c.from, 112);
    // Checked on every pass, so a rebuild that kept the rows of the previous one would show as ten
    // titles instead of five.
    EXPECT_EQ(rowTitles(), (std::vector<std::string>{"Sound", "Screen Displays", "Controller Setup", "Graphics", "Credits"}));
    EXPECT_EQ(ui().list.getSelection(), c.row);
    EXPECT_EQ(gGameMode, kModeOptions);
    EXPECT_EQ(gUIBackdrop, kBackdropPicture);
    EXPECT_EQ(ui().list.placement, 4);
    EXPECT_EQ(ui().list.titleAlignment, 4);
    EXPECT_EQ(ui().list.font, ui().smallFont);
  }
}

TEST_F(OptionsScreens, EachOptionsRowOpensItsScreenAndGameDifficultyStillOpensItsOwn) {
  const struct {
    const char* row;
    int state;
  } cases[] = {{"Sound", 114}, {"Screen Displays", 134}, {"Controller Setup", 120}, {"Graphics", 119}, {"Credits", 137}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    // The menu is built anew for each row, because the choice before it left a request for another
    // state.
    buildFrom(kStateMainMenu, 112);
    choose(c.row);
    EXPECT_EQ(ui().requestedState, c.state);
  }
  buildFrom(kStateMainMenu, 112);
  // Game difficulty is not among the five rows, but its catalogue item is still there and its
  // choice is still handled, which is what the appended row exercises.
  chooseUnlisted(kItemGameDifficulty);
  EXPECT_EQ(ui().requestedState, 138);
  // Leaving the options menu goes to the main menu, which writes the settings.
  buildFrom(kStateMainMenu, 112);
  ui().back();
  EXPECT_EQ(ui().requestedState, kStateMainMenu);
}

TEST_F(OptionsScreens, StatesNoListedRowOpensAreBuiltAndGoBack) {
  buildFrom(112, 113);
  EXPECT_EQ(ui().list.getRowCount(), 1);
  EXPECT_NE(std::string(ui().list.headerText).find("alignment adjustments"), std::string::npos);
  ui().select();
  EXPECT_EQ(ui().requestedState, 112) << "Ok goes back";

  // Held as a string of its own, because the choice below puts another file name in the sound
  // object's buffer and this one has to be written back afterwards.
  const std::string music = gSound.menuMusic();
  buildFrom(114, 115);
  ASSERT_EQ(ui().list.getRowCount(), 8);
  EXPECT_EQ(rowTitle(0), "Track 1");
  EXPECT_EQ(rowTitle(7), "Track 8");
  EXPECT_EQ(ui().list.font, ui().mainFont);
  ui().list.setSelection(6);
  ui().select();
  // The file number does not follow from the row number: row 6 of the eight tracks gives
  // ui-09.wav.
  EXPECT_STREQ(gSound.menuMusic(), "ui-09.wav");
  // The music is stopped before the old file name is copied back, so neither the picked track nor
  // its name reaches the tests that follow.
  stopMenuBGM();
  copyText(gSound.menuMusicFile, sizeof gSound.menuMusicFile, music.c_str());
  ui().back();
  EXPECT_EQ(ui().requestedState, 114);

  buildFrom(112, 138);
  EXPECT_EQ(rowTitles(), std::vector<std::string>{"Opponent Difficulty"});
  EXPECT_EQ(ui().list.rowSpacing, 2);
  EXPECT_EQ(ui().difficultySlider.value, float(gRace.getMyAIDifficulty(0)));
  // The item points at the slider, which ties the row to the control. The slider itself takes its
  // value from the profile's difficulty when the screen is built.
  EXPECT_EQ(ui().item(kItemOpponentDifficulty).control, &ui().difficultySlider);

  // These three states have no rows of their own; the check is that building them works and leaves
  // nothing over from the screen before.
  for (int state : {139, 140, 141}) {
    SCOPED_TRACE(state);
    buildFrom(112, state);
    EXPECT_EQ(ui().list.getRowCount(), 0);
  }
}

// ---------------------------------------------------------------- graphics

TEST_F(OptionsScreens, GraphicsListsTheDistanceRowsOnlyWithLongVisibility) {
  // The flag decides which rows are listed while the screen is being built, so it is set before
  // each build; changing it afterwards would not alter the list already made.
  bigVisFlag = 0;
  buildFrom(112, 119);
  const std::vector<std::string> rows = {"Vehicle Shadows", "Ground Shadows",    "Tire Tracks",          "Vehicle Detail",
                                         "Truck Reflections", "Sun Glare", "Particle/Dirt Effects"};
  EXPECT_EQ(rowTitles(), rows);
  bigVisFlag = 1;
  // Two different distances, so that sliders filled from each other's setting would fail the
  // checks below.
  gBigGroundVis = 40.0f;
  gBigObjectVis = 32.0f;
  buildFrom(112, 119);
  std::vector<std::string> withDistances = {"Visible Ground Distance", "Visible Object Distance"};
  // The two distance rows go in front, which moves the seven usual rows down by two: Vehicle
  // Shadows is row 0 without them and row 2 with them.
  withDistances.insert(withDistances.end(), rows.begin(), rows.end());
  EXPECT_EQ(rowTitles(), withDistances);
  EXPECT_EQ(ui().groundVisSlider.value, 40.0f);
  EXPECT_EQ(ui().objectVisSlider.value, 32.0f);
  // A slider row keeps its value text empty, since the number stands on the slider. This call also
  // draws the frame, so it has to come before the slider texts are read below.
  EXPECT_EQ(value(kItemVisibleGroundDistance), "");
  EXPECT_STREQ(ui().groundVisSlider.valueText, "40");
  EXPECT_STREQ(ui().objectVisSlider.minText, "LOW");
  EXPECT_STREQ(ui().objectVisSlider.maxText, "HIGH");
}

TEST_F(OptionsScreens, ShadowAndReflectionLevelsStepWithinWhatTheRendererAllows) {
  // The same row is listed with its allow flag at 0 and at 1. For the shadows the flag adds level
  // 2, so the steps from 0 are 1, 0, 1 without it and 1, 2, 0 with it; for the reflections it adds
  // level 3 before the wrap to 0.
  const struct {
    const char* row;
    int* setting;
    int* allowFlag;
    int allowed;
    std::vector<int> steps;  // from 0
  } cases[] = {
      {"Vehicle Shadows", &airShadowFlag, &gExtraShadowLevelsFlag, 0, {1, 0, 1}},
      {"Vehicle Shadows", &airShadowFlag, &gExtraShadowLevelsFlag, 1, {1, 2, 0}},
      {"Truck Reflections", &truckReflectionFlag, &gHardwareTnLFlag, 0, {1, 2, 0}},
      {"Truck Reflections", &truckReflectionFlag, &gHardwareTnLFlag, 1, {1, 2, 3, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.row) + (c.allowed ? " allowed" : " not allowed"));
    *c.allowFlag = c.allowed;
    *c.setting = 0;
    buildFrom(112, 119);
    // The setting carries over from one choice to the next on the same screen. With the fourth
    // reflection level allowed it runs 0, 1, 2, 3 and back to 0.
    for (int expected : c.steps) {
      choose(c.row);
      EXPECT_EQ(*c.setting, expected);
    }
    *c.allowFlag = 0;
  }
  // A level the renderer does not allow, or one outside the list, steps to 0.
  airShadowFlag = 2;
  // The loop has left both allow flags at 0, so the shadow levels are 0 and 1 and the reflection
  // levels 0 to 2. The values 2 and 3 are therefore the first ones past each list, and 9 is
  // outside the reflection list even with the flag set. The screen is still the one built last in
  // the loop.
  choose("Vehicle Shadows");
  EXPECT_EQ(airShadowFlag, 0);
  truckReflectionFlag = 3;
  choose("Truck Reflections");
  EXPECT_EQ(truckReflectionFlag, 0);
  truckReflectionFlag = 9;
  choose("Truck Reflections");
  EXPECT_EQ(truckReflectionFlag, 0);
}

// The levels the graphics rows step through as the setup screen's Run with
// each renderer leaves them: the fourth reflection level only with the
// hardware transform-and-lighting renderer, the third shadow level never.
TEST_F(OptionsScreens, TheSetupScreensRendererDecidesTheLevelsTheGraphicsRowsStepThrough) {
  // The font pointer is put back at the end, so the setup runs leave it as they found it for the
  // tests that follow.
  CBitFont* const savedEdFont = gEdFont;
  const struct {
    int renderer;
    std::vector<int> reflections, shadows;  // from 0
  } runs[] = {
      {3, {1, 2, 3, 0}, {1, 0, 1}},  // Direct3D8 Hardware TnL
      {1, {1, 2, 0}, {1, 0, 1}},     // OpenGL
      {0, {1, 2, 0}, {1, 0, 1}},     // Software
  };
  // The hardware renderer comes first on purpose of the check: the OpenGL and software runs after
  // it must also withdraw the fourth reflection level, or their third choice would give 3 instead
  // of 0.
  for (const auto& r : runs) {
    SCOPED_TRACE(r.renderer);
    // The run comes before the two levels are zeroed, so the steps count from 0 whatever the run
    // left in the settings.
    applySetupRun(r.renderer);
    truckReflectionFlag = 0;
    airShadowFlag = 0;
    buildFrom(112, 119);
    for (int expected : r.reflections) {
      choose("Truck Reflections");
      EXPECT_EQ(truckReflectionFlag, expected);
    }
    for (int expected : r.shadows) {
      choose("Vehicle Shadows");
      EXPECT_EQ(airShadowFlag, expected);
    }
  }
  gEdFont = savedEdFont;
}

TEST_F(OptionsScreens, TheOnOffRowsFlipAndSceneryComplexityStillSteps) {
  buildFrom(112, 119);
  // Each setting is forced to 0 before its two choices, so a row has to go to 1 and return to 0; a
  // row that only switched on would fail at the second choice.
  const struct {
    const char* row;
    int* setting;
  } flips[] = {{"Ground Shadows", &groundShadowFlag}, {"Tire Tracks", &tireTrackFlag},
               {"Vehicle Detail", &truckDetailFlag},  {"Sun Glare", &lensFlareFlag},
               {"Particle/Dirt Effects", &smokeEffectFlag}};
  for (const auto& f : flips) {
    SCOPED_TRACE(f.row);
    *f.setting = 0;
    choose(f.row);
    EXPECT_EQ(*f.setting, 1);
    choose(f.row);
    EXPECT_EQ(*f.setting, 0);
  }
  detailLevel = 0;
  // Scenery complexity has no row on this screen, so each pass appends one and chooses it. The
  // levels run 0, 1, 2 and wrap to 0, and a level outside the list, such as the 5 below, also goes
  // to 0.
  for (int expected : {1, 2, 0}) {
    chooseUnlisted(kItemSceneryComplexity);
    EXPECT_EQ(detailLevel, expected);
  }
  detailLevel = 5;
  chooseUnlisted(kItemSceneryComplexity);
  EXPECT_EQ(detailLevel, 0);
}

// ---------------------------------------------------------------- displays, cameras, difficulty

TEST_F(OptionsScreens, ScreenDisplaysFlipTheProfilesSettings) {
  buildFrom(112, 134);
  EXPECT_EQ(rowTitles(), (std::vector<std::string>{"Conversion Units", "Finder", "Race Information", "Map", "Gauges"}));
  // Each row is paired with its getter and setter as member function pointers, so one loop can set
  // the setting to 0, choose the row twice and read back 1 and then 0. A row wired to another
  // row's setting would leave its own at 0 and fail at the first choice.
  const struct {
    const char* row;
    int (CRace::*get)(int);
    void (CRace::*set)(int, int);
  } cases[] = {{"Conversion Units", &CRace::getMyConversionUnits, &CRace::setMyConversionUnits},
               {"Finder", &CRace::getMyFinder, &CRace::setMyFinder},
               {"Race Information", &CRace::getMyOverlay, &CRace::setMyOverlay},
               {"Map", &CRace::getMyMap, &CRace::setMyMap},
               {"Gauges", &CRace::getMyDash, &CRace::setMyDash}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    (gRace.*c.set)(0, 0);
    choose(c.row);
    EXPECT_EQ((gRace.*c.get)(0), 1);
    choose(c.row);
    EXPECT_EQ((gRace.*c.get)(0), 0);
  }
}

TEST_F(OptionsScreens, ChaseDistanceRisesByAFifthOfATenthAndStartsAgainAtZero) {
  buildFrom(112, 135);
  EXPECT_EQ(rowTitles(), (std::vector<std::string>{"Default Camera", "Camera 1", "Camera 2", "Camera 3",
                                                   "Chase Distance", "Back"}));
  // One step adds 0.05, and a result that reaches 1.01 starts again at 0. From 1.0 the sum is
  // 1.05, so it wraps; from 0.95 it is about 1.0 and stays. The wrap stores a plain 0 and is
  // compared exactly, while the sums of floats are compared with a tolerance.
  ui().chaseDistance = 1.0f;
  choose("Chase Distance");
  EXPECT_EQ(ui().chaseDistance, 0.0f) << "1.05 reached 1.01";
  choose("Chase Distance");
  EXPECT_NEAR(ui().chaseDistance, 0.05f, 1e-6);
  ui().chaseDistance = 0.95f;
  choose("Chase Distance");
  EXPECT_NEAR(ui().chaseDistance, 1.0f, 1e-6) << "1.0 is below 1.01 and stays";
  choose("Default Camera");
  EXPECT_NEAR(ui().chaseDistance, 1.0f, 1e-6);
  EXPECT_EQ(ui().requestedState, 135) << "the other rows do nothing";
  choose("Back");
  EXPECT_EQ(ui().requestedState, 112);
}

// ---------------------------------------------------------------- profile menu, credits, rankings, locations

TEST_F(OptionsScreens, TheProfileMenuPreselectsByTheScreenLeftAndSetsItsMode) {
  // Each group of states returns to the row that leads to it: 157 and 161 to Load Profile, 164 and
  // 168 to Save Profile, 142, 144, 170 and 173 to Delete Profile, 174 and 175 to Change Name.
  // States with no row of their own, such as 156 and 158, fall to row 0.
  const struct {
    int from, row;
  } cases[] = {{kStateMainMenu, 0}, {148, 0}, {155, 0}, {157, 1}, {161, 1}, {164, 2}, {168, 2}, {142, 3},
               {144, 3},            {170, 3}, {173, 3}, {174, 4}, {175, 4}, {156, 0}, {158, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    // Reset on each pass, so that the profile mode checked below must come from this build and not
    // from the one before.
    gGameMode = kModeMainMenu;
    buildFrom(c.from, 136);
    EXPECT_EQ(rowTitles(), (std::vector<std::string>{"New Profile", "Load Profile", "Save Profile", "Delete Profile",
                                                     "Change Name"}));
    EXPECT_EQ(ui().list.getSelection(), c.row);
    EXPECT_EQ(gGameMode, kModeProfiles);
    EXPECT_EQ(gUIBackdrop, kBackdropPicture);
  }
  gGameMode = kModeCareer;
  // In career mode the same menu behaves as part of the career: it keeps the mode, shows the
  // showroom backdrop, and Back returns to state 50, where it was opened, instead of the main
  // menu.
  buildFrom(50, 136);
  EXPECT_EQ(gGameMode, kModeCareer);
  EXPECT_EQ(gUIBackdrop, kBackdropShowroomNew);
  ui().back();
  EXPECT_EQ(ui().requestedState, 50);
  gGameMode = kModeProfiles;
  buildFrom(kStateMainMenu, 136);
  ui().back();
  EXPECT_EQ(ui().requestedState, kStateMainMenu);
}

TEST_F(OptionsScreens, TheProfileMenuRowsOpenTheirScreensByTheProfilesThatExist) {
  // New Profile opens 148 up to 19 profiles and 151 at 20. Load and Delete go to 161 and 171 only
  // when the single profile still has its generated name; with a name of its own, or with a second
  // profile present, they go to the ordinary lists 157 and 170.
  const struct {
    int profiles;
    int generatedName;
    const char* row;
    int state;
  } cases[] = {{19, 0, "New Profile", 148},   {20, 0, "New Profile", 151},    {1, 1, "Load Profile", 161},
               {1, 0, "Load Profile", 157},   {2, 1, "Load Profile", 157},    {1, 1, "Delete Profile", 171},
               {1, 0, "Delete Profile", 170}, {3, 0, "Delete Profile", 170},  {1, 0, "Save Profile", 164},
               {1, 0, "Change Name", 174}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.row) + " with " + std::to_string(c.profiles));
    gRace.profileCount = c.profiles;
    // Fills the records after the first, each with a number one above its index: for three
    // profiles, records 1 and 2 get the numbers 2 and 3. Record 0 stays the bench's own profile,
    // and only its default-name flag is changed.
    for (int i = 1; i < c.profiles; ++i) gRace.initProfileRecord(i + 1, gRace.profiles[i]);
    gRace.profiles[0].nameIsDefault = c.generatedName;
    buildFrom(kStateMainMenu, 136);
    choose(c.row);
    EXPECT_EQ(ui().requestedState, c.state);
    // No fade time from this choice may carry over into the next build.
    ui().fadeTime = 0.0f;
  }
}

TEST_F(OptionsScreens, TheCreditsScrollInTheirBoxWithoutAList) {
  buildFrom(112, 137);
  const CScrollingTextBox& box = ui().infoBox;
  EXPECT_EQ(box.visible, 1);
  EXPECT_EQ(ui().list.visible, 0);
  // The box leaves equal margins on a 640 x 480 screen: 64 + 512 + 64 is 640 across and 80 + 320 +
  // 80 is 480 down.
  EXPECT_EQ(box.getX(), 64);
  EXPECT_EQ(box.getY(), 80);
  EXPECT_EQ(box.getWidth(), 512);
  EXPECT_EQ(box.getHeight(), 320);
  EXPECT_EQ(box.alignment, 1);
  EXPECT_FLOAT_EQ(box.speed, 1.7f);
  EXPECT_STREQ(box.text, creditsText());
  EXPECT_EQ(box.scroll, 0.0f);
  ui().select();
  EXPECT_EQ(ui().requestedState, 112) << "Enter leaves the credits";
}

// The credits are an English text like the others: the box shows the
// loaded language's version.
TEST_F(OptionsScreens, TheCreditsAreShownInTheLoadedLanguage) {
  // The whole credits text is the key of a single table entry. The table has to be in place before
  // the screen is built, because the build puts the text into the box; it goes away again at the
  // end of the test.
  const ScopedMessageTable table(std::vector<SMessagePair>{{creditsText(), "GENERIQUE\n\nMerci d'avoir joue."}});
  buildFrom(112, 137);
  EXPECT_STREQ(ui().infoBox.text, "GENERIQUE\n\nMerci d'avoir joue.");
}

TEST_F(OptionsScreens, RankingsListsTheRaceTracksSortedAndTheSelectedOneBecomesCurrent) {
  // Out of alphabetical order and of mixed types, so both the sorting and the filter show. Types 2
  // and 3 are listed; 4, 5 and 6 are left out, which keeps three of the six tracks.
  const struct {
    const char* name;
    int type;
  } tracks[] = {{"Zeta Run", 2},   {"Arena Hill", 4},    {"Mesa Rally", 3},
                {"Bomb Pit", 5},   {"Delta Mission", 6}, {"Canyon Loop", 2}};
  gRace.trackCount = 6;
  for (int i = 0; i < 6; ++i) {
    // The record is cleared first so no field of an earlier track remains. The file name carries
    // the track's index, which lets a sorted row be traced back: row 2, Zeta Run, holds
    // track0.sit.
    gRace.tracks[i] = STrackInfo{};
    copyText(gRace.tracks[i].displayName, sizeof gRace.tracks[i].displayName, tracks[i].name);
    formatText(gRace.tracks[i].fileName, sizeof gRace.tracks[i].fileName, "track%d.sit", i);
    gRace.tracks[i].raceType = tracks[i].type;
  }
  buildFrom(kStateMainMenu, 111);
  EXPECT_EQ(rowTitles(), (std::vector<std::string>{"Canyon Loop", "Mesa Rally", "Zeta Run"}));
  EXPECT_STREQ(ui().list.getItemData(2), "track0.sit");
  EXPECT_EQ(ui().list.visibleRows, 7);
  EXPECT_EQ(ui().list.font, ui().mainFont);
  const struct {
    // The current track is an index into the track table, not a row: sorted rows 2, 1 and 0 stand
    // for tracks 0, 2 and 5.
    int row, track;
  } picks[] = {{2, 0}, {1, 2}, {0, 5}};
  for (const auto& p : picks) {
    SCOPED_TRACE(p.row);
    ui().list.setSelection(p.row);
    // Moving the selection and drawing a frame is enough to make the track current; Enter is not
    // pressed.
    drawOptionsScreen(ui());
    EXPECT_EQ(gRace.getCurrentTrack(), p.track);
  }
  ui().select();
  EXPECT_EQ(ui().requestedState, 111) << "Enter does nothing";
  ui().back();
  EXPECT_EQ(ui().requestedState, kStateMainMenu);
}

TEST_F(OptionsScreens, TheMemoryLocationListsStayEmptyAndLeadOnOrBack) {
  buildFrom(136, 142);
  EXPECT_EQ(ui().list.getRowCount(), 0);
  EXPECT_EQ(gUIBackdrop, kBackdropCamera);
  EXPECT_EQ(ui().list.font, ui().mainFont);
  ui().select();
  EXPECT_EQ(ui().requestedState, 143) << "row 0 always opens the files";
  EXPECT_EQ(gMemoryUnitRow, 0);
  buildFrom(142, 143);
  EXPECT_EQ(ui().list.getRowCount(), 0);
  ui().select();
  EXPECT_EQ(ui().requestedState, 143) << "Enter on the files does nothing";
  ui().back();
  EXPECT_EQ(ui().requestedState, 142);
  buildFrom(142, 143);
  // Set after the build, this sends Back to state 41 instead of 142. It serves once: Back clears
  // it, so the next visit returns the normal way.
  gMemoryUnitReturn = 1;
  ui().back();
  EXPECT_EQ(ui().requestedState, 41);
  EXPECT_EQ(gMemoryUnitReturn, 0);
  buildFrom(143, 142);
  ui().back();
  EXPECT_EQ(ui().requestedState, 136);
}

// ---------------------------------------------------------------- drawing: value texts

TEST_F(OptionsScreens, GraphicsValueTextsShowEachLevelAndTheNumberOfAnUnlistedOne) {
  buildFrom(112, 119);
  // The extra shadow levels change the wording as well as the range: 0 and 1 read Off (Fastest)
  // and On (Slower) without them, None (Fastest) and Low (Faster) with them. A level with no text
  // is shown as its number, as with 3, -1 and 9. The 9 must stay the last reflection case, because
  // the row check after the loop reads it.
  const struct {
    int* setting;
    int extraShadowLevels;
    int level;
    int item;
    const char* text;
  } cases[] = {
      {&detailLevel, 0, 0, kItemSceneryComplexity, "Low (Fastest)"},
      {&detailLevel, 0, 1, kItemSceneryComplexity, "Medium (Faster)"},
      {&detailLevel, 0, 2, kItemSceneryComplexity, "High (Slower)"},
      {&detailLevel, 0, 3, kItemSceneryComplexity, "3"},
      {&groundShadowFlag, 0, 1, kItemGroundShadows, "On (Slower)"},
      {&groundShadowFlag, 0, 0, kItemGroundShadows, "Off (Faster)"},
      {&airShadowFlag, 0, 0, kItemVehicleShadows, "Off (Fastest)"},
      {&airShadowFlag, 0, 1, kItemVehicleShadows, "On (Slower)"},
      {&airShadowFlag, 0, 2, kItemVehicleShadows, "High (Slower)"},
      {&airShadowFlag, 1, 0, kItemVehicleShadows, "None (Fastest)"},
      {&airShadowFlag, 1, 1, kItemVehicleShadows, "Low (Faster)"},
      {&airShadowFlag, 1, 2, kItemVehicleShadows, "High (Slower)"},
      {&airShadowFlag, 0, -1, kItemVehicleShadows, "-1"},
      {&tireTrackFlag, 0, 1, kItemTireTracks, "On (Slower)"},
      {&tireTrackFlag, 0, 0, kItemTireTracks, "Off (Faster)"},
      {&truckDetailFlag, 0, 1, kItemVehicleDetail, "Auto (Slower)"},
      {&truckDetailFlag, 0, 0, kItemVehicleDetail, "Low (Faster)"},
      {&truckReflectionFlag, 0, 0, kItemTruckReflections, "Off (Fastest)"},
      {&truckReflectionFlag, 0, 1, kItemTruckReflections, "Low (Faster)"},
      {&truckReflectionFlag, 0, 2, kItemTruckReflections, "Medium (Slower)"},
      {&truckReflectionFlag, 0, 3, kItemTruckReflections, "High (Slowest)"},
      {&truckReflectionFlag, 0, 9, kItemTruckReflections, "9"},
      {&lensFlareFlag, 0, 1, kItemSunGlare, "On (Slower)"},
      {&lensFlareFlag, 0, 0, kItemSunGlare, "Off (Faster)"},
      {&smokeEffectFlag, 0, 1, kItemParticleEffects, "On (Slower)"},
      {&smokeEffectFlag, 0, 0, kItemParticleEffects, "Off (Faster)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    gExtraShadowLevelsFlag = c.extraShadowLevels;
    *c.setting = c.level;
    // The screen is built once before the loop, so each text has to come from the draw inside this
    // call and not from the build.
    EXPECT_EQ(value(c.item), c.text);
  }
  EXPECT_EQ(std::string(ui().screenHeading), "Graphics");
  // The rows show what their items hold.
  const int row = rowOf("Truck Reflections");
  // A missing row gives a negative index, so the test must stop here before the rows are indexed
  // with it.
  ASSERT_GE(row, 0);
  EXPECT_STREQ(ui().list.rows[row].name, "9");
}

TEST_F(OptionsScreens, DisplayCameraAndDifficultyValueTextsAndTheCameraTextsStayUntranslated) {
  std::string file, error;
  // The table holds entries for the camera words too. They are there to show that the camera texts
  // stay English even with a translation loaded, while Metric and Rotate are replaced.
  ASSERT_TRUE(formatMessageFile({{"Bumper View", "Pare-chocs"}, {"Bumper", "Pare"}, {"Metric", "Metrique"},
                                 {"Rotate", "Tourne"}},
                                file, error))
      << error;
  sFixture->write("msglist.txt", file);
  // The table stays in memory after loading, so the file can be deleted at once; the entries
  // remain in force until they are freed at the end of the test.
  loadMessageFile(".\\msglist.txt");
  std::remove(sFixture->file("msglist.txt").c_str());

  buildFrom(112, 134);
  gRace.setMyConversionUnits(0, 1);
  gRace.setMyFinder(0, 1);
  gRace.setMyOverlay(0, 0);
  gRace.setMyMap(0, 1);
  gRace.setMyDash(0, 0);
  gMapRotateFlag = 1;
  EXPECT_EQ(value(kItemConversionUnits), "Metrique") << "translated";
  EXPECT_EQ(value(kItemFinder), "On");
  EXPECT_EQ(value(kItemRaceInformation), "Off");
  EXPECT_EQ(value(kItemMap), "On");
  EXPECT_EQ(value(kItemGauges), "Off");
  EXPECT_EQ(value(kItemMapOrientation), "Tourne");
  gRace.setMyConversionUnits(0, 0);
  gMapRotateFlag = 0;
  // English and North Up have no entry in the table, so they are shown unchanged.
  EXPECT_EQ(value(kItemConversionUnits), "English");
  EXPECT_EQ(value(kItemMapOrientation), "North Up");

  buildFrom(112, 135);
  // The view is changed without a rebuild, so the draw has to pick it up. View 4 has no text and
  // appears as its number.
  const struct {
    int view;
    const char* text;
  } views[] = {{0, "Bumper View"}, {1, "Driver View"}, {2, "Chase View"}, {4, "4"}};
  for (const auto& v : views) {
    SCOPED_TRACE(v.text);
    ui().cameraView = v.view;
    EXPECT_EQ(value(kItemDefaultCamera), v.text);
  }
  EXPECT_EQ(value(kItemCamera1), "Bumper");
  EXPECT_EQ(value(kItemCamera2), "Driver");
  EXPECT_EQ(value(kItemCamera3), "Chase");
  ui().chaseDistance = 0.35f;
  EXPECT_EQ(value(kItemChaseDistance), "35%");
  ui().chaseDistance = 0.999f;
  EXPECT_EQ(value(kItemChaseDistance), "99%") << "rounded toward zero";
  EXPECT_EQ(std::string(ui().screenHeading), "Camera Views");

  buildFrom(112, 138);
  // Set after the build and before the draw that writes the slider's label.
  gRace.setMyAIDifficulty(0, 3);
  drawOptionsScreen(ui());
  EXPECT_STREQ(ui().difficultySlider.valueText, "3");
  EXPECT_STREQ(ui().difficultySlider.minText, "EASY");
  EXPECT_STREQ(ui().difficultySlider.maxText, "HARD");
  EXPECT_EQ(std::string(ui().screenHeading), "Difficulty Settings");
  // Frees the translations so that later tests see the English texts again.
  freeMessageFile();
}

TEST_F(OptionsScreens, TheScreenTitlesOfTheOptionsStates) {
  const struct {
    int from, state;
    const char* title;
  } cases[] = {{20, 111, "Rankings"},      {20, 112, "Select Option"},    {112, 113, "Center Display"},
               {112, 114, "Sound"},        {114, 115, "Background Music"}, {114, 116, "Output Device"},
               {114, 117, "Recording Device"}, {114, 118, "Hardware Acceleration"}, {112, 119, "Graphics"},
               {112, 134, "Screen Displays"}, {112, 135, "Camera Views"}, {20, 136, "Profiles (Tester)"},
               {112, 137, "Credits"},      {112, 138, "Difficulty Settings"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    buildFrom(c.from, c.state);
    // Emptied before the draw, so a title left by the previous case cannot pass for this one.
    ui().screenHeading[0] = 0;
    drawOptionsScreen(ui());
    EXPECT_EQ(std::string(ui().screenHeading), c.title);
  }
}

// ---------------------------------------------------------------- the sound screen

// A wave driver that lists no device: only the simulated DirectSound
// drivers are listed.
const SWaveDriver kNoWaveDevices = {
    [](bool) { return 0; },
    [](bool, int, std::string&) { return false; },
    [](int) -> uint32_t { return 0; },
    [](bool, int, int, int, int) -> plat::WaveHandle { return nullptr; },
    [](plat::WaveHandle, plat::WaveHeader*) { return false; },
    [](plat::WaveHandle, plat::WaveHeader*) { return false; },
    [](plat::WaveHandle, plat::WaveHeader*) { return false; },
    [](plat::WaveHandle) { return false; },
    [](plat::WaveHandle) { return false; },
    [](plat::WaveHandle) { return false; },
};

// Three output devices: software (0), hardware mixing (1), hardware 3D (2).
class SoundScreen : public OptionsScreens {
 protected:
  // The output format and the mixing level are saved before anything touches them. The drivers are
  // then replaced before the devices are listed, and a device is opened last, since its index only
  // has a meaning in the simulated list. Device 0, the software one, is what each test starts
  // with.
  void SetUp() override {
    OptionsScreens::SetUp();
    getSoundOutputMode(&savedBits, &savedChannels, &savedRate);
    savedMixing = isHwSoundMixingEnabled();
    setWaveDriver(&kNoWaveDevices);
    plat::ds::setManualMixing(true);
    listDevices("emulated,hw,hw3d:8");
    ASSERT_EQ(getNumSoundDevices(), 3);
    openDevice(0);
  }
  // The device is closed while its drivers are still in place. The list is forgotten after the
  // environment variable is removed, so the next query does not return simulated devices. The
  // saved format goes back last, with no device open, because an open device may report another
  // channel count than the one set.
  void TearDown() override {
    setSoundMute(0);
    closeSoundDevice();
    setWaveDriver(nullptr);
    plat::ds::setManualMixing(false);
    unsetenv("DUNECREST_DSOUND_SIMULATE");
    forgetSoundDeviceLists();
    enableHwSoundMixing(savedMixing);
    setSoundOutputMode(savedBits, savedChannels, savedRate);
    OptionsScreens::TearDown();
  }
  // The device list is cached, so it must be forgotten after the variable is set, or the old
  // devices would still be counted. The selected index is left alone and may then point past the
  // end of a shorter list.
  static void listDevices(const char* description) {
    closeSoundDevice();
    setenv("DUNECREST_DSOUND_SIMULATE", description, 1);
    forgetSoundDeviceLists();
  }
  // Opens a device at its own mixing level, sound stopped and no music playing.
  void openDevice(int index) {
    // The selection and the mixing level are set before the device is opened, and the level comes
    // from the device's own description. Music and sound are stopped afterwards so that, when a
    // test later finds the music on, the screen under test must have started it.
    closeSoundDevice();
    selectSoundDevice(index);
    SoundDeviceInfo info;
    getSoundDeviceInfo(index, &info);
    enableHwSoundMixing(info.hwLevel);
    ASSERT_EQ(openSoundDevice(), 1);
    stopMenuBGM();
    stopSound();
  }
  // The sound screen built coming back from a list.
  void backToSound(int from) {
    // With the music stopped before the build, music playing afterwards means that the return to
    // the sound screen restarted it.
    stopMenuBGM();
    buildFrom(from, 114);
  }

  int savedBits = 16, savedChannels = 2, savedRate = 22050, savedMixing = 0;
};

TEST_F(SoundScreen, TheSoundScreenListsItsRowsWithTheVolumeSliders) {
  // The two sliders have different full scales: channel 0 is shown as a share of 0.2, so 0.1 gives
  // 50, while channel 1 is a share of 1, so 0.25 gives 25.
  setSfxChannelVol(0, 0.1f);
  setSfxChannelVol(1, 0.25f);
  buildFrom(112, 114);
  EXPECT_EQ(rowTitles(), (std::vector<std::string>{"Mute", "Sound Effects", "Background Music", "Sound Mode",
                                                   "Music Format", "Output Rate", "Output Quality", "Output Device",
                                                   "Hardware"}));
  EXPECT_EQ(ui().list.getSelection(), 0);
  EXPECT_EQ(ui().list.font, ui().mainFont);
  EXPECT_FLOAT_EQ(ui().effectsVolumeSlider.value, 50.0f) << "0.1 of 0.2";
  EXPECT_FLOAT_EQ(ui().musicVolumeSlider.value, 25.0f);
  EXPECT_EQ(ui().item(kItemSoundEffects).control, &ui().effectsVolumeSlider);
  EXPECT_EQ(ui().item(kItemBackgroundMusic).control, &ui().musicVolumeSlider);
  drawOptionsScreen(ui());
  // The number is padded to three places, hence the leading space before a two-digit percentage.
  EXPECT_STREQ(ui().effectsVolumeSlider.maxText, " 50%");
  EXPECT_STREQ(ui().musicVolumeSlider.maxText, " 25%");
  // The rows of the device lists come back selected.
  buildFrom(116, 114);
  EXPECT_EQ(rowTitle(ui().list.getSelection()), "Output Device");
  buildFrom(118, 114);
  EXPECT_EQ(rowTitle(ui().list.getSelection()), "Hardware");
}

TEST_F(SoundScreen, MutingStopsTheSoundAndUnmutingRestartsTheMusic) {
  buildFrom(112, 114);
  // The sound has to be running first, or finding it stopped after the choice would prove nothing.
  startSound();
  ASSERT_EQ(isSoundActive(), 1);
  choose("Mute");
  EXPECT_EQ(isSoundMuted(), 1);
  EXPECT_EQ(isSoundActive(), 0);
  EXPECT_FALSE(gSound.isMenuMusicOn());
  EXPECT_EQ(value(kItemMute), "Yes");
  choose("Mute");
  EXPECT_EQ(isSoundMuted(), 0);
  EXPECT_TRUE(gSound.isMenuMusicOn()) << "the menu music started again";
  EXPECT_EQ(isSoundActive(), 1);
  EXPECT_EQ(value(kItemMute), "No");
}

TEST_F(SoundScreen, SoundModeCyclesMonoStereoSurround) {
  // Without a device the format is kept as set (a DirectSound device plays
  // surround from two channels and reports 2).
  closeSoundDevice();
  buildFrom(112, 114);
  setSoundChannels(1);
  // From 1 channel the choices give 2, 3, 1 and 2. The second 2 shows that the cycle goes on after
  // its wrap. Each choice starts the music again, so the sound is stopped before the next one.
  for (int expected : {2, 3, 1, 2}) {
    choose("Sound Mode");
    EXPECT_EQ(getSoundChannels(), expected);
    EXPECT_TRUE(gSound.isMenuMusicOn());
    stopSound();
  }
  setSoundChannels(6);
  choose("Sound Mode");
  EXPECT_EQ(getSoundChannels(), 1) << "any other count goes to mono";
}

// The rate, the quality and the volume labels are formats of the message table.
TEST_F(SoundScreen, TheRateQualityAndVolumeFormatsAreTranslated) {
  // The keys are the formats and not finished texts, so one entry covers every rate or volume. The
  // percentage has two separate formats: the sliders use the padded one, where 0.16 of 0.2 gives
  // 80 with a leading space, and the chase distance uses the one without padding.
  const ScopedMessageTable table(
      std::vector<SMessagePair>{{"%dHz", "%d Hz"}, {"%d-bit", "%d Bit"}, {"%3d%%", "%3d %%"}, {"%d%%", "%d pct"}});
  setSfxChannelVol(0, 0.16f);
  buildFrom(112, 114);
  setSoundHz(22050);
  setSoundBits(16);
  EXPECT_EQ(value(kItemOutputRate), "22050 Hz");
  EXPECT_EQ(value(kItemOutputQuality), "16 Bit");
  drawOptionsScreen(ui());
  EXPECT_STREQ(ui().effectsVolumeSlider.maxText, " 80 %");
  // The camera screen's chase distance.
  buildFrom(112, 135);
  ui().chaseDistance = 0.5f;
  EXPECT_EQ(value(kItemChaseDistance), "50 pct");
}

TEST_F(SoundScreen, OutputRateStepsOnASoftwareDeviceAndStaysAt44100WithHardwareMixing) {
  buildFrom(112, 114);
  // Device 0 mixes in software, so all three rates are open: 11025 goes to 22050, then 44100, then
  // back to 11025.
  setSoundHz(11025);
  for (int expected : {22050, 44100, 11025}) {
    choose("Output Rate");
    EXPECT_EQ(getSoundHz(), expected);
    stopSound();
  }
  setSoundHz(32000);
  EXPECT_EQ(value(kItemOutputRate), "32000Hz");
  choose("Output Rate");
  EXPECT_EQ(getSoundHz(), 11025) << "a rate outside the list steps to the first";
  stopSound();
  setSoundBits(16);
  choose("Output Quality");
  EXPECT_EQ(getSoundBits(), 8);
  stopSound();
  choose("Output Quality");
  EXPECT_EQ(getSoundBits(), 16);

  openDevice(1);
  // A precondition of the checks below: without hardware mixing the rate would go on from 44100 to
  // 11025.
  ASSERT_GE(getHwSoundMixingLevel(), 1);
  buildFrom(112, 114);
  // With hardware mixing the row can only lead up to 44100: 22050 rises to it in one choice, and
  // the second choice leaves it there.
  setSoundHz(22050);
  choose("Output Rate");
  EXPECT_EQ(getSoundHz(), 44100);
  choose("Output Rate");
  EXPECT_EQ(getSoundHz(), 44100);
  stopSound();
  setSoundBits(8);
  choose("Output Quality");
  EXPECT_EQ(getSoundBits(), 16) << "8 bits may rise";
  choose("Output Quality");
  EXPECT_EQ(getSoundBits(), 16) << "16 bits stay";
}

// "Output Quality" restarts the sound and the menu music even where the bits
// cannot change (16 bits mixed in hardware); "Output Rate" only on a change.
TEST_F(SoundScreen, OutputQualityRestartsTheMenuMusicEvenWhenTheBitsStay) {
  openDevice(1);
  ASSERT_GE(getHwSoundMixingLevel(), 1);
  buildFrom(112, 114);
  // Both values are at the point where hardware mixing holds them, 16 bits and 44100 Hz, so
  // neither row can change anything and only the restart tells them apart.
  setSoundBits(16);
  setSoundHz(44100);
  // With the music stopped first, a restart shows as the music on again.
  const auto restartedBy = [this](const char* row) {
    stopMenuBGM();
    choose(row);
    return gSound.menuMusicOn == 1;
  };
  EXPECT_TRUE(restartedBy("Output Quality"));
  EXPECT_EQ(getSoundBits(), 16);
  EXPECT_FALSE(restartedBy("Output Rate")) << "the rate stays at 44100";
  stopSound();
}

TEST_F(SoundScreen, TheSameDeviceChangesNothingAndAnotherReopensWithItsMixing) {
  buildFrom(114, 116);
  ASSERT_EQ(ui().list.getRowCount(), 3);
  // Finding the text at position 0 is a test for the prefix, which leaves the rest of the device's
  // name open. The title is printed if the check fails.
  EXPECT_EQ(rowTitle(1).rfind("DirectSound: ", 0), 0u) << rowTitle(1);
  EXPECT_EQ(ui().list.getSelection(), 0);
  // Back without a choice, then the same device chosen: nothing changes.
  backToSound(116);
  EXPECT_FALSE(gSound.isMenuMusicOn());
  buildFrom(114, 116);
  // The list opens with the current device selected, so Enter here chooses device 0 again.
  ui().select();
  EXPECT_EQ(ui().requestedState, 114);
  backToSound(116);
  EXPECT_EQ(getSelectedSoundDevice(), 0);
  EXPECT_EQ(isSoundDeviceOpen(), 1);
  EXPECT_FALSE(gSound.isMenuMusicOn()) << "the same device: no restart";

  // Another device: reopened at its mixing level, 44100 Hz 16-bit, music restarted.
  setSoundOutputMode(8, 2, 22050);
  buildFrom(114, 116);
  ui().list.setSelection(2);
  ui().select();
  // The checks follow the return to the sound screen, not the choice itself. The format was set to
  // 8 bits at 22050 Hz beforehand, so 16 bits at 44100 Hz must come from the reopening.
  backToSound(116);
  EXPECT_EQ(getSelectedSoundDevice(), 2);
  EXPECT_EQ(isSoundDeviceOpen(), 1);
  EXPECT_EQ(isHwSoundMixingEnabled(), 2);
  EXPECT_GE(getHwSoundMixingLevel(), 1);
  EXPECT_EQ(getSoundHz(), 44100);
  EXPECT_EQ(getSoundBits(), 16);
  EXPECT_TRUE(gSound.isMenuMusicOn());
  EXPECT_EQ(rowTitle(ui().list.getSelection()), "Output Device");
}

TEST_F(SoundScreen, TheHardwareListOffersWhatTheDeviceCanAndAChoiceReopensIt) {
  buildFrom(114, 118);
  EXPECT_EQ(rowTitles(), std::vector<std::string>{"None"}) << "a software device";
  // This device opens at its own mixing level, 2, which is why the third row is the selected one
  // in the list below.
  openDevice(2);
  buildFrom(114, 118);
  EXPECT_EQ(rowTitles(), (std::vector<std::string>{"None", "Mixing", "Mixing and Spatialization"}));
  EXPECT_EQ(ui().list.getSelection(), 2);
  backToSound(118);
  EXPECT_FALSE(gSound.isMenuMusicOn()) << "no choice, no change";
  buildFrom(114, 118);
  ui().list.setSelection(0);
  ui().select();
  backToSound(118);
  // Choosing None on a device that can mix takes both the wanted and the actual level to 0, yet
  // the device is open again and the music restarted.
  EXPECT_EQ(isHwSoundMixingEnabled(), 0);
  EXPECT_EQ(getHwSoundMixingLevel(), 0);
  EXPECT_EQ(isSoundDeviceOpen(), 1);
  EXPECT_TRUE(gSound.isMenuMusicOn());
}

TEST_F(SoundScreen, SoundValueTextsAndNoneForADeviceOutsideTheList) {
  buildFrom(112, 114);
  useRedBookAudio = 1;
  EXPECT_EQ(value(kItemMusicFormat), "CD-Audio");
  choose("Music Format");
  EXPECT_EQ(useRedBookAudio, 0);
  EXPECT_EQ(value(kItemMusicFormat), "Wave");
  // Closed so that the channel counts set below are kept as they are, including 3 and 7.
  closeSoundDevice();
  const struct {
    // The order matters for the last entry: 7 writes no text, so what is read is the Surround
    // Sound left by the 3 before it.
    int channels;
    const char* text;
  } modes[] = {{1, "Mono"}, {2, "Stereo"}, {3, "Surround Sound"}, {7, "Surround Sound"}};
  for (const auto& m : modes) {
    SCOPED_TRACE(m.channels);
    setSoundChannels(m.channels);
    EXPECT_EQ(value(kItemSoundMode), m.text) << "an unknown count leaves the text as it was";
  }
  setSoundOutputMode(8, 2, 22050);
  EXPECT_EQ(value(kItemOutputRate), "22050Hz");
  EXPECT_EQ(value(kItemOutputQuality), "8-bit");
  openDevice(1);
  EXPECT_EQ(value(kItemOutputDevice).rfind("DirectSound: ", 0), 0u);
  // An unknown level is treated differently from an unknown channel count: 5 follows Mixing and
  // Spatialization but reads None, so a text is written for it.
  const struct {
    int level;
    const char* text;
  } mixing[] = {{0, "None"}, {1, "Mixing"}, {2, "Mixing and Spatialization"}, {5, "None"}};
  closeSoundDevice();
  for (const auto& m : mixing) {
    SCOPED_TRACE(m.level);
    enableHwSoundMixing(m.level);
    EXPECT_EQ(value(kItemHardware), m.text);
  }
  EXPECT_EQ(value(kItemRecordingDevice), "None") << "no recording device";
  // The selected device no longer listed.
  listDevices("emulated");
  // Device 1 is still selected, but the only index left in the list is 0, so the value text falls
  // back to None.
  ASSERT_EQ(getNumSoundDevices(), 1);
  EXPECT_EQ(value(kItemOutputDevice), "None");
}

}  // namespace
