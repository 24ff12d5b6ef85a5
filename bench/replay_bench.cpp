// The replay recorder's costs: building the time index of a full ring
// (20800 entries of ten trucks, wrapped so that the ring is out of time
// order) with the sort the recorder uses, against the exchange sort the
// index was first built with (the goal is under 20 ms for the first); and
// one playback step a frame with ten trucks.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "foundation/system/clock.h"
#include "race/hot_lap.h"
#include "race/race.h"
#include "race/race_loop.h"
#include "sim/vehicle.h"
#include "world/situation.h"

namespace {

constexpr int kBenchVehicles = 10;

// A full ring of ten trucks sampled four times a second, wrapped by 300 samples.
const std::vector<SReplayEntry>& fullRing(int32_t& ptr) {
  static std::vector<SReplayEntry> ring;
  static int32_t writeIndex = 0;
  if (ring.empty()) {
    ring.assign(kReplayEntries, SReplayEntry{});
    const int samples = kReplayEntries / kBenchVehicles + 300;
    int at = 0;
    for (int s = 0; s < samples; ++s)
      for (int v = 0; v < kBenchVehicles; ++v) {
        SReplayEntry& e = ring[size_t(at)];
        e.time = (s + 1) * kReplaySampleTicks;
        e.index = v;
        e.position = CVector(float(s) * 5.0f, 2.0f, float(v) * 20.0f);
        e.orientation = CVector(0.0f, float(s) * 0.01f, 0.0f);
        at = (at + 1) % kReplayEntries;
      }
    writeIndex = at;
  }
  ptr = writeIndex;
  return ring;
}

void loadRing(CReplay& r) {
  int32_t ptr = 0;
  const std::vector<SReplayEntry>& ring = fullRing(ptr);
  std::copy(ring.begin(), ring.end(), r.entries);
  r.demoRecordCount = kReplayEntries;
  r.demoRecordPtr = ptr;
}

void BM_BuildTimeIndex(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    loadRing(gHotLap);
    state.ResumeTiming();
    gHotLap.buildTimeIndex();
    benchmark::DoNotOptimize(gHotLap.markCount);
  }
  state.counters["marks"] = gHotLap.markCount;
}
BENCHMARK(BM_BuildTimeIndex)->Unit(benchmark::kMillisecond);

void BM_BuildTimeIndexByExchange(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    loadRing(gHotLap);
    state.ResumeTiming();
    gHotLap.buildTimeIndexByExchange();
    benchmark::DoNotOptimize(gHotLap.markCount);
  }
  state.counters["marks"] = gHotLap.markCount;
}
BENCHMARK(BM_BuildTimeIndexByExchange)->Unit(benchmark::kMillisecond)->Iterations(2);

// One viewer frame's placing of ten trucks, 1/60 s on each time.
void BM_PlaybackStepTenTrucks(benchmark::State& state) {
  gSituation.vehicleCount = kBenchVehicles;
  for (int v = 0; v < kBenchVehicles; ++v) gSituation.vehicles[v].isDynamic = 1;
  loadRing(gHotLap);
  gHotLap.buildTimeIndex();
  gFrameTime = 1092;
  gHotLap.playbackPosition = 0;
  for (auto _ : state) {
    gHotLap.playbackPosition += gFrameTime;
    gHotLap.playbackStep();
    benchmark::DoNotOptimize(gSituation.vehicles[0].wPos);
  }
  gSituation.vehicleCount = 0;
  gFrameTime = 0;
}
BENCHMARK(BM_PlaybackStepTenTrucks);

}  // namespace
