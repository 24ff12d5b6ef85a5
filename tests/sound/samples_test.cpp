// Samples: the WAV parser, the side files, the cache and its budget,
// streaming and its refill, and the play-position units.
#include "sound/samples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/io/byte_order.h"
#include "mp3_fixtures.h"
#include "sound/mixer.h"
#include "sound/sfx.h"
#include "sound/sound_internal.h"
#include "sound/sound_lock.h"
#include "sound/sound_output.h"
#include "sound_fixtures.h"

namespace {

using ::testing::ExitedWithCode;

// A RIFF file built chunk by chunk.
struct SRiffBuilder {
  CByteWriter bytes;
  // Offset of the RIFF size, which is written as 0 at first and patched by done() once the length
  // is known.
  size_t sizeAt = 0;
  explicit SRiffBuilder(const char* riff = "RIFF", const char* wave = "WAVE") {
    bytes.bytes(riff, 4);
    sizeAt = bytes.data().size();
    bytes.u32(0);
    bytes.bytes(wave, 4);
  }
  SRiffBuilder& chunk(const char* id, const std::vector<uint8_t>& body, bool pad = true) {
    bytes.bytes(id, 4);
    bytes.u32(uint32_t(body.size()));
    bytes.bytes(body.data(), body.size());
    if (pad && (body.size() & 1)) bytes.u8(0);
    return *this;
  }
  // bytesPerSecond is given apart from the other fields so that a test can make them disagree.
  // size cuts or lengthens the chunk together with its size field: 8 keeps the tag, channels and
  // rate and drops the rest.
  SRiffBuilder& format(uint16_t tag, uint16_t channels, uint32_t rate, uint32_t bytesPerSecond, uint32_t size = 16,
                       uint16_t bits = 16) {
    CByteWriter f;
    f.u16(tag);
    f.u16(channels);
    f.u32(rate);
    f.u32(bytesPerSecond);
    f.u16(uint16_t(channels * bits / 8));
    f.u16(bits);
    std::vector<uint8_t> body = f.data();
    body.resize(size);
    return chunk("fmt ", body);
  }
  // claimed replaces the size in the chunk header when it is not 0, so a chunk can promise more
  // than follows: data(10, 4000) writes 10 bytes. No pad byte is added.
  SRiffBuilder& data(size_t bytesOfSound, uint32_t claimed = 0) {
    bytes.bytes("data", 4);
    bytes.u32(claimed ? claimed : uint32_t(bytesOfSound));
    bytes.bytes(std::vector<uint8_t>(bytesOfSound, 0).data(), bytesOfSound);
    return *this;
  }
  // Patches the size to the file's length less the 8 bytes of the tag and the size field, and
  // returns a copy, so the caller can damage it without touching the builder.
  std::vector<uint8_t> done() {
    bytes.patchU32(sizeAt, uint32_t(bytes.data().size() - 8));
    return bytes.data();
  }
};

class Samples : public SoundTest {
 protected:
  SampleInfo infoOf(const char* name) {
    SampleInfo info;
    std::strcpy(info.name, name);
    EXPECT_EQ(getSampleInfo(&info), 1) << name;
    return info;
  }
};

TEST_F(Samples, AMalformedWavIsRefusedWithItsReason) {
  struct SCase {
    const char* text;
    std::vector<uint8_t> file;
  };
  // Each row breaks a different rule of the parser and names the log line expected. 12345 bytes a
  // second, for example, is neither 22050 nor 44100, the two values that 22050 Hz mono can have.
  const SCase cases[] = {
      {"\"RIFF\" ID not found at offset 00000000h", SRiffBuilder("RIFX").format(1, 1, 22050, 44100).data(10).done()},
      {"\"WAVE\" ID not found at offset 00000008h", SRiffBuilder("RIFF", "WAVX").format(1, 1, 22050, 44100).data(10).done()},
      {"\"data\" chunk preceeds \"fmt\" chunk", SRiffBuilder().data(10).format(1, 1, 22050, 44100).done()},
      {"Required \"fmt\" chunk not found", SRiffBuilder().chunk("LIST", {1, 2, 3, 4}).done()},
      {"File contains invalid \"fmt\" chunk", SRiffBuilder().format(1, 1, 22050, 44100, 8).data(10).done()},
      {"Invalid \"fmt\" chunk tag: 0003", SRiffBuilder().format(3, 1, 22050, 88200).data(10).done()},
      {"Invalid number of channels: 3  (must be 1 or 2)", SRiffBuilder().format(1, 3, 22050, 132300).data(12).done()},
      {"Invalid bytes/sec value: 12345 (3039h)", SRiffBuilder().format(1, 1, 22050, 12345).data(10).done()},
      {"No \"data\" chunk found", SRiffBuilder().format(1, 1, 22050, 44100).chunk("LIST", {1, 2}).done()},
      {"\"data\" chunk runs past the end of the file", SRiffBuilder().format(1, 1, 22050, 44100).data(10, 4000).done()},
      {"Invalid sample rate: 0", SRiffBuilder().format(1, 1, 0, 0).data(10).done()},
      {"\"data\" chunk holds no sound", SRiffBuilder().format(1, 1, 22050, 44100).data(0).done()},
  };
  int n = 0;
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string name = "bad" + std::to_string(n++) + ".wav";
    writeSound(name, c.file);
    const std::string log = capturedLog([&] { EXPECT_EQ(loadSample(name.c_str()), 0); });
    EXPECT_NE(log.find(std::string("SOUND: WAV file is invalid: ") + c.text), std::string::npos) << log;
  }
  int used = -1, idle = -1;
  getSampleCacheStats(&used, nullptr, &idle, nullptr, nullptr, nullptr);
  EXPECT_EQ(used + idle, 0) << "nothing refused stays in the cache";
}

// A file that ends inside its header, or holds no bytes at all, is refused
// without a log line; the reason is kept for whoever asks why.
TEST_F(Samples, AWavCutShortIsRefusedWithItsReason) {
  // The whole file is 144 bytes: 12 of RIFF header, 24 of format chunk, 8 of data header and 100
  // of sound. The reason expected below names offset 24h, which is 36, the end of the format
  // chunk.
  std::vector<uint8_t> cut = SRiffBuilder().format(1, 1, 22050, 44100).data(100).done();
  cut.resize(30);  // inside the format chunk: its bits per sample end at 36
  SRiffBuilder chunks;
  chunks.format(1, 1, 22050, 44100);
  for (int i = 0; i < 2000; ++i) chunks.chunk("JUNK", {});
  std::vector<uint8_t> claimsMore = chunks.done();
  // Copied before the size is overwritten. With its true size of 16028 the search stops after the
  // last chunk and reports the missing data chunk; the little-endian bytes set below make
  // 7FFFFFFFh, which sends the search on past the end of the file.
  const std::vector<uint8_t> noData = claimsMore;
  claimsMore[4] = claimsMore[5] = claimsMore[6] = 0xFF;  // a RIFF size far past the end
  claimsMore[7] = 0x7F;
  struct SCase {
    const char* name;
    std::vector<uint8_t> file;
    const char* reason;
    bool logged;
  };
  const SCase cases[] = {
      {"empty.wav", {}, "File is empty", false},
      {"cut.wav", cut, "File ends before offset 00000024h", false},
      // 12 + 24 + 2000 x 8 = 16036: the next chunk's header would end at 16044.
      {"chunks.wav", claimsMore, "File ends before offset 00003EACh", false},
      {"nodata.wav", noData, "No \"data\" chunk found", true},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.name);
    writeSound(c.name, c.file);
    const std::string log = capturedLog([&] { EXPECT_EQ(loadSample(c.name), 0); });
    EXPECT_STREQ(lastWavRefusal(), c.reason);
    if (c.logged)
      EXPECT_NE(log.find(std::string("SOUND: WAV file is invalid: ") + c.reason), std::string::npos) << log;
    else
      EXPECT_EQ(log.find("WAV file is invalid"), std::string::npos) << log;
  }
  // The reason left by the row before must be cleared by a good load, and stay clear when the next
  // file does not exist.
  writeSound("good.wav", SRiffBuilder().format(1, 1, 22050, 44100).data(100).done());
  EXPECT_EQ(loadSample("good.wav"), 1);
  EXPECT_STREQ(lastWavRefusal(), "") << "a file taken leaves no reason behind";
  EXPECT_EQ(loadSample("missing.wav"), 0);
  EXPECT_STREQ(lastWavRefusal(), "") << "a missing file is not a damaged one";
}

TEST_F(Samples, AnOddSizedChunkIsFollowedByItsPadByte) {
  // The LIST body of 3 bytes takes 4 in the file. A parser that skipped 3 would look for the next
  // chunk one byte early and miss the data; 200 bytes of 16-bit mono are 100 frames.
  writeSound("listed.wav", SRiffBuilder().format(1, 1, 22050, 44100).chunk("LIST", {'a', 'b', 'c'}).data(200).done());
  const SampleInfo info = infoOf("listed.wav");
  EXPECT_EQ(info.length, 100);
  EXPECT_EQ(loadSample("listed.wav"), 1);
}

TEST_F(Samples, TheRateIsTheWholeThirtyTwoBitField) {
  // 96000 does not fit in 16 bits; its low half alone would read 30464. 400 bytes at 4 a frame are
  // 100 frames.
  writeSound("hi.wav", SRiffBuilder().format(1, 2, 96000, 384000).data(400).done());
  const SampleInfo info = infoOf("hi.wav");
  EXPECT_EQ(info.rate, 96000);
  EXPECT_EQ(info.bitsPerSample, 16);
  EXPECT_EQ(info.channels, 2);
  EXPECT_EQ(info.length, 100);
  // The format's bits field still says 16 here, the builder's default; the depth comes from 11025
  // bytes a second at 11025 Hz, which is one byte a frame.
  writeSound("byte.wav", SRiffBuilder().format(1, 1, 11025, 11025).data(300).done());
  EXPECT_EQ(infoOf("byte.wav").bitsPerSample, 8) << "bytes per second equal to the rate: 8 bits";
}

TEST_F(Samples, WhereBothDepthsFitTheBytesPerSecondTheFormatsBitsDecide) {
  // At 32768 Hz in stereo, 65536 and 131072 bytes a second share their low 16 bits (0).
  struct SCase {
    uint16_t channels;
    uint32_t rate;
    uint16_t bits;
    int32_t frames;  // of 400 bytes of sound
  };
  // The first two rows are the doubtful pair. The other two give 65536 bytes a second, whose low
  // half of 0 differs from the 32768 that 8 bits would give.
  for (const SCase& c : {SCase{2, 32768, 16, 100}, SCase{2, 32768, 8, 200}, SCase{1, 32768, 16, 200},
                         SCase{2, 16384, 16, 100}}) {
    SCOPED_TRACE(testing::Message() << c.channels << " x " << c.rate << " Hz x " << c.bits << " bits");
    writeSound("depth.wav", SRiffBuilder()
                                .format(1, c.channels, c.rate, c.rate * c.channels * c.bits / 8, 16, c.bits)
                                .data(400)
                                .done());
    // The rows share one file name, so what the cache may hold under it from the row before has to
    // go first.
    unloadSample("depth.wav", 1);
    const SampleInfo info = infoOf("depth.wav");
    EXPECT_EQ(info.bitsPerSample, c.bits);
    EXPECT_EQ(info.length, c.frames);
  }
}

TEST_F(Samples, SideFilesGiveTheDistancesAndTheLoop) {
  struct SCase {
    const char* what;
    const char* sfx;  // null: no side file
    bool klp;
    float refDist, minDist, maxDist;
    bool loops;
  };
  // The three numbers are refDist, minDist and maxDist. Without a value of its own the minimum is
  // a quarter of the reference: 40 gives 10, 8 gives 2. maxVol sets it to the reference divided by
  // maxVol, 30 / 3 = 10, and a minimum given first is kept when refDist follows.
  const SCase cases[] = {
      {"no side file", nullptr, false, 20, 5, 10000, false},
      {"a klp file", nullptr, true, 20, 5, 10000, true},
      {"a reference distance", "refDist = 40\n", false, 40, 10, 10000, false},
      {"comments, blanks and a loop", "// distances\n\n  refDist=8 // near\nmaxDist =   300\n  LOOP  \n", false, 8, 2, 300, true},
      {"a minimum distance first", "minDist = 3\nrefDist = 30\n", false, 30, 3, 10000, false},
      {"a loudest volume", "refDist = 30\nmaxVol = 3\n", false, 30, 10, 10000, false},
  };
  int n = 0;
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string base = "side" + std::to_string(n++);
    writeWav16(base + ".wav", std::vector<int16_t>(50, 0));
    if (c.sfx) writeSoundText(base + ".sfx", c.sfx);
    if (c.klp) writeSoundText(base + ".klp", "1");
    const SampleInfo info = infoOf((base + ".wav").c_str());
    EXPECT_FLOAT_EQ(info.refDist, c.refDist);
    EXPECT_FLOAT_EQ(info.minDist, c.minDist);
    EXPECT_FLOAT_EQ(info.maxDist, c.maxDist);
    EXPECT_EQ(getSampleLoopKind(info), c.loops ? 1 : 0);
    EXPECT_EQ(info.loopEnd[0], 50);
  }
  // The distances are divided by the factor, so 20 becomes 10. It is global and is put back at
  // once for the tests that follow.
  setSoundDistanceFactor(2.0f);
  const SampleInfo scaled = infoOf("side0.wav");
  setSoundDistanceFactor(1.0f);
  EXPECT_FLOAT_EQ(scaled.refDist, 10.0f) << "the defaults are 20, 5 and 10000 feet in world units";
  EXPECT_FLOAT_EQ(scaled.minDist, 2.5f);
  EXPECT_FLOAT_EQ(scaled.maxDist, 5000.0f);
}

TEST_F(Samples, AMalformedSideFileStopsTheProgram) {
  struct SCase {
    const char* sample;
    const char* sfx;
    const char* text;
  };
  const SCase cases[] = {
      {"a.mp3", "refDist = 10\nrefDist = 12\n", "Reference distance specified in a.sfx on line 1, then again on line 2"},
      {"a.mp3", "refDist = 0.05\n", "Reference volume distance 0.05 is too small in a.sfx line 1!"},
      {"a.mp3", "minDist = 1\n\nminDist = 2\n", "Minimum distance specified in a.sfx on line 1, then again on line 3"},
      {"a.mp3", "minDist = 0.01\n", "Reference volume distance 0.01 is too small in a.sfx line 1!"},
      {"a.mp3", "maxVol = 2\n", "a.sfx specified maxVol on line 1 without first specifying reference distance"},
      {"a.mp3", "refDist = 10\nminDist = 1\nmaxVol = 2\n", "Minimum distance specified in a.sfx on line 2, then again on line 3"},
      {"a.mp3", "refDist = 10\nmaxVol = 0.0001\n", "maxVol 0.0001 is too small in a.sfx line 2!"},
      {"a.mp3", "length = 0\n", "Invalid length 0 in a.sfx line 1"},
      {"a.mp3", "wobble = 3\n", "Error parsing a.sfx line 1: wobble = 3"},
      {"a.wav", "length = 100\n", "Length for a.wav already known, then specified again in a.sfx line 1"},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.text);
    writeSoundText("a.sfx", c.sfx);
    SampleInfo info;
    std::strcpy(info.name, c.sample);
    // -1 marks an unknown length, which a side file may give; 100 makes the WAV's length a known
    // one, so the length line clashes with it.
    info.length = std::strcmp(c.sample, "a.wav") == 0 ? 100 : -1;
    // EXPECT_EXIT runs the call in a child process, so the exit leaves this test running. The text
    // is matched as a regular expression against what the child wrote to stderr.
    EXPECT_EXIT(readSampleSideFiles(&info), ExitedWithCode(1), c.text);
  }
  writeSoundText("a.sfx", "length = 4410\nloop\n");
  SampleInfo mp3;
  std::strcpy(mp3.name, "a.mp3");
  mp3.length = -1;
  readSampleSideFiles(&mp3);
  EXPECT_EQ(mp3.length, 4410) << "an MP3's side file gives its length";
  EXPECT_EQ(mp3.loopEnd[0], 4410);
  EXPECT_EQ(mp3.loopTo[0], 0);
}

// Each side-file line is tried against its patterns as a scan reads them:
// text after the value does not matter, a line that gives no value matches
// no pattern and is the Part's parse error.
TEST_F(Samples, SideFileLinesReadAsTheirScansRead) {
  struct SCase {
    const char* what;
    const char* sfx;
    float refDist, minDist, maxDist;
    int length;  // -1: not given
  };
  const SCase cases[] = {
      {"words after the value", "refDist = 40 feet\nmaxDist = 300 at most\n", 40, 10, 300, -1},
      {"no blank before the value", "refDist=8\nminDist=3.5x\n", 8, 3.5f, 10000, -1},
      {"a length with a unit", "length = 4410 frames\n", 20, 5, 10000, 4410},
  };
  int n = 0;
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string base = "scan" + std::to_string(n++);
    writeSoundText(base + ".sfx", c.sfx);
    SampleInfo info;
    std::strcpy(info.name, (base + ".mp3").c_str());
    info.length = -1;
    readSampleSideFiles(&info);
    EXPECT_FLOAT_EQ(info.refDist, c.refDist);
    EXPECT_FLOAT_EQ(info.minDist, c.minDist);
    EXPECT_FLOAT_EQ(info.maxDist, c.maxDist);
    EXPECT_EQ(info.length, c.length);
  }
  // A pattern's name without its value reads nothing: no pattern matches.
  for (const char* line : {"refDist =", "length =", "maxVol = loud"}) {
    SCOPED_TRACE(line);
    writeSoundText("bare.sfx", std::string(line) + "\n");
    SampleInfo info;
    std::strcpy(info.name, "bare.mp3");
    info.length = -1;
    EXPECT_EXIT(readSampleSideFiles(&info), ExitedWithCode(1), std::string("Error parsing bare.sfx line 1: ") + line);
  }
}

TEST_F(Samples, FiveUnusedMegabyteSamplesKeepFour) {
  // Five of these make 5000000 bytes against a budget of 4194304, so the fifth load has to push
  // one out; four leave 194304.
  const std::vector<uint8_t> megabyte = wavFile(8, 1, 22050, std::vector<uint8_t>(1000000, 128));
  for (const char* name : {"m1.wav", "m2.wav", "m3.wav", "m4.wav", "m5.wav"}) {
    writeSound(name, megabyte);
    ASSERT_EQ(loadSample(name), 1) << name;
  }
  int used = 0, idle = 0, idleBytes = 0, free = 0, left = 0;
  getSampleCacheStats(&used, nullptr, &idle, &idleBytes, &free, &left);
  EXPECT_EQ(used, 0);
  EXPECT_EQ(idle, 4);
  EXPECT_EQ(idleBytes, 4000000);
  EXPECT_EQ(free, 60);
  EXPECT_EQ(left, 4194304 - 4000000);
  int kept = 0;
  for (const SfxSample& entry : gSampleCache)
    if (entry.name[0]) {
      ++kept;
      EXPECT_STRNE(entry.name, "m1.wav") << "the oldest went";
    }
  EXPECT_EQ(kept, 4);
}

TEST_F(Samples, AFullCacheRefusesANewSampleUntilAnEntryIsFree) {
  useRecordingDevice();
  std::vector<SfxHandle> handles;
  for (int i = 0; i < kSampleCacheSize; ++i) {
    const std::string name = "s" + std::to_string(i) + ".wav";
    writeWav16(name, std::vector<int16_t>(10, 0));
    // A sound that plays keeps its sample in use, so with one sound for each entry there is none
    // left to evict.
    handles.push_back(startSfxNonPositional(name.c_str()));
    ASSERT_NE(handles.back(), 0u) << name;
  }
  writeWav16("extra.wav", std::vector<int16_t>(10, 0));
  EXPECT_EQ(loadSample("extra.wav"), 0) << "every entry is in use";
  // The slot number is the handle modulo the slot count. The pointer is taken before killSfx, as
  // the slot may let go of its sample then.
  SfxSample* freed = gSfxSlots[handles[40] % kMaxSfxSlots].sample;
  killSfx(handles[40]);
  EXPECT_EQ(loadSample("extra.wav"), 1);
  EXPECT_STREQ(freed->name, "extra.wav") << "the only entry not in use was taken";
  EXPECT_EQ(loadSample("EXTRA.WAV"), 1) << "found again without regard to case";
}

// A device with room for a fixed number of sample buffers.
class CSmallSampleDevice : public CRecordingSoundDevice {
 public:
  int room = 2;
  std::vector<int> live;
  // Returns 0 once room buffers are live, the answer of a full device, and notes the refusal among
  // the recorded calls; otherwise the base class supplies the handle.
  int allocateSample(const SampleInfo* info) override {
    if (int(live.size()) >= room) {
      calls.push_back("refused");
      return 0;
    }
    live.push_back(CRecordingSoundDevice::allocateSample(info));
    return live.back();
  }
  void freeSample(int handle) override {
    calls.push_back("freeSample " + std::to_string(handle));
    live.erase(std::remove(live.begin(), live.end(), handle), live.end());
  }
};

class HwSamples : public Samples {
 protected:
  // The device, its level and the global mixing level are set before startSound, so that sound
  // starts on this device. A test calls this first, before it loads samples.
  void openSmallDevice() {
    small.hwLevel = 1;
    gSoundDevice = &small;
    gHwMixingLevel = 1;
    ASSERT_EQ(startSound(), 1);
  }
  // The base class goes first so that sound shuts down while the device is still set; then the
  // pointer is cleared, before small is destroyed with the test.
  void TearDown() override {
    Samples::TearDown();
    gSoundDevice = nullptr;
    gHwMixingLevel = 0;
  }
  CSmallSampleDevice small;
};

TEST_F(HwSamples, AFullDeviceGivesBackTheBufferOfASampleNothingPlays) {
  openSmallDevice();
  writeWav16("idle.wav", std::vector<int16_t>(10, 0));
  writeWav16("playing.wav", std::vector<int16_t>(10, 0));
  ASSERT_EQ(loadSample("idle.wav"), 1);
  const SfxHandle playing = startSfxNonPositional("playing.wav");
  ASSERT_NE(playing, 0u);
  ASSERT_EQ(small.live.size(), 2u);

  SampleInfo info{};
  std::strcpy(info.name, "made.wav");
  info.bitsPerSample = 16;
  info.channels = 1;
  info.rate = 22050;
  info.length = 100;
  // Both buffers are taken, so this can succeed only if the one of idle.wav is freed. The new
  // buffer belongs to the caller and not to a cache entry, which is why one entry is counted
  // below.
  const int handle = allocateHwSample(info);
  EXPECT_NE(handle, 0) << "the idle sample's buffer makes room";
  EXPECT_EQ(small.count("freeSample"), 1);
  EXPECT_EQ(small.count("allocateSample 100"), 1);
  EXPECT_EQ(isSfxPlaying(playing), 1) << "a sample that plays keeps its buffer";
  int inUse = 0, idle = 0;
  getSampleCacheStats(&inUse, nullptr, &idle, nullptr, nullptr, nullptr);
  EXPECT_EQ(inUse + idle, 1) << "the idle sample left the cache";

  // Now the playing sample and the new buffer fill the device and there is no idle sample to give
  // up, so the call fails with a log line.
  std::string log = capturedLog([&] { EXPECT_EQ(allocateHwSample(info), 0); });
  EXPECT_NE(log.find("SOUND: allocateHwSample - failed"), std::string::npos) << log;
  EXPECT_EQ(isSfxPlaying(playing), 1);
  gSoundDevice = nullptr;
  EXPECT_EQ(allocateHwSample(info), 0) << "no device";
  // Put back so that TearDown shuts the sound down with the device it was started on.
  gSoundDevice = &small;
}

TEST_F(Samples, PlayPositionsConvertBetweenUnits) {
  SampleInfo info;
  std::strcpy(info.name, "x.wav");
  info.rate = 22050;
  info.length = 44100;
  struct SCase {
    double value;
    int from, to;
    double expected;
  };
  // At 22050 Hz the 44100 frames last 2 s, so 1 s is the fraction 0.5 and 1.5 s is frame 33075, or
  // 0.75.
  const SCase cases[] = {
      {22050, kPosFrames, kPosSeconds, 1.0},   {1.0, kPosSeconds, kPosFraction, 0.5},
      {0.25, kPosFraction, kPosFrames, 11025}, {123, kPosFrames, kPosFrames, 123},
      {1.5, kPosSeconds, kPosFrames, 33075},   {33075, kPosFrames, kPosFraction, 0.75},
  };
  for (const SCase& c : cases) EXPECT_DOUBLE_EQ(info.cvtPlaybackPos(c.value, c.from, c.to), c.expected);
  EXPECT_DOUBLE_EQ(wrapPlaybackPos(info, 50000, kPosFrames), 44100) << "a sample that plays once is held to its end";
  EXPECT_DOUBLE_EQ(wrapPlaybackPos(info, -3, kPosSeconds), 0);
  // Setting the loop start turns the one-shot sample into a looping one: frame 50000 then folds to
  // 5900 and is no longer held at 44100.
  info.loopTo[0] = 0;
  EXPECT_DOUBLE_EQ(wrapPlaybackPos(info, 50000, kPosFrames), 50000 - 44100) << "a looping one folds";
  EXPECT_DOUBLE_EQ(getSampleDuration(info), 2.0);

  info.length = -1;
  EXPECT_DOUBLE_EQ(wrapPlaybackPos(info, 700, kPosFrames), 700) << "an unknown length folds nothing";
  EXPECT_EXIT(info.cvtPlaybackPos(0.5, kPosFraction, kPosFrames), ExitedWithCode(1),
              "SampleInfo::cvtPlaybackPos - can't use relative sample position when length of x.wav is not known.");
  EXPECT_EXIT(info.cvtPlaybackPos(1, kPosFrames, 3), ExitedWithCode(1),
              "SampleInfo::cvtPlaybackPos - Invalid input sample pos type");
}

TEST_F(Samples, AStreamStartsFullAndIsRefilledBetweenItsMarks) {
  // 8-bit mono at 11025 Hz, larger than the streaming limit.
  std::vector<uint8_t> sound(2600000);
  // The pattern repeats after 251 bytes, which does not divide the 22050-frame buffer, so a place
  // in the buffer gets another value on the second pass: place 0 holds 0 first, then 22050 % 251 =
  // 213. The checks below tell old from new sound by this.
  for (size_t i = 0; i < sound.size(); ++i) sound[i] = uint8_t(i % 251);
  writeSound("long.wav", wavFile(8, 1, 11025, sound));
  useRecordingDevice();
  const SfxHandle handle = startSfxNonPositional("long.wav");
  ASSERT_NE(handle, 0u);
  SfxSlot& slot = gSfxSlots[handle % kMaxSfxSlots];
  SfxSample& stream = *slot.sample;
  ASSERT_TRUE(stream.isStreamed());
  EXPECT_EQ(stream.allocFrames, 22050);
  EXPECT_EQ(stream.nextLoadDest, 22049) << "two seconds less one frame";
  EXPECT_EQ(stream.decodePos, 22049);

  lockSound();
  slot.bufferPosition = 3000;  // 1.73 s still ahead: nothing to do
  unlockSound();
  pollStreams(0);
  EXPECT_EQ(stream.nextLoadDest, 22049);

  lockSound();
  slot.bufferPosition = 3900;  // 1.65 s ahead: filled to 1.9 s
  unlockSound();
  pollStreams(0);
  // 1.9 s are 20947 frames and 22049 - 3900 = 18149 are still ahead, so 2798 are loaded. decodePos
  // goes on counting in the file, while nextLoadDest wraps: 22049 + 2798 - 22050 = 2797.
  EXPECT_EQ(stream.decodePos, 22049 + 2798);
  EXPECT_EQ(stream.nextLoadDest, 2797);
  // The refill crosses the end of the buffer: its first frame goes to the last place and the
  // others to 0 up to 2796.
  for (int frame : {22049, 0, 2796}) {
    const int fileFrame = frame == 22049 ? 22049 : 22050 + frame;
    EXPECT_EQ(stream.data[frame], uint8_t(fileFrame % 251)) << frame;
  }
  EXPECT_EQ(stream.data[2797], uint8_t(2797 % 251)) << "beyond the refill the first pass is still there";

  killSfx(handle);
  EXPECT_EQ(stream.allocFrames, 0) << "a stream lives as long as its sound";
}

TEST_F(Samples, AStreamedMp3LearnsItsLengthAtItsEnd) {
  const std::string path = folder->file("sound/short.mp3");
  ASSERT_TRUE(mp3test::encode(path, "-m m -b 64", 22050, 0.4, true));
  const int frames = int(mp3test::decodeAll(path).samples.size());
  // Claims far more than the 0.4 s of sound, which is 8820 frames before encoding, so a claim that
  // was kept would show. The file is mono, so the sample count above is a frame count.
  writeSoundText("short.sfx", "length = 200000\n");
  useRecordingDevice();
  const SfxHandle handle = startSfxNonPositional("short.mp3");
  ASSERT_NE(handle, 0u);
  const SfxSample& stream = *gSfxSlots[handle % kMaxSfxSlots].sample;
  EXPECT_EQ(stream.kind, kSampleMp3);
  EXPECT_EQ(stream.length, frames) << "the short decode set the length";
  EXPECT_EQ(stream.loopEnd[0], frames);

  // Without a side file the length is found the same way.
  writeSoundText("short.sfx", "");
  const SfxHandle plain = startSfxNonPositional("short.mp3");
  ASSERT_NE(plain, 0u);
  EXPECT_EQ(gSfxSlots[plain % kMaxSfxSlots].sample->length, frames);

  // Both end once played through.
  lockSound();
  // The blocks cover at least 512 frames past the decoded length, so that both sounds are mixed
  // beyond their end.
  for (int i = 0; i * gMix.mixFrames < frames + 512; ++i) {
    gMix.pendingFrames = 0;
    nextMixingBuffer();
  }
  unlockSound();
  EXPECT_EQ(isSfxPlaying(handle), 0);
  EXPECT_EQ(isSfxPlaying(plain), 0);
}

TEST_F(Samples, UnloadingFreesOnlyWhatNoSoundPlays) {
  writeWav16("one.wav", std::vector<int16_t>(100, 5));
  useRecordingDevice();
  const SfxHandle handle = startSfxNonPositional("one.wav");
  // With 0 a sample that plays is left alone; with 1 its sound is stopped and the entry freed. The
  // second name also differs in case.
  unloadSample("one.wav", 0);
  EXPECT_EQ(isSfxPlaying(handle), 1);
  EXPECT_NE(gSfxSlots[handle % kMaxSfxSlots].sample->allocFrames, 0);
  unloadSample("ONE.wav", 1);
  EXPECT_EQ(isSfxPlaying(handle), 0);
  int used = -1, idle = -1;
  getSampleCacheStats(&used, nullptr, &idle, nullptr, nullptr, nullptr);
  EXPECT_EQ(used + idle, 0);
}

TEST_F(Samples, AnAddedSampleIsPinnedAndFilledThroughItsLock) {
  SampleInfo info;
  std::strcpy(info.name, "made.wav");
  info.bitsPerSample = 16;
  info.channels = 1;
  info.rate = 22050;
  info.length = 64;
  ASSERT_EQ(addSample(&info), 1);
  auto* data = static_cast<int16_t*>(lockSample("made.wav", 0, 64));
  ASSERT_NE(data, nullptr);
  // One lock at a time: a second request gets null until unlockSample, and the samples are written
  // before that call.
  EXPECT_EQ(lockSample("made.wav", 0, 1), nullptr) << "already locked";
  for (int i = 0; i < 64; ++i) data[i] = int16_t(i);
  unlockSample("made.wav");
  const std::string log = capturedLog([] { EXPECT_EQ(lockSample("absent.wav", 0, 1), nullptr); });
  EXPECT_NE(log.find("lockSample(absent.wav) - sample not in the cache"), std::string::npos) << log;
  // With a limit of 0 an idle sample would have to go; the added one counts as used though no
  // sound plays it.
  setSampleMemoryLimits(kDefaultHardwareSampleBytes, 0);
  int used = 0;
  getSampleCacheStats(&used, nullptr, nullptr, nullptr, nullptr, nullptr);
  EXPECT_EQ(used, 1) << "a pinned sample outlasts any budget";
  // A negative start of the region ends the program, unlike the null for a locked or absent
  // sample, so this runs in a child process.
  EXPECT_EXIT(gSampleCache[0].lock(-1, 1), ExitedWithCode(1), "SfxSample::lock - invalid region");
}

}  // namespace
