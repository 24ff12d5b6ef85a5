// Saving a profile into the settings file: ms to write the player's profile
// (its money changed, so that the file must be written) into a settings file
// that holds 10, 1,000 or 100,000 other keys, held against writing the same
// bytes once with plain C stdio in the same folder. The save reads the file,
// changes its keys in memory and replaces the file once, so it costs about
// one read and one write of the file, whatever the number of keys; the same
// profile written one key at a time is shown beside it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "bench_ratios.h"
#include "bench_support.h"
#include "foundation/config/ini_file.h"
#include "race/race.h"

namespace {

// The bench's folder, entered once; a default profile as local player 0.
bool settingsBench() {
  static const bool ready = [] {
    const std::string folder = temporaryInstallFolder("dc_settings_bench_");
    if (folder.empty() || chdir(folder.c_str()) != 0) return false;
    gRace.profileCount = 1;
    gRace.initProfileRecord(1, gRace.profiles[0]);
    gRace.localPlayerCount = 1;
    gRace.localPlayerProfile = 0;
    return true;
  }();
  return ready;
}

// A settings file with the profile saved once and `keys` keys of another section.
std::string settingsFileWith(int keys) {
  std::string name = "stone" + std::to_string(keys) + ".ini";
  std::string text = "[Game]\n";
  for (int i = 0; i < keys; ++i) text += "setting" + std::to_string(i) + "=" + std::to_string(i * 7) + "\n";
  if (FILE* f = std::fopen(name.c_str(), "wb")) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
  CIniFile file(name.c_str(), "Players");
  gRace.writeProfiles(file);
  return name;
}

// The player's profile saved into the bench's settings file, its money
// changed each time, through a file bound to the section given.
void saveProfileEachTime(benchmark::State& state, const char* section, void (*save)(CIniFile& file)) {
  if (!settingsBench()) return state.SkipWithError("no bench folder");
  const std::string name = settingsFileWith(int(state.range(0)));
  CIniFile file(name.c_str(), section);
  int money = 1000;
  for (auto _ : state) {
    gRace.setMyMoney(0, ++money);
    save(file);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(std::filesystem::file_size(name)));
}

void BM_SaveProfile(benchmark::State& state) {
  saveProfileEachTime(state, "Players", [](CIniFile& file) { gRace.writeProfiles(file); });
}
BENCHMARK(BM_SaveProfile)->Arg(10)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// For comparison: the same profile written one key at a time (a profile
// written outside an update of the file): each key reads the whole file,
// and each changed one replaces it.
void BM_SaveProfileKeyByKey(benchmark::State& state) {
  saveProfileEachTime(state, "Profile_0", [](CIniFile& file) { gRace.writeProfile(0, file); });
}
BENCHMARK(BM_SaveProfileKeyByKey)->Arg(10)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The reference: the saved file's bytes written once, straight into a file.
void BM_WriteSameBytesOnce(benchmark::State& state) {
  if (!settingsBench()) return state.SkipWithError("no bench folder");
  const std::string name = settingsFileWith(int(state.range(0)));
  std::string bytes;
  if (FILE* f = std::fopen(name.c_str(), "rb")) {
    char chunk[65536];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) bytes.append(chunk, n);
    std::fclose(f);
  }
  for (auto _ : state) {
    FILE* f = std::fopen("plain.ini", "wb");
    if (!f) return state.SkipWithError("not written");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_WriteSameBytesOnce)->Arg(10)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

DC_BENCHMARK_MAIN_WITH_REFERENCES({"BM_SaveProfile/10", "BM_WriteSameBytesOnce/10"},
                                  {"BM_SaveProfile/1000", "BM_WriteSameBytesOnce/1000"},
                                  {"BM_SaveProfile/100000", "BM_WriteSameBytesOnce/100000"},
                                  {"BM_SaveProfileKeyByKey/10", "BM_WriteSameBytesOnce/10"},
                                  {"BM_SaveProfileKeyByKey/1000", "BM_WriteSameBytesOnce/1000"},
                                  {"BM_SaveProfileKeyByKey/100000", "BM_WriteSameBytesOnce/100000"})
