#include "sim/simulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "render/model_3d.h"
#include "sim/sim_hooks.h"
#include "sim/truck_models.h"
#include "world/model_manager.h"
#include "sim_test_support.h"

namespace {

// An object that records the steps it is given.
class CStepCounter : public CBox {
 public:
  CStepCounter() : CBox(1) {}
  void simulate(float dt) override { steps.push_back(dt); }
  std::vector<float> steps;
};

using SimulationFrame = SimScene;

TEST_F(SimulationFrame, TheFrameIsCutIntoEqualSubStepsOfAtMostATenth) {
  struct Case {
    int32_t clock;  // 1/65536 s
    float scale;
    int steps;
    float length;
  };
  const float justAbove = std::nextafter(0.1f, 1.0f);
  const Case cases[] = {
      {0, 1.25f, 1, 0.0f},  // a stopped clock still runs one (empty) step
      {1092, 1.25f, 1, 1092.0f / 65536.0f * 1.25f},
      {5242, 1.25f, 1, 5242.0f / 65536.0f * 1.25f},         // 0.09998 s
      {5243, 1.25f, 2, 5243.0f / 65536.0f * 1.25f / 2.0f},  // 0.10000 s and a little
      {65536, 0.1f, 1, 0.1f},                               // exactly a tenth: one step
      {65536, justAbove, 2, justAbove / 2.0f},              // the next float above: two halves
      {65536, 0.16f, 2, 0.08f},
      {65536, 0.2f, 3, 0.2f / 3.0f},  // trunc(2) + 1
      {16384, 1.25f, 4, 0.078125f},   // the capped clock: 0.3125 s
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.clock << " x " << c.scale);
    CStepCounter counter;
    listOnly({&counter});
    gSimTimeScale = c.scale;
    frames(1, c.clock);
    ASSERT_EQ(int(counter.steps.size()), c.steps);
    for (float dt : counter.steps) EXPECT_FLOAT_EQ(dt, c.length);
    EXPECT_FLOAT_EQ(gSimList.dt, c.length);  // the block keeps the step after the frame
  }
}

TEST_F(SimulationFrame, ANegativeClockSimulatesNoTime) {
  CStepCounter counter;
  listOnly({&counter});
  frames(1, -4096);
  ASSERT_EQ(counter.steps.size(), 1u);
  EXPECT_EQ(counter.steps[0], 0.0f);
}

// The shutdown lets go of every vehicle's truck models, then of the
// situation with its model caches.
TEST(SimulationLife, TheShutdownReleasesTheTruckModelsThenTheSituation) {
  initSimulation();
  ASSERT_NE(gWheelModels, nullptr);
  CVehicle& truck = gSituation.vehicles[2];
  truck.truckModels[1] = new C3DModel;
  truck.loadedDetailMask = 2;
  killSimulation();
  const C3DModel* left = truck.truckModels[1];
  const int mask = truck.loadedDetailMask;
  const bool cachesGone = gWheelModels == nullptr && gObjectModels == nullptr && gRunningGearModels == nullptr;
  freeTruckModels(&truck);
  CleanSituation::clear();  // the situation as the other cases find it
  EXPECT_EQ(left, nullptr);
  EXPECT_EQ(mask, 0);
  EXPECT_TRUE(cachesGone);
  EXPECT_FALSE(simulationStarted());
}

TEST(SimulationLife, TheSituationResetReleasesTheTruckModels) {
  initSimulation();
  CVehicle& truck = gSituation.vehicles[1];
  truck.truckModels[0] = new C3DModel;
  truck.loadedDetailMask = 1;
  gSituation.reset(1);
  const C3DModel* left = truck.truckModels[0];
  const int mask = truck.loadedDetailMask;
  freeTruckModels(&truck);
  killSimulation();
  CleanSituation::clear();
  EXPECT_EQ(left, nullptr);
  EXPECT_EQ(mask, 0);
}

TEST_F(SimulationFrame, OnlyObjectAndVehicleEntriesAreStepped) {
  CStepCounter object, vehicleKind, other, none;
  gSimList.count = 4;
  gSimList.entries[0] = {kSimKindObject, &object};
  gSimList.entries[1] = {kSimKindVehicle, &vehicleKind};
  gSimList.entries[2] = {3, &other};
  gSimList.entries[3] = {0, &none};
  frames(1, 1092);
  EXPECT_EQ(object.steps.size(), 1u);
  EXPECT_EQ(vehicleKind.steps.size(), 1u);
  EXPECT_TRUE(other.steps.empty());
  EXPECT_TRUE(none.steps.empty());
  EXPECT_EQ(gSimList.count, 4);
  EXPECT_EQ(gSimList.entries[2].object, &other);
}

// A step that leaves a vehicle entry's state non-finite.
class CRunaway : public CBox {
 public:
  CRunaway() : CBox(1) {}
  void simulate(float) override {
    ++steps;
    if (poison == 1) simData->wvel.x = NAN;
    if (poison == 2) wPos.y = INFINITY;
    if (poison == 3) simData->extForce.z = NAN, simData->bvel.z = NAN;
    if (poison == 0) wPos.x += 1.0f;
  }
  int poison = 0;
  int steps = 0;
};

TEST_F(SimulationFrame, AVehicleLeftNonFiniteIsStoppedWhereTheStepFoundIt) {
  for (int poison : {1, 2, 3}) {
    SCOPED_TRACE(poison);
    CRunaway truck;
    truck.wPos = CVector(10, 20, 30);
    truck.simData->wvel = CVector(1, 2, 3);
    truck.simData->extForce = CVector(4, 5, 6);
    gSimList.count = 1;
    gSimList.entries[0] = {kSimKindVehicle, &truck};
    truck.poison = poison;
    frames(1, 1092);
    EXPECT_EQ(truck.steps, 1);
    EXPECT_EQ(truck.wPos, CVector(10, 20, 30));
    EXPECT_EQ(truck.simData->wvel, CVector());
    EXPECT_EQ(truck.simData->extForce, CVector());
    // The next step starts from the finite state it was left in.
    truck.poison = 0;
    frames(1, 1092);
    EXPECT_EQ(truck.wPos, CVector(11, 20, 30));
  }
}

TEST_F(SimulationFrame, RainLowersTheGripOfEveryContact) {
  const float grips[] = {1.0f, 1.0f, 1.0f, 0.8f};
  for (int weather = 0; weather < 4; ++weather) {
    SCOPED_TRACE(weather);
    gWeather.type = weather;
    gSimGrip = 0.5f;
    frames(1, 1092);
    EXPECT_EQ(gSimGrip, grips[weather]);
  }
}

TEST_F(SimulationFrame, TheWinchTakesTheShiftRequestOncePerFrameWhileEngaged) {
  // The truck of slot 0, not on the sim list: only the frame's reel input touches it.
  gSituation.vehicleCount = 1;
  CVehicle& v = gSituation.vehicles[0];
  v.xm.shiftRequest = -1;
  frames(1, 1092);
  EXPECT_EQ(gWinch.cable.reel, 0);
  EXPECT_EQ(v.xm.shiftRequest, -1) << "left for the gearbox while the winch is not hooked";
  gWinch.state = kWinchEngaged;
  frames(1, 1092);
  EXPECT_EQ(gWinch.cable.reel, -1);
  EXPECT_EQ(v.xm.shiftRequest, 0) << "the gearbox does not see it";
  v.xm.shiftRequest = 7;  // not a direction
  frames(1, 1092);
  EXPECT_EQ(gWinch.cable.reel, 0);
  EXPECT_EQ(v.xm.shiftRequest, 0);
  gWinch = CWinch();
  gSituation.vehicleCount = 0;
}

// ---------------------------------------------------------------- the countdown and the start

class RaceStart : public SimScene {
 protected:
  RaceStart() {
    raceType = 2;
    gSituation.vehicleCount = 3;
    player().control = 1;
    computer().control = 0;
    ghost().control = 3;
    for (int i = 0; i < 3; ++i) {
      gSituation.vehicles[i].ap = autopilotStruct();
      gSituation.vehicles[i].xm.gear = 1;
    }
  }
  static CVehicle& player() { return gSituation.vehicles[0]; }
  static CVehicle& computer() { return gSituation.vehicles[1]; }
  static CVehicle& ghost() { return gSituation.vehicles[2]; }
};

TEST_F(RaceStart, TheCountdownHoldsEveryVehicleAndStartsTheRaceAtTheStepItRunsOut) {
  // The capped clock: 4 steps of 0.078125 s simulated, each 0.0625 s of race clock.
  for (int frame = 1; frame <= 12; ++frame) {
    SCOPED_TRACE(frame);
    for (int i = 0; i < 3; ++i) {
      gSituation.vehicles[i].xm.gear = 5;  // whatever the drivers select
      gSituation.vehicles[i].raceCheckpoint = 9;
    }
    frames(1, 16384);
    EXPECT_FLOAT_EQ(racetime, 0.25f * float(frame));
    EXPECT_EQ(isRaceStarted(), 0);
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(gSituation.vehicles[i].xm.gear, 1);
      EXPECT_EQ(gSituation.vehicles[i].raceCheckpoint, 0);
    }
  }
  // racetime is now exactly 3.0, not above the countdown: the 49th step
  // still holds, the 50th finds 3.0625 and starts the race.
  bonusLapFlag = 0;
  frames(1, 16384);
  EXPECT_EQ(isRaceStarted(), 1);
  EXPECT_FLOAT_EQ(raceStartTime, 3.0625f);
  EXPECT_FLOAT_EQ(racetime, 3.25f);
  EXPECT_EQ(bonusLapFlag, 1);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(gSituation.vehicles[i].xm.gear, 4);
  // The computer driver takes over its vehicle; the others keep their flags.
  EXPECT_EQ(computer().ap.autopilot, 1);
  EXPECT_EQ(computer().ap.autoShift, 1);
  EXPECT_EQ(player().ap.autopilot, 0);
  EXPECT_EQ(player().ap.autoShift, 0);
  EXPECT_EQ(ghost().ap.autopilot, 0);
  // After the start nothing is held any more.
  player().xm.gear = 6;
  frames(3, 16384);
  EXPECT_EQ(player().xm.gear, 6);
  EXPECT_FLOAT_EQ(raceStartTime, 3.0625f);
}

TEST_F(RaceStart, ASecondStartChangesNothing) {
  racetime = 4.0f;
  startRace();
  EXPECT_EQ(raceStartTime, 4.0f);
  player().xm.gear = 2;
  computer().ap.autopilot = 0;
  bonusLapFlag = 0;
  racetime = 9.0f;
  raceType = 4;
  startRace();  // the host's packet after the local expiry
  EXPECT_EQ(raceStartTime, 4.0f);
  EXPECT_EQ(player().xm.gear, 2);
  EXPECT_EQ(computer().ap.autopilot, 0);
  EXPECT_EQ(bonusLapFlag, 0);
  EXPECT_EQ(gRaceEndTimer, 0);
}

TEST_F(RaceStart, RaceTypeNoneNeverStartsByItself) {
  raceType = 0;
  gStartCountdown = 0.0f;
  frames(100, 16384);
  EXPECT_EQ(racetime, 0.0f);
  EXPECT_EQ(isRaceStarted(), 0);
  EXPECT_EQ(player().xm.gear, 1);
  // A start from outside (the network host) still starts it.
  racetime = 2.0f;
  startRace();
  EXPECT_EQ(isRaceStarted(), 1);
  EXPECT_EQ(player().xm.gear, 4);
}

TEST_F(RaceStart, TheRaceHasStartedExactlyWhenTheStartTimeIsNotZero) {
  struct Case {
    float start;
    int started;
  };
  const Case cases[] = {{0.0f, 0}, {-0.0f, 0}, {0.5f, 1}, {-2.0f, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.start);
    raceStartTime = c.start;
    EXPECT_EQ(isRaceStarted(), c.started);
  }
}

TEST_F(RaceStart, TimeLimitedRacesGetTheirTimeAtTheStart) {
  // The race answers for the time limit (race_hooks.h); here a table stands in for it.
  struct Case {
    bool limited;
    int64_t seconds;
    int32_t timeLeft;  // 1/65536 s; -1 untouched
  };
  static const Case cases[] = {
      {false, 0, -1},                          // no limit
      {true, 300, 300 * 65536},                // the race's or the mission's seconds
      {true, 9 * 60, 9 * 60 * 65536},
      {true, -5, 0},                           // a negative limit leaves no time
      {true, int64_t(1) << 40, INT32_MAX},     // one that no clock holds, the longest it holds
  };
  static const Case* current = nullptr;
  SSimRaceHooks hooks;
  hooks.raceTimeLimit = [](int64_t& seconds) {
    seconds = current->seconds;
    return current->limited;
  };
  setSimRaceHooks(hooks);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.limited << " " << c.seconds);
    current = &c;
    raceStartTime = 0.0f;
    racetime = 1.0f;
    gRaceEndTimer = -1;
    startRace();
    EXPECT_EQ(gRaceEndTimer, c.timeLeft);
  }
  // Without the race's hook a race has no time limit.
  setSimRaceHooks(SSimRaceHooks{});
  raceStartTime = 0.0f;
  gRaceEndTimer = -1;
  raceType = 4;
  startRace();
  EXPECT_EQ(gRaceEndTimer, -1);
}

TEST_F(RaceStart, ComputerDriversTakeOverUnlessAReplayPlaysOutsideANetworkGame) {
  struct Case {
    int role, replay;
    int autopilot;
    int goPacket;
  };
  const Case cases[] = {{0, 0, 1, 0}, {0, 1, 0, 0}, {0, 2, 0, 0}, {1, 0, 1, 1}, {2, 1, 1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "role " << c.role << " replay " << c.replay);
    raceStartTime = 0.0f;
    racetime = 1.0f;
    computer().ap = autopilotStruct();
    gNetGame.role = c.role;
    gNetGame.goPacketPending = 0;
    gReplayState = c.replay;
    startRace();
    EXPECT_EQ(computer().ap.autopilot, c.autopilot);
    EXPECT_EQ(computer().ap.autoShift, 1);
    EXPECT_EQ(gNetGame.goPacketPending, c.goPacket);
  }
}

TEST_F(RaceStart, TheRaceClockRunsInRealSecondsWhateverTheScale) {
  struct Case {
    float scale;
    float perFrame;  // race clock per frame of 4096 units (1/16 s)
  };
  const Case cases[] = {{1.25f, 0.0625f}, {2.0f, 0.0625f}, {0.5f, 0.0625f}, {0.0f, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scale);
    racetime = 0.0f;
    gSimTimeScale = c.scale;
    frames(4, 4096);
    EXPECT_FLOAT_EQ(racetime, 4.0f * c.perFrame);
  }
}

TEST_F(RaceStart, ASituationWithoutARaceClockStartsItAtZero) {
  racetime = 12.0f;
  raceStartTime = 3.0f;
  bonusLapFlag = 1;
  computer().raceCheckpoint = 5;
  resetRaceClock();
  EXPECT_EQ(racetime, 0.0f);
  EXPECT_EQ(raceStartTime, 0.0f);
  EXPECT_EQ(bonusLapFlag, 0);
  EXPECT_EQ(computer().raceCheckpoint, 0);
}

}  // namespace
