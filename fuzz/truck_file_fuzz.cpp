// Fuzz target for the truck file reader: the input is a truck file's text,
// read over a default truck named "fuzz.trk" with a small parts catalogue
// (codes "Antenna", "Skidplates", "FogLights"); a refused file gives its
// reason, a file that reads is written back and read again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "foundation/io/streams.h"
#include "sim/parts_catalogue.h"
#include "sim/truck_file.h"
#include "sim/vehicle.h"

namespace {

CVehicle* prepare() {
  static CVehicle* truck = nullptr;
  if (truck) return truck;
  setenv("DUNECREST_MESSAGES", "stderr", 0);
  truck = new CVehicle;
  truck->setName("fuzz.trk");
  gPartsCatalogue.clear();
  for (const char* code : {"Antenna", "Skidplates", "FogLights"})
    std::snprintf(gPartsCatalogue.parts[gPartsCatalogue.partCount++].code, kPartCodeSize, "%s", code);
  return truck;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  CVehicle* truck = prepare();
  truck->setDefaults();
  CInStreamMemory in;
  in.open(data, int32_t(size));
  char error[512];
  if (!tryReadTruckFile(truck, &in, error, sizeof error)) return 0;
  COutStreamMemory out;
  writeTruckFile(*truck, &out);
  CInStreamMemory again;
  again.open(out.data(), out.size());
  truck->setDefaults();
  tryReadTruckFile(truck, &again, error, sizeof error);
  return 0;
}
