// Fuzz target for the vegetation file: the input is the text of a level's
// ".veg" file, read with the non-fatal reader over the terrain; a file that
// reads sets the trees up and is written back and read again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/game_hooks.h"
#include "foundation/io/streams.h"
#include "world/ground.h"
#include "world/vegetation.h"
#include "world/water.h"

namespace {

void prepare() {
  static bool done = false;
  if (done) return;
  done = true;
  setenv("DUNECREST_MESSAGES", "stderr", 0);
  setenv("DUNECREST_DEBUG_LOG", "/dev/null", 0);
  registerGameLibraryHooks();
  gGround->init();
  setWaterLevel(0.0f, true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  prepare();
  resetTreeSettings();
  CInStreamMemory in;
  in.open(data, int32_t(size));
  char error[256];
  if (!gGround->tryReadVegetation(&in, error, sizeof error)) return 0;
  COutStreamMemory out;
  if (!gGround->writeVegetation(&out)) std::abort();
  CInStreamMemory again;
  again.open(out.data(), out.size());
  // What the writer writes, the reader takes.
  if (!gGround->tryReadVegetation(&again, error, sizeof error)) std::abort();
  return 0;
}
