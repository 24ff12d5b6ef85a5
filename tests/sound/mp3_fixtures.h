// Fixtures of the MP3 decoder tests: test signals written as WAV files and
// encoded by lame once per test program into a temporary folder, the frame
// headers of a file as the test reads them, and the reference decode by
// libmpg123 (its generic decoder, gapless off).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mp3test {

// One encoded test file: its name, the lame options and the signal's rate.
struct SEncoding {
  const char* name;     // file name in the fixture folder ("sweep_js128.mp3")
  const char* options;  // lame options
  int rate;
  bool sweep;  // the log sweep; else the music-like mix
  bool mpeg1;
};

// Every encoding the tests use: the eight configurations over both signals.
const std::vector<SEncoding>& encodings();

// The folder that holds every fixture (made on first use, kept until the
// test program ends): the WAV signals and the encoded files.
const std::string& fixtureFolder();
// The path of an encoded file of encodings() (encoded when first asked for).
std::string fixturePath(const std::string& name);
std::vector<uint8_t> readFile(const std::string& path);
void writeFile(const std::string& path, const std::vector<uint8_t>& bytes);
// Encodes a signal of the given rate and length with lame (stereo unless
// the options say otherwise); false when lame failed.
bool encode(const std::string& mp3Path, const char* options, int rate, double seconds, bool sweep);

// An MPEG audio frame header found by the test: offset and length in bytes.
struct SFrame {
  size_t offset;
  size_t length;
  int mpeg1;
  int padding;
  int mainDataBegin;
};
// The frames of a file of back-to-back Layer III frames.
std::vector<SFrame> frames(const std::vector<uint8_t>& file);

// The whole decode of a file by libmpg123; rate and channels of its output.
struct SReference {
  std::vector<int16_t> samples;
  long rate = 0;
  int channels = 0;
};
SReference referenceDecode(const std::string& path);
SReference referenceDecodeBytes(const std::vector<uint8_t>& bytes);

// The whole decode of a file by the decoder under test (by path).
SReference decodeAll(const std::string& path);

// The RMS and peak of the difference, as fractions of full scale (32768).
struct SDifference {
  double rms = 0;
  double peak = 0;
};
SDifference difference(const std::vector<int16_t>& a, const std::vector<int16_t>& b);

}  // namespace mp3test
