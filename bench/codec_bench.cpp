// Codec benchmarks: LZW compression and expansion (in MB of uncompressed
// data per second), the LZW pipe the light levels are read through, and the
// text armour.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "foundation/io/codecs.h"
#include "foundation/io/lzw.h"
#include "foundation/io/streams.h"

namespace {

constexpr size_t kSampleSize = 8 << 20;

// Level-like data: runs, repeated records and some noise.
std::vector<uint8_t> levelSample() {
  std::mt19937 rng(1);
  std::vector<uint8_t> out;
  out.reserve(kSampleSize);
  while (out.size() < kSampleSize) {
    switch (rng() % 3) {
      case 0: out.insert(out.end(), 16 + rng() % 64, uint8_t(rng() % 4)); break;
      case 1: {
        static const char kRecord[] = "object tree 12 34 heading 90 scale 1.0\n";
        out.insert(out.end(), kRecord, kRecord + sizeof kRecord - 1);
        break;
      }
      default:
        for (int i = 0; i < 8; ++i) out.push_back(uint8_t(rng()));
    }
  }
  out.resize(kSampleSize);
  return out;
}

std::vector<uint8_t> randomSample() {
  std::mt19937 rng(2);
  std::vector<uint8_t> out(kSampleSize);
  for (uint8_t& b : out) b = uint8_t(rng());
  return out;
}

std::vector<uint8_t> run(CCodec& codec, const std::vector<uint8_t>& input) {
  codec.reset();
  CInStreamMemory in;
  in.open(input.data(), int32_t(input.size()));
  COutStreamMemory out;
  codec.process(in, out);
  codec.finish(out);
  return std::vector<uint8_t>(out.data(), out.data() + out.size());
}

const std::vector<uint8_t>& sample(int kind) {
  static const std::vector<uint8_t> level = levelSample();
  static const std::vector<uint8_t> noise = randomSample();
  return kind == 0 ? level : noise;
}

void BM_LzwCompress(benchmark::State& state) {
  const std::vector<uint8_t>& data = sample(int(state.range(0)));
  CLZWCompress codec(32768, 8);
  size_t packed = 0;
  for (auto _ : state) packed = run(codec, data).size();
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
  state.counters["ratio"] = double(packed) / double(data.size());
  state.SetLabel(state.range(0) == 0 ? "level-like" : "random");
}
BENCHMARK(BM_LzwCompress)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LzwExpand(benchmark::State& state) {
  const std::vector<uint8_t>& data = sample(int(state.range(0)));
  CLZWCompress compress(32768, 8);
  const std::vector<uint8_t> packed = run(compress, data);
  CLZWDecompress codec(32768, 8);
  for (auto _ : state) benchmark::DoNotOptimize(run(codec, packed).size());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
  state.SetLabel(state.range(0) == 0 ? "level-like" : "random");
}
BENCHMARK(BM_LzwExpand)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// How a compressed light level is read: a pipe with a 2048-byte buffer.
void BM_LzwPipeRead(benchmark::State& state) {
  const std::vector<uint8_t>& data = sample(0);
  CLZWCompress compress(32768, 8);
  const std::vector<uint8_t> packed = run(compress, data);
  std::vector<uint8_t> block(4096);
  for (auto _ : state) {
    auto* source = new CInStreamMemory;
    source->open(packed.data(), int32_t(packed.size()));
    CInStreamPipe pipe(new CLZWDecompress(32768, 8), source, true, 2048);
    int64_t total = 0;
    for (int32_t n; (n = pipe.read(block.data(), int32_t(block.size()))) > 0;) total += n;
    if (total != int64_t(data.size())) state.SkipWithError("short read");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_LzwPipeRead)->Unit(benchmark::kMillisecond);

void BM_AsciiArmor(benchmark::State& state) {
  const std::vector<uint8_t> data(sample(1).begin(), sample(1).begin() + (1 << 20));
  CAsciiArmor codec;
  for (auto _ : state) benchmark::DoNotOptimize(run(codec, data).size());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_AsciiArmor)->Unit(benchmark::kMillisecond);

}  // namespace
