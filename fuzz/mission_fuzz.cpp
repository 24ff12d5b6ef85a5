// Fuzz target for mission files: the input is a ".msn" data file and its
// ".loc" text file, split at the first zero byte, read as the mission
// loader reads them. A refused pair gives the loader's error text (which the
// loader makes a fatal error); a pair that reads must hold its texts within
// their fields and its objective count within 1..10; the level state is then
// reset.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/game_hooks.h"
#include "foundation/io/streams.h"
#include "race/mission.h"
#include "race/race.h"

namespace {

void prepare() {
  static bool done = false;
  if (done) return;
  done = true;
  setenv("DUNECREST_MESSAGES", "stderr", 0);
  setenv("DUNECREST_DEBUG_LOG", "/dev/null", 0);
  registerGameLibraryHooks();
  gRace.trackCount = 1;
  std::strcpy(gRace.tracks[0].fileName, "sample_m.sit");
  gMissionManager.missionCount = 2;
  std::strcpy(gMissionManager.missions[0].fileName, "gates.msn");
  std::strcpy(gMissionManager.missions[1].fileName, "fuzz.msn");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  prepare();
  const uint8_t* split = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  const size_t msnSize = split ? size_t(split - data) : size;
  CInStreamMemory msn, loc;
  msn.open(data, int32_t(msnSize));
  loc.open(split ? split + 1 : data + size, split ? int32_t(size - msnSize - 1) : 0);
  SMissionInfo& m = gMissionManager.missions[1];
  m = SMissionInfo{};
  std::strcpy(m.fileName, "fuzz.msn");
  char error[256];
  if (gMissionManager.readMission(m, &msn, &loc, error, sizeof error)) {
    if (m.objectiveCount < 1 || m.objectiveCount > kMaxMissionObjectives || m.track < -1 || m.track >= 1 ||
        std::strlen(m.title) >= sizeof m.title || std::strlen(m.weather) >= sizeof m.weather)
      std::abort();
    for (const SMissionObjective& o : m.objectives)
      if (std::strlen(o.text) >= sizeof o.text) std::abort();
  } else if (!error[0]) {
    std::abort();
  }
  gMissionManager.resetLevelState();
  return 0;
}
