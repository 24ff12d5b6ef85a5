// The drawing of the file-like screens (states 142 to 199): titles,
// prompts and the set-up lines of "Save Settings"; the texts are recorded
// by fonts that draw nothing (10 pixels a character).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "frontend/frontend_support.h"
#include "frontend/profile_screens.h"
#include "frontend/race_screen_draw.h"
#include "sim/parts_catalogue.h"
#include "support/scoped_message_table.h"
#include "ui/font_fixture.h"

namespace {

// Bench for screens that are drawn but not built. The main font records titles, labels and values,
// the small font the prompts, and a test reads back the text, place and colour of what was drawn.
class FileScreenDraw : public FrontEndBench {
 protected:
  // The recorders go in after openMenus, because they attach to the fonts of the open menus.
  void SetUp() override {
    FrontEndBench::SetUp();
    gResumeState = kStateMainMenu;
    openMenus();
    // Each font owns its recorder.
    queue = new RecordingQueue;
    smallQueue = new RecordingQueue;
    ui().mainFont->setDelegate(queue);
    ui().smallFont->setDelegate(smallQueue);
    // Sends both fonts' drawing to the recorders instead of the screen.
    for (CBitFont* font : {ui().mainFont, ui().smallFont}) font->useDelegate = 1;
  }
  void TearDown() override {
    // The menus may be gone by now, and their fonts with them, so they are checked first. The
    // fonts let go of the recorders before the base class closes down.
    if (gSingleUI)
      for (CBitFont* font : {ui().mainFont, ui().smallFont}) {
        font->useDelegate = 0;
        font->setDelegate(nullptr);
      }
    FrontEndBench::TearDown();
  }
  // The state's drawing alone, at that state.
  void drawState(int state) {
    // Both records and the heading are emptied first, so that what a test reads comes from this
    // one drawing. Without flushText the texts would still be waiting and the recorders empty.
    gCurrentState = state;
    queue->drawn.clear();
    smallQueue->drawn.clear();
    ui().screenHeading[0] = 0;
    drawFileScreen(ui());
    ui().flushText();
  }
  // The prompt: what the small font drew.
  std::string joinedText() const {
    std::string all;
    // Every recorded piece is followed by a space, which joins a wrapped prompt back into one line
    // and explains the trailing space in the expected texts.
    for (const RecordingQueue::Drawn& d : shown(*smallQueue)) all += d.text + " ";
    return all;
  }
  // Finds the first piece with exactly this text, skipping the black shadow drawn along with it;
  // null when there is none. The pointer holds only until the next drawState clears the record.
  const RecordingQueue::Drawn* drawn(const std::string& text) const {
    for (const RecordingQueue::Drawn& d : queue->drawn)
      if (d.text == text && (d.colour & 0xFFFFFF) != 0) return &d;
    return nullptr;
  }
  // What the main font drew, without the drop shadows.
  std::vector<std::string> texts() const {
    std::vector<std::string> all;
    for (const RecordingQueue::Drawn& d : shown(*queue)) all.push_back(d.text);
    return all;
  }
  static std::vector<RecordingQueue::Drawn> shown(const RecordingQueue& q) {
    // Copies, so the result stays valid after another drawing.
    std::vector<RecordingQueue::Drawn> out;
    for (const RecordingQueue::Drawn& d : q.drawn)
      if ((d.colour & 0xFFFFFF) != 0) out.push_back(d);
    return out;
  }
  RecordingQueue* queue = nullptr;       // owned by the main font
  RecordingQueue* smallQueue = nullptr;  // owned by the small font
};

TEST_F(FileScreenDraw, EveryStateHasItsTitle) {
  // An empty title means that the state's drawing leaves the heading alone.
  const struct {
    int state;
    const char* title;
  } cases[] = {{142, "Select File Location"}, {143, "Delete File"},        {144, "Delete Profile"},
               {146, "Delete Error"},         {147, "Delete File"},        {149, "New Profile"},
               {152, "Select Save Location"}, {153, "Save New Profile"},   {155, "Save Profile"},
               {158, ""},                     {159, "Load Profile"},       {162, "Load Profile"},
               {164, "Save Profile"},         {165, "Save Error"},         {167, "Select Save Location"},
               {169, "Save Profile"},         {172, "Delete Profile"},     {175, "Rename Current Profile"},
               {176, ""},                     {178, "Select Hot Lap"},     {179, "Select Mode"},
               {181, "Select Hot Lap"},       {183, ""},                   {185, "Hot Lap File Location"},
               {187, "Select Hot Lap"},       {189, ""},                   {192, "Load Settings"},
               {193, "Garage"},               {194, ""},                   {196, "Save Settings"},
               {198, "Garage"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    drawState(c.state);
    EXPECT_STREQ(ui().screenHeading, c.title);
  }
}

TEST_F(FileScreenDraw, TheNewProfilePromptTellsAFreshInstallApart) {
  gRace.initProfileRecord(1, gRace.profiles[0]);  // the generated "Player 1", the only profile
  drawState(148);
  EXPECT_EQ(joinedText(), "There are no profiles present, please enter the name of your profile: ");
  const std::vector<RecordingQueue::Drawn> prompt = shown(*smallQueue);
  ASSERT_FALSE(prompt.empty());
  EXPECT_EQ(prompt.front().y, 80);
  // The name and the default flag change together, turning the generated profile into one the
  // player has named; the prompt then no longer speaks of missing profiles.
  std::strcpy(gRace.profiles[0].name, "Ann");
  gRace.profiles[0].nameIsDefault = 0;
  drawState(148);
  EXPECT_EQ(joinedText(), "Enter the name of the new profile: ");
  drawState(174);
  EXPECT_EQ(joinedText(), "Enter the new name for the current profile: ");
  drawState(192);
  EXPECT_NE(joinedText().find("Select the filename of the garage settings"), std::string::npos);
  // Checks the prompt of state 192, the last one drawn.
  for (const RecordingQueue::Drawn& d : shown(*smallQueue)) EXPECT_EQ(d.x, 256) << "left-aligned from 256";
}

TEST_F(FileScreenDraw, SaveSettingsListsOnlyWhatTheTruckCarries) {
  SProfile& p = gRace.currentProfile(0);
  // Cut 3 reads "Studded" and an autoShift of 0 reads "Manual".
  p.tireCut = 3;
  p.autoShift = 0;
  // The slider's value is shown without decimals, hence "65".
  ui().handlingSlider.setValue(65.0f);
  drawState(196);
  // No race part: tyre, transmission and handling balance only.
  EXPECT_EQ(joinedText(), "Enter the filename for the garage settings to save: ");
  EXPECT_EQ(texts(), (std::vector<std::string>{"Tire Type", "Studded", "Transmission", "Manual", "Handling Balance",
                                             "65"}));
  const RecordingQueue::Drawn* label = drawn("Tire Type");
  const RecordingQueue::Drawn* value = drawn("Studded");
  ASSERT_TRUE(label && value);
  EXPECT_EQ(label->x, 180);
  EXPECT_EQ(label->y, 192);
  EXPECT_EQ(label->colour & 0xFFFFFF, 0x7098FEu) << "header blue";
  EXPECT_EQ(value->x, 380);
  EXPECT_EQ(value->colour & 0xFFFFFF, 0xFFFFFFu);
  // The set-up lines are one list row apart, starting at 192.
  EXPECT_EQ(drawn("Transmission")->y, 192 + ui().list.rowHeight);
  // A tyre cut no screen offers shows its number rather than stopping the game.
  p.tireCut = 9;
  p.autoShift = 5;
  drawState(196);
  EXPECT_NE(drawn("9"), nullptr);
  EXPECT_NE(drawn("Automatic"), nullptr);
}

// The tyre cut's name is shown whole, however long its translation.
TEST_F(FileScreenDraw, SaveSettingsShowsTheTyreCutsWholeTranslatedName) {
  const char* const kLong = "Tiefes Profil fuer schweres Gelaende 123";  // 40 characters
  // Translates this one text for as long as the object lives.
  const ScopedMessageTable table(std::vector<SMessagePair>{{"Deep Cut", kLong}});
  // Cut 2 is "Deep Cut", the text the table above replaces.
  gRace.currentProfile(0).tireCut = 2;
  drawState(196);
  const RecordingQueue::Drawn* value = drawn(kLong);
  ASSERT_NE(value, nullptr) << "the whole translation";
  EXPECT_EQ(value->x, 380);
  EXPECT_EQ(value->y, 192);
}

// The save screens' prompt keeps a long translation whole before it is
// wrapped (the small font draws each wrapped line).
TEST_F(FileScreenDraw, TheSavePromptKeepsALongTranslationWhole) {
  // Puts the end of the prompt far out: 130 letters, a space, "replay" and " END" make 141
  // characters, so a copy cut short on the way would lose the words looked for below.
  const std::string filler(130, 'w');
  const ScopedMessageTable table(
      std::vector<SMessagePair>{{"Enter the filename of the %s to save:", filler + " %s END"}});
  const int savedMode = gGameMode;
  for (const auto& [mode, kind] : {std::pair{kModeQuickRace, "replay"}, std::pair{kModeTimeAttack, "hot lap"}}) {
    SCOPED_TRACE(kind);
    gGameMode = mode;
    // Drawn by hand and not through drawState, because this state belongs to drawSaveScreen and
    // not to drawFileScreen.
    gCurrentState = 41;
    smallQueue->drawn.clear();
    drawSaveScreen(ui());
    ui().flushText();
    // The kind followed by END shows that the inserted word and the very end of the translation
    // both survived.
    EXPECT_NE(joinedText().find(std::string(kind) + " END"), std::string::npos) << joinedText();
  }
  // The mode is a global and goes back to what it was.
  gGameMode = savedMode;
}

TEST_F(FileScreenDraw, SaveSettingsWithEveryRacePartListsAllSeven) {
  // A catalogue of the four race parts, all stock parts of the player's truck.
  const int savedParts = gPartsCatalogue.partCount;
  const char* codes[] = {"RaceSprings", "Racegearbox", "BrakeBiasController", "RaceTransferCase"};
  gPartsCatalogue.partCount = 4;
  // The set-up lines depend on these codes, so the rest of each part's record does not matter
  // here.
  for (int i = 0; i < 4; ++i) std::strcpy(gPartsCatalogue.parts[i].code, codes[i]);
  gRace.truckCount = 1;
  gRace.trucks[0] = STruckInfo{};
  std::strcpy(gRace.trucks[0].fileName, "ram.trk");
  gRace.trucks[0].colourCount = 1;
  // The parts count as fitted because they come with the truck; none is bought or installed by the
  // test.
  gRace.trucks[0].stockPartCount = 4;
  for (int i = 0; i < 4; ++i) gRace.trucks[0].stockParts[i] = i;
  gRace.setMyTruck(0, 0);
  gRace.currentProfile(0).tireCut = 0;
  gRace.currentProfile(0).autoShift = 1;
  // Every slider gets a different value, so a line that read the wrong one would show.
  ui().springsSlider.setValue(40.0f);
  ui().axleRatioSlider.setValue(55.0f);
  ui().brakeBalanceSlider.setValue(30.0f);
  ui().torqueSplitSlider.setValue(25.0f);
  ui().handlingSlider.setValue(60.0f);
  drawState(196);
  // The two splits show both shares, the slider's value second: a brake balance of 30 gives 70/30
  // and a torque split of 25 gives 75/25.
  EXPECT_EQ(texts(), (std::vector<std::string>{"Tire Type", "Shallow Cut", "Transmission", "Automatic", "Suspension",
                                               "40", "Axle Ratio", "55", "Brake Balance", "70/30", "Torque Split",
                                               "75/25", "Handling Balance", "60"}));
  // The seventh line, so six rows below the first.
  EXPECT_EQ(drawn("Handling Balance")->y, 192 + 6 * ui().list.rowHeight);
  gPartsCatalogue.partCount = savedParts;
}

}  // namespace
