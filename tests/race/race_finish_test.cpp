// The race's finish announcement after every lap a vehicle completes.
#include "race/race_hooks.h"

#include <gtest/gtest.h>

#include "foundation/system/text_format.h"
#include "race/game_message.h"
#include "race/race.h"
#include "race/race_loop.h"
#include "sim/vehicle.h"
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
  // Completes one more lap of slot i, as the lap counter does.
  void completeLap(int i) {
    CVehicle& v = gSituation.vehicles[i];
    v.laps += 1;
    announceRaceFinish(&v);
  }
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

}  // namespace
