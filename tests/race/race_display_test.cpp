// The in-race display: what the timing panel shows in each kind of race,
// the gaps it shows, the start countdown and the finder arrow; and the
// dashboard gauges' tables.
#include "race/overlay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/system/text_format.h"
#include "race/hot_lap.h"
#include "race/mission.h"
#include "race/race.h"
#include "race/race_hooks.h"
#include "race/race_loop.h"
#include "race/replay.h"
#include "render/screen.h"
#include "scene/view.h"
#include "sim/race_progress.h"
#include "sim/simulation.h"
#include "sim/vehicle.h"
#include "support/temp_dir.h"
#include "support/scoped_message_table.h"
#include "world/situation.h"
#include "world/world_test_support.h"

namespace {

// Two trucks on a three-lap circuit: slot 0 local player 0's, slot 1 a
// computer driver's; a 640-wide screen and one profile with the display on.
class RaceDisplay : public ::testing::Test {
 protected:
  // Members are initialized before this body runs, so clean is already built when the trucks are
  // filled in. The saved copies must be taken first, because the lines after them overwrite the
  // same globals. Later tests share those globals.
  RaceDisplay() {
    savedLaps = lapCount;
    savedWidth = gScreenWidth;
    savedProfile = gRace.profiles[0];
    savedProfileCount = gRace.profileCount;
    savedLocalPlayers = gRace.localPlayerCount;
    savedCurrentProfile = gRace.localPlayerProfile;
    savedDrivers = gRace.driverCount;
    lapCount = 3;
    raceType = 2;
    gScreenWidth = 640;
    gReplayState = 0;
    gVcrActive = 0;
    gHotLap.ghostActive = 0;
    gMissionManager = CMissionManager{};
    gRace.profileCount = 1;
    gRace.localPlayerCount = 1;
    gRace.localPlayerProfile = 0;
    // This rewrites profile 0 in place, which is why savedProfile keeps a copy of the whole record
    // and not of a few fields.
    gRace.initProfileRecord(1, gRace.profiles[0]);
    gRace.severalLocalPlayers = 0;
    gRace.roaming = 0;
    gRace.driverCount = 2;
    gRace.bombHolder = -1;
    gSituation.vehicleCount = 2;
    for (int i = 0; i < 2; ++i) {
      CVehicle& v = gSituation.vehicles[i];
      v.resetRaceState();
      v.finished = 0;
      // localPlayer holds a local player's index, so 0 is a real player and -1 stands for a truck
      // no local player drives.
      v.localPlayer = i == 0 ? 0 : -1;
      v.control = i == 0 ? 1 : 0;
      v.place = i + 1;
      copyText(v.driverName, sizeof v.driverName, i == 0 ? "Ann" : "Bob");
    }
    gMainView.vehicle = &gSituation.vehicles[0];
    gOverlay.reset();
  }
  // gtest destroys the fixture even when an ASSERT has left the test early, so globals restored
  // here cannot leak into the next test. Some return to their saved values, others to a fixed idle
  // value such as raceType 0.
  ~RaceDisplay() override {
    for (int i = 0; i < 2; ++i) gSituation.vehicles[i].resetRaceState();
    gSituation.vehicleCount = 0;
    gMainView.vehicle = nullptr;
    gRace.profiles[0] = savedProfile;
    gRace.profileCount = savedProfileCount;
    gRace.localPlayerCount = savedLocalPlayers;
    gRace.localPlayerProfile = savedCurrentProfile;
    gRace.driverCount = savedDrivers;
    gRace.severalLocalPlayers = 0;
    gRace.bombHolder = -1;
    gHotLap.ghostActive = 0;
    gMissionManager = CMissionManager{};
    gScreenWidth = savedWidth;
    raceType = 0;
    lapCount = savedLaps;
    checkpointCount = 0;
  }

  static CVehicle& truck(int i) { return gSituation.vehicles[i]; }

  // The panel of a view after a display update.
  static STimingPanel panelOf(int view) {
    // The update has to come before the layout, so that the panel reflects what the test has just
    // written into the trucks. The panel is a snapshot: after changing a truck, call panelOf
    // again.
    gOverlay.update(0.0f);
    STimingPanel panel;
    gOverlay.layoutTimingPanel(view, panel);
    return panel;
  }
  // The result points into the caller's panel and is valid only as long as that panel lives, so do
  // not pass a temporary here and keep the pointer. It is nullptr when the label is absent, which
  // tests use to prove that a line is not shown.
  static const SPanelText* label(const STimingPanel& panel, const char* text) {
    for (int i = 0; i < panel.count; ++i)
      if (panel.texts[i].kind == EPanelText::kLabel && std::strcmp(panel.texts[i].text, text) == 0)
        return &panel.texts[i];
    return nullptr;
  }
  // The value on the label's line.
  static std::string value(const STimingPanel& panel, const char* text) {
    // A label and its value are separate texts that share only their y, so the row is found
    // through the label. The result is a copied string, which makes value(panelOf(0), ...) valid.
    // A missing label or value gives a text in parentheses, so a failed comparison prints what was
    // missing and no null pointer is read.
    const SPanelText* l = label(panel, text);
    if (!l) return "(no " + std::string(text) + ")";
    for (int i = 0; i < panel.count; ++i)
      if (panel.texts[i].kind == EPanelText::kValue && panel.texts[i].y == l->y) return panel.texts[i].text;
    return "(no value)";
  }

  int savedLaps = 0, savedWidth = 0, savedProfileCount = 0, savedLocalPlayers = 0, savedCurrentProfile = 0;
  int savedDrivers = 0;
  SProfile savedProfile{};
  CleanSituation clean;
};

// The gap is taken at the last checkpoint both trucks have passed. Here that is checkpoint 0, so
// it is 12 - 10 = 2 s whichever truck the player drives. The leader's further split of 11 s must
// not enter it.
TEST_F(RaceDisplay, TheLeaderLeadsAndTheSecondTrailsByTheTimeAtTheSameCheckpoint) {
  struct Case {
    int playerPlace;
    const char* label;
  } cases[] = {{1, "Lead"}, {2, "Trail"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    CVehicle& player = truck(0);
    CVehicle& other = truck(1);
    player.place = c.playerPlace;
    // 3 - place swaps 1 and 2, so the two trucks never share a place.
    other.place = 3 - c.playerPlace;
    CVehicle& leader = c.playerPlace == 1 ? player : other;
    CVehicle& second = c.playerPlace == 1 ? other : player;
    // The leader passed checkpoint 0 at 10 s and checkpoint 1 after 11 more;
    // the second passed checkpoint 0 at 12 s.
    leader.nextcheckpoint = 2;
    leader.checkpointTimes[0][0] = 10.0f;
    leader.checkpointTimes[0][1] = 11.0f;
    second.nextcheckpoint = 1;
    second.checkpointTimes[0][0] = 12.0f;
    // Clears the 11 s that the first case stored in this truck when it was the leader.
    second.checkpointTimes[0][1] = 0.0f;
    const STimingPanel panel = panelOf(0);
    EXPECT_EQ(value(panel, c.label), "00:02.000");
    EXPECT_EQ(label(panel, c.playerPlace == 1 ? "Trail" : "Lead"), nullptr);
    EXPECT_EQ(value(panel, "Place"), c.playerPlace == 1 ? "01/02" : "02/02");
    // Zero completed laps is shown as lap 1.
    EXPECT_EQ(value(panel, "Lap"), "01/03");
    ASSERT_NE(label(panel, "Fast"), nullptr);
  }
}

// A network race seen from each machine: its own truck passed the first
// checkpoint itself, the other machine's truck was stepped over it by the
// network when the race clock said so. Ann passed at 5.75 s, Bob at 9.875 s:
// Ann leads by 4.125 s on the machine she drives from, Bob trails by as much
// on his (times a float holds exactly, as the display cuts the thousandths).
TEST_F(RaceDisplay, AGapToATruckSteppedByTheNetworkIsTheDifferenceOfTheSplits) {
  struct Case {
    int local;  // the truck this machine drives
    const char* label;
  } cases[] = {{0, "Lead"}, {1, "Trail"}};
  checkpointCount = 3;
  // The fixture does not save these two clocks, so the test restores them itself after the loop.
  const float savedClock = racetime, savedStart = raceStartTime;
  // With the start at zero, racetime is also the time since the start, and a split at the first
  // checkpoint equals the clock reading.
  raceStartTime = 0.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    for (int i = 0; i < 2; ++i) {
      CVehicle& v = truck(i);
      // The second case reuses the same trucks, so the race state of the first must go. Place,
      // player and control are set after the reset so that it cannot undo them.
      v.resetRaceState();
      v.place = i + 1;
      v.localPlayer = i == c.local ? 0 : -1;
      v.control = i == c.local ? 1 : 0;
    }
    const float passed[2] = {5.75f, 9.875f};
    for (int i = 0; i < 2; ++i) {
      // The clock must be set before the step below, since stepCheckpointNow is given only the
      // truck and no passing time.
      racetime = passed[i];
      if (i == c.local) {
        truck(i).checkpointTimes[0][0] = passed[i];  // its own crossing
        advanceCheckpoint(&truck(i));
      } else {
        stepCheckpointNow(&truck(i));
      }
    }
    // View 0 shows the race from its vehicle's side, so moving it to the local truck is what turns
    // the same 4.125 s from Lead into Trail.
    gMainView.vehicle = &truck(c.local);
    const STimingPanel panel = panelOf(0);
    EXPECT_EQ(value(panel, c.label), "00:04.125");
  }
  racetime = savedClock;
  raceStartTime = savedStart;
}

// The rival is the player's own best lap, compared at the checkpoint reached so far. The best lap
// took 10 + 10 = 20 s to get there. With 9 + 9 = 18 s the player leads by 2 s, and with 12 + 12 =
// 24 s trails by 4 s.
TEST_F(RaceDisplay, AHotLapIsTimedAgainstTheBestLapAndShowsNoPlace) {
  gHotLap.ghostActive = 1;
  CVehicle& player = truck(0);
  // Lap 1 took 30 s in three splits of 10; lap 2 reached checkpoint 2 in 9 + 9.
  player.laps = 1;
  // The best time equals the time of lap 0, so the splits of lap 0 are the ones to compare with.
  player.fastestLap = 30.0f;
  player.lapTimes[0] = 30.0f;
  for (int j = 0; j < 3; ++j) player.checkpointTimes[0][j] = 10.0f;
  player.checkpointTimes[1][0] = player.checkpointTimes[1][1] = 9.0f;
  player.nextcheckpoint = 2;
  STimingPanel panel = panelOf(0);
  EXPECT_EQ(label(panel, "Place"), nullptr);
  EXPECT_EQ(value(panel, "Lap"), "02/03");
  EXPECT_EQ(value(panel, "Fast"), "00:30.000");
  EXPECT_EQ(value(panel, "Lead"), "00:02.000");
  // Slower than the best lap: trailing.
  player.checkpointTimes[1][0] = player.checkpointTimes[1][1] = 12.0f;
  panel = panelOf(0);
  EXPECT_EQ(value(panel, "Trail"), "00:04.000");
  EXPECT_EQ(label(panel, "Place"), nullptr);
}

TEST_F(RaceDisplay, SplitScreenPutsTheSecondPanelUnderItsNameAndDropsFast) {
  gRace.severalLocalPlayers = 1;
  gRace.localPlayerCount = 2;
  truck(1).localPlayer = 1;
  truck(1).control = 1;
  // panelOf is not used here because the second view must be drawn between the update and the
  // layout: drawing gives views[1] its record.
  gOverlay.update(0.0f);
  // The second view takes its truck's record as the game draws it.
  gSecondView.vehicle = &truck(1);
  gOverlay.draw(1);
  // Cleared before the ASSERT below, which may leave the test. The fixture's destructor resets
  // only the main view.
  gSecondView.vehicle = nullptr;
  ASSERT_EQ(gOverlay.views[1].record, &gOverlay.vehicles[1]);
  STimingPanel panel;
  gOverlay.layoutTimingPanel(1, panel);
  ASSERT_GT(panel.count, 0);
  EXPECT_EQ(panel.texts[0].kind, EPanelText::kName);
  EXPECT_STREQ(panel.texts[0].text, "Bob");
  EXPECT_EQ(panel.texts[0].x, 16);
  EXPECT_EQ(panel.texts[0].y, 226);
  const SPanelText* lap = label(panel, "Lap");
  ASSERT_NE(lap, nullptr);
  // The lap line shares its row with the name: the name stands at the left margin, the label at
  // 640 - 16 - 128 = 496.
  EXPECT_EQ(lap->y, 226);
  EXPECT_EQ(lap->x, 640 - 16 - 128);
  EXPECT_EQ(label(panel, "Fast"), nullptr);
  ASSERT_NE(label(panel, "Place"), nullptr);
  // The first player's panel starts at the top margin.
  gOverlay.layoutTimingPanel(0, panel);
  ASSERT_GT(panel.count, 0);
  EXPECT_EQ(panel.texts[0].y, 16);
  EXPECT_STREQ(panel.texts[0].text, "Ann");
}

// The value is the completed laps plus one, held to lapCount. After the third lap of three it
// would be 4 and stays at 3.
TEST_F(RaceDisplay, TheLapValueStopsAtTheLapCount) {
  struct Case {
    int laps;
    const char* shown;
  } cases[] = {{0, "01/03"}, {1, "02/03"}, {2, "03/03"}, {3, "03/03"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.laps);
    truck(0).laps = c.laps;
    EXPECT_EQ(value(panelOf(0), "Lap"), c.shown);
  }
}

TEST_F(RaceDisplay, LabelsSitAtTheLeftMarginAndValuesEndAtTheirColumn) {
  const STimingPanel panel = panelOf(0);
  int previous = -1;
  // The player is in first place in the fixture, so the fourth label is Lead, and it is there even
  // though no checkpoint has been passed.
  for (const char* name : {"Lap", "Place", "Fast", "Lead"}) {
    SCOPED_TRACE(name);
    const SPanelText* l = label(panel, name);
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->x, 16);
    EXPECT_GT(l->y, previous);
    previous = l->y;
  }
  for (int i = 0; i < panel.count; ++i)
    if (panel.texts[i].kind == EPanelText::kValue) {
      // For a right-aligned text x is the right end, so values of different length line up at 146.
      EXPECT_EQ(panel.texts[i].x, 146);
      EXPECT_EQ(panel.texts[i].rightAligned, 1);
    }
}

// Standings follow place, not slot: Bob in slot 1 holds first place and fills texts 0 to 2, Ann
// fills 3 to 5. The score comes from lapTimes[0] and loses its fraction, so 30.2 is shown as 30.
TEST_F(RaceDisplay, ScoredRacesListTheStandingsAndMissionsTheirTimeLeft) {
  raceType = 5;
  truck(0).lapTimes[0] = 12.7f;
  truck(1).lapTimes[0] = 30.2f;
  truck(0).place = 2;
  truck(1).place = 1;
  STimingPanel panel = panelOf(0);
  ASSERT_EQ(panel.count, 7);  // two lines of three, and the time left
  EXPECT_STREQ(panel.texts[1].text, "Bob");
  EXPECT_STREQ(panel.texts[2].text, "30");
  EXPECT_EQ(panel.texts[2].x, 16 + 190);
  EXPECT_EQ(panel.texts[1].localPlayer, 0);
  EXPECT_STREQ(panel.texts[4].text, "Ann");
  EXPECT_EQ(panel.texts[4].localPlayer, 1);
  EXPECT_EQ(panel.texts[6].kind, EPanelText::kTimeLeft);
  EXPECT_EQ(panel.texts[6].rightAligned, 1);

  raceType = 6;
  gMissionManager.active = 1;
  gMissionManager.missionCount = 1;
  // The limit only decides whether the line appears. The time shown comes from gRaceEndTimer, so 5
  // here does not affect the 01:30.
  gMissionManager.missions[0].timeLimit = 5;
  // The timer counts seconds in units of 1/65536: 90 * 65536 is 90 s and 16384 adds a quarter
  // second, which the text does not show.
  gRaceEndTimer = 90 * 65536 + 16384;  // 1:30.25
  panel = panelOf(0);
  ASSERT_EQ(panel.count, 1);
  EXPECT_STREQ(panel.texts[0].text, "Time left: 01:30");
  gMissionManager.missions[0].timeLimit = 0;  // a mission without a limit shows nothing
  panel = panelOf(0);
  EXPECT_EQ(panel.count, 0);
  gRaceEndTimer = 0;
}

// The time left is written through the message table; a translation that
// asks for other values than the text is not used as its format.
TEST_F(RaceDisplay, AMissionsTimeLeftIsTranslatedWhenItsTranslationFitsTheText) {
  // Locals are destroyed in reverse order, so inDir ends before the folder it was given is
  // destroyed.
  TempDir dir;
  ScopedCurrentFolder inDir(dir.path());
  raceType = 6;
  gMissionManager.active = 1;
  gMissionManager.missionCount = 1;
  gMissionManager.missions[0].timeLimit = 5;
  gRaceEndTimer = 90 * 65536;  // 1:30
  const struct {
    const char* translation;
    const char* shown;
  } cases[] = {{"Temps restant : %02d:%02.0f", "Temps restant : 01:30"},
               {"Temps restant : %s", "Time left: 01:30"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.translation);
    // The key is the untranslated format, not the finished text. Its values are an integer and a
    // floating-point number. The first translation asks for the same two, while %s asks for a
    // string, so the English text is kept. The table lives for one pass, so the cases do not mix.
    const ScopedMessageTable table(std::vector<SMessagePair>{{"Time left: %02d:%02.0f", c.translation}});
    const STimingPanel panel = panelOf(0);
    ASSERT_EQ(panel.count, 1);
    EXPECT_STREQ(panel.texts[0].text, c.shown);
  }
  gMissionManager.missions[0].timeLimit = 0;
  gRaceEndTimer = 0;
}

// In the shown cases the number is the whole part of the remaining time plus one: 2.9 gives 3, and
// exactly 1.0 still gives 2. Opacity is twice the remaining time held to 0..1, so 0.25 s gives
// 0.5. From the start on the number is fully transparent, and at half a second past it the
// countdown is no longer shown.
TEST(RaceCountdown, TheNumberAndItsFadeBeforeTheStart) {
  struct Case {
    float toStart;
    bool shown;
    float opacity;
    int number;
  } cases[] = {{2.9f, true, 1.0f, 3}, {1.0f, true, 1.0f, 2},  {0.5f, true, 1.0f, 1},
               {0.25f, true, 0.5f, 1}, {0.0f, true, 0.0f, 1}, {-0.4f, true, 0.0f, 1},
               {-0.5f, false, 0.0f, 0}, {-3.0f, false, 0.0f, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.toStart);
    // Values the function does not produce in these cases, so an output left unwritten fails the
    // checks. For a countdown that is not shown the outputs are not checked.
    float opacity = -1.0f;
    int number = -1;
    EXPECT_EQ(COverlay::startCountdown(c.toStart, opacity, number), c.shown);
    if (!c.shown) continue;
    EXPECT_FLOAT_EQ(opacity, c.opacity);
    EXPECT_EQ(number, c.number);
  }
}

TEST(RaceFinder, TheArrowTurnsRedPastAQuarterTurnAfterItsLag) {
  // Headings are in radians and whole turns do not count: 6.5 is about 0.22 past a full turn and
  // stays green. The limit lies between 1.56 and 1.57, and 4.0 is red because the short way round
  // is about -2.28.
  for (float h : {0.0f, 1.5f, -1.5f, 1.56f, 6.5f}) EXPECT_FALSE(COverlay::finderArrowIsRed(h)) << h;
  for (float h : {1.57f, 1.6f, -1.6f, 3.1f, -3.0f, 4.0f}) EXPECT_TRUE(COverlay::finderArrowIsRed(h)) << h;
  // A target 100 degrees to the right: the heading follows over frames, green
  // at first, red once it has turned past the quarter turn.
  const float target = 100.0f * 3.14159265f / 180.0f;
  float h = COverlay::stepFinderHeading(0.0f, target, 1.0f / 60.0f);
  // One step covers 8 * dt of the remaining angle: 1.745 * 8 / 60 is about 0.233.
  EXPECT_NEAR(h, target * 8.0f / 60.0f, 1e-5f);
  EXPECT_FALSE(COverlay::finderArrowIsRed(h));
  // The step above was the first frame. The cap of 600 ends the loop if the arrow never turns red.
  int frames = 1;
  while (!COverlay::finderArrowIsRed(h) && frames < 600) h = COverlay::stepFinderHeading(h, target, 1.0f / 60.0f), ++frames;
  // Each frame leaves 52/60 of the remaining angle, so the quarter turn out of 100 degrees is
  // passed after about 16 or 17 frames. The bounds are loose around that.
  EXPECT_GT(frames, 10);
  EXPECT_LT(frames, 100);
  // The heading takes the short way round.
  EXPECT_LT(COverlay::stepFinderHeading(3.0f, -3.0f, 0.1f), 3.0f + 1.0f);
  // Going straight from 3.0 to -3.0 would take 6 radians backwards. Over the half turn it is only
  // about 0.28 forwards, so the heading must grow.
  EXPECT_GT(COverlay::stepFinderHeading(3.0f, -3.0f, 0.1f), 3.0f);
}

TEST_F(RaceDisplay, TheFinderPointsToTheGoalOfTheRaceType) {
  checkpointCount = 2;
  // Checkpoints and trucks have different x values, so x alone tells which goal was chosen.
  gSituation.checkpoints[0].wPos = CVector(100, 0, 200);
  gSituation.checkpoints[1].wPos = CVector(300, 0, 400);
  truck(0).wPos = CVector(1, 2, 3);
  truck(1).wPos = CVector(50, 0, 60);
  truck(0).nextcheckpoint = 1;
  CVector target;
  ASSERT_TRUE(COverlay::finderTarget(truck(0), target));
  EXPECT_EQ(target.x, 300.0f) << "a circuit: the next checkpoint";
  raceType = 4;
  ASSERT_TRUE(COverlay::finderTarget(truck(0), target));
  EXPECT_EQ(target.x, 100.0f) << "king of the hill: the first checkpoint";
  raceType = 6;
  EXPECT_FALSE(COverlay::finderTarget(truck(0), target)) << "no arrow in a mission";
  raceType = 5;
  EXPECT_FALSE(COverlay::finderTarget(truck(0), target)) << "bomb tag without a holder";
  gRace.bombHolder = 1;
  ASSERT_TRUE(COverlay::finderTarget(truck(0), target));
  EXPECT_EQ(target.x, 50.0f) << "to the bomb holder";
  // The same holder is asked from its own truck: it would otherwise be pointed at itself.
  EXPECT_FALSE(COverlay::finderTarget(truck(1), target)) << "the holder sees no arrow";
}

// ---------------------------------------------------------------- the gauges

TEST(Dashboard, TheTachometerPictureFollowsTheRedline) {
  // The dial chosen is the first whose number is not below the redline: 5501 keeps the 5501 dial,
  // 5502 moves on to 5600, and 6401 to 6800. Above 7800 the last dial stays.
  struct Case {
    float redline;
    const char* picture;
    const char* metric;
    float atThousand;  // needle at 1000 rpm
  } cases[] = {{0.0f, "t-5501.tif", "k-5501.tif", 0.17f},     {5501.0f, "t-5501.tif", "k-5501.tif", 0.17f},
               {5502.0f, "t-5600.tif", "k-5600.tif", 0.155f}, {5700.0f, "t-5700.tif", "k-5700.tif", 0.155f},
               {5900.0f, "t-5900.tif", "k-5900.tif", 0.155f}, {6400.0f, "t-6400.tif", "k-6400.tif", 0.13f},
               {6401.0f, "t-6800.tif", "k-6800.tif", 0.115f}, {7200.0f, "t-7200.tif", "k-7200.tif", 0.08f},
               {7201.0f, "t-7800.tif", "k-7800.tif", 0.065f}, {12000.0f, "t-7800.tif", "k-7800.tif", 0.065f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.redline);
    const STachometer& t = COverlay::tachometerFor(c.redline);
    EXPECT_STREQ(t.picture, c.picture);
    EXPECT_STREQ(t.metricPicture, c.metric);
    // The needle table has one entry per 1000 rpm, so index 1 is 1000 rpm and index 11 is 11000.
    // The dials tested share both ends and differ at 1000.
    EXPECT_FLOAT_EQ(t.needle[0], 0.0f);
    EXPECT_FLOAT_EQ(t.needle[1], c.atThousand);
    EXPECT_FLOAT_EQ(t.needle[11], 0.98f);
  }
}

TEST(Dashboard, NeedlesTurnATenthOfAHalfTurnPerFifteenKmhOrTenMph) {
  struct Case {
    float speed;
    int metric;
    float position;
  } cases[] = {{15.0f, 1, 0.1f},  {10.0f, 0, 0.1f},  {150.0f, 1, 1.0f},  {100.0f, 0, 1.0f},
               {-20.0f, 0, 0.0f}, {250.0f, 0, 1.7f}, {250.0f, 1, 170.0f / 150.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.speed << (c.metric ? " km/h" : " mph"));
    EXPECT_FLOAT_EQ(COverlay::speedNeedle(c.speed, c.metric), c.position);
  }
  // The results match an input in feet per second: 100 ft/s is 68.18 mph or 109.73 km/h.
  EXPECT_NEAR(COverlay::displaySpeed(100.0f, 1), 109.72823f, 1e-3f);
  EXPECT_NEAR(COverlay::displaySpeed(100.0f, 0), 68.1818f, 1e-3f);

  const float* t = COverlay::tachometerFor(7800.0f).needle;
  EXPECT_FLOAT_EQ(COverlay::rpmNeedle(t, 0.0f), 0.0f);
  // Between entries the needle moves linearly: 1500 rpm is halfway from 0.065 at 1000 to 0.16 at
  // 2000, so 0.1125.
  EXPECT_FLOAT_EQ(COverlay::rpmNeedle(t, 1500.0f), (0.065f + 0.16f) / 2.0f);
  EXPECT_FLOAT_EQ(COverlay::rpmNeedle(t, 9000.0f), 0.89f);
  // Held inside the table's 0 .. 11000 rpm.
  EXPECT_NEAR(COverlay::rpmNeedle(t, 11000.0f), 0.98f, 1e-5f);
  EXPECT_NEAR(COverlay::rpmNeedle(t, 40000.0f), 0.98f, 1e-5f);
  EXPECT_FLOAT_EQ(COverlay::rpmNeedle(t, -300.0f), 0.0f);
}

// The speed is held to 0..170 and its fraction is cut, not rounded, so 7.9 shows 7. Leading zeros
// are kept.
TEST(Dashboard, SpeedDigitsShowZeroToOneHundredSeventy) {
  struct Case {
    float speed;
    int digits[3];
  } cases[] = {{0.0f, {0, 0, 0}}, {7.9f, {0, 0, 7}}, {45.0f, {0, 4, 5}}, {170.0f, {1, 7, 0}},
               {171.0f, {1, 7, 0}}, {900.0f, {1, 7, 0}}, {-12.0f, {0, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    // No digit is -1, so an entry the function leaves unwritten is caught.
    int d[3] = {-1, -1, -1};
    COverlay::speedDigits(c.speed, d);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(d[i], c.digits[i]);
  }
}

// Four digits of the engine speed, held to 0..10000: at the top of the range
// the thousands are 10, the glyph after the nine.
TEST(Dashboard, RpmDigitsShowZeroToTenThousand) {
  // The thousands are not reduced to one digit: 14000 is held to 10000, and 10000 / 1000 gives 10
  // with zeros after it. Fractions are cut, so 812.7 reads 0812.
  struct Case {
    float rpm;
    int digits[4];
  } cases[] = {{0.0f, {0, 0, 0, 0}},         {812.7f, {0, 8, 1, 2}},     {5432.0f, {5, 4, 3, 2}},
               {9999.0f, {9, 9, 9, 9}},      {10000.0f, {10, 0, 0, 0}}, {14000.0f, {10, 0, 0, 0}},
               {-300.0f, {0, 0, 0, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rpm);
    int d[4] = {-1, -1, -1, -1};
    COverlay::rpmDigits(c.rpm, d);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(d[i], c.digits[i]);
  }
}

TEST(Dashboard, RpmDigitsRedden) {
  // Differs from both warning colours, so getting it back proves that the dashboard's own colour
  // was passed through.
  const uint32_t dash = 0xFFEEAA66u;
  EXPECT_EQ(COverlay::rpmDigitColour(6000.0f - 400.0f, 6000.0f, dash), 0xFFFF3333u);
  // Exactly 500 rpm below the redline is already red, and exactly 1000 below already has the
  // colour between.
  EXPECT_EQ(COverlay::rpmDigitColour(6000.0f - 500.0f, 6000.0f, dash), 0xFFFF3333u);
  EXPECT_EQ(COverlay::rpmDigitColour(6000.0f - 1000.0f, 6000.0f, dash), 0xFFD2FF00u);
  EXPECT_EQ(COverlay::rpmDigitColour(6000.0f - 2000.0f, 6000.0f, dash), dash);
}

// From gear 3 on the glyph is the gear plus 15. Gear 2 breaks that row with 16, and gears 0 and 1
// share 17.
TEST(Dashboard, GearGlyphs) {
  struct Case {
    int gear, glyph;
  } cases[] = {{2, 16}, {3, 18}, {4, 19}, {5, 20}, {9, 24}, {1, 17}, {0, 17}};
  for (const Case& c : cases) EXPECT_EQ(COverlay::gearGlyph(c.gear), c.glyph) << c.gear;
}

// The indicator is centred on 100, 200 and reaches 18 to each side, so x runs from 82 to 118. A
// gap of 4 around the centre gives the edges 96, 104 and 196. The left region's u2 is its share of
// the width, 14 / 36 = 0.389.
TEST(Dashboard, TheDriveModeDimsTheIndicatorsRegions) {
  SDimmedRegion r[3];
  ASSERT_EQ(COverlay::dimmedRegions(0, 100.0f, 200.0f, 18.0f, r), 3);
  EXPECT_FLOAT_EQ(r[0].y2, 196.0f);  // the top band
  EXPECT_FLOAT_EQ(r[0].v2, 0.346f);
  EXPECT_FLOAT_EQ(r[1].x2, 96.0f);  // the left middle
  EXPECT_NEAR(r[1].u2, 0.389f, 1e-3f);
  EXPECT_FLOAT_EQ(r[2].x1, 104.0f);  // the right middle
  // A single region is written to r[0], whichever side it covers. The other entries still hold the
  // result of mode 0, so only the returned count tells how many to read.
  ASSERT_EQ(COverlay::dimmedRegions(1, 100.0f, 200.0f, 18.0f, r), 1);
  EXPECT_FLOAT_EQ(r[0].x1, 82.0f) << "mode 1: only the left middle";
  EXPECT_FLOAT_EQ(r[0].x2, 96.0f);
  ASSERT_EQ(COverlay::dimmedRegions(2, 100.0f, 200.0f, 18.0f, r), 1);
  EXPECT_FLOAT_EQ(r[0].x1, 104.0f) << "mode 2: only the right middle";
  EXPECT_FLOAT_EQ(r[0].x2, 118.0f);
}

}  // namespace
