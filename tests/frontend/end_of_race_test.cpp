// The truck colour, tyre and vehicle-settings screens, the results and the
// end-of-race menu, and the naming and saving of replays and hot laps
// (states 28 to 47).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/end_of_race.h"
#include "frontend/frontend_support.h"
#include "frontend/state_table.h"
#include "race/category_names.h"
#include "race/hot_lap.h"
#include "sim/parts_catalogue.h"

namespace {

class EndOfRace : public FrontEndBench {
 protected:
  void SetUp() override {
    FrontEndBench::SetUp();
    STruckInfo& t = oneTruckList();
    t.colourCount = 2;
    t.colours[0].rgb[0] = 200.9f;
    t.colours[0].rgb[1] = 100.2f;
    t.colours[0].rgb[2] = 50.7f;
    t.colours[1].rgb[2] = 255.0f;
    gRace.setMyTruck(0, 0);
    gResumeState = kStateMainMenu;
    openMenus();
  }
  void TearDown() override {
    std::error_code ignored;
    for (const char* f : {"replay", "hotlap"}) std::filesystem::remove_all(sFixture->file(f), ignored);
    FrontEndBench::TearDown();
  }
  // A finished race: the local player drove one lap of `lap` seconds.
  static void finishedRace(float lap) {
    gRace.driverCount = 1;
    gRace.drivers[0] = SDriverInfo{};
    gRace.drivers[0].human = 1;
    gRace.drivers[0].localPlayer = 0;
    gRace.drivers[0].bestLap = lap;
    gRace.drivers[0].lapsDone = 1;
  }
  // The name typed into the name field, then Enter.
  void saveAs(const char* name) {
    buildFrom(38, 41);
    for (const char* c = name; *c; ++c) ui().textField.insertChar(*c);
    ui().select();
  }
  bool fileThere(const std::string& path) { return std::filesystem::exists(sFixture->file(path)); }
};

TEST_F(EndOfRace, SwatchesTruncateTheTrucksColoursAndTheChoiceIsPending) {
  const float rgb[3] = {200.9f, 100.2f, 50.7f};
  EXPECT_EQ(swatchColour(rgb), 0xFFC86432u);
  gGameMode = kModeQuickRace;
  ui().shownColor = 1;
  buildFrom(25, 30);
  ASSERT_EQ(ui().list.getRowCount(), 2);
  EXPECT_EQ(ui().list.rows[0].color, 0xFFC86432u);
  EXPECT_EQ(ui().list.rows[1].color, 0xFF0000FFu);
  EXPECT_EQ(ui().list.getSelection(), 1);
  EXPECT_EQ(gUIBackdrop, kBackdropPicture);
  ui().list.setSelection(0);
  ui().select();
  EXPECT_EQ(ui().pendingColor, 0);
  EXPECT_EQ(ui().requestedState, 25);
}

TEST_F(EndOfRace, TyreScreenShowsTheFourCutsAndSetsTheProfile) {
  gRace.profiles[0].tireCut = 2;
  buildFrom(32, 31);
  ASSERT_EQ(ui().list.getRowCount(), 4);
  EXPECT_EQ(rowTitle(3), tireCutDisplayName(3));
  EXPECT_EQ(ui().list.getSelection(), 2);
  ui().list.setSelection(3);
  ui().select();
  EXPECT_EQ(gRace.profiles[0].tireCut, 3);
  EXPECT_EQ(ui().requestedState, 32);
}

TEST_F(EndOfRace, VehicleSettingsGreyWhatTheTruckLacksAndDefaultsAreTheMiddle) {
  gGameMode = kModeQuickRace;
  buildFrom(25, 32);
  EXPECT_EQ(rowTitles(), (std::vector<std::string>{"Load Settings", "Save Settings", "Accept Settings", "Tire Type",
                                                   "Transmission", "Suspension", "Axle Ratio", "Brake Balance",
                                                   "Torque Split", "Handling Balance", "Default Settings"}));
  EXPECT_EQ(ui().list.getSelection(), 3);
  EXPECT_EQ(ui().list.titleColumnX, 360);
  // No race parts on the truck: the four settings are grey; handling never is.
  for (int row = 5; row <= 8; ++row) {
    SCOPED_TRACE(row);
    EXPECT_FALSE(ui().list.rows[row].isEnabled());
  }
  EXPECT_TRUE(ui().list.rows[9].isEnabled());
  EXPECT_EQ(ui().springsSlider.locked, 1) << "its slider grey";
  EXPECT_EQ(ui().handlingSlider.locked, 0);

  gRace.profiles[0].springs = 0.1f;
  gRace.profiles[0].tireCut = 3;
  gRace.profiles[0].autoShift = 0;
  choose("Default Settings");
  EXPECT_EQ(gRace.profiles[0].tireCut, 1);
  EXPECT_EQ(gRace.profiles[0].autoShift, 1);
  for (CSlider3D* s : {&ui().springsSlider, &ui().axleRatioSlider, &ui().brakeBalanceSlider, &ui().torqueSplitSlider,
                       &ui().handlingSlider})
    EXPECT_NEAR(s->value, (s->maximum - s->minimum) / 2.0f, 0.001f);
  frameVehicleSettings(ui());
  EXPECT_NEAR(gRace.profiles[0].handling, 0.5f, 0.001f);
  EXPECT_NEAR(gRace.profiles[0].springs, 0.1f, 0.001f) << "a missing part's setting is not stored";

  choose("Transmission");
  EXPECT_EQ(gRace.profiles[0].autoShift, 0);
  buildFrom(193, 32);
  EXPECT_EQ(ui().list.getSelection(), 0);
  buildFrom(197, 32);
  EXPECT_EQ(ui().list.getSelection(), 1);
}

// On the screen: a setting whose part the truck lacks has its slider drawn
// grey, without the blue bar and knob that the handling balance (which needs
// no part) keeps; the grey goes once another screen has shown.
TEST_F(EndOfRace, ASliderWhosePartIsMissingIsDrawnGrey) {
  const SColour blue = colourFromRgb(0x0000C0), grey = colourFromRgb(0x606060);
  // The pixels of each colour along a slider's bar.
  const auto barPixels = [](const SPicture& p, const CSlider3D& s, SColour colour) {
    const int yc = s.getY() + s.getHeight() / 2;
    return countNearColour(p, s.getX(), yc - 2, s.getX() + s.getWidth(), yc + 2, colour, 8);
  };
  // Through the software renderer, whose frame can be read back.
  stopScreen();
  ASSERT_NO_FATAL_FAILURE(startScreen(640, 480, nullptr));
  oneTruckList();
  gRace.setMyTruck(0, 0);
  gResumeState = kStateMainMenu;
  ASSERT_NO_FATAL_FAILURE(openMenus());
  gGameMode = kModeQuickRace;
  buildFrom(25, 32);
  frame();
  frame();
  const SPicture p = drawnPicture();
  EXPECT_EQ(barPixels(p, ui().springsSlider, blue), 0) << "no blue bar or knob on Suspension";
  EXPECT_GT(barPixels(p, ui().springsSlider, grey), 50) << "a grey bar";
  EXPECT_GT(barPixels(p, ui().handlingSlider, blue), 50) << "Handling Balance keeps its blue bar";
  EXPECT_EQ(barPixels(p, ui().handlingSlider, grey), 0);

  buildFrom(32, 25);
  frame();
  EXPECT_EQ(ui().springsSlider.locked, 0) << "the grey goes with the screen";
}

TEST_F(EndOfRace, TheEndOfRaceMenuRowsFollowTheMode) {
  gGameMode = kModeQuickRace;
  buildFrom(37, 38);
  EXPECT_EQ(rowTitles(), (std::vector<std::string>{"Race Again", "Player Statistics", "Best Lap Times", "View Replay",
                                                   "Save Replay", "Exit"}));
  EXPECT_EQ(ui().resultsShown, 1);
  EXPECT_EQ(ui().list.yOffset, 115);
  gGameMode = kModeTimeAttack;
  buildFrom(37, 38);
  EXPECT_EQ(rowTitle(3), "View Hot Lap");
  EXPECT_EQ(rowTitle(4), "Save Hot Lap");
}

// The end-of-race menu names no font of its own, so it keeps the small one
// that every screen starts with; the screens around it name the main one.
TEST_F(EndOfRace, TheEndOfRaceMenuKeepsTheSmallFont) {
  ASSERT_NE(ui().smallFont, ui().mainFont);
  for (int mode : {kModeQuickRace, kModeTimeAttack, kModeCareer}) {
    SCOPED_TRACE(mode);
    gGameMode = mode;
    gCareerContext = 0;
    buildFrom(37, 38);
    EXPECT_EQ(ui().list.font, ui().smallFont);
  }
  gGameMode = kModeQuickRace;
  buildFrom(38, 31);
  EXPECT_EQ(ui().list.font, ui().mainFont) << "the tyre screen names the main font";
}

TEST_F(EndOfRace, TheEndOfRaceMenuSelectionFollowsThePreviousScreen) {
  gGameMode = kModeQuickRace;
  EXPECT_EQ(gFreshUI, 1) << "set by the new menu object";
  buildFrom(37, 38);
  EXPECT_EQ(ui().list.getSelection(), 0) << "fresh menus start on the first row";
  EXPECT_EQ(gFreshUI, 0) << "and consume the flag";
  const struct {
    int from, row;
  } cases[] = {{37, 1}, {39, 3}, {40, 3}, {36, 1}, {47, 2}, {41, 4}, {44, 4}, {46, 4}, {35, 4}, {165, 4}, {20, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    buildFrom(c.from, 38);
    EXPECT_EQ(ui().list.getSelection(), c.row);
  }
  gGameMode = kModeTimeAttack;
  buildFrom(35, 38);
  EXPECT_EQ(ui().list.getSelection(), 5) << "row 6 clamped to the last row";
  // Rebuilt after viewing the replay: the view row, and the resume state moves on.
  gGameMode = kModeQuickRace;
  gResumeState = 38;
  buildFrom(20, 38);
  EXPECT_EQ(ui().list.getSelection(), 3);
  EXPECT_EQ(gResumeState, 36);
}

TEST_F(EndOfRace, TheEndOfRaceChoicesLeadOn) {
  gGameMode = kModeQuickRace;
  gLapCountChoice = 4;
  gComputerDriverChoice = 2;
  const struct {
    const char* row;
    int state;
  } cases[] = {{"Race Again", 25}, {"Player Statistics", 37}, {"Best Lap Times", 47},
               {"View Replay", 39}, {"Save Replay", 41},      {"Exit", 21}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    buildFrom(37, 38);
    gComputerDrivers = 0;
    choose(c.row);
    EXPECT_EQ(ui().requestedState, c.state);
  }
  EXPECT_EQ(gComputerDrivers, 2) << "Exit restores the race set-up's choices";
  EXPECT_EQ(gRace.getLapCount(), 4);
  EXPECT_EQ(gResumeState, 21);
}

// Whether there is a new hot lap is the hot-lap recorder's flag (set when a
// completed lap beat the ghost's best time), not the results' best lap: the
// menu offers what viewing can play and saving can write.
TEST_F(EndOfRace, ATimeAttackWithoutANewHotLapHasNothingToViewOrSave) {
  gGameMode = kModeTimeAttack;
  gRace.driverCount = 0;
  gHotLap.newBest = 0;
  buildFrom(37, 38);
  choose("View Hot Lap");
  EXPECT_EQ(ui().requestedState, 40);
  choose("Save Hot Lap");
  EXPECT_EQ(ui().requestedState, 43);
  buildFrom(38, 43);
  EXPECT_NE(std::string(ui().list.headerText).find("you need to finish one lap"), std::string::npos);

  // A best lap in the results that the recorder did not take (a 61 s lap
  // against a ghost of 60 s) is no new hot lap.
  gHotLapGhostRace = 1;
  gHotLap.header.time = 60.0f;
  finishedRace(61.0f);
  buildFrom(37, 38);
  choose("View Hot Lap");
  EXPECT_EQ(ui().requestedState, 40);
  // The recorder's flag set: a new hot lap, also with no lap in the results.
  gRace.driverCount = 0;
  gHotLap.newBest = 1;
  buildFrom(37, 38);
  choose("View Hot Lap");
  EXPECT_EQ(ui().requestedState, 39);
  choose("Save Hot Lap");
  EXPECT_EQ(ui().requestedState, 41);
  gHotLap.newBest = 0;
  gHotLapGhostRace = 0;
  gHotLap.header.time = 0.0f;
}

TEST_F(EndOfRace, TheNameFieldRefusesPathCharactersAndHoldsSixteen) {
  buildFrom(38, 41);
  CTextField3D& field = ui().textField;
  EXPECT_EQ(ui().nameEntryActive, 1);
  EXPECT_TRUE(field.visible);
  for (char c : std::string("/\\:*?\"<>|;,")) EXPECT_FALSE(field.isCharAllowed(uint8_t(c))) << c;
  for (int c : {32, int('a'), int('Z'), int('.'), 255}) EXPECT_TRUE(field.isCharAllowed(c)) << c;
  for (int i = 0; i < 20; ++i) field.insertChar('a');
  EXPECT_EQ(std::strlen(field.getFieldText()), 16u);
  ui().textField.setText("");
  ui().requestedState = 41;
  ui().select();
  EXPECT_EQ(ui().requestedState, 41) << "an empty name is ignored";
}

TEST_F(EndOfRace, ANameIsSavedInTheModesFolderWithItsExtension) {
  // A replay's body begins with its scene ("demoLevel"), a hot lap's with
  // its situation and best time: the recorder writes the one, the ghost the
  // other.
  const struct {
    int mode;
    const char* file;
    const char* message;
    const char* body;
  } cases[] = {{kModeQuickRace, "replay/x.rpl", "You just saved x.rpl", "demoLevel\n"},
               {kModeCareer, "replay/y.rpl", "You just saved y.rpl", "demoLevel\n"},
               {kModeTimeAttack, "hotlap/z.hot", "You just saved z.hot", "situation\n"}};
  gHotLap.newBest = 1;  // the time attack captured a best lap
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    gGameMode = c.mode;
    const std::string name(1, c.file[7]);
    saveAs(name.c_str());
    EXPECT_EQ(ui().requestedState, 45);
    ASSERT_TRUE(fileThere(c.file));
    const std::string text = sFixture->read(c.file);
    const size_t laps = text.find("\nnumberOfLaps\n");
    ASSERT_NE(laps, std::string::npos) << text.substr(0, 200);
    const size_t body = text.find('\n', laps + 14) + 1;  // after the header's last value
    EXPECT_EQ(text.compare(body, std::strlen(c.body), c.body), 0) << text.substr(0, 300);
    buildFrom(41, 45);
    EXPECT_STREQ(ui().list.headerText, c.message);
    ui().select();
    EXPECT_EQ(ui().requestedState, 38);
  }
  gHotLap.newBest = 0;
}

TEST_F(EndOfRace, SavingOverAFileAsksFirstWithNoSelected) {
  gGameMode = kModeQuickRace;
  saveAs("x");
  ASSERT_TRUE(fileThere("replay/x.rpl"));
  std::filesystem::resize_file(sFixture->file("replay/x.rpl"), 1);
  saveAs("x");
  EXPECT_EQ(ui().requestedState, 46);
  EXPECT_STREQ(gSaveFileName, "x.rpl");
  buildFrom(41, 46);
  EXPECT_EQ(rowTitles(), (std::vector<std::string>{"Yes", "No"}));
  EXPECT_EQ(ui().list.getSelection(), 1);
  EXPECT_NE(std::string(ui().list.headerText).find("x.rpl already exists"), std::string::npos);
  ui().select();
  EXPECT_EQ(ui().requestedState, 41) << "No: back to the name";
  EXPECT_EQ(std::filesystem::file_size(sFixture->file("replay/x.rpl")), 1u) << "the old file is kept";
  buildFrom(41, 46);
  ui().list.setSelection(0);
  ui().select();
  EXPECT_EQ(ui().requestedState, 45);
  EXPECT_EQ(ui().overwriteConfirmed, 0);
  EXPECT_GT(std::filesystem::file_size(sFixture->file("replay/x.rpl")), 1u) << "replaced";
}

TEST_F(EndOfRace, AFailedSaveSaysSoInsteadOfReportingSuccess) {
  gHotLap.newBest = 1;
  gGameMode = kModeTimeAttack;
  sFixture->write("hotlap", "a file where the folder belongs");
  saveAs("x");
  EXPECT_EQ(ui().requestedState, 44);
  buildFrom(41, 44);
  EXPECT_STREQ(ui().list.headerText, "Unable to save hot lap.");
  gGameMode = kModeQuickRace;
  sFixture->write("replay", "a file where the folder belongs");
  saveAs("x");
  EXPECT_EQ(ui().requestedState, 44);
  buildFrom(41, 44);
  EXPECT_STREQ(ui().list.headerText, "Unable to save replay.");
  gHotLap.newBest = 0;
}

TEST_F(EndOfRace, ResultsAndStatisticsWithoutACareerHaveNoList) {
  gGameMode = kModeQuickRace;
  buildFrom(20, 37);
  EXPECT_FALSE(ui().list.visible);
  EXPECT_EQ(gUIBackdrop, kBackdropScene);
  ui().select();
  EXPECT_EQ(ui().requestedState, 38) << "Enter on the results opens the end-of-race menu";
  EXPECT_EQ(ui().resultsShown, 1);
  buildFrom(38, 36);
  EXPECT_FALSE(ui().list.visible);
  ui().select();
  EXPECT_EQ(ui().requestedState, 38);
}

}  // namespace
