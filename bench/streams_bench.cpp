// Speed of the file layer, the streams and the message table: character and
// block reading of files, reopening archived files, scanf over text, and
// message lookups.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "foundation/files/file_layer.h"
#include "foundation/config/message_table.h"
#include "foundation/io/streams.h"

namespace fs = std::filesystem;

namespace {

// A folder of this process's own with the benchmark's files, removed at exit.
struct SBenchFolder {
  SBenchFolder() {
    std::random_device random;
    folder = fs::temp_directory_path() / ("streams_bench_" + std::to_string(random()));
    fs::create_directories(folder);
  }
  ~SBenchFolder() {
    // The error_code overload reports a failed removal here instead of throwing, since an
    // exception leaving a destructor would end the program.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  }
  fs::path folder;
};

const fs::path& benchFolder() {
  // Built on the first call and shared by every benchmark after it, so a run that needs no files
  // creates no folder.
  static const SBenchFolder folder;
  return folder.folder;
}

std::string makeFile(const std::string& name, const std::string& bytes) {
  fs::path p = benchFolder() / name;
  // The temporary stream closes at the end of this statement, so the bytes are written out before
  // a reader opens the path.
  std::ofstream(p, std::ios::binary) << bytes;
  return p.string();
}

std::string textOf(size_t size) {
  std::string s;
  while (s.size() < size) s += "12 3.5 a line of text for the reader\r\n";
  // Cuts the last line to reach the exact size: 1 << 20 bytes hold 27594 lines of 38 bytes and the
  // first 4 bytes of another. The byte rates count on this size.
  s.resize(size);
  return s;
}

void BM_FileGetCharText(benchmark::State& state) {
  std::string path = makeFile("text.txt", textOf(1 << 20));
  CInStreamFile in;
  for (auto _ : state) {
    in.open(path.c_str(), false);
    int64_t sum = 0;
    // A negative value ends the file; the sum gives every character read a use, so the loop can't
    // be optimised away.
    for (int c; (c = in.getChar()) >= 0;) sum += c;
    benchmark::DoNotOptimize(sum);
    in.close();
  }
  state.SetBytesProcessed(state.iterations() * (1 << 20));
}
BENCHMARK(BM_FileGetCharText);

void BM_FileReadBlocks(benchmark::State& state) {
  std::string path = makeFile("blocks.bin", textOf(4 << 20));
  // The argument is the block size: with full reads, 4 MiB takes 65536 calls at 64 bytes but only
  // 64 at 65536.
  std::string buffer(static_cast<size_t>(state.range(0)), '\0');
  CInStreamFile in;
  for (auto _ : state) {
    in.open(path.c_str(), true);
    while (in.read(buffer.data(), static_cast<int32_t>(buffer.size())) > 0) {
    }
    in.close();
  }
  state.SetBytesProcessed(state.iterations() * (4 << 20));
}
BENCHMARK(BM_FileReadBlocks)->Arg(64)->Arg(4096)->Arg(65536);

// Opening small files of one archive again and again (the handle cache at work).
void BM_ReopenArchivedFile(benchmark::State& state) {
  std::string archive = makeFile("archive.pod", std::string(1 << 16, 'a'));
  SFileInfo info;
  std::snprintf(info.physicalPath, sizeof info.physicalPath, "%s", archive.c_str());
  // The entry is described by hand, without an archive directory: bytes 5000 to 5299, well inside
  // the 65536 written.
  info.offset = 5000;
  info.size = 300;
  CInStreamFile in;
  char buffer[300];
  for (auto _ : state) {
    in.openEntry(&info, true);
    benchmark::DoNotOptimize(in.read(buffer, sizeof buffer));
    in.close();
  }
  closeCachedFileHandles();
}
BENCHMARK(BM_ReopenArchivedFile);

void BM_ScanfNumbers(benchmark::State& state) {
  std::string text;
  // std::to_string gives a double six decimals, so i = 3 becomes the line "3 0.750000".
  for (int i = 0; i < 1000; ++i) text += std::to_string(i) + " " + std::to_string(i * 0.25) + "\n";
  CInStreamMemory in;
  for (auto _ : state) {
    in.open(text.data(), static_cast<int32_t>(text.size()));
    int a = 0;
    float b = 0;
    while (streamScanf(&in, "%d %f\n", &a, &b) == 2) benchmark::DoNotOptimize(a + b);
  }
  // An item is one line, an integer and a float together.
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ScanfNumbers);

void BM_TranslateMessage(benchmark::State& state) {
  std::string table = "title\n0\nflags\n0\nfont\n\"Arial\"\n";
  for (int i = 0; i < 2000; ++i) {
    table += "\"Message number " + std::to_string(i) + "\", \"Meldung " + std::to_string(i) + "\"\n";
  }
  std::string path = makeFile("msglist.txt", table);
  loadMessageFile(path.c_str());
  int i = 0;
  // An early key, the last one, a missing one and a middle one take turns through i & 3, so a
  // quarter of the lookups fail.
  std::string keys[4] = {"Message number 17", "Message number 1999", "Not in the table", "Message number 900"};
  for (auto _ : state) benchmark::DoNotOptimize(translateMessage(keys[i++ & 3].c_str()));
  freeMessageFile();
}
BENCHMARK(BM_TranslateMessage);

}  // namespace
