// The time-attack menu, the stored hot laps, the free-roam set-up and the
// four actions (states 176 to 191), with the hot-lap list and the
// controller count.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/input/control_records.h"
#include "foundation/system/random_number.h"
#include "frontend/frontend_support.h"
#include "frontend/time_attack.h"
#include "race/hot_lap.h"
#include "world/weather.h"

namespace {

// Lays out a header as alternating key and value lines, with the truck and the lap count fixed.
// The time goes in as plain seconds, so "61.5" here has to appear in the list as 01:01.500.
std::string hotLapText(const char* track, const char* driver, const char* time) {
  return std::string("version\n7\ntrackName\n") + track + "\ndriverName\n" + driver + "\ntruckName\nHauler\ntime\n" +
         time + "\nnumberOfLaps\n1\n";
}

// Gives each test the same three tracks. Index 0 has race type 6, the one free roam must step
// over; "Dune Loop" at index 1 is the track the hot-lap files name, so a test can tell by index
// whether choosing a lap changed the current track.
class TimeAttack : public FrontEndBench {
 protected:
  void SetUp() override {
    FrontEndBench::SetUp();
    gRace.trackCount = 3;
    const char* keys[] = {"m1.sit", "dune.sit", "bay.sit"};
    const char* titles[] = {"Wash 1", "Dune Loop", "Bay Circuit"};
    const int types[] = {6, 2, 2};
    for (int i = 0; i < 3; ++i) {
      // gRace is global, so the whole record is reset first; fields not set below then hold
      // nothing from an earlier test.
      gRace.tracks[i] = STrackInfo{};
      std::strcpy(gRace.tracks[i].fileName, keys[i]);
      std::strcpy(gRace.tracks[i].displayName, titles[i]);
      gRace.tracks[i].raceType = types[i];
    }
    gRace.currentTrackIndex = 0;
    gResumeState = kStateMainMenu;
    openMenus();
  }
  void TearDown() override {
    // Lap files left behind would break the test that expects none. The error_code overload
    // reports through its argument instead of throwing, so a failed removal does not end the test
    // run.
    std::error_code ignored;
    std::filesystem::remove_all(sFixture->file("hotlap"), ignored);
    FrontEndBench::TearDown();
  }
};

// The state passed first to buildFrom stands for the screen the player came from, and it picks the
// row: 178, 180 and 185 give the ghost-race row, 181 and 184 the third, and 21 the first.
TEST_F(TimeAttack, TheMenuOffersThreeWaysAndPreselectsByWhereItCameFrom) {
  buildFrom(kStateMainMenu, 179);
  EXPECT_EQ(gGameMode, kModeTimeAttack);
  ASSERT_EQ(ui().list.getRowCount(), 3);
  EXPECT_EQ(rowTitle(0), "Start a new hot lap");
  EXPECT_EQ(ui().list.getSelection(), 0);
  for (auto [from, row] : {std::pair{178, 1}, std::pair{180, 1}, std::pair{185, 1}, std::pair{181, 2},
                           std::pair{184, 2}, std::pair{21, 0}}) {
    SCOPED_TRACE(from);
    buildFrom(from, 179);
    EXPECT_EQ(ui().list.getSelection(), row);
  }
  // With the ghost flag set, state 21 leads to row 1, while the same state gave row 0 in the loop
  // above.
  gHotLapGhostRace = 1;
  buildFrom(21, 179);
  EXPECT_EQ(ui().list.getSelection(), 1);

  // This test writes no lap file, so the choice leads to the message state 182 and not to the
  // list.
  choose("Race against an existing hot lap");
  EXPECT_EQ(ui().requestedState, 182) << "no hot-lap files";
  buildFrom(179, 182);
  EXPECT_STREQ(ui().list.headerText, "No time attack files found.");
  choose("Ok");
  EXPECT_EQ(ui().requestedState, 179);
  buildFrom(182, 179);
  // A new lap has to clear the flag set above, or the next return from 21 would again preselect
  // the ghost race.
  choose("Start a new hot lap");
  EXPECT_EQ(gHotLapGhostRace, 0);
  EXPECT_EQ(ui().requestedState, 21);
}

// The time-attack menu names no font, so it keeps the small one every screen
// starts with; the hot-lap lists it opens name the main one.
TEST_F(TimeAttack, TheMenuKeepsTheSmallFontAndTheHotLapListsTheMain) {
  // If both pointers were the same font, the checks below would pass whichever one the screen
  // used.
  ASSERT_NE(ui().smallFont, ui().mainFont);
  for (int from : {int(kStateMainMenu), 180, 181, 21}) {
    SCOPED_TRACE(from);
    buildFrom(from, 179);
    EXPECT_EQ(ui().list.font, ui().smallFont);
  }
  buildFrom(179, 180);
  EXPECT_EQ(ui().list.font, ui().mainFont);
}

// Four files go in and two rows come out: c.hot names a track missing from the fixture's table and
// d.hot ends before its driver. The rows left are then raced, raced after a deletion, and viewed.
TEST_F(TimeAttack, TheHotLapListLeavesOutUnknownTracksAndShortFiles) {
  sFixture->write("hotlap/a.hot", hotLapText("Dune Loop", "Ann", "61.5"));
  sFixture->write("hotlap/b.hot", hotLapText("dune loop", "Bob", "70"));  // another case: still listed
  sFixture->write("hotlap/c.hot", hotLapText("Nowhere", "Cy", "50"));
  sFixture->write("hotlap/d.hot", "version\n7\ntrackName\nDune Loop\n");  // a short header
  // Starts from a type other than 0, so the check after the build shows that building the list
  // reset it.
  gWeather.setWeather(3);
  buildFrom(179, 180);
  EXPECT_EQ(gWeather.type, 0) << "hot laps run in clear weather";
  EXPECT_EQ(ui().list.getLinesPerRow(), 2);
  ASSERT_EQ(ui().list.getRowCount(), 2);
  std::vector<std::string> data = {ui().list.getItemData(0), ui().list.getItemData(1)};
  // The test does not assume which file is listed first: it sorts the names to compare them and
  // looks up Ann's row. Later steps reuse annRow after a rebuild, so they do need the same files
  // to come back in the same order.
  std::sort(data.begin(), data.end());
  EXPECT_EQ(data, (std::vector<std::string>{"a.hot", "b.hot"}));
  const int annRow = std::string(ui().list.getItemData(0)) == "a.hot" ? 0 : 1;
  const std::string title = ui().list.rows[annRow].title;
  // The title is split by tabs, with the track name before the first one. 61.5 seconds is one
  // minute and 1.5 seconds, hence 01:01.500.
  EXPECT_EQ(title.substr(0, title.find('\t')), "Dune Loop");
  EXPECT_NE(title.find("Ann (a.hot)"), std::string::npos);
  EXPECT_NE(title.find("01:01.500"), std::string::npos) << title;

  // Racing Ann's lap: her track becomes current, the ghost is on.
  gGhostEnabled = 0;
  ui().list.setSelection(annRow);
  ui().select();
  EXPECT_EQ(gRace.getCurrentTrack(), 1);
  EXPECT_EQ(ui().chosenTrack, 1);
  EXPECT_STREQ(gHotLapFileName, "a.hot");
  EXPECT_STREQ(gSaveFileName, "a.hot");
  EXPECT_EQ(gGhostEnabled, 1);
  EXPECT_EQ(ui().requestedState, 25);

  // Bob's track differs in case only: the current track stays.
  gRace.currentTrackIndex = 2;
  buildFrom(179, 180);
  // Starting from index 2 makes the check tell: if choosing a lap matched tracks without regard to
  // case, the index would become 1.
  ui().list.setSelection(1 - annRow);
  ui().select();
  EXPECT_EQ(gRace.getCurrentTrack(), 2);

  // A file gone since the list was made opens the message instead of stopping.
  buildFrom(179, 180);
  // The file goes after the list is built, so the row still offers a.hot and only the selection
  // can discover the loss. It then asks for 178 instead of 25.
  std::filesystem::remove(sFixture->file("hotlap/a.hot"));
  ui().list.setSelection(annRow);
  ui().select();
  EXPECT_EQ(ui().requestedState, 178);
  buildFrom(180, 178);
  EXPECT_STREQ(ui().list.headerText, "Unable to load hot lap.");

  // Viewing: the file name for the loop, then its action.
  buildFrom(179, 181);
  // Row 0 is certain here: a.hot was deleted above, and c.hot and d.hot are still filtered out.
  ui().list.setSelection(0);
  ui().select();
  EXPECT_STREQ(gHotLapFileName, "b.hot");
  EXPECT_EQ(ui().requestedState, 177);
}

// Each action must set all three resume values. Only 177 comes back to a list, with a picture
// behind it and a truck refresh; the others return to the scene without one.
TEST_F(TimeAttack, TheActionsSetWhereTheMenusComeBack) {
  const struct {
    int state, resume, backdrop, refresh;
  } cases[] = {{176, 37, kBackdropScene, 0}, {177, 181, kBackdropPicture, 1}, {189, 37, kBackdropScene, 0},
               {191, 190, kBackdropScene, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.state);
    gGhostEnabled = 0;
    // Preset to 1 so that a 0 after the build proves the action cleared it, which is checked for
    // 176 and 177 only.
    gHotLap.showGhost = 1;
    buildFrom(25, c.state);
    EXPECT_EQ(gResumeState, c.resume);
    EXPECT_EQ(gResumeBackdrop, c.backdrop);
    EXPECT_EQ(gRefreshTruckOnRebuild, c.refresh);
    if (c.state == 176 || c.state == 177) {
      EXPECT_EQ(gHotLap.showGhost, 0);
    }
  }
  gHotLap.showGhost = 1;
}

// The set-up lives in two places: ui() holds the current choices and gFreeRoamChoice those kept
// between visits. Track 0 has type 6, so the request for it moves on to track 1, and that
// corrected value is what gets stored.
TEST_F(TimeAttack, FreeRoamStartsOffMissionsAndKeepsItsChoicesBetweenVisits) {
  ui().chosenTrack = 0;
  ui().chosenWeather = 2;
  ui().chosenTimeOfDay = 0;
  buildFrom(kStateMainMenu, 190);
  EXPECT_EQ(gGameMode, kModeFreeRoam);
  EXPECT_EQ(ui().chosenTrack, 1) << "the mission track is stepped over";
  EXPECT_EQ(gRace.getCurrentTrack(), 1);
  EXPECT_EQ(gFreeRoamChoice.track, 1);
  EXPECT_EQ(gFreeRoamChoice.weather, 2);
  EXPECT_EQ(gComputerDrivers, 0);
  ASSERT_EQ(ui().list.getRowCount(), 5);
  EXPECT_EQ(rowTitle(4), "Time of Day");

  // Random on: the stored track stays the one chosen before.
  choose("Random Race");
  EXPECT_EQ(gFreeRoamChoice.randomRace, 1);
  // Thirty seeds give the random draw many chances to pick track 0 or a forbidden pair: with time
  // of day 1 the weather must be 0. The draws change ui() but must leave gFreeRoamChoice alone.
  for (uint32_t seed = 1; seed <= 30; ++seed) {
    SCOPED_TRACE(seed);
    seedRandomNumbers(seed);
    choose("Continue");
    EXPECT_EQ(ui().requestedState, 25);
    EXPECT_NE(ui().chosenTrack, 0) << "never the mission track";
    if (ui().chosenTimeOfDay == 1) {
      EXPECT_EQ(ui().chosenWeather, 0);
    }
  }
  EXPECT_EQ(gFreeRoamChoice.track, 1);
  EXPECT_EQ(gFreeRoamChoice.weather, 2);
  ui().back();
  // The rebuild replaces the last random draw in ui() with the stored track 1 and weather 2, while
  // the random switch itself stays on.
  buildFrom(kStateMainMenu, 190);
  EXPECT_EQ(ui().randomRace, 1);
  EXPECT_EQ(ui().chosenTrack, 1);
  EXPECT_EQ(ui().chosenWeather, 2);
  EXPECT_EQ(gWeather.type, 2);
  buildFrom(23, 190);
  EXPECT_EQ(ui().list.getSelection(), 3);
}

// Types 0 and 1 do not count. With types 4, 1 and 3 set, the result is therefore 2, and the gap at
// record 2 must not stop the count.
TEST_F(TimeAttack, PluggedControllersCountEverythingButTheKeyboard) {
  for (SControlRecord& r : gControlRecords) r.type = 0;
  EXPECT_EQ(countPluggedControllers(), 0);
  gControlRecords[0].type = 4;
  gControlRecords[1].type = 1;
  gControlRecords[3].type = 3;
  EXPECT_EQ(countPluggedControllers(), 2);
  for (SControlRecord& r : gControlRecords) r.type = 0;

  // The first record as the controller set-up fills it: a chosen wheel
  // counts, the keyboard does not. (Nothing in the game gives the other
  // records a type.)
  const SControlRecord saved = gControlRecords[0];
  fillControlRecordHeader(kControllerWheel);
  EXPECT_EQ(countPluggedControllers(), 1);
  fillControlRecordHeader(kControllerKeyboard);
  EXPECT_EQ(countPluggedControllers(), 0);
  gControlRecords[0] = saved;
  for (SControlRecord& r : gControlRecords) r.type = 0;
}

}  // namespace
