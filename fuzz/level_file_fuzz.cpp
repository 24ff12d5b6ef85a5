// Fuzz target for the level file and the texture type list: the first byte
// chooses the reader ("T": the rest is a texture type list, matched against
// a small terrain texture table; anything else: the rest is a level file).
// Both readers refuse a malformed file with their fault text (the program's
// own readers would stop with it); a level that reads is written back and
// read again, and must come back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/io/streams.h"
#include "app/game_hooks.h"
#include "world/level.h"
#include "render/texture_list.h"
#include "world/ground.h"
#include "fuzz_folder.h"

namespace {

CFuzzFolder& folder() {
  static CFuzzFolder f("level_file_fuzz");
  return f;
}

void prepare() {
  static bool done = false;
  if (done) return;
  done = true;
  setenv("DUNECREST_MESSAGES", "stderr", 0);
  setenv("DUNECREST_DEBUG_LOG", "/dev/null", 0);
  registerGameLibraryHooks();
  gGround->init();
  std::filesystem::create_directories(folder().path() / "levels");
  std::filesystem::current_path(folder().path());
}

void textureTypes(const uint8_t* data, size_t size) {
  CTextureList& list = *gGround->textureList;
  list.count = 3;
  const char* names[] = {"TEX1.RAW", "tex2.raw", "SAND.RAW"};
  for (int i = 0; i < 3; ++i) {
    std::strcpy(list.entries[i].name, names[i]);
    list.surfaceTypes[i] = 0;
  }
  CInStreamMemory in;
  in.open(data, int32_t(size));
  char error[kLevelErrorSize];
  tryReadTextureTypes(&in, "fuzz.tty", error, sizeof error);
}

void level(const uint8_t* data, size_t size) {
  CInStreamMemory in;
  in.open(data, int32_t(size));
  SLevelRecord first;
  char error[kLevelErrorSize];
  if (!tryReadLevel(&in, "fuzz.lvl", first, error, sizeof error)) return;
  if (!writeLevel("fuzz.lvl", first)) std::abort();
  CInStreamFile file;
  if (!file.openInDir("levels", "fuzz.lvl", false)) std::abort();
  SLevelRecord second;
  if (!tryReadLevel(&file, "fuzz.lvl", second, error, sizeof error)) std::abort();
  if (std::strcmp(first.terrainName, second.terrainName) != 0 || first.kind != second.kind ||
      std::strcmp(first.levelMusic, second.levelMusic) != 0 ||
      std::strcmp(first.detailTexture, second.detailTexture) != 0 ||
      std::strcmp(first.vegetationTexture, second.vegetationTexture) != 0)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 16)) return 0;
  prepare();
  if (data[0] == 'T') textureTypes(data + 1, size - 1);
  else level(data + 1, size - 1);
  return 0;
}
