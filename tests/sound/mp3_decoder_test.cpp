/*
 * Checks the MP3 decoder at three levels: reading, seeking and counting over files, single frames
 * and header faults, and the synthesis step on hand-made input. Expected samples come mostly from
 * decoding a file once from start to end, and the accuracy tests compare that decode with
 * libmpg123's. Damaged or extended files are made by editing the bytes of fixture files at the
 * frame offsets that mp3test::frames reports. The synthesis threshold, the fault hook and gPod are
 * shared by the whole program, so a test that changes one puts it back for the tests that follow.
 * Faults that end the program are checked in child processes.
 */
#include "sound/mp3_decoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/files/file_layer.h"
#include "foundation/files/pod_manager.h"
#include "foundation/files/pod_writer.h"
#include "foundation/system/text_format.h"
#include "mp3_fixtures.h"
#include "sound/mp3_decoder_internal.h"
#include "support/temp_dir.h"

using mp3test::fixturePath;
using mp3test::SReference;
using ::testing::ExitedWithCode;

namespace {

// A decoder over a file by path (the sample cache hands prepare a stream the same way).
class CTestDecoder : public CMP3Decoder {
 public:
  // Measures the file by seeking to its end, then rewinds so that prepare starts at the first
  // byte. The checks are EXPECT because googletest's ASSERT macros cannot be used in a
  // constructor. If the file does not open, the object is left unprepared and the test carries on
  // with a recorded failure.
  explicit CTestDecoder(const std::string& path) {
    FILE* f = std::fopen(path.c_str(), "rb");
    EXPECT_NE(f, nullptr) << path;
    if (!f) return;
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    EXPECT_EQ(prepare(f, int(size)), 1) << path;
  }
  // Counts in frames of one sample per channel, so 1000 frames of stereo are 2000 values. The
  // result is cut to what read delivered, which makes an empty vector the sign of the end of the
  // stream.
  std::vector<int16_t> readFrames(int frames) {
    std::vector<int16_t> out(size_t(frames) * size_t(channels));
    const int n = read(out.data(), frames);
    out.resize(size_t(n) * size_t(channels));
    return out;
  }
};

// The threshold of the synthesis for one test.
class ScopedThreshold {
 public:
  // The old threshold is saved in the initializer list, before the body replaces it; the
  // destructor puts it back even when an ASSERT leaves the test early.
  explicit ScopedThreshold(float threshold) : mSaved(mp3SynthesisThreshold()) {
    setMP3SynthesisThreshold(threshold);
  }
  ~ScopedThreshold() { setMP3SynthesisThreshold(mSaved); }

 private:
  float mSaved;
};

// Both from and count are in interleaved samples, not frames. A range that runs past the end is
// shortened and one that starts past it is empty, matching what readFrames gives near the end of a
// stream.
std::vector<int16_t> slice(const std::vector<int16_t>& all, size_t from, size_t count) {
  if (from >= all.size()) return {};
  return std::vector<int16_t>(all.begin() + long(from), all.begin() + long(std::min(all.size(), from + count)));
}

// ---------------------------------------------------------------- reading and seeking

TEST(MP3Decoder, ReadKeepsTheRestOfTheLastFramePending) {
  const std::string path = fixturePath("music_js128.mp3");
  const std::vector<int16_t> whole = mp3test::decodeAll(path).samples;
  CTestDecoder decoder(path);
  ASSERT_EQ(decoder.rate, 44100);
  ASSERT_EQ(decoder.channels, 2);

  // One MPEG-1 frame decodes to 1152 frames, so reading 1000 leaves 1152 - 1000 = 152 in the
  // output buffer. The pending pointer then stands 1000 x 2 channels = 2000 samples in.
  const std::vector<int16_t> first = decoder.readFrames(1000);
  EXPECT_EQ(first.size(), 2000u);
  EXPECT_EQ(decoder.pendingFrames, 152);
  EXPECT_EQ(decoder.pendingPointer, decoder.outputBuffer + 2000);
  // The next read gives those 152 and 848 frames of the next MPEG frame.
  const std::vector<int16_t> second = decoder.readFrames(1000);
  EXPECT_EQ(second.size(), 2000u);
  // 152 pending frames and 848 new ones make up the 1000, leaving 304 of the second MPEG frame.
  EXPECT_EQ(decoder.pendingFrames, 1152 - 848);
  EXPECT_EQ(first, slice(whole, 0, 2000));
  EXPECT_EQ(second, slice(whole, 2000, 2000));
}

TEST(MP3Decoder, SeekParsesFramesAndDecodesOnlyTheLastTwoBeforeTheTarget) {
  CTestDecoder decoder(fixturePath("music_js128.mp3"));
  // The target lies in the third MPEG frame: 3000 - 2 x 1152 = 696 frames into it, with 1152 - 696
  // = 456 left to read. The frame before it is decoded as well, because the output of a frame
  // depends on state left by its predecessor.
  ASSERT_EQ(decoder.seek(3000), 1);
  // 3000 - 1152 = 1848 < 2304: one frame parsed; two decoded, 696 frames
  // into the third... of which 456 remain.
  EXPECT_EQ(decoder.pendingFrames, 456);
  EXPECT_EQ(decoder.pendingPointer, decoder.outputBuffer + 2 * 696);
  // Two frames of two granules ran 72 synthesis slots from offset 64.
  EXPECT_EQ(decoder.ringOffset[0], ((64 - 72 * 64) % 1024 + 1024) % 1024);
  // Two frames of two granules with 18 slots each make 72 slots, each moving the offset down by
  // 64. 64 - 4608 = -4544 has the remainder -448 in C++, which keeps the sign, so 1024 is added
  // and the expected offset is 576. Both channels must stay in step.
  EXPECT_EQ(decoder.ringOffset[1], decoder.ringOffset[0]);

  // Going back to the start also resets the synthesis state: nothing is pending and the ring
  // offset is 64 again, as before the first slot.
  EXPECT_EQ(decoder.seek(0), 1);
  EXPECT_EQ(decoder.pendingFrames, 0);
  EXPECT_EQ(decoder.ringOffset[0], 64);
}

TEST(MP3Decoder, SeekingPastTheEndGivesZeroAndNothingToRead) {
  CTestDecoder decoder(fixturePath("sweep_mono.mp3"));
  // The end itself is a valid target that returns 1 with nothing left to read; one frame further
  // returns 0. The successful seek to total also shows that a failed seek does not spoil the
  // decoder for later ones.
  const int total = decoder.countFrames();
  EXPECT_EQ(decoder.seek(total + 1), 0);
  EXPECT_TRUE(decoder.readFrames(100).empty());
  EXPECT_EQ(decoder.seek(100000), 0);
  EXPECT_EQ(decoder.seek(total), 1);
  EXPECT_TRUE(decoder.readFrames(100).empty());
}

TEST(MP3Decoder, SeekingIsExactToTheSample) {
  for (const char* name : {"music_js128.mp3", "music_22js.mp3", "sweep_16mono.mp3"}) {
    SCOPED_TRACE(name);
    const std::string path = fixturePath(name);
    const std::vector<int16_t> whole = mp3test::decodeAll(path).samples;
    CTestDecoder decoder(path);
    const int channels = decoder.channels;
    const int total = int(whole.size()) / channels;
    ASSERT_EQ(decoder.countFrames(), total);
    // The targets sit on both sides of frame edges: 1151/1152 and 2303/2304 are edges for frames
    // of 1152 and of 576 alike. One decoder serves the whole list, so the last step can also go
    // backwards, from 100000 to total - 1.
    for (int target : {0, 1, 575, 1151, 1152, 2303, 2304, 3000, 100000, total - 1}) {
      SCOPED_TRACE(target);
      // This holds only while no listed target equals total, since seeking exactly to the end
      // returns 1 too.
      const int expected = target < total ? 1 : 0;
      ASSERT_EQ(decoder.seek(target), expected);
      const std::vector<int16_t> got = decoder.readFrames(3000);
      // Comparing with the uninterrupted decode shows that the few frames decoded before the
      // target rebuild enough history for identical samples. For total - 1 the slice holds a
      // single frame, and for a target past the end it is empty.
      EXPECT_EQ(got, slice(whole, size_t(target) * size_t(channels), 3000 * size_t(channels)));
    }
  }
}

// ---------------------------------------------------------------- frames

TEST(MP3Decoder, FramesGiveTheirLayerIIIFrameCounts) {
  struct SCase {
    const char* name;
    int frames;
    int channels;
  };
  for (const SCase& c : {SCase{"sweep_js128.mp3", 1152, 2}, SCase{"sweep_mono.mp3", 1152, 1},
                         SCase{"sweep_22js.mp3", 576, 2}, SCase{"sweep_16mono.mp3", 576, 1}}) {
    SCOPED_TRACE(c.name);
    CTestDecoder decoder(fixturePath(c.name));
    EXPECT_EQ(decoder.channels, c.channels);
    // The buffer is filled with a marker value so that a write beyond frames x channels shows up:
    // a mono MPEG-1 frame may touch only the first 1152 entries.
    std::vector<int16_t> out(kMP3OutputSamples, 0x5555);
    EXPECT_EQ(decoder.decodeFrame(out.data()), c.frames);
    // Exactly frames x channels samples were written.
    for (size_t i = size_t(c.frames * c.channels); i < out.size(); ++i) ASSERT_EQ(out[i], 0x5555) << i;
    // Without an output buffer the frame is consumed all the same and the same count is returned.
    EXPECT_EQ(decoder.decodeFrame(nullptr), c.frames);
  }
}

TEST(MP3Decoder, EachFrameIsReadToItsLastBitAndCountedFromItsHeaders) {
  // The frame list from the fixtures serves as an independent measure: after each decodeFrame the
  // bit position must be exactly the end of that frame, 8 x (offset + length), even though no
  // samples are asked for.
  for (const mp3test::SEncoding& e : mp3test::encodings()) {
    SCOPED_TRACE(e.name);
    const std::string path = fixturePath(e.name);
    const std::vector<mp3test::SFrame> frames = mp3test::frames(mp3test::readFile(path));
    ASSERT_FALSE(frames.empty());
    CTestDecoder decoder(path);
    for (const mp3test::SFrame& frame : frames) {
      ASSERT_EQ(decoder.decodeFrame(nullptr), frame.mpeg1 ? 1152 : 576);
      ASSERT_EQ(decoder.bitStream.bitsRead, int64_t(frame.offset + frame.length) * 8);
    }
    EXPECT_EQ(decoder.decodeFrame(nullptr), 0);
    // The count is taken after the stream has been read to its end and must still cover the whole
    // file, so it cannot depend on the current position.
    EXPECT_EQ(decoder.countFrames(), int(frames.size()) * (e.mpeg1 ? 1152 : 576));
  }
  // 128 kbit/s at 44.1 kHz: trunc(1152 / 44.1 x 128 / 8) = 417 bytes without padding.
  const std::vector<mp3test::SFrame> frames = mp3test::frames(mp3test::readFile(fixturePath("sweep_js128.mp3")));
  // Guards against a loop that checks nothing: if every frame were padded, the length of 417 would
  // never be compared.
  bool sawUnpadded = false;
  for (const mp3test::SFrame& frame : frames)
    if (!frame.padding) {
      EXPECT_EQ(frame.length, 417u);
      sawUnpadded = true;
    }
  EXPECT_TRUE(sawUnpadded);
}

TEST(MP3Decoder, GarbageBetweenFramesChangesNothing) {
  const std::string path = fixturePath("music_22js.mp3");
  const std::vector<uint8_t> file = mp3test::readFile(path);
  std::vector<uint8_t> dirty;
  uint32_t seed = 7;
  for (const mp3test::SFrame& frame : mp3test::frames(file)) {
    // Bytes that never start a sync word, some of them 0xFF.
    for (int i = 0; i < 5; ++i) {
      // A generator with a fixed seed gives the same filler bytes on each run, so a failure can be
      // repeated.
      seed = seed * 1103515245u + 12345u;
      dirty.push_back(uint8_t((seed >> 16) & 0x7F));
    }
    // A lone 0xFF makes the decoder look for a sync word and give up. The 0x00 after it is needed:
    // next to the 0xFF that opens the frame it would form FF FF, which is itself a valid start of
    // a header.
    dirty.push_back(0xFF);
    dirty.push_back(0x00);
    dirty.insert(dirty.end(), file.begin() + long(frame.offset), file.begin() + long(frame.offset + frame.length));
  }
  const std::string dirtyPath = mp3test::fixtureFolder() + "/dirty.mp3";
  mp3test::writeFile(dirtyPath, dirty);
  EXPECT_EQ(mp3test::decodeAll(dirtyPath).samples, mp3test::decodeAll(path).samples);
}

TEST(MP3Decoder, AFileEndingInsideAFrameGivesTheFramesBeforeIt) {
  const std::string path = fixturePath("music_js128.mp3");
  const std::vector<uint8_t> file = mp3test::readFile(path);
  const std::vector<mp3test::SFrame> frames = mp3test::frames(file);
  const std::vector<int16_t> whole = mp3test::decodeAll(path).samples;
  // Frame 10 is the one cut below, so the file needs more frames than that.
  ASSERT_GT(frames.size(), 12u);
  struct SCut {
    const char* what;
    size_t at;
    size_t frames;
  };
  // The offsets count from the start of frame 10: a stereo MPEG-1 frame has 4 header bytes and
  // then 32 bytes of side information, so +2 is in the header, +9 in the side information and +200
  // in the main data. Each cut must give the same ten whole frames.
  for (const SCut& cut : {SCut{"in the main data", frames[10].offset + 200, 10},
                          SCut{"in the side information", frames[10].offset + 9, 10},
                          SCut{"in the header", frames[10].offset + 2, 10},
                          SCut{"at a frame's end", frames[10].offset, 10}}) {
    SCOPED_TRACE(cut.what);
    const std::string cutPath = mp3test::fixtureFolder() + "/cut.mp3";
    mp3test::writeFile(cutPath, std::vector<uint8_t>(file.begin(), file.begin() + long(cut.at)));
    EXPECT_EQ(mp3test::decodeAll(cutPath).samples, slice(whole, 0, cut.frames * 1152 * 2));
  }
}

TEST(MP3Decoder, AnID3TagBeforeTheFirstFrameIsSkipped) {
  const std::string path = fixturePath("sweep_js128.mp3");
  const std::vector<uint8_t> file = mp3test::readFile(path);
  // A tag whose "picture" holds bytes that look like frame headers.
  std::vector<uint8_t> body;
  // Each round adds a 0xFF followed by a byte with its top three bits set, the pattern of a sync
  // word. A decoder that searched the tag instead of skipping it by its size would stop at these.
  for (int i = 0; i < 300; ++i) {
    body.push_back(0xFF);
    body.push_back(uint8_t(0xE0 | (i & 0x1F)));
    body.push_back(uint8_t(i * 37));
  }
  // The tag stores its size with 7 bits per byte and without the ten header bytes. The body has
  // 900 bytes: 900 >> 7 = 7 and 900 & 0x7F = 4, and 7 x 128 + 4 = 900. With only two size bytes
  // filled in, the body must stay below 16384 bytes.
  const uint8_t header[10] = {'I', 'D', '3', 4, 0, 0, 0, 0, uint8_t(body.size() >> 7), uint8_t(body.size() & 0x7F)};
  std::vector<uint8_t> tagged;
  tagged.reserve(sizeof header + body.size() + file.size());
  tagged.insert(tagged.end(), header, header + sizeof header);
  tagged.insert(tagged.end(), body.begin(), body.end());
  tagged.insert(tagged.end(), file.begin(), file.end());
  const std::string taggedPath = mp3test::fixtureFolder() + "/tagged.mp3";
  mp3test::writeFile(taggedPath, tagged);
  EXPECT_EQ(mp3test::decodeAll(taggedPath).samples, mp3test::decodeAll(path).samples);
}

// Bytes that look like a frame header of the reserved sampling frequency:
// sync, MPEG-1 Layer III without check word, bitrate index 9, index 3.
const uint8_t kFalseHeader[4] = {0xFF, 0xFB, 0x9C, 0x44};

// Bytes that look like the header of a whole frame of 96 bytes: MPEG-1
// Layer III, 32 kbit/s, 48 kHz, single channel.
const uint8_t kSmallFrameHeader[4] = {0xFF, 0xFB, 0x14, 0xC4};

// Trailing data after the last frame: an ID3v1 tag (128 bytes from "TAG"),
// or bytes of some other tag, holding bytes that look like a frame header.
std::vector<uint8_t> trailer(bool id3v1, size_t size, const uint8_t* header = kFalseHeader) {
  std::vector<uint8_t> out(size, ' ');
  if (id3v1) std::memcpy(out.data(), "TAG", 3);
  else std::memcpy(out.data(), "LYRICSBEGIN", 11);
  // In the second form the header lands inside the marker text, leaving "LYRIC", the four header
  // bytes and "IN". The size must therefore be at least 11, the length of the marker.
  std::memcpy(out.data() + 5, header, 4);
  return out;
}

TEST(MP3Decoder, DataAfterTheLastWholeFrameIsNoAudio) {
  const std::string path = fixturePath("sweep_js128.mp3");
  const std::vector<uint8_t> file = mp3test::readFile(path);
  const std::vector<int16_t> whole = mp3test::decodeAll(path).samples;
  // Two empty results would compare equal, so the plain file has to give samples first.
  ASSERT_FALSE(whole.empty());
  struct SCase {
    const char* what;
    std::vector<uint8_t> tail;
  };
  std::vector<uint8_t> tagAfterJunk = trailer(false, 300);
  const std::vector<uint8_t> tag = trailer(true, 128);
  tagAfterJunk.insert(tagAfterJunk.end(), tag.begin(), tag.end());
  // The small frame is the hard case: 144 x 32000 / 48000 = 96 bytes from position 5 end at 101,
  // inside the 128-byte tag. Its length alone does not rule it out, so the tag itself has to be
  // recognised.
  for (const SCase& c : {SCase{"an ID3v1 tag", trailer(true, 128)},
                         SCase{"an ID3v1 tag that seems to hold a frame", trailer(true, 128, kSmallFrameHeader)},
                         SCase{"another tag", trailer(false, 300)},
                         SCase{"another tag and an ID3v1 tag", tagAfterJunk},
                         SCase{"a lone false header", std::vector<uint8_t>(kFalseHeader, kFalseHeader + 4)}}) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> tagged = file;
    tagged.insert(tagged.end(), c.tail.begin(), c.tail.end());
    const std::string taggedPath = mp3test::fixtureFolder() + "/trailing.mp3";
    mp3test::writeFile(taggedPath, tagged);
    // A decoding fault is reported here instead of stopping the program.
    setMP3FaultHook([](const char* message) { throw std::string(message); });
    try {
      EXPECT_EQ(mp3test::decodeAll(taggedPath).samples, whole);
      CTestDecoder decoder(taggedPath);
      // Counting is checked apart from decoding because it parses frames without making samples
      // and must stop at the same place.
      EXPECT_EQ(decoder.countFrames(), int(whole.size() / 2));
    } catch (const std::string& fault) {
      ADD_FAILURE() << fault;
    }
    // The hook is global. Left in place, it would make later faults throw instead of ending the
    // program, and the death tests expect an exit.
    setMP3FaultHook(nullptr);
  }
}

TEST(MP3Decoder, ASoundInAnArchiveStopsAtItsOwnEnd) {
  const std::string path = fixturePath("sweep_22js.mp3");
  const std::vector<uint8_t> file = mp3test::readFile(path);
  TempDir dir;
  std::string error;
  // The same sound follows in the archive: reading on would find its frames.
  ASSERT_TRUE(writePodFile(dir.file("sounds.pod").c_str(), SPodWriteOptions(),
                           {{"SOUND\\ENGINE.MP3", file, 0}, {"SOUND\\ZZNEXT.MP3", file, 0}}, error))
      << error;
  CPod pods;
  ASSERT_EQ(pods.mount(dir.file("sounds.pod").c_str(), &error), 1) << error;
  // gPod is what the archive lookup works on, so the test's own archive replaces it for the time
  // of the test and the old one returns at the end.
  CPod* saved = gPod;
  gPod = &pods;
  addGetFileInfoHook(getArchiveFileInfo);
  {
    // The inner scope destroys the decoder while the archive and the lookup hook are still in
    // place.
    CMP3Decoder decoder;
    decoder.open("engine.mp3");
    EXPECT_STREQ(decoder.name, "engine.mp3");
    EXPECT_EQ(decoder.rate, 22050);
    const int frames = int(mp3test::frames(file).size()) * 576;
    EXPECT_EQ(decoder.countFrames(), frames);
    ASSERT_EQ(decoder.seek(0), 1);
    // Room for 5000 frames beyond the sound, so that a read running on into the next archive entry
    // would show as a larger count and not as an overrun of the buffer.
    std::vector<int16_t> out(size_t(frames + 5000) * 2);
    EXPECT_EQ(decoder.read(out.data(), frames + 5000), frames);
  }
  removeGetFileInfoHook(getArchiveFileInfo);
  gPod = saved;
}

TEST(MP3Decoder, FramesOfAnotherChannelCountKeepTheStreamsLayout) {
  const std::string monoPath = fixturePath("sweep_mono.mp3");
  const std::string stereoPath = fixturePath("sweep_js128.mp3");
  const std::vector<uint8_t> mono = mp3test::readFile(monoPath);
  const std::vector<uint8_t> stereo = mp3test::readFile(stereoPath);
  const std::vector<int16_t> monoAlone = mp3test::decodeAll(monoPath).samples;
  const std::vector<int16_t> stereoAlone = mp3test::decodeAll(stereoPath).samples;
  // One sample per frame in mono, two in stereo; from here on lengths are compared in frames.
  const size_t monoFrames = monoAlone.size();
  const size_t stereoFrames = stereoAlone.size() / 2;

  // Stereo frames in a mono stream give their left channel. (One MPEG frame
  // after the change the decoder's history holds that channel alone again.)
  std::vector<uint8_t> joined = mono;
  joined.insert(joined.end(), stereo.begin(), stereo.end());
  const std::string monoFirst = mp3test::fixtureFolder() + "/mono_then_stereo.mp3";
  mp3test::writeFile(monoFirst, joined);
  mp3test::SReference decoded = mp3test::decodeAll(monoFirst);
  // The first frame of the stream fixes the channel count, and later frames are fitted to it.
  EXPECT_EQ(decoded.channels, 1);
  ASSERT_EQ(decoded.samples.size(), monoFrames + stereoFrames);
  // Left samples are the even entries of the stereo decode, hence 2 * i. The first 1152 frames
  // after the join are left out because overlap and synthesis history from the other sound still
  // mix into them.
  for (size_t i = 1152; i < stereoFrames; ++i)
    ASSERT_EQ(decoded.samples[monoFrames + i], stereoAlone[2 * i]) << i;

  // Mono frames in a stereo stream play on both channels.
  joined = stereo;
  joined.insert(joined.end(), mono.begin(), mono.end());
  const std::string stereoFirst = mp3test::fixtureFolder() + "/stereo_then_mono.mp3";
  mp3test::writeFile(stereoFirst, joined);
  decoded = mp3test::decodeAll(stereoFirst);
  EXPECT_EQ(decoded.channels, 2);
  ASSERT_EQ(decoded.samples.size(), 2 * (stereoFrames + monoFrames));
  for (size_t i = 1152; i < monoFrames; ++i) {
    ASSERT_EQ(decoded.samples[2 * (stereoFrames + i)], monoAlone[i]) << i;
    ASSERT_EQ(decoded.samples[2 * (stereoFrames + i) + 1], monoAlone[i]) << i;
  }
}

TEST(MP3Decoder, LayerIFramesPlayAsSilence) {
  // Layer I, 32 kbit/s, 44.1 kHz, mono: (12 x 32000 / 44100) x 4 = 32 bytes a frame.
  std::vector<uint8_t> file;
  for (int i = 0; i < 3; ++i) {
    // Four header bytes and the 28 data bytes below make the 32 bytes of one frame. The data holds
    // a single 0xFF (j = 15), followed by 0x10, so no second sync word appears inside the frame.
    const uint8_t header[4] = {0xFF, 0xFF, 0x10, 0xC0};
    file.insert(file.end(), header, header + 4);
    for (int j = 0; j < 28; ++j) file.push_back(uint8_t(0x11 * j));
  }
  const std::string path = mp3test::fixtureFolder() + "/layer1.mp3";
  mp3test::writeFile(path, file);
  CTestDecoder decoder(path);
  EXPECT_EQ(decoder.channels, 1);
  // Filled with 77 so that the zeros checked below must have been written by the decoder.
  std::vector<int16_t> out(kMP3OutputSamples, 77);
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(decoder.decodeFrame(out.data()), 1152);
    for (int j = 0; j < 1152; ++j) ASSERT_EQ(out[size_t(j)], 0);
    EXPECT_EQ(decoder.bitStream.bitsRead, 32 * 8 * (i + 1));
  }
  EXPECT_EQ(decoder.decodeFrame(out.data()), 0);
}

// ---------------------------------------------------------------- synthesis

TEST(MP3Synthesis, SubbandSamplesAtTheThresholdAddNothing) {
  struct SCase {
    float sample;
    bool adds;
  };
  // The threshold in force lies between 0.0003 and 0.0004 and applies to the magnitude, so both
  // signs are tried.
  for (const SCase& c : {SCase{0.0003f, false}, SCase{-0.0003f, false}, SCase{0.0004f, true}, SCase{-0.0004f, true}}) {
    SCOPED_TRACE(c.sample);
    for (int subband : {0, 7, 31}) {
      alignas(16) float history[1024] = {};
      float samples[32] = {};
      samples[subband] = c.sample;
      int32_t offset = 64;
      int16_t out[32];
      mp3::synthesize(samples, history, offset, out, 1);
      // One slot moves the offset down by 64, from 64 to 0, so the 64 new history values are at
      // the front of the array. They stay zero when the only non-zero sample was dropped.
      EXPECT_EQ(offset, 0);
      bool any = false;
      for (int i = 0; i < 64; ++i) any = any || history[i] != 0.0f;
      EXPECT_EQ(any, c.adds) << subband;
    }
  }
  // With the threshold at 0 every non-zero sample takes part.
  ScopedThreshold full(0.0f);
  alignas(16) float history[1024] = {};
  float samples[32] = {};
  samples[3] = 0.0001f;
  int32_t offset = 64;
  int16_t out[32];
  mp3::synthesize(samples, history, offset, out, 1);
  // The same size of sample would be dropped at the usual threshold. Entry 0 is a good witness:
  // the matrix value for i = 0 and k = 3 is cos(7 pi / 4), about 0.707, so the sample cannot
  // vanish there.
  EXPECT_NE(history[0], 0.0f);
}

TEST(MP3Synthesis, SumsAreScaledRoundedAndClipped) {
  struct SCase {
    float sum;
    int16_t sample;
  };
  // Sums are scaled by 32768: 1.0 would be 32768 and is clipped to 32767, while -1.0 just fits.
  // -100.6 must give -101, which truncation would miss, and 32766.7 reaches 32767 by rounding, not
  // by clipping.
  for (const SCase& c : {SCase{1.0f, 32767}, SCase{-1.0f, -32768}, SCase{2.5f, 32767}, SCase{-7.0f, -32768},
                         SCase{0.0f, 0}, SCase{100.4f / 32768, 100}, SCase{100.6f / 32768, 101},
                         SCase{-100.6f / 32768, -101}, SCase{-0.4f / 32768, 0}, SCase{32766.7f / 32768, 32767}}) {
    SCOPED_TRACE(c.sum);
    EXPECT_EQ(mp3::pcmSample(c.sum), c.sample);
  }
  // A NaN fails every ordered comparison and converting it to an integer is undefined in C++, so
  // the result is pinned to one fixed value.
  EXPECT_EQ(mp3::pcmSample(std::nanf("")), -32768);
}

TEST(MP3Synthesis, TheMatrixAndWindowAreTheStandardOnes) {
  // The matrix: cos((16 + i)(2k + 1) pi / 64), to 10^-9.
  for (int i = 0; i < 64; ++i)
    for (int k = 0; k < 32; ++k)
      ASSERT_NEAR(mp3::synthesisMatrixValue(i, k), std::cos((16 + i) * (2 * k + 1) * M_PI / 64), 2e-7) << i << " " << k;
  // Some coefficients of the window D as the standard prints them.
  const float* d = mp3::tables().window;
  struct SCase {
    int i;
    double value;
  };
  // The coefficients are multiples of 1/65536, which a float holds exactly; the tolerance of 1e-9
  // only covers the nine printed decimals. For example, 1/65536 = 0.0000152588 is printed as
  // 0.000015259.
  for (const SCase& c : {SCase{0, 0.0}, SCase{1, -0.000015259}, SCase{32, -0.000442505}, SCase{64, 0.003250122},
                         SCase{96, -0.007003784}, SCase{128, 0.031082153}, SCase{160, -0.078628540},
                         SCase{192, 0.100311279}, SCase{224, -0.572036743}, SCase{256, 1.144989014},
                         SCase{257, 1.144287109}, SCase{511, 0.000015259}}) {
    SCOPED_TRACE(c.i);
    EXPECT_NEAR(d[c.i], c.value, 1e-9);
  }
}

// ---------------------------------------------------------------- against libmpg123

TEST(MP3Decoder, FullSynthesisDecodesEveryFileWithFullAccuracy) {
  // At threshold 0 no subband sample is dropped, so what remains is the arithmetic error of the
  // decoder alone.
  ScopedThreshold full(0.0f);
  for (const mp3test::SEncoding& e : mp3test::encodings()) {
    SCOPED_TRACE(e.name);
    const std::string path = fixturePath(e.name);
    const SReference ref = mp3test::referenceDecode(path);
    const SReference ours = mp3test::decodeAll(path);
    EXPECT_EQ(ours.rate, ref.rate);
    EXPECT_EQ(ours.channels, ref.channels);
    ASSERT_EQ(ours.samples.size(), ref.samples.size());
    const mp3test::SDifference d = mp3test::difference(ours.samples, ref.samples);
    // ISO/IEC 11172-4 full accuracy.
    EXPECT_LT(d.rms, std::pow(2.0, -15) / std::sqrt(12.0));
    // With full scale at 1, one 16-bit step is 2^-15, so the largest difference allowed is two
    // steps; the rms limit above is about 8.8e-6.
    EXPECT_LE(d.peak, std::pow(2.0, -14));
  }
}

TEST(MP3Decoder, TheSynthesisThresholdKeepsTheSweepWithinLimitedAccuracy) {
  for (const mp3test::SEncoding& e : mp3test::encodings()) {
    SCOPED_TRACE(e.name);
    const std::string path = fixturePath(e.name);
    const SReference ref = mp3test::referenceDecode(path);
    const SReference ours = mp3test::decodeAll(path);
    ASSERT_EQ(ours.samples.size(), ref.samples.size());
    const mp3test::SDifference d = mp3test::difference(ours.samples, ref.samples);
    // This test runs at the default threshold, which is why the tests that change it must restore
    // it. The sweep's limit is 16 times the full-accuracy one, about 1.4e-4.
    if (e.sweep) {
      EXPECT_LT(d.rms, std::pow(2.0, -11) / std::sqrt(12.0));
    } else {
      // Music keeps the shape of the signal (the threshold drops quiet subbands only).
      EXPECT_LT(d.rms, 1e-3);
    }
  }
}

// ---------------------------------------------------------------- fatal errors

class MP3DecoderDeathTest : public ::testing::Test {};

TEST_F(MP3DecoderDeathTest, AnEmptyFileCannotBeOpened) {
  TempDir dir;
  // The decoder is given bare names; the files are put in a sound folder below the current folder,
  // where open looks for them.
  dir.write("sound/empty.mp3", "");
  ScopedCurrentFolder here(dir.path());
  // EXPECT_EXIT runs the statement in a child process, so the exit ends only the child. The
  // expected text is a pattern matched against what the child writes to standard error.
  EXPECT_EXIT(
      {
        CMP3Decoder decoder;
        decoder.open("empty.mp3");
      },
      ExitedWithCode(1), "Can't open empty.mp3");
  EXPECT_EXIT(
      {
        CMP3Decoder decoder;
        decoder.open("missing.mp3");
      },
      ExitedWithCode(1), "Can't open missing.mp3");
  // A file without any frame.
  dir.write("sound/text.mp3", "no audio here");
  // This file has content but no frame header, so it gets past opening and fails in preparation,
  // with a different message.
  EXPECT_EXIT(
      {
        CMP3Decoder decoder;
        decoder.open("text.mp3");
      },
      ExitedWithCode(1), "Error preparing to decode text.mp3");
}

// Every frame header of the file changed by the given bits.
std::string withHeaders(const std::vector<uint8_t>& file, int byte, uint8_t clear, uint8_t set) {
  // Frames are located in the untouched file, so the edits cannot disturb the search. Clearing
  // before setting replaces a whole bit field and leaves its neighbours alone; byte is the
  // position within the four header bytes.
  std::vector<uint8_t> changed = file;
  for (const mp3test::SFrame& frame : mp3test::frames(file))
    changed[frame.offset + size_t(byte)] = uint8_t((changed[frame.offset + size_t(byte)] & ~clear) | set);
  return std::string(changed.begin(), changed.end());
}

TEST_F(MP3DecoderDeathTest, RefusedFramesStopTheProgramNamingTheFile) {
  const std::vector<uint8_t> file = mp3test::readFile(fixturePath("sweep_js128.mp3"));
  struct SCase {
    const char* what;
    int byte;
    uint8_t clear;
    uint8_t set;
    const char* message;
  };
  for (const SCase& c : {
           // In byte 1 the mask 0x06 covers the layer bits: 0xFB becomes 0xF9 when they are
           // cleared and 0xFD with 0x04 set, which means Layer II. In byte 2, 0x0C covers the
           // sampling index and 0xF0 the bitrate index.
           SCase{"Layer II", 1, 0x06, 0x04, "MPEG Layer 2 - pick_table - can't load tables!  File: bad.mp3"},
           SCase{"reserved layer", 1, 0x06, 0x00, "reserved layer - can't decode!  File: bad.mp3"},
           SCase{"sampling index 3", 2, 0x0C, 0x0C, "reserved sampling frequency - can't decode!  File: bad.mp3"},
           SCase{"free format", 2, 0xF0, 0x00, "free-format bitrate - can't decode!  File: bad.mp3"},
           SCase{"bitrate index 15", 2, 0xF0, 0xF0, "forbidden bitrate index 15 - can't decode!  File: bad.mp3"},
       }) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    dir.write("sound/bad.mp3", withHeaders(file, c.byte, c.clear, c.set));
    ScopedCurrentFolder here(dir.path());
    // Refused when the first header is read.
    EXPECT_EXIT(
        {
          CMP3Decoder decoder;
          decoder.open("bad.mp3");
        },
        ExitedWithCode(1), c.message);
  }
}

TEST_F(MP3DecoderDeathTest, AFalseHeaderBeforeWholeFramesStillStopsTheProgram) {
  const std::vector<uint8_t> file = mp3test::readFile(fixturePath("sweep_js128.mp3"));
  const std::vector<mp3test::SFrame> frames = mp3test::frames(file);
  ASSERT_GT(frames.size(), 3u);
  // The last frame, or a tag, follows the false header: it is damage, not trailing data.
  for (const size_t at : {frames[2].offset, frames.back().offset}) {
    SCOPED_TRACE(at);
    // The four bytes go in exactly at a frame boundary. Even with only the last frame and a tag
    // behind them they must count as a fault; the same bytes with no whole frame after them are
    // ignored as trailing data.
    std::vector<uint8_t> damaged(file.begin(), file.begin() + long(at));
    damaged.insert(damaged.end(), kFalseHeader, kFalseHeader + 4);
    damaged.insert(damaged.end(), file.begin() + long(at), file.end());
    const std::vector<uint8_t> tag = trailer(true, 128);
    damaged.insert(damaged.end(), tag.begin(), tag.end());
    const std::string damagedPath = mp3test::fixtureFolder() + "/damaged.mp3";
    mp3test::writeFile(damagedPath, damaged);
    EXPECT_EXIT(mp3test::decodeAll(damagedPath), ExitedWithCode(1),
                "reserved sampling frequency - can't decode!  File: ");
  }
}

TEST_F(MP3DecoderDeathTest, AStreamCutOutOfALongerOneLacksItsMainData) {
  const std::string path = fixturePath("music_js128.mp3");
  const std::vector<uint8_t> file = mp3test::readFile(path);
  const std::vector<mp3test::SFrame> frames = mp3test::frames(file);
  // 0 stands for "not found", which works because the search starts at frame 1. A mainDataBegin
  // above 0 means the frame's main data starts in earlier frames, and cutting the file there takes
  // those bytes away.
  size_t first = 0;
  for (size_t i = 1; i < frames.size() && !first; ++i)
    if (frames[i].mainDataBegin > 0) first = i;
  ASSERT_GT(first, 0u);
  const std::string cutPath = mp3test::fixtureFolder() + "/cut_front.mp3";
  mp3test::writeFile(cutPath, std::vector<uint8_t>(file.begin() + long(frames[first].offset), file.end()));
  EXPECT_EXIT(mp3test::decodeAll(cutPath), ExitedWithCode(1), "Not enough main data to decode frame -1\\.");
  // Parsing finds it too (seeking and counting parse).
  EXPECT_EXIT(
      {
        CTestDecoder decoder(cutPath);
        decoder.countFrames();
      },
      ExitedWithCode(1), "Not enough main data to decode frame -1\\.");
}

TEST_F(MP3DecoderDeathTest, NoMoreThan32BitsAreReadAtOnce) {
  CTestDecoder decoder(fixturePath("sweep_mono.mp3"));
  // The bits arrive right-aligned, so shifting 32 bits down by 20 leaves the first twelve. Finding
  // 0xFFF there also shows that prepare leaves the stream at its first byte after having looked at
  // the header.
  EXPECT_EQ(mp3::getBits(decoder.bitStream, 32) >> 20, 0xFFFu) << "the first 32 bits are a frame header";
  EXPECT_EXIT(mp3::getBits(decoder.bitStream, 33), ExitedWithCode(1),
              "Cannot read or write more than 32 bits at a time\\.");
}

TEST(MP3Decoder, AFaultHookTakesTheMessageInsteadOfTheStop) {
  // Static, because the hook is a lambda without captures and can reach only variables that need
  // no capture.
  static std::string caught;
  setMP3FaultHook([](const char* message) {
    caught = message;
    // Throwing leaves getBits without returning to it, so the faulty read goes no further; the int
    // is the type EXPECT_THROW waits for.
    throw 1;
  });
  copyText(gMP3FileName, sizeof gMP3FileName, "hooked.mp3");
  // No file is attached to this stream, so the fault must come from the requested width of 40
  // alone. The file name in the message is taken from gMP3FileName, not from the stream.
  SMP3BitStream stream;
  EXPECT_THROW(mp3::getBits(stream, 40), int);
  setMP3FaultHook(nullptr);
  EXPECT_EQ(caught, "Cannot read or write more than 32 bits at a time.  File: hooked.mp3");
}

}  // namespace
