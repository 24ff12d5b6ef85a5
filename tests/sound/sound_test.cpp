// The game's sound object: its construction, the device at start-up, the
// [Sound] section, and the continuous world sounds it keeps.
#include "sound/sound.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/math/vector.h"
#include "sound/sfx.h"
#include "sound/sound_output.h"
#include "sound_fixtures.h"

namespace {

class GameSound : public SoundTest {
 protected:
  CScopedFakeWaveDriver fake;
};

TEST_F(GameSound, TheObjectUsesThreeChannelsAtFullVolume) {
  setSfxChannelVol(1, 0.3f);
  enableSfxChannel(1, 0);
  CSound sound;
  EXPECT_EQ(getNumberOfSfxChannels(), 3);
  EXPECT_FLOAT_EQ(getSfxChannelVol(1), 1.0f);
  EXPECT_EQ(isSfxChannelEnabled(1), 1);
}

TEST_F(GameSound, OpeningTheDeviceHoldsTheEffectsVolumeToAFifth) {
  fake.driver.playback = {"speakers"};
  for (auto [before, after] : {std::pair{0.9f, 0.2f}, {0.1f, 0.1f}}) {
    setSfxChannelVol(0, before);
    gSound.openDevice();
    EXPECT_EQ(isSoundDeviceOpen(), 1);
    EXPECT_EQ(getSelectedSoundDevice(), 0) << "the default device";
    EXPECT_FLOAT_EQ(getSfxChannelVol(0), after);
    gSound.shutdown();
    EXPECT_EQ(isSoundDeviceOpen(), 0);
  }
}

TEST_F(GameSound, TheSettingsGoThroughTheirOwnFileAndSection) {
  fake.driver.playback = {"speakers"};
  setNumberOfSfxChannels(3);
  setSoundOutputMode(16, 1, 44100);
  setSfxChannelVol(1, 0.6f);
  const std::string path = folder->file("system/stone.ini");
  folder->write("system/stone.ini", "[Other]\nkey=1\n");
  gSound.saveSettings(path.c_str(), "Sound");
  const std::string text = folder->read("system/stone.ini");
  EXPECT_NE(text.find("[Sound]"), std::string::npos) << text;
  EXPECT_NE(text.find("key=1"), std::string::npos) << "the other sections stay";
  setSoundOutputMode(16, 2, 22050);
  setSfxChannelVol(1, 1.0f);
  gSound.loadSettings(path.c_str(), "Sound");
  EXPECT_EQ(getSoundChannels(), 1);
  EXPECT_EQ(getSoundHz(), 44100);
  EXPECT_FLOAT_EQ(getSfxChannelVol(1), 0.6f);
}

TEST_F(GameSound, AtMostThirtyTwoContinuousSoundsAreKept) {
  gSound.clearContinuousSounds();
  for (int i = 0; i < 40; ++i) gSound.addFixedContinuousSound("crowd.wav", CVector(1, 2, float(i)), 1, 1, 20, 1);
  EXPECT_EQ(gSound.continuousCount, 32);
  EXPECT_EQ(gSound.continuous[31].position[2], 31.0f);
  EXPECT_EQ(gSound.continuous[31].object, nullptr);
  gSound.clearContinuousSounds();
  EXPECT_EQ(gSound.continuousCount, 0);
}

TEST_F(GameSound, ANameLongerThanItsFieldIsRefusedNotCut) {
  gSound.clearContinuousSounds();
  gSound.addFixedContinuousSound("a23456789012345678901234567.wav", CVector(1, 2, 3), 1, 1, 20, 1);  // 31
  gSound.addFixedContinuousSound("a234567890123456789012345678.wav", CVector(4, 5, 6), 1, 1, 20, 1);  // 32
  gSound.addContinuousSound("a234567890123456789012345678.wav", nullptr, nullptr, 1, 1, 20, 1);
  ASSERT_EQ(gSound.continuousCount, 1);
  EXPECT_STREQ(gSound.continuous[0].name, "a23456789012345678901234567.wav");
  EXPECT_EQ(gSound.continuous[0].position[2], 3.0f) << "the refused sound leaves the kept one alone";
  gSound.clearContinuousSounds();
}

}  // namespace
