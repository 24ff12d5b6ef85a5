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
#include "race_lists_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  prepareFuzzRaceLists();
  CInStreamMemory in;
  in.open(data, int32_t(size));
  gHotLap.readHotLap(&in, false);
  return 0;
}
