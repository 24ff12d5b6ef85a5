// Writes the sample install's sounds into the "sound" folder of a game
// folder, all synthesised here: the menu music "ui-09.wav", "ui-1.wav" to
// "ui-3.wav" and the options' and multiplayer front end's "ui-02.wav" to
// "ui-07.wav" and "ui-10.wav" (short pieces that loop without a seam), the
// front end's select sound "burst.wav", the race music
// "track1.wav" to "track13.wav" (long enough to be streamed), the engine
// banks and the race's other loops (seamless: every partial fits whole
// cycles into the loop), the race's one-shot effects, a 1 kHz tone
// "tone.wav" and white noise "noise.wav" for trying the sound system out
// with play_sound. With --boat it also writes the sample level's boat engine,
// a two-second loop, as a WAV file there: the install script encodes it to
// "boat.mp3" with lame.
//
//   make_sample_sounds [--boat <file.wav>] <game folder>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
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

// The piece's peak is level (of full scale).
std::vector<double> renderPiece(const SPiece& piece, double level) {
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
    for (double& v : out) v *= level / peak;
  return out;
}

// A race sound: partials at whole hertz (so a loop of whole seconds has no
// seam), a noise band made of many such partials with random phases, and,
// for a one-shot, a decay.
struct SEffect {
  const char* file;
  double seconds;     // whole seconds for a loop
  int baseHertz;      // lowest partial, 0 none
  int partials;       // harmonics of the base
  double noise;       // share of the noise band
  int noiseLow, noiseHigh;  // its range in hertz
  double decay;       // per second; 0 for a loop
};

std::vector<double> renderEffect(const SEffect& effect) {
  const size_t frames = size_t(std::lround(effect.seconds * kRate));
  std::vector<double> out(frames, 0.0);
  uint32_t state = 2024u + uint32_t(effect.baseHertz) * 7919u + uint32_t(effect.noiseLow);
  auto random = [&state] {
    state = state * 1664525u + 1013904223u;
    return double(state >> 8) / double(1u << 24);
  };
  struct SPartial {
    double hertz, amplitude, phase;
  };
  std::vector<SPartial> partials;
  for (int k = 1; effect.baseHertz > 0 && k <= effect.partials; ++k)
    partials.push_back({double(effect.baseHertz * k), (1.0 - effect.noise) / k, random() * 2 * kPi});
  if (effect.noise > 0) {
    const int step = std::max(1, (effect.noiseHigh - effect.noiseLow) / 60);
    for (int hz = effect.noiseLow; hz <= effect.noiseHigh; hz += step)
      partials.push_back({double(hz), effect.noise / 8.0, random() * 2 * kPi});
  }
  for (const SPartial& partial : partials)
    for (size_t i = 0; i < frames; ++i)
      out[i] += partial.amplitude * std::sin(2 * kPi * partial.hertz * double(i) / kRate + partial.phase);
  double peak = 0;
  for (double v : out) peak = std::max(peak, std::fabs(v));
  for (size_t i = 0; i < frames; ++i) {
    const double t = double(i) / kRate;
    // A one-shot starts with a short rise and dies away.
    const double envelope = effect.decay > 0 ? std::min(1.0, t * 200.0) * std::exp(-effect.decay * t) : 1.0;
    out[i] = peak > 0 ? out[i] * 0.6 / peak * envelope : 0.0;
  }
  return out;
}

// The race's sounds: the engine banks of the preset in use, the loops and
// the one-shots a race plays or loads.
const SEffect kRaceEffects[] = {
    {"vortec_idle_loop02.wav", 1, 31, 12, 0.1, 40, 300, 0},
    {"eng_stock3.wav", 1, 55, 14, 0.1, 60, 800, 0},
    {"eng_sports4.wav", 1, 73, 12, 0.15, 80, 1200, 0},
    {"eng_high2.wav", 1, 110, 10, 0.2, 200, 2500, 0},
    {"skid_01.wav", 1, 0, 0, 1.0, 600, 3000, 0},
    {"skid-c1.wav", 1, 0, 0, 1.0, 200, 1500, 0},
    {"spindir2.wav", 1, 0, 0, 1.0, 100, 1200, 0},
    {"horn1.wav", 1, 415, 4, 0.0, 0, 0, 0},
    {"water-cont.wav", 2, 0, 0, 1.0, 150, 2000, 0},
    {"bridge1b.wav", 1, 47, 6, 0.5, 50, 600, 0},
    {"ground_snow2.wav", 1, 0, 0, 1.0, 300, 2500, 0},
    {"ground_grass.wav", 1, 0, 0, 1.0, 400, 3500, 0},
    {"ground_chassis2.wav", 1, 0, 0, 1.0, 80, 900, 0},
    {"rain4.wav", 2, 0, 0, 1.0, 1000, 6000, 0},
    {"crowd.wav", 2, 0, 0, 1.0, 250, 2500, 0},
    {"suspension_03_1.wav", 0.4, 60, 5, 0.4, 60, 500, 12},
    {"water_splash_01.wav", 0.8, 0, 0, 1.0, 200, 4000, 5},
    {"check3.wav", 0.6, 880, 3, 0.0, 0, 0, 6},
    {"2ndgear.wav", 0.3, 90, 4, 0.5, 100, 800, 15},
    {"3rdgear.wav", 0.3, 100, 4, 0.5, 100, 900, 15},
    {"decay-tree.wav", 0.6, 70, 5, 0.6, 80, 900, 7},
    {"stump.wav", 0.5, 50, 5, 0.5, 60, 700, 8},
    {"foliage2.wav", 0.5, 0, 0, 1.0, 1500, 6000, 8},
    {"foliage3.wav", 0.6, 0, 0, 1.0, 1200, 5000, 7},
    {"roll2.wav", 1.0, 40, 6, 0.6, 50, 800, 3},
    {"shut-off.wav", 1.0, 31, 8, 0.3, 40, 300, 3},
    {"fw-horn.wav", 1.5, 311, 5, 0.0, 0, 0, 1.5},
    {"bird1.wav", 0.5, 2600, 2, 0.0, 0, 0, 6},
    {"abmetal.wav", 0.5, 180, 6, 0.4, 500, 4000, 8},
    {"ground_low.wav", 0.4, 45, 4, 0.5, 40, 400, 10},
    {"ground_low5.wav", 0.4, 55, 4, 0.5, 50, 500, 10},
    {"roc_undercar05.wav", 0.3, 0, 0, 1.0, 300, 3000, 14},
    {"twig2.wav", 0.2, 0, 0, 1.0, 2000, 7000, 20},
    {"rock1b.wav", 0.3, 0, 0, 1.0, 400, 3500, 14},
    {"wench-load.wav", 0.8, 140, 6, 0.3, 200, 1500, 3},
    {"wench-pull-out.wav", 0.8, 160, 6, 0.3, 200, 1500, 3},
    {"wench-lock1.wav", 0.3, 300, 4, 0.4, 500, 3000, 15},
    {"cable-break.wav", 0.5, 0, 0, 1.0, 800, 6000, 8},
    {"cash1.wav", 0.6, 1320, 3, 0.0, 0, 0, 5},
    {"thundr9b.wav", 3.0, 0, 0, 1.0, 30, 400, 1},
    {"chkclick.wav", 0.1, 1000, 3, 0.3, 1000, 5000, 40},
    {"barrel.wav", 0.5, 120, 6, 0.4, 300, 3000, 8},
    // The impact sounds that replace an object's own on some locations.
    {"owmetal.wav", 0.5, 150, 6, 0.4, 400, 3500, 8},
    {"hit-rockwall2.wav", 0.4, 0, 0, 1.0, 150, 2500, 10},
    {"hit-boulder2.wav", 0.5, 40, 5, 0.6, 60, 1200, 8},
};

// The front end's own effect: the select sound.
const SEffect kMenuEffects[] = {
    {"burst.wav", 0.3, 1320, 4, 0.3, 2000, 6000, 12},
};

// The music's peaks. The race plays its music at twice the volume of the
// menu music (2.0 against 1.0), so the race's pieces are made half as loud:
// both reach half of full scale, which leaves room for the race's sounds.
constexpr double kMenuMusicLevel = 0.5;
constexpr double kRaceMusicLevel = 0.25;

// The race music: pieces of 80 beats, about 30 seconds, more than the
// 2,560,000 bytes above which a sample is streamed.
SPiece raceTrack(int track, std::string& name) {
  name = "track" + std::to_string(track) + ".wav";
  const int root = (track * 5) % 12 - 6;
  return {name.c_str(), 80, 0.37 + 0.01 * (track % 4),
          {{root, root + 4, root + 7, root + 12}, {root - 3, root, root + 4, root + 9},
           {root - 7, root - 3, root, root + 5}, {root - 5, root - 1, root + 2, root + 7}},
          49.0 + 2.0 * track};
}

}  // namespace

// The boat's engine: a low putter of whole hertz that loops in two seconds.
constexpr SEffect kBoatEngine = {"boat", 2, 23, 9, 0.25, 60, 700, 0};

int main(int argc, char** argv) {
  std::vector<const char*> arguments;
  const char* boatText = nullptr;
  const int refused = readToolArguments(argc, argv, "make_sample_sounds",
                                        "usage: make_sample_sounds [--boat <file.wav>] <game folder>\n"
                                        "Writes the menu and race music, the race's sounds, tone.wav and noise.wav into the\n"
                                        "folder's \"sound\" folder; --boat also writes the boat's engine loop to the file.\n",
                                        {{"--boat", &boatText, nullptr}}, arguments, 1, 1);
  if (refused >= 0) return refused;
  if (boatText && !writeWav(boatText, 1, renderEffect(kBoatEngine))) return fail(std::string("cannot write ") + boatText);
  const std::string folder = std::string(arguments[0]) + "/sound";
  plat::makeFolder(arguments[0]);
  plat::makeFolder(folder.c_str());

  // The menu music: the front end's pieces, the music tracks of the sound
  // options and the multiplayer front end's "ui-04.wav".
  const SPiece pieces[] = {
      {"ui-09.wav", 16, 0.375, {{0, 4, 7, 12}, {-3, 0, 4, 9}, {-7, -3, 0, 5}, {-5, -1, 2, 7}}, 55.0},
      {"ui-1.wav", 8, 0.5, {{-2, 2, 5, 10}, {-7, -3, 0, 5}}, 58.27},
      {"ui-2.wav", 12, 0.4, {{-5, -1, 2, 7}, {-9, -5, -2, 3}, {-4, 0, 3, 8}}, 49.0},
      {"ui-3.wav", 16, 0.3, {{3, 7, 10, 15}, {1, 5, 8, 13}, {-2, 3, 6, 10}, {0, 3, 7, 12}}, 61.74},
      {"ui-02.wav", 8, 0.45, {{-4, 0, 3, 8}, {-9, -4, 0, 3}}, 51.91},
      {"ui-03.wav", 12, 0.35, {{2, 5, 9, 14}, {-3, 2, 5, 9}, {0, 4, 7, 12}}, 73.42},
      {"ui-04.wav", 16, 0.4, {{-7, -3, 0, 5}, {-5, -1, 2, 7}, {-2, 2, 5, 10}, {0, 4, 7, 12}}, 55.0},
      {"ui-05.wav", 8, 0.55, {{-9, -5, -2, 3}, {-4, 0, 3, 8}}, 46.25},
      {"ui-06.wav", 12, 0.3, {{5, 9, 12, 17}, {0, 5, 9, 12}, {3, 7, 10, 15}}, 65.41},
      {"ui-07.wav", 16, 0.35, {{-1, 3, 6, 11}, {-6, -1, 3, 6}, {-3, 1, 4, 9}, {-8, -4, -1, 4}}, 61.74},
      {"ui-10.wav", 8, 0.5, {{1, 5, 8, 13}, {-4, 1, 5, 8}}, 69.3},
  };
  for (const SPiece& piece : pieces)
    if (!writeWav(folder + "/" + piece.file, 2, renderPiece(piece, kMenuMusicLevel)))
      return fail(std::string("cannot write ") + piece.file);

  for (int track = 1; track <= 13; ++track) {
    std::string name;
    SPiece piece = raceTrack(track, name);
    piece.file = name.c_str();
    if (!writeWav(folder + "/" + name, 2, renderPiece(piece, kRaceMusicLevel))) return fail("cannot write " + name);
  }
  std::vector<SEffect> effects(std::begin(kRaceEffects), std::end(kRaceEffects));
  effects.insert(effects.end(), std::begin(kMenuEffects), std::end(kMenuEffects));
  for (const SEffect& effect : effects)
    if (!writeWav(folder + "/" + effect.file, 1, renderEffect(effect))) return fail(std::string("cannot write ") + effect.file);

  std::vector<double> tone(kRate), noise(kRate);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.5 * std::sin(2 * kPi * 1000.0 * double(i) / kRate);
  uint32_t state = 12345;
  for (double& v : noise) {
    state = state * 1664525u + 1013904223u;
    v = 0.25 * (double(state >> 8) / double(1u << 24) * 2.0 - 1.0);
  }
  if (!writeWav(folder + "/tone.wav", 1, tone)) return fail("cannot write tone.wav");
  if (!writeWav(folder + "/noise.wav", 1, noise)) return fail("cannot write noise.wav");
  std::printf("make_sample_sounds: %d sounds in %s\n", int(std::size(pieces) + 12 + effects.size() + 2), folder.c_str());
  return 0;
}
