// The capture output device: each pull mixes the frame's time worth of the
// sounds at the output rate, whole frames carried over, and the recording
// comes back as a WAV file.
#include "sound/capture_device.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "sound/sfx.h"
#include "sound/sound_internal.h"
#include "sound/sound_output.h"
#include "sound_fixtures.h"

namespace {

class CaptureDevice : public SoundTest {
 protected:
  void TearDown() override {
    closeSoundDevice();
    SoundTest::TearDown();
  }
  CCaptureSoundDevice capture;  // outlives the device's close
};

TEST_F(CaptureDevice, PullsTheFramesTimeOfSoundAndKeepsTheRest) {
  setSoundOutputMode(16, 2, 22050);
  ASSERT_EQ(useCaptureSoundDevice(&capture), 1);
  EXPECT_EQ(capture.rate, 22050);
  EXPECT_EQ(capture.channels, 2);
  for (int frame = 0; frame < 60; ++frame) capture.pull(65536 / 60);  // 1092 each: 367.4 frames
  EXPECT_EQ(capture.samples.size(), size_t(60 * 1092 * 22050 / 65536) * 2) << "the fractions add up";
  capture.samples.clear();
  capture.pull(65536);
  EXPECT_EQ(capture.samples.size(), 22050u * 2);
  capture.pull(0);
  EXPECT_EQ(capture.samples.size(), 22050u * 2);
}

TEST_F(CaptureDevice, TheMixedSoundIsRecorded) {
  setSoundOutputMode(16, 1, 22050);
  ASSERT_EQ(useCaptureSoundDevice(&capture), 1);
  writeWav16("hum.wav", std::vector<int16_t>(22050, 8000));
  pushSfxOptions();
  setNextSfxFlag(kSfxNonPositional);
  ASSERT_NE(startSfx("hum.wav"), 0u);
  popSfxOptions();
  capture.pull(65536 / 10);
  ASSERT_FALSE(capture.samples.empty());
  int loud = 0;
  for (int16_t v : capture.samples) loud += std::abs(v) > 1000 ? 1 : 0;
  EXPECT_GT(loud, int(capture.samples.size()) / 2) << "the sound is in the recording";
  const std::vector<uint8_t> wav = capture.wavFile();
  ASSERT_EQ(wav.size(), 44 + capture.samples.size() * 2);
  EXPECT_EQ(wav[22], 1) << "one channel";
  EXPECT_EQ(wav[34], 16) << "16-bit";
  EXPECT_EQ(int16_t(wav[44] | wav[45] << 8), capture.samples[0]);
}

TEST_F(CaptureDevice, WithoutSoundOutputTheRecordingIsSilent) {
  capture.rate = 22050;
  capture.channels = 2;
  capture.pull(65536);  // not the output device
  ASSERT_EQ(capture.samples.size(), 44100u);
  for (int16_t v : capture.samples) ASSERT_EQ(v, 0);
}

}  // namespace
