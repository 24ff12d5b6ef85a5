// Speed of the fixed-arena heap that holds the presence kit's memory: one
// heapFree and one heapAlloc per step in a 256 KiB arena holding 1,000 live
// blocks of mixed sizes, against free and malloc of the same sizes in the
// same pattern. Best fit walks the whole block list, so the arena is
// expected to be slower; the ratio line says by how much.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "bench_ratios.h"
#include "foundation/system/fixed_heap.h"

namespace {

constexpr int kLiveBlocks = 1000;
constexpr int kHeapBenchArena = 262144;

// The sizes and the order of replacement, the same for both allocators.
struct SHeapBenchPlan {
  std::vector<int32_t> firstSizes;
  std::vector<int32_t> sizes;
  std::vector<int> victims;
};

const SHeapBenchPlan& heapBenchPlan() {
  static SHeapBenchPlan plan;
  if (!plan.sizes.empty()) return plan;
  std::mt19937 random(1234u);
  std::uniform_int_distribution<int32_t> size(8, 200);
  std::uniform_int_distribution<int> victim(0, kLiveBlocks - 1);
  for (int i = 0; i < kLiveBlocks; ++i) plan.firstSizes.push_back(size(random));
  for (int i = 0; i < 65536; ++i) {
    plan.sizes.push_back(size(random));
    plan.victims.push_back(victim(random));
  }
  return plan;
}

void BM_ArenaFreeAlloc(benchmark::State& state) {
  const SHeapBenchPlan& plan = heapBenchPlan();
  static uint8_t arena[kHeapBenchArena];
  SHeap heap;
  heapInit(heap, kHeapBenchArena, arena);
  std::vector<void*> live;
  for (int32_t s : plan.firstSizes) live.push_back(heapAlloc(heap, s));
  size_t step = 0;
  for (auto _ : state) {
    const size_t k = step++ & 65535;
    void*& slot = live[size_t(plan.victims[k])];
    heapFree(heap, slot);
    slot = heapAlloc(heap, plan.sizes[k]);
    if (!slot) {
      state.SkipWithError("the arena ran out");
      break;
    }
    benchmark::DoNotOptimize(slot);
  }
  state.counters["blocks"] = double(heap.blockCount);
}
BENCHMARK(BM_ArenaFreeAlloc);

void BM_MallocFree(benchmark::State& state) {
  const SHeapBenchPlan& plan = heapBenchPlan();
  std::vector<void*> live;
  for (int32_t s : plan.firstSizes) live.push_back(std::malloc(size_t(s)));
  size_t step = 0;
  for (auto _ : state) {
    const size_t k = step++ & 65535;
    void*& slot = live[size_t(plan.victims[k])];
    std::free(slot);
    slot = std::malloc(size_t(plan.sizes[k]));
    benchmark::DoNotOptimize(slot);
  }
  for (void* p : live) std::free(p);
}
BENCHMARK(BM_MallocFree);

}  // namespace

DC_BENCHMARK_MAIN_WITH_REFERENCES(SBenchReference{"BM_ArenaFreeAlloc", "BM_MallocFree"})
