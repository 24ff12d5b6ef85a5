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

#include "fuzz_folder.h"
#include "fuzz_fork.h"
#include "fuzz_input.h"
#include "race/category_names.h"
#include "race/race.h"
#include "race_lists_fuzz.h"

namespace {

void prepare() {
  static bool done = false;
  if (done) return;
  done = true;
  prepareFuzzCareer();
  gRace.truckCount = 1;
  std::strcpy(gRace.trucks[0].fileName, "sample.trk");
  std::strcpy(gRace.trucks[0].name, "Sample Pickup");
  gRace.trucks[0].maxHP = 200.0f;
  gRace.trucks[0].weight = 4000;
}

void loadAndCheck() {
  gRace.loadSeries();
  fuzzCheck(gRace.seriesCount >= 0 && gRace.seriesCount <= kMaxSeries);
  for (int i = 0; i < gRace.seriesCount; ++i) {
    const SSeriesInfo& s = gRace.series[i];
    fuzzCheck(fuzzTerminated(s.fileName, sizeof s.fileName) && fuzzTerminated(s.displayName, sizeof s.displayName) &&
              fuzzTerminated(s.instructions, sizeof s.instructions));
    fuzzCheck(s.eventCount >= 0 && s.eventCount <= kMaxSeriesEvents);
    fuzzCheck(s.allowedModelCount >= 0 && s.allowedModelCount <= kMaxAllowedModels);
    for (int m = 0; m < s.allowedModelCount; ++m)
      fuzzCheck(fuzzTerminated(s.allowedModels[m], sizeof s.allowedModels[m]));
    fuzzCheck(s.type >= 0 && s.type <= 3);
    fuzzCheck(s.giftKind >= 0 && s.giftKind <= 2);
    for (int k = 0; k < s.eventCount; ++k) fuzzCheck(s.events[k].track >= -1 && s.events[k].track < gRace.trackCount);
    if (i > 0) fuzzCheck(gRace.series[i - 1].purse <= s.purse);
    gRace.isTruckAllowedInSeries(s, gRace.trucks[0]);
    char text[64];
    formatNameMask(s.allowedClasses, truckClassName, kTruckClassCount, text, sizeof text);
    formatNameMask(s.allowedMakes, truckMakeName, kTruckMakeCount, text, sizeof text);
    formatModelList(s, text, sizeof text);
    formatRequiredSeries(s, text, sizeof text);
    fuzzCheck(fuzzTerminated(text, sizeof text));
  }
  for (int type = 0; type <= 3; ++type) gRace.findSeriesOfType(type, gRace.countSeriesOfType(type) - 1);
  gRace.setCurrentSeries(0);
  gRace.setCurrentSeriesEvent(25);
  fuzzCheck(gRace.currentSeries == (gRace.seriesCount > 0 ? 0 : -1));
  const SSeriesEvent* event = gRace.currentSeriesEvent();
  fuzzCheck(!event || (gRace.currentEvent >= 0 && gRace.currentEvent < gRace.series[0].eventCount));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  static const CFuzzWorkingFolder folder("series_fuzz", "series");
  prepare();
  const auto pieces = splitFuzzInput<3>(data, size);
  const std::filesystem::path series = folder.path() / "series";
  writeFuzzFile(series / "series.vox", pieces[0]);
  writeFuzzFile(series / "fuzz.ini", pieces[1]);
  writeFuzzFile(series / "fuzz.loc", pieces[2]);
  // Once it is known to end without a fatal error, again here for the coverage.
  if (runInChild(loadAndCheck)) loadAndCheck();
  return 0;
}
