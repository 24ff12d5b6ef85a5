/*
 * Makes the sound files that the MP3 decoder tests work on and decodes them two ways for
 * comparison. fixturePath looks a name up in encodings and has encode write a computed signal as a
 * WAV file and run lame on it; later requests for the name return the path without new work. A
 * test can pass the path to decodeAll and to referenceDecode, and difference reduces the two
 * sample lists to RMS and peak. The folder and the list of names already requested live in one
 * shared object behind fixtures.
 */
#include "mp3_fixtures.h"

#include <gtest/gtest.h>
#include <mpg123.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>

#include "sound/mp3_decoder.h"

namespace mp3test {

namespace {

const double kPi = 3.14159265358979323846;

// The -20 dBFS log sweep from 20 Hz to 10 kHz (or 0.45 of the rate), the
// same on both channels.
double sweepSample(double t, double seconds, int rate) {
  const double f0 = 20.0;
  const double f1 = std::min(10000.0, 0.45 * rate);
  // The frequency grows as f0 * exp(k * t) and reaches f1 at t = seconds; the phase below is the
  // integral of that from 0. At 44100 Hz f1 is 10000, at 16000 Hz it is 7200, which stays below
  // half the rate.
  const double k = std::log(f1 / f0) / seconds;
  return 0.1 * std::sin(2 * kPi * f0 * (std::exp(k * t) - 1) / k);
}

// A music-like mix: chords with noise and clicks, then a -60 dBFS tone, a
// fade, and silence at the end.
double musicSample(double t, double seconds, int channel, uint32_t& noise) {
  // The generator steps on each call, also in the stretches that use no noise, so the two channels
  // of a frame draw different values and the caller must keep the state between calls.
  noise = noise * 1664525u + 1013904223u;
  const double white = (double(noise >> 8) / double(1u << 24)) * 2 - 1;
  const double chords[4][3] = {{220.0, 261.6, 329.6}, {196.0, 246.9, 293.7}, {174.6, 220.0, 261.6},
                               {164.8, 207.7, 246.9}};
  const int chord = int(t / 0.4) % 4;
  double v = 0;
  if (t < seconds * 0.55) {
    for (int i = 0; i < 3; ++i) v += 0.18 * std::sin(2 * kPi * chords[chord][i] * t + channel * 0.7 * i);
    v += 0.05 * white;
    if (std::fmod(t, 0.25) < 1.0 / 8000) v += 0.7;  // a click every quarter second
  } else if (t < seconds * 0.7) {
    v = 0.001 * std::sin(2 * kPi * 1000 * t);  // -60 dBFS
  } else if (t < seconds * 0.88) {
    const double fade = 1.0 - (t - seconds * 0.7) / (seconds * 0.18);
    v = fade * (0.3 * std::sin(2 * kPi * 440 * t + channel) + 0.03 * white);
  }
  return v;
}

void writeWav(const std::string& path, int rate, double seconds, bool sweep) {
  const int frames = int(rate * seconds);
  std::vector<uint8_t> bytes;
  auto u16 = [&](uint32_t v) {
    bytes.push_back(uint8_t(v));
    bytes.push_back(uint8_t(v >> 8));
  };
  auto u32 = [&](uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  const uint32_t dataBytes = uint32_t(frames) * 4;
  for (char c : std::string("RIFF")) bytes.push_back(uint8_t(c));
  // The size leaves out the 8 bytes of the tag and itself, so 36 of the 44 header bytes count. 1.5
  // s at 44100 Hz are 66150 frames, 264600 data bytes and a size of 264636.
  u32(36 + dataBytes);
  for (char c : std::string("WAVEfmt ")) bytes.push_back(uint8_t(c));
  u32(16);
  u16(1);
  u16(2);
  u32(uint32_t(rate));
  u32(uint32_t(rate) * 4);
  u16(4);
  u16(16);
  for (char c : std::string("data")) bytes.push_back(uint8_t(c));
  u32(dataBytes);
  uint32_t noise = 12345;
  for (int i = 0; i < frames; ++i) {
    const double t = double(i) / rate;
    for (int ch = 0; ch < 2; ++ch) {
      double v = sweep ? sweepSample(t, seconds, rate) : musicSample(t, seconds, ch, noise);
      // Must come before the conversion: a click on top of a chord can reach 1.29, and 1.29 *
      // 32767 does not fit in 16 bits, so it would wrap to the other sign.
      v = std::max(-1.0, std::min(1.0, v));
      u16(uint16_t(int16_t(std::lround(v * 32767))));
    }
  }
  writeFile(path, bytes);
}

struct SFixtures {
  std::string folder;
  std::vector<std::string> encoded;  // names encoded so far
};

SFixtures& fixtures() {
  // Never destroyed: a death test's child must not remove the parent's files.
  static SFixtures* f = [] {
    auto* made = new SFixtures;
    std::random_device random;
    made->folder =
        (std::filesystem::temp_directory_path() / ("dc_mp3_test_" + std::to_string(random()))).string();
    std::filesystem::create_directories(made->folder);
    return made;
  }();
  return *f;
}

// Removes the fixture folder when the test program ends (in the parent only).
class CFixtureCleanup : public ::testing::Environment {
 public:
  void TearDown() override {
    std::error_code ignored;
    if (!fixtures().folder.empty()) std::filesystem::remove_all(fixtures().folder, ignored);
  }
};
const ::testing::Environment* const kCleanup = ::testing::AddGlobalTestEnvironment(new CFixtureCleanup);

}  // namespace

// The eight sweeps come first, then the same eight settings over the mix. mpeg1 has to agree with
// the rate: 32000, 44100 and 48000 Hz are MPEG-1, their halves MPEG-2. fixturePath finds entries
// by name, so names must be unique.
const std::vector<SEncoding>& encodings() {
  static const std::vector<SEncoding> list = {
      {"sweep_js128.mp3", "-m j -b 128", 44100, true, true},
      {"sweep_48crc.mp3", "-m s -p -b 160", 48000, true, true},
      {"sweep_32dual.mp3", "-m d -b 96", 32000, true, true},
      {"sweep_mono.mp3", "-m m -b 64", 44100, true, true},
      {"sweep_vbr.mp3", "-V 2", 44100, true, true},
      {"sweep_22js.mp3", "-m j -b 64", 22050, true, false},
      {"sweep_16mono.mp3", "-m m -p -b 32", 16000, true, false},
      {"sweep_24vbr.mp3", "-V 2", 24000, true, false},
      {"music_js128.mp3", "-m j -b 128", 44100, false, true},
      {"music_48crc.mp3", "-m s -p -b 160", 48000, false, true},
      {"music_32dual.mp3", "-m d -b 96", 32000, false, true},
      {"music_mono.mp3", "-m m -b 64", 44100, false, true},
      {"music_vbr.mp3", "-V 2", 44100, false, true},
      {"music_22js.mp3", "-m j -b 64", 22050, false, false},
      {"music_16mono.mp3", "-m m -p -b 32", 16000, false, false},
      {"music_24vbr.mp3", "-V 2", 24000, false, false},
  };
  return list;
}

const std::string& fixtureFolder() { return fixtures().folder; }

bool encode(const std::string& mp3Path, const char* options, int rate, double seconds, bool sweep) {
  const std::string wav = mp3Path + ".wav";
  writeWav(wav, rate, seconds, sweep);
  // -t: no information frame, so that every frame holds audio.
  const std::string command =
      std::string("lame -t --quiet ") + options + " '" + wav + "' '" + mp3Path + "' 2>&1";
  // The error output of lame is joined to the pipe, so a failure can show it. The pipe is read to
  // its end before pclose, or lame could block on a full pipe.
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return false;
  std::array<char, 512> buffer;
  std::string output;
  size_t n;
  while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) output.append(buffer.data(), n);
  const int status = pclose(pipe);
  std::remove(wav.c_str());
  if (status != 0) ADD_FAILURE() << "lame failed (" << command << "): " << output;
  return status == 0;
}

std::string fixturePath(const std::string& name) {
  SFixtures& f = fixtures();
  const std::string path = f.folder + "/" + name;
  if (std::find(f.encoded.begin(), f.encoded.end(), name) != f.encoded.end()) return path;
  // Noted before encoding, so a failed encode is reported once and not tried again; the path is
  // returned whether or not a file is there.
  f.encoded.push_back(name);
  for (const SEncoding& e : encodings())
    if (name == e.name) encode(path, e.options, e.rate, e.sweep ? 1.5 : 2.0, e.sweep);
  return path;
}

std::vector<uint8_t> readFile(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return bytes;
  uint8_t buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes.insert(bytes.end(), buffer, buffer + n);
  std::fclose(f);
  return bytes;
}

void writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  if (!bytes.empty()) {
    EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
  }
  std::fclose(f);
}

std::vector<SFrame> frames(const std::vector<uint8_t>& file) {
  static const int kRates[2][3] = {{22050, 24000, 16000}, {44100, 48000, 32000}};
  static const int kBitrates[2][15] = {{0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
                                       {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320}};
  std::vector<SFrame> list;
  size_t at = 0;
  while (at + 6 <= file.size()) {
    // The mask leaves out bit 3, the version, and bit 0, the CRC flag, so both values of each
    // pass. The walk ends at the first place without such a header.
    if (file[at] != 0xFF || (file[at + 1] & 0xF6) != 0xF2) break;  // sync, Layer III
    const int mpeg1 = (file[at + 1] >> 3) & 1;
    const int bitrate = kBitrates[mpeg1][file[at + 2] >> 4];
    const int rate = kRates[mpeg1][(file[at + 2] >> 2) & 3];
    const int padding = (file[at + 2] >> 1) & 1;
    // The division truncates before the padding byte is added. At 128 kbit/s and 44100 Hz, 144 *
    // 128 * 1000 / 44100 gives 417, or 418 with padding.
    const size_t length = size_t((mpeg1 ? 144 : 72) * bitrate * 1000 / rate + padding);
    const size_t side = at + 4 + ((file[at + 1] & 1) ? 0 : 2);
    // The side information starts with this field: 9 bits in MPEG-1, so up to 511, and 8 bits in
    // MPEG-2, up to 255.
    const int mainDataBegin = mpeg1 ? ((file[side] << 1) | (file[side + 1] >> 7)) : file[side];
    list.push_back({at, length, mpeg1, padding, mainDataBegin});
    at += length;
  }
  return list;
}

SReference referenceDecode(const std::string& path) {
  SReference ref;
  static const int initialised = mpg123_init();
  (void)initialised;
  int error = 0;
  mpg123_handle* handle = mpg123_new("generic", &error);
  if (!handle) {
    ADD_FAILURE() << "libmpg123 has no generic decoder";
    return ref;
  }
  mpg123_param(handle, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0.0);
  mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  // Clears the formats and then allows 16-bit samples at the six rates, so the output keeps the
  // file's own rate and can be read as int16_t.
  mpg123_format_none(handle);
  for (long rate : {44100L, 48000L, 32000L, 22050L, 24000L, 16000L})
    mpg123_format(handle, rate, MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
  if (mpg123_open(handle, path.c_str()) != MPG123_OK) {
    ADD_FAILURE() << "libmpg123 cannot open " << path;
    mpg123_delete(handle);
    return ref;
  }
  int encoding = 0;
  mpg123_getformat(handle, &ref.rate, &ref.channels, &encoding);
  std::vector<unsigned char> buffer(65536);
  for (;;) {
    size_t done = 0;
    const int result = mpg123_read(handle, buffer.data(), buffer.size(), &done);
    const int16_t* samples = reinterpret_cast<const int16_t*>(buffer.data());
    // done counts bytes and is used before the result is looked at, since a call may deliver
    // samples along with a new format or the end.
    ref.samples.insert(ref.samples.end(), samples, samples + done / 2);
    if (result == MPG123_NEW_FORMAT) {
      mpg123_getformat(handle, &ref.rate, &ref.channels, &encoding);
      continue;
    }
    if (result != MPG123_OK) break;
  }
  mpg123_close(handle);
  mpg123_delete(handle);
  return ref;
}

SReference referenceDecodeBytes(const std::vector<uint8_t>& bytes) {
  static int counter = 0;
  const std::string path = fixtureFolder() + "/reference_" + std::to_string(counter++) + ".mp3";
  writeFile(path, bytes);
  SReference ref = referenceDecode(path);
  std::remove(path.c_str());
  return ref;
}

SReference decodeAll(const std::string& path) {
  SReference out;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) {
    ADD_FAILURE() << "cannot open " << path;
    return out;
  }
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  CMP3Decoder decoder;
  if (!decoder.prepare(f, int(size))) {
    ADD_FAILURE() << "no frame in " << path;
    return out;
  }
  out.rate = decoder.rate;
  out.channels = decoder.channels;
  // read counts frames, so the buffer needs 5000 times the channel count. 5000 is no multiple of
  // the 1152 or 576 samples of an MPEG frame, so reads also end inside one.
  std::vector<int16_t> buffer(size_t(5000) * size_t(decoder.channels));
  for (;;) {
    const int n = decoder.read(buffer.data(), 5000);
    if (n <= 0) break;
    out.samples.insert(out.samples.end(), buffer.begin(), buffer.begin() + n * decoder.channels);
  }
  return out;
}

SDifference difference(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
  SDifference d;
  // Compares the common length, so a caller that cares about the length has to check the sizes
  // itself. One step of difference in each sample gives 1 / 32768, about 0.00003, for both
  // results; two empty lists give 0.
  const size_t n = std::min(a.size(), b.size());
  double sum = 0;
  for (size_t i = 0; i < n; ++i) {
    const double e = (double(a[i]) - double(b[i])) / 32768.0;
    sum += e * e;
    d.peak = std::max(d.peak, std::fabs(e));
  }
  d.rms = n ? std::sqrt(sum / double(n)) : 0;
  return d;
}

}  // namespace mp3test
