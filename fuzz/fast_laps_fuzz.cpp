// Fuzz target for the best-lap file "system\fastlaps.txt": the input is the
// file, read into the table; the table then takes one more lap, gives a
// track's five best. The count never passes the table's
// 600 records and every name stays within its field.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "fuzz_input.h"
#include "fuzz_folder.h"
#include "race/race.h"

namespace {

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const CFuzzWorkingFolder folder("fast_laps_fuzz", "system");
  setenv("DUNECREST_DEBUG_LOG", "/dev/null", 0);
  {
    std::ofstream out(folder.path() / "system" / "fastlaps.txt", std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
  }
  gRace.fastLapCount = 0;
  for (SFastLapRecord& lap : gRace.fastLaps) lap = SFastLapRecord{};
  gRace.loadFastLaps();
  fuzzCheck(gRace.fastLapCount >= 0 && gRace.fastLapCount <= kMaxFastLaps);
  for (const SFastLapRecord& lap : gRace.fastLaps) {
    fuzzCheck(fuzzTerminated(lap.player, sizeof lap.player));
    fuzzCheck(fuzzTerminated(lap.track, sizeof lap.track));
  }
  SFastLapRecord lap = {};
  lap.time = 61.0f;
  std::strcpy(lap.player, "Ann");
  std::strcpy(lap.track, "SAMPLE.SIT");
  gRace.addFastLap(lap);
  fuzzCheck(gRace.fastLapCount >= 0 && gRace.fastLapCount <= kMaxFastLaps);
  SFastLapRecord five[5];
  const int n = gRace.getFastLapsForTrack("SAMPLE.SIT", five, 5);
  fuzzCheck(n >= 0 && n <= 5);
  for (int i = 1; i < n; ++i) fuzzCheck(!(five[i].time < five[i - 1].time));
  fastLapRank(60.0f, five, 5);
  return 0;
}
