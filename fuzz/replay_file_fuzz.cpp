// Fuzz target for the replay file: the input is read and checked as a
// replay to be loaded (over a track list of one track and a truck list of
// two trucks), stopping before the scene loads. A file taken must hold only
// what the replay can: at most 10 vehicles with their parts, 3000 start
// locations, 20800 entries with the write index inside them, each entry of a
// vehicle or object the file has.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "fuzz_input.h"
#include "foundation/io/streams.h"
#include "race/race.h"
#include "race/replay_file.h"
#include "race_lists_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  prepareFuzzRaceLists();
  auto file = std::make_unique<SReplayFileData>();
  CInStreamMemory in;
  in.open(data, int32_t(size));
  char error[256] = "";
  if (!parseReplayFile(&in, *file, error, sizeof error)) {
    fuzzCheck(error[0] != 0);
    return 0;
  }
  fuzzCheck(file->vehicleCount >= 0 && file->vehicleCount <= kReplayVehicles);
  for (int i = 0; i < file->vehicleCount; ++i) {
    const SReplayVehicle& v = file->vehicles[i];
    fuzzCheck(std::strlen(v.truckName) < 16 && std::strlen(v.driverName) < 32);
    fuzzCheck(v.partCount >= 0 && v.partCount <= kReplayParts);
    for (int p = 0; p < v.partCount; ++p) fuzzCheck(v.parts[p] >= 0 && v.parts[p] < gPartsCatalogue.partCount);
  }
  fuzzCheck(file->startCount >= 0 && file->startCount <= kReplayStartLocations);
  fuzzCheck(file->recordCount >= 0 && file->recordCount <= kReplayEntries);
  fuzzCheck(file->recordPtr >= 0 && file->recordPtr < kReplayEntries && file->recordPtr <= file->recordCount);
  for (const SReplayEntry& e : file->entries) {
    fuzzCheck(e.kind <= 1);
    fuzzCheck(e.index >= 0 && e.index < (e.kind == 0 ? file->vehicleCount : file->startCount));
  }
  checkReplayScene(*file, error, sizeof error);
  return 0;
}
