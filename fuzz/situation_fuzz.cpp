// Fuzz target for the situation reader: the first byte chooses the form
// ("L": the rest is a compressed light level, read through the LZW pipe
// with its header; anything else: the rest is a situation's text). The
// non-fatal reader refuses a malformed situation with its message (the
// fatal reader would stop with it); a situation that reads is written back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "foundation/io/lzw.h"
#include "foundation/io/streams.h"
#include "app/game_hooks.h"
#include "sound/sound.h"
#include "world/ground.h"
#include "world/situation.h"
#include "race/situation_file.h"

namespace {

void prepare() {
  static bool done = false;
  if (done) return;
  done = true;
  setenv("DUNECREST_MESSAGES", "stderr", 0);
  setenv("DUNECREST_DEBUG_LOG", "/dev/null", 0);  // the loading steps' trace
  registerGameLibraryHooks();
  gGround->init();
  gSituation.init();
}

void readText(const uint8_t* data, size_t size) {
  CInStreamMemory in;
  in.open(data, int32_t(size));
  char error[512];
  if (!tryReadSituation(&gSituation, &in, error, sizeof error)) return;
  COutStreamMemory out;
  writeSituation(&gSituation, &out);
}

void readLightLevel(const uint8_t* data, size_t size) {
  CInStreamMemory memory;
  memory.open(data, int32_t(size));
  CLZWDecompress codec(32768, 8);
  CInStreamPipe pipe(&codec, &memory, false, 2048);
  char baseName[256], error[512];
  if (!tryReadLightLevelHeader(&pipe, "fuzz.lte", baseName, sizeof baseName, error, sizeof error)) return;
  tryReadSituation(&gSituation, &pipe, error, sizeof error);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 17)) return 0;
  prepare();
  if (data[0] == 'L') readLightLevel(data + 1, size - 1);
  else readText(data + 1, size - 1);
  gSituation.reset(0);
  gSound.clearContinuousSounds();
  return 0;
}
