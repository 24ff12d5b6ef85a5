// Writes the sample install's sounds into the "sound" folder of a game
// folder, all synthesised here: the menu music "ui-09.wav" and "ui-1.wav" to
// "ui-3.wav" (short pieces that loop without a seam), a 1 kHz tone
// "tone.wav" and white noise "noise.wav" for trying the sound system out
// with play_sound.
//
//   make_sample_sounds <game folder>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "sound/wav_header.h"
#include "tool_options.h"

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

int fail(const std::string& what) {
  std::fprintf(stderr, "make_sample_sounds: %s\n", what.c_str());
  return 1;
}

// Writes a 16-bit WAV file (channels interleaved) through a temporary file.
bool writeWav(const std::string& path, int channels, const std::vector<double>& samples) {
  std::vector<uint8_t> bytes = wavHeader(16, channels, kRate, uint32_t(samples.size() * 2));
  for (double v : samples) {
    const int16_t s = int16_t(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0));
    bytes.push_back(uint8_t(uint16_t(s) & 0xFF));
    bytes.push_back(uint8_t(uint16_t(s) >> 8));
  }
  const std::string temporary = path + ".tmp";
  FILE* f = plat::openFile(temporary.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = std::fclose(f) == 0 && ok;
  if (!ok || !plat::renameFile(temporary.c_str(), path.c_str())) {
    plat::removeFile(temporary.c_str());
    return false;
  }
  return true;
}

double noteHertz(double semitonesFromA4) { return 440.0 * std::pow(2.0, semitonesFromA4 / 12.0); }

// A piece of menu music: chords played as an arpeggio over a bass note and a
// soft drone, one chord after another, the whole length looping. Every note
// starts and ends in silence within its beat and the drone's frequencies
// fit a whole number of times into the loop, so the end runs into the start
// without a seam.
struct SPiece {
  const char* file;
  int beats;                              // per loop
  double beatSeconds;
  std::vector<std::vector<int>> chords;   // semitones from A4, played in turn
  double droneHertz;
};

std::vector<double> renderPiece(const SPiece& piece) {
  const double seconds = piece.beats * piece.beatSeconds;
  const size_t frames = size_t(std::lround(seconds * kRate));
  std::vector<double> out(frames * 2, 0.0);
  const size_t beatFrames = frames / size_t(piece.beats);
  const int beatsPerChord = piece.beats / int(piece.chords.size());
  // The drone's frequency rounded to whole cycles per loop.
  const double drone = std::round(piece.droneHertz * seconds) / seconds;
  for (size_t i = 0; i < frames; ++i) {
    const double t = double(i) / kRate;
    const double v = 0.08 * std::sin(2 * kPi * drone * t) + 0.04 * std::sin(4 * kPi * drone * t);
    out[2 * i] += v;
    out[2 * i + 1] += v;
  }
  for (int beat = 0; beat < piece.beats; ++beat) {
    const std::vector<int>& chord = piece.chords[size_t(beat / beatsPerChord)];
    const double melody = noteHertz(chord[size_t(beat) % chord.size()] + 12);
    const double bass = noteHertz(chord[0] - 12);
    const double pan = beat % 2 ? 0.7 : 0.3;
    const size_t start = size_t(beat) * beatFrames;
    for (size_t k = 0; k < beatFrames; ++k) {
      const double t = double(k) / kRate;
      const double phase = double(k) / double(beatFrames);
      // Raised cosine over the beat, sharpened for a plucked attack.
      const double window = 0.5 - 0.5 * std::cos(2 * kPi * phase);
      const double pluck = window * std::exp(-3.0 * phase);
      const double note = pluck * (0.30 * std::sin(2 * kPi * melody * t) + 0.08 * std::sin(4 * kPi * melody * t));
      const double low = 0.18 * window * std::sin(2 * kPi * bass * t);
      out[2 * (start + k)] += note * (1.0 - pan) + low;
      out[2 * (start + k) + 1] += note * pan + low;
    }
  }
  double peak = 0;
  for (double v : out) peak = std::max(peak, std::fabs(v));
  if (peak > 0)
    for (double& v : out) v *= 0.5 / peak;
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<const char*> arguments;
  const int refused = readToolArguments(argc, argv, "make_sample_sounds",
                                        "usage: make_sample_sounds <game folder>\n"
                                        "Writes the menu music, tone.wav and noise.wav into the folder's \"sound\" folder.\n",
                                        {}, arguments, 1, 1);
  if (refused >= 0) return refused;
  const std::string folder = std::string(arguments[0]) + "/sound";
  plat::makeFolder(arguments[0]);
  plat::makeFolder(folder.c_str());

  const SPiece pieces[] = {
      {"ui-09.wav", 16, 0.375, {{0, 4, 7, 12}, {-3, 0, 4, 9}, {-7, -3, 0, 5}, {-5, -1, 2, 7}}, 55.0},
      {"ui-1.wav", 8, 0.5, {{-2, 2, 5, 10}, {-7, -3, 0, 5}}, 58.27},
      {"ui-2.wav", 12, 0.4, {{-5, -1, 2, 7}, {-9, -5, -2, 3}, {-4, 0, 3, 8}}, 49.0},
      {"ui-3.wav", 16, 0.3, {{3, 7, 10, 15}, {1, 5, 8, 13}, {-2, 3, 6, 10}, {0, 3, 7, 12}}, 61.74},
  };
  for (const SPiece& piece : pieces)
    if (!writeWav(folder + "/" + piece.file, 2, renderPiece(piece))) return fail(std::string("cannot write ") + piece.file);

  std::vector<double> tone(kRate), noise(kRate);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.5 * std::sin(2 * kPi * 1000.0 * double(i) / kRate);
  uint32_t state = 12345;
  for (double& v : noise) {
    state = state * 1664525u + 1013904223u;
    v = 0.25 * (double(state >> 8) / double(1u << 24) * 2.0 - 1.0);
  }
  if (!writeWav(folder + "/tone.wav", 1, tone)) return fail("cannot write tone.wav");
  if (!writeWav(folder + "/noise.wav", 1, noise)) return fail("cannot write noise.wav");
  std::printf("make_sample_sounds: 6 sounds in %s\n", folder.c_str());
  return 0;
}
