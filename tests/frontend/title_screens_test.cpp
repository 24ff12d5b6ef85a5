// The title, the main menu, the exit question and the replay list, and the
// frame's choices that do not need pixels: the backdrop picture of each game
// mode and state, the headings, the money of the career line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "foundation/config/settings.h"
#include "frontend/frontend_support.h"
#include "support/scoped_message_table.h"
#include "ui/font_fixture.h"

namespace {

// Adds no state of its own before opening the menus, so a test begins on the title and has to
// press Enter to reach the main menu.
class MenuScreens : public FrontEndBench {
 protected:
  void SetUp() override {
    FrontEndBench::SetUp();
    openMenus();
  }
};

TEST_F(MenuScreens, TheTitleAsksForEnterAndLeadsToTheMainMenu) {
  ASSERT_EQ(gCurrentState, kStateTitle);
  EXPECT_EQ(gGameMode, kModeMainMenu);
  EXPECT_EQ(ui().list.getRowCount(), 1);
  EXPECT_EQ(rowTitle(0), "Press ENTER");
  EXPECT_EQ(ui().list.placement, 2);
  EXPECT_EQ(ui().list.yOffset, -48);
  EXPECT_EQ(ui().list.titleAlignment, 1);
  pressAndSettle(kScanEnter);
  EXPECT_EQ(gCurrentState, kStateMainMenu);
  pressAndSettle(kScanEsc);
  EXPECT_EQ(gCurrentState, kStateExitQuestion) << "Esc on the main menu asks the exit question";
}

// The row numbers fixed here are used as bare numbers by the tests below: 3 is Career, 4
// Multiplayer, 5 Replay and 9 Exit. A new entry in the middle shifts them all.
TEST_F(MenuScreens, TheMainMenuListsTheModesInOrder) {
  pressAndSettle(kScanEnter);
  ASSERT_EQ(gCurrentState, kStateMainMenu);
  const char* order[] = {"Quick Race", "Time Attack", "Free Roam", "Career",  "Multiplayer",
                         "Replay",     "Rankings",    "Profiles",  "Options", "Exit"};
  ASSERT_EQ(ui().list.getRowCount(), 10);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(rowTitle(i), order[i]);
  EXPECT_EQ(ui().list.placement, 4);
  EXPECT_EQ(ui().list.rowSpacing, 6);
  EXPECT_EQ(ui().list.visibleRows, 10);
  EXPECT_EQ(ui().list.getX(), 32);
  EXPECT_EQ(ui().list.getY(), 80);
}

// Row 5 leads to the no-replays message because no replay file exists while this test runs; with
// readable files the same row opens the list instead.
TEST_F(MenuScreens, EachMainMenuChoiceAsksForItsState) {
  const struct {
    int row;
    int state;
  } cases[] = {{0, 21}, {1, 179}, {2, 190}, {3, 48}, {4, kStateMultiplayer}, {5, kStateNoReplays},
               {6, 111}, {7, 136}, {8, 112}, {9, kStateExitQuestion}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    // The menu is built afresh for each row, so a request left by the previous row cannot be
    // mistaken for this one's.
    buildFrom(kStateTitle, kStateMainMenu);
    ui().list.setSelection(c.row);
    gReturnedFromMultiplayer = 0;
    ui().select();
    EXPECT_EQ(ui().requestedState, c.state);
    // Cleared so that no fade left from this selection carries over into the next row.
    ui().fadeTime = 0.0f;
  }
  // Career: the menus come back in the career menu, with its music.
  buildFrom(kStateTitle, kStateMainMenu);
  ui().list.setSelection(3);
  ui().select();
  EXPECT_EQ(gResumeState, 48);
  EXPECT_EQ(gResumeBackdrop, kBackdropScene);
  EXPECT_STREQ(gSound.menuMusic(), "ui-3.wav");
  // Multiplayer: the main menu preselects it when the menus come back.
  buildFrom(kStateTitle, kStateMainMenu);
  // Selecting the row raises the flag; the next build of the main menu uses it to preselect row 4
  // and then lowers it, as the preselection test checks.
  ui().list.setSelection(4);
  ui().select();
  EXPECT_EQ(gReturnedFromMultiplayer, 1);
}

// Kept outside the test because the hook lambda captures nothing and so could not reach a local
// counter.
int gPlayersWritten = 0;

// The row follows from the state left, but a raised multiplayer flag wins: leaving 20 gives row 3
// without it and row 4 with it, and leaving 15 gives 5 or 4. The settings are written only on the
// way back from profiles (136) and options (112).
TEST_F(MenuScreens, TheMainMenuPreselectsByWhereItCameFrom) {
  SSettingsHooks hooks;
  hooks.writePlayers = [](CIniFile&) { ++gPlayersWritten; };
  setSettingsHooks(hooks);
  struct Case {
    int from;
    int mode;
    int returned;
    int row;
    int writes;
  } cases[] = {
      {21, kModeQuickRace, 0, 0, 0},  {21, kModeTimeAttack, 0, 0, 0}, {190, kModeFreeRoam, 0, 2, 0},
      {179, kModeTimeAttack, 0, 1, 0}, {48, kModeCareer, 0, 3, 0},     {49, kModeCareer, 0, 3, 0},
      {20, kModeMainMenu, 0, 3, 0},   {20, kModeMainMenu, 1, 4, 0},   {15, kModeReplays, 0, 5, 0},
      {16, kModeMainMenu, 0, 5, 0},   {111, kModeRankings, 0, 6, 0},  {136, kModeProfiles, 0, 7, 1},
      {112, kModeOptions, 0, 8, 1},   {9, kModeMainMenu, 0, 9, 0},    {10, kModeMainMenu, 0, 0, 0},
      {15, kModeReplays, 1, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "from " << c.from << " mode " << c.mode << " returned " << c.returned);
    // The mode must be set before the build, which replaces it with kModeMainMenu. The counter is
    // also reset each time, so that writes holds the number for one build, not a running total.
    gGameMode = c.mode;
    gReturnedFromMultiplayer = c.returned;
    gPlayersWritten = 0;
    buildFrom(c.from, kStateMainMenu);
    EXPECT_EQ(ui().list.selection, c.row);
    EXPECT_EQ(gPlayersWritten, c.writes) << "the settings file is written";
    EXPECT_EQ(gGameMode, kModeMainMenu);
    if (c.returned && c.row == 4) {
      EXPECT_EQ(gReturnedFromMultiplayer, 0) << "only once";
    }
  }
  // Puts empty hooks back, so that later tests do not run the counting lambda when settings are
  // written.
  setSettingsHooks(SSettingsHooks{});
}

// Truck type 1 survives the main menu only if the profile owns a career truck: with careerCount 0
// it becomes 0, with careerCount 1 it stays.
TEST_F(MenuScreens, WithoutCareerTrucksTheMainMenuPutsThePlayerInAStockTruck) {
  gRace.profiles[0].truckType = 1;
  gRace.profiles[0].careerCount = 0;
  buildFrom(kStateTitle, kStateMainMenu);
  EXPECT_EQ(gRace.profiles[0].truckType, 0);
  // Set again because the first build has just changed it to 0; otherwise the second check could
  // not show that the type is kept.
  gRace.profiles[0].truckType = 1;
  gRace.profiles[0].careerCount = 1;
  buildFrom(kStateTitle, kStateMainMenu);
  EXPECT_EQ(gRace.profiles[0].truckType, 1);
}

// Yes is preselected, so Enter alone leaves and No needs one step down first. After No the main
// menu stands on row 9, so another Enter asks the question again.
TEST_F(MenuScreens, TheExitQuestionLeavesOnYesAndPreselectsExitOnNo) {
  pressAndSettle(kScanEnter);
  pressAndSettle(kScanEsc);
  ASSERT_EQ(gCurrentState, kStateExitQuestion);
  EXPECT_STREQ(ui().list.headerText, "Are you sure you want to exit Dunecrest?");
  EXPECT_EQ(rowTitle(0), "Yes");
  EXPECT_EQ(rowTitle(1), "No");
  EXPECT_EQ(ui().list.selection, 0);
  keyPress(kScanDown, true);
  pressAndSettle(kScanEnter);
  ASSERT_EQ(gCurrentState, kStateMainMenu);
  EXPECT_EQ(ui().list.selection, 9) << "No: back to the main menu on Exit";
  pressAndSettle(kScanEnter);
  ASSERT_EQ(gCurrentState, kStateExitQuestion);
  // Runs a single short frame instead of settling, so that the request can be seen while it is
  // still pending; settle then carries it through to the new state.
  keyPress(kScanEnter);
  frame(0.001);
  EXPECT_EQ(ui().requestedState, kStateLeave) << "Yes";
  settle();
  EXPECT_EQ(gCurrentState, kStateLeave);
}

// The message comes up in place of an empty list, and its single row leads back to the main menu
// with Replay still selected.
TEST_F(MenuScreens, ReplayWithoutFilesSaysSoAndItsOkReturns) {
  pressAndSettle(kScanEnter);
  ui().list.setSelection(5);
  pressAndSettle(kScanEnter);
  ASSERT_EQ(gCurrentState, kStateNoReplays);
  EXPECT_STREQ(ui().list.headerText, "No replay files found.");
  EXPECT_EQ(rowTitle(0), "Ok");
  pressAndSettle(kScanEnter);
  EXPECT_EQ(gCurrentState, kStateMainMenu);
  EXPECT_EQ(ui().list.selection, 5) << "Replay preselected";
}

// Five files go in and two rows come out. A file is dropped for an unknown track, for version 0 or
// for a header that ends too early, while a track name that differs only in case is accepted.
TEST_F(MenuScreens, TheReplayListShowsReadableReplaysOfKnownTracks) {
  const auto replay = [](const std::string& track, const char* driver) {
    return "version\n7\ntrackName\n" + track + "\ndriverName\n" + driver +
           "\ntruckName\nHauler\ntime\n75.125\nnumberOfLaps\n3\n";
  };
  sFixture->write("replay/first.rpl", replay("DUNE LOOP", "Ann"));     // the track, in capitals
  sFixture->write("replay/second.rpl", replay("Nowhere Flats", "Bo"));  // a track not in the list
  sFixture->write("replay/third.rpl", "version\n0\n");                  // unreadable
  sFixture->write("replay/fourth.rpl", "version\n7\ntrackName\nDune Loop\n");  // cut short
  sFixture->write("replay/fifth.rpl", replay("dune loop", "Cy"));
  pressAndSettle(kScanEnter);
  ui().list.setSelection(5);
  pressAndSettle(kScanEnter);
  ASSERT_EQ(gCurrentState, kStateReplayList);
  EXPECT_EQ(gGameMode, kModeReplays);
  EXPECT_EQ(ui().list.getLinesPerRow(), 2);
  ASSERT_EQ(ui().list.getRowCount(), 2);
  // Sorted because the listing order is not assumed. Capitals come before small letters in ASCII,
  // so "DUNE LOOP" is always the first after sorting.
  std::vector<std::string> rows = {ui().list.rows[0].title, ui().list.rows[1].title};
  std::sort(rows.begin(), rows.end());
  // Tabs separate the track with its file, the time, the driver and the truck. The track is shown
  // as the file spells it, not as the track table does. 75.125 seconds is one minute and 15.125
  // seconds, hence 01:15.125.
  EXPECT_EQ(rows[0], "DUNE LOOP (first.rpl)\t01:15.125\tAnn\tHauler");
  EXPECT_EQ(rows[1], "dune loop (fifth.rpl)\t01:15.125\tCy\tHauler");
  // The chosen file is played by the loop, which comes back to the list.
  const std::string data = ui().list.getSelectedData();
  pressAndSettle(kScanEnter);
  EXPECT_EQ(gCurrentState, kStatePlayReplay);
  EXPECT_EQ(std::string(gReplayFileName), data);
  EXPECT_EQ(gResumeState, kStateReplayList);
  // Removes the unreadable files too, as a test that expects no replays may run after this one.
  for (const char* name : {"first", "second", "third", "fourth", "fifth"})
    std::remove(sFixture->file(std::string("replay/") + name + ".rpl").c_str());
}

// The mode alone does not settle the picture. State 37 shows the results in most modes but not in
// versus, and in a career the part category and the context count as well: state 78 with category
// 3 gives BG_PTBRKS.tif in context 0 but BG_CAREER.tif in context 1.
TEST_F(MenuScreens, EveryGameModeAndStateDrawsItsBackdrop) {
  struct Case {
    int mode, state, category, context;
    const char* picture;
  } cases[] = {
      {kModeQuickRace, 21, 0, 0, "BG_QR.tif"},        {kModeQuickRace, 37, 0, 0, "BG_RESULTS.tif"},
      {kModeFreeRoam, 190, 0, 0, "BG_FREEROAM.tif"},  {kModeFreeRoam, 37, 0, 0, "BG_RESULTS.tif"},
      {kModeVersus, 37, 0, 0, "BG_QR.tif"},           {kModeTimeAttack, 179, 0, 0, "BG_TIME.tif"},
      {kModeTimeAttack, 37, 0, 0, "BG_RESULTS.tif"},  {kModeCareer, 36, 0, 0, "BG_RESULTS.tif"},
      {kModeCareer, 77, 0, 0, "BG_PARTS.tif"},        {kModeCareer, 78, 3, 0, "BG_PTBRKS.tif"},
      {kModeCareer, 54, 10, 0, "BG_PTTIRE.tif"},      {kModeCareer, 80, 2, 0, "BG_PARTS.tif"},
      {kModeCareer, 78, 3, 1, "BG_CAREER.tif"},       {kModeCareer, 48, 0, 3, "BG_MISSION.tif"},
      {kModeCareer, 214, 0, 0, "BG_QUAL.tif"},        {kModeCareer, 48, 0, 0, "BG_CAREER.tif"},
      {kModeReplays, 15, 0, 0, "BG_REPLAY.tif"},      {kModeRankings, 111, 0, 0, "BG_BEST.tif"},
      {kModeOptions, 112, 0, 0, "BG_OPTIONS.tif"},    {kModeProfiles, 136, 0, 0, "BG_PROFILE.tif"},
      {kModeProfiles, 37, 0, 0, "BG_RESULTS.tif"},    {kModeMainMenu, 37, 0, 0, "BG_RESULTS.tif"},
      {kModeMainMenu, 10, 0, 0, "BG_MAIN.tif"},       {kModeMainMenu, 217, 0, 0, "BG_MAIN.tif"},
      {kModeMainMenu, 218, 0, 0, "CONFIG1.tif"},      {kModeMainMenu, 16, 0, 0, "BG_REPLAY.tif"},
      {kModeMainMenu, 111, 0, 0, "BG_BEST.tif"},      {kModeMainMenu, 13, 0, 0, "BG_FULL.tif"},
      {kModeMainMenu, 20, 0, 0, "BG_MAIN.tif"},       {kModeStart, 148, 0, 0, "BG_MAIN.tif"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " state " << c.state << " category " << c.category);
    gGameMode = c.mode;
    gCurrentState = c.state;
    gCareerContext = c.context;
    gUIBackdrop = kBackdropPicture;
    ui().selectedPartCategory = c.category;
    // Emptied before each draw, since neighbouring cases can share a picture and a name left from
    // the last one would pass without anything being chosen.
    gMenuPictures.backdrop.name[0] = 0;
    ui().draw();
    EXPECT_STREQ(gMenuPictures.backdrop.name, c.picture);
  }
  gCareerContext = 0;
}

// The "continue" prompt shows every line of its text, however many lines a
// translation gives it, one font height apart from y 350, each centred
// between the margin - 165 and 640 - margin - 165.
TEST_F(MenuScreens, TheContinuePromptShowsEveryLineOfItsTranslation) {
  // Ten one-letter lines stand in for the two-line prompt, so each drawn line can be told apart by
  // its letter and a limit on the number of lines would show up as missing letters.
  const ScopedMessageTable table(std::vector<SMessagePair>{{"Press START\nto continue", "A\nB\nC\nD\nE\nF\nG\nH\nI\nJ"}});
  RecordingQueue* queue = new RecordingQueue;  // owned by the main font
  ui().mainFont->setDelegate(queue);
  ui().mainFont->useDelegate = 1;
  gCurrentState = 218;
  ui().draw();
  std::vector<RecordingQueue::Drawn> lines;
  // Keeps only the prompt's letters among everything the screen draws. The mask ignores the top
  // byte of the colour, and draws whose lower 24 bits are all zero are left out, so that each
  // letter counts once.
  for (const RecordingQueue::Drawn& d : queue->drawn)
    if (d.text.size() == 1 && d.text[0] >= 'A' && d.text[0] <= 'J' && (d.colour & 0xFFFFFF) != 0) lines.push_back(d);
  const int height = ui().mainFont->getHeight();
  // The margin cancels out: (640 - 330) / 2 = 155 whatever its value. A letter 10 pixels wide must
  // therefore start at x 150.
  const int centre = (ui().leftMargin - 165 + 640 - ui().leftMargin - 165) / 2;
  ASSERT_EQ(lines.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(lines[i].text, std::string(1, char('A' + i)));
    EXPECT_EQ(lines[i].y, 350 + i * height);
    EXPECT_EQ(lines[i].x + 10 / 2, centre) << "10 pixels wide, centred";
  }
  // The delegate is switched off before it is taken away, so the font is never set to draw through
  // a null one. The queue belongs to the font, so it must not be used after the next line.
  ui().mainFont->useDelegate = 0;
  ui().mainFont->setDelegate(nullptr);
}

// The heading depends on mode and state together: state 111 reads "Rankings Menu" under the
// main-menu mode but "Rankings" under its own.
TEST_F(MenuScreens, HeadingsByGameModeAndNoneOnTheTitle) {
  struct Case {
    int mode, state;
    const char* heading;
  } cases[] = {
      {kModeMainMenu, 10, ""},                {kModeMainMenu, 20, "Main Menu"},  {kModeMainMenu, 16, "Replay Menu"},
      {kModeMainMenu, 17, "Replay Menu"},     {kModeMainMenu, 18, "Replay Menu"}, {kModeMainMenu, 111, "Rankings Menu"},
      {kModeQuickRace, 21, "Quick Race"},     {kModeFreeRoam, 190, "Free Roam"},  {kModeVersus, 21, "Versus"},
      {kModeTimeAttack, 179, "Time Attack"},  {kModeCareer, 48, "Career"},        {kModeReplays, 15, "Replay"},
      {kModeRankings, 111, "Rankings"},       {kModeOptions, 112, "Options"},     {kModeProfiles, 136, "Profiles"},
      {kModeStart, 148, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " state " << c.state);
    gGameMode = c.mode;
    buildFrom(kStateTitle, c.state == kStateTitle ? kStateTitle : kStateNoReplays);
    // Building a screen can change the game mode, so it is set a second time. The state is then
    // overwritten directly, which lets the draw see pairs of mode and state without building each
    // real screen.
    gGameMode = c.mode;
    gCurrentState = c.state;
    // Raised for the title case only, and written on every pass so that it does not stay raised
    // for the cases that expect a heading.
    ui().hideScreenText = c.state == kStateTitle ? 1 : 0;
    ui().draw();
    EXPECT_STREQ(ui().menuHeading, c.heading);
  }
}

// Amounts get a comma every three digits and stop at a ceiling: 9999999 is shown as it is, while
// 12000000 also reads "$9,999,999". Only the text is limited, as the amount is passed by value
// from a constant table.
TEST_F(MenuScreens, TheCareerLineShowsAtMostNineMillionsAndMore) {
  const struct {
    int amount;
    const char* text;
  } cases[] = {{0, "$0"}, {999, "$999"}, {1000, "$1,000"}, {1234567, "$1,234,567"}, {9999999, "$9,999,999"},
               {12000000, "$9,999,999"}};
  for (const auto& c : cases) {
    // The longest text expected is "$9,999,999", 10 characters and the closing null, so 32 bytes
    // leave room to spare.
    char text[32];
    formatShownMoney(c.amount, text, sizeof text);
    EXPECT_STREQ(text, c.text) << c.amount;
  }
}

}  // namespace
