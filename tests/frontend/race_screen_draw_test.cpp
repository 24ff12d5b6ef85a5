// The small text operations and the drawing of the race set-up, vehicle
// settings, results, end-of-race and best-lap screens: the texts are
// recorded by a font that draws nothing (10 pixels a character).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/input/control_records.h"
#include "frontend/frontend_support.h"
#include "frontend/menu_text.h"
#include "frontend/race_screen_draw.h"
#include "foundation/system/clock.h"
#include "frontend/race_setup.h"
#include "frontend/state_table.h"
#include "frontend/time_attack.h"
#include "render/mini3d.h"
#include "sim/parts_catalogue.h"
#include "sim/vehicle.h"
#include "support/scoped_message_table.h"
#include "ui/font_fixture.h"
#include "world/level.h"
#include "world/race_state.h"
#include "world/situation.h"

namespace {

class RaceScreenDraw : public FrontEndBench {
 protected:
  void SetUp() override {
    FrontEndBench::SetUp();
    gRace.truckCount = 1;
    gRace.trucks[0] = STruckInfo{};
    std::strcpy(gRace.trucks[0].fileName, "ram.trk");
    std::strcpy(gRace.trucks[0].name, "Ram");
    gRace.trucks[0].colourCount = 1;
    gRace.setMyTruck(0, 0);
    gResumeState = kStateMainMenu;
    openMenus();
    // Best laps an earlier case saved into the fixture's folder are not this case's.
    gRace.fastLapCount = 0;
    for (SFastLapRecord& lap : gRace.fastLaps) lap = SFastLapRecord{};
    queue = new RecordingQueue;
    ui().mainFont->setDelegate(queue);
    ui().mainFont->useDelegate = 1;
  }
  void TearDown() override {
    if (gSingleUI) {
      ui().mainFont->useDelegate = 0;
      ui().mainFont->setDelegate(nullptr);
    }
    FrontEndBench::TearDown();
  }
  // Runs a screen's drawing and keeps what it drew.
  void drawWith(void (*draw)(CSinglePlayerUI&)) {
    queue->drawn.clear();
    ui().screenHeading[0] = 0;
    draw(ui());
    ui().flushText();
  }
  const RecordingQueue::Drawn* drawn(const std::string& text) const {
    for (const RecordingQueue::Drawn& d : queue->drawn)
      if (d.text == text && (d.colour & 0xFFFFFF) != 0) return &d;
    return nullptr;
  }
  bool drewContaining(const std::string& part) const {
    for (const RecordingQueue::Drawn& d : queue->drawn)
      if (d.text.find(part) != std::string::npos) return true;
    return false;
  }
  // A race just run: the local player's driver with its results, and drivers in all.
  static SDriverInfo& raceResult(int drivers) {
    gRace.driverCount = drivers;
    for (int i = 0; i < drivers; ++i) {
      gRace.drivers[i] = SDriverInfo{};
      gRace.drivers[i].localPlayer = -1;
    }
    SDriverInfo& me = gRace.drivers[0];
    me.human = 1;
    me.localPlayer = 0;
    return me;
  }
  // The value drawn centred at 512 on the ranking line of `label`; empty when none.
  std::string rankingValue(const std::string& label) const {
    const RecordingQueue::Drawn* l = drawn(label);
    if (!l) return "";
    for (const RecordingQueue::Drawn& d : queue->drawn)
      if (d.y == l->y && (d.colour & 0xFFFFFF) != 0 && std::abs(d.x + 5 * int(d.text.size()) - 512) <= 1) return d.text;
    return "";
  }
  // A career series of one or more events, the given event just run.
  static SSeriesInfo& currentSeries(int events, int event, int eventPurse, int seriesPurse) {
    gRace.seriesCount = 1;
    SSeriesInfo& s = gRace.series[0];
    s = SSeriesInfo{};
    std::strcpy(s.displayName, "Lake Cup");
    s.type = 1;
    s.purse = seriesPurse;
    s.eventCount = events;
    for (int e = 0; e < events; ++e) s.events[e].purse = eventPurse;
    gRace.currentSeries = gCurrentSeries = 0;
    gRace.currentEvent = gCurrentSeriesEvent = event;
    return s;
  }
  static void noSeries() {
    gRace.seriesCount = 0;
    gRace.currentSeries = gCurrentSeries = 0;
    gRace.currentEvent = gCurrentSeriesEvent = 0;
  }
  static void addLap(const char* player, float time) {
    SFastLapRecord lap = {};
    lap.time = time;
    std::strcpy(lap.player, player);
    std::strcpy(lap.track, gRace.tracks[0].fileName);  // laps are kept under the track's file name
    gRace.addFastLap(lap);
  }
  RecordingQueue* queue = nullptr;  // owned by the font while it records
};

TEST_F(RaceScreenDraw, PlaceAndYesNoTextsAndTheLevelBar) {
  const struct {
    int place;
    const char* text;
  } places[] = {{0, "Out of Ranking"}, {1, "1st"}, {2, "2nd"}, {3, "3rd"}, {8, "8th"}, {9, "Out of Ranking"}};
  for (const auto& c : places) EXPECT_STREQ(rankText(ui(), c.place), c.text) << c.place;
  EXPECT_STREQ(yesNoText(ui(), 1), "Yes");
  EXPECT_STREQ(yesNoText(ui(), 0), "No");
  const struct {
    float value;
    int segments;
  } bars[] = {{0.0f, 1}, {0.05f, 1}, {0.1f, 2}, {0.5f, 6}, {0.95f, 10}, {1.0f, 10}};
  for (const auto& c : bars) EXPECT_EQ(levelBarSegments(c.value), c.segments) << c.value;
  EXPECT_EQ(dealerOfMake(16), 2);
  EXPECT_EQ(dealerOfMake(29), 10);
  EXPECT_EQ(dealerOfMake(10), 0);
}

// A recording font that also keeps the opacity each text is drawn at.
class OpacityRecordingQueue : public RecordingQueue {
 public:
  int drawText(const char* text, int x, int y, uint32_t colour, int flag) override {
    opacities.push_back(CMini3D::opacity);
    return RecordingQueue::drawText(text, x, y, colour, flag);
  }
  std::vector<float> opacities;  // one per text drawn
};

// The scaled block is the main-font block drawn with the given scale as the
// text drawing's own value: the same lines at the same places, one main-font
// height apart, each drawn at that value.
TEST_F(RaceScreenDraw, TheScaledTextBlockDrawsItsLinesAtTheScaleOneFontHeightApart) {
  auto* recorder = new OpacityRecordingQueue;
  ui().mainFont->setDelegate(recorder);
  queue = recorder;
  const char* text = "alpha beta gamma";
  const int h = ui().getFontHeight();
  ASSERT_GT(h, 0);
  for (float scale : {1.0f, 0.5f, 0.25f}) {
    SCOPED_TRACE(scale);
    recorder->drawn.clear();
    recorder->opacities.clear();
    if (scale == 1.0f)
      drawWrappedTextMain(ui(), text, 100.0f, 160.0f, 50.0f);
    else
      drawWrappedTextScaled(ui(), text, 100.0f, 160.0f, 50.0f, scale);
    ui().flushText();
    std::vector<std::string> lines;
    for (size_t i = 0; i < recorder->drawn.size(); ++i) {
      const RecordingQueue::Drawn& d = recorder->drawn[i];
      if ((d.colour & 0xFFFFFF) == 0) continue;  // a drop shadow
      EXPECT_EQ(d.x, 100) << d.text;
      EXPECT_EQ(d.y, 50 + h * int(lines.size())) << d.text;
      EXPECT_FLOAT_EQ(recorder->opacities[i], scale) << d.text;
      lines.push_back(d.text);
    }
    EXPECT_EQ(lines, (std::vector<std::string>{"alpha", "beta", "gamma"}));
  }
}

TEST(MenuText, ThePulseCyclesOnceASecondBetweenHalfAndFull) {
  SPulse pulse;
  EXPECT_FLOAT_EQ(pulse.advance(0.5f), 0.5f) << "starts at 0, rising";
  EXPECT_FLOAT_EQ(pulse.advance(0.75f), 1.0f) << "held at the top, then falls";
  EXPECT_FLOAT_EQ(pulse.advance(0.25f), 0.75f);
  EXPECT_FLOAT_EQ(pulse.advance(0.5f), 0.5f) << "held at the bottom, then rises";
  // From the bottom: up in half a second, down in the next half.
  float level = 0.0f;
  for (int i = 0; i < 10; ++i) level = pulse.advance(0.05f);
  EXPECT_FLOAT_EQ(level, 1.0f);
  for (int i = 0; i < 10; ++i) level = pulse.advance(0.05f);
  EXPECT_NEAR(level, 0.5f, 1e-5f);
}

TEST_F(RaceScreenDraw, TheFadeInStartsAtNothingAndReachesFullInAboutHalfASecond) {
  EXPECT_EQ(fadeInOpacity(ui(), 3, 0.0f), 0.0f) << "a newly selected row starts invisible";
  const float quarter = fadeInOpacity(ui(), 3, 0.25f);
  // a = pi/6 + 0.5: t = 0.5 / (pi/3).
  const float t = 0.5f / (kPi / 3.0f);
  EXPECT_NEAR(quarter, float(int(255.0f * t * t)) / 255.0f, 1e-6f);
  EXPECT_EQ(fadeInOpacity(ui(), 3, 0.3f), 1.0f) << "past pi/2 it stays full";
  EXPECT_EQ(fadeInOpacity(ui(), 4, 0.0f), 0.0f) << "another row starts again";
}

TEST_F(RaceScreenDraw, PlayerModeTextNeedsTwoControllers) {
  for (SControlRecord& r : gControlRecords) r.type = 0;
  gControlRecords[0].type = 4;
  gControlRecords[1].type = 1;
  ui().twoPlayerMode = 1;
  EXPECT_STREQ(playerModeText(ui(), 1), "Unavailable");
  EXPECT_EQ(ui().twoPlayerMode, 0);
  EXPECT_EQ(gRace.localPlayerCount, 1);
  gControlRecords[2].type = 2;
  EXPECT_STREQ(playerModeText(ui(), 1), "Two Player");
  EXPECT_STREQ(playerModeText(ui(), 0), "One Player");
  for (SControlRecord& r : gControlRecords) r.type = 0;
}

TEST_F(RaceScreenDraw, EachScreenHasItsHeading) {
  const struct {
    int state, mode;
    void (*draw)(CSinglePlayerUI&);
    const char* heading;
  } cases[] = {{20, kModeMainMenu, drawScreenHeading, "Select Mode"},
               {22, kModeQuickRace, drawScreenHeading, "Select Track"},
               {24, kModeQuickRace, drawScreenHeading, "Select Time of Day"},
               {30, kModeQuickRace, drawScreenHeading, "Select Color"},
               {21, kModeQuickRace, drawRaceSetupScreen, "Setup Race"},
               {25, kModeQuickRace, drawPreRaceScreen, "Setup Vehicle"},
               {32, kModeQuickRace, drawVehicleSettingsScreen, "Select Vehicle Settings"},
               {36, kModeQuickRace, drawPlayerStatisticsScreen, "Player Statistics"},
               {37, kModeQuickRace, drawRaceResultsScreen, "Race Results"},
               {38, kModeQuickRace, drawEndOfRaceScreen, "Race Options"},
               {41, kModeQuickRace, drawSaveScreen, "Save Replay"},
               {41, kModeTimeAttack, drawSaveScreen, "Save Hot Lap"},
               {40, kModeTimeAttack, drawSaveScreen, "View Hot Lap"},
               {47, kModeQuickRace, drawBestLapScreen, "Best Lap Times"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.heading);
    gCurrentState = c.state;
    gGameMode = c.mode;
    drawWith(c.draw);
    EXPECT_STREQ(ui().screenHeading, c.heading);
  }
}

// The main menu shows the help of the chosen mode in the description box
// from the rows' start x to 640 - margin, y 256 to 384; the vehicle settings
// show theirs from the margin to 640 - margin, y 310 to 400.
TEST_F(RaceScreenDraw, TheMainMenuAndTheVehicleSettingsShowTheChosenRowsHelp) {
  const int m = ui().leftMargin;
  gGameMode = kModeMainMenu;
  buildFrom(kStateTitle, kStateMainMenu);
  ui().list.textX = 40;
  drawWith(stateEntry(kStateMainMenu).draw);
  const CScrollingTextBox& box = ui().list.descriptionBox;
  EXPECT_EQ(ui().list.showDescription, 1);
  EXPECT_EQ(box.getX(), 40);
  EXPECT_EQ(box.getY(), 256);
  EXPECT_EQ(box.getWidth(), 640 - m - 40);
  EXPECT_EQ(box.getHeight(), 128);
  EXPECT_EQ(std::string(box.text).rfind("Quick Race allows you to run a race on any race track.", 0), 0u) << box.text;

  gGameMode = kModeQuickRace;
  buildFrom(25, 32);
  drawWith(stateEntry(32).draw);
  EXPECT_EQ(ui().list.showDescription, 1);
  EXPECT_EQ(box.getX(), m);
  EXPECT_EQ(box.getY(), 310);
  EXPECT_EQ(box.getWidth(), 640 - 2 * m);
  EXPECT_EQ(box.getHeight(), 90);
}

TEST_F(RaceScreenDraw, TheSetupRowsShowTheirValues) {
  gGameMode = kModeQuickRace;
  buildFrom(kStateMainMenu, 21);
  ui().lapsSlider.setValue(7.0f);
  drawWith(drawRaceSetupScreen);
  EXPECT_STREQ(ui().item(kItemRandomRace).name, "No");
  EXPECT_STREQ(ui().item(kItemTrack).name, kFixtureTrack);
  EXPECT_STREQ(ui().lapsSlider.valueText, "7");
  EXPECT_NE(drawn("Best Lap Times"), nullptr);
  EXPECT_EQ(drawn("Best Lap Times")->x, ui().leftMargin);
  EXPECT_EQ(drawn("Best Lap Times")->y, 272);
  ui().randomRace = 1;
  drawWith(drawRaceSetupScreen);
  EXPECT_STREQ(ui().item(kItemRandomRace).name, "Yes");
  EXPECT_STREQ(ui().item(kItemTrack).name, "Random");
  EXPECT_NE(drawn("No Records"), nullptr);
  // Time attack never shows Random Race on.
  gGameMode = kModeTimeAttack;
  drawWith(drawRaceSetupScreen);
  EXPECT_EQ(ui().randomRace, 0);
}

// In quick race the two-player row's text follows the player-count choice
// every frame: "Unavailable" (and one local player) without two plugged-in
// controllers, else "One Player" or "Two Player"; the set-up lists no such
// row, and time attack leaves its text alone.
TEST_F(RaceScreenDraw, TheQuickRaceSetupKeepsTheTwoPlayerRowsTextUpToDate) {
  const CListItem& row = ui().item(kItemTwoPlayerMode);
  gGameMode = kModeQuickRace;
  buildFrom(kStateMainMenu, 21);
  for (int r = 0; r < ui().list.getRowCount(); ++r) EXPECT_NE(ui().list.rows[r].source, &row) << r;
  ASSERT_LT(countPluggedControllers(), 2) << "the fixture starts with the keyboard alone";
  drawWith(stateEntry(21).draw);
  EXPECT_STREQ(row.name, "Unavailable");
  EXPECT_EQ(gRace.localPlayerCount, 1);

  const std::vector<SControlRecord> saved(std::begin(gControlRecords), std::end(gControlRecords));
  gControlRecords[1].type = 1;
  gControlRecords[2].type = 2;
  drawWith(drawRaceSetupScreen);
  EXPECT_STREQ(row.name, "One Player");
  ui().twoPlayerMode = 1;
  drawWith(drawRaceSetupScreen);
  EXPECT_STREQ(row.name, "Two Player");

  ui().item(kItemTwoPlayerMode).setName("");
  gGameMode = kModeTimeAttack;
  drawWith(drawRaceSetupScreen);
  EXPECT_STREQ(row.name, "");
  std::copy(saved.begin(), saved.end(), std::begin(gControlRecords));
  ui().twoPlayerMode = 0;
}

TEST_F(RaceScreenDraw, VehicleSettingSlidersShowTheirValuesBetweenTheirEnds) {
  ui().brakeBalanceSlider.setValue(30.0f);
  ui().springsSlider.setValue(64.6f);
  ui().torqueSplitSlider.setValue(25.0f);
  vehicleSettingLabels(ui());
  EXPECT_STREQ(ui().brakeBalanceSlider.valueText, "70/30");
  EXPECT_STREQ(ui().brakeBalanceSlider.minText, "FRNT");
  EXPECT_STREQ(ui().brakeBalanceSlider.maxText, "REAR");
  EXPECT_STREQ(ui().springsSlider.valueText, "65");
  EXPECT_STREQ(ui().springsSlider.minText, "SOFT");
  EXPECT_STREQ(ui().springsSlider.maxText, "FIRM");
  EXPECT_STREQ(ui().torqueSplitSlider.valueText, "75/25");
  EXPECT_STREQ(ui().axleRatioSlider.minText, "ACC");
  EXPECT_STREQ(ui().handlingSlider.maxText, "OVER");
}

TEST_F(RaceScreenDraw, TheResultsShowPlaceRecordAndTimes) {
  gGameMode = kModeQuickRace;
  SDriverInfo& me = raceResult(4);
  me.place = 2;
  me.raceTime = 185.25f;
  me.bestLap = 60.5f;
  me.averageLap = 61.75f;
  me.lapsDone = 3;
  addLap("Tester", 60.5f);
  addLap("Other", 58.0f);
  gCurrentState = 37;
  drawWith(drawRaceResultsScreen);
  const int h = ui().getFontHeight();
  const RecordingQueue::Drawn* track = drawn(kFixtureTrack);
  ASSERT_NE(track, nullptr);
  EXPECT_EQ(track->y, 80 + int(float(h) * 0.5f)) << "outside the career the results start at 80";
  EXPECT_EQ(track->colour & 0xFFFFFF, 0xC8B478u) << "the track line in gold";
  EXPECT_NE(drawn("2nd/4"), nullptr);
  EXPECT_TRUE(drewContaining("New Record! 2nd"));
  EXPECT_NE(drawn("03:05.250"), nullptr);
  EXPECT_NE(drawn("01:00.500"), nullptr);
  EXPECT_NE(drawn("01:01.750"), nullptr);
  EXPECT_EQ(drawn("Shortest Lap Distance"), nullptr) << "hot laps only";
  // Under the track line: 0.8 small lines, a band, half a line less 16 (the
  // half line rounded first), a small line; then the Place row.
  const int sh = ui().getSmallFontHeight();
  const RecordingQueue::Drawn* place = drawn("Place");
  ASSERT_NE(place, nullptr);
  EXPECT_EQ(place->y, track->y + int(float(sh) * 0.8f) + int(float(h) * 0.5f) - 16 + sh) << "h " << h;

  // A player who did not finish: DNF, and out of the ranking without a lap;
  // the race places a driver without a time after those with one.
  me.place = 4;
  me.raceTime = 0.0f;
  me.averageLap = 0.0f;
  me.lapsDone = 0;
  me.bestLap = 0.0f;
  drawWith(drawRaceResultsScreen);
  int dnf = 0;
  for (const RecordingQueue::Drawn& d : queue->drawn)
    if (d.text == "DNF" && (d.colour & 0xFFFFFF) != 0) ++dnf;
  EXPECT_EQ(dnf, 3) << "total, fastest and average lap";
  EXPECT_NE(drawn("Out of Ranking"), nullptr);

  // A hot lap: no place, no total; the shortest lap distance ends the screen.
  gGameMode = kModeTimeAttack;
  drawWith(drawRaceResultsScreen);
  EXPECT_FALSE(drewContaining("/4"));
  EXPECT_EQ(drawn("Total Time"), nullptr);
  EXPECT_NE(drawn("Shortest Lap Distance"), nullptr);
}

// The player's statistics after a hot lap: no place and no total time, but
// the lap's place among the track's best laps all the same.
TEST_F(RaceScreenDraw, PlayerStatisticsOfAHotLapShowTheFastLapRecord) {
  gCurrentState = 36;
  gGameMode = kModeTimeAttack;
  SDriverInfo& me = raceResult(1);
  me.place = 1;
  me.lapsDone = 1;
  me.raceTime = 60.0f;
  me.bestLap = 60.0f;
  drawWith(drawPlayerStatisticsScreen);
  EXPECT_NE(drawn("Fast Lap Record"), nullptr);
  EXPECT_TRUE(drewContaining("New Record! 1st")) << "the first lap of an empty table";
  EXPECT_EQ(drawn("Place"), nullptr);
  EXPECT_EQ(drawn("Total Time"), nullptr);
  // Slower than the five laps the track keeps: out of the ranking.
  for (int i = 0; i < 5; ++i) addLap("Other", 50.0f + float(i));
  drawWith(drawPlayerStatisticsScreen);
  EXPECT_NE(drawn("Fast Lap Record"), nullptr);
  EXPECT_FALSE(drewContaining("New Record!"));
  EXPECT_NE(drawn("Out of Ranking"), nullptr);
}

// The player's own statistics (36) end with the shortest lap distance in
// every mode, not only after a hot lap: the distance, or "DNF" without one.
TEST_F(RaceScreenDraw, PlayerStatisticsEndWithTheShortestLapDistance) {
  gCurrentState = 36;
  for (const int mode : {kModeQuickRace, kModeCareer, kModeTimeAttack}) {
    SCOPED_TRACE(mode);
    gGameMode = mode;
    SDriverInfo& me = raceResult(4);
    me.place = 1;
    me.lapsDone = 3;
    me.raceTime = 200.0f;
    me.shortestLapDistance = 0.0f;
    drawWith(drawPlayerStatisticsScreen);
    const RecordingQueue::Drawn* label = drawn("Shortest Lap Distance");
    ASSERT_NE(label, nullptr);
    const auto valueOnRow = [&]() -> std::string {
      for (const RecordingQueue::Drawn& d : queue->drawn)
        if (d.y == label->y && &d != label && (d.colour & 0xFFFFFF) != 0) return d.text;
      return "";
    };
    EXPECT_EQ(valueOnRow(), "DNF") << "no distance: did not finish";
    me.shortestLapDistance = 1000.0f;
    drawWith(drawPlayerStatisticsScreen);
    label = drawn("Shortest Lap Distance");
    ASSERT_NE(label, nullptr);
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.2f %s", double(CBaseUI::convertDistance(1000.0f)),
                  CBaseUI::getDistanceUnit());
    EXPECT_EQ(valueOnRow(), expected);
  }
}

TEST_F(RaceScreenDraw, TheBestLapTableNumbersFiveRowsAndShowsTheGap) {
  drawBestLapTimes(ui(), 40, 100, 5);
  ui().flushText();
  for (int i = 1; i <= 5; ++i) EXPECT_NE(drawn(std::to_string(i) + ". --:--.---"), nullptr) << i;
  queue->drawn.clear();
  addLap("Ann", 62.0f);
  addLap("Bob", 60.0f);
  raceResult(1).bestLap = 62.0f;
  drawBestLapTimes(ui(), 40, 100, 5);
  ui().flushText();
  const RecordingQueue::Drawn* first = drawn("1. Bob");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->colour & 0xFFFFFF, 0xFFFFFFu) << "another player's lap in white";
  EXPECT_NE(drawn("01:00.000"), nullptr);
  const RecordingQueue::Drawn* second = drawn("2. Ann");
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second->colour & 0xFFFFFF, 0xFFFFFFu) << "the player's own lap pulses";
  const RecordingQueue::Drawn* gap = drawn("01:02.000  (+00:02.000)");
  ASSERT_NE(gap, nullptr);
  EXPECT_EQ(gap->x, 150);
  EXPECT_NE(drawn("3. --:--.---"), nullptr);
}

// The player's own best lap pulses in (200p, 180p, 120p). The pulse starts
// at 0, rising; it rises by each frame's time until it reaches 1.0 and falls
// from where that step took it, a little above 1.0 when the frame time does
// not land on it exactly; likewise at 0.5.
TEST_F(RaceScreenDraw, TheBestLapPulseTurnsWhereTheFrameStepTookIt) {
  addLap("Ann", 60.0f);
  raceResult(1).bestLap = 60.0f;
  gGameMode = kModeQuickRace;
  buildFrom(38, 47);
  gCurrentState = 47;
  const auto rowColour = [this]() -> uint32_t {
    drawWith(drawBestLapScreen);
    const RecordingQueue::Drawn* row = drawn("1. Ann");
    return row ? row->colour & 0xFFFFFF : 0u;
  };
  const auto rgb = [](int r, int g, int b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b); };
  // From the start: 19 frames of 0.0546875 s reach 1.0390625, then one falls to 0.984375.
  gBestLapPulse = SPulse{0.0f, 0, 0};
  gFrameTime = 0x0E00;
  uint32_t colour = 0;
  for (int frame = 0; frame < 19; ++frame) colour = rowColour();
  EXPECT_EQ(colour, rgb(207, 187, 124)) << "the top frame shows 1.0390625";
  EXPECT_EQ(rowColour(), rgb(196, 177, 118)) << "then 0.984375";

  // One frame of about 0.05 s from a level near an end.
  const struct {
    float level;
    int falling, fallingAfter;
    uint32_t colour;
  } cases[] = {
      {0.984375f, 0, 1, rgb(206, 185, 123)},  // 1.03125: past the top, now falling
      {0.515625f, 1, 0, rgb(93, 84, 56)},     // 0.46875: past the bottom, now rising
      {0.703125f, 0, 0, rgb(150, 135, 90)},   // 0.75: no turn
  };
  gFrameTime = 0x0C00;  // 0.046875 s in 1/65536 s
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    gBestLapPulse = SPulse{c.level, c.falling, 0};
    EXPECT_EQ(rowColour(), c.colour);
    EXPECT_EQ(gBestLapPulse.falling, c.fallingAfter);
  }
}

// The best-lap panel's texts are drawn in their colours alone: no black copy
// two pixels down and right under any of them, on the best-lap screen and
// with a random race's "No Records".
TEST_F(RaceScreenDraw, TheBestLapPanelDrawsItsTextsWithoutShadows) {
  addLap("Bob", 60.0f);
  gGameMode = kModeQuickRace;
  const auto shadowUnder = [this](const std::string& text) {
    const RecordingQueue::Drawn* lit = drawn(text);
    if (!lit) return std::string("not drawn");
    for (const RecordingQueue::Drawn& d : queue->drawn)
      if (d.text == text && (d.colour & 0xFFFFFF) == 0 && d.x == lit->x + 2 && d.y == lit->y + 2)
        return std::string("shadowed");
    return std::string("plain");
  };
  buildFrom(38, 47);
  gCurrentState = 47;
  drawWith(drawBestLapScreen);
  for (const char* text : {"Best Lap Times", "1. Bob", "01:00.000", "2. --:--.---", "5. --:--.---"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(shadowUnder(text), "plain");
  }
  EXPECT_EQ(drawn("Best Lap Times")->colour & 0xFFFFFF, 0x7098FEu);
  ui().randomRace = 1;
  drawWith(drawBestLapScreen);
  EXPECT_EQ(shadowUnder("No Records"), "plain");
  ui().randomRace = 0;
}

TEST_F(RaceScreenDraw, TwoLocalPlayersHaveTheirOwnColumnsAndTheBetterValuesStandOut) {
  // The race object refuses a second local player; the screens still draw two columns.
  gGameMode = kModeQuickRace;
  raceResult(3);
  gRace.drivers[1].human = 1;
  gRace.drivers[1].localPlayer = 1;
  std::strcpy(gRace.drivers[0].name, "Ann");
  std::strcpy(gRace.drivers[1].name, "Bob");
  SDriverInfo& one = gRace.drivers[0];
  SDriverInfo& two = gRace.drivers[1];
  // The first finished the race; the second, one lap short, did not and has no place.
  one.raceTime = 100.0f, two.raceTime = 0.0f;
  one.lapsDone = gRace.getLapCount(), two.lapsDone = gRace.getLapCount() - 1;
  one.averageLap = two.averageLap = 50.0f;     // equal: both stand out
  one.topSpeed = 10.0f, two.topSpeed = 20.0f;  // higher is better
  gRace.rankDrivers();                         // the places as the race gives them
  ASSERT_EQ(one.place, 1);
  ASSERT_EQ(two.place, 2);
  gRace.localPlayerCount = 2;
  const int m = ui().leftMargin;
  struct SCase {
    int state;
    void (*draw)(CSinglePlayerUI&);
    uint32_t better;
  };
  for (const SCase& c : {SCase{37, drawRaceResultsScreen, 0xC8B478u}, SCase{36, drawPlayerStatisticsScreen, 0xDC7D1Du}}) {
    SCOPED_TRACE(c.state);
    gCurrentState = c.state;
    drawWith(c.draw);
    const auto colourOf = [&](const std::string& text, int right) -> uint32_t {
      for (const RecordingQueue::Drawn& d : queue->drawn)
        if (d.text == text && (d.colour & 0xFFFFFF) != 0 && std::abs(d.x + 10 * int(text.size()) - right) <= 3)
          return d.colour & 0xFFFFFF;
      ADD_FAILURE() << text << " not right-aligned at " << right;
      return 0;
    };
    EXPECT_EQ(colourOf("1st/3", 440 - m), c.better) << "player 1's column ends at 440 - m; the lower place";
    EXPECT_EQ(colourOf("Out of Ranking/3", 640 - m), 0xFFFFFFu) << "no place never stands out";
    EXPECT_EQ(colourOf("01:40.000", 440 - m), c.better) << "a finished time against none";
    EXPECT_EQ(colourOf("00:50.000", 440 - m), c.better) << "equal values";
    EXPECT_EQ(colourOf("00:50.000", 640 - m), c.better);
  }
  gRace.localPlayerCount = 1;
}

// "DNF" on the results' time rows and on the podium's lap line is shown
// whole in a translation of any length.
TEST_F(RaceScreenDraw, ALongTranslationOfDnfIsShownWholeOnTheTimeRowsAndThePodium) {
  const std::string dnf = "Nicht ins Ziel gekommen";
  const ScopedMessageTable table(std::vector<SMessagePair>{{"DNF", dnf}});
  const auto count = [&] {
    int n = 0;
    for (const RecordingQueue::Drawn& d : queue->drawn)
      if (d.text == dnf && (d.colour & 0xFFFFFF) != 0) ++n;
    return n;
  };
  {
    SCOPED_TRACE("quick race results");
    gGameMode = kModeQuickRace;
    SDriverInfo& me = raceResult(4);
    me.place = 4;
    me.raceTime = 0.0f;
    me.averageLap = 0.0f;
    me.lapsDone = 0;
    me.bestLap = 0.0f;
    gCurrentState = 37;
    drawWith(drawRaceResultsScreen);
    EXPECT_EQ(count(), 3) << "total, fastest and average lap";
  }
  {
    SCOPED_TRACE("career podium");
    gGameMode = kModeCareer;
    gCareerContext = 0;
    gSeriesBrowseType = 1;
    SDriverInfo& me = raceResult(4);
    for (int i = 1; i < 4; ++i) {
      gRace.drivers[i].place = i;
      gRace.drivers[i].raceTime = 100.0f + float(i);
      gRace.drivers[i].rosterIndex = i;
      gRace.drivers[i].lapsDone = gRace.getLapCount();
    }
    me.place = 4;
    me.raceTime = 0.0f;
    me.lapsDone = 0;
    me.bestLap = 0.0f;
    me.rosterIndex = -1;
    currentSeries(1, 0, 10000, 0);
    gCurrentState = 37;
    drawWith(drawRaceResultsScreen);
    EXPECT_EQ(count(), 3) << "the ranking, the cash prize and the lap line";
  }
}

TEST_F(RaceScreenDraw, TheCareerPodiumShowsTheFirstThreeAndTheRanking) {
  gGameMode = kModeCareer;
  gCareerContext = 0;
  gSeriesBrowseType = 1;
  raceResult(4);
  const char* names[4] = {"Me", "Ace", "Bea", "Cid"};
  const int places[4] = {2, 1, 3, 4};
  for (int i = 0; i < 4; ++i) {
    std::strcpy(gRace.drivers[i].name, names[i]);
    gRace.drivers[i].place = places[i];
    gRace.drivers[i].raceTime = 100.0f + float(places[i]);  // the faster, the better placed
    gRace.drivers[i].rosterIndex = i == 0 ? -1 : i;
    gRace.drivers[i].lapsDone = gRace.getLapCount();
  }
  currentSeries(1, 0, 10000, 0);
  std::strcpy(gRace.profiles[gRace.localPlayerProfile].name, "Tester");
  gCurrentState = 37;
  drawWith(drawRaceResultsScreen);
  const int h = ui().getFontHeight();
  // Places 1, 2, 3 under their pictures: centred at 264 + 56, 86 + 48, 450 + 48.
  const struct {
    const char* ordinal;
    const char* name;
    int centre, bottom;
  } podium[] = {{"1st", "Ace", 320, 232}, {"2nd", "Tester", 134, 232}, {"3rd", "Bea", 498, 232}};
  for (const auto& p : podium) {
    SCOPED_TRACE(p.ordinal);
    bool ordinal = false, name = false;
    for (const RecordingQueue::Drawn& d : queue->drawn) {
      const int centre = d.x + 5 * int(d.text.size());
      if (d.text == p.ordinal && centre == p.centre && d.y == p.bottom + int(float(h) * 0.5f)) ordinal = true;
      if (d.text == p.name && centre == p.centre && d.y == p.bottom + int(float(h) * 1.5f)) name = true;
    }
    EXPECT_TRUE(ordinal);
    EXPECT_TRUE(name);
  }
  const RecordingQueue::Drawn* ranking = drawn("Ranking");
  ASSERT_NE(ranking, nullptr);
  EXPECT_EQ(ranking->y, 296);
  EXPECT_LE(std::abs(ranking->x + 10 * 7 - 438), 1) << "right-aligned at 438";
  EXPECT_EQ(rankingValue("Cash Prize"), "$2,000") << "second place: a fifth of the event's purse";
  EXPECT_NE(drawn("Series Winnings"), nullptr) << "the last event of the series";
  EXPECT_EQ(drawn("Total Time"), nullptr) << "no statistics rows";

  // A player who did not finish: DNF, and the drivers at list positions 1 to 3 fill the podium
  // (the race places a driver without a time after the others).
  gRace.drivers[0].raceTime = 0.0f;
  gRace.drivers[0].place = 4;
  for (int i = 1; i < 4; ++i) gRace.drivers[i].place = i;
  drawWith(drawRaceResultsScreen);
  int dnf = 0;
  for (const RecordingQueue::Drawn& d : queue->drawn) dnf += d.text == "DNF" && (d.colour & 0xFFFFFF) != 0;
  EXPECT_EQ(dnf, 3) << "ranking, cash prize and fastest lap";
  EXPECT_EQ(drawn("Tester"), nullptr);
  for (const char* name : {"Ace", "Bea", "Cid"}) EXPECT_NE(drawn(name), nullptr) << name;
  gGameMode = kModeQuickRace;
  noSeries();
}

// The ranking block's money: "Cash Prize" is the player's money of this
// event (not what the series paid so far), and after the series' last event
// "Series Winnings" is the player's share of the series' purse: none when
// another driver has more points, half of it when one has as many.
TEST_F(RaceScreenDraw, TheRankingBlockShowsThisEventsMoneyAndTheSeriesPrize) {
  gGameMode = kModeCareer;
  gCareerContext = 0;
  gSeriesBrowseType = 1;
  struct Case {
    const char* why;
    int events, event;
    int myPlace;
    int myPoints, leaderPoints;  // the series' sums after this event
    const char* cash;
    const char* thirdLabel;
    const char* thirdValue;
  };
  // Fourth takes 10 % of the purse of 20,500, and each of three
  // achievements 1 % more: 2,050, 2,255, 2,460, 2,665.
  const Case cases[] = {
      {"fourth of four at the last event", 1, 0, 4, 7, 10, "$2,665", "Series Winnings", "$0"},
      {"the leader at the last event", 2, 1, 4, 12, 10, "$2,665", "Series Winnings", "$60,000"},
      {"level with a leader at the last event", 2, 1, 4, 10, 10, "$2,665", "Series Winnings", "$30,000"},
      {"an event follows: no series prize yet", 2, 0, 4, 7, 10, "$2,665", "Series Winnings", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    currentSeries(c.events, c.event, 20500, 60000);
    raceResult(4);
    for (int i = 0; i < 4; ++i) {
      SDriverInfo& d = gRace.drivers[i];
      d.place = i == 0 ? c.myPlace : i;
      d.raceTime = 100.0f + float(d.place);
      d.lapsDone = gRace.getLapCount();
      d.rosterIndex = i == 0 ? -1 : i;
      d.points = i == 0 ? c.myPoints : i == 1 ? c.leaderPoints : 1;
      d.money = 9999;  // what the series paid the driver so far
    }
    SDriverInfo& me = gRace.drivers[0];
    me.longestJumpFlag = me.longestHangFlag = me.mostFastestLapsFlag = 1;
    gCurrentState = 37;
    drawWith(drawRaceResultsScreen);
    EXPECT_EQ(rankingValue("Cash Prize"), c.cash);
    EXPECT_EQ(rankingValue(c.thirdLabel), c.thirdValue);
  }
  gGameMode = kModeQuickRace;
  noSeries();
}

// While another event of the series follows, "Series Ranking" is the first
// driver's standing by series points: first when no other driver has more,
// one place lower for each other driver above; "N/A" below sixth. A series
// event races fewer than eight drivers, and the best of them is still first.
TEST_F(RaceScreenDraw, TheSeriesRankingCountsFromFirst) {
  gGameMode = kModeCareer;
  gCareerContext = 0;
  gSeriesBrowseType = 1;
  struct Case {
    const char* why;
    std::vector<int> points;  // the first is the player's
    const char* ranking;
  };
  const Case cases[] = {
      {"four drivers, the player ahead", {12, 10, 1, 1}, "1st"},
      {"four drivers, one ahead", {7, 10, 1, 1}, "2nd"},
      {"four drivers, level with the leader", {10, 10, 1, 1}, "1st"},
      {"four drivers, the player last", {0, 10, 1, 1}, "4th"},
      {"eight drivers, the player ahead", {30, 1, 2, 3, 4, 5, 6, 7}, "1st"},
      {"eight drivers, five ahead", {3, 1, 2, 4, 5, 6, 7, 8}, "6th"},
      {"eight drivers, six ahead", {2, 1, 3, 4, 5, 6, 7, 8}, "N/A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    currentSeries(2, 0, 20500, 60000);
    const int n = int(c.points.size());
    raceResult(n);
    for (int i = 0; i < n; ++i) {
      SDriverInfo& d = gRace.drivers[i];
      d.place = i + 1;
      d.raceTime = 100.0f + float(i);
      d.lapsDone = gRace.getLapCount();
      d.rosterIndex = i == 0 ? -1 : i;
      d.points = c.points[size_t(i)];
    }
    gCurrentState = 37;
    drawWith(drawRaceResultsScreen);
    EXPECT_EQ(rankingValue("Series Ranking"), c.ranking);
  }
  gGameMode = kModeQuickRace;
  noSeries();
}

TEST_F(RaceScreenDraw, CareerScreensNameTheSeriesWithTheTrackAndShowTheCashWon) {
  gRace.seriesCount = 1;
  SSeriesInfo& series = gRace.series[0];
  series = SSeriesInfo{};
  std::strcpy(series.displayName, "Lake Cup");
  series.type = 2;
  series.eventCount = 1;
  series.events[0].purse = 10000;
  series.purse = 50000;
  gRace.currentSeries = gCurrentSeries = 0;
  gRace.currentEvent = gCurrentSeriesEvent = 0;
  SDriverInfo& me = raceResult(4);
  me.place = 1;
  me.raceTime = 100.0f;
  me.lapsDone = gRace.getLapCount();
  const std::string line = std::string("Lake Cup - ") + kFixtureTrack;
  // First place takes 30 percent of the event's purse: of the series' purse
  // on the statistics, of the event's prize on the results.
  const char* ofSeries = "$3,000 of $50,000";
  const char* ofEvent = "$3,000 of $10,000";
  const struct {
    int state, context;
    void (*draw)(CSinglePlayerUI&);
    const char* cash;  // null: no "Cash Won"
  } cases[] = {{36, 0, drawPlayerStatisticsScreen, ofSeries}, {36, 2, drawPlayerStatisticsScreen, ofSeries},
               {37, 0, drawRaceResultsScreen, nullptr},        {37, 2, drawRaceResultsScreen, ofEvent},
               {37, 3, drawRaceResultsScreen, ofEvent},        {38, 0, drawEndOfRaceScreen, nullptr},
               {38, 2, drawEndOfRaceScreen, nullptr}};
  gGameMode = kModeCareer;
  for (const auto& c : cases) {
    SCOPED_TRACE("state " + std::to_string(c.state) + ", context " + std::to_string(c.context));
    gCurrentState = c.state;
    gCareerContext = c.context;
    drawWith(c.draw);
    EXPECT_NE(drawn(line), nullptr) << "the series and the track";
    EXPECT_EQ(drawn(kFixtureTrack), nullptr);
    EXPECT_EQ(drawn("Cash Won") != nullptr, c.cash != nullptr);
    const RecordingQueue::Drawn* value = c.cash ? drawn(c.cash) : nullptr;
    EXPECT_EQ(value != nullptr, c.cash != nullptr);
    EXPECT_EQ(drawn(c.cash == ofSeries ? ofEvent : ofSeries), nullptr);
    if (value) {
      EXPECT_EQ(value->colour & 0xFFFFFF, 0xFFFFFFu) << "in white";
    }
  }
  // A career player short of the race's laps has no place on the statistics.
  gCurrentState = 36;
  gCareerContext = 0;
  drawWith(drawPlayerStatisticsScreen);
  EXPECT_NE(drawn("1st/4"), nullptr);
  me.lapsDone = gRace.getLapCount() - 1;
  drawWith(drawPlayerStatisticsScreen);
  EXPECT_EQ(drawn("1st/4"), nullptr);
  EXPECT_NE(drawn("Out of Ranking/4"), nullptr);
  me.lapsDone = gRace.getLapCount();

  // Outside the career the track stands alone.
  gGameMode = kModeQuickRace;
  for (const auto& c : cases) {
    gCurrentState = c.state;
    drawWith(c.draw);
    EXPECT_NE(drawn(kFixtureTrack), nullptr) << c.state;
    EXPECT_EQ(drawn("Cash Won"), nullptr) << c.state;
  }
  gCareerContext = 0;
  gRace.seriesCount = 0;
  gRace.currentSeries = gCurrentSeries = 0;
  gRace.currentEvent = gCurrentSeriesEvent = 0;
}

TEST_F(RaceScreenDraw, TheVehicleDescriptionBoxIsRebuiltOnlyForAnotherTruck) {
  STruckInfo& t = gRace.trucks[0];
  t.truckClass = 1;
  t.aspiration = 1;
  t.displacement = 5.94f;
  t.length = 19.25f;  // feet, as the truck file gives them
  t.frontTrack = 5.75f;
  gTruckClassChoice = 0;
  buildFrom(26, 27);
  ui().list.addPlainItem("Ram", "ram.trk");
  ui().list.setSelection(ui().list.getRowCount() - 1);
  drawWith(drawVehicleScreen);
  const std::string text = ui().infoBox.text;
  EXPECT_NE(text.find("\n\nClass\nCompact Truck"), std::string::npos) << text;
  EXPECT_NE(text.find("Turbocharged"), std::string::npos) << "the aspiration of a turbocharged engine";
  EXPECT_NE(text.find("\n\nDisplacement\n5.9 L"), std::string::npos);
  EXPECT_NE(text.find("\n\nLength\n231.0 in"), std::string::npos) << "in inches";
  EXPECT_NE(text.find("\n\nFront Track\n 69.0 in"), std::string::npos) << "five places wide";
  EXPECT_EQ(ui().infoBox.x, 640 - 192 - ui().leftMargin);
  EXPECT_EQ(ui().infoBox.y, 432 - 176);
  // The same truck again: the box keeps its text and its scroll.
  ui().infoBox.scroll = 40.0f;
  drawWith(drawVehicleScreen);
  EXPECT_EQ(ui().infoBox.scroll, 40.0f);
  // Another truck: the box starts again.
  ui().describedTruck = -1;
  drawWith(drawVehicleScreen);
  EXPECT_EQ(ui().infoBox.scroll, 0.0f);
}

// The vehicle description runs 2 pixels inside its 192 x 176 box: from its
// left edge + 2, rising from its bottom edge - 2, wrapped to 188 pixels.
TEST_F(RaceScreenDraw, TheVehicleDescriptionKeepsTwoPixelsInsideItsBox) {
  gRace.trucks[0].truckClass = 1;
  buildFrom(26, 27);
  ui().list.addPlainItem("Ram", "ram.trk");
  ui().list.setSelection(ui().list.getRowCount() - 1);
  drawWith(drawVehicleScreen);
  const CScrollingTextBox& box = ui().infoBox;
  ASSERT_EQ(box.x, 640 - 192 - ui().leftMargin);
  ASSERT_EQ(box.y, 432 - 176);
  ASSERT_EQ(box.width, 192);
  ASSERT_EQ(box.height, 176);
  // Lines "", "", "Class", ...: risen by three lines, "Class" stands two
  // lines above the text's bottom.
  const int lineH = CBaseUI::fontHeight(ui().mainFont) - 3;
  ui().infoBox.scroll = float(3 * lineH);
  const int32_t savedFrameTime = gFrameTime;
  gFrameTime = 0;  // the box stays where it is put
  queue->drawn.clear();
  ui().infoBox.draw();
  gFrameTime = savedFrameTime;
  ui().flushText();
  const RecordingQueue::Drawn* label = drawn("Class");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->x, 640 - 192 - ui().leftMargin + 2);
  EXPECT_EQ(label->y, 432 - 2 - 2 * lineH);
}

// The vehicle data's texts that fill in a value are shown in the message
// table's words; a translation that asks for other values is never used as
// a format (it would read values that are not there): the English shows.
TEST_F(RaceScreenDraw, TheVehicleDataShowsItsValuesInTheMessageTablesWords) {
  STruckInfo& t = gRace.trucks[0];
  t.maxHP = 240;
  t.maxHPRPM = 4800;
  t.maxTorque = 300;
  t.maxTorqueRPM = 3200;
  t.weight = 4100;
  t.displacement = 5.94f;
  t.length = 19.25f;
  gTruckClassChoice = 1;
  // What the screen shows for a format: a column's value, the description box or the heading.
  const auto column = [this](const char* label) {
    const CColumnText& c = ui().columnText;
    for (int r = 0; r < c.rowCount; ++r)
      if (std::strcmp(c.cells[2 * r].text, label) == 0) return std::string(c.cells[2 * r + 1].text);
    return std::string("no row ") + label;
  };
  const auto box = [this](const char* section) {
    const std::string text = ui().infoBox.text;
    const size_t at = text.find(section);
    return at == std::string::npos ? std::string("no section")
                                   : text.substr(at + std::strlen(section), text.find('\n', at + std::strlen(section)) -
                                                                                at - std::strlen(section));
  };
  struct SCase {
    const char* english;
    const char* translation;  // asking for the same values
    const char* otherValues;  // asking for others
    std::function<std::string()> shown;
    const char* shownEnglish;
    const char* shownTranslated;
  };
  const SCase cases[] = {
      {"%d hp @ %d rpm", "%d ch a %d tr/min", "%s ch", [&] { return column("Horsepower"); }, "240 hp @ 4800 rpm",
       "240 ch a 4800 tr/min"},
      {"%d lb-ft @ %d rpm", "%d lbf a %d tr/min", "%d lbf", [&] { return column("Torque"); }, "300 lb-ft @ 3200 rpm",
       "300 lbf a 3200 tr/min"},
      {"%d lbs", "%d livres", "%f livres", [&] { return column("Curb Weight"); }, "4100 lbs", "4100 livres"},
      {"%.1f L", "%.1f litres", "%d litres", [&] { return box("\n\nDisplacement\n"); }, "5.9 L", "5.9 litres"},
      {"%5.1f in", "%5.1f po", "%s po", [&] { return box("\n\nLength\n"); }, "231.0 in", "231.0 po"},
      {"Select Vehicle (%s)", "Vehicule (%s)", "Vehicule (%d)", [this] { return std::string(ui().screenHeading); },
       "Select Vehicle (Class 1)", "Vehicule (Class 1)"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.english);
    for (const bool same : {true, false}) {
      SCOPED_TRACE(same ? "the same values" : "other values");
      const ScopedMessageTable table(std::vector<SMessagePair>{{c.english, same ? c.translation : c.otherValues}});
      buildFrom(26, 27);
      ui().list.addPlainItem("Ram", "ram.trk");
      ui().list.setSelection(ui().list.getRowCount() - 1);
      ui().describedTruck = -1;
      drawWith(drawVehicleScreen);
      EXPECT_EQ(c.shown(), same ? c.shownTranslated : c.shownEnglish);
    }
  }
}

// The vehicle data list the described truck's figures under the list; a
// class without a stock truck lists none, not the rows the set-up summary
// left behind.
TEST_F(RaceScreenDraw, TheVehicleDataListOnlyTheShownTrucksFigures) {
  gGameMode = kModeQuickRace;
  gTruckClassChoice = 3;
  for (const int truckClass : {3, 1}) {
    SCOPED_TRACE(testing::Message() << "the stock truck is of class " << truckClass);
    gRace.trucks[0].quickClass = truckClass;
    buildFrom(21, 25);
    drawWith(drawPreRaceScreen);
    ASSERT_GT(ui().columnText.rowCount, 0) << "the summary's event rows";
    buildFrom(26, 27);
    ASSERT_EQ(ui().list.getRowCount(), truckClass == 3 ? 1 : 0);
    drawWith(drawVehicleScreen);
    const CColumnText& c = ui().columnText;
    std::vector<std::string> labels;
    for (int r = 0; r < c.rowCount; ++r) labels.push_back(c.cells[2 * r].text);
    if (truckClass == 3)
      EXPECT_EQ(labels, (std::vector<std::string>{"Drivetrain", "Horsepower", "Torque", "Curb Weight", "Top Speed",
                                                  "Acceleration", "Handling"}));
    else
      EXPECT_EQ(labels, std::vector<std::string>{});
  }
}

TEST_F(RaceScreenDraw, TheVehicleSummaryListsTheSetUpThenTheEventUnderTheList) {
  gGameMode = kModeQuickRace;
  buildFrom(21, 25);
  drawWith(drawPreRaceScreen);
  const int m = ui().leftMargin;
  const RecordingQueue::Drawn* tyre = drawn("Tire Type");
  const RecordingQueue::Drawn* handling = drawn("Handling Balance");
  ASSERT_NE(tyre, nullptr) << "the set-up block is drawn at once";
  ASSERT_NE(handling, nullptr);
  EXPECT_EQ(tyre->x, m);
  EXPECT_EQ(tyre->colour & 0xFFFFFF, 0x7098FEu) << "labels in blue";
  EXPECT_GE(tyre->y, ui().list.getRowY(ui().list.getRowCount()) + 6) << "under the list's rows";
  EXPECT_EQ(drawn("Suspension"), nullptr) << "no race springs";
  // The column text keeps the event block, 8 pixels under the set-up block.
  const CColumnText& c = ui().columnText;
  ASSERT_EQ(c.rowCount, 4);
  EXPECT_STREQ(c.cells[0].text, "Track");
  EXPECT_STREQ(c.cells[6].text, "Laps");
  EXPECT_EQ(c.getRowY(0), handling->y + ui().getFontHeight() + 8);
  EXPECT_EQ(c.originX, m);
}

// The splits read "front/rear": the front share is the slider's maximum less
// its value, taken whole after the subtraction.
TEST_F(RaceScreenDraw, TheSetUpSplitsShowTheMaximumLessTheValueTakenWhole) {
  const int savedParts = gPartsCatalogue.partCount;
  const char* codes[] = {"BrakeBiasController", "RaceTransferCase"};
  gPartsCatalogue.partCount = 2;
  for (int i = 0; i < 2; ++i) std::strcpy(gPartsCatalogue.parts[i].code, codes[i]);
  gRace.trucks[0].stockPartCount = 2;
  for (int i = 0; i < 2; ++i) gRace.trucks[0].stockParts[i] = i;
  gRace.setMyTruck(0, 0);
  gGameMode = kModeQuickRace;
  buildFrom(21, 25);
  ui().torqueSplitSlider.setValue(25.0f);   // a value the slider's steps give
  ui().brakeBalanceSlider.value = 37.5f;    // between two steps
  drawWith(drawPreRaceScreen);
  EXPECT_NE(drawn("75/25"), nullptr);
  EXPECT_NE(drawn("62/37"), nullptr);
  EXPECT_EQ(drawn("63/37"), nullptr);
  gPartsCatalogue.partCount = savedParts;
}

TEST_F(RaceScreenDraw, TheFreeRoamSummaryNamesALightTrackByItsLocation) {
  gRace.trackCount = 3;
  const char* titles[] = {"Wash 2", "Sample Lake1"};
  for (int i = 1; i < 3; ++i) {
    gRace.tracks[i] = STrackInfo{};
    std::snprintf(gRace.tracks[i].fileName, sizeof gRace.tracks[i].fileName, "light%d.sit", i);
    std::strcpy(gRace.tracks[i].displayName, titles[i - 1]);
    gRace.tracks[i].raceType = 6;
  }
  const struct {
    int mode, track;
    const char* shown;
  } cases[] = {{kModeFreeRoam, 1, "Washington Park"}, {kModeFreeRoam, 2, "Sample Lake"},
               {kModeFreeRoam, 0, kFixtureTrack},     {kModeQuickRace, 1, "Wash 2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    gGameMode = c.mode;
    ui().chosenTrack = c.track;
    gRace.currentTrackIndex = c.track;
    buildFrom(21, 25);
    drawWith(drawPreRaceScreen);
    const CColumnText& columns = ui().columnText;
    ASSERT_GE(columns.rowCount, 1);
    EXPECT_STREQ(columns.cells[0].text, "Track");
    EXPECT_STREQ(columns.cells[1].text, c.shown);
  }
  gRace.trackCount = 1;
  gRace.currentTrackIndex = 0;
  gGameMode = kModeQuickRace;
}

// A quick race of four left before anyone finished: the ranking keeps the
// slot order of drivers without a time, which puts the player (driver 0)
// first, but a player short of the race's laps has no place on the results
// and the statistics, outside the career as in it; one who finished keeps
// his place, and a scored race (king of the hill) places everyone by score.
TEST_F(RaceScreenDraw, APlayerShortOfTheLapsHasNoPlaceAfterAQuitRace) {
  const int savedRaceType = raceType;
  gRace.setLapCount(3);
  gGameMode = kModeQuickRace;
  noSeries();
  const struct {
    int raceType;
    bool playerFinished;
    int place;          // the player's place from the ranking
    const char* shown;  // on the place row
  } cases[] = {{kRaceTypeCircuit, false, 1, "Out of Ranking/4"},
               {kRaceTypeCircuit, true, 1, "1st/4"},
               {kRaceTypeKing, false, 2, "2nd/4"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    raceType = c.raceType;
    // As the race's set-up leaves them: driver n drives vehicle n, the
    // player first, the computer drivers bound to their own slots; each
    // truck one lap into the race, the player's through it when he
    // finished. In king of the hill the first lap time holds the score:
    // 10 for the player, 20 for driver 1, less for the others.
    raceResult(4);
    gSituation.vehicleCount = 4;
    for (int n = 0; n < 4; ++n) {
      if (n > 0) gRace.drivers[n].localPlayer = n;
      CVehicle& v = gSituation.vehicles[n];
      v.resetRaceState();
      v.laps = n == 0 && c.playerFinished ? 3 : 1;
      v.finished = n == 0 && c.playerFinished ? 1 : 0;
      for (int lap = 0; lap < v.laps; ++lap) v.lapTimes[lap] = 40.0f + float(n);
      v.fastestLap = 40.0f + float(n);
      if (c.raceType == kRaceTypeKing) v.lapTimes[0] = n == 0 ? 10.0f : n == 1 ? 20.0f : float(n);
    }
    gRace.collectResults();
    ASSERT_EQ(gRace.drivers[0].place, c.place);
    for (auto draw : {drawPlayerStatisticsScreen, drawRaceResultsScreen}) {
      drawWith(draw);
      EXPECT_NE(drawn(c.shown), nullptr);
      EXPECT_EQ(drawn(std::string(c.shown) == "1st/4" ? "Out of Ranking/4" : "1st/4"), nullptr);
    }
  }
  gSituation.vehicleCount = 0;
  raceType = savedRaceType;
}

}  // namespace
