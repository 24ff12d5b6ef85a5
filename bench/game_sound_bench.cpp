// The race's per-frame sound update (CSound::update) with 10 trucks, 32
// looping world sounds and 300 particles, through an output device that
// mixes nothing (the mixer has its own benchmark): listeners, the trucks'
// engines and the heard truck's tyre, ground and water sounds, the four
// nearest object loops, the bird, debris and train checks and the race
// music. Microseconds per frame, and the allocations per frame (none).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "foundation/system/clock.h"
#include "game_sound/race_sounds.h"
#include "game_sound/world_sounds.h"
#include "platform/platform.h"
#include "sim/vehicle.h"
#include "sound/sfx.h"
#include "sound/sound.h"
#include "sound/sound_device.h"
#include "sound/sound_internal.h"
#include "sound/sound_output.h"
#include "sound/wav_header.h"
#include "world/situation.h"

namespace {

constexpr int kBenchTrucks = 10;
constexpr int kBenchLoops = 32;
constexpr int kBenchParticles = 300;

CSilentSoundDevice gQuietDevice(1024);
float gLoopPlaces[kBenchLoops][3];
CVector gBenchParticles[kBenchParticles];
bool gSoundReady = false;

// One second of a 110 Hz tone, mono.
void writeLoop(const std::string& path) { writeSineWav(path, 1, 22050, 1.0, 110.0, 6000); }

// Once per program: the engine banks and a loop in a temporary "sound"
// folder, ten trucks in a ring with the first heard, 32 loops around them,
// 300 particles, and the race's sounds started.
bool prepareRaceSound() {
  if (gSoundReady) return true;
  const std::string folder = temporaryInstallFolder("dcgamesound");
  if (folder.empty() || !plat::setCurrentFolder(folder.c_str())) return false;
  plat::makeFolder("sound");
  for (const char* name : {"vortec_idle_loop02.wav", "eng_stock3.wav", "eng_sports4.wav", "eng_high2.wav", "loop.wav"})
    writeLoop(std::string("sound/") + name);
  for (int track = 1; track <= kRaceMusicTracks; ++track) writeLoop("sound/track" + std::to_string(track) + ".wav");
  resetSoundDefaults();
  setSoundOutputMode(16, 2, 22050);
  gSoundDevice = &gQuietDevice;
  if (startSound() != 1) return false;

  gSituation.vehicleCount = kBenchTrucks;
  for (int i = 0; i < kBenchTrucks; ++i) {
    CVehicle& truck = CSituation::vehicles[i];
    const float a = float(2 * M_PI * i / kBenchTrucks);
    truck.wPos = {4000.0f + 80.0f * std::cos(a), 100.0f, 4000.0f + 80.0f * std::sin(a)};
    truck.eng.redline = 5000.0f;
    truck.eng.rpm = 2000.0f + 200.0f * float(i);
    truck.eng.Throttle = 0.7f;
  }
  gPlayerVehicle = &CSituation::vehicles[0];
  gSound.clearContinuousSounds();
  for (int i = 0; i < kBenchLoops; ++i) {
    const float a = float(2 * M_PI * i / kBenchLoops);
    gLoopPlaces[i][0] = 4000.0f + 300.0f * std::cos(a);
    gLoopPlaces[i][1] = 100.0f;
    gLoopPlaces[i][2] = 4000.0f + 300.0f * std::sin(a);
    gSound.addContinuousSound("loop.wav", gLoopPlaces[i], nullptr, 1.5f, 1.0f, 60.0f, 1);
  }
  for (int i = 0; i < kBenchParticles; ++i) gBenchParticles[i] = {4000.0f + float(i), 90.0f, 4000.0f};

  SRaceSoundHooks race = raceSoundHooks();
  race.raceRunning = [] { return 1; };
  race.levelName = [] { return "benchlevel"; };
  setRaceSoundHooks(race);
  SGameSoundHooks hooks;
  hooks.viewCamera = [](int view, SListenerCamera& out) {
    out.mode = 0;
    out.vehicle = &CSituation::vehicles[0];
    out.position = CSituation::vehicles[0].wPos + CVector(0.0f, 5.0f, -20.0f);
    return view == 1;
  };
  hooks.particle = [](int index, CVector& position, int& kind) {
    position = gBenchParticles[index];
    kind = 1;
    return true;
  };
  setGameSoundHooks(hooks);
  gFrameTime = 65536 / 60;
  gSound.start();
  gSound.startRaceMusic();
  gSoundReady = gSound.started == 1;
  return gSoundReady;
}

void BM_RaceSoundUpdate(benchmark::State& state) {
  if (!prepareRaceSound()) return state.SkipWithError("the race's sounds could not start");
  for (int frame = 0; frame < 10; ++frame) gSound.update();  // every sound that will play is playing
  int frame = 0;
  const uint64_t allocationsBefore = allocationCount();
  for (auto _ : state) {
    // The trucks rev up and down and the loops' objects drift.
    for (int i = 0; i < kBenchTrucks; ++i)
      CSituation::vehicles[i].eng.rpm = 2000.0f + 1500.0f * std::sin(0.01f * float(frame + 37 * i));
    for (int i = 0; i < kBenchLoops; ++i) gLoopPlaces[i][0] += (frame & 64) ? 0.1f : -0.1f;
    gSound.update();
    ++frame;
  }
  const double allocations = double(allocationCount() - allocationsBefore);
  state.counters["allocs/frame"] = allocations / double(state.iterations());
  state.counters["playing"] = double(getNumActiveSfx());
}
BENCHMARK(BM_RaceSoundUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
