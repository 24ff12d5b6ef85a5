// The wave devices over SDL audio: under the dummy driver the sound thread
// plays a sound through; under the disk driver the output is written to a
// file (SDL_DISKAUDIOFILE) and the capture read from one
// (SDL_DISKAUDIOFILEIN), so what the player would hear can be measured.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "sound/sfx.h"
#include "sound/sound_internal.h"
#include "sound/sound_output.h"
#include "sound_fixtures.h"

namespace {

constexpr int kRate = 22050;

void pause(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

std::vector<int16_t> sineWave(double hertz, double seconds, double amplitude) {
  std::vector<int16_t> out(size_t(seconds * kRate));
  for (size_t i = 0; i < out.size(); ++i)
    out[i] = int16_t(std::lround(amplitude * 32767.0 * std::sin(2.0 * M_PI * hertz * double(i) / kRate)));
  return out;
}

std::vector<int16_t> whiteNoise(double seconds, double amplitude) {
  std::mt19937 random(1234);
  std::uniform_real_distribution<double> value(-amplitude, amplitude);
  std::vector<int16_t> out(size_t(seconds * kRate));
  for (int16_t& s : out) s = int16_t(std::lround(value(random) * 32767.0));
  return out;
}

class SdlAudio : public SoundTest {
 protected:
  void SetUp() override {
    SoundTest::SetUp();
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    savedDriver = driver ? driver : "dummy";
  }
  void TearDown() override {
    closeSoundDevice();
    closeRecordingDevice();
    plat::declareWaveInFormats(0);
    plat::stopAudioService();
    setenv("SDL_AUDIODRIVER", savedDriver.c_str(), 1);
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_DISKAUDIOFILEIN");
    unsetenv("DUNECREST_DSOUND_SIMULATE");
    enableHwSoundMixing(2);
    forgetSoundDeviceLists();
    SoundTest::TearDown();
  }
  void useDriver(const char* driver) {
    closeSoundDevice();
    closeRecordingDevice();
    plat::stopAudioService();
    setenv("SDL_AUDIODRIVER", driver, 1);
    forgetSoundDeviceLists();
  }
  // Runs play under the disk driver and returns what reached the file:
  // interleaved 16-bit stereo at 22050 Hz.
  // directSound: the first DirectSound device instead of the default one.
  std::vector<int16_t> record(const std::function<void()>& play, bool directSound = false) {
    const std::string file = folder->file("out.raw");
    useDriver("disk");
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    setMaxSwSoundLatency(0.1f);
    if (directSound)
      for (int i = getNumSoundDevices() - 1; i >= 0; --i) {
        SoundDeviceInfo info;
        getSoundDeviceInfo(i, &info);
        if (info.kind == 1) selectSoundDevice(i);
      }
    EXPECT_EQ(openSoundDevice(), 1);
    EXPECT_EQ(startSound(), 1);
    play();
    for (int i = 0; i < 1000 && getNumActiveSfx() > 0; ++i) pause(10);
    // What was mixed before the last sound ended is still in the four
    // buffers (a tenth of a second) and SDL's own (a fortieth): the file is
    // closed once it has grown by three tenths of a second of output,
    // however slowly the driver's thread runs on a busy machine.
    int bits = 16, channels = 2, rate = 44100;
    getSoundOutputMode(&bits, &channels, &rate);
    const uintmax_t tail = uintmax_t(rate) * uintmax_t(channels) * uintmax_t(bits / 8) * 3 / 10;
    const auto fileSize = [&file] {
      std::error_code error;
      const uintmax_t size = std::filesystem::file_size(file, error);
      return error ? uintmax_t(0) : size;
    };
    const uintmax_t mixed = fileSize();
    for (int i = 0; i < 2000 && fileSize() < mixed + tail; ++i) pause(10);
    closeSoundDevice();
    const std::string bytes = folder->read("out.raw");
    std::vector<int16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
      samples[i] = int16_t(uint16_t(uint8_t(bytes[2 * i]) | uint8_t(bytes[2 * i + 1]) << 8));
    return samples;
  }
  std::string savedDriver;
};

// One channel of interleaved stereo, cut to where the sound is.
std::vector<double> channelOf(const std::vector<int16_t>& stereo, int channel) {
  std::vector<double> out;
  for (size_t i = size_t(channel); i < stereo.size(); i += 2) out.push_back(stereo[i] / 32767.0);
  return out;
}

double rms(const std::vector<double>& v) {
  double sum = 0;
  for (double x : v) sum += x * x;
  return v.empty() ? 0 : std::sqrt(sum / double(v.size()));
}

double peak(const std::vector<double>& v) {
  double most = 0;
  for (double x : v) most = std::max(most, std::fabs(x));
  return most;
}

TEST_F(SdlAudio, TheDummyDriverPlaysASoundThrough) {
  useDriver("dummy");
  writeWav16("blip.wav", sineWave(440, 0.05, 0.5));
  ASSERT_GE(getNumSoundDevices(), 1);
  SoundDeviceInfo info;
  getSoundDeviceInfo(0, &info);
  EXPECT_EQ(std::string(info.name).rfind("WavOutWrite: ", 0), 0u) << info.name;
  setMaxSwSoundLatency(0.05f);
  ASSERT_EQ(openSoundDevice(), 1);
  ASSERT_EQ(startSound(), 1);
  const SfxHandle handle = startSfxNonPositional("blip.wav");
  ASSERT_NE(handle, 0u);
  for (int i = 0; i < 200 && isSfxPlaying(handle); ++i) pause(10);
  EXPECT_EQ(isSfxPlaying(handle), 0) << "the sound thread mixed it to its end";
  EXPECT_EQ(closeSoundDevice(), 1);
}

TEST_F(SdlAudio, ANonPositionalToneIsHalfLoudOnBothChannels) {
  writeWav16("tone.wav", sineWave(1000, 0.1, 1.0));
  const std::vector<int16_t> out = record([] {
    pushSfxOptions();
    setNextSfxFlags(kSfxNonPositional);
    setNextSfxVol(0.5f);
    EXPECT_NE(startSfx("tone.wav"), 0u);
    popSfxOptions();
  });
  const std::vector<double> left = channelOf(out, 0), right = channelOf(out, 1);
  EXPECT_NEAR(peak(left), 0.5, 0.01);
  EXPECT_NEAR(peak(right), 0.5, 0.01);
  EXPECT_EQ(left, right);
  size_t first = 0, last = 0;
  for (size_t i = 0; i < left.size(); ++i)
    if (left[i] != 0) {
      if (!first) first = i;
      last = i;
    }
  EXPECT_NEAR(double(last - first), 2205.0, 3.0) << "the whole tenth of a second played once";
}

TEST_F(SdlAudio, NoiseToTheRightIsLouderAndEarlierOnTheRight) {
  writeWav16("noise.wav", whiteNoise(0.2, 0.2));
  const std::vector<int16_t> out = record([] { EXPECT_NE(startSfxAt("noise.wav", 10, 0, 0), 0u); });
  const std::vector<double> left = channelOf(out, 0), right = channelOf(out, 1);
  ASSERT_GT(rms(left), 0.0);
  EXPECT_NEAR(rms(right) / rms(left), (20.0 / 9.5) / (20.0 / 10.5), 0.01);  // 1.105
  // The left channel is the right one 20 frames later.
  int bestLag = -1;
  double best = -1;
  for (int lag = 0; lag <= 40; ++lag) {
    double sum = 0;
    for (size_t t = 0; t + size_t(lag) < left.size(); ++t) sum += right[t] * left[t + size_t(lag)];
    if (sum > best) {
      best = sum;
      bestLag = lag;
    }
  }
  EXPECT_EQ(bestLag, 20);
}

// How long a tone was heard on one channel and at what pitch: the time from
// its first to its last nonzero sample, and its upward zero crossings a
// second. A stretch of silence inside it (the output device ran dry for a
// moment on a busy machine) counts neither as heard time nor as a crossing.
struct HeardTone {
  double seconds = 0, hertz = 0;
};

HeardTone heardTone(const std::vector<double>& channel) {
  constexpr size_t kLongestQuiet = 8;  // more zeros in a row than a sounding tone has
  size_t first = 0, last = 0;
  for (size_t i = 1; i < channel.size(); ++i) {
    if (channel[i] != 0 && !first) first = i;
    if (channel[i] != 0) last = i;
  }
  if (last <= first) return {};
  size_t heard = 0, quiet = 0;
  int crossings = 0;
  double before = channel[first];
  for (size_t i = first; i <= last; ++i) {
    if (channel[i] == 0) {
      ++quiet;
      continue;
    }
    heard += quiet <= kLongestQuiet ? quiet + 1 : 1;
    if (before < 0 && channel[i] > 0 && quiet <= kLongestQuiet) ++crossings;
    quiet = 0;
    before = channel[i];
  }
  const double seconds = double(heard - 1) / kRate;
  return {seconds, crossings / seconds};
}

TEST_F(SdlAudio, AnApproachingToneSoundsHigher) {
  writeWav16("tone.wav", sineWave(1000, 0.2, 0.5));
  const std::vector<int16_t> out = record([] {
    pushSfxOptions();
    setNextSfxVel(0, 0, -558.2f);  // half the speed of sound, straight at the listener
    EXPECT_NE(startSfxAt("tone.wav", 0, 0, 20), 0u);
    popSfxOptions();
  });
  const HeardTone tone = heardTone(channelOf(out, 0));
  ASSERT_GT(tone.seconds, 0.0);
  EXPECT_NEAR(tone.seconds, 0.2 / 1.5, 0.005);
  EXPECT_NEAR(tone.hertz, 1500.0, 20.0);
}

TEST_F(SdlAudio, A16BitStereoToneAt32768HzPlaysAsItsTone) {
  // 2 x 32768 and 4 x 32768 bytes a second share their low 16 bits.
  const int rate = 32768;
  std::vector<int16_t> stereo;
  for (int i = 0; i < rate / 5; ++i) {
    const int16_t v = int16_t(std::lround(0.5 * 32767.0 * std::sin(2.0 * M_PI * 1000.0 * i / rate)));
    stereo.push_back(v);
    stereo.push_back(v);
  }
  writeWav16("wide.wav", stereo, rate, 2);
  const std::vector<int16_t> out = record([] {
    pushSfxOptions();
    setNextSfxFlags(kSfxNonPositional);
    EXPECT_NE(startSfx("wide.wav"), 0u);
    popSfxOptions();
  });
  const std::vector<double> left = channelOf(out, 0);
  const HeardTone tone = heardTone(left);
  EXPECT_NEAR(tone.seconds, 0.2, 0.005);
  EXPECT_NEAR(tone.hertz, 1000.0, 20.0);
  EXPECT_NEAR(peak(left), 0.5, 0.01);
}

TEST_F(SdlAudio, MutingSilencesTheOutput) {
  writeWav16("noise.wav", whiteNoise(0.1, 0.5));
  const std::vector<int16_t> out = record([] {
    EXPECT_NE(startSfxNonPositional("noise.wav"), 0u);
    setSoundMute(1);
    EXPECT_EQ(startSfxNonPositional("noise.wav"), 0u);
    pause(100);
  });
  setSoundMute(0);
  EXPECT_GT(out.size(), 0u);
  EXPECT_EQ(peak(channelOf(out, 0)), 0.0);
  EXPECT_EQ(peak(channelOf(out, 1)), 0.0);
}

TEST_F(SdlAudio, CaptureIsReadFromTheDiskDriversFile) {
  struct SCase {
    const char* what;
    uint32_t declared;  // 0: every format
    int fileRate;
  };
  for (const SCase& c : {SCase{"in the format asked for", 0, 22050}, SCase{"at 44100 Hz, read at 22050 Hz", 0x400, 44100}}) {
    SCOPED_TRACE(c.what);
    const std::string input = folder->file("in.raw");
    std::string bytes;
    for (int i = 0; i < c.fileRate / 2; ++i) {
      const uint16_t v = uint16_t(i * 7);
      bytes.push_back(char(v & 0xFF));
      bytes.push_back(char(v >> 8));
    }
    folder->write("in.raw", bytes);
    useDriver("disk");
    setenv("SDL_DISKAUDIOFILEIN", input.c_str(), 1);
    plat::declareWaveInFormats(c.declared);
    ASSERT_EQ(getNumRecordingDevices(), 1);
    ASSERT_EQ(openRecordingDevice(), 1);
    setRecordingFormat(16, 1, 22050, 1);
    ASSERT_EQ(startRecording(), 1);
    std::vector<int16_t> got;
    std::vector<int16_t> chunk(4096);
    for (int i = 0; i < 300 && got.size() < 2000; ++i) {
      const int n = pollRecording(chunk.data(), int(chunk.size()));
      ASSERT_GE(n, 0);
      got.insert(got.end(), chunk.begin(), chunk.begin() + n);
      pause(10);
    }
    ASSERT_GE(got.size(), 2000u);
    // A buffer holds a twentieth of a second; at twice the rate each
    // delivers every other frame, and a last odd frame is left.
    const size_t perBuffer = size_t(c.fileRate / 20), delivered = perBuffer * 22050 / size_t(c.fileRate);
    const size_t step = size_t(c.fileRate / 22050);
    for (size_t i = 0; i < 2000; ++i) {
      const size_t frame = i / delivered * perBuffer + i % delivered * step;
      ASSERT_EQ(got[i], int16_t(uint16_t(frame * 7))) << i;
    }
    closeRecordingDevice();
  }
}

// The nonzero stretch of a recording, from its first to its last nonzero sample.
std::vector<int16_t> heardPart(const std::vector<int16_t>& stereo) {
  size_t first = stereo.size(), last = 0;
  for (size_t i = 0; i < stereo.size(); ++i)
    if (stereo[i] != 0) {
      first = std::min(first, i);
      last = i;
    }
  if (first > last) return {};
  return std::vector<int16_t>(stereo.begin() + ptrdiff_t(first & ~size_t(1)), stereo.begin() + ptrdiff_t(last + 1));
}

TEST_F(SdlAudio, DirectSoundAtLevelZeroWritesWhatWaveOutWrites) {
  writeWav16("tone.wav", sineWave(700, 0.1, 0.6));
  auto play = [] {
    pushSfxOptions();
    setNextSfxFlags(kSfxNonPositional);
    setNextSfxVol(0.75f);
    EXPECT_NE(startSfx("tone.wav"), 0u);
    popSfxOptions();
  };
  // A driver thread that falls behind on a busy machine plays silence where
  // a buffer was late: the frames of sound are compared, without the silent
  // ones.
  auto soundFrames = [](const std::vector<int16_t>& stereo) {
    std::vector<int16_t> frames;
    for (size_t i = 0; i + 1 < stereo.size(); i += 2)
      if (stereo[i] != 0 || stereo[i + 1] != 0) frames.insert(frames.end(), {stereo[i], stereo[i + 1]});
    return frames;
  };
  const std::vector<int16_t> waveOut = soundFrames(record(play));
  const std::vector<int16_t> directSound = soundFrames(record(play, true));
  EXPECT_EQ(getHwSoundMixingLevel(), 0);
  ASSERT_GT(waveOut.size(), 4000u);
  EXPECT_EQ(directSound, waveOut);
}

TEST_F(SdlAudio, AtLevelTwoASoundToTheRightIsLouderThereAndFadesWithDistance) {
  setenv("DUNECREST_DSOUND_SIMULATE", "hw3d:16", 1);
  writeWav16("noise.wav", whiteNoise(0.2, 0.4));
  int level = -1;
  auto at = [&level](double x) {
    return [x, &level] {
      level = getHwSoundMixingLevel();
      EXPECT_NE(startSfxAt("noise.wav", x, 0, 0), 0u);
    };
  };
  const std::vector<int16_t> far = record(at(100.0));
  EXPECT_EQ(level, 2) << "the simulated hardware 3D driver is the default";
  const std::vector<int16_t> near = record(at(20.0));
  const double farLeft = rms(channelOf(far, 0)), farRight = rms(channelOf(far, 1));
  ASSERT_GT(farLeft, 0.0);
  EXPECT_GT(farRight, farLeft * 1.5) << "louder on the right";
  // The minimum distance is the reference distance (20) times the channel
  // volume (1): a gain of 20 / 100 against 20 / 20, measured over the sound
  // alone (not the silence around it).
  const std::vector<int16_t> farHeard = heardPart(far), nearHeard = heardPart(near);
  EXPECT_NEAR(rms(channelOf(nearHeard, 1)) / rms(channelOf(farHeard, 1)), 5.0, 0.25);
}

// At level 2 the layer shifts the pitch itself, from the speeds in metres
// that the distance factor (feet x 0.3048) gives: a source closing at v feet
// per second sounds 343.3 / (343.3 - 0.3048 v) times higher, 343.3 metres a
// second being DirectSound's speed of sound.
TEST_F(SdlAudio, AtLevelTwoTheDopplerShiftCountsFeet) {
  setenv("DUNECREST_DSOUND_SIMULATE", "hw3d:16", 1);
  writeWav16("tone.wav", sineWave(1000, 0.2, 0.5));
  for (const float closing : {100.0f, 300.0f, 558.0f}) {
    SCOPED_TRACE(closing);
    const std::vector<int16_t> out = record([closing] {
      EXPECT_EQ(getHwSoundMixingLevel(), 2);
      pushSfxOptions();
      setNextSfxVel(0, 0, -closing);
      EXPECT_NE(startSfxAt("tone.wav", 0, 0, 100), 0u);
      popSfxOptions();
    });
    const double shift = 343.3 / (343.3 - 0.3048 * closing);
    const HeardTone tone = heardTone(channelOf(out, 0));
    ASSERT_GT(tone.seconds, 0.0);
    EXPECT_NEAR(tone.hertz, 1000.0 * shift, 1000.0 * shift * 0.02);
    EXPECT_NEAR(tone.seconds, 0.2 / shift, 0.01);
  }
}

}  // namespace
