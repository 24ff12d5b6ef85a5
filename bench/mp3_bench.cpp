// MP3 decoding benchmarks over a 60-second 44.1-kHz joint-stereo 128-kbit/s
// file that lame makes when the program starts: the game's decoder beside
// libmpg123's generic decoder (gapless off) in the same run, as real-time
// factors (seconds of sound decoded per second); a parse-only seek to 54 s
// beside decoding the 54 s; and the allocations made while decoding.
#include <benchmark/benchmark.h>
#include <mpg123.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_ratios.h"
#include "bench_support.h"
#include "sound/mp3_decoder.h"

namespace {

constexpr int kRate = 44100;
constexpr int kSeconds = 60;

// Chords, a gliding tone, noise and clicks: enough going on in every band
// that the encoder keeps most subbands busy.
void writeSignal(const std::string& path) {
  // 44100 * 60 gives 2,646,000 stereo frames of 4 bytes, so 10,584,000 data bytes after a 44-byte
  // header; the reserve covers both and the vector never regrows.
  const int frames = kRate * kSeconds;
  std::vector<uint8_t> bytes;
  bytes.reserve(size_t(frames) * 4 + 44);
  // Low byte first whatever the host's byte order: 0x1234 is appended as 0x34, 0x12. u32 builds on
  // this by sending its low half first.
  auto u16 = [&](uint32_t v) {
    bytes.push_back(uint8_t(v));
    bytes.push_back(uint8_t(v >> 8));
  };
  auto u32 = [&](uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  const char* tags[] = {"RIFF", "WAVEfmt ", "data"};
  for (const char* c = tags[0]; *c; ++c) bytes.push_back(uint8_t(*c));
  // A RIFF size leaves out its own 8-byte chunk head, so it is the 44-byte header less 8, plus the
  // samples.
  u32(36 + uint32_t(frames) * 4);
  for (const char* c = tags[1]; *c; ++c) bytes.push_back(uint8_t(*c));
  u32(16);
  u16(1);
  u16(2);
  u32(kRate);
  u32(kRate * 4);
  u16(4);
  u16(16);
  for (const char* c = tags[2]; *c; ++c) bytes.push_back(uint8_t(*c));
  u32(uint32_t(frames) * 4);
  const double pi = 3.14159265358979323846;
  uint32_t seed = 99;
  for (int i = 0; i < frames; ++i) {
    const double t = double(i) / kRate;
    const double glide = 300 + 200 * std::sin(0.5 * t);
    const double noise = unitRandom(seed) * 2 - 1;
    // The noise is drawn once per frame, outside this loop, so both channels share it. They differ
    // only in the phase of the first tone and in a 0.1 % detuning of the third, which leaves joint
    // stereo both common and differing content.
    for (int ch = 0; ch < 2; ++ch) {
      double v = 0.15 * std::sin(2 * pi * 220 * t + ch) + 0.12 * std::sin(2 * pi * 277.2 * t) +
                 0.1 * std::sin(2 * pi * 329.6 * t * (1 + 0.001 * ch)) + 0.08 * std::sin(2 * pi * glide * t) +
                 0.04 * noise;
      // A click opens every half second and lasts 0.25 ms, about a dozen samples at 44.1 kHz.
      if (std::fmod(t, 0.5) < 1.0 / 4000) v += 0.5;
      // With noise within -1 to 1 the levels add up to 0.49, or 0.99 in a click, so the clamp
      // matters only if a level is raised; without it such a peak would wrap in int16_t.
      u16(uint16_t(int16_t(std::lround(std::max(-1.0, std::min(1.0, v)) * 32767))));
    }
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  // Nothing is reported here: lame then finds no input, and its exit status tells songPath.
  if (!f) return;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// The encoded file, made once.
const std::string& songPath() {
  // The lambda runs on the first call, which each benchmark makes before its timed loop. A failure
  // is kept as an empty path, so later benchmarks skip without trying again.
  static const std::string path = [] {
    const std::string folder = temporaryInstallFolder("dc_mp3_bench");
    if (folder.empty()) return std::string();
    const std::string wav = folder + "/song.wav";
    const std::string mp3 = folder + "/song.mp3";
    writeSignal(wav);
    // -t leaves out the info tag frame, so the stream starts with audio.
    const std::string command = "lame -t --quiet -m j -b 128 " + shellQuoted(wav) + " " + shellQuoted(mp3);
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "mp3_bench: lame failed\n");
      return std::string();
    }
    std::remove(wav.c_str());
    return mp3;
  }();
  return path;
}

bool openSong(CMP3Decoder& decoder) {
  const std::string& path = songPath();
  if (path.empty()) return false;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::fseek(f, 0, SEEK_END);
  const long size = std::ftell(f);
  std::fseek(f, 0, SEEK_SET);
  return decoder.prepare(f, int(size)) == 1;
}

void BM_MP3Decode(benchmark::State& state) {
  CMP3Decoder decoder;
  if (!openSong(decoder)) {
    state.SkipWithError("no song");
    return;
  }
  std::vector<int16_t> buffer(4608 * 2);
  int64_t frames = 0;
  uint64_t allocations = 0;
  int64_t mpegFrames = 0;
  for (auto _ : state) {
    // Every iteration decodes the whole song again with the same decoder. The allocation count is
    // read after this seek, so only the read loop is charged.
    decoder.seek(0);
    const uint64_t before = allocationCount();
    int64_t decoded = 0;
    int n;
    while ((n = decoder.read(buffer.data(), 4608)) > 0) decoded += n;
    allocations += allocationCount() - before;
    frames += decoded;
    // An MPEG-1 Layer III frame holds 1152 samples per channel; the 4608 asked for at a time are
    // four of them.
    mpegFrames += decoded / 1152;
    benchmark::DoNotOptimize(buffer.data());
  }
  // Seconds of sound over seconds of run time: 60 s decoded in 0.1 s shows as 600.
  state.counters["x_realtime"] = benchmark::Counter(double(frames) / kRate, benchmark::Counter::kIsRate);
  state.counters["allocs_per_frame"] = mpegFrames ? double(allocations) / double(mpegFrames) : 0.0;
}
BENCHMARK(BM_MP3Decode)->Unit(benchmark::kMillisecond);

void BM_Mpg123GenericDecode(benchmark::State& state) {
  if (songPath().empty()) {
    state.SkipWithError("no song");
    return;
  }
  mpg123_init();
  int error = 0;
  // Naming the decoder keeps the library from picking one tuned to the processor; a build without
  // it returns null.
  mpg123_handle* handle = mpg123_new("generic", &error);
  if (!handle) {
    state.SkipWithError("libmpg123 has no generic decoder");
    return;
  }
  mpg123_param(handle, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0.0);
  mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
  std::vector<unsigned char> buffer(4608 * 4);
  int64_t frames = 0;
  for (auto _ : state) {
    // Opening inside the timed loop restarts the song, as seek(0) does for the game's decoder.
    mpg123_open(handle, songPath().c_str());
    for (;;) {
      size_t done = 0;
      const int result = mpg123_read(handle, buffer.data(), buffer.size(), &done);
      // done is in bytes, 4 to a 16-bit stereo frame. It is added before the result is tested,
      // because the call that ends the stream may still deliver sound.
      frames += int64_t(done / 4);
      // The first read reports MPG123_NEW_FORMAT before any sound, so stopping on it would decode
      // nothing.
      if (result != MPG123_OK && result != MPG123_NEW_FORMAT) break;
    }
    mpg123_close(handle);
  }
  mpg123_delete(handle);
  state.counters["x_realtime"] = benchmark::Counter(double(frames) / kRate, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Mpg123GenericDecode)->Unit(benchmark::kMillisecond);

// Seeking to 54 s parses the frames before it without decoding their audio.
void BM_MP3Seek54s(benchmark::State& state) {
  CMP3Decoder decoder;
  if (!openSong(decoder)) {
    state.SkipWithError("no song");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(decoder.seek(54 * kRate));
}
BENCHMARK(BM_MP3Seek54s)->Unit(benchmark::kMillisecond);

void BM_MP3DecodeTo54s(benchmark::State& state) {
  CMP3Decoder decoder;
  if (!openSong(decoder)) {
    state.SkipWithError("no song");
    return;
  }
  std::vector<int16_t> buffer(4608 * 2);
  for (auto _ : state) {
    decoder.seek(0);
    int left = 54 * kRate;
    while (left > 0) {
      // The last read is cut to what is left, so decoding stops exactly at the seek's target:
      // 2,381,400 frames are 516 full reads and one of 3672.
      const int n = decoder.read(buffer.data(), left < 4608 ? left : 4608);
      // Without this a song shorter than 54 s would keep the loop running forever.
      if (n <= 0) break;
      left -= n;
    }
    benchmark::DoNotOptimize(buffer.data());
  }
}
BENCHMARK(BM_MP3DecodeTo54s)->Unit(benchmark::kMillisecond);

}  // namespace

// The names are plain strings, so renaming a benchmark means changing them here too.
DC_BENCHMARK_MAIN_WITH_REFERENCES({"BM_MP3Decode", "BM_Mpg123GenericDecode"},
                                  {"BM_MP3Seek54s", "BM_MP3DecodeTo54s"})
