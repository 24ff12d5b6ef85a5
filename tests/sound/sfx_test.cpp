#include "sound/sfx.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/math/vector.h"
#include "sound/sound.h"
#include "world/box.h"

namespace {

using ::testing::ExitedWithCode;

TEST(Sfx, TheNextSoundTakesTheOptionsOnce) {
  setNextSfxVol(0.5f);
  setNextSfxPitch(1.5f);
  setNextSfxFlag(2);
  const int first = startSfx("horn.wav");
  EXPECT_STREQ(lastStartedSfx().name, "horn.wav");
  EXPECT_EQ(lastStartedSfx().options.volume, 0.5f);
  EXPECT_EQ(lastStartedSfx().options.pitch, 1.5f);
  EXPECT_EQ(lastStartedSfx().options.flags, 2);
  const int second = startSfx("beep.wav");
  EXPECT_NE(first, second);
  EXPECT_EQ(lastStartedSfx().options.volume, 1.0f);
  EXPECT_EQ(lastStartedSfx().options.flags, 0);
}

TEST(Sfx, SavedOptionsComeBack) {
  setNextSfxVol(0.25f);
  pushSfxOptions();
  setNextSfxVol(2.0f);
  startSfx("cash1.wav");
  EXPECT_EQ(lastStartedSfx().options.volume, 2.0f);
  popSfxOptions();
  startSfx("horn.wav");
  EXPECT_EQ(lastStartedSfx().options.volume, 0.25f);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(popSfxOptions(), ExitedWithCode(1), "popSfxOptions - nothing saved");
}

TEST(Sfx, ContinuousSoundsStopAtThirtyTwo) {
  gSound.clearContinuousSounds();
  for (int i = 0; i < 40; ++i) gSound.addFixedContinuousSound("crowd.wav", CVector(1, 2, float(i)), 1, 1, 20, 1);
  EXPECT_EQ(gSound.continuousCount, 32);
  EXPECT_EQ(gSound.continuous[31].position[2], 31.0f);
  EXPECT_EQ(gSound.continuous[31].object, nullptr);
  gSound.clearContinuousSounds();
  EXPECT_EQ(gSound.continuousCount, 0);
}

TEST(Sfx, AnObjectsImpactSoundFollowsItsNameAndStrength) {
  CCollide object(1);
  struct Case {
    const char* name;
    float strength;
    const char* played;  // null: nothing
    float volume;
  };
  const Case cases[] = {
      {"crate.wav", 0.5f, "crate.wav", 0.5f},
      {"crate.wav", 2.0f, "crate.wav", 1.0f},
      {"crate.wav", 0.29f, nullptr, 0},
      {"", 1.0f, nullptr, 0},
      {"IAMATREE", 0.5f, "decay-tree.wav", 0.5f},
      {"iamatree", 0.9f, "stump.wav", 0.9f},
      {"IAMROLLING", 1.0f, "roll2.wav", 1.0f},
      {"IAMFOLIAGE", 0.4f, "foliage", 0.4f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " " << c.strength);
    std::strcpy(object.props->soundEffectWavName, c.name);
    startSfx("before.wav");
    playObjectHitSound(&object, c.strength);
    const std::string played = lastStartedSfx().name;
    if (!c.played) {
      EXPECT_EQ(played, "before.wav");
      continue;
    }
    if (std::string(c.played) == "foliage") {
      EXPECT_TRUE(played == "foliage2.wav" || played == "foliage3.wav") << played;
    } else {
      EXPECT_EQ(played, c.played);
    }
    EXPECT_FLOAT_EQ(lastStartedSfx().options.volume, c.volume);
  }
  startSfx("before.wav");
  playObjectHitSound(nullptr, 1.0f);
  EXPECT_STREQ(lastStartedSfx().name, "before.wav");
}

}  // namespace
