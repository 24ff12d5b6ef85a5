// Helpers shared by the benchmark programs.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "render/driver_binding.h"
#include "sound/sound_device.h"

// Allocations the program has made so far: every operator new of a benchmark
// program is counted (bench_support.cpp replaces them).
uint64_t allocationCount();

// A repeatable number in [0, 1) from a linear congruential sequence.
inline float unitRandom(uint32_t& seed) {
  seed = seed * 1664525u + 1013904223u;
  return float(seed >> 8) / float(1 << 24);
}

// Once per program: terrain of rolling hills (refined by spline) whose tiles
// take four surfaces in turn: cement, water, gravel and rock.
void prepareRollingTerrain();

// A new folder under /tmp whose name starts with `prefix`, removed with all
// it holds when the program ends; "" when it cannot be made.
std::string temporaryInstallFolder(const char* prefix);

// `text` in single quotes for the shell.
std::string shellQuoted(const std::string& text);

// A 16-bit WAV file of `seconds` of a sine wave at `rate` samples a second:
// channel c sounds at hertz x (c + 1) with the given amplitude. False when
// the file cannot be written.
bool writeSineWav(const std::string& path, int channels, int rate, double seconds, double hertz, int amplitude);

// An output device that takes the software mixer's blocks of `mixFrames`
// frames and plays nothing: the sound benchmarks measure the work before it.
class CSilentSoundDevice : public SoundDevice {
 public:
  explicit CSilentSoundDevice(int mixFrames) : mMixFrames(mixFrames) {}
  int close() override { return 1; }
  int start() override { return 1; }
  int stop() override { return 1; }
  int setMode(int, int, int, int* mixFrames) override {
    *mixFrames = mMixFrames;
    return 1;
  }
  void poll() override {}

 private:
  int mMixFrames;
};

// A sample game folder "game" in a new temporary folder (see above), written
// by the named makers of `toolsFolder`, with `driverFile` (a renderer driver
// path, or nullptr) copied into it. Returns the game folder, or "" with the
// reason printed.
std::string writeSampleGame(const char* prefix, const char* toolsFolder, std::initializer_list<const char*> makers,
                            const char* driverFile);

// A sample game with the multiplayer front end's art (the sample install,
// its menus and the small UI font made by `toolsFolder`'s makers), made the
// current folder and started as the tools start the game, offscreen and
// without sound. False with the reason printed when a step fails.
bool startMultiplayerSampleGame(const char* prefix, const char* toolsFolder);

// The held clock of the menu benchmarks: each call moves it on by one frame
// of 60 per second.
void nextBenchFrameClock();

// The reference frame of the multiplayer front end's benchmarks: a CBaseUI
// with no children stands in for the open multiplayer UI on the desktop and
// runs its frames on the counting driver and the held clock. The multiplayer
// UI is back on the desktop afterwards.
void runEmptyBaseUIFrames(benchmark::State& state);

// Starts the game in the current folder (a sample install) as the headless
// race command does, through the tools' start-up with the software screen
// (640 x 480): settings, archives, messages, the 3D front end, the race
// object with its settings and profiles, the world's effects and the
// simulation. Once per program; false with the reason printed when a step fails.
bool startHeadlessGame();

// Reads the situation text at `source` into gSituation (the ground must be
// made, as the stadium section reads it), lets `change` edit the world, and
// writes it in the current version to `target` (and into `written` when
// given); the world is emptied again. False with the reason printed when a
// step fails.
bool rewriteSituation(const char* source, const char* target, const std::function<bool()>& change,
                      std::vector<uint8_t>* written = nullptr);

// A renderer driver that draws nothing: it counts the polygon lists it takes
// and their vertices and triangles, accepts transforms and every call a driver
// must answer (clears, scenes, textures, present), and refuses to lend its
// frame for drawing in 2D.
// Which lists it takes decides how much the 3D front end does before them:
// with the plain lists it hands the untransformed vertices on; with only the
// projected ones it transforms, lights, clips and projects every vertex itself.
enum : unsigned {
  kCountPlainLists = 1,      // untransformed vertices
  kCountLitLists = 2,        // pre-lit vertices
  kCountScreenLists = 4,     // screen vertices that are already transformed
  kCountProjectedLists = 8,  // vertices the front end projected
  kCountEveryList = 15,
};
struct SDrawCount {
  int64_t lists = 0;
  int64_t vertices = 0;
  int64_t triangles = 0;
};
extern SDrawCount gDrawCount;
// Binds that driver, taking the lists named, as the active one and zeroes the counts.
void installCountingDriver(unsigned lists = kCountPlainLists | kCountLitLists | kCountScreenLists);
// Unbinds it: an empty driver table, and no driver active.
void removeCountingDriver();

// While it lives, the counting driver stands in for the bound one (whose table
// and active flag come back at the end); with `listsOnly` only the bound
// driver's polygon lists named are swapped and the rest of it (state,
// transforms, render targets, present) goes on working.
class CCountingDriver {
 public:
  explicit CCountingDriver(unsigned lists = kCountPlainLists | kCountLitLists | kCountScreenLists,
                           bool listsOnly = false);
  ~CCountingDriver();
  CCountingDriver(const CCountingDriver&) = delete;
  CCountingDriver& operator=(const CCountingDriver&) = delete;

 private:
  SDriverTable mSaved;
  int32_t mSavedActive = 0;
};
