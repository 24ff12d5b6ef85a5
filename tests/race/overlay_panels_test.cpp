// The overlay's full-screen panels: the starting grid's slots and band, the
// overall race results with the teams' totals and the individual bests, and
// the heading of the individual-bests table, with the in-race font's texts
// recorded.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/system/input_state.h"
#include "race/game_menus.h"
#include "race/overlay.h"
#include "race/race_loop.h"
#include "race/race.h"
#include "scene/truck_extras.h"
#include "sim/vehicle.h"
#include "ui/editor_fixture.h"
#include "world/situation.h"
#include "world/world_test_support.h"

namespace {

// The recording font as the in-race font: every character 10 wide, lines 18 high.
class OverlayPanels : public EditorBench {
 protected:
  void SetUp() override {
    EditorBench::SetUp();
    savedFont = gOSFont;
    gOSFont = &edFont;
    gOverlay.lineHeight = 18;
    gOverlay.charWidth = 10;
    gOverlay.gridClock = 1.5f;  // the middle of the three seconds: fully shown
    gOverlay.gridClockTotal = 3.0f;
  }
  void TearDown() override {
    gOSFont = savedFont;
    gOverlay.setWhite();
    EditorBench::TearDown();
  }

  CBitFont* savedFont = nullptr;
  CleanSituation clean;
};

TEST_F(OverlayPanels, StartingGridFillsEightSlotsInFourColumns) {
  gSituation.vehicleCount = 3;
  const char* names[] = {"Ann", "Bob", "Cyd"};
  for (int i = 0; i < 3; ++i) std::strcpy(gSituation.vehicles[i].driverName, names[i]);
  gOverlay.drawStartingGrid();
  const RecordingQueue::Drawn title = firstDrawn("Starting Grid");
  ASSERT_NE(title.x, -1);
  EXPECT_EQ(title.x, 32);
  // Slot n's number, its driver two characters to the right; odd slots a line above even ones.
  const struct {
    int slot;
    const char* driver;
    int column;
  } kSlots[] = {{1, "Ann", 32}, {2, "Bob", 32}, {3, "Cyd", 172}, {5, "Cyd", 312}, {7, "Cyd", 452}, {8, "Cyd", 452}};
  const RecordingQueue::Drawn first = firstDrawn("1");
  for (const auto& s : kSlots) {
    SCOPED_TRACE(s.slot);
    const RecordingQueue::Drawn number = firstDrawn(std::to_string(s.slot));
    ASSERT_NE(number.x, -1);
    EXPECT_EQ(number.x, s.column);
    EXPECT_EQ(number.y, first.y + (s.slot % 2 == 0 ? 18 : 0));
    EXPECT_GT(number.y, title.y);
  }
  int cyd = 0;
  for (const RecordingQueue::Drawn& d : queue->drawn) {
    if (d.text != "Cyd") continue;
    ++cyd;
    EXPECT_TRUE(d.x == 172 + 20 || d.x == 312 + 20 || d.x == 452 + 20) << d.x;
  }
  EXPECT_EQ(cyd, 6) << "slots 3 to 8 show the last vehicle's driver";
  EXPECT_EQ(firstDrawn("Ann").x, 32 + 20);
  // The band is black where no text lies, at full opacity in the middle of the clock.
  EXPECT_TRUE(pixelIs(600, 478, 0x000000));
}

TEST_F(OverlayPanels, BestsHeading) {
  gOverlay.drawIndividualBestsHeader();
  const RecordingQueue::Drawn title = firstDrawn("Individual Bests");
  EXPECT_EQ(title.x, 32);
  EXPECT_EQ(title.y, 32);
  const struct {
    const char* text;
    int x;
  } kColumns[] = {{"Statistic", 32}, {"Driver", 202}, {"Value", 372}};
  for (const auto& c : kColumns) {
    SCOPED_TRACE(c.text);
    const RecordingQueue::Drawn d = firstDrawn(c.text);
    EXPECT_EQ(d.x, c.x);
    EXPECT_EQ(d.y, 32 + 18);
  }
}

// The in-race display registers the name tags' text: the name is printed in
// white centred on x (half its width to the left, halves truncated) with its
// middle at y, whatever colour the display was left in.
TEST_F(OverlayPanels, NameTagTextIsCentredOnItsPointInWhite) {
  gOverlay.reset();
  ASSERT_NE(gNameTagText.draw, nullptr);
  EXPECT_EQ(gNameTagText.textWidth("Ann"), 30);
  EXPECT_EQ(gNameTagText.lineHeight(), 18);
  gOverlay.setColor(200, 10, 10);
  gNameTagText.draw("Ann", 100.0f, 192.0f, 0.75f);
  gNameTagText.flush();
  const RecordingQueue::Drawn name = firstDrawn("Ann");
  EXPECT_EQ(name.x, 100 - 30 / 2);
  EXPECT_EQ(name.y, 192 - 18 / 2);
  EXPECT_EQ(name.colour & 0xFFFFFFu, 0xFFFFFFu);
  EXPECT_EQ(gOverlay.red, 200) << "the display's colour is given back";
}

// The overall results over three drivers whose slots are not in place
// order. The race type and team count are set by each case. A finished
// driver's total is the sum of its laps, its average lap that sum over the
// laps, as the race collects them.
class OverallResults : public OverlayPanels {
 protected:
  void SetUp() override {
    OverlayPanels::SetUp();
    keptRaceType = raceType;
    gRace.driverCount = 3;
    struct SDriver {
      const char* name;
      int place, laps, team, points;
      float total, best, average, hang, jump, top, averageSpeed;
      int finished;
    } const kDrivers[] = {
        {"Ann", 2, 3, 1, 6, 129.0f, 41.0f, 43.0f, 2.5f, 120.5f, 88.0f, 44.0f, 1},
        {"Bob", 1, 3, 0, 10, 124.5f, 40.25f, 41.5f, 1.0f, 80.0f, 70.0f, 40.0f, 1},
        {"Cyd", 3, 2, 0, 5, 0.0f, 39.0f, 39.5f, 9.0f, 300.0f, 99.0f, 50.0f, 0},
    };
    for (int i = 0; i < 3; ++i) {
      const SDriver& d = kDrivers[i];
      SDriverInfo& info = gRace.drivers[i];
      info = SDriverInfo{};
      std::strcpy(info.name, d.name);
      info.place = d.place;
      info.lapsDone = d.laps;
      info.team = d.team;
      info.points = d.points;
      info.raceTime = d.total;
      info.bestLap = d.best;
      info.averageLap = d.average;
      info.hangTime = d.hang;
      info.jumpLength = d.jump;
      info.topSpeed = d.top;
      info.averageSpeed = d.averageSpeed;
      gSituation.vehicles[i].finished = d.finished;
    }
    gSituation.vehicleCount = 3;
  }
  void TearDown() override {
    raceType = keptRaceType;
    gRace.driverCount = 0;
    gRace.raceTeamCount = 0;
    gRace.teamTotals[0] = gRace.teamTotals[1] = 0.0f;
    for (SDriverInfo& d : gRace.drivers) d = SDriverInfo{};
    OverlayPanels::TearDown();
  }
  struct SAt {
    const char* text;
    int x, y;
  };
  // Each text drawn at its place (y -1: at any height).
  void expectAt(const SAt* texts, size_t count) {
    for (size_t i = 0; i < count; ++i) {
      bool found = false;
      for (const RecordingQueue::Drawn& d : queue->drawn)
        found = found || (d.text == texts[i].text && d.x == texts[i].x && (texts[i].y < 0 || d.y == texts[i].y));
      EXPECT_TRUE(found) << texts[i].text << " at " << texts[i].x << ", " << texts[i].y;
    }
  }

  int keptRaceType = 0;
};

// Lines 18 high: the header at 32 + 1.5 lines = 59, then a line per place.
TEST_F(OverallResults, LapRaceListsThePlacesWithTheirTimesAndTheBestsAfter) {
  raceType = 2;
  gOverlay.drawOverallResults();
  const SAt kHeader[] = {{"Overall Race Results", 32, 32}, {"Place", 32, 59}, {"Driver", 92, 59},
                         {"Laps", 212, 59},                {"Total Time", 272, 59}, {"Fast Lap", 392, 59},
                         {"Avg Lap", 512, 59}};
  expectAt(kHeader, std::size(kHeader));
  EXPECT_FALSE(wasDrawn("Score"));
  EXPECT_FALSE(wasDrawn("Points"));
  EXPECT_FALSE(wasDrawn("Team results"));
  // Bob won, Ann second, Cyd third; times as minutes, seconds and milliseconds.
  const SAt kPlaces[] = {{"Bob", 92, 77},        {"02:04.500", 272, 77}, {"00:40.250", 392, 77},
                         {"00:41.500", 512, 77}, {"Ann", 92, 95},        {"02:09.000", 272, 95},
                         {"Cyd", 92, 113},       {"2", 212, 113},        {"00:39.500", 512, 113}};
  expectAt(kPlaces, std::size(kPlaces));
  const SAt kPlaceNumbers[] = {{"1", 32, 77}, {"2", 32, 95}, {"3", 32, 113}, {"3", 212, 77}};
  expectAt(kPlaceNumbers, std::size(kPlaceNumbers));

  // The bests below, in order, over the finished drivers: Cyd's longer jump
  // and higher speed do not count, but once a finished driver's average lap
  // is held, Cyd's smaller one takes it.
  const RecordingQueue::Drawn title = firstDrawn("Individual Best Results");
  ASSERT_NE(title.x, -1);
  EXPECT_EQ(title.x, 32);
  EXPECT_GT(title.y, 113);
  const RecordingQueue::Drawn heading = firstDrawn("Statistics");
  EXPECT_EQ(heading.y, title.y + 18);
  EXPECT_EQ(firstDrawn("Value").x, 372);
  const struct {
    const char* statistic;
    const char* driver;
    const char* value;
  } kBests[] = {
      {"Fast Lap Time", "Bob", " 40.250 seconds"},  {"Average Lap Time", "Cyd", " 39.500 seconds"},
      {"Longest Hang Time", "Ann", " 2.500 seconds"}, {"Longest Jump", "Ann", "120.500 feet"},
      {"Top Speed", "Ann", "60.000 mph"},             {"Average Speed", "Ann", "30.000 mph"},
  };
  int y = heading.y;
  for (const auto& b : kBests) {
    SCOPED_TRACE(b.statistic);
    const RecordingQueue::Drawn row = firstDrawn(b.statistic);
    EXPECT_EQ(row.x, 32);
    EXPECT_EQ(row.y, y + 18);
    y = row.y;
    bool driver = false;
    for (const RecordingQueue::Drawn& d : queue->drawn) driver = driver || (d.text == b.driver && d.x == 202 && d.y == y);
    EXPECT_TRUE(driver);
    const RecordingQueue::Drawn value = firstDrawn(b.value);
    EXPECT_EQ(value.x, 372);
    EXPECT_EQ(value.y, y);
  }
  const std::string press = std::string("Press ") + getKeyName(1) + " to continue...";
  const RecordingQueue::Drawn last = firstDrawn(press);
  EXPECT_EQ(last.x, 32);
  EXPECT_GT(last.y, y);
}

TEST_F(OverallResults, ScoredTeamRaceShowsScoresTeamTotalsAndNoLapBests) {
  raceType = 4;  // king of the hill: the score is held as the best lap
  gRace.raceTeamCount = 2;
  gRace.drivers[1].bestLap = 1234.7f;
  gRace.teamTotals[0] = 2000.9f;
  gRace.teamTotals[1] = 1500.0f;
  for (int i = 0; i < 3; ++i) gSituation.vehicles[i].finished = 1;
  gOverlay.drawOverallResults();
  const SAt kTexts[] = {{"Score", 212, 59}, {"Bob", 92, 77}, {"1234", 212, 77}};
  expectAt(kTexts, std::size(kTexts));
  for (const char* absent : {"Laps", "Total Time", "Fast Lap", "Avg Lap", "Fast Lap Time", "Average Lap Time"}) {
    SCOPED_TRACE(absent);
    EXPECT_FALSE(wasDrawn(absent));
  }
  // The teams' block: a heading, then each team's name and truncated total.
  const RecordingQueue::Drawn teams = firstDrawn("Team results");
  ASSERT_NE(teams.x, -1);
  EXPECT_GT(teams.y, 113);
  EXPECT_EQ(firstDrawn("Team").y, teams.y + 18);
  EXPECT_EQ(firstDrawn("Total score").x, 212);
  EXPECT_EQ(firstDrawn("2000").y, teams.y + 36);
  EXPECT_EQ(firstDrawn("1500").y, teams.y + 54);
  EXPECT_LT(teams.y, firstDrawn("Individual Best Results").y);
  EXPECT_TRUE(wasDrawn("Longest Hang Time"));
  // Each place's line lies on its team's colour across the screen: Bob's
  // (team 0) red, Ann's (team 1) blue, where no text is.
  const uint32_t bobLine = frame->pixel(620, 77 + 9), annLine = frame->pixel(620, 95 + 9);
  EXPECT_GT(bobLine >> 16 & 255, bobLine & 255);
  EXPECT_GT(annLine & 255, annLine >> 16 & 255);
  EXPECT_TRUE(pixelIs(620, 59 + 9, 0x000000)) << "the header line has no team colour";
}

TEST_F(OverallResults, LapRaceWithTeamsShowsPointsInsteadOfTheAverageLap) {
  raceType = 2;
  gRace.raceTeamCount = 2;
  gRace.teamTotals[0] = 15.0f;
  gRace.teamTotals[1] = 6.0f;
  gOverlay.drawOverallResults();
  const SAt kTexts[] = {{"Points", 512, 59}, {"10", 512, 77}, {"6", 512, 95}, {"Total points", 212, -1}};
  expectAt(kTexts, std::size(kTexts));
  EXPECT_FALSE(wasDrawn("Avg Lap"));
  EXPECT_FALSE(wasDrawn("00:41.500")) << "no average lap with points";
}

TEST_F(OverallResults, AStatisticNoDriverFinishedForShowsDnfWithoutAValue) {
  raceType = 2;
  for (int i = 0; i < 3; ++i) gSituation.vehicles[i].finished = 0;
  gOverlay.drawOverallResults();
  int dnf = 0;
  for (const RecordingQueue::Drawn& d : queue->drawn) {
    dnf += d.text == "DNF" && d.x == 202;
    if (d.text != "Value") {
      EXPECT_NE(d.x, 372) << d.text << ": no value beside a DNF";
    }
  }
  EXPECT_EQ(dnf, 6);
}

}  // namespace

namespace {

// The chat line of the in-game menus in the recording font: its cursor.
class ChatCursor : public OverlayPanels {};

TEST_F(ChatCursor, IsTwoPixelsWideAndTheLineHeightLessTwoHigh) {
  const int32_t keptFrameTime = gFrameTime;
  gFrameTime = 0;  // the cursor's first third of a second: shown
  triggerInGameMenu(6);
  drawInGameMenu();
  triggerInGameMenu(0);
  gFrameTime = keptFrameTime;
  // 640 x 480, lines 18 x 5 / 4 = 22 apart: the box is 3 lines high, its top
  // (480 - 66) / 3 = 138, the input line two lines lower at 182; the empty
  // line's cursor starts at (640 - 480) / 2 = 80.
  const int x = 80, top = 182, height = 18 - 2;
  EXPECT_TRUE(pixelIs(x, top, 0xFFFFFF));
  EXPECT_TRUE(pixelIs(x + 1, top, 0xFFFFFF)) << "two pixels wide";
  EXPECT_FALSE(pixelIs(x + 2, top, 0xFFFFFF));
  EXPECT_TRUE(pixelIs(x, top + height - 1, 0xFFFFFF)) << "the line height less two high";
  EXPECT_FALSE(pixelIs(x, top + height, 0xFFFFFF));
}

}  // namespace
