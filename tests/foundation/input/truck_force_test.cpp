/*
 * Checks the force feedback computed for the player's truck: which conditions let the effects run,
 * how impacts, landings, water, surface, speed and tilt become forces, and what reaches the force
 * device. A test edits the fixture's truck record, the source function copies it into the force
 * code, and update turns it into current values and sends an effect to a recording device whose
 * calls are then inspected. The force object, control records, bindings, frame time and source are
 * globals, so each fixture sets up what it uses and puts it back. init must succeed before start,
 * and start comes before most updates.
 */
#include "foundation/input/truck_force.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "controller_test_support.h"
#include "foundation/input/control_records.h"
#include "foundation/input/controller_manager.h"
#include "foundation/input/force_feedback.h"
#include "foundation/system/random_number.h"
#include "foundation/system/clock.h"

namespace {

using plat::ForceCall;

// The surface number sits in the upper 16 bits of the terrain word, hence the shift here and in
// the tests that change surface.
constexpr int kDirtWord = 200 << 16;
// The strength a freshly built force object is expected to have; the settings test relies on this
// by setting the same value and seeing nothing sent.
constexpr float kStrength = 0.7f;

// The race and truck the effects read: the fixture's record.
const STruckForceInput* gTestInput = nullptr;
// The source has no link to the fixture, so it finds the record through the global pointer. It
// copies the record at the time of the call, which is why edits between frames take effect. With a
// null pointer the caller's record is left as it was.
void readTestInput(STruckForceInput& input) {
  if (gTestInput) input = *gTestInput;
}

// A race in progress with the player's truck standing upright on dirt, the
// recording force device behind the real one, a sixteenth of a second a frame.
class TruckForce : public ::testing::Test {
 protected:
  TruckForce() {
    plat::useRecordingForceDevice(true);
    plat::clearRecordedForceCalls();
    gDirectForceJoystick.nextId = 1;
    gTruckForce = CTruckForce();
    truck.liveRace = 1;
    truck.raceMode = 0;
    truck.sceneRunning = 1;
    truck.replayState = 0;
    truck.truckPresent = true;
    gTestInput = &truck;
    setTruckForceSource(readTestInput);
    gControlRecords[0].type = kControllerJoystick;
    Joystick::gBindings.axisPresent[0] = 2;
    // Time runs at 65536 units a second, so 4096 is 1/16 s. The crash countdowns are in the same
    // units.
    gFrameTime = 4096;
    truck.weather = 0;
    // Water height is in 1/256 of a length unit. A level of -100 lies far below the wheels, so
    // water adds no damping unless a test raises it.
    truck.waterHeight = -100 * 256;
    for (STruckForceWheel& t : truck.tire) {
      t.on_gnd = 1;
      t.terrainType = kDirtWord;
      t.grip = 1.2f;
      t.radius = 1.0f;
      t.ipos = CVector(0.0f, -0.5f, 0.0f);
    }
    // With the wheel centres 0.5 below the truck and a radius of 1, the wheel bottoms are at 1.5 -
    // 0.5 - 1.0 = 0.
    truck.position = CVector(0.0f, 1.5f, 0.0f);
  }
  ~TruckForce() override {
    // Released while the recorder is still in place and before the object is overwritten, since
    // the fresh object would no longer know what it held.
    gTruckForce.release();
    gTruckForce = CTruckForce();
    setTruckForceSource(nullptr);
    gTestInput = nullptr;
    Joystick::gBindings = Joystick::SBindings();
    std::memset(gControlRecords, 0, sizeof gControlRecords);
    gFrameTime = 0;
    plat::useRecordingForceDevice(false);
    plat::clearRecordedForceCalls();
  }

  // Drops the calls made by init and start, so a test counts only what its own frames send.
  void begin() {
    ASSERT_TRUE(gTruckForce.init());
    ASSERT_TRUE(gTruckForce.start());
    plat::clearRecordedForceCalls();
  }

  // Runs frames until the given effect (0..4) was sent; its last update.
  const ForceCall* sendUntil(int which) {
    // Updates send the effects in turn, so five frames are enough to reach whichever one is
    // wanted.
    for (int i = 0; i < 5; ++i) {
      // Read before the update, because the update moves nextEffect on to the following effect.
      bool due = gTruckForce.nextEffect == which;
      EXPECT_TRUE(gTruckForce.update());
      // The result points into the recorded list, so use it before running another frame or
      // clearing the calls.
      if (due) return lastUpdate(which);
    }
    return nullptr;
  }

  static const ForceCall* lastUpdate(int which) {
    int handle = gTruckForce.handles[which];
    // The low byte of a handle is the slot in the joystick's effect table. The slot holds the
    // effect number that the recorded calls carry.
    int effect = gDirectForceJoystick.effects[handle & 0xFF].effect;
    const std::vector<ForceCall>& calls = plat::recordedForceCalls();
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
      if (it->kind == ForceCall::update && it->effect == effect) return &*it;
    return nullptr;
  }

  static int count(ForceCall::Kind kind) {
    int n = 0;
    for (const ForceCall& c : plat::recordedForceCalls()) n += c.kind == kind;
    return n;
  }

  // One frame with an impact, then frames without until the pulse ends;
  // the number of frames that carried it.
  int pulseFrames(CVector crash) {
    // For an impact of 0.5 the countdown after each frame is 19660, 15564, 11468, 7372 and 3276,
    // then -820. The frame that goes to zero or below ends the pulse and is not counted, which
    // gives 5.
    truck.ffCrash = crash;
    EXPECT_TRUE(gTruckForce.update());
    truck.ffCrash = CVector();
    int frames = 1;
    // The limit keeps a countdown that never ends from hanging the test; such a pulse reports 50
    // frames.
    while (frames < 50) {
      EXPECT_TRUE(gTruckForce.update());
      if (gTruckForce.crashCountdown <= 0) break;
      ++frames;
    }
    return frames;
  }

  STruckForceInput truck;
  // Stays valid although the constructor body assigns a new force object, because assignment
  // replaces the contents and not the object itself.
  const CTruckForce::SForceValues& now = gTruckForce.current;
};

TEST_F(TruckForce, StartCreatesTheFiveEffectsWithNothingToFeel) {
  ASSERT_TRUE(gTruckForce.init());
  plat::clearRecordedForceCalls();
  ASSERT_TRUE(gTruckForce.start());
  std::vector<plat::EffectKind> kinds;
  for (const ForceCall& c : plat::recordedForceCalls())
    if (c.kind == ForceCall::create) kinds.push_back(c.parameters.kind);
  // This order also fixes the numbers passed to sendUntil and lastUpdate: 0 push, 1 spring, 2
  // damper, 3 friction, 4 vibration.
  EXPECT_EQ(kinds, (std::vector<plat::EffectKind>{plat::EffectKind::constantForce, plat::EffectKind::spring,
                                                  plat::EffectKind::damper, plat::EffectKind::friction,
                                                  plat::EffectKind::square}));
  EXPECT_EQ(count(ForceCall::start), 5);
  // The low byte is only the slot, so a handle above 255 must also have something set above it,
  // even for slot 0.
  for (int h : gTruckForce.handles) EXPECT_GT(h, 255);
  EXPECT_TRUE(gTruckForce.active);
  EXPECT_TRUE(gTruckForce.effectsCreated);

  // Standing still, upright, on dirt: nothing pushes.
  ASSERT_TRUE(gTruckForce.update());
  EXPECT_EQ(now.forceX, 0.0f);
  EXPECT_EQ(now.forceY, 0.0f);
  EXPECT_EQ(now.springCoefficient, 0.0f);
  EXPECT_EQ(now.vibrationFrequency, 0.0f);
}

// Each case breaks one condition while the effects run and mends it before the next, so a failure
// belongs to that condition alone.
TEST_F(TruckForce, NoEffectWhileAnyConditionFails) {
  struct Case {
    const char* what;
    std::function<void()> breakIt, mendIt;
  } cases[] = {
      {"keyboard", [] { gControlRecords[0].type = kControllerKeyboard; },
       [] { gControlRecords[0].type = kControllerJoystick; }},
      {"not live", [this] { truck.liveRace = 0; }, [this] { truck.liveRace = 1; }},
      {"race mode", [this] { truck.raceMode = 1; }, [this] { truck.raceMode = 0; }},
      {"scene stopped", [this] { truck.sceneRunning = 0; }, [this] { truck.sceneRunning = 1; }},
      {"replay", [this] { truck.replayState = 2; }, [this] { truck.replayState = 0; }},
      {"one steering axis", [] { Joystick::gBindings.axisPresent[0] = 1; },
       [] { Joystick::gBindings.axisPresent[0] = 2; }},
      {"no truck", [this] { truck.truckPresent = false; }, [this] { truck.truckPresent = true; }},
      {"truck held", [this] { truck.ffHold = 0.5f; }, [this] { truck.ffHold = 0.0f; }},
  };
  ASSERT_TRUE(gTruckForce.init());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(gTruckForce.start());
    plat::clearRecordedForceCalls();
    c.breakIt();
    EXPECT_FALSE(gTruckForce.update());
    EXPECT_FALSE(gTruckForce.effectsCreated);
    EXPECT_EQ(count(ForceCall::reset), 1) << "the running effects stop";
    EXPECT_FALSE(gTruckForce.start());
    EXPECT_FALSE(gTruckForce.update());
    EXPECT_EQ(count(ForceCall::create), 0) << "and none is made";
    c.mendIt();
    // No start call is needed here: the update itself makes all five effects again once the
    // condition is mended.
    EXPECT_TRUE(gTruckForce.update()) << "a frame starts them again";
    EXPECT_EQ(count(ForceCall::create), 5);
  }
}

TEST_F(TruckForce, AnImpactIsAShortPush) {
  begin();
  // Crash x of 6000 is an impact of 0.5: a push of 0.3 s.
  truck.ffCrash = CVector(6000.0f, 0.0f, 0.0f);
  const ForceCall* push = sendUntil(0);
  ASSERT_NE(push, nullptr);
  EXPECT_FLOAT_EQ(gTruckForce.crashX, 0.5f);
  EXPECT_EQ(gTruckForce.crashCountdown, 19660);
  EXPECT_FLOAT_EQ(now.forceX, 0.5f * kStrength);
  // The direction has the opposite sign to forceX and a fixed length of 10000; the size of the
  // push travels in the magnitude.
  EXPECT_EQ(push->parameters.direction[0], -10000);
  EXPECT_EQ(push->parameters.direction[1], 0);
  // The cast cuts off rather than rounds: 0.5f * 0.7f is slightly below 0.35, so 3499 is expected
  // and not 3500. Keep the float product inside the brackets, or the expected value changes.
  EXPECT_EQ(push->parameters.magnitude, static_cast<int32_t>(10000.0 * (0.5f * kStrength)));  // 0.35 in float
  EXPECT_EQ(push->what, 0x140u);

  gTruckForce.reset();
  ASSERT_TRUE(gTruckForce.start());
  EXPECT_EQ(pulseFrames(CVector(6000.0f, 0.0f, 0.0f)), 5) << "19660 / 4096, rounded up";
  EXPECT_EQ(now.forceX, 0.0f) << "over";
}

TEST_F(TruckForce, AWeakImpactIsShorterAndAStrongerOneTakesOver) {
  begin();
  truck.ffCrash = CVector(2400.0f, 0.0f, 0.0f);  // 0.2
  ASSERT_TRUE(gTruckForce.update());
  // The length is the impact plus 0.6, as a share of 19660: 0.8 gives 15728. The share stops at 1,
  // which is why impacts of 0.5 and 0.8 both last 19660.
  EXPECT_EQ(gTruckForce.crashCountdown, static_cast<int32_t>((0.2 + 0.6) * 19660));

  truck.ffCrash = CVector(1200.0f, 0.0f, 0.0f);  // weaker: the countdown runs on
  ASSERT_TRUE(gTruckForce.update());
  EXPECT_FLOAT_EQ(gTruckForce.crashX, 0.2f);
  EXPECT_EQ(gTruckForce.crashCountdown, 15728 - 4096);

  // Impacts are compared by size without sign: 0.8 beats the running 0.2 although it points the
  // other way.
  truck.ffCrash = CVector(-9600.0f, 0.0f, 0.0f);  // stronger: replaces it
  ASSERT_TRUE(gTruckForce.update());
  EXPECT_FLOAT_EQ(gTruckForce.crashX, -0.8f);
  EXPECT_EQ(gTruckForce.crashCountdown, 19660);
  EXPECT_FLOAT_EQ(now.forceX, -0.8f * kStrength);
}

TEST_F(TruckForce, ALandingPushesForwardOrIntoTheWheel) {
  begin();
  truck.ffGround = CVector(0.0f, 6000.0f, 0.0f);
  ASSERT_TRUE(gTruckForce.update());
  EXPECT_FLOAT_EQ(now.forceX, 0.0f);
  EXPECT_FLOAT_EQ(now.forceY, 0.5f * kStrength) << "the vertical impact becomes y";

  gTruckForce.reset();
  gControlRecords[0].type = kControllerWheel;
  // ffGround is still set, so the same landing is felt again after the restart, this time by a
  // wheel.
  ASSERT_TRUE(gTruckForce.start());
  ASSERT_TRUE(gTruckForce.update());
  EXPECT_FLOAT_EQ(now.forceX, 0.5f * kStrength) << "a wheel feels it in x";
}

TEST_F(TruckForce, TheVerticalPartOfAnImpactStrengthensTheLevelPart) {
  begin();
  truck.ffCrash = CVector(3600.0f, 4800.0f, 4800.0f);  // x 0.3, y 0.4, z 0.4
  ASSERT_TRUE(gTruckForce.update());
  // The level part (0.3, 0.4) has length 0.5 and the vertical part 0.4 lengthens it to 0.9. That
  // is a factor of 1.8, giving 0.54 and 0.72 with the direction unchanged.
  double k = 1.0 + 0.4 / 0.5;
  EXPECT_NEAR(gTruckForce.crashX, 0.3 * k, 1e-5);
  EXPECT_NEAR(gTruckForce.crashY, 0.4 * k, 1e-5);
}

TEST_F(TruckForce, WaterDampsAndSnowDoesNot) {
  begin();
  for (STruckForceWheel& t : truck.tire) {
    t.on_gnd = 0;  // afloat
    t.ipos = CVector(0.0f, 0.0f, 0.0f);
  }
  truck.position.y = 1.0f;  // wheel bottoms at 0
  // Each of the four wheels gives a quarter of its depth over its radius plus 0.1, up to a total
  // of 1. The deeper of the water level and the wheels' own report counts: 0.8 + 0.1 = 0.9. The
  // 0.1 is not added when the water is below the wheels.
  struct Case {
    float level;
    float submersion;
    int weather;
    float damper;
  } cases[] = {
      {2.0f, 0.0f, 0, 1.0f},    // deeper than the wheels: full
      {0.5f, 0.0f, 0, 0.6f},    // (0.5 / 1 + 0.1) x 0.25 x 4
      {0.5f, 0.8f, 0, 0.9f},    // the wheels report deeper
      {-1.0f, 0.0f, 0, 0.0f},   // water below the wheels
      {2.0f, 0.0f, 4, 0.0f},    // snow
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    truck.waterHeight = int32_t(c.level * 256.0f);
    truck.weather = c.weather;
    for (STruckForceWheel& t : truck.tire) t.htUnderSurf = c.submersion;
    const ForceCall* damper = sendUntil(2);
    ASSERT_NE(damper, nullptr);
    // Unlike the pushes and the spring, this value is not scaled by the strength: full depth gives
    // 1.0 and not 0.7.
    EXPECT_NEAR(now.damper, c.damper, 1e-5);
    EXPECT_NEAR(now.friction, c.damper, 1e-5) << "the same share goes to friction";
    EXPECT_EQ(damper->parameters.kind, plat::EffectKind::damper);
    int32_t coefficient = std::min<int32_t>(static_cast<int32_t>(c.damper * 10000.0 + 0.5), 10000);
    EXPECT_NEAR(damper->parameters.condition[0].positiveCoefficient, coefficient, 1);
    EXPECT_EQ(damper->parameters.condition[1], damper->parameters.condition[0]);
  }
}

TEST_F(TruckForce, DrivingOnDirtVibratesWithTheSpeed) {
  begin();
  truck.bodyVelocity = CVector(0.0f, 0.0f, 40.0f);
  // Predicts the four draws of one frame in the order the vibration takes them: size and sign for
  // x, then size and sign for y. Changing the order or number of draws breaks the match.
  seedRandomNumbers(99);
  double r1 = randomNumber() / 32767.0;
  bool flipX = randomNumber() > 16383;
  double r2 = randomNumber() / 32767.0;
  bool flipY = randomNumber() > 16383;
  seedRandomNumbers(99);
  while (gTruckForce.nextEffect != 4) ASSERT_TRUE(gTruckForce.update());
  // The frames run to reach effect 4 have used up random numbers. Seeding again right before the
  // frame that sends it makes that frame start with the predicted draws.
  seedRandomNumbers(99);
  const ForceCall* periodic = sendUntil(4);
  ASSERT_NE(periodic, nullptr);
  // The size runs from 0.03 to 0.23 before the strength, and squaring the draw favours the weak
  // end.
  double vx = (r1 * r1 * 0.2 + 0.03) * (flipX ? -1 : 1) * kStrength;
  double vy = (r2 * r2 * 0.2 + 0.03) * (flipY ? -1 : 1) * kStrength;
  EXPECT_NEAR(now.vibrationX, vx, 1e-6);
  EXPECT_NEAR(now.vibrationY, vy, 1e-6);
  EXPECT_FLOAT_EQ(now.vibrationFrequency, 3.0f) << "0.6 x 40 / 8";
  // The period is in microseconds: 1000000 / 3 Hz, cut to a whole number.
  EXPECT_EQ(periodic->parameters.period, 333333u);
  EXPECT_EQ(periodic->parameters.kind, plat::EffectKind::square);

  struct Case {
    float speed;
    float frequency;
    float scale;  // of the vibration
  } cases[] = {{0.05f, 0.0f, 0.0f}, {2.0f, 0.15f, 2.0f * 0.25f * kStrength}, {4.0f, 0.3f, kStrength},
               {100.0f, 7.0f, kStrength}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    truck.bodyVelocity = CVector(0.0f, 0.0f, c.speed);
    ASSERT_TRUE(gTruckForce.update());
    EXPECT_NEAR(now.vibrationFrequency, c.frequency, 1e-5);
    // The draws are not predicted here, so only the limits are checked. At speed 2 the size must
    // lie between 0.0105 and 0.0805.
    EXPECT_LE(std::fabs(now.vibrationX), 0.23f * c.scale + 1e-6);
    EXPECT_GE(std::fabs(now.vibrationX), 0.03f * c.scale - 1e-6);
  }
}

TEST_F(TruckForce, TheDominantSurfaceChoosesTheVibration) {
  begin();
  truck.bodyVelocity = CVector(0.0f, 0.0f, 16.0f);
  truck.tire[3].terrainType = 1100 << 16;  // one wheel on wood outweighs three on dirt
  ASSERT_TRUE(gTruckForce.update());
  EXPECT_FLOAT_EQ(now.vibrationFrequency, 1.6f * 16.0f * 0.125f);
  EXPECT_FLOAT_EQ(now.vibrationX, 0.0f);
  // Wood gives a fixed size on one axis with no random part, so the value can be compared
  // directly.
  EXPECT_FLOAT_EQ(now.vibrationY, 0.3f * kStrength);

  gControlRecords[0].type = kControllerWheel;
  ASSERT_TRUE(gTruckForce.update());
  EXPECT_FLOAT_EQ(now.vibrationX, 0.3f * kStrength) << "a wheel feels the buzz in x";
  EXPECT_FLOAT_EQ(now.vibrationY, 0.0f);

  for (STruckForceWheel& t : truck.tire) t.terrainType = 700 << 16;  // gravel, fast
  truck.bodyVelocity = CVector(0.0f, 0.0f, 200.0f);
  ASSERT_TRUE(gTruckForce.update());
  // Gravel has a higher limit than dirt, 12 against 7.
  EXPECT_FLOAT_EQ(now.vibrationFrequency, 12.0f) << "capped";
  EXPECT_FLOAT_EQ(now.vibrationY, 0.0f) << "no y on a wheel";

  for (STruckForceWheel& t : truck.tire) t.terrainType = 900 << 16;  // a quiet surface
  ASSERT_TRUE(gTruckForce.update());
  EXPECT_FLOAT_EQ(now.vibrationFrequency, 0.0f);
  EXPECT_FLOAT_EQ(now.vibrationX, 0.0f);
}

TEST_F(TruckForce, SpeedAndGripMakeTheSpringAndTiltMakesWeight) {
  begin();
  truck.bodyVelocity = CVector(0.0f, 0.0f, 10.0f);
  ASSERT_TRUE(gTruckForce.update());
  // The -0.204 must become 0 before it is squared, or slow driving would produce a positive
  // spring.
  EXPECT_EQ(now.springCoefficient, 0.0f) << "10 x 4.8 / 500 - 0.3 is below 0";
  truck.bodyVelocity = CVector(0.0f, 0.0f, 100.0f);
  const ForceCall* spring = sendUntil(1);
  ASSERT_NE(spring, nullptr);
  // The 4.8 is the grip of the four wheels, 4 x 1.2. At speed 100 this is 0.96 - 0.3 = 0.66, and
  // 0.7 x 0.66 squared is about 0.305, sent as about 3049.
  double s = 100.0 * 4.8 / 500.0 - 0.3;
  EXPECT_NEAR(now.springCoefficient, kStrength * s * s, 1e-5);
  EXPECT_EQ(spring->parameters.kind, plat::EffectKind::spring);
  EXPECT_NEAR(spring->parameters.condition[0].positiveCoefficient, kStrength * s * s * 10000, 1);
  EXPECT_EQ(spring->parameters.condition[0].negativeCoefficient,
            spring->parameters.condition[0].positiveCoefficient);

  // Rolled: part of the weight pulls sideways.
  truck.bodyVelocity = CVector();
  truck.orientation.setAngles(CVector(0.0f, 0.0f, 0.5f));
  ASSERT_TRUE(gTruckForce.update());
  // Turns the world's down direction into the truck's own axes. Multiplying w.x by its absolute
  // value squares the pull but keeps its side.
  CVector w = truck.orientation.multiplyTransposed(CVector(0.0f, -1.0f, 0.0f));
  EXPECT_NEAR(now.forceX, w.x * std::fabs(w.x) * 2.0f * kStrength, 1e-6);
  EXPECT_NE(now.forceX, 0.0f);
}

TEST_F(TruckForce, AFrameWithoutTimeGivesFiniteForces) {
  begin();
  gFrameTime = 0;
  truck.ffStackCancel = CVector(50.0f, 80.0f, -20.0f);
  truck.ffCrash = CVector(100.0f, 0.0f, 0.0f);
  truck.bodyVelocity = CVector(3.0f, 0.0f, 5.0f);
  // Five frames let every effect be sent once, so the limits checked below cover all of them.
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(gTruckForce.update());
    for (float v : {now.forceX, now.forceY, now.springCoefficient, now.damper, now.friction, now.vibrationX,
                    now.vibrationY, now.vibrationFrequency})
      EXPECT_TRUE(std::isfinite(v));
  }
  // Only the crash counts: 100 / 12000. The much larger ffStackCancel values would show up here if
  // they were used in a frame of zero length.
  EXPECT_NEAR(gTruckForce.crashX, 100.0 / 12000.0, 1e-6) << "the stack-cancel push needs time to count";
  for (const ForceCall& c : plat::recordedForceCalls()) {
    EXPECT_LE(std::abs(c.parameters.direction[0]), 10000);
    EXPECT_LE(c.parameters.magnitude, 10000);
  }
}

TEST_F(TruckForce, SettingsChangesSendOnlyWhenTheyChangeSomething) {
  begin();
  gTruckForce.setStrength(kStrength);
  gTruckForce.setSpringStrength(gTruckForce.springStrength);
  EXPECT_TRUE(plat::recordedForceCalls().empty()) << "the same strength sends nothing";
  gTruckForce.setStrength(0.5f);
  // A changed strength is sent at once, without waiting for the next frame.
  EXPECT_EQ(count(ForceCall::update), 1);
  EXPECT_EQ(gTruckForce.strength, 0.5f);

  gTruckForce.setEnabled(0);
  EXPECT_FALSE(gTruckForce.effectsCreated);
  EXPECT_TRUE(gTruckForce.active) << "the race still wants forces";
  EXPECT_FALSE(gTruckForce.update());
  plat::clearRecordedForceCalls();
  // Set explicitly so that the step below does not depend on what the refused update did to the
  // flag. With it set, enabling makes the effects without a call to start.
  gTruckForce.active = true;
  gTruckForce.setEnabled(1);
  EXPECT_TRUE(gTruckForce.effectsCreated);
  EXPECT_EQ(count(ForceCall::create), 5);
}

TEST_F(TruckForce, ReleaseLetsTheDeviceGo) {
  begin();
  EXPECT_TRUE(gTruckForce.release());
  EXPECT_FALSE(gTruckForce.initialised);
  EXPECT_FALSE(gTruckForce.effectsCreated);
  EXPECT_EQ(count(ForceCall::unacquire), 1);
  // The fixture's destructor calls release again after this, so a second release must be harmless.
  EXPECT_FALSE(gTruckForce.start()) << "not initialised";
}

TEST_F(TruckForce, WithoutAForceJoystickNothingIsSent) {
  // Undoes the constructor's choice of device. start and update must then refuse by themselves,
  // even though the caller ignored the failed init.
  plat::useRecordingForceDevice(false);
  EXPECT_FALSE(gTruckForce.init());
  EXPECT_FALSE(gTruckForce.start());
  EXPECT_FALSE(gTruckForce.update());
  EXPECT_TRUE(plat::recordedForceCalls().empty());
}

// The controller state the forces need, reached as the game reaches it: the
// attached joystick found and bound by the controller start-up, the record
// filled from the chosen controller type.
class TruckForceFromControllers : public controller_test::ControllerFixture {
 protected:
  // Leaves the control record and the axis bindings alone, unlike the other fixture, because
  // initControllers has to fill them for this test to mean anything.
  TruckForceFromControllers() {
    plat::useRecordingForceDevice(true);
    plat::clearRecordedForceCalls();
    gTruckForce = CTruckForce();
    truck.liveRace = 1;
    truck.sceneRunning = 1;
    truck.truckPresent = true;
    gTestInput = &truck;
    setTruckForceSource(readTestInput);
  }
  // Runs before the base fixture's destructor, so the force device is let go before that fixture
  // tears anything down.
  ~TruckForceFromControllers() override {
    gTruckForce.release();
    gTruckForce = CTruckForce();
    setTruckForceSource(nullptr);
    gTestInput = nullptr;
    plat::useRecordingForceDevice(false);
    plat::clearRecordedForceCalls();
  }

  STruckForceInput truck;
};

TEST_F(TruckForceFromControllers, ForcesNeedASteeringStickAndAControllerThatIsNotTheKeyboard) {
  struct Case {
    const char* what;
    int axes;
    int type;
    bool forces;
  } cases[] = {
      {"a two-axis stick", 2, kControllerJoystick, true},
      {"a wheel", 2, kControllerWheel, true},
      {"the keyboard chosen", 2, kControllerKeyboard, false},
      {"a stick with one axis", 1, kControllerJoystick, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Attached before initControllers so that start-up can find it. It lives until the end of the
    // pass, after releaseControllers, so each case sees only its own stick.
    ScopedVirtualJoystick joystick(stick("Force Stick", c.axes, 4, 0));
    controllerType = c.type;
    ASSERT_TRUE(initControllers());
    EXPECT_EQ(gControlRecords[0].type, c.type);
    // Succeeds in every case, even for the keyboard: the choice of controller and the axis count
    // are judged by start and update.
    ASSERT_TRUE(gTruckForce.init());
    plat::clearRecordedForceCalls();
    EXPECT_EQ(gTruckForce.start(), c.forces);
    int created = 0;
    for (const ForceCall& call : plat::recordedForceCalls()) created += call.kind == ForceCall::create;
    EXPECT_EQ(created, c.forces ? 5 : 0);
    EXPECT_EQ(gTruckForce.update(), c.forces);
    gTruckForce.reset();
    releaseControllers();
  }
}

}  // namespace
