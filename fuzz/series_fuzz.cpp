// Fuzz target for the career series files: the input is "series.vox", one
// series INI ("fuzz.ini") and its ".loc" text, split at the first two zero
// bytes, read as the race object reads them at start-up. The loader's own
// fatal errors (too many series or events, a file it cannot access) end the
// child it runs in with code 1; any other end is a finding. A list that
// reads must hold every record within its fields and counts, and the entry
// test, the selection and the menus' lists must run on it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "app/game_hooks.h"
#include "foundation/config/memory_ini.h"
#include "fuzz_folder.h"
#include "fuzz_fork.h"
#include "race/category_names.h"
#include "race/race.h"

namespace {

void check(bool allowed) {
  if (!allowed) std::abort();
}

bool terminated(const char* text, size_t size) { return std::memchr(text, 0, size) != nullptr; }

void prepare() {
  static bool done = false;
  if (done) return;
  done = true;
  setenv("DUNECREST_MESSAGES", "stderr", 0);
  setenv("DUNECREST_DEBUG_LOG", "/dev/null", 0);
  registerGameLibraryHooks();
  CMemoryIni ini;
  ini.setText("[Players]\n");
  ini.setSection("Players");
  gRace.readProfiles(ini);
  gRace.trackCount = 1;
  std::strcpy(gRace.tracks[0].fileName, "sample.sit");
  gRace.truckCount = 1;
  std::strcpy(gRace.trucks[0].fileName, "sample.trk");
  std::strcpy(gRace.trucks[0].name, "Sample Pickup");
  gRace.trucks[0].maxHP = 200.0f;
  gRace.trucks[0].weight = 4000;
}

void write(const std::filesystem::path& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

void loadAndCheck() {
  gRace.loadSeries();
  check(gRace.seriesCount >= 0 && gRace.seriesCount <= kMaxSeries);
  for (int i = 0; i < gRace.seriesCount; ++i) {
    const SSeriesInfo& s = gRace.series[i];
    check(terminated(s.fileName, sizeof s.fileName) && terminated(s.displayName, sizeof s.displayName) &&
          terminated(s.instructions, sizeof s.instructions));
    check(s.eventCount >= 0 && s.eventCount <= kMaxSeriesEvents);
    check(s.allowedModelCount >= 0 && s.allowedModelCount <= kMaxAllowedModels);
    for (int m = 0; m < s.allowedModelCount; ++m) check(terminated(s.allowedModels[m], sizeof s.allowedModels[m]));
    check(s.type >= 0 && s.type <= 3);
    check(s.giftKind >= 0 && s.giftKind <= 2);
    for (int k = 0; k < s.eventCount; ++k) check(s.events[k].track >= -1 && s.events[k].track < gRace.trackCount);
    if (i > 0) check(gRace.series[i - 1].purse <= s.purse);
    gRace.isTruckAllowedInSeries(s, gRace.trucks[0]);
    char text[64];
    formatNameMask(s.allowedClasses, truckClassName, kTruckClassCount, text, sizeof text);
    formatNameMask(s.allowedMakes, truckMakeName, kTruckMakeCount, text, sizeof text);
    formatModelList(s, text, sizeof text);
    formatRequiredSeries(s, text, sizeof text);
    check(terminated(text, sizeof text));
  }
  for (int type = 0; type <= 3; ++type) gRace.findSeriesOfType(type, gRace.countSeriesOfType(type) - 1);
  gRace.setCurrentSeries(0);
  gRace.setCurrentSeriesEvent(25);
  check(gRace.currentSeries == (gRace.seriesCount > 0 ? 0 : -1));
  const SSeriesEvent* event = gRace.currentSeriesEvent();
  check(!event || (gRace.currentEvent >= 0 && gRace.currentEvent < gRace.series[0].eventCount));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  static const CFuzzWorkingFolder folder("series_fuzz", "series");
  prepare();
  const uint8_t* end = data + size;
  const uint8_t* first = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  const uint8_t* iniStart = first ? first + 1 : end;
  const uint8_t* second = static_cast<const uint8_t*>(std::memchr(iniStart, 0, size_t(end - iniStart)));
  const uint8_t* locStart = second ? second + 1 : end;
  const std::filesystem::path series = folder.path() / "series";
  write(series / "series.vox", data, size_t((first ? first : end) - data));
  write(series / "fuzz.ini", iniStart, size_t((second ? second : end) - iniStart));
  write(series / "fuzz.loc", locStart, size_t(end - locStart));
  // Once it is known to end without a fatal error, again here for the coverage.
  if (runInChild(loadAndCheck)) loadAndCheck();
  return 0;
}
