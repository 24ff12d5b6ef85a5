// The DirectSound device at hardware level 2 (a simulated hardware 3D
// driver) with 30 playing sounds: the layer calls one change flush makes
// ("calls/frame") and its time, when nothing moved (only the commit that
// ends every flush) and when every sound moved.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_support.h"
#include "platform/dsound.h"
#include "platform/platform.h"
#include "sound/samples.h"
#include "sound/sfx.h"
#include "sound/sound_lock.h"
#include "sound/sound_output.h"
#include "sound/wav_header.h"

namespace {

constexpr int kBenchRate = 22050;
constexpr int kSounds = 30;

std::vector<SfxHandle> gHandles;

// One second of a 330 Hz tone, mono.
void writeTone(const std::string& path) { writeSineWav(path, 1, kBenchRate, 1.0, 330.0, 8000); }

// Once per program: output through the simulated driver, mixed by hand (no
// SDL device), and 30 looping sounds around the listener.
bool prepareLevel2() {
  static bool ready = false;
  if (ready) return true;
  const std::string folder = temporaryInstallFolder("dcdsound");
  if (folder.empty() || !plat::setCurrentFolder(folder.c_str())) return false;
  plat::makeFolder("sound");
  writeTone("sound/tone.wav");
  plat::ds::setManualMixing(true);
  setenv("DUNECREST_DSOUND_SIMULATE", "hw3d:32", 1);
  resetSoundDefaults();
  forgetSoundDeviceLists();
  enableHwSoundMixing(2);
  if (!openSoundDevice() || getHwSoundMixingLevel() != 2 || !startSound()) return false;
  for (int i = 0; i < kSounds; ++i) {
    const double angle = 2 * M_PI * i / kSounds;
    pushSfxOptions();
    setNextSfxFlags(kSfxLoop);
    setNextSfxPos(40 * std::cos(angle), 2, 40 * std::sin(angle));
    gHandles.push_back(startSfx("tone.wav"));
    popSfxOptions();
  }
  ready = getNumActiveSfx() == kSounds;
  return ready;
}

// One frame's change flush: with state.range(0) set every sound moved first
// (under the lock, as a frame's updates are, so that one flush sends them).
// Moving, a frame makes 61 calls: 30 deferred positions and one commit from
// the flush, and 30 status reads by the handle checks of setSfxPosition.
// The sound thread's refresh of the sounds' status (every tenth of a second)
// adds its few calls to the count.
void BM_Level2ChangeFlush(benchmark::State& state) {
  if (!prepareLevel2()) return state.SkipWithError("level 2 could not start");
  const bool move = state.range(0) != 0;
  lockSound();
  unlockSound();  // what earlier frames left is sent
  const uint64_t before = plat::ds::callCount();
  double step = 0;
  for (auto _ : state) {
    lockSound();
    if (move) {
      step += 0.01;
      for (int i = 0; i < kSounds; ++i) {
        const double angle = 2 * M_PI * i / kSounds + step;
        setSfxPosition(gHandles[size_t(i)], 40 * std::cos(angle), 2, 40 * std::sin(angle));
      }
    }
    unlockSound();  // the flush
  }
  state.counters["calls/frame"] = double(plat::ds::callCount() - before) / double(state.iterations());
}
BENCHMARK(BM_Level2ChangeFlush)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
