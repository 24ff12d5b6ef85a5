// The sample sounds and play_sound: the sounds make_sample_sounds writes, and
// a sound played through SDL's disk driver into a file, as the README shows.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_tool.h"
#include "support/temp_dir.h"

namespace {

// Stays all zeros with no samples when readWav rejects the header, so a test that checks the
// channel count or the sample count also catches a file that is not a WAV.
struct SWav {
  int channels = 0, rate = 0, bits = 0;
  std::vector<int16_t> samples;
};

// A WAV as make_sample_sounds writes it: one "fmt " and one "data" chunk.
SWav readWav(const std::string& bytes) {
  // The offsets below are fixed: 12 bytes of RIFF header, 24 of format chunk and 8 of data chunk
  // header put the first sample at byte 44. The data chunk's own size is not read, so everything
  // after byte 44 counts as samples.
  SWav wav;
  // Little-endian. The casts to uint8_t matter where char is signed: a byte such as 0xAC would
  // otherwise widen to a negative number and spoil the upper bits.
  auto u16 = [&](size_t at) { return int(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8); };
  if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 8, "WAVEfmt ") != 0) return wav;
  wav.channels = u16(22);
  // A 32-bit field read as two halves, low half first: 22050 is stored as 22 56 00 00 in hex,
  // giving 0x5622 | 0 << 16.
  wav.rate = u16(24) | u16(26) << 16;
  wav.bits = u16(34);
  // The bound at + 1 drops an odd last byte instead of reading past the end.
  for (size_t at = 44; at + 1 < bytes.size(); at += 2) wav.samples.push_back(int16_t(u16(at)));
  return wav;
}

// Picks every channels-th value starting at which: for L0 R0 L1 R1 and which 1 it returns R0 R1.
// channels must be above 0, or the index never advances; the callers pass 2.
std::vector<int16_t> channel(const std::vector<int16_t>& interleaved, int channels, int which) {
  std::vector<int16_t> out;
  for (size_t i = size_t(which); i < interleaved.size(); i += size_t(channels)) out.push_back(interleaved[i]);
  return out;
}

// Sets an environment variable for the object's lifetime.
class ScopedEnvironment {
 public:
  // The old value is copied before setenv, which may invalidate the pointer getenv returned. Only
  // the pointer to the name is kept, so the name must outlive the object; the tests pass literals.
  ScopedEnvironment(const char* name, const std::string& value) : mName(name) {
    if (const char* old = std::getenv(name)) mOld = old, mHad = true;
    setenv(name, value.c_str(), 1);
  }
  // A variable that was unset is removed again rather than left empty, since programs can tell the
  // two apart.
  ~ScopedEnvironment() {
    if (mHad)
      setenv(mName, mOld.c_str(), 1);
    else
      unsetenv(mName);
  }

 private:
  const char* mName;
  std::string mOld;
  // Separate from mOld because a variable can be set to an empty string, which the destructor must
  // restore as such.
  bool mHad = false;
};

// The sounds are written once for the suite (about 35 MB of music and effects).
class SoundTools : public ::testing::Test {
 protected:
  // GoogleTest calls this before it constructs the first fixture. The outcome is kept in statics
  // for SetUp to report in each test.
  static void SetUpTestSuite() {
    shared = new TempDir;
    const SRun run =
        runTool("make_sample_sounds", "--boat " + quoted(shared->file("boat-engine.wav")) + " " + quoted(shared->path()));
    made = run.exitCode == 0;
    output = run.output;
  }
  static void TearDownTestSuite() {
    delete shared;
    shared = nullptr;
  }
  // Runs before each test body, so if the generator failed, every test stops here with the tool's
  // output instead of failing on absent files.
  void SetUp() override { ASSERT_TRUE(made) << output; }
  static inline TempDir* shared = nullptr;
  static inline bool made = false;
  static inline std::string output;
  // Bound when the fixture is constructed, which is after SetUpTestSuite has created the folder.
  // All tests share it, so a file one test writes is still there for the next unless it is
  // removed.
  TempDir& dir = *shared;
};

TEST_F(SoundTools, TheSampleSoundsAreWavFilesTheMenuMusicLoopsWithoutASeam) {
  for (const char* name : {"ui-09.wav", "ui-1.wav", "ui-2.wav", "ui-3.wav"}) {
    SCOPED_TRACE(name);
    const SWav wav = readWav(dir.read(std::string("sound/") + name));
    // Fatal, because the loop below splits the samples as stereo and takes the first and last of
    // each half.
    ASSERT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.rate, 22050);
    EXPECT_EQ(wav.bits, 16);
    // The vector holds both channels, so three seconds are 22050 * 2 * 3 = 132300 values.
    ASSERT_GT(wav.samples.size(), 22050u * 2 * 3) << "several seconds of music";
    for (int c = 0; c < 2; ++c) {
      const std::vector<int16_t> s = channel(wav.samples, 2, c);
      // From the last frame to the first, the wave moves no more than it does between neighbours.
      int largestStep = 0;
      // The int16_t values are promoted to int before the subtraction, so even a step from -32768
      // to 32767 does not overflow.
      for (size_t i = 1; i < s.size(); ++i) largestStep = std::max(largestStep, std::abs(s[i] - s[i - 1]));
      // Stricter than the limit for the mono loops in the next test: with a largest step of 400,
      // the seam may move by 104 at most. The added 4 leaves a margin when the steps are tiny.
      EXPECT_LE(std::abs(s.front() - s.back()), largestStep / 4 + 4);
    }
  }
  const SWav tone = readWav(dir.read("sound/tone.wav"));
  ASSERT_EQ(tone.channels, 1);
  int crossings = 0, peak = 0;
  for (size_t i = 1; i < tone.samples.size(); ++i) {
    // Only rising crossings count, one per cycle, so crossings times rate over samples is the
    // frequency: 1000 crossings in 22050 samples give 1000 Hz. A cycle cut off at either end costs
    // at most one crossing, which the tolerance of 2 absorbs for a tone of a second or more.
    if (tone.samples[i - 1] < 0 && tone.samples[i] >= 0) ++crossings;
    peak = std::max(peak, std::abs(int(tone.samples[i])));
  }
  EXPECT_NEAR(crossings * 22050.0 / double(tone.samples.size()), 1000.0, 2.0) << "1 kHz";
  EXPECT_NEAR(peak, 16384, 200) << "at half of full scale";
  const SWav noise = readWav(dir.read("sound/noise.wav"));
  ASSERT_EQ(noise.channels, 1);
  EXPECT_EQ(noise.samples.size(), 22050u);
}

TEST_F(SoundTools, TheRaceMusicStreamsAndTheEngineBanksLoopWithoutASeam) {
  // The loudest sample as a share of full scale, near 0 for silence and 1 for a full-scale wave. A
  // file readWav rejects gives 0.
  auto peakOf = [](const SWav& wav) {
    int most = 0;
    for (const int16_t s : wav.samples) most = std::max(most, std::abs(int(s)));
    return most / 32767.0;
  };
  // The yardstick for the tracks below: a menu peak of 0.5 calls for track peaks of about 0.25, as
  // 2.0 * 0.25 matches it within 0.01.
  const double menuPeak = peakOf(readWav(dir.read("sound/ui-1.wav")));
  for (int track = 1; track <= 12; ++track) {
    SCOPED_TRACE(track);
    const std::string bytes = dir.read("sound/track" + std::to_string(track) + ".wav");
    EXPECT_GT(bytes.size(), 2560000u) << "long enough to be streamed";
    // The race plays its music at volume 2.0, the menus theirs at 1.0: both reach the same level.
    EXPECT_NEAR(2.0 * peakOf(readWav(bytes)), menuPeak, 0.01);
  }
  EXPECT_LE(menuPeak, 0.501) << "room for the race's sounds";
  for (const char* name : {"vortec_idle_loop02.wav", "eng_stock3.wav", "eng_sports4.wav", "eng_high2.wav", "skid_01.wav",
                           "water-cont.wav", "horn1.wav", "rain4.wav", "crowd.wav"}) {
    SCOPED_TRACE(name);
    const SWav wav = readWav(dir.read(std::string("sound/") + name));
    ASSERT_EQ(wav.channels, 1);
    // At least one second, and fatal because front() and back() need a sample to exist.
    ASSERT_GE(wav.samples.size(), 22050u);
    const std::vector<int16_t>& s = wav.samples;
    int largestStep = 0;
    for (size_t i = 1; i < s.size(); ++i) largestStep = std::max(largestStep, std::abs(s[i] - s[i - 1]));
    // The frame after the last is the first: the step across the seam is one a neighbour could make.
    EXPECT_LE(std::abs(s.front() - s.back()), largestStep + 4);
  }
  // One-shot sounds, so there is no seam to measure; an unreadable header also leaves the samples
  // empty and fails here.
  for (const char* name : {"shut-off.wav", "check3.wav", "2ndgear.wav", "abmetal.wav", "stump.wav", "thundr9b.wav",
                           "cash1.wav", "chkclick.wav", "barrel.wav", "suspension_03_1.wav"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(readWav(dir.read(std::string("sound/") + name)).samples.empty());
  }
}

// The 16-bit samples of a raw recording.
std::vector<int16_t> rawSamples(const std::string& bytes) {
  // Unlike a WAV, the recording has no header, so samples start at byte 0.
  std::vector<int16_t> samples;
  for (size_t at = 0; at + 1 < bytes.size(); at += 2)
    samples.push_back(int16_t(uint8_t(bytes[at]) | uint8_t(bytes[at + 1]) << 8));
  return samples;
}

TEST_F(SoundTools, EverySoundTheGameAsksForIsThere) {
  struct SGroup {
    // Goes into the failure trace, so a failed check tells which part of the game needs the sound.
    // A name may stand in several groups, as ui-09.wav does.
    const char* who;
    std::vector<const char*> names;
  };
  const SGroup groups[] = {
      {"the front end's menu music and select sound",
       {"ui-09.wav", "ui-1.wav", "ui-2.wav", "ui-3.wav", "burst.wav"}},
      {"the sound options' music tracks",
       {"ui-02.wav", "ui-03.wav", "ui-04.wav", "ui-05.wav", "ui-06.wav", "ui-07.wav", "ui-09.wav", "ui-10.wav"}},
      {"the multiplayer front end's music", {"ui-04.wav"}},
      {"the race's preload",
       {"skid_01.wav", "skid-c1.wav", "spindir2.wav", "horn1.wav", "suspension_03_1.wav", "water-cont.wav",
        "water_splash_01.wav", "check3.wav", "bridge1b.wav", "2ndgear.wav", "3rdgear.wav", "decay-tree.wav",
        "stump.wav", "foliage2.wav", "foliage3.wav", "roll2.wav", "shut-off.wav", "fw-horn.wav", "bird1.wav",
        "abmetal.wav", "ground_low.wav", "ground_low5.wav", "roc_undercar05.wav", "twig2.wav", "rock1b.wav",
        "ground_snow2.wav", "ground_grass.wav", "ground_chassis2.wav", "wench-load.wav", "wench-pull-out.wav",
        "wench-lock1.wav", "cable-break.wav", "cash1.wav"}},
      {"the engine banks", {"vortec_idle_loop02.wav", "eng_stock3.wav", "eng_sports4.wav", "eng_high2.wav"}},
      {"the impact sounds chosen by location", {"owmetal.wav", "hit-rockwall2.wav", "hit-boulder2.wav"}},
      {"the weather, the stadium and the debug keys", {"rain4.wav", "thundr9b.wav", "crowd.wav", "chkclick.wav"}},
  };
  for (const SGroup& group : groups)
    for (const char* name : group.names) {
      SCOPED_TRACE(std::string(group.who) + ": " + name);
      const SWav wav = readWav(dir.read(std::string("sound/") + name));
      EXPECT_GT(wav.samples.size(), 0u);
      EXPECT_EQ(wav.rate, 22050);
    }
  // Only their presence is checked here; the race music test reads their contents.
  for (int track = 1; track <= 12; ++track)
    EXPECT_TRUE(std::filesystem::exists(dir.file("sound/track" + std::to_string(track) + ".wav"))) << track;
}

TEST_F(SoundTools, PlaySoundWritesNoiseToTheRightLouderAndEarlierThere) {
  dir.write("system/stone.ini", "[Sound]\nMaxSwLatency=0.05\n");
  const std::string out = dir.file("out.raw");
  // Set before runTool so that the tool inherits both variables, and restored when the test ends.
  ScopedEnvironment driver("SDL_AUDIODRIVER", "disk");
  ScopedEnvironment file("SDL_DISKAUDIOFILE", out);
  const SRun run = runTool("play_sound", quoted(dir.path()) + " noise.wav --pos 10,0,0 --seconds 0.3");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find("play_sound: noise.wav (22050 Hz, 16-bit, 1 channel) on WavOutWrite: "), std::string::npos)
      << run.output;
  const std::vector<int16_t> stereo = rawSamples(dir.read("out.raw"));
  const std::vector<int16_t> left = channel(stereo, 2, 0), right = channel(stereo, 2, 1);
  // Sums of squares, in double because two full-scale samples squared already exceed a 32-bit int.
  double sumLeft = 0, sumRight = 0;
  for (size_t i = 0; i < left.size(); ++i) {
    sumLeft += double(left[i]) * left[i];
    sumRight += double(right[i]) * right[i];
  }
  // Also protects the division below from a silent left channel.
  ASSERT_GT(sumLeft, 0.0) << "something was played";
  // The root of the energy ratio is the ratio of amplitudes: the right channel must be about 10.5%
  // stronger than the left.
  EXPECT_NEAR(std::sqrt(sumRight / sumLeft), 1.105, 0.01);
  // Counts the zeros before each channel's first sound; the lengths bound the search if a channel
  // is silent.
  size_t firstLeft = 0, firstRight = 0;
  while (firstLeft < left.size() && left[firstLeft] == 0) ++firstLeft;
  while (firstRight < right.size() && right[firstRight] == 0) ++firstRight;
  // Silence common to both channels cancels out: 120 zeros on the left and 100 on the right give
  // 20. Were the right later, the unsigned difference would wrap to a huge value and fail too.
  EXPECT_EQ(firstLeft - firstRight, 20u) << "the left ear hears it 20 frames later";
}

TEST_F(SoundTools, PlaySoundWritesARelativeRecordingWhereItWasStarted) {
  dir.write("system/stone.ini", "[Sound]\nMaxSwLatency=0.05\n");
  TempDir started;
  // Declared after the temporary folder, so it is destroyed before it.
  ScopedCurrentFolder here(started.path());
  ScopedEnvironment driver("SDL_AUDIODRIVER", "disk");
  ScopedEnvironment file("SDL_DISKAUDIOFILE", "relative.raw");
  const SRun run = runTool("play_sound", quoted(dir.path()) + " tone.wav --seconds 0.2");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  EXPECT_FALSE(std::filesystem::exists(dir.file("relative.raw"))) << "not in the game folder";
  ASSERT_TRUE(std::filesystem::exists(started.file("relative.raw")));
  int loudest = 0;
  for (const int16_t s : rawSamples(started.read("relative.raw"))) loudest = std::max(loudest, std::abs(int(s)));
  // About half the tone's own peak of 16384, which leaves room for some loss in playback but not
  // for silence or faint noise.
  EXPECT_GT(loudest, 8000) << "the tone was recorded";
}

TEST_F(SoundTools, PlaySoundRefusesWhatItCannotPlay) {
  // SDL's dummy driver needs no sound hardware, so the failures below come from the files and
  // arguments.
  ScopedEnvironment driver("SDL_AUDIODRIVER", "dummy");
  // The explicit length of 12 keeps the zero bytes; without it the string would end after the
  // first five characters.
  dir.write("sound/damaged.wav", std::string("RIFF\x24\0\0\0WAVX", 12) + std::string(36, '\0'));
  // Empty; cut at 30 bytes, inside the format chunk; 2,000 empty chunks and
  // no "data" where the RIFF size promises more.
  dir.write("sound/empty.wav", "");
  // A valid 24-byte chunk: 16 bytes of content for PCM, 1 channel, 22050 Hz, 44100 bytes a second,
  // 2 bytes a frame and 16 bits. The files built from it are therefore faulty only in what follows
  // or in where they are cut.
  const std::string format = std::string("fmt \x10\0\0\0\x01\0\x01\0\x22\x56\0\0\x44\xAC\0\0\x02\0\x10\0", 24);
  dir.write("sound/cut.wav", (std::string("RIFF\x24\0\0\0WAVE", 12) + format).substr(0, 30));
  std::string chunks = std::string("RIFF\xFF\xFF\xFF\x7FWAVE", 12) + format;
  // The file ends at 12 + 24 + 2000 * 8 = 16036 bytes, 3EA4h. One more 8-byte chunk header would
  // reach 3EACh, the offset in the expected message.
  for (int i = 0; i < 2000; ++i) chunks += std::string("JUNK\0\0\0\0", 8);
  dir.write("sound/chunks.wav", chunks);
  struct SCase {
    const char* arguments;
    const char* message;
  };
  // Each argument string starts with a space because it is appended directly to the quoted folder.
  const SCase cases[] = {
      {" missing.wav", "play_sound: cannot play missing.wav (is it in the \"sound\" folder?)"},
      {" damaged.wav",
       "play_sound: cannot play damaged.wav: the file is damaged (\"WAVE\" ID not found at offset 00000008h)"},
      {" empty.wav", "play_sound: cannot play empty.wav: the file is damaged (File is empty)"},
      {" cut.wav", "play_sound: cannot play cut.wav: the file is damaged (File ends before offset 00000024h)"},
      {" chunks.wav", "play_sound: cannot play chunks.wav: the file is damaged (File ends before offset 00003EACh)"},
      {" noise.wav --pos 1,2", "play_sound: --pos needs three numbers: x,y,z"},
      {" noise.wav --volume loud", "play_sound: --volume needs a number of 0 or more"},
      {" noise.wav --seconds 0", "play_sound: --seconds needs a time above 0"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.arguments);
    const SRun run = runTool("play_sound", quoted(dir.path()) + c.arguments);
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
  }
  // The folder is shared by the suite, so the broken files must not stay for other tests.
  for (const char* name : {"damaged.wav", "empty.wav", "cut.wav", "chunks.wav"})
    std::filesystem::remove(dir.file(std::string("sound/") + name));
}

TEST_F(SoundTools, TheBoatsEngineIsATwoSecondLoopForLame) {
  const SWav engine = readWav(dir.read("boat-engine.wav"));
  ASSERT_EQ(engine.channels, 1);
  // Two seconds exactly; being fatal, it also guarantees that front() and back() exist.
  ASSERT_EQ(engine.samples.size(), 2u * 22050u);
  int largestStep = 0;
  for (size_t i = 1; i < engine.samples.size(); ++i)
    largestStep = std::max(largestStep, std::abs(engine.samples[i] - engine.samples[i - 1]));
  EXPECT_LE(std::abs(engine.samples.front() - engine.samples.back()), largestStep + 4) << "no seam";
  EXPECT_FALSE(std::filesystem::exists(dir.file("sound/boat-engine.wav"))) << "the source stays out of the install";
}

}  // namespace
