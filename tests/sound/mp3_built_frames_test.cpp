// Frames built by the test (side information, scale factors and
// Huffman-coded values): intensity stereo and mixed blocks, which no encoder
// here writes, decoded by the decoder and by libmpg123 and compared; and
// side information that points past the granule.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "mp3_fixtures.h"
#include "sound/mp3_decoder.h"
#include "sound/mp3_decoder_internal.h"

namespace {

class CBitWriter {
 public:
  void put(uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      if (mBits % 8 == 0) mBytes.push_back(0);
      if ((value >> i) & 1u) mBytes.back() |= uint8_t(0x80 >> (mBits % 8));
      ++mBits;
    }
  }
  size_t bits() const { return mBits; }
  const std::vector<uint8_t>& bytes() const { return mBytes; }

 private:
  std::vector<uint8_t> mBytes;
  size_t mBits = 0;
};

// What one granule of one channel holds.
struct SGranuleData {
  int blockType = 0;  // 0 long (no window switching), 2 short
  int mixed = 0;
  int globalGain = 180;
  int scalefacCompress = 0;
  std::vector<std::pair<int, int>> scaleFactors;  // value, bits, in the order they are read
  std::vector<int> values = std::vector<int>(576, 0);
  int bigValues = 0;  // pairs
  int bigValuesField = -1;  // the side information's value, when not bigValues
  int region0Count = 7;
  int region1Count = 7;
};

struct SFrameSpec {
  bool mpeg1 = true;
  int bitrateIndex = 0;
  int samplingIndex = 0;
  int modeExtension = 0;
  SGranuleData granule[2][2];
};

// Huffman table 13 (16 x 16, no linbits) codes every pair of the big values.
void writeValues(CBitWriter& w, const SGranuleData& g) {
  for (int i = 0; i < g.bigValues * 2; i += 2) {
    const int x = g.values[size_t(i)], y = g.values[size_t(i) + 1];
    const mp3::SHuffmanCode& code = mp3::kHuffmanCodes13[std::abs(x) * 16 + std::abs(y)];
    w.put(code.code, int(code.length));
    if (x) w.put(x < 0 ? 1 : 0, 1);
    if (y) w.put(y < 0 ? 1 : 0, 1);
  }
}

std::vector<uint8_t> buildFrame(const SFrameSpec& f) {
  const int granules = f.mpeg1 ? 2 : 1;
  // Main data first: the side information needs its lengths.
  CBitWriter main;
  int part23[2][2] = {};
  for (int gr = 0; gr < granules; ++gr)
    for (int ch = 0; ch < 2; ++ch) {
      const size_t start = main.bits();
      for (const auto& [value, bits] : f.granule[gr][ch].scaleFactors) main.put(uint32_t(value), bits);
      writeValues(main, f.granule[gr][ch]);
      part23[gr][ch] = int(main.bits() - start);
    }

  CBitWriter w;
  w.put(0xFFF, 12);
  w.put(f.mpeg1 ? 1 : 0, 1);
  w.put(1, 2);  // Layer III
  w.put(1, 1);  // no check word
  w.put(uint32_t(f.bitrateIndex), 4);
  w.put(uint32_t(f.samplingIndex), 2);
  w.put(0, 1);  // no padding
  w.put(0, 1);
  w.put(1, 2);  // joint stereo
  w.put(uint32_t(f.modeExtension), 2);
  w.put(0, 4);
  if (f.mpeg1) {
    w.put(0, 9);  // main data begin
    w.put(0, 3);
    w.put(0, 8);  // scfsi
  } else {
    w.put(0, 8);
    w.put(0, 2);
  }
  for (int gr = 0; gr < granules; ++gr)
    for (int ch = 0; ch < 2; ++ch) {
      const SGranuleData& g = f.granule[gr][ch];
      w.put(uint32_t(part23[gr][ch]), 12);
      w.put(uint32_t(g.bigValuesField >= 0 ? g.bigValuesField : g.bigValues), 9);
      w.put(uint32_t(g.globalGain), 8);
      w.put(uint32_t(g.scalefacCompress), f.mpeg1 ? 4 : 9);
      if (g.blockType == 2) {
        w.put(1, 1);
        w.put(2, 2);
        w.put(uint32_t(g.mixed), 1);
        w.put(13, 5);
        w.put(13, 5);
        for (int i = 0; i < 3; ++i) w.put(uint32_t(i), 3);  // subblock gains 0, 1, 2
      } else {
        w.put(0, 1);
        for (int i = 0; i < 3; ++i) w.put(13, 5);
        w.put(uint32_t(g.region0Count), 4);
        w.put(uint32_t(g.region1Count), 3);
      }
      if (f.mpeg1) w.put(0, 1);  // preflag
      w.put(0, 1);               // scalefac_scale
      w.put(0, 1);               // count1 table
    }
  std::vector<uint8_t> frame = w.bytes();
  frame.insert(frame.end(), main.bytes().begin(), main.bytes().end());
  const int bitrate = mp3::kBitrate[f.mpeg1 ? 1 : 0][2][f.bitrateIndex];
  const int rate = mp3::kSamplingFrequency[f.mpeg1 ? 1 : 0][f.samplingIndex];
  const size_t length = size_t((f.mpeg1 ? 144 : 72) * bitrate * 1000 / rate);
  EXPECT_LE(frame.size(), length) << "the frame's data does not fit";
  frame.resize(length, 0);
  return frame;
}

// Values in [-range, range] for lines [0, count); the big values cover them.
void fillValues(SGranuleData& g, int count, int range, uint32_t& seed) {
  for (int i = 0; i < count; ++i) {
    seed = seed * 1664525u + 1013904223u;
    g.values[size_t(i)] = int((seed >> 16) % uint32_t(2 * range + 1)) - range;
  }
  g.values[size_t(count) - 1] = 1;  // the last line is not zero
  g.bigValues = (count + 1) / 2;
}

struct SCase {
  const char* what;
  bool mpeg1;
  int blockType;
  int mixed;
  int modeExtension;
  int intensityScale;  // MPEG-2
};

// Scale factors of both channels as the frame's layout reads them. The
// right channel's are intensity positions cycling 0..7 from a start that
// changes per granule (7 is the illegal position).
void setScaleFactors(const SCase& c, SGranuleData& left, SGranuleData& right, int gr) {
  left.scalefacCompress = 0;  // no scale factor bits
  if (c.mpeg1) {
    // slen1 = slen2 = 3.
    right.scalefacCompress = 13;
    int count = 0;
    if (c.blockType != 2) count = 21;
    else count = c.mixed ? 8 + 27 : 36;
    for (int i = 0; i < count; ++i) right.scaleFactors.push_back({(i + 3 * gr) % 8, 3});
    return;
  }
  // MPEG-2 intensity layout with slen 3, 3, 3: scalefac_compress / 2 = 129.
  right.scalefacCompress = 2 * 129 + c.intensityScale;
  const int typeNumber = c.blockType == 2 ? (c.mixed ? 2 : 1) : 0;
  int count = 0;
  for (int part = 0; part < 4; ++part) count += mp3::kLsfPartitions[3][typeNumber][part];
  for (int i = 0; i < count; ++i) right.scaleFactors.push_back({(i + 5) % 8, 3});
}

TEST(MP3BuiltFrames, IntensityStereoAndMixedBlocksDecodeAsLibmpg123Does) {
  const SCase cases[] = {
      {"MPEG-1 long blocks, intensity", true, 0, 0, 1, 0},
      {"MPEG-1 long blocks, intensity and mid/side", true, 0, 0, 3, 0},
      {"MPEG-1 short blocks, intensity", true, 2, 0, 1, 0},
      {"MPEG-1 mixed blocks, mid/side", true, 2, 1, 2, 0},
      {"MPEG-1 mixed blocks, intensity", true, 2, 1, 1, 0},
      {"MPEG-2 long blocks, intensity", false, 0, 0, 1, 0},
      {"MPEG-2 long blocks, intensity scale 1 and mid/side", false, 0, 0, 3, 1},
      {"MPEG-2 short blocks, intensity", false, 2, 0, 1, 1},
      // (MPEG-2 mixed blocks with intensity are left out: libmpg123 takes
      // their short bands' positions two scale factors too far on there.)
      {"MPEG-2 mixed blocks, mid/side", false, 2, 1, 2, 0},
  };
  const float saved = mp3SynthesisThreshold();
  setMP3SynthesisThreshold(0.0f);
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.what);
    uint32_t seed = 42;
    std::vector<uint8_t> file;
    for (int n = 0; n < 6; ++n) {
      SFrameSpec f;
      f.mpeg1 = c.mpeg1;
      f.bitrateIndex = c.mpeg1 ? 13 : 14;  // 256 kbit/s at 44.1 kHz, 160 kbit/s at 22.05 kHz
      f.samplingIndex = 0;
      f.modeExtension = c.modeExtension;
      for (int gr = 0; gr < (c.mpeg1 ? 2 : 1); ++gr) {
        SGranuleData& left = f.granule[gr][0];
        SGranuleData& right = f.granule[gr][1];
        for (SGranuleData* g : {&left, &right}) {
          g->blockType = c.blockType;
          g->mixed = c.mixed;
        }
        fillValues(left, 300 + 20 * n, 3, seed);
        // The right channel ends low (the intensity-coded part above it);
        // without intensity it goes as high as the left one.
        fillValues(right, (c.modeExtension & 1) ? 20 + 6 * n : 280, 3, seed);
        setScaleFactors(c, left, right, gr + n);
      }
      const std::vector<uint8_t> frame = buildFrame(f);
      file.insert(file.end(), frame.begin(), frame.end());
    }
    const std::string path = mp3test::fixtureFolder() + "/built.mp3";
    mp3test::writeFile(path, file);
    const mp3test::SReference ref = mp3test::referenceDecode(path);
    const mp3test::SReference ours = mp3test::decodeAll(path);
    ASSERT_EQ(ours.samples.size(), ref.samples.size());
    const mp3test::SDifference d = mp3test::difference(ours.samples, ref.samples);
    EXPECT_LT(d.rms, std::pow(2.0, -15) / std::sqrt(12.0));
    EXPECT_LE(d.peak, std::pow(2.0, -14));
    // The frames hold sound on both channels.
    double left = 0, right = 0;
    for (size_t i = 0; i + 1 < ours.samples.size(); i += 2) {
      left += std::abs(ours.samples[i]);
      right += std::abs(ours.samples[i + 1]);
    }
    EXPECT_GT(left, 100.0 * double(ours.samples.size()) / 2);
    EXPECT_GT(right, 10.0 * double(ours.samples.size()) / 2);
  }
  setMP3SynthesisThreshold(saved);
}

TEST(MP3BuiltFrames, SideInformationPastTheGranuleIsHeldToIt) {
  // Every line of both channels set: 288 pairs. The side information says
  // 511 pairs and regions that end past the last band; the decoder reads
  // the 288 pairs the granule holds, as it does for the frame that says so.
  std::vector<uint8_t> honest, overlong;
  uint32_t seed = 9;
  for (int n = 0; n < 3; ++n) {
    SFrameSpec f;
    f.bitrateIndex = 14;  // 320 kbit/s
    f.samplingIndex = 1;  // 48 kHz
    f.modeExtension = 0;
    for (int gr = 0; gr < 2; ++gr)
      for (int ch = 0; ch < 2; ++ch) fillValues(f.granule[gr][ch], 576, 1, seed);
    const std::vector<uint8_t> frame = buildFrame(f);
    honest.insert(honest.end(), frame.begin(), frame.end());
    for (int gr = 0; gr < 2; ++gr)
      for (int ch = 0; ch < 2; ++ch) {
        f.granule[gr][ch].bigValuesField = 511;
        f.granule[gr][ch].region0Count = 15;
        f.granule[gr][ch].region1Count = 7;
      }
    const std::vector<uint8_t> bad = buildFrame(f);
    overlong.insert(overlong.end(), bad.begin(), bad.end());
  }
  const std::string honestPath = mp3test::fixtureFolder() + "/honest.mp3";
  const std::string overlongPath = mp3test::fixtureFolder() + "/overlong.mp3";
  mp3test::writeFile(honestPath, honest);
  mp3test::writeFile(overlongPath, overlong);
  const mp3test::SReference expected = mp3test::decodeAll(honestPath);
  EXPECT_EQ(expected.samples.size(), 3u * 1152 * 2);
  EXPECT_EQ(mp3test::decodeAll(overlongPath).samples, expected.samples);
}

}  // namespace
