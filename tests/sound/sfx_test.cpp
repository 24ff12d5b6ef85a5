#include "sound/sfx.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/math/vector.h"
#include "sound/sound.h"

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

}  // namespace
