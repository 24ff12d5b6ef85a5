// Fuzz target for the hot-lap file: the input is read and checked as the
// ghost to race (over a track list of one track and a truck list of two
// trucks), stopping before anything changes. The files the program stops on
// (versions below 3, no start-location count) end the run by their message
// and are left out here; everything else is taken or refused.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/io/streams.h"
#include "race/hot_lap.h"
#include "race/race.h"
#include "sim/parts_catalogue.h"

namespace {

void prepare() {
  static bool done = false;
  if (done) return;
  done = true;
  setenv("DUNECREST_MESSAGES", "stderr", 0);
  setenv("DUNECREST_DEBUG_LOG", "/dev/null", 0);
  gRace.truckCount = 2;
  std::strcpy(gRace.trucks[0].fileName, "sample.trk");
  std::strcpy(gRace.trucks[1].fileName, "hauler.trk");
  gRace.trackCount = 1;
  std::strcpy(gRace.tracks[0].fileName, "SAMPLE.SIT");
  gPartsCatalogue.partCount = 2;
  std::strcpy(gPartsCatalogue.parts[0].code, "SKID");
  std::strcpy(gPartsCatalogue.parts[1].code, "WINCH");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  prepare();
  CInStreamMemory in;
  in.open(data, int32_t(size));
  gHotLap.readHotLap(&in, false);
  return 0;
}
