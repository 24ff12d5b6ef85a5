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

// The tests share the global gSound, so they empty the lists they use before and after. The fake
// driver starts without cards; a test that needs one adds it.
class GameSound : public SoundTest {
 protected:
  CScopedFakeWaveDriver fake;
};

TEST_F(GameSound, TheObjectUsesThreeChannelsAtFullVolume) {
  // Channel settings belong to the whole program and not to one CSound, so these two calls leave
  // traces that the constructor has to overwrite.
  setSfxChannelVol(1, 0.3f);
  enableSfxChannel(1, 0);
  CSound sound;
  EXPECT_EQ(getNumberOfSfxChannels(), 3);
  EXPECT_FLOAT_EQ(getSfxChannelVol(1), 1.0f);
  EXPECT_EQ(isSfxChannelEnabled(1), 1);
}

TEST_F(GameSound, OpeningTheDeviceHoldsTheEffectsVolumeToAFifth) {
  fake.driver.playback = {"speakers"};
  // The limit only lowers: 0.9 is cut to 0.2, while 0.1 is already below it and stays.
  for (auto [before, after] : {std::pair{0.9f, 0.2f}, {0.1f, 0.1f}}) {
    setSfxChannelVol(0, before);
    gSound.openDevice();
    EXPECT_EQ(isSoundDeviceOpen(), 1);
    EXPECT_EQ(getSelectedSoundDevice(), 0) << "the default device";
    EXPECT_FLOAT_EQ(getSfxChannelVol(0), after);
    // Closes the device so that the second pass opens it afresh and the limit is applied again.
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
  // The file already has a foreign section, which saving must carry over.
  folder->write("system/stone.ini", "[Other]\nkey=1\n");
  gSound.saveSettings(path.c_str(), "Sound");
  const std::string text = folder->read("system/stone.ini");
  EXPECT_NE(text.find("[Sound]"), std::string::npos) << text;
  EXPECT_NE(text.find("key=1"), std::string::npos) << "the other sections stay";
  // Both values are changed between saving and loading; otherwise the checks below would pass even
  // if loading did nothing.
  setSoundOutputMode(16, 2, 22050);
  setSfxChannelVol(1, 1.0f);
  gSound.loadSettings(path.c_str(), "Sound");
  EXPECT_EQ(getSoundChannels(), 1);
  EXPECT_EQ(getSoundHz(), 44100);
  EXPECT_FLOAT_EQ(getSfxChannelVol(1), 0.6f);
}

TEST_F(GameSound, AtMostThirtyTwoContinuousSoundsAreKept) {
  gSound.clearContinuousSounds();
  for (int i = 0; i < 40; ++i) {
    // The height is the loop index, so the last entry shows which sounds were kept: 0 to 31, with
    // the later eight dropped. The array ends with each pass, so the entry has to copy it.
    const float at[3] = {1, 2, float(i)};
    gSound.addContinuousSoundAt("crowd.wav", at, 1, 1, 20, 1);
  }
  EXPECT_EQ(gSound.continuousCount, 32);
  EXPECT_EQ(gSound.continuous[31].position[2], 31.0f);
  // The source pointer points into the entry itself. Copying an entry elsewhere would leave the
  // copy pointing at the old one's position.
  EXPECT_EQ(gSound.continuous[31].positionSource, gSound.continuous[31].position) << "its own, fixed place";
  gSound.clearContinuousSounds();
  EXPECT_EQ(gSound.continuousCount, 0);
}

TEST_F(GameSound, ANameLongerThanItsFieldIsRefusedNotCut) {
  gSound.clearContinuousSounds();
  const float first[3] = {1, 2, 3}, second[3] = {4, 5, 6};
  // With its closing zero this name takes 32 bytes, the most that is kept; one more letter is
  // refused in both the fixed and the followed form.
  gSound.addContinuousSoundAt("a23456789012345678901234567.wav", first, 1, 1, 20, 1);   // 31
  gSound.addContinuousSoundAt("a234567890123456789012345678.wav", second, 1, 1, 20, 1);  // 32
  gSound.addContinuousSound("a234567890123456789012345678.wav", second, nullptr, 1, 1, 20, 1);
  ASSERT_EQ(gSound.continuousCount, 1);
  EXPECT_STREQ(gSound.continuous[0].sampleName, "a23456789012345678901234567.wav");
  EXPECT_EQ(gSound.continuous[0].position[2], 3.0f) << "the refused sound leaves the kept one alone";
  gSound.clearContinuousSounds();
}

// The sample's name decides the outcome. Each call passes volume 1.5 and distance 60, so a row
// expecting exactly these shows a name without special treatment, and other numbers show values
// set for that name. A kept sound with no special values is not an error.
TEST_F(GameSound, ObjectLoopsTakeTheirOwnVolumeAndDistanceOrAreRefused) {
  struct Case {
    const char* name;
    bool kept;
    float volume, distance;
  } cases[] = {
      {"machine.wav", true, 1.5f, 60.0f},     {"HELICOPTER1.WAV", true, 10.0f, 75.0f},
      {"fmrrsgnl.wav", true, 4.0f, 15.0f},    {"fmtrainextmov.wav", true, 1.5f, 50.0f},
      {"abf22_02.wav", true, 4.0f, 200.0f},   {"fly-by2.wav", true, 0.125f, 50.0f},
      {"Dogs.wav", true, 1.25f, 50.0f},       {"chursh-bell2.wav", true, 2.0f, 200.0f},
      {"horn1.wav", false, 0, 0},             {"FLAGFLAP.WAV", false, 0, 0},
      {"subping.02.wav", false, 0, 0},        {"thlgthum.wav", false, 0, 0},
      {"Rattle-Snake3.wav", false, 0, 0},     {"rattle-snak.wav", true, 1.5f, 60.0f},
  };
  float place[3] = {1, 2, 3};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    gSound.clearContinuousSounds();
    gSound.addContinuousSound(c.name, place, nullptr, 1.5f, 1.0f, 60.0f, 1);
    ASSERT_EQ(gSound.continuousCount, c.kept ? 1 : 0);
    if (!c.kept) {
      // Looks at the entry past the count on purpose: a refused sound must not leave its name
      // behind there.
      EXPECT_STREQ(gSound.continuous[0].sampleName, "") << "the refused entry is left empty";
      continue;
    }
    const C3DSoundEffect& sound = gSound.continuous[0];
    EXPECT_FLOAT_EQ(sound.volume, c.volume);
    EXPECT_FLOAT_EQ(sound.distance, c.distance);
    EXPECT_FLOAT_EQ(sound.frequency, 1.0f);
    EXPECT_EQ(sound.mode, C3DSoundEffect::kPositionalLoop);
    // The followed form keeps the caller's pointer as well as a copy of the position, so the
    // caller's array must live as long as the entry does.
    EXPECT_EQ(sound.positionSource, place);
    EXPECT_FLOAT_EQ(sound.position[2], 3.0f);
  }
  gSound.clearContinuousSounds();
  // The last argument picks the mode: 1 gave a positional loop above, 0 gives an ambient one.
  gSound.addContinuousSound("machine.wav", place, nullptr, 1.5f, 1.0f, 60.0f, 0);
  EXPECT_EQ(gSound.continuous[0].mode, C3DSoundEffect::kAmbientLoop);
  gSound.clearContinuousSounds();
}

// The null check is made for all three kinds of sound, and each has its own message.
TEST_F(GameSound, AWorldSoundWithoutAPositionIsFatal) {
  EXPECT_EXIT(gSound.addContinuousSound("machine.wav", nullptr, nullptr, 1, 1, 60, 1), testing::ExitedWithCode(1),
              "Continuous sounds must have a valid position!");
  EXPECT_EXIT(gSound.addIntermittentSound("bark.wav", nullptr, nullptr, 1, 2, 1, 1, 60, 1), testing::ExitedWithCode(1),
              "Intermitent sounds must have a valid position!");
  EXPECT_EXIT(gSound.playTriggeredSound("bang.wav", nullptr, nullptr, 1, 1, 60), testing::ExitedWithCode(1),
              "Triggered sounds must have a valid position!");
}

TEST_F(GameSound, RepeatingSoundsTakeTheirPausesInClockUnits) {
  gSound.clearIntermittentSounds();
  float place[3] = {};
  // Seconds are turned into units of 1/65536 s. The shortest pause of -2 becomes 0, so the range
  // is 3 x 65536 = 196608, and the first countdown may lie anywhere from 0 to that.
  gSound.addIntermittentSound("bark.wav", place, nullptr, -2.0f, 3.0f, 1.0f, 1.0f, 10.0f, 0);
  // The pauses are given the wrong way round: the longer of 4 and 2 is 4, less the shortest 4
  // leaves a range of 0, so the pause is a steady 4 s and never negative.
  gSound.addIntermittentSoundAt("bark.wav", place, 4.0f, 2.0f, 1.0f, 1.0f, 10.0f, 1);
  ASSERT_EQ(gSound.intermittentCount, 2);
  const C3DSoundEffect& first = gSound.intermittent[0];
  EXPECT_EQ(first.minInterval, 0) << "negative seconds count as 0";
  EXPECT_EQ(first.intervalRange, 3 * 65536);
  EXPECT_TRUE(first.countdown >= 0 && first.countdown <= 3 * 65536);
  EXPECT_FLOAT_EQ(first.distance, 40.0f) << "the followed form reaches four times as far";
  EXPECT_EQ(first.mode, C3DSoundEffect::kAmbientOnce);
  const C3DSoundEffect& second = gSound.intermittent[1];
  EXPECT_EQ(second.minInterval, 4 * 65536);
  EXPECT_EQ(second.intervalRange, 0) << "the longer of the two less the shortest";
  EXPECT_EQ(second.mode, C3DSoundEffect::kPositionalOnce);
  EXPECT_FLOAT_EQ(second.distance, 10.0f);
  gSound.clearIntermittentSounds();
  EXPECT_EQ(gSound.intermittentCount, 0);
}

TEST_F(GameSound, TriggeredSoundsReuseTheFirstEntryWhenAllFourPlay) {
  useRecordingDevice();
  writeWav16("bang.wav", std::vector<int16_t>(8192, 100));
  gSound.clearTriggeredSounds();
  float place[3] = {5, 0, 0};
  // Fills all four entries, so the next sound finds none free.
  for (int i = 0; i < 4; ++i) gSound.playTriggeredSoundAt("bang.wav", place, 1.0f, 1.0f, 20.0f);
  SfxHandle first = gSound.triggered[0].handle;
  for (const C3DSoundEffect& sound : gSound.triggered) {
    EXPECT_EQ(isSfxPlaying(sound.handle), 1);
    EXPECT_EQ(sound.mode, C3DSoundEffect::kTriggered);
  }
  EXPECT_EQ(lastStartedSfx().options.flags, 0) << "a positional one-shot";
  // With no finished entry to take, entry 0 gives way: its sound is stopped before the new handle
  // replaces it, or that sound would play on with nothing holding its handle.
  gSound.playTriggeredSound("bang.wav", place, nullptr, 1.0f, 1.0f, 20.0f);
  EXPECT_EQ(isSfxPlaying(first), 0) << "the first entry's sound is cut";
  EXPECT_NE(gSound.triggered[0].handle, first);
  EXPECT_EQ(gSound.triggered[0].positionSource, place);
  // Ending entry 2 by hand shows the order of choice: a finished entry is looked for before entry
  // 0 is cut.
  killSfx(gSound.triggered[2].handle);
  gSound.playTriggeredSoundAt("bang.wav", place, 1.0f, 1.0f, 20.0f);
  EXPECT_EQ(isSfxPlaying(gSound.triggered[2].handle), 1) << "a finished entry is taken first";
  killAllSfx();
  gSound.clearTriggeredSounds();
}

}  // namespace
