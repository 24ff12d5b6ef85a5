#include "foundation/input/force_feedback.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

namespace {

using plat::ForceCall;

// The real device over the recording force device.
class ForceDevice : public ::testing::Test {
 protected:
  // The tested device is a global shared by these tests, so its id counter is set back to 1. The
  // counter is raised before use, which makes the first effect's id 2.
  ForceDevice() {
    plat::useRecordingForceDevice(true);
    plat::clearRecordedForceCalls();
    device.nextId = 1;
  }
  ~ForceDevice() override {
    gDirectForceJoystick.release();
    plat::useRecordingForceDevice(false);
    plat::clearRecordedForceCalls();
  }

  // The last call of a kind.
  static const ForceCall* last(ForceCall::Kind kind) {
    // Searched from the newest call back. The pointer leads into the recorder's list, so read
    // through it before making or clearing further calls.
    const std::vector<ForceCall>& calls = plat::recordedForceCalls();
    for (auto it = calls.rbegin(); it != calls.rend(); ++it)
      if (it->kind == kind) return &*it;
    return nullptr;
  }
  static int count(ForceCall::Kind kind) {
    int n = 0;
    for (const ForceCall& c : plat::recordedForceCalls()) n += c.kind == kind;
    return n;
  }

  CDirectForceJoystick& device = gDirectForceJoystick;
};

TEST_F(ForceDevice, TheRealDeviceIsCurrentAndOpensTheFirstForceJoystick) {
  EXPECT_EQ(&CForceJoystick::current(), &gDirectForceJoystick);
  ASSERT_TRUE(device.init());
  EXPECT_EQ(device.deviceCount, 1);
  EXPECT_EQ(count(ForceCall::acquire), 1);
  EXPECT_TRUE(device.release());
  EXPECT_EQ(count(ForceCall::reset), 1);
  EXPECT_EQ(count(ForceCall::unacquire), 1);
}

// A device that cannot be acquired is dropped again. Creation then gives 0, while reset still
// succeeds because there is nothing to do.
TEST_F(ForceDevice, AFailedAcquireLeavesNoDevice) {
  plat::injectForceFault(plat::ForceFault::acquire);
  EXPECT_FALSE(device.init());
  EXPECT_EQ(device.device, nullptr);
  EXPECT_EQ(device.createConstantForce(1.0f, 0.0f), 0);
  EXPECT_TRUE(device.reset());
}

TEST_F(ForceDevice, WithoutForceJoysticksNothingIsCreated) {
  plat::useRecordingForceDevice(false);
  EXPECT_FALSE(device.init());
  EXPECT_EQ(device.createConstantForce(1.0f, 0.0f), 0);
  EXPECT_FALSE(device.modifyConstantForce(0x200, 1.0f, 0.0f));
  EXPECT_FALSE(device.stopEffect(0x200));
}

TEST_F(ForceDevice, ConstantForceDirectionAndMagnitude) {
  ASSERT_TRUE(device.init());
  // The direction is the force scaled to length 10000 with x negated, and the magnitude is its
  // length times 10000, at most 10000. For (0.375, -0.5) the length is 0.625, so the direction is
  // (-6000, -8000) and the magnitude 6250; (3, 4) has length 5 and is cut to 10000. A zero or NaN
  // force gets a fixed direction and magnitude 0, and an infinite one full magnitude with
  // direction (0, 0).
  struct Case {
    float x, y;
    int32_t dx, dy, magnitude;
  } cases[] = {
      {0.0f, 0.0f, -10000, 0, 0},
      {3.0f, 4.0f, -6000, 8000, 10000},
      {0.375f, -0.5f, -6000, -8000, 6250},
      {-0.5f, 0.0f, 10000, 0, 5000},
      {std::numeric_limits<float>::quiet_NaN(), 1.0f, -10000, 0, 0},
      {std::numeric_limits<float>::infinity(), 0.0f, 0, 0, 10000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    int handle = device.createConstantForce(c.x, c.y);
    ASSERT_GT(handle, 255);
    const ForceCall* created = last(ForceCall::create);
    ASSERT_NE(created, nullptr);
    const plat::EffectParameters& p = created->parameters;
    EXPECT_EQ(p.kind, plat::EffectKind::constantForce);
    EXPECT_EQ(p.direction[0], c.dx);
    EXPECT_EQ(p.direction[1], c.dy);
    EXPECT_EQ(p.magnitude, c.magnitude);
    EXPECT_EQ(p.axisCount, 2);
    EXPECT_EQ(p.axisOffset[0], 0);
    EXPECT_EQ(p.axisOffset[1], 4);
    EXPECT_EQ(p.duration, plat::kEffectInfinite);
    EXPECT_EQ(p.gain, 10000u);
    EXPECT_EQ(p.triggerButton, -1);
    EXPECT_EQ(last(ForceCall::start)->iterations, 1);
    EXPECT_TRUE(device.stopEffect(handle));
  }
}

TEST_F(ForceDevice, PeriodicPeriodFollowsTheFrequency) {
  ASSERT_TRUE(device.init());
  // The period is 999999 divided by the frequency, cut to a whole number: 10 gives 99999 and 3
  // gives 333333. Frequencies below 1 count as 1, which also keeps 0 from being a divisor.
  struct Case {
    float frequency;
    uint32_t period;
  } cases[] = {{0.5f, 999999}, {0.0f, 999999}, {1.0f, 999999}, {10.0f, 99999}, {3.0f, 333333}};
  for (const Case& c : cases) {
    int handle = device.createPeriodic(2, 0.0f, 0.5f, c.frequency);
    ASSERT_GT(handle, 0) << c.frequency;
    const plat::EffectParameters& p = last(ForceCall::create)->parameters;
    EXPECT_EQ(p.kind, plat::EffectKind::triangle);
    EXPECT_EQ(p.period, c.period) << c.frequency;
    EXPECT_EQ(p.periodicMagnitude, 5000u);
    EXPECT_EQ(p.direction[1], 10000);
    device.stopEffect(handle);
  }
  EXPECT_EQ(device.createPeriodic(5, 1.0f, 0.0f, 1.0f), 0) << "no such waveform";
  EXPECT_EQ(device.createPeriodic(-1, 1.0f, 0.0f, 1.0f), 0);

  int handle = device.createPeriodic(0, 1.0f, 0.0f, 1.0f);
  EXPECT_EQ(last(ForceCall::create)->parameters.kind, plat::EffectKind::square);
  // No waveform is passed here, so the device has to know the kind from creation. The new period
  // is 999999 / 4, cut to 249999.
  ASSERT_TRUE(device.modifyPeriodic(handle, 0.0f, 0.25f, 4.0f));
  const ForceCall* update = last(ForceCall::update);
  EXPECT_EQ(update->what, 0x140u);
  EXPECT_EQ(update->parameters.kind, plat::EffectKind::square) << "the effect keeps its waveform";
  EXPECT_EQ(update->parameters.period, 249999u);
  EXPECT_EQ(update->parameters.periodicMagnitude, 2500u);
}

TEST_F(ForceDevice, ConditionValuesAreScaledAndLimited) {
  ASSERT_TRUE(device.init());
  // Values are multiplied by 10000 and held to the range -10000 to 10000, so -2.0 ends as -10000.
  // The second argument becomes the negative coefficient and the fourth the positive one, 5000;
  // the third, 0.1, becomes the closing 1000.
  int spring = device.createSpring(0.25f, -2.0f, 0.1f, 0.5f);
  ASSERT_GT(spring, 0);
  const plat::EffectParameters& p = last(ForceCall::create)->parameters;
  EXPECT_EQ(p.kind, plat::EffectKind::spring);
  EXPECT_EQ(p.axisCount, 1);
  EXPECT_EQ(p.axisOffset[0], 0);
  ASSERT_EQ(p.conditionCount, 1);
  EXPECT_EQ(p.condition[0], (plat::EffectCondition{2500, 5000, -10000, 10000, 10000, 1000}));

  // The swapped form exchanges the two coefficients: here the second argument, 0.5, is the
  // positive one and the fourth, -0.25, the negative one.
  int swapped = device.createSpringSwapped(0.0f, 0.5f, 0.0f, -0.25f);
  EXPECT_EQ(last(ForceCall::create)->parameters.condition[0], (plat::EffectCondition{0, 5000, -2500, 10000, 10000, 0}));
  ASSERT_TRUE(device.modifySpringSwapped(swapped, 0.0f, 0.75f, 0.0f, 0.0f));
  EXPECT_EQ(last(ForceCall::update)->what, 0x100u);
  EXPECT_EQ(last(ForceCall::update)->parameters.condition[0].positiveCoefficient, 7500);

  // Damper and friction use one strength for both directions and repeat the same condition for
  // both axes. 3.0 is cut to 10000.
  int damper = device.createDamper(3.0f, 0.0f);
  const plat::EffectParameters& d = last(ForceCall::create)->parameters;
  EXPECT_EQ(d.kind, plat::EffectKind::damper);
  EXPECT_EQ(d.conditionCount, 2);
  EXPECT_EQ(d.condition[0], d.condition[1]);
  EXPECT_EQ(d.condition[0], (plat::EffectCondition{0, 10000, 10000, 10000, 10000, 0}));
  ASSERT_TRUE(device.modifyDamper(damper, 0.5f, 0.0f));
  EXPECT_EQ(last(ForceCall::update)->parameters.kind, plat::EffectKind::damper);

  int friction = device.createFriction(-0.5f, 0.0f);
  EXPECT_EQ(last(ForceCall::create)->parameters.kind, plat::EffectKind::friction);
  EXPECT_EQ(last(ForceCall::create)->parameters.condition[1].negativeCoefficient, -5000);
  ASSERT_TRUE(device.modifyFriction(friction, 0.25f, 0.0f));
  EXPECT_EQ(last(ForceCall::update)->parameters.kind, plat::EffectKind::friction);
}

TEST_F(ForceDevice, TwentyEffectsRunAtOnceAndAFinishedOneMakesRoom) {
  ASSERT_TRUE(device.init());
  std::vector<int> handles;
  for (int i = 0; i < 20; ++i) handles.push_back(device.createConstantForce(0.1f, 0.0f));
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(handles[i] & 0xFF, i);
    EXPECT_EQ(handles[i] >> 8, i + 2) << "the first effect gets id 2";
  }
  EXPECT_EQ(device.createConstantForce(0.1f, 0.0f), 0) << "a 21st while all play";

  int finished = device.effects[6].effect;
  // Entries are reclaimed when a new effect needs room: creation finds that entry 6 no longer
  // plays, releases its old effect and puts the new one there under a new id.
  plat::setRecordedEffectPlaying(finished, false);
  int reused = device.createConstantForce(0.2f, 0.0f);
  EXPECT_EQ(reused & 0xFF, 6);
  EXPECT_EQ(last(ForceCall::release)->effect, finished);

  // The old handle of that entry is refused; the new one works.
  EXPECT_FALSE(device.modifyConstantForce(handles[6], 1.0f, 0.0f));
  EXPECT_FALSE(device.stopEffect(handles[6]));
  EXPECT_TRUE(device.modifyConstantForce(reused, 1.0f, 0.0f));
  EXPECT_FALSE(device.modifyConstantForce(0, 1.0f, 0.0f));
  EXPECT_FALSE(device.modifyConstantForce(255, 1.0f, 0.0f));
  // Adding 14 to a low byte of 6 keeps the id valid but points just past the last entry, 19, so
  // the index check alone must refuse it.
  EXPECT_FALSE(device.modifyConstantForce(reused + 20 - 6, 1.0f, 0.0f)) << "index 20";

  EXPECT_TRUE(device.reset());
  EXPECT_FALSE(device.modifyConstantForce(reused, 1.0f, 0.0f)) << "forgotten by the reset";
}

// A stopped effect is stopped and released, its handle refused from then
// on, and its entry free for the next effect: the released effect is never
// asked for its status again.
TEST_F(ForceDevice, AStoppedEffectFreesItsEntry) {
  ASSERT_TRUE(device.init());
  std::vector<int> handles;
  for (int i = 0; i < 20; ++i) handles.push_back(device.createConstantForce(0.1f, 0.0f));
  // Read before the stop, because stopping empties the entry.
  const int stopped = device.effects[3].effect;
  plat::clearRecordedForceCalls();

  ASSERT_TRUE(device.stopEffect(handles[3]));
  ASSERT_EQ(plat::recordedForceCalls().size(), 2u);
  EXPECT_EQ(plat::recordedForceCalls()[0].kind, ForceCall::stop);
  EXPECT_EQ(plat::recordedForceCalls()[0].effect, stopped);
  EXPECT_EQ(plat::recordedForceCalls()[1].kind, ForceCall::release);
  EXPECT_EQ(plat::recordedForceCalls()[1].effect, stopped);

  EXPECT_FALSE(device.stopEffect(handles[3])) << "stopped once";
  EXPECT_FALSE(device.modifyConstantForce(handles[3], 0.5f, 0.0f));
  EXPECT_TRUE(device.modifyConstantForce(handles[4], 0.5f, 0.0f)) << "the others play on";

  plat::clearRecordedForceCalls();
  const int next = device.createDamper(0.5f, 0.0f);
  EXPECT_EQ(next & 0xFF, 3);
  // Ids 2 to 21 went to the first twenty effects. Entries 0 to 2 still play and come before the
  // empty one, so a status count of 0 shows that empty entries are looked for before playing ones
  // are asked.
  EXPECT_EQ(next >> 8, 22);
  EXPECT_EQ(count(ForceCall::status), 0) << "an empty entry needs no status";
  EXPECT_EQ(count(ForceCall::release), 0);
  EXPECT_EQ(device.createDamper(0.5f, 0.0f), 0) << "all twenty play again";
  for (const ForceCall& c : plat::recordedForceCalls()) EXPECT_NE(c.effect, stopped) << "released before";
}

TEST_F(ForceDevice, FailedCreationOrStartGivesNoHandle) {
  ASSERT_TRUE(device.init());
  // When create fails there is no effect to clean up. When start fails the effect already exists
  // and must be released, which accounts for the single release. The last creation shows that
  // neither failure blocks the device.
  plat::injectForceFault(plat::ForceFault::create);
  EXPECT_EQ(device.createDamper(0.5f, 0.0f), 0);
  plat::injectForceFault(plat::ForceFault::start);
  EXPECT_EQ(device.createDamper(0.5f, 0.0f), 0);
  EXPECT_EQ(count(ForceCall::release), 1) << "the effect that did not start";
  EXPECT_GT(device.createDamper(0.5f, 0.0f), 0);
}

TEST_F(ForceDevice, HandlesStayPositiveWhenIdsWrap) {
  ASSERT_TRUE(device.init());
  // One below the limit, so the first effect gets the highest id and the second wraps to 1.
  // Skipping 0 matters: b is 1 * 256 + 1 = 257, while id 0 in entry 0 would give handle 0, which
  // means failure.
  device.nextId = CDirectForceJoystick::kMaxEffectId - 1;
  int a = device.createConstantForce(0.1f, 0.0f);
  int b = device.createConstantForce(0.1f, 0.0f);
  EXPECT_EQ(a >> 8, CDirectForceJoystick::kMaxEffectId);
  EXPECT_GT(a, 0);
  EXPECT_EQ(b >> 8, 1) << "wrapped";
  EXPECT_EQ(b & 0xFF, 1);
  EXPECT_TRUE(device.modifyConstantForce(a, 0.5f, 0.0f));
  EXPECT_TRUE(device.modifyConstantForce(b, 0.5f, 0.0f));
}

// Reset and release report success because nothing needs undoing; the calls that should produce or
// change something report failure.
TEST(NullForceDevice, DoesNothing) {
  CForceJoystick& null = CForceJoystick::nullDevice();
  EXPECT_FALSE(null.init());
  EXPECT_TRUE(null.reset());
  EXPECT_TRUE(null.release());
  EXPECT_EQ(null.createConstantForce(1.0f, 1.0f), 0);
  EXPECT_EQ(null.createSpring(0, 1, 0, 1), 0);
  EXPECT_EQ(null.createPeriodic(0, 1, 1, 1), 0);
  EXPECT_FALSE(null.modifyDamper(0x200, 1, 0));
  EXPECT_FALSE(null.stopEffect(0x200));
}

// Checked in a child process, so that the real device stays current here.
TEST(NullForceDeviceDeathTest, BecomesCurrentWhenTheCurrentDeviceGoes) {
  // Constructing a device makes it current, and destroying it leaves the null device current, not
  // the one that was current before. The child exits with 0 if both held.
  EXPECT_EXIT(
      {
        bool made = false;
        {
          CDirectForceJoystick other;
          made = &CForceJoystick::current() == &other;
        }
        bool gone = &CForceJoystick::current() == &CForceJoystick::nullDevice();
        std::exit(made && gone ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
