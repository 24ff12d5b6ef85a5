// The software mixer: one second of 16-bit stereo output at 22050 Hz mixed
// from 1, 16 and 64 playing sounds (placed around the listener, moving, so
// that every block works out doppler, ear distances and delays), held against
// copying the same bytes with memcpy; the time per second of output is the
// share of a core the mixer takes ("core" counter). Also: starting a sound
// of a cached sample, and the allocations per mixed block (none). Beside
// them the platform's DirectSound layer mixes 30 looping 3D buffers placed
// and moving the same way, held against the software mixer's 30 slots.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_ratios.h"
#include "bench_support.h"
#include "platform/dsound.h"
#include "platform/platform.h"
#include "sound/mixer.h"
#include "sound/samples.h"
#include "sound/sfx.h"
#include "sound/sound_device.h"
#include "sound/sound_internal.h"
#include "sound/sound_lock.h"
#include "sound/sound_output.h"
#include "sound/wav_header.h"

namespace {

constexpr int kRate = 22050;

CSilentSoundDevice gSilentDevice(2048);
bool gReady = false;

// Two seconds of a tone (the second channel an octave up).
void writeWav(const std::string& path, int channels, double hertz) { writeSineWav(path, channels, kRate, 2.0, hertz, 8000); }

// Once per program: two seconds of a mono and a stereo sample in a
// temporary "sound" folder, and sound output through the silent device.
bool prepareSound() {
  if (gReady) return true;
  const std::string folder = temporaryInstallFolder("dcsound");
  if (folder.empty() || !plat::setCurrentFolder(folder.c_str())) return false;
  plat::makeFolder("sound");
  writeWav("sound/mono.wav", 1, 330.0);
  writeWav("sound/stereo.wav", 2, 220.0);
  resetSoundDefaults();
  setSoundOutputMode(16, 2, kRate);
  // The device is the silent one; the sound system takes it as if opened.
  gSoundDevice = &gSilentDevice;
  gReady = startSound() == 1 && loadSample("mono.wav") && loadSample("stereo.wav");
  return gReady;
}

// Starts count looping sounds around the listener, half of them moving.
void startSounds(int count) {
  killAllSfx();
  for (int i = 0; i < count; ++i) {
    const double angle = 2 * M_PI * i / count;
    pushSfxOptions();
    setNextSfxFlags(kSfxLoop);
    setNextSfxPos(40 * std::cos(angle), 2, 40 * std::sin(angle));
    if (i % 2) setNextSfxVel(float(30 * std::sin(angle)), 0, float(-30 * std::cos(angle)));
    setNextSfxFreq(0.8f + 0.01f * float(i % 40));
    startSfx(i % 3 ? "mono.wav" : "stereo.wav");
    popSfxOptions();
  }
}

void BM_MixOneSecond(benchmark::State& state) {
  if (!prepareSound()) return state.SkipWithError("sound output could not start");
  const int count = int(state.range(0));
  startSounds(count);
  if (getNumActiveSfx() != count) return state.SkipWithError("not every sound started");
  std::vector<int16_t> out(size_t(kRate) * 2);
  void* outputs[2] = {out.data(), out.data() + 1};
  const uint32_t blocksBefore = gMix.blockCounter;
  const uint64_t allocationsBefore = allocationCount();
  for (auto _ : state) {
    lockSound();
    pollSfx(outputs, 16, 2, kRate, kRate, 4);
    unlockSound();
    benchmark::DoNotOptimize(out.data());
  }
  // Read before the counters below, which allocate their own entries.
  const double allocations = double(allocationCount() - allocationsBefore);
  const double blocks = double(gMix.blockCounter - blocksBefore);
  state.counters["core"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate |
                                                                              benchmark::Counter::kInvert);
  state.counters["allocs/block"] = blocks > 0 ? allocations / blocks : 0.0;
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size() * sizeof(int16_t)));
  killAllSfx();
}
BENCHMARK(BM_MixOneSecond)->Arg(1)->Arg(16)->Arg(30)->Arg(64)->Unit(benchmark::kMicrosecond);

// The layer's object: 16-bit stereo at 22050 Hz, a listener, and 30 looping
// 3D buffers of two seconds (every third one stereo), around the listener
// at 40 units, half of them moving, at rates 0.8 to 1.2 of their own.
struct SLayerScene {
  plat::ds::Device* device = nullptr;
  plat::ds::Buffer* primary = nullptr;
  plat::ds::Listener* listener = nullptr;
  std::vector<plat::ds::Buffer*> buffers;
  bool ready = false;
};

SLayerScene& layerScene() {
  static SLayerScene scene;
  if (scene.ready) return scene;
  namespace ds = plat::ds;
  ds::setManualMixing(true);
  unsetenv("DUNECREST_DSOUND_SIMULATE");
  if (ds::createDevice(nullptr, &scene.device) != ds::kOk) return scene;
  scene.device->setCooperativeLevel(nullptr, ds::kCoopPriority);
  ds::BufferDesc primary;
  primary.flags = ds::kBufferPrimary | ds::kBufferCtrl3d;
  if (scene.device->createBuffer(primary, &scene.primary) != ds::kOk) return scene;
  ds::WaveFormat out{ds::kFormatPcm, 2, kRate, kRate * 4, 4, 16};
  scene.primary->setFormat(out);
  scene.primary->queryListener(&scene.listener);
  for (int i = 0; i < 30; ++i) {
    const int channels = i % 3 ? 1 : 2;
    ds::WaveFormat format{ds::kFormatPcm, uint16_t(channels), kRate, uint32_t(kRate * 2 * channels),
                          uint16_t(2 * channels), 16};
    ds::BufferDesc desc;
    desc.flags = ds::kBufferCtrl3d | ds::kBufferCtrlVolume | ds::kBufferCtrlFrequency;
    desc.bufferBytes = uint32_t(kRate * 2 * 2 * channels);
    desc.format = &format;
    ds::Buffer* buffer = nullptr;
    if (scene.device->createBuffer(desc, &buffer) != ds::kOk) return scene;
    void* data = nullptr;
    uint32_t bytes = 0;
    buffer->lock(0, desc.bufferBytes, &data, &bytes, nullptr, nullptr, 0);
    int16_t* samples = static_cast<int16_t*>(data);
    for (uint32_t k = 0; k < bytes / 2; ++k)
      samples[k] = int16_t(8000 * std::sin(2 * M_PI * 330.0 * (k % uint32_t(channels) + 1) * (k / uint32_t(channels)) / kRate));
    buffer->unlock(data, bytes, nullptr, 0);
    ds::Buffer3d* placed = nullptr;
    buffer->query3dBuffer(&placed);
    const double angle = 2 * M_PI * i / 30;
    placed->setPosition(float(40 * std::cos(angle)), 2, float(40 * std::sin(angle)), ds::kApplyImmediate);
    placed->setMinDistance(20, ds::kApplyImmediate);
    if (i % 2)
      placed->setVelocity(float(30 * std::sin(angle)), 0, float(-30 * std::cos(angle)), ds::kApplyImmediate);
    placed->release();
    buffer->setFrequency(uint32_t(kRate * (0.8 + 0.01 * (i % 40))));
    buffer->play(ds::kPlayLooping);
    scene.buffers.push_back(buffer);
  }
  scene.ready = true;
  return scene;
}

void BM_DsLayerMixOneSecond(benchmark::State& state) {
  if (!layerScene().ready) return state.SkipWithError("the DirectSound layer could not be set up");
  std::vector<int16_t> out(size_t(kRate) * 2);
  for (auto _ : state) {
    plat::ds::mixOutput(out.data(), kRate);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["core"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate |
                                                                              benchmark::Counter::kInvert);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(out.size() * sizeof(int16_t)));
}
BENCHMARK(BM_DsLayerMixOneSecond)->Unit(benchmark::kMicrosecond);

// The reference: the same second of output copied.
void BM_CopyOneSecond(benchmark::State& state) {
  std::vector<int16_t> from(size_t(kRate) * 2, 7), to(size_t(kRate) * 2);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), to.size() * sizeof(int16_t));
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(to.size() * sizeof(int16_t)));
}
BENCHMARK(BM_CopyOneSecond)->Unit(benchmark::kMicrosecond);

// Starting (and killing) a sound of a cached sample.
void BM_StartCachedSfx(benchmark::State& state) {
  if (!prepareSound()) return state.SkipWithError("sound output could not start");
  killAllSfx();
  for (auto _ : state) {
    pushSfxOptions();
    setNextSfxPos(10, 0, 5);
    const SfxHandle handle = startSfx("mono.wav");
    popSfxOptions();
    benchmark::DoNotOptimize(handle);
    killSfx(handle);
  }
}
BENCHMARK(BM_StartCachedSfx);

}  // namespace

DC_BENCHMARK_MAIN_WITH_REFERENCES({"BM_MixOneSecond/1", "BM_CopyOneSecond"}, {"BM_MixOneSecond/16", "BM_CopyOneSecond"},
                                  {"BM_MixOneSecond/30", "BM_CopyOneSecond"}, {"BM_MixOneSecond/64", "BM_CopyOneSecond"},
                                  {"BM_DsLayerMixOneSecond", "BM_MixOneSecond/30"})
