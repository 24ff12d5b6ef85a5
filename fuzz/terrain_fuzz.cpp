// Fuzz target for the terrain files: the first byte chooses the file (0 the
// heights, 1 the texture indices, 2 the shadow entries, 3 the shadow bits,
// 4 the light level's terrain block), the second its situation version and
// whether the rest is repeated to fill the file's own size (bit 0). The
// file is written into a temporary "data" folder beside a valid level and
// read through the non-fatal loaders; then every query runs at points made
// from the input's bytes.
//
// The terrain is a small one, 32 x 32 tiles: the readers, the refinement
// and the queries work on the terrain's own width, depth and masks, so it
// takes the same paths as a level's 256 x 256 at a sixty-fourth of the work
// (hundreds of inputs a second). The world's terrain alone: the drawing's
// share of its life has its own tests.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "foundation/config/settings.h"
#include "foundation/io/byte_order.h"
#include "foundation/io/streams.h"
#include "app/game_hooks.h"
#include "world/ground.h"
#include "world/situation.h"

namespace {

constexpr int kFuzzTiles = 32;  // tiles each way
constexpr size_t kTiles = size_t(kFuzzTiles) * kFuzzTiles;

void writeFile(const std::filesystem::path& path, const void* data, size_t size) {
  FILE* file = std::fopen(path.string().c_str(), "wb");
  if (!file) return;
  if (size) std::fwrite(data, 1, size, file);
  std::fclose(file);
}

// The folder of the install: in memory (/dev/shm) where the machine has
// one, as writing a file there costs a tenth of writing it to disk.
std::filesystem::path scratchFolder(const std::string& name) {
  std::error_code error;
  const std::filesystem::path memory = std::filesystem::path("/dev/shm") / name;
  if (std::filesystem::create_directories(memory / "data", error)) return memory;
  const std::filesystem::path disk = std::filesystem::temp_directory_path() / name;
  std::filesystem::create_directories(disk / "data");
  return disk;
}

const char* const kExtensions[4] = {".raw", ".clr", ".sdw", ".rtd"};
const char* const kTextureList =
    "Version\n1\ntextureCount,shadowTextureCount\n3,0\n100,0,A.RAW\n302,1,B.RAW\n1300,3,C.RAW\n";

// The level whose file `target` the input replaces: "level0" .. "level3",
// each valid besides that file (heights and texture indices all zero, no
// shadow entries or bits), so an input writes one file and nothing else.
std::string levelName(int target) { return "level" + std::to_string(target); }

// A temporary install with the four levels, that the process runs in and
// removes when it exits.
struct SInstall {
  SInstall() {
    setenv("DUNECREST_MESSAGES", "stderr", 0);
    std::random_device random;
    dir = scratchFolder("dc_terrain_fuzz_" + std::to_string(random()));
    std::filesystem::current_path(dir);
    const std::vector<uint8_t> zeros(kTiles * 2, 0);
    for (int target = 0; target < 4; ++target) {
      const std::filesystem::path stem = dir / "data" / levelName(target);
      writeFile(std::filesystem::path(stem) += ".tex", kTextureList, std::strlen(kTextureList));
      for (int file = 0; file < 2; ++file)
        writeFile(std::filesystem::path(stem) += kExtensions[file], zeros.data(), zeros.size());
    }
    writeFile(dir / "data" / "level.tex", kTextureList, std::strlen(kTextureList));
    registerGameLibraryHooks();
    setTerrainDrawHooks(STerrainDrawHooks{});
    gGround->width = gGround->depth = kFuzzTiles;
    gGround->xMask = gGround->zMask = kFuzzTiles - 1;
    gGround->init();
    groundShadowFlag = 1;
  }
  ~SInstall() {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }
  std::filesystem::path dir;
};

const std::filesystem::path& installFolder() {
  static const SInstall install;
  return install.dir;
}

std::vector<uint8_t> filled(const uint8_t* data, size_t size, size_t target) {
  std::vector<uint8_t> out(target, 0);
  for (size_t i = 0; size && i < target; ++i) out[i] = data[i % size];
  return out;
}

float floatAt(const uint8_t* data, size_t size, size_t index) {
  uint8_t b[4] = {};
  for (int k = 0; k < 4; ++k) b[k] = size ? data[(index * 4 + size_t(k)) % size] : 0;
  return floatFromBits(readLE32(b));
}

void query(const uint8_t* data, size_t size) {
  uint32_t sum = 0;
  for (size_t i = 0; i < 8; ++i) {
    const CVector p(floatAt(data, size, i * 3), floatAt(data, size, i * 3 + 1), floatAt(data, size, i * 3 + 2));
    sum += bitsFromFloat(gGround->groundHeight(p));
    sum += bitsFromFloat(gGround->groundNormal(p).x);
    sum += uint32_t(gGround->groundHeightFixed(bitsFromFloat(p.z), bitsFromFloat(p.x)));
    sum += gGround->surfaceProperties(p) + uint32_t(gGround->vegetationLevel(p));
    // One segment of any length (up to the 65536 samples of the longest);
    // the others short, as the game's sight lines are.
    const CVector to = i == 0 ? CVector(p.z, p.y, p.x) : p + CVector(float(i) * 37.0f, 5.0f, float(i) * -23.0f);
    sum += uint32_t(gGround->lineBlocked(p, to));
    CVector normal;
    float height;
    gGround->groundHeightAndNormal(p, &normal, &height, 1);
    sum += bitsFromFloat(height);
  }
  volatile uint32_t keep = sum;
  (void)keep;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (1u << 20)) return 0;
  const std::filesystem::path& dir = installFolder();
  const int target = data[0] % 5;
  const bool fill = data[1] & 1;
  gSituation.version = (data[1] >> 1) & 7;
  const uint8_t* payload = data + 2;
  const size_t length = size - 2;
  char error[256];
  if (target < 4) {
    const std::string level = levelName(target);
    std::strcpy(gSituation.baseName, level.c_str());
    const std::vector<uint8_t> bytes = fill ? filled(payload, length, target == 3 ? kShadowMapBytes : kTiles * 2)
                                            : std::vector<uint8_t>(payload, payload + length);
    writeFile(dir / "data" / (level + kExtensions[target]), bytes.data(), bytes.size());
    gGround->tryLoad((level + ".raw").c_str(), error, sizeof error);
  } else {
    std::strcpy(gSituation.baseName, "level");
    const std::vector<uint8_t> bytes =
        fill ? filled(payload, length, 8 + 3 * kTiles) : std::vector<uint8_t>(payload, payload + length);
    CInStreamMemory in;
    in.open(bytes.data(), int32_t(bytes.size()));
    gGround->tryReadTerrainBlock(&in, error, sizeof error);
  }
  query(payload, length);
  return 0;
}
