// The software mixer and the 3D sound: the computation of a sound (distance,
// ears, doppler, fades) and its mixing into the delay lines.
#include "sound/mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "foundation/system/clock.h"
#include "sound/samples.h"
#include "sound/sfx.h"
#include "sound/sound_internal.h"
#include "sound/sound_lock.h"
#include "sound/sound_output.h"
#include "sound_fixtures.h"

namespace {

// Brings a 16-bit sample into the range from -1 to 1 that the delay lines hold: 1000 becomes about
// 0.0305.
constexpr float kScale16 = 1.0f / 32768.0f;

class Mixer : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    // The sample has the same value in every frame, so a frame read from a delay line gives the
    // gain directly, wherever in the sample it came from.
    writeWav16("level.wav", std::vector<int16_t>(22050, 1000));
  }
  // The slot index is the remainder of the handle, so the reference names the slot and not the
  // sound: once the sound ends, another one may use the same slot.
  SfxSlot& slotOf(SfxHandle handle) { return gSfxSlots[handle % kMaxSfxSlots]; }
  // One block mixed, read back from the delay lines.
  void mixBlock() {
    lockSound();
    // nextMixingBuffer is fatal while a block is pending or the lock is not held. Dropping the
    // pending frames lets a test mix block after block without an output to consume them.
    gMix.pendingFrames = 0;
    nextMixingBuffer();
    unlockSound();
  }
  float line(int channel, int frame) const { return gMix.delayLine[channel][frame]; }
};

TEST_F(Mixer, ASoundToTheRightIsLouderAndEarlierOnTheRight) {
  useRecordingDevice();
  const SfxHandle handle = startSfxAt("level.wav", 10, 0, 0);
  ASSERT_NE(handle, 0u);
  const SfxSlot& slot = slotOf(handle);
  // The ears sit half a foot either side: 10.5 and 9.5 feet away.
  EXPECT_NEAR(slot.channelVolume[0], 20.0 / 10.5, 1e-4);  // 1.9048
  EXPECT_NEAR(slot.channelVolume[1], 20.0 / 9.5, 1e-4);   // 2.1053
  EXPECT_EQ(slot.delayFrames[1], 0);
  // The ears' paths differ by one foot, which takes 1 / 1116.4 s; times 22050 that is 19.75
  // frames, rounded to 20. The nearer ear is the reference and has no delay.
  EXPECT_EQ(slot.delayFrames[0], 20) << "one foot at 22050 Hz is 19.75 frames";
  EXPECT_NEAR(slot.options.delay, 10.0 / 1116.4, 1e-6) << "the distance delay is worked out once";
}

TEST_F(Mixer, TheGainFollowsTheDistanceBetweenItsLimits) {
  useRecordingDevice();
  struct SCase {
    const char* what;
    double z;
    float refDist, minDist, maxDist;
    float gain;
  };
  // The gain is the reference distance over the distance, with the distance held to limits. At 100
  // feet it is 20 / 100 = 0.2; 1 foot counts as the minimum 5 and gives 4; 5000 feet counts as the
  // maximum 1000 and gives 0.02. In the third case the ear is about 0.71 feet away, but nothing
  // counts as nearer than a twentieth of the reference distance, here 1 foot, so the gain stops at
  // 20.
  const SCase cases[] = {
      {"100 feet", 100, 20, 5, 10000, 0.2f},
      {"nearer than the minimum distance", 1, 20, 5, 10000, 4.0f},
      {"within a twentieth of the reference distance", 0.5, 20, 0.1f, 10000, 20.0f},
      {"beyond the maximum distance", 5000, 20, 5, 1000, 0.02f},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The push and pop keep one case's distances from becoming the next case's defaults.
    pushSfxOptions();
    setNextSfxDistances(c.refDist, c.minDist, c.maxDist);
    const SfxHandle handle = startSfxAt("level.wav", 0, 0, c.z);
    popSfxOptions();
    ASSERT_NE(handle, 0u);
    EXPECT_NEAR(slotOf(handle).channelVolume[0], c.gain, 1e-4);
    EXPECT_NEAR(slotOf(handle).channelVolume[1], c.gain, 1e-4);
    // Straight ahead, both ears are equally far: z forward and half a foot to the side, hence the
    // 0.25 under the root.
    EXPECT_NEAR(attenuationGain(float(std::sqrt(c.z * c.z + 0.25)), c.refDist, c.minDist, c.maxDist), c.gain, 1e-4);
    killSfx(handle);
  }
}

TEST_F(Mixer, DopplerFollowsTheRadialSpeedWithinItsLimits) {
  useRecordingDevice();
  const float c = 1116.4f;
  struct SCase {
    const char* what;
    float velocityZ;  // the sound sits 100 feet ahead
    float frequency;
    float expected;
  };
  // The factor is 1 minus the velocity over the speed of sound, negative velocity meaning
  // approach: -c gives 2 and 0.75c gives 0.25. It is held between 0.25 and 4, so -5c gives 4 and
  // not 6, and 2c gives 0.25 and not -1. The last two rows stand still and show the wider limits
  // of the played frequency, 0.05 and 20.
  const SCase cases[] = {
      {"approaching at the speed of sound", -c, 1.0f, 2.0f},
      {"approaching at three times that", -3 * c, 1.0f, 4.0f},
      {"approaching faster still", -5 * c, 1.0f, 4.0f},
      {"receding at three quarters of it", 0.75f * c, 1.0f, 0.25f},
      {"receding faster still", 2 * c, 1.0f, 0.25f},
      {"standing still, played fast", 0, 30.0f, 20.0f},
      {"standing still, played slowly", 0, 0.01f, 0.05f},
  };
  for (const SCase& k : cases) {
    SCOPED_TRACE(k.what);
    pushSfxOptions();
    setNextSfxVel(0, 0, k.velocityZ);
    setNextSfxFreq(k.frequency);
    const SfxHandle handle = startSfxAt("level.wav", 0, 0, 100);
    popSfxOptions();
    ASSERT_NE(handle, 0u);
    EXPECT_NEAR(slotOf(handle).effectiveFrequency, k.expected, 1e-4);
    killSfx(handle);
  }
}

TEST_F(Mixer, ANonPositionalSoundIsEqualOnEveryChannelWithoutDopplerOrDelays) {
  useRecordingDevice();
  setSfxChannelVol(2, 0.5f);
  pushSfxOptions();
  setNextSfxFlags(kSfxNonPositional);
  setNextSfxChannel(2);
  setNextSfxVol(0.8f);
  setNextSfxFreq(1.25f);
  // The position and the velocity would change the volumes, the delays and the frequency of a
  // placed sound. They are given here so that the checks below prove they are ignored.
  setNextSfxPos(30, 0, 0);
  setNextSfxVel(0, 0, 500);
  const SfxHandle handle = startSfx("level.wav");
  popSfxOptions();
  const SfxSlot& slot = slotOf(handle);
  // The sound's own volume times that of its channel: 0.8 * 0.5 = 0.4.
  EXPECT_FLOAT_EQ(slot.channelVolume[0], 0.4f);
  EXPECT_FLOAT_EQ(slot.channelVolume[1], 0.4f);
  EXPECT_EQ(slot.delayFrames[0], 0);
  EXPECT_EQ(slot.delayFrames[1], 0);
  EXPECT_FLOAT_EQ(slot.effectiveFrequency, 1.25f);
  EXPECT_FLOAT_EQ(slot.options.delay, 0.0f);
}

TEST_F(Mixer, AOneSecondFadeReachesItsTargetInTheFourthQuarter) {
  useRecordingDevice();
  const SfxHandle handle = startSfxNonPositional("level.wav");
  ASSERT_EQ(fadeSfx(handle, 0.0f, 1.0f, 0), 1);
  SfxSlot& slot = slotOf(handle);
  lockSound();
  // Each step computes a quarter of a second of a one-second fade from 1 to 0, so the volume falls
  // by 0.25 a time and lands exactly on the target.
  for (float expected : {0.75f, 0.5f, 0.25f, 0.0f}) {
    // The flag is cleared before each step, so finding it set afterwards means that this very step
    // reported a change.
    slot.changeFlags = 0;
    EXPECT_EQ(slot.compute(0.25f), 1);
    EXPECT_FLOAT_EQ(slot.options.volume, expected);
    EXPECT_EQ(slot.changeFlags & kChangeVolume, kChangeVolume);
  }
  unlockSound();
  EXPECT_EQ(isSfxPlaying(handle), 1) << "without the kill flag the sound goes on, silent";
}

TEST_F(Mixer, ASlotAtOrBelowTheSilenceLevelOnEveryChannelAddsNothing) {
  useRecordingDevice();
  const float silence = 1.0f / 128.0f;
  struct SCase {
    const char* what;
    double x;      // where the sound is; 0: not placed
    float volume;
    bool heard;
  };
  // The silence level is 1 / 128 = 0.0078125. A volume of 0.0039 gives 0.0039 * 20 / 10.5 = 0.0074
  // on the left, below it, and 0.0082 on the right, above it. With 0.0036 even the right ear gets
  // only 0.0076.
  const SCase cases[] = {
      {"at the level on both channels", 0, silence, false},
      {"just above it on both", 0, std::nextafter(silence, 1.0f), true},
      // 10 feet to the right the ears' gains are 20 / 10.5 and 20 / 9.5.
      {"below it on the left only", 10, 0.0039f, true},
      {"below it on both", 10, 0.0036f, false},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    pushSfxOptions();
    setNextSfxFlags(c.x == 0 ? kSfxNonPositional : 0);
    setNextSfxPos(c.x, 0, 0);
    setNextSfxVol(c.volume);
    const SfxHandle handle = startSfx("level.wav");
    popSfxOptions();
    ASSERT_NE(handle, 0u);
    const SfxSlot& slot = slotOf(handle);
    // Guards the table itself: the chosen volumes must really fall on the intended sides of the
    // silence level, or the checks below would prove little.
    if (c.x != 0) {
      ASSERT_LT(slot.channelVolume[0], silence);
      ASSERT_EQ(slot.channelVolume[1] > silence, c.heard);
    }
    mixBlock();
    for (int channel = 0; channel < 2; ++channel) {
      SCOPED_TRACE(channel);
      // One channel above the level is enough for the whole slot to be mixed, so the left ear is
      // expected at its own faint volume and not at zero.
      const float expected = c.heard ? 1000.0f * kScale16 * slot.channelVolume[channel] : 0.0f;
      EXPECT_FLOAT_EQ(line(channel, 100), expected);
    }
    // Were a silent sound to stand still, it would come back at the wrong place once it became
    // audible again.
    EXPECT_DOUBLE_EQ(slot.options.startPosition, double(gMix.mixFrames)) << "silent or not, the sound moves on";
    killSfx(handle);
  }
}

TEST_F(Mixer, ASoundAtANegativePositionIsKilledAndNeverPolledAgain) {
  struct SCase {
    double position;
    bool alive;
  };
  for (int level : {0, 1}) {
    // The position -0.25 is here because cutting it to a whole number would give 0 and let the
    // sound live.
    for (const SCase& c : {SCase{-1.0, false}, SCase{-0.25, false}, SCase{0.0, true}}) {
      SCOPED_TRACE(testing::Message() << "hardware mixing level " << level << ", position " << c.position);
      closeSoundDevice();
      CRecordingSoundDevice& recorder = useRecordingDevice(level);
      const SfxHandle handle = startSfxNonPositional("level.wav");
      ASSERT_NE(handle, 0u);
      SfxSlot& slot = slotOf(handle);
      lockSound();
      slot.options.startPosition = c.position;
      recorder.statusQueries = 0;
      if (level == 0) {
        gMix.pendingFrames = 0;
        nextMixingBuffer();
      } else {
        // The last refresh is moved back by a full interval so that the poll is due at once. The
        // subtraction is unsigned because it may wrap around.
        gMix.lastHwRefresh = int32_t(uint32_t(getTicks()) - uint32_t(kHwRefreshTicks));
        SfxSlot::pollSfx();
      }
      unlockSound();
      if (level == 0) {
        EXPECT_FLOAT_EQ(line(0, 100), c.alive ? 1000.0f * kScale16 : 0.0f);
      } else {
        EXPECT_EQ(recorder.statusQueries, c.alive ? 1 : 0) << "a killed sound is not polled";
      }
      EXPECT_EQ(getNumActiveSfx(), c.alive ? 1 : 0);
      recorder.statusQueries = 0;
      // The counter was cleared just before, so for a killed sound this also shows that
      // isSfxPlaying answers without asking the device.
      EXPECT_EQ(isSfxPlaying(handle), c.alive ? 1 : 0);
      if (!c.alive) {
        EXPECT_EQ(recorder.statusQueries, 0) << "nor asked about";
      }
      killSfx(handle);
    }
  }
}

TEST_F(Mixer, ALoopingSampleGoesOnFromItsStartWithinTheBlock) {
  std::vector<int16_t> ramp(100);
  // The values run from 100 to 10000, all different and none zero, so each frame can be recognised
  // and told apart from silence.
  for (int i = 0; i < 100; ++i) ramp[size_t(i)] = int16_t((i + 1) * 100);
  writeWav16("ramp.wav", ramp);
  useRecordingDevice();
  for (bool loops : {true, false}) {
    SCOPED_TRACE(loops ? "looping" : "once");
    // The sample is dropped so that each pass loads it afresh and does not find the one left by
    // the pass before.
    unloadSample("ramp.wav", 1);
    pushSfxOptions();
    setNextSfxFlags(kSfxNonPositional | (loops ? kSfxLoop : 0));
    const SfxHandle handle = startSfx("ramp.wav");
    popSfxOptions();
    mixBlock();
    for (int k = 0; k < gMix.mixFrames; ++k) {
      // The block is longer than the 100 frames of the sample: when looping, frame 100 plays
      // ramp[0] again, and without the loop everything from there on is silent.
      const float expected = (loops || k < 100) ? float(ramp[size_t(k % 100)]) * kScale16 : 0.0f;
      ASSERT_FLOAT_EQ(line(0, k), expected) << k;
      ASSERT_FLOAT_EQ(line(1, k), expected) << k;
    }
    EXPECT_EQ(isSfxPlaying(handle), loops ? 1 : 0);
    killSfx(handle);
  }
}

TEST_F(Mixer, AStereoSamplePlaysItsLeftChannelOnOutputZeroWhateverTheChannelCount) {
  std::vector<int16_t> stereo;
  for (int i = 0; i < 300; ++i) {
    stereo.push_back(3000);
    stereo.push_back(-2000);
  }
  writeWav16("stereo.wav", stereo, 22050, 2);
  for (int channels : {2, 4}) {
    SCOPED_TRACE(channels);
    closeSoundDevice();
    // The output mode cannot be changed while sound is active, which is why the device is closed
    // first and opened again afterwards.
    setSoundOutputMode(16, channels, 22050);
    useRecordingDevice();
    const SfxHandle handle = startSfxNonPositional("stereo.wav");
    ASSERT_NE(handle, 0u);
    mixBlock();
    // Even outputs carry the left channel and odd ones the right, so with four channels outputs 0
    // and 2 get 3000 and outputs 1 and 3 get -2000.
    for (int c = 0; c < channels; ++c) EXPECT_FLOAT_EQ(line(c, 10), (c % 2 ? -2000.0f : 3000.0f) * kScale16) << c;
    killSfx(handle);
  }
}

TEST_F(Mixer, EightBitSamplesAreCentredOn128) {
  writeSound("byte.wav", wavFile(8, 1, 22050, std::vector<uint8_t>(500, 228)));
  useRecordingDevice();
  ASSERT_NE(startSfxNonPositional("byte.wav"), 0u);
  mixBlock();
  // The byte 228 lies 100 above the centre, and the scale is 128: 100 / 128 = 0.78125.
  EXPECT_FLOAT_EQ(line(0, 0), 100.0f / 128.0f);
  EXPECT_FLOAT_EQ(line(1, 255), 100.0f / 128.0f);
}

TEST_F(Mixer, AHalfRateSoundReadsEachSampleFrameTwice) {
  std::vector<int16_t> ramp(400);
  for (int i = 0; i < 400; ++i) ramp[size_t(i)] = int16_t(i * 10);
  writeWav16("slow.wav", ramp, 11025);
  useRecordingDevice();
  ASSERT_NE(startSfxNonPositional("slow.wav"), 0u);
  mixBlock();
  // At 11025 Hz into a 22050 Hz output the read position advances by half a frame, and its
  // fraction is dropped without blending neighbours: the output is 0, 0, 10, 10, 20, 20 and so on.
  for (int k = 0; k < 200; ++k) ASSERT_FLOAT_EQ(line(0, k), float((k / 2) * 10) * kScale16) << k;
}

TEST_F(Mixer, AOneFrameDelayChangeWaitsAndATwoFrameChangeIsStretchedIn) {
  useRecordingDevice();
  const SfxHandle handle = startSfxNonPositional("level.wav");
  SfxSlot& slot = slotOf(handle);
  const int frames = 64;
  std::vector<float> left(size_t(frames) * 4), right(size_t(frames) * 4);
  SMixTarget target;
  target.channel[0] = left.data();
  target.channel[1] = right.data();
  target.frames = frames;
  target.channels = 2;
  target.rate = 22050;
  // The lines are four blocks long, so the delayed and stretched block fits with room to spare
  // behind it, where the checks look for silence.
  target.lineFrames = frames * 4;
  const float value = 1000.0f * kScale16;

  lockSound();
  slot.appliedDelayFrames[0] = 20;
  // The target is one frame away from the delay in use, which is too little for the mixer to act
  // on; the block still lands at 20 to 83.
  slot.delayFrames[0] = 21;
  slot.mix(target);
  EXPECT_EQ(slot.appliedDelayFrames[0], 20) << "a change of one frame is not applied";
  EXPECT_FLOAT_EQ(left[19], 0.0f);
  EXPECT_FLOAT_EQ(left[20], value);
  EXPECT_FLOAT_EQ(left[20 + frames - 1], value);
  EXPECT_FLOAT_EQ(left[20 + frames], 0.0f);

  // Mixing adds to what the lines hold, so the first block has to be cleared away before the
  // second is checked.
  std::fill(left.begin(), left.end(), 0.0f);
  std::fill(right.begin(), right.end(), 0.0f);
  slot.delayFrames[0] = 22;
  slot.mix(target);
  unlockSound();
  EXPECT_EQ(slot.appliedDelayFrames[0], 22);
  // The block is stretched over frames + 2 frames, so the next block (at
  // delay 22) follows on without a gap.
  EXPECT_FLOAT_EQ(left[19], 0.0f);
  // The 64 frames now cover 66, from 20 to 85, and end where a block at a delay of 22 would end.
  for (int k = 20; k < 20 + frames + 2; ++k) ASSERT_FLOAT_EQ(left[size_t(k)], value) << k;
  EXPECT_FLOAT_EQ(left[size_t(20 + frames + 2)], 0.0f);
  EXPECT_FLOAT_EQ(right[0], value) << "the other channel kept its delay of 0";
}

TEST_F(Mixer, TheBlocksAreConvertedToTheDevicesDepth) {
  struct SCase {
    float value;
    int bits;
    int expected;
  };
  // Inside the range the 16-bit values fit a scale of 32766 with halves rounded away from zero:
  // 0.5 gives 16383, and -0.25 gives -8191.5 and so -8192. The 8-bit ones fit 126 around a centre
  // of 128: -0.5 gives 128 - 63 = 65. At or beyond full scale the result is the end value instead,
  // 32767 or -32767 for 16 bits and 255 or 0 for 8.
  const SCase cases[] = {
      {0.5f, 16, 16383},  {1.0f, 16, 32767}, {1.5f, 16, 32767}, {-1.0f, 16, -32767}, {-0.25f, 16, -8192},
      {0.1f, 8, 141},     {1.0f, 8, 255},    {-1.0f, 8, 0},     {0.0f, 8, 128},      {-0.5f, 8, 65},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " at " << c.bits << " bits");
    uint8_t out[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    convertMixBufToOutput(&c.value, out, c.bits, 1, 4);
    const int got = c.bits == 16 ? int(int16_t(uint16_t(out[0] | out[1] << 8))) : int(out[0]);
    EXPECT_EQ(got, c.expected);
    // The byte right after the sample must still hold the filler, at offset 2 for 16 bits and 1
    // for 8.
    EXPECT_EQ(out[c.bits / 8], 0xEE) << "only the sample is written";
  }
  uint8_t silence[6] = {1, 1, 1, 1, 1, 1};
  generateSilence(silence, 8, 3);
  EXPECT_EQ(silence[2], 128);
  // The count is in samples: three take 3 bytes at 8 bits, leaving this fourth one alone, and all
  // 6 bytes at 16 bits.
  EXPECT_EQ(silence[3], 1);
  generateSilence(silence, 16, 3);
  EXPECT_EQ(silence[5], 0);
}

TEST_F(Mixer, PollingFillsInterleavedOutputFromTheBlocks) {
  writeWav16("quiet.wav", std::vector<int16_t>(1000, 8192));
  useRecordingDevice(0, 100);  // blocks of 128 frames
  ASSERT_EQ(gMix.mixFrames, 128);
  ASSERT_NE(startSfxNonPositional("quiet.wav"), 0u);
  std::vector<int16_t> out(2 * 300, 7);
  // One start pointer per channel, one sample apart; with the step of 4 bytes passed below, the
  // two channels interleave in a single buffer.
  void* outputs[2] = {out.data(), out.data() + 1};
  lockSound();
  pollSfx(outputs, 16, 2, 22050, 300, 4);
  // The 300 frames need three blocks of 128, that is 384 frames, and the 84 left over stay pending
  // for the next poll.
  EXPECT_EQ(gMix.pendingFrames, 3 * 128 - 300);
  std::vector<int16_t> untouched(4, 7);
  void* wrongFormat[2] = {untouched.data(), untouched.data() + 1};
  pollSfx(wrongFormat, 8, 2, 22050, 2, 2);  // not the output format: nothing happens
  unlockSound();
  // The sample is 8192 / 32768 = 0.25, and 0.25 * 32766 = 8191.5 rounds to 8192. Checking all 600
  // values also covers the seams between the blocks.
  for (int i = 0; i < 600; ++i) ASSERT_EQ(out[size_t(i)], int16_t(std::lround(0.25 * 32766))) << i;
  EXPECT_EQ(untouched[0], 7);
}

TEST_F(Mixer, FixedPointSplitsWholeAndFraction) {
  uint32_t whole;
  int32_t fraction;
  splitFixedPoint(2.75, &whole, &fraction);
  EXPECT_EQ(whole, 2u);
  EXPECT_EQ(uint32_t(fraction), 0xC0000000u);
  splitFixedPoint(-0.5, &whole, &fraction);
  // The whole part is rounded down and not towards zero, so the fraction is never negative: -0.5
  // is -1 plus 0.5, and half of 2^32 is 0x80000000.
  EXPECT_EQ(int32_t(whole), -1);
  EXPECT_EQ(uint32_t(fraction), 0x80000000u);
}

}  // namespace
