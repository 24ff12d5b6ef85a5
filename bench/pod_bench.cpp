// Archive benchmarks: CRC-32 throughput, and mounting and searching an
// archive of 100,000 files.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "foundation/io/crc32.h"
#include "foundation/files/pod_file.h"
#include "foundation/files/pod_writer.h"
#include "foundation/system/text_format.h"

namespace {

// Measures checksum speed on repeatable pseudo-random bytes, and opening and searching one large
// archive. The fixed seed gives every run the same data; only whole groups of eight bytes are
// filled, so a remainder would stay zero. The mount and lookup benchmarks share a single archive,
// written on first use and deleted with its folder at program exit.
std::vector<uint8_t> randomBytes(size_t n) {
  std::mt19937_64 rng(42);
  std::vector<uint8_t> out(n);
  for (size_t i = 0; i + 8 <= n; i += 8) {
    uint64_t v = rng();
    for (int k = 0; k < 8; ++k) out[i + size_t(k)] = uint8_t(v >> (8 * k));
  }
  return out;
}

void BM_Crc32(benchmark::State& state) {
  const std::vector<uint8_t> data = randomBytes(size_t(state.range(0)));
  uint32_t crc = 0;
  for (auto _ : state) {
    // Restarts from kCrc32Start, so each pass is a complete checksum and not a continuation of the
    // last.
    crc = crc32Update(kCrc32Start, data.data(), data.size());
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Crc32)->Arg(64 << 20)->Arg(4096)->Arg(64)->Unit(benchmark::kMicrosecond);

// The definition, one bit at a time: what the table version is measured against.
void BM_Crc32Bitwise(benchmark::State& state) {
  const std::vector<uint8_t> data = randomBytes(size_t(state.range(0)));
  for (auto _ : state) {
    uint32_t crc = kCrc32Start;
    for (uint8_t b : data) {
      // The byte enters at the top, and each of the eight steps shifts one bit out, applying the
      // polynomial when that bit was set.
      crc ^= uint32_t(b) << 24;
      for (int i = 0; i < 8; ++i) crc = (crc & 0x80000000u) ? (crc << 1) ^ kCrc32Polynomial : (crc << 1);
    }
    benchmark::DoNotOptimize(crc);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Crc32Bitwise)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

constexpr int kEntries = 100000;

// One POD3 archive of 100,000 small files in a temporary folder, written once.
struct SBigArchive {
  std::string folder;
  std::string path;
  std::vector<std::string> lookups;  // every name, in mixed case and shuffled

  SBigArchive() {
    // The random number keeps runs at the same time out of each other's folder.
    folder = (std::filesystem::temp_directory_path() / formatString("pod_bench_%u", unsigned(std::random_device{}())))
                 .string();
    std::filesystem::create_directories(folder);
    path = folder + "/big.pod";
    std::vector<SPodSourceFile> files(kEntries);
    for (int i = 0; i < kEntries; ++i) {
      // The running number makes every name unique, while i % 997 spreads the files over 997
      // folders: file 1000 is LEVELS\AREA003\OBJECT001000.DAT.
      files[size_t(i)].name = formatString("LEVELS\\AREA%03d\\OBJECT%06d.DAT", i % 997, i);
      // Sizes run from 0 to 12 bytes, so every thirteenth file is empty.
      files[size_t(i)].data.assign(size_t(i % 13), uint8_t(i));
      files[size_t(i)].time = 1000000000 + i;
    }
    std::string error;
    if (!writePodFile(path.c_str(), SPodWriteOptions(), files, error)) std::abort();
    for (const SPodSourceFile& f : files) {
      std::string name = f.name;
      // Lowers every third character if it is a capital: LEVELS\AREA003 becomes lEVeLS\AReA003.
      // Lookups therefore have to ignore case to find the file.
      for (size_t k = 0; k < name.size(); k += 3)
        if (name[k] >= 'A' && name[k] <= 'Z') name[k] = char(name[k] + 32);
      lookups.push_back(name);
    }
    // Shuffled so that searches do not follow archive order; the fixed seed repeats the same
    // order.
    std::shuffle(lookups.begin(), lookups.end(), std::mt19937(7));
  }
  ~SBigArchive() {
    // With an error code given, a failed removal is ignored and does not throw during exit.
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
  }
};

SBigArchive& bigArchive() {
  static SBigArchive archive;
  return archive;
}

void BM_PodMount100k(benchmark::State& state) {
  SBigArchive& big = bigArchive();
  for (auto _ : state) {
    // Made anew each pass, so its destruction is timed along with the mount.
    CPodFile pod;
    if (!pod.mount(big.path.c_str())) state.SkipWithError("mount failed");
    benchmark::DoNotOptimize(pod.entryCount());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * kEntries);
}
BENCHMARK(BM_PodMount100k)->Unit(benchmark::kMillisecond);

void BM_PodLookup100k(benchmark::State& state) {
  SBigArchive& big = bigArchive();
  CPodFile pod;
  if (!pod.mount(big.path.c_str())) {
    state.SkipWithError("mount failed");
    return;
  }
  size_t next = 0;
  for (auto _ : state) {
    int index = pod.lookup(big.lookups[next].c_str());
    benchmark::DoNotOptimize(index);
    // Wraps to the first name after all 100,000 have been asked for.
    if (++next == big.lookups.size()) next = 0;
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_PodLookup100k);

}  // namespace
