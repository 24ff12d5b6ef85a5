// The race statistics screen over a made-up result (the race object's
// drivers and the vehicles' finished flags and laps set here): the results
// in finishing order, the score column and the disabled bests of the scored
// race types, the individual bests, the buttons' keys.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/system/text_format.h"
#include "multiplayer/multiplayer_statistics.h"
#include "multiplayer/multiplayer_support.h"
#include "ui/base_ui.h"
#include "world/race_state.h"
#include "world/situation.h"
#include "support/scoped_message_table.h"

namespace {

class MultiplayerStats : public MultiplayerBench {
 protected:
  void SetUp() override {
    MultiplayerBench::SetUp();
    savedRaceType = raceType;
    raceType = 2;
    gRace.setLapCount(3);
    // Three drivers: the local player second, a remote driver first, a
    // computer driver who retired before a lap.
    const struct {
      const char* name;
      int human, remote, place, laps;
      float total, fast, average;
      int finished, vehicleLaps;
    } drivers[] = {{"Remote", 1, 1, 1, 3, 100.5f, 30.25f, 33.5f, 1, 3},
                   {"Tester", 1, 0, 2, 3, 110.0f, 31.0f, 36.6f, 1, 3},
                   {"BotRacer 1", 0, 0, 3, 0, 0.0f, 0.0f, 0.0f, 0, 0}};
    gRace.driverCount = 3;
    for (int i = 0; i < 3; ++i) {
      SDriverInfo& d = gRace.drivers[i];
      std::memset(&d, 0, sizeof d);
      std::strcpy(d.name, drivers[i].name);
      d.human = drivers[i].human;
      d.remote = drivers[i].remote;
      d.place = drivers[i].place;
      d.lapsDone = drivers[i].laps;
      d.raceTime = drivers[i].total;
      d.bestLap = drivers[i].fast;
      d.averageLap = drivers[i].average;
      d.topSpeed = 60.0f + float(i);
      d.localPlayer = -1;
      CSituation::vehicles[i].finished = drivers[i].finished;
      CSituation::vehicles[i].laps = drivers[i].vehicleLaps;
    }
    gRace.drivers[1].localPlayer = 0;
    buildUI(kScreenStatistics);
  }
  void TearDown() override {
    destroyUI();
    for (int i = 0; i < kMaxDrivers; ++i) {
      CSituation::vehicles[i].finished = 0;
      CSituation::vehicles[i].laps = 0;
    }
    gRace.driverCount = 0;
    raceType = savedRaceType;
    MultiplayerBench::TearDown();
  }
  CMultiplayerStatistics& stats() { return ui().statistics; }
  void key(int code) {
    keyPress(code);
    runFrame();
    runFrame(0.2);
    runFrame();
  }
  int savedRaceType = 0;
};

TEST_F(MultiplayerStats, ResultsInFinishingOrderWithDnfForTheRetiredDriver) {
  int order[kMaxDrivers];
  ASSERT_EQ(statisticsResultOrder(order, kMaxDrivers), 3);
  EXPECT_EQ(order[0], 0);
  EXPECT_EQ(order[1], 1);
  EXPECT_EQ(order[2], 2);
  SStatisticsResultRow row;
  describeResultRow(0, false, row);
  EXPECT_STREQ(row.place, "1");
  EXPECT_STREQ(row.laps, "3/3");
  EXPECT_STREQ(row.total, "01:40.500");
  EXPECT_STREQ(row.fast, "00:30.250");
  EXPECT_FALSE(row.own) << "a remote human";
  describeResultRow(1, false, row);
  EXPECT_TRUE(row.own) << "this machine's player is red";
  describeResultRow(2, false, row);
  EXPECT_STREQ(row.place, "") << "no place without a finish";
  EXPECT_STREQ(row.laps, "0/3");
  EXPECT_STREQ(row.total, "DNF");
  EXPECT_STREQ(row.fast, "DNF");
  EXPECT_STREQ(row.average, "DNF");
  // A time that is not a number shows "DNF".
  gRace.drivers[0].raceTime = NAN;
  describeResultRow(0, false, row);
  EXPECT_STREQ(row.total, "DNF");
}

// The cells show a translation of any length whole: "DNF" in the three time
// cells, the laps format, and the shares' formats with their numbers.
TEST_F(MultiplayerStats, ALongTranslationOfACellIsShownWhole) {
  const std::string dnf = "Did not reach the finish line before the race was over";
  const std::string most = "%.2f%% (the largest share of the whole race driven at full throttle)";
  const std::string laps = "%d of %d laps driven by this driver before the race was over";
  const ScopedMessageTable table(
      std::vector<SMessagePair>{{"DNF", dnf}, {"%.2f%% (most)", most}, {"%d/%d", laps}, {"%d", "Position %d"}});
  SStatisticsResultRow row;
  describeResultRow(0, false, row);
  EXPECT_EQ(std::string(row.place), "Position 1");
  describeResultRow(2, false, row);
  EXPECT_EQ(std::string(row.total), dnf);
  EXPECT_EQ(std::string(row.fast), dnf);
  EXPECT_EQ(std::string(row.average), dnf);
  EXPECT_EQ(std::string(row.laps), "0 of 3 laps driven by this driver before the race was over");
  gRace.drivers[0].fullThrottleShare = 0.5f;
  SStatisticsBestRow best;
  describeBestRow(8, best);  // Full Throttle Usage
  EXPECT_EQ(std::string(best.value), "50.00% (the largest share of the whole race driven at full throttle)");
}

TEST_F(MultiplayerStats, APlaceNobodyHoldsEndsTheList) {
  gRace.drivers[1].place = 3;
  gRace.drivers[2].place = 4;
  int order[kMaxDrivers];
  EXPECT_EQ(statisticsResultOrder(order, kMaxDrivers), 1);
  // Places that repeat never give more rows than drivers.
  for (int i = 0; i < 3; ++i) gRace.drivers[i].place = 1;
  EXPECT_EQ(statisticsResultOrder(order, kMaxDrivers), 1);
}

TEST_F(MultiplayerStats, ScoredRaceTypesShowTheScoreAndDisableTheBests) {
  raceType = 4;
  gRace.drivers[0].bestLap = 42.9f;
  SStatisticsResultRow row;
  describeResultRow(0, true, row);
  EXPECT_STREQ(row.laps, "42");
  const struct {
    float score;
    const char* text;
  } scores[] = {{2100000000.0f, "2100000000"}, {-2100000000.0f, "-2100000000"}, {-0.9f, "0"},
                {INFINITY, "0"},  // not a number: it counts nothing
                {NAN, "0"},        {1e30f, "0"}};  // nor does one no int holds
  for (const auto& c : scores) {
    SCOPED_TRACE(c.text);
    gRace.drivers[0].bestLap = c.score;
    describeResultRow(0, true, row);
    EXPECT_STREQ(row.laps, c.text);
  }
  runFrame();
  EXPECT_FALSE(stats().buttons[2].enabled);
  stats().activateButton(2);
  EXPECT_EQ(stats().page, 0);
  // It stays off for the life of the screen.
  raceType = 2;
  runFrame();
  EXPECT_FALSE(stats().buttons[2].enabled);
}

TEST_F(MultiplayerStats, TheBestsNameTheirDriversAndMarkTheLocalPlayer) {
  SStatisticsBestRow row;
  describeBestRow(0, row);
  EXPECT_STREQ(row.statistic, "Fast Total Time");
  EXPECT_STREQ(row.driver, "Remote");
  EXPECT_STREQ(row.value, "01:40.500");
  EXPECT_FALSE(row.own);
  describeBestRow(6, row);
  EXPECT_STREQ(row.statistic, "Top Speed");
  EXPECT_STREQ(row.driver, "Tester") << "61 beats 60; the retired driver's 62 does not count";
  EXPECT_TRUE(row.own);
  // A driver who is named "DNF" still holds the best: its value, red for
  // the local player.
  std::strcpy(gRace.drivers[1].name, "DNF");
  describeBestRow(6, row);
  EXPECT_STREQ(row.driver, "DNF");
  char speed[64];
  formatText(speed, sizeof speed, "%.2f %s", double(CBaseUI::convertSpeed(61.0f)), CBaseUI::getSpeedUnit());
  EXPECT_STREQ(row.value, speed);
  EXPECT_TRUE(row.own);
  // Nobody finished: "DNF" with the value 0, never red.
  CSituation::vehicles[0].finished = CSituation::vehicles[1].finished = 0;
  describeBestRow(0, row);
  EXPECT_STREQ(row.driver, "DNF");
  EXPECT_STREQ(row.value, "00:00.000");
  EXPECT_FALSE(row.own);
  describeBestRow(8, row);
  EXPECT_STREQ(row.driver, "DNF");
  EXPECT_STREQ(row.value, "0.00% (most)");
}

TEST_F(MultiplayerStats, TheDistanceAndSpeedFormatsAreTranslated) {
  const ScopedMessageTable table(
      std::vector<SMessagePair>{{"%.2f %s", "%.2f (%s)"}, {"%d/%d", "%d de %d"}, {"%d", "n. %d"}});
  SStatisticsResultRow result;
  describeResultRow(1, false, result);
  char laps[32];
  formatText(laps, sizeof laps, "%d de %d", gRace.drivers[1].lapsDone, gRace.getLapCount());
  EXPECT_STREQ(result.laps, laps);
  gRace.drivers[1].bestLap = 42.0f;
  describeResultRow(1, true, result);
  EXPECT_STREQ(result.laps, "n. 42") << "a score";
  SStatisticsBestRow row;
  describeBestRow(6, row);
  ASSERT_STREQ(row.statistic, "Top Speed");
  char speed[64];
  formatText(speed, sizeof speed, "%.2f (%s)", double(CBaseUI::convertSpeed(61.0f)), CBaseUI::getSpeedUnit());
  EXPECT_STREQ(row.value, speed);
}

TEST_F(MultiplayerStats, WithNoFinisherEveryBestIsDnfWithTheValueZero) {
  CSituation::vehicles[0].finished = CSituation::vehicles[1].finished = 0;
  char distance[64], speed[64];
  formatText(distance, sizeof distance, "%.2f %s", double(CBaseUI::convertDistance(0.0f)),
             CBaseUI::getDistanceUnit());
  formatText(speed, sizeof speed, "%.2f %s", double(CBaseUI::convertSpeed(0.0f)), CBaseUI::getSpeedUnit());
  const struct {
    int index;
    const char* statistic;
    const char* value;
  } cases[] = {
      {0, "Fast Total Time", "00:00.000"},     {1, "Fast Lap Time", "00:00.000"},
      {2, "Average Lap Time", "00:00.000"},    {3, "Longest Hang Time", "00:00.000"},
      {4, "Longest Jump", distance},           {5, "Shortest Lap Distance", distance},
      {6, "Top Speed", speed},                 {7, "Average Speed", speed},
      {8, "Full Throttle Usage", "0.00% (most)"}, {9, "Full Brake Usage", "0.00% (least)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.statistic);
    SStatisticsBestRow row;
    describeBestRow(c.index, row);
    EXPECT_STREQ(row.statistic, c.statistic);
    EXPECT_STREQ(row.driver, "DNF");
    EXPECT_STREQ(row.value, c.value);
    EXPECT_FALSE(row.own);
  }
}

TEST_F(MultiplayerStats, AHangTimeOfZeroIsARealBestAndRedForItsLocalHolder) {
  // A flat track: the local player is the only finisher and never left the ground.
  CSituation::vehicles[0].finished = 0;
  gRace.drivers[1].hangTime = 0.0f;
  SStatisticsBestRow row;
  describeBestRow(3, row);
  EXPECT_STREQ(row.driver, "Tester");
  EXPECT_STREQ(row.value, "00:00.000");
  EXPECT_TRUE(row.own);
  // Someone else's longer air is not the local player's.
  CSituation::vehicles[0].finished = 1;
  gRace.drivers[0].hangTime = 1.5f;
  describeBestRow(3, row);
  EXPECT_STREQ(row.driver, "Remote");
  EXPECT_STREQ(row.value, "00:01.500");
  EXPECT_FALSE(row.own);
}

TEST_F(MultiplayerStats, TheChatLineIsUsableAndFocused) {
  runFrame();
  EXPECT_EQ(ui().chatLine.enabled, 1);
  EXPECT_TRUE(ui().chatLine.hasFocus());
}

TEST_F(MultiplayerStats, ArrowsWrapAndEscStepsBackPageByPage) {
  runFrame();
  ASSERT_EQ(stats().visibleButtons, 3);
  EXPECT_EQ(stats().focusButton, 0);
  key(kScanLeft);
  EXPECT_EQ(stats().focusButton, 2);
  key(kScanRight);
  EXPECT_EQ(stats().focusButton, 0);
  key(kScanLeft);
  key(kScanEnter);
  EXPECT_EQ(stats().page, 2);
  EXPECT_EQ(stats().statusLine.text, std::string("Individual Bests"));
  key(kScanEsc);
  EXPECT_EQ(stats().page, 0);
  EXPECT_EQ(stats().focusButton, 2);
  EXPECT_EQ(ui().currentScreen, kScreenStatistics);
  // On the results page Esc leaves for the game room (the game list
  // without a game) with "Race Results" focused for the next visit.
  key(kScanEsc);
  EXPECT_NE(ui().currentScreen, kScreenStatistics);
  EXPECT_EQ(stats().focusButton, 1);
}

// A click on a button activates it, also when the screen came up under a
// pointer that has not moved since: "Back to Lobby" under the resting
// pointer leaves for the game room.
TEST_F(MultiplayerStats, AClickWithoutAMoveActivatesTheButtonUnderThePointer) {
  runFrame();
  ASSERT_GE(stats().visibleButtons, 1);
  const CInvisibleButton& back = stats().buttons[0];
  int x = 0, y = 0;
  back.localToScreen(x, y);
  x += back.width / 2;
  y += back.height / 2;
  post(plat::kMsgLButtonDown, 0, point(x, y));
  post(plat::kMsgLButtonUp, 0, point(x, y));
  runFrame();
  runFrame(0.2);
  runFrame();
  EXPECT_NE(ui().currentScreen, kScreenStatistics);
  EXPECT_EQ(stats().page, 0);
  EXPECT_EQ(stats().focusButton, 0);
}

// With the pointer moved onto "Individual Bests" first the button reports its
// press too: the click still turns one page, and focuses the button.
TEST_F(MultiplayerStats, AClickAfterAMoveTurnsThePageOnce) {
  runFrame();
  ASSERT_EQ(stats().visibleButtons, 3);
  const CInvisibleButton& bests = stats().buttons[2];
  int x = 0, y = 0;
  bests.localToScreen(x, y);
  click(x + bests.width / 2, y + bests.height / 2);
  runFrame();
  runFrame(0.2);
  runFrame();
  EXPECT_EQ(ui().currentScreen, kScreenStatistics);
  EXPECT_EQ(stats().page, 2);
  EXPECT_EQ(stats().focusButton, 2);
}

}  // namespace
