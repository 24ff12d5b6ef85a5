// Codec benchmarks: LZW compression and expansion (in MB of uncompressed
// data per second) over 64 MiB of level-like data, of random bytes and of
// text made of short words, each beside classic LZW as the Unix compress
// program does it, written plainly over memory; expansion also beside that
// program itself (ncompress's `compress -dc`, where it is installed); the
// LZW pipe the light levels are read through; the text armour.
//
// With DC_LZW_SAMPLE_DIR set, the three samples are also written there
// ("level-like.bin", "random.bin", "words.bin") so that other programs (such
// as compress itself) can be timed on the very same bytes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bench_ratios.h"
#include "foundation/io/codecs.h"
#include "foundation/io/lzw.h"
#include "foundation/io/streams.h"

namespace {

constexpr size_t kSampleSize = 64 << 20;

// Level-like data: runs, repeated records and some noise.
std::vector<uint8_t> levelSample() {
  std::mt19937 rng(1);
  std::vector<uint8_t> out;
  out.reserve(kSampleSize);
  while (out.size() < kSampleSize) {
    switch (rng() % 3) {
      case 0:
        out.insert(out.end(), 16 + rng() % 64, uint8_t(rng() % 4));
        break;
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

// Text made of short words: lower-case words of two to seven letters from a
// vocabulary of 4096, picked at random, between spaces, with a full stop and
// a line break now and then.
std::vector<uint8_t> wordsSample() {
  std::mt19937 rng(3);
  std::vector<std::string> vocabulary(4096);
  for (std::string& word : vocabulary) {
    const size_t letters = 2 + rng() % 6;
    for (size_t i = 0; i < letters; ++i) word.push_back(char('a' + rng() % 26));
  }
  std::vector<uint8_t> out;
  out.reserve(kSampleSize + 16);
  while (out.size() < kSampleSize) {
    const std::string& word = vocabulary[rng() % vocabulary.size()];
    out.insert(out.end(), word.begin(), word.end());
    const uint32_t end = rng() % 32;
    if (end == 0) out.insert(out.end(), {'.', '\n'});
    else if (end == 1) out.insert(out.end(), {'.', ' '});
    else out.push_back(' ');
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

void saveSample(const char* name, const std::vector<uint8_t>& data) {
  const char* folder = std::getenv("DC_LZW_SAMPLE_DIR");
  if (!folder || !*folder) return;
  const std::string path = std::string(folder) + "/" + name;
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
  }
}

const std::vector<uint8_t>& sample(int kind) {
  static const std::vector<uint8_t> level = [] {
    std::vector<uint8_t> s = levelSample();
    saveSample("level-like.bin", s);
    return s;
  }();
  static const std::vector<uint8_t> noise = [] {
    std::vector<uint8_t> s = randomSample();
    saveSample("random.bin", s);
    return s;
  }();
  static const std::vector<uint8_t> words = [] {
    std::vector<uint8_t> s = wordsSample();
    saveSample("words.bin", s);
    return s;
  }();
  return kind == 0 ? level : kind == 1 ? noise : words;
}

const char* sampleLabel(int kind) { return kind == 0 ? "level-like" : kind == 1 ? "random" : "short words"; }

// Runs a codec from memory into a fixed buffer (its pages already touched);
// the bytes written, or -1 when the buffer was too small or the codec failed.
int64_t run(CCodec& codec, const std::vector<uint8_t>& input, std::vector<uint8_t>& output) {
  codec.reset();
  CInStreamMemory in;
  in.open(input.data(), int32_t(input.size()));
  COutStreamMemory out;
  out.open(output.data(), int32_t(output.size()));
  if (codec.process(in, out) != CCodec::kCodecDone || codec.finish(out) != CCodec::kCodecDone) return -1;
  return out.tell();
}

std::vector<uint8_t> touchedBuffer(size_t size) { return std::vector<uint8_t>(size, 1); }

// ---------------------------------------------------------------- the reference

// Classic LZW in the manner of the Unix compress program: 9- to 16-bit codes
// packed least significant bit first, code 256 clears the table when it
// fills, a 69001-slot open-addressing hash of (prefix, byte) probed with a
// secondary step, and expansion along the prefix chains through a stack.
class CClassicLzw {
 public:
  static constexpr int kMaxBits = 16;
  static constexpr int32_t kTableSize = 1 << kMaxBits;
  static constexpr int32_t kHashSize = 69001;
  static constexpr int32_t kClear = 256;
  static constexpr int32_t kFirst = 257;

  CClassicLzw() : mKeys(size_t(kHashSize)), mCodes(size_t(kHashSize)), mPrefix(kTableSize), mSuffix(kTableSize) {}

  size_t compress(const uint8_t* in, size_t n, uint8_t* out) {
    uint8_t* o = out;
    if (n == 0) return 0;
    std::fill(mKeys.begin(), mKeys.end(), -1);
    int32_t freeEnt = kFirst;
    uint64_t acc = 0;
    int accBits = 0;
    auto put = [&](uint32_t code, int32_t bound) {
      acc |= uint64_t(code) << accBits;
      accBits += bitLength(uint32_t(bound));
      if (accBits >= 32) {
        std::memcpy(o, &acc, 4);
        o += 4;
        acc >>= 32;
        accBits -= 32;
      }
    };
    int32_t ent = in[0];
    for (size_t i = 1; i < n; ++i) {
      const int32_t c = in[i];
      const int32_t key = (c << kMaxBits) | ent;
      int32_t h = (c << 8) ^ ent;
      if (mKeys[size_t(h)] == key) {
        ent = mCodes[size_t(h)];
        continue;
      }
      if (mKeys[size_t(h)] >= 0) {
        const int32_t step = h == 0 ? 1 : kHashSize - h;
        bool found = false;
        do {
          h -= step;
          if (h < 0) h += kHashSize;
          if (mKeys[size_t(h)] == key) {
            ent = mCodes[size_t(h)];
            found = true;
            break;
          }
        } while (mKeys[size_t(h)] >= 0);
        if (found) continue;
      }
      put(uint32_t(ent), freeEnt - 1);
      ent = c;
      mKeys[size_t(h)] = key;
      mCodes[size_t(h)] = uint16_t(freeEnt++);
      if (freeEnt == kTableSize) {
        put(kClear, freeEnt - 1);
        std::fill(mKeys.begin(), mKeys.end(), -1);
        freeEnt = kFirst;
      }
    }
    put(uint32_t(ent), freeEnt - 1);
    std::memcpy(o, &acc, 8);
    return size_t(o - out) + size_t((accBits + 7) / 8);
  }

  size_t expand(const uint8_t* in, size_t n, uint8_t* out) {
    uint8_t* o = out;
    uint8_t stack[kTableSize];
    int32_t next = kFirst;
    int32_t previous = -1;
    int first = 0;
    uint64_t acc = 0;
    int accBits = 0;
    size_t pos = 0;
    for (;;) {
      const int width = bitLength(uint32_t(next));
      while (accBits < width && pos < n) {
        acc |= uint64_t(in[pos++]) << accBits;
        accBits += 8;
      }
      if (accBits < width) break;
      int32_t code = int32_t(acc & ((uint64_t(1) << width) - 1));
      acc >>= width;
      accBits -= width;
      if (code == kClear) {
        next = kFirst;
        previous = -1;
        continue;
      }
      if (previous < 0) {
        *o++ = uint8_t(code);
        previous = code;
        first = code;
        continue;
      }
      uint8_t* sp = stack + sizeof stack;
      int32_t e = code;
      if (code >= next) {  // the string just being defined: the previous one and its first byte
        *--sp = uint8_t(first);
        e = previous;
      }
      while (e >= 256) {
        *--sp = mSuffix[size_t(e)];
        e = mPrefix[size_t(e)];
      }
      *--sp = uint8_t(e);
      first = e;
      const size_t length = size_t(stack + sizeof stack - sp);
      std::memcpy(o, sp, length);
      o += length;
      if (next < kTableSize) {
        mPrefix[size_t(next)] = uint16_t(previous);
        mSuffix[size_t(next)] = uint8_t(first);
        ++next;
      }
      previous = code;
    }
    return size_t(o - out);
  }

 private:
  static int bitLength(uint32_t v) { return v < 256 ? 9 : 32 - __builtin_clz(v); }

  std::vector<int32_t> mKeys;
  std::vector<uint16_t> mCodes;
  std::vector<uint16_t> mPrefix;
  std::vector<uint8_t> mSuffix;
};

// ---------------------------------------------------------------- compression

void BM_LzwCompress(benchmark::State& state) {
  const std::vector<uint8_t>& data = sample(int(state.range(0)));
  std::vector<uint8_t> output = touchedBuffer(data.size() * 2);
  CLZWCompress codec(32768, 8);
  int64_t packed = 0;
  for (auto _ : state) packed = run(codec, data, output);
  if (packed < 0) state.SkipWithError("compression failed");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
  state.counters["ratio"] = double(packed) / double(data.size());
  state.SetLabel(sampleLabel(int(state.range(0))));
}
BENCHMARK(BM_LzwCompress)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_LzwCompressClassic(benchmark::State& state) {
  const std::vector<uint8_t>& data = sample(int(state.range(0)));
  std::vector<uint8_t> output = touchedBuffer(data.size() * 2 + 16);
  CClassicLzw codec;
  size_t packed = 0;
  for (auto _ : state) packed = codec.compress(data.data(), data.size(), output.data());
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
  state.counters["ratio"] = double(packed) / double(data.size());
  state.SetLabel(sampleLabel(int(state.range(0))));
}
BENCHMARK(BM_LzwCompressClassic)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- expansion

void BM_LzwExpand(benchmark::State& state) {
  const std::vector<uint8_t>& data = sample(int(state.range(0)));
  std::vector<uint8_t> scratch = touchedBuffer(data.size() * 2);
  CLZWCompress compress(32768, 8);
  const int64_t packedSize = run(compress, data, scratch);
  const std::vector<uint8_t> packed(scratch.begin(), scratch.begin() + std::max<int64_t>(packedSize, 0));
  std::vector<uint8_t> output = touchedBuffer(data.size() + 1);
  CLZWDecompress codec(32768, 8);
  int64_t size = 0;
  for (auto _ : state) size = run(codec, packed, output);
  if (size != int64_t(data.size()) || std::memcmp(output.data(), data.data(), data.size()) != 0)
    state.SkipWithError("expansion differs");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
  state.SetLabel(sampleLabel(int(state.range(0))));
}
BENCHMARK(BM_LzwExpand)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_LzwExpandClassic(benchmark::State& state) {
  const std::vector<uint8_t>& data = sample(int(state.range(0)));
  CClassicLzw codec;
  std::vector<uint8_t> scratch = touchedBuffer(data.size() * 2 + 16);
  const std::vector<uint8_t> packed(
      scratch.begin(), scratch.begin() + int64_t(codec.compress(data.data(), data.size(), scratch.data())));
  std::vector<uint8_t> output = touchedBuffer(data.size() + 1);
  size_t size = 0;
  for (auto _ : state) size = codec.expand(packed.data(), packed.size(), output.data());
  if (size != data.size() || std::memcmp(output.data(), data.data(), data.size()) != 0)
    state.SkipWithError("expansion differs");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
  state.SetLabel(sampleLabel(int(state.range(0))));
}
BENCHMARK(BM_LzwExpandClassic)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- the compress program

extern "C" char** environ;

// Runs the compress program with the given arguments, its standard output
// into outPath; true when it ran and exited with 0.
bool runCompressProgram(std::vector<std::string> args, const std::string& outPath) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  args.insert(args.begin(), "compress");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, "compress", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A sample compressed by the compress program into a folder of its own,
// removed at the end; empty when the program is missing or failed.
class CCompressedSample {
 public:
  explicit CCompressedSample(const std::vector<uint8_t>& data) {
    char folder[] = "/tmp/dc_codec_bench_XXXXXX";
    if (!mkdtemp(folder)) return;
    mFolder = folder;
    const std::string plain = mFolder + "/sample";
    if (FILE* f = std::fopen(plain.c_str(), "wb")) {
      const bool written = std::fwrite(data.data(), 1, data.size(), f) == data.size();
      if (std::fclose(f) == 0 && written && runCompressProgram({"-c", plain}, plain + ".Z")) mPacked = plain + ".Z";
    }
    std::filesystem::remove(plain);
  }
  ~CCompressedSample() {
    std::error_code ignored;
    if (!mFolder.empty()) std::filesystem::remove_all(mFolder, ignored);
  }
  const std::string& packed() const { return mPacked; }

 private:
  std::string mFolder;
  std::string mPacked;
};

// `compress -dc` expanding the sample it compressed into /dev/null, as a
// user runs the classic tool: its start and its reading of the compressed
// file (from the page cache) are in its time.
void BM_LzwExpandUncompress(benchmark::State& state) {
  const std::vector<uint8_t>& data = sample(int(state.range(0)));
  static std::unique_ptr<CCompressedSample> packed[3];
  std::unique_ptr<CCompressedSample>& mine = packed[state.range(0)];
  if (!mine) mine = std::make_unique<CCompressedSample>(data);
  if (mine->packed().empty()) {
    state.SkipWithError("the compress program (ncompress) is not installed");
    return;
  }
  for (auto _ : state)
    if (!runCompressProgram({"-dc", mine->packed()}, "/dev/null")) state.SkipWithError("compress -dc failed");
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
  state.SetLabel(sampleLabel(int(state.range(0))));
}
BENCHMARK(BM_LzwExpandUncompress)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---------------------------------------------------------------- the pipe and the armour

// How a compressed light level is read: a pipe with a 2048-byte buffer.
void BM_LzwPipeRead(benchmark::State& state) {
  const std::vector<uint8_t> data(sample(0).begin(), sample(0).begin() + (8 << 20));
  std::vector<uint8_t> scratch = touchedBuffer(data.size() * 2);
  CLZWCompress compress(32768, 8);
  const int64_t packedSize = run(compress, data, scratch);
  const std::vector<uint8_t> packed(scratch.begin(), scratch.begin() + std::max<int64_t>(packedSize, 0));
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
  std::vector<uint8_t> output = touchedBuffer(data.size() * 2);
  CAsciiArmor codec;
  for (auto _ : state) benchmark::DoNotOptimize(run(codec, data, output));
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}
BENCHMARK(BM_AsciiArmor)->Unit(benchmark::kMillisecond);

}  // namespace

DC_BENCHMARK_MAIN_WITH_REFERENCES({"BM_LzwCompress/0", "BM_LzwCompressClassic/0"},
                                  {"BM_LzwCompress/1", "BM_LzwCompressClassic/1"},
                                  {"BM_LzwCompress/2", "BM_LzwCompressClassic/2"},
                                  {"BM_LzwExpand/0", "BM_LzwExpandClassic/0"},
                                  {"BM_LzwExpand/1", "BM_LzwExpandClassic/1"},
                                  {"BM_LzwExpand/2", "BM_LzwExpandClassic/2"},
                                  {"BM_LzwExpand/0", "BM_LzwExpandUncompress/0/real_time"},
                                  {"BM_LzwExpand/1", "BM_LzwExpandUncompress/1/real_time"},
                                  {"BM_LzwExpand/2", "BM_LzwExpandUncompress/2/real_time"})
