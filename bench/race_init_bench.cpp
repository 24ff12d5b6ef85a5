// The race object's start-up fill on a full install: 214 truck files, a
// catalogue of 126 parts and 200 situations in "world". The install is
// written once per run by the truck maker, then widened with copies.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "bench_support.h"
#include "race/race.h"

namespace {


// A file that can't be opened gives an empty string here, not an error.
std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces the count on the second line and appends parts up to 126.
std::string widen(const std::string& text, const char* entry) {
  // The count is the text between the first two newlines. With a count of 6, that line becomes
  // kMaxParts, the listed parts stay as they are, and parts 7 to kMaxParts are added.
  const size_t first = text.find('\n'), second = text.find('\n', first + 1);
  const int count = std::atoi(text.substr(first + 1, second - first - 1).c_str());
  std::string out = text.substr(0, first + 1) + std::to_string(kMaxParts) + text.substr(second);
  // Without a closing newline the first added "----" would run on from the file's last line.
  if (!out.empty() && out.back() != '\n') out += '\n';
  for (int i = count + 1; i <= kMaxParts; ++i) {
    char buffer[512];
    // The number goes in three times, so an entry takes three %d at most; text past 511 characters
    // would be cut.
    std::snprintf(buffer, sizeof buffer, entry, i, i, i);
    out += buffer;
  }
  return out;
}

bool prepareInstall() {
  // The static runs the set-up on the first call only; later calls get the same result, a failure
  // included.
  static const bool ready = [] {
    const std::string game = writeSampleGame("dc_race_init_bench_", DC_TOOLS_DIR, {"make_sample_truck"}, nullptr);
    if (game.empty()) return false;
    namespace fs = std::filesystem;
    const std::string truck = readAll(game + "/truck/sample.trk");
    // Starting at 2 writes kMaxTrucks - 2 copies, 212 for 214 trucks; the sample install has to
    // supply the other two.
    for (int i = 2; i < kMaxTrucks; ++i) std::ofstream(game + "/truck/t" + std::to_string(1000 + i) + ".trk") << truck;
    // Written under a second name because opening parts.txt for output would empty it before
    // readAll reads it. The temporary stream closes at the end of the statement, ahead of the
    // rename.
    std::ofstream(game + "/parts/parts.txt.new")
        << widen(readAll(game + "/parts/parts.txt"),
                 "----\npart %d\n----\nCode\nBENCH%d\nCategory\nEngine\nPrice\n%d\nAero\n0\nBrake\n0\nCG\n0\nTire CF\n0\n"
                 "Torque\n0.01\nWeight\n1\nModels\n\nPrerequisites\n\nIncompatible parts\n\nIncompatible trucks\n\n"
                 "Team\n\n\n\n");
    std::ofstream(game + "/parts/parts.loc.new")
        << widen(readAll(game + "/parts/parts.loc"), "----\npart %d\nBench part %d\nDescription\nPart number %d.\n");
    fs::rename(game + "/parts/parts.txt.new", game + "/parts/parts.txt");
    fs::rename(game + "/parts/parts.loc.new", game + "/parts/parts.loc");
    fs::create_directories(game + "/world");
    for (int i = 0; i < kMaxTracks; ++i)
      std::ofstream(game + "/world/t" + std::to_string(1000 + i) + ".sit")
          << "sample.lvl\n!Race Track Name\nTrack " << i << "\n1\n2\n3\n4\nlogo\nx\n1\n2\n3\n4\n5\n6\n7\n8\ntype\n2\n";
    // The process stays in this folder, as gRace.init() is given no path.
    return chdir(game.c_str()) == 0;
  }();
  return ready;
}

void BM_RaceInit(benchmark::State& state) {
  if (!prepareInstall()) {
    state.SkipWithError("the install could not be written");
    return;
  }
  for (auto _ : state) {
    gRace.init();
    benchmark::DoNotOptimize(gRace.truckCount);
  }
  // A list that came out short would make the time look better than a full install's, so the run
  // is reported as an error.
  if (gRace.truckCount != kMaxTrucks || gRace.trackCount != kMaxTracks || gPartsCatalogue.partCount != kMaxParts)
    state.SkipWithError("the install did not fill every list");
  state.counters["trucks"] = gRace.truckCount;
  state.counters["tracks"] = gRace.trackCount;
  state.counters["parts"] = gPartsCatalogue.partCount;
}
BENCHMARK(BM_RaceInit)->Unit(benchmark::kMillisecond);

}  // namespace
