// King of the hill and bomb tag: the per-frame scoring, the bomb's fuse,
// holder and hand-over guard, and the host's hand-outs.
#include <gtest/gtest.h>

#include <string>

#include "foundation/system/clock.h"
#include "foundation/system/random_number.h"
#include "game_net/race_exchange.h"
#include "net/net_game.h"
#include "race/race.h"
#include "sim/simulation.h"
#include "sim/vehicle.h"
#include "world/level.h"
#include "world/race_state.h"
#include "world/situation.h"
#include "world/world_test_support.h"

namespace {

// Frame times, fuses and guards count in 1/65536 s, so a quarter of a second is 16384 and binary
// fractions of a second add up without rounding.
constexpr int32_t kRulesUnitsPerSecond = 65536;

// Holds the set-up shared by both score races. The rules work on globals, so the constructor puts
// three vehicles and the bomb, hill and network state into a known start, and the destructor
// resets what later tests in the same program would otherwise inherit.
class ScoreRaces : public ::testing::Test {
 protected:
  ScoreRaces() {
    gRace.bombFuse = 0;
    gRace.bombHolder = -1;
    gRace.bombGuard = 0;
    clearHillRules();
    gSituation.vehicleCount = 3;
    for (int i = 0; i < 3; ++i) {
      CVehicle& v = gSituation.vehicles[i];
      v.setDefaults();
      // Far outside the 300 ft outer zone round the origin, so a vehicle that a hill test does not
      // move counts as outside both zones.
      v.wPos = CVector(1000.0f, 0.0f, 1000.0f);
      v.lapTimes[0] = 0.0f;
    }
    // Zero means the clock has not started, and updateRaceRules then changes no score, fuse or
    // guard.
    raceStartTime = 1.0f;  // the race clock runs
    gNetGame.role = 0;
    gNetGame.playerCount = 0;
    gNetGame.connectionCount = 0;
  }
  ~ScoreRaces() override {
    CleanSituation::clear();
    raceType = 0;
    raceStartTime = 0.0f;
    gFrameTime = 0;
    gNetGame.role = 0;
    gNetGame.playerCount = 0;
    // Empty hooks replace the ones BombTag installs, so the network layer no longer calls into
    // gRace after the test.
    setNetRaceHooks(SNetRaceHooks());
    gRace.bombFuse = 0;
    gRace.bombHolder = -1;
    gRace.bombGuard = 0;
  }
  // Both score races keep a vehicle's points in its first lap time, which is why the set-up clears
  // that entry.
  static float score(int slot) { return gSituation.vehicles[slot].lapTimes[0]; }
  // As a member it is constructed before the constructor's body fills gSituation, and destroyed
  // after the destructor's body has run.
  CleanSituation clean;
};

// ---------------------------------------------------------------- king of the hill

// The hill: 100 x 40 x 100 ft round the origin; the outer zone round it:
// 300 x 60 x 300 ft.
class KingOfTheHill : public ScoreRaces {
 protected:
  // Sizes are full extents centred on the origin: the hill reaches 50 ft to the side and 20 ft up,
  // the outer zone 150 ft and 30 ft. The point U at height 30 is therefore on the outer zone's
  // upper face, which counts as outside.
  KingOfTheHill() {
    raceType = kRaceTypeKing;
    auto* hill = addBox<CTriggerBox>("CTriggerBox", CVector());
    hill->props->size = CVector(100, 40, 100);
    auto* outer = addBox<CTriggerBox>("CTriggerBox", CVector(0, 0, 0));
    outer->props->size = CVector(300, 60, 300);
    // The rules find the zones through these two entries; with them emptied, a box in the level no
    // longer makes a hill.
    gSituation.hillZone = SRaceZone{CVector(), hill};
    gSituation.outerZone = SRaceZone{CVector(), outer};
  }
  // One frame per letter for vehicle 0: H on the hill, O in the outer zone,
  // - outside both, U above the hill out of both zones' height.
  static void drive(const std::string& frames) {
    // Vehicles are placed, not simulated, so a change of zone takes exactly one frame and the
    // length of the string is the elapsed time.
    for (char c : frames) {
      CVector& p = gSituation.vehicles[0].wPos;
      p = c == 'H' ? CVector(10, 0, -10) : c == 'O' ? CVector(120, 5, 0) : c == 'U' ? CVector(0, 30, 0)
                                                                                 : CVector(400, 0, 0);
      gRace.updateRaceRules();
    }
  }
};

TEST_F(KingOfTheHill, ScoresTimeOnTheHillAndFinesLeavingBothZones) {
  gFrameTime = kRulesUnitsPerSecond / 8;  // eight frames a second
  // The fine starts a 2 s guard, which is 16 frames here. With 14 frames between the two leaves,
  // the second comes 15 frames after the first, 1.875 s, and is free; one more O makes it 16
  // frames and the fine falls again.
  const std::string inOuterZone(14, 'O');
  const struct {
    const char* what;
    std::string frames;
    float score;
  } cases[] = {
      {"from the hill into the outer zone costs nothing", "HO", 0.0f},
      {"leaving both zones costs 50", "O-", -50.0f},
      {"leaving again within 2 s costs nothing more", "O-O-", -50.0f},
      {"a leave 1/8 s before the guard ends is not fined", "O-" + inOuterZone + "-", -50.0f},
      {"a leave as the guard ends is fined again", "O-" + inOuterZone + "O-", -100.0f},
      {"exactly 3 s on the hill gains 30", std::string(24, 'H'), 30.0f},
      {"a second outside both zones loses 1", std::string(8, '-'), -1.0f},
      {"seconds in the outer zone change nothing", std::string(16, 'O'), 0.0f},
      {"above the hill is out of both zones", "HU", -50.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The second timer and the leave guard carry over between frames, so without this a case would
    // start with the remains of the one before.
    clearHillRules();
    gSituation.vehicles[0].lapTimes[0] = 0.0f;
    drive(c.frames);
    EXPECT_FLOAT_EQ(score(0), c.score);
  }
}

TEST_F(KingOfTheHill, NothingCountsBeforeTheRaceClockRuns) {
  gFrameTime = kRulesUnitsPerSecond / 4;
  raceStartTime = 0.0f;
  drive(std::string(12, 'H') + "O-");
  EXPECT_EQ(score(0), 0.0f);
  // These four values are the cleared state: the frames before the start must leave neither a part
  // of a second nor a guard behind.
  EXPECT_EQ(gHillSecondTimer[0], 0);
  EXPECT_EQ(gHillLeaveGuard[0], 0);
  EXPECT_EQ(gHillZoneState[0], 0);
  EXPECT_EQ(gHillPreviousZoneState[0], 1);
  // Once it runs, the second starts from nothing.
  raceStartTime = 1.0f;
  drive("HHHH");
  EXPECT_FLOAT_EQ(score(0), 10.0f);
}

TEST_F(KingOfTheHill, EveryVehicleIsScoredAndALevelWithoutZonesOnlyFines) {
  // With a frame of a whole second, one update settles a full second for each of the three
  // vehicles.
  gFrameTime = kRulesUnitsPerSecond;
  gSituation.vehicles[1].wPos = CVector(0, 0, 0);      // on the hill
  gSituation.vehicles[2].wPos = CVector(-140, 0, 0);   // in the outer zone
  gRace.updateRaceRules();
  EXPECT_FLOAT_EQ(score(0), -1.0f);
  EXPECT_FLOAT_EQ(score(1), 10.0f);
  EXPECT_FLOAT_EQ(score(2), 0.0f);
  gSituation.hillZone = gSituation.outerZone = SRaceZone{};
  gRace.updateRaceRules();
  EXPECT_FLOAT_EQ(score(1), 10.0f - 50.0f - 1.0f) << "the hill is gone: outside, fined once";
}

// ---------------------------------------------------------------- bomb tag

class BombTag : public ScoreRaces {
 protected:
  // Runs after the base constructor. The lambdas capture nothing and use gRace at the time of the
  // call, so they see whatever holder a test has set.
  BombTag() {
    raceType = kRaceTypeBombTag;
    // The race object answers the network layer as the program wires it.
    SNetRaceHooks hooks;
    hooks.bombHolder = [] { return gRace.bombHolder; };
    hooks.explodeBomb = [](int victim, int next) { gRace.explodeBomb(victim, next); };
    hooks.passBomb = [](int to, bool newFuse) { gRace.passBomb(to, newFuse); };
    setNetRaceHooks(hooks);
  }
  // A new fuse is drawn at random from 20 to 35 s, 1310720 to 2293760 units, so tests check the
  // range and not a value.
  static bool isNewFuse(int32_t fuse) { return fuse >= 20 * kRulesUnitsPerSecond && fuse <= 35 * kRulesUnitsPerSecond; }
};

TEST_F(BombTag, WithoutAHolderOnlyTheHostActs) {
  gFrameTime = kRulesUnitsPerSecond;
  for (int role : {0, 2}) {
    SCOPED_TRACE(role ? "a client waits for the host" : "no network game: nobody hands out a bomb");
    gNetGame.role = role;
    for (int frame = 0; frame < 5; ++frame) gRace.updateRaceRules();
    EXPECT_EQ(gRace.bombHolder, -1);
    EXPECT_EQ(gRace.bombFuse, 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(score(i), 0.0f);
  }
  // The host picks a holder and lights a new fuse; nothing else this frame.
  gNetGame.role = 1;
  gNetGame.playerCount = 3;
  seedRandomNumbers(5);
  gRace.updateRaceRules();
  ASSERT_GE(gRace.bombHolder, 0);
  ASSERT_LT(gRace.bombHolder, 3);
  EXPECT_TRUE(isNewFuse(gRace.bombFuse)) << gRace.bombFuse;
  // The guard is still a full 5 s although this frame lasts one second: the frame that hands out
  // the bomb does not count it down.
  EXPECT_EQ(gRace.bombGuard, 5 * kRulesUnitsPerSecond);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(score(i), 0.0f);
}

TEST_F(BombTag, TheHoldersScoreGrowsWithTheFuseAndTheOthersShrink) {
  gFrameTime = kRulesUnitsPerSecond / 2;
  gRace.bombHolder = 1;
  // The score uses the fuse after burning. At 35 s the holder earns 50 + 350 * 35 / 35 = 400 a
  // second, so 200 for this half second; the unburnt 35.5 s would give 202.5. The others lose 10 a
  // second.
  gRace.bombFuse = 35 * kRulesUnitsPerSecond + gFrameTime;  // 35 s once this frame burns
  gRace.bombGuard = kRulesUnitsPerSecond / 4;
  gRace.updateRaceRules();
  EXPECT_EQ(gRace.bombFuse, 35 * kRulesUnitsPerSecond);
  EXPECT_FLOAT_EQ(score(1), 400.0f * 0.5f);
  EXPECT_FLOAT_EQ(score(0), -5.0f);
  EXPECT_FLOAT_EQ(score(2), -5.0f);
  EXPECT_EQ(gRace.bombGuard, 0) << "the guard stops at 0";
  // Before the race clock runs nothing moves.
  raceStartTime = 0.0f;
  gRace.updateRaceRules();
  EXPECT_EQ(gRace.bombFuse, 35 * kRulesUnitsPerSecond);
  EXPECT_FLOAT_EQ(score(0), -5.0f);
}

// The guard restarts at 5 s when the bomb changes hands, while the fuse depends on the second
// argument alone. Passing to the present holder thus leaves the guard at 3 s.
TEST_F(BombTag, PassingTheBombToItsHolderRenewsTheFuseButNotTheGuard) {
  seedRandomNumbers(11);
  gRace.bombHolder = 1;
  gRace.bombFuse = 10 * kRulesUnitsPerSecond;
  gRace.bombGuard = 3 * kRulesUnitsPerSecond;
  gRace.passBomb(1, true);
  EXPECT_EQ(gRace.bombHolder, 1);
  EXPECT_TRUE(isNewFuse(gRace.bombFuse)) << gRace.bombFuse;
  EXPECT_EQ(gRace.bombGuard, 3 * kRulesUnitsPerSecond);
  const int32_t fuse = gRace.bombFuse;
  gRace.passBomb(2, false);
  EXPECT_EQ(gRace.bombHolder, 2);
  EXPECT_EQ(gRace.bombFuse, fuse) << "no new fuse asked";
  EXPECT_EQ(gRace.bombGuard, 5 * kRulesUnitsPerSecond);
}

TEST_F(BombTag, AnExplodedHolderLosesTwentyFiveHundredAndIsThrownUp) {
  seedRandomNumbers(3);
  gRace.bombHolder = 1;
  CVehicle& victim = gSituation.vehicles[1];
  // The throw is read from simData, so the test must stop here if there is none.
  ASSERT_NE(victim.simData, nullptr);
  gRace.explodeBomb(1, 2);
  EXPECT_FLOAT_EQ(score(1), -2500.0f);
  const CVector v = victim.simData->wvel, spin = victim.simData->rates;
  EXPECT_TRUE(v.y >= 20.0f && v.y <= 35.0f) << v.y;
  EXPECT_TRUE(v.x >= -10.0f && v.x <= 10.0f && v.z >= -10.0f && v.z <= 10.0f);
  for (float s : {spin.x, spin.y, spin.z}) EXPECT_TRUE(s >= -15.0f && s <= 15.0f) << s;
  EXPECT_EQ(gRace.bombHolder, 2);
  EXPECT_TRUE(isNewFuse(gRace.bombFuse));
  EXPECT_EQ(gRace.bombGuard, 5 * kRulesUnitsPerSecond);
}

TEST_F(BombTag, SlotsThatNameNoVehicleOfTheRaceAreDropped) {
  gRace.bombHolder = 0;
  gRace.bombFuse = 7 * kRulesUnitsPerSecond;
  // Slot 3 equals the vehicle count and is the first one past the field.
  for (int slot : {-1, 3, 9, 40000}) {
    SCOPED_TRACE(slot);
    gRace.passBomb(slot, true);
    gRace.explodeBomb(slot, slot);
    EXPECT_EQ(gRace.bombHolder, 0);
    EXPECT_EQ(gRace.bombFuse, 7 * kRulesUnitsPerSecond);
    EXPECT_EQ(gRace.bombGuard, 0);
  }
  // A valid victim with a bad next holder: the victim pays, the bomb stays.
  gRace.explodeBomb(0, 12);
  EXPECT_FLOAT_EQ(score(0), -2500.0f);
  EXPECT_EQ(gRace.bombHolder, 0);
}

// One update does the whole sequence: the fuse burns out, the holder explodes, the bomb moves on,
// and then the frame is scored with the new holder.
TEST_F(BombTag, TheHostBlowsTheBurntOutBombAndHandsItOn) {
  gNetGame.role = 1;
  // With two players the next holder can only be slot 0, whatever the random numbers give.
  gNetGame.playerCount = 2;
  gSituation.vehicleCount = 2;
  gFrameTime = kRulesUnitsPerSecond;
  gRace.bombHolder = 1;
  gRace.bombFuse = kRulesUnitsPerSecond / 2;
  seedRandomNumbers(21);
  gRace.updateRaceRules();
  EXPECT_EQ(gRace.bombHolder, 0) << "the next holder is the other player";
  EXPECT_TRUE(isNewFuse(gRace.bombFuse));
  // The victim is no longer the holder when the frame is scored, so it also pays the 10 points a
  // second of the others.
  EXPECT_FLOAT_EQ(score(1), -2500.0f - 10.0f);
  // The new holder is paid for the full second at the rate of its unburnt new fuse, from 250 for
  // 20 s to 400 for 35 s.
  const float rate = 50.0f + 350.0f * (float(gRace.bombFuse) / kRulesUnitsPerSecond) / 35.0f;
  EXPECT_FLOAT_EQ(score(0), rate);
  EXPECT_EQ(gBlownPlayer, 1);
  // A client's burnt-out fuse waits for the host's word.
  gNetGame.role = 2;
  // One unit is far less than the frame, so this also shows that the fuse stops at 0 and does not
  // go negative.
  gRace.bombFuse = 1;
  gRace.updateRaceRules();
  EXPECT_EQ(gRace.bombFuse, 0);
  EXPECT_EQ(gRace.bombHolder, 0);
}

}  // namespace
