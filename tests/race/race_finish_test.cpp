// The race's finish announcement after every lap a vehicle completes.
#include "race/race_hooks.h"

#include <gtest/gtest.h>

#include <cstring>

#include "foundation/system/input_state.h"
#include "foundation/system/text_format.h"
#include "race/game_message.h"
#include "race/hot_lap.h"
#include "race/key_bindings.h"
#include "race/lap_through_gate.h"
#include "race/race.h"
#include "race/race_loop.h"
#include "race/view_keys.h"
#include "scene/view.h"
#include "sim/race_progress.h"
#include "sim/vehicle.h"
#include "world/course.h"
#include "world/ground.h"
#include "support/scoped_message_table.h"
#include "world/race_state.h"
#include "world/situation.h"

namespace {

// Two trucks on a two-lap race: slot 0 the local player's, slot 1 a second
// driver whose control the test picks.
class RaceFinish : public ::testing::Test {
 protected:
  RaceFinish() {
    savedLaps = lapCount;
    lapCount = 2;
    raceType = 2;
    gReplayState = 0;
    gLeaderFinished = 0;
    gRaceEndTimer = 0;
    gRace.qualifier = 0;
    gGameMessages.clear();
    gSituation.vehicleCount = 2;
    for (int i = 0; i < 2; ++i) {
      CVehicle& v = gSituation.vehicles[i];
      v.resetRaceState();
      v.control = i == 0 ? 1 : 0;
      v.localPlayer = i == 0 ? 0 : -1;
      v.ap.autopilot = v.ap.autoShift = 0;
      v.place = i + 1;
      copyText(v.driverName, sizeof v.driverName, i == 0 ? "Ann" : "Bob");
    }
  }
  ~RaceFinish() override {
    for (int i = 0; i < 2; ++i) gSituation.vehicles[i].resetRaceState();
    gSituation.vehicleCount = 0;
    gGameMessages.clear();
    gLeaderFinished = 0;
    gRaceEndTimer = 0;
    raceType = 0;
    lapCount = savedLaps;
  }
  // Completes one more lap of slot i through the race's lap counter.
  void completeLap(int i, float lapTime = 0.0f) { completeLapThroughTheGate(gSituation.vehicles[i], lapTime); }
  const char* lastMessage() const {
    const int n = gGameMessages.getCount();
    return n > 0 ? gGameMessages.getMessage(n - 1)->text : "";
  }
  int savedLaps = 0;
};

TEST_F(RaceFinish, OnlyTheLastLapOfACircuitOrRallyFinishesTheLeader) {
  struct Case {
    int type, laps;
    bool finishes;
  };
  const Case cases[] = {{2, 2, true}, {3, 2, true}, {2, 1, false}, {4, 2, false}, {6, 2, false}, {0, 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.laps);
    CVehicle& v = gSituation.vehicles[0];
    gGameMessages.clear();
    gLeaderFinished = 0;
    v.finished = 0;
    raceType = c.type;
    v.laps = c.laps;
    announceRaceFinish(&v);
    EXPECT_EQ(v.finished, c.finishes ? 1 : 0);
    EXPECT_EQ(gLeaderFinished, c.finishes ? 1 : 0);
    ASSERT_EQ(gGameMessages.getCount(), c.finishes ? 1 : 0);
    if (c.finishes) {
      EXPECT_STREQ(gGameMessages.getMessage(0)->text, "Ann has finished in 1st place.");
      EXPECT_EQ(gGameMessages.getMessage(0)->type, 256u);
      EXPECT_EQ(v.ap.autopilot, 1) << "the finished player's truck drives on by itself";
    }
  }
}

TEST_F(RaceFinish, TheRaceEndsThreeSecondsAfterTheLastDriverAtTheKeysIsHome) {
  // A computer driver does not hold the race up.
  completeLap(0);
  EXPECT_EQ(gRaceEndTimer, 0);
  completeLap(0);
  EXPECT_EQ(gSituation.vehicles[0].finished, 1);
  EXPECT_EQ(gRaceEndTimer, 0x30000);
}

TEST_F(RaceFinish, LaterFinishersAreAnnouncedByPlace) {
  CVehicle& remote = gSituation.vehicles[1];
  remote.control = 2;
  remote.laps = 1;
  remote.place = 1;  // ahead on the last lap
  gSituation.vehicles[0].place = 2;
  completeLap(1);  // the other driver wins
  EXPECT_STREQ(lastMessage(), "Bob has finished in 1st place.");
  EXPECT_EQ(remote.ap.autopilot, 0) << "only a local player's truck goes to the autopilot";
  EXPECT_EQ(gRaceEndTimer, 0) << "the local player is still racing";

  CVehicle& player = gSituation.vehicles[0];
  player.place = 2;
  completeLap(0);  // the lap before the last: any lap after the win finishes
  EXPECT_EQ(player.finished, 1);
  EXPECT_STREQ(lastMessage(), "Ann has finished in 2nd place.");
  EXPECT_EQ(gRaceEndTimer, 0x30000);

  const int count = gGameMessages.getCount();
  completeLap(0);
  EXPECT_EQ(gGameMessages.getCount(), count) << "a truck finishes once";
}

// The view of the winner's local player turns to the winner in RaceCam,
// also when it was watching another truck; a computer driver's win turns no view.
TEST_F(RaceFinish, TheWinnersViewFollowsTheWinnerInRaceCam) {
  struct Case {
    const char* why;
    int localPlayer;  // of the winner, slot 0
    bool mainFollows, secondFollows;
  } cases[] = {
      {"the first local player", 0, true, false},
      {"the second local player", 1, false, true},
      {"a computer driver", -1, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    CVehicle& winner = gSituation.vehicles[0];
    CVehicle& other = gSituation.vehicles[1];
    winner.resetRaceState();
    winner.localPlayer = c.localPlayer;
    winner.control = c.localPlayer >= 0 ? 1 : 0;
    gLeaderFinished = 0;
    // Both views watch the other truck in a chase view: the main one through
    // the camera key, as the player turns it to another truck.
    for (SViewState* view : {&gMainView, &gSecondView}) {
      setViewVehicle(*view, &winner);
      view->mode = kViewChaseNear;
    }
    gWorldActive = 1;
    gKeyDown[keyCamera] = 1;
    handleViewKeys(gMainView);
    gWorldActive = 0;
    ASSERT_EQ(gMainView.vehicle, &other);
    setViewVehicle(gSecondView, &other);

    winner.laps = 1;
    completeLap(0);
    ASSERT_EQ(winner.finished, 1);
    EXPECT_EQ(gMainView.vehicle, c.mainFollows ? &winner : &other);
    EXPECT_EQ(gMainView.mode, c.mainFollows ? kViewRaceCam : kViewChaseNear);
    EXPECT_EQ(gSecondView.vehicle, c.secondFollows ? &winner : &other);
    EXPECT_EQ(gSecondView.mode, c.secondFollows ? kViewRaceCam : kViewChaseNear);
  }
  for (SViewState* view : {&gMainView, &gSecondView}) {
    view->vehicle = nullptr;
    view->vehicleIndex = 0;
  }
}

// The winner's RaceCam starts in its own parameters, not the chase view's
// it came from: zoom 1 and no offset. On a track without a course to cut
// along, RaceCam turns to the Cockpit for good, which then keeps that zoom.
TEST_F(RaceFinish, TheWinnersRaceCamStartsInItsOwnParameters) {
  CVehicle& winner = gSituation.vehicles[0];
  CVehicle* savedPlayer = gPlayerVehicle;
  gPlayerVehicle = &winner;
  gGround->init();
  int32_t savedCounts[kMaxCourses];
  for (int i = 0; i < kMaxCourses; ++i) {
    savedCounts[i] = CCourse::courses[i].c1Count;
    CCourse::courses[i].c1Count = 0;  // no course records
  }
  setViewVehicle(gMainView, &winner);
  setViewMode(gMainView, kViewChaseNear);
  ASSERT_FLOAT_EQ(gMainView.zoom, 4.0f / 3.0f);
  ASSERT_EQ(gMainView.offset, CVector(0.0f, 0.0f, 5.0f));

  winner.laps = 1;
  completeLap(0);
  ASSERT_EQ(winner.finished, 1);
  EXPECT_EQ(gMainView.mode, kViewRaceCam);
  EXPECT_FLOAT_EQ(gMainView.zoom, 1.0f);
  EXPECT_EQ(gMainView.offset, CVector());

  updateView(gMainView, 0.0f, 0.0f, 639.0f, 479.0f);
  EXPECT_EQ(gMainView.mode, kViewCockpit);
  EXPECT_FLOAT_EQ(gMainView.zoom, 1.0f);

  gMainView.vehicle = nullptr;
  gMainView.vehicleIndex = 0;
  gPlayerVehicle = savedPlayer;
  for (int i = 0; i < kMaxCourses; ++i) CCourse::courses[i].c1Count = savedCounts[i];
  gGround->kill();
}

TEST_F(RaceFinish, ADriverWithoutANameFinishesWithoutOne) {
  gSituation.vehicles[1].laps = 1;
  gSituation.vehicles[1].place = 1;
  completeLap(1);
  CVehicle& player = gSituation.vehicles[0];
  player.driverName[0] = '\0';
  player.place = 2;
  completeLap(0);
  EXPECT_STREQ(lastMessage(), " has finished in 2nd place.");
}

}  // namespace

namespace {

// A qualifier of four trucks: slot 0 the local player's, slots 1..3
// computer drivers, places by slot (the player leads).
class QualifierFinish : public ::testing::Test {
 protected:
  QualifierFinish() {
    savedLaps = lapCount;
    setUp();
  }
  // The race as it stands at the start of each case.
  static void setUp() {
    lapCount = 3;
    raceType = 2;
    gReplayState = 0;
    gLeaderFinished = 0;
    gRaceEndTimer = 0;
    gRace.qualifier = 1;
    gHotLap.ghostActive = 0;
    gGameMessages.clear();
    gSituation.vehicleCount = 4;
    static const char* const kNames[4] = {"Ann", "Bob", "Cid", "Dee"};
    for (int i = 0; i < 4; ++i) {
      CVehicle& v = gSituation.vehicles[i];
      v.resetRaceState();
      v.finished = 0;
      v.control = i == 0 ? 1 : 0;
      v.localPlayer = i == 0 ? 0 : -1;
      v.place = i + 1;
      copyText(v.driverName, sizeof v.driverName, kNames[i]);
      copyText(gRace.drivers[i].name, sizeof gRace.drivers[i].name, kNames[i]);
    }
    gPlayerVehicle = &gSituation.vehicles[0];
  }
  ~QualifierFinish() override {
    for (int i = 0; i < 4; ++i) gSituation.vehicles[i].resetRaceState();
    gSituation.vehicleCount = 0;
    gPlayerVehicle = nullptr;
    gGameMessages.clear();
    gLeaderFinished = 0;
    gRaceEndTimer = 0;
    gRace.qualifier = 0;
    gHotLap.ghostActive = 0;
    raceType = 0;
    lapCount = savedLaps;
  }
  static bool posted(const char* text) {
    for (int i = 0; i < gGameMessages.getCount(); ++i)
      if (std::strcmp(gGameMessages.getMessage(i)->text, text) == 0) return true;
    return false;
  }
  int savedLaps = 0;
};

TEST_F(QualifierFinish, TheNextToLastsLapEliminatesTheLastUntilOneIsLeft) {
  // The fourth (slot 3) would move; make the third-placed truck sit in slot 3
  // and the last-placed in slot 2, so the eliminated slot is filled.
  gSituation.vehicles[2].place = 4;
  gSituation.vehicles[3].place = 3;
  CVehicle& third = gSituation.vehicles[3];
  gSituation.vehicles[2].objectIndex = 2;
  third.objectIndex = 3;
  third.laps = 1;
  announceRaceFinish(&third);
  EXPECT_TRUE(posted("Cid has been eliminated."));
  ASSERT_EQ(gSituation.vehicleCount, 3);
  // The truck of the last slot took the eliminated one's slot with its driver
  // and kept its own object number.
  EXPECT_STREQ(gSituation.vehicles[2].driverName, "Dee");
  EXPECT_EQ(gSituation.vehicles[2].objectIndex, 3);
  EXPECT_EQ(gSituation.vehicles[2].place, 3);
  EXPECT_STREQ(gRace.drivers[2].name, "Dee");
  EXPECT_STREQ(gRace.drivers[3].name, "Cid");
  EXPECT_EQ(gLeaderFinished, 0) << "three are still racing";

  // Another lap of the next-to-last (now second of three) eliminates the third.
  CVehicle& second = gSituation.vehicles[1];
  second.laps = 1;
  announceRaceFinish(&second);
  EXPECT_EQ(gSituation.vehicleCount, 2);
  EXPECT_TRUE(posted("Dee has been eliminated."));
  // Of two, the leader's lap eliminates the second: one truck left, the race is over.
  gSituation.vehicles[0].laps = 1;
  announceRaceFinish(&gSituation.vehicles[0]);
  EXPECT_TRUE(posted("Bob has been eliminated."));
  EXPECT_EQ(gSituation.vehicleCount, 1);
  EXPECT_EQ(gLeaderFinished, 1);
  EXPECT_EQ(gSituation.vehicles[0].finished, 1) << "the player's truck is finished";
  EXPECT_EQ(gRaceEndTimer, 0x30000) << "every driver at the keys is home";
}

TEST_F(QualifierFinish, ThePlayerEliminatedFinishesTheRace) {
  gSituation.vehicles[0].place = 4;
  gSituation.vehicles[3].place = 1;
  CVehicle& third = gSituation.vehicles[2];
  third.laps = 1;
  announceRaceFinish(&third);
  EXPECT_TRUE(posted("Ann has been eliminated."));
  EXPECT_EQ(gSituation.vehicleCount, 4) << "the player's truck stays in its slot";
  EXPECT_EQ(gSituation.vehicles[0].finished, 1);
  EXPECT_EQ(gLeaderFinished, 1);
}

// The message takes a translation only when it asks for the driver's name;
// one that asks for a number keeps the English text.
TEST_F(QualifierFinish, TheEliminationIsPostedInTheLanguageThatAsksForTheName) {
  const struct {
    const char* translation;
    const char* posted;
  } cases[] = {
      {"%s est elimine.", "Ann est elimine."},
      {"Pilote %d elimine.", "Ann has been eliminated."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.translation);
    const ScopedMessageTable table(std::vector<SMessagePair>{{"%s has been eliminated.", c.translation}});
    setUp();
    gSituation.vehicles[0].place = 4;
    gSituation.vehicles[3].place = 1;
    gSituation.vehicles[2].laps = 1;
    announceRaceFinish(&gSituation.vehicles[2]);
    EXPECT_TRUE(posted(c.posted)) << gGameMessages.getMessage(0)->text;
  }
}

TEST_F(QualifierFinish, WithoutALeaderOrALoserNothingIsEliminated) {
  gSituation.vehicles[3].place = 0;  // nobody in last place
  CVehicle& third = gSituation.vehicles[2];
  third.laps = 1;
  announceRaceFinish(&third);
  EXPECT_EQ(gSituation.vehicleCount, 4);
  EXPECT_EQ(gGameMessages.getCount(), 0);
}

TEST_F(QualifierFinish, TheWinnersMessageIsPostedButLaterFinishersAreNot) {
  CVehicle& winner = gSituation.vehicles[0];
  winner.laps = 3;
  announceRaceFinish(&winner);
  EXPECT_TRUE(posted("Ann has finished in 1st place."));
  const int count = gGameMessages.getCount();
  CVehicle& later = gSituation.vehicles[1];
  later.laps = 2;  // the lap after the win: it finishes now
  announceRaceFinish(&later);
  EXPECT_EQ(later.finished, 1);
  EXPECT_EQ(gGameMessages.getCount(), count) << "no message of a later finisher in a qualifier";
}

TEST_F(RaceFinish, ATimeTrialsWinnerIsToldTheBestLap) {
  gHotLap.ghostActive = 1;
  completeLap(0, 85.0f);
  completeLap(0, 83.5f);
  gHotLap.ghostActive = 0;
  EXPECT_STREQ(lastMessage(), "Hotlaps finished.  Best time: 01:23.500");
}

}  // namespace
