// Fuzz target for the truck record reader: the input is the text of a truck
// file (model names, wheels, driver, antenna and the lights section). A
// malformed text is refused with a reason; a truck that reads is written
// back and read again, and must read the same number of lights.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "foundation/io/streams.h"
#include "sim/truck_file.h"
#include "sim/vehicle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  static CVehicle* truck = new CVehicle;
  static CVehicle* copy = new CVehicle;
  CInStreamMemory in;
  in.open(data, int32_t(size));
  char error[512];
  if (!readTruckDefinition(truck, &in, error, sizeof error)) return 0;
  COutStreamMemory out;
  if (!writeTruckDefinition(*truck, &out)) return 0;
  CInStreamMemory again;
  again.open(out.data(), out.size());
  if (!readTruckDefinition(copy, &again, error, sizeof error) || copy->numberOfLights != truck->numberOfLights)
    std::abort();
  return 0;
}
