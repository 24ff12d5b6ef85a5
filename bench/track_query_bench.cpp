// The web track search's parser on a 200-record answer held in memory: the
// time of one whole parse ("us_per_answer") and the allocations it makes per
// record ("allocations_per_record"), which should be none: the records go
// into the caller's array and the lines into fixed buffers.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench_support.h"
#include "foundation/io/streams.h"
#include "net/track_query.h"

namespace {

constexpr int kAnswerRecords = 200;

std::string sampleQueryAnswer() {
  std::string text = "--PAK_CHOOIE_UNF--\n200\n0\n";
  for (int i = 0; i < kAnswerRecords; ++i) {
    const std::string n = std::to_string(i);
    text += "STARTMU\nhttp://tracks.invalid/files/track" + n + (i % 3 ? ".lte" : ".pod") + "\nTrack number " + n +
            "\nA drive over dunes and along the lake, with jumps\nAuthor " + n + "\n" + std::to_string(10000 + i * 37) +
            "\n" + (i % 2 ? "rally" : "circuit") + "\n" + (i % 3 ? "L" : "P") + "\n2004-0" + std::to_string(1 + i % 9) +
            "-1" + std::to_string(i % 10) + "\n" + std::to_string(i * 3) + "\n";
  }
  return text + "--GRABUALSA--\n";
}

void BM_TrackQueryParse(benchmark::State& state) {
  const std::string answer = sampleQueryAnswer();
  std::vector<STrackSearchResult> results(kAnswerRecords);
  char status[256];
  uint64_t allocations = 0;
  for (auto _ : state) {
    CInStreamMemory in;
    in.open(answer.data(), int32_t(answer.size()));
    int first = 0, second = 0, count = kAnswerRecords;
    const uint64_t before = allocationCount();
    const int result = parseTrackQueryAnswer(&in, status, sizeof status, results.data(), &first, &second, &count);
    allocations += allocationCount() - before;
    if (result != 5 || count != kAnswerRecords) {
      state.SkipWithError("the answer was not read whole");
      break;
    }
    benchmark::DoNotOptimize(results.data());
  }
  state.counters["us_per_answer"] =
      benchmark::Counter(double(state.iterations()) * 1e-6, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["allocations_per_record"] =
      double(allocations) / double(state.iterations() ? state.iterations() : 1) / double(kAnswerRecords);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(answer.size()));
}
BENCHMARK(BM_TrackQueryParse)->Unit(benchmark::kMicrosecond);

}  // namespace
