// The race loop: µs per frame of a race on the sample level with its sample
// trucks standing on the grid, drawn into the counting driver (nothing is
// rasterised), on a clock that moves 1/60 s a frame; and the allocations made
// per frame (there must be none). Each iteration is one race of 600 frames; the load and the teardown
// are not timed.
//
// And the race start: ms from asking for the race to the end of its load
// (the race's first reading of its clock), with the folders the case-blind
// path look-up read on the way: at the program's first race start
// ("first_folder_reads") and on average ("folder_reads").
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <string>

#include "bench_support.h"
#include "foundation/config/settings.h"
#include "foundation/system/entry_point.h"
#include "platform/platform.h"
#include "race/race_loop.h"
#include "race/track_list.h"
#include "world/situation.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFramesPerRace = 600;
constexpr int32_t kTicks60th = 19661;  // 1/60 s of the tick count

struct SFrameWatch {
  int reads = 0;
  int32_t now = 0;
  Clock::time_point start, end;
  uint64_t allocationsAtStart = 0, allocationsAtEnd = 0;
} gWatch;

// Read 2 is the end of the first frame; timing and counting run from there
// to the last frame's reading, which asks the race to end.
int32_t benchTicks() {
  ++gWatch.reads;
  if (gWatch.reads == 2) {
    gWatch.allocationsAtStart = allocationCount();
    gWatch.start = Clock::now();
  }
  if (gWatch.reads == kFramesPerRace + 2) {
    gWatch.end = Clock::now();
    gWatch.allocationsAtEnd = allocationCount();
    gQuitRequested = 1;
  }
  gWatch.now += kTicks60th;
  return gWatch.now;
}

// Once per program: the sample install written by its makers into a
// temporary folder, entered, and the game started there headless.
bool enterSampleInstall() {
  static const bool ready = [] {
    setenv("DUNECREST_MESSAGES", "stderr", 0);
    setenv("DUNECREST_DEBUG_LOG", "/dev/null", 0);  // the loading steps' trace
    const std::string game = writeSampleGame("dc_race_loop_bench_", DC_TOOLS_DIR,
                                             {"make_sample_install", "make_sample_level", "make_sample_truck"}, nullptr);
    if (game.empty() || chdir(game.c_str()) != 0 || !startHeadlessGame()) return false;
    // The install's folders, with what the game's start made in them, last
    // changed an hour ago, as an installed game's did.
    namespace fs = std::filesystem;
    const auto installed = fs::file_time_type::clock::now() - std::chrono::hours(1);
    std::error_code error;
    for (const auto& entry : fs::recursive_directory_iterator(game, error))
      if (entry.is_directory()) fs::last_write_time(entry.path(), installed, error);
    fs::last_write_time(game, installed, error);
    return true;
  }();
  return ready;
}

struct SStartWatch {
  int reads = 0;
  int32_t now = 0;
  Clock::time_point loaded;
} gStartWatch;

// The first reading ends the load, and asks the race to end.
int32_t startTicks() {
  if (++gStartWatch.reads == 1) {
    gStartWatch.loaded = Clock::now();
    gQuitRequested = 1;
  }
  gStartWatch.now += kTicks60th;
  return gStartWatch.now;
}

void BM_RaceStart(benchmark::State& state) {
  if (!enterSampleInstall()) {
    state.SkipWithError("the sample install could not be made");
    return;
  }
  STrackInfo track;
  std::snprintf(track.fileName, sizeof track.fileName, "%s", "sample.sit");
  setRaceTickSource(startTicks);
  gComputerDrivers = 1;
  uint64_t folderReads = 0, firstFolderReads = 0;
  bool first = true;
  for (auto _ : state) {
    gStartWatch = SStartWatch{};
    installCountingDriver(kCountEveryList);
    const uint64_t readsBefore = plat::folderReadCount();
    const Clock::time_point asked = Clock::now();
    runRaceSession(&track);
    const uint64_t reads = plat::folderReadCount() - readsBefore;
    if (first) firstFolderReads = reads;
    first = false;
    folderReads += reads;
    removeCountingDriver();
    gQuitRequested = 0;
    if (gStartWatch.reads == 0) {
      state.SkipWithError("the race did not start");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(gStartWatch.loaded - asked).count());
  }
  setRaceTickSource(nullptr);
  state.counters["first_folder_reads"] = double(firstFolderReads);
  state.counters["folder_reads"] = double(folderReads) / double(state.iterations());
}
BENCHMARK(BM_RaceStart)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_RaceLoopFrame(benchmark::State& state) {
  if (!enterSampleInstall()) {
    state.SkipWithError("the sample install could not be made");
    return;
  }
  STrackInfo track;
  std::snprintf(track.fileName, sizeof track.fileName, "%s", "sample.sit");
  setRaceTickSource(benchTicks);
  gComputerDrivers = 1;  // the player and one computer driver
  uint64_t allocations = 0;
  for (auto _ : state) {
    gWatch = SFrameWatch{};
    installCountingDriver(kCountEveryList);
    runRaceSession(&track);
    removeCountingDriver();
    gQuitRequested = 0;
    const double seconds = std::chrono::duration<double>(gWatch.end - gWatch.start).count();
    state.SetIterationTime(seconds / kFramesPerRace);
    allocations += gWatch.allocationsAtEnd - gWatch.allocationsAtStart;
  }
  setRaceTickSource(nullptr);
  state.counters["allocs_per_frame"] = double(allocations) / double(state.iterations() * kFramesPerRace);
}
BENCHMARK(BM_RaceLoopFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5);

}  // namespace
