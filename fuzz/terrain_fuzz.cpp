// Fuzz target for the terrain files: the first byte chooses the file (0 the
// heights, 1 the texture indices, 2 the shadow entries, 3 the shadow bits,
// 4 the light level's terrain block), the second its situation version and
// whether the rest is repeated to fill the file's own size (bit 0). The
// file is written into a temporary "data" folder beside a valid level and
// read through the non-fatal loaders; then every query runs at points made
// from the input's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "foundation/config/settings.h"
#include "foundation/io/byte_order.h"
#include "foundation/io/streams.h"
#include "app/game_hooks.h"
#include "world/ground.h"
#include "world/situation.h"

namespace {

constexpr size_t kTiles = size_t(kGroundTiles) * kGroundTiles;

void writeFile(const std::filesystem::path& path, const void* data, size_t size) {
  FILE* file = std::fopen(path.string().c_str(), "wb");
  if (!file) return;
  if (size) std::fwrite(data, 1, size, file);
  std::fclose(file);
}

// A temporary install with a valid level "level" that the process runs in.
const std::filesystem::path& installFolder() {
  static const std::filesystem::path folder = [] {
    setenv("DUNECREST_MESSAGES", "stderr", 0);
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "dc_terrain_fuzz";
    dir += std::to_string(std::hash<std::string>()(std::filesystem::current_path().string()));
    std::filesystem::create_directories(dir / "data");
    std::filesystem::current_path(dir);
    const char* list = "Version\n1\ntextureCount,shadowTextureCount\n3,0\n100,0,A.RAW\n302,1,B.RAW\n1300,3,C.RAW\n";
    writeFile(dir / "data" / "level.tex", list, std::strlen(list));
    registerGameLibraryHooks();
    gGround->init();
    groundShadowFlag = 1;
    return dir;
  }();
  return folder;
}

const char* const kNames[4] = {"level.raw", "level.clr", "level.sdw", "level.rtd"};

void restoreLevel() {
  const std::vector<uint8_t> zeros(kTiles * 2, 0);
  for (const char* name : kNames) writeFile(installFolder() / "data" / name, zeros.data(), zeros.size());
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
    sum += uint32_t(gGround->lineBlocked(p, CVector(p.z, p.y, p.x)));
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
  std::strcpy(gSituation.baseName, "level");
  const uint8_t* payload = data + 2;
  const size_t length = size - 2;
  restoreLevel();
  char error[256];
  if (target < 4) {
    const std::vector<uint8_t> bytes = fill ? filled(payload, length, target == 3 ? kShadowMapBytes : kTiles * 2)
                                            : std::vector<uint8_t>(payload, payload + length);
    writeFile(dir / "data" / kNames[target], bytes.data(), bytes.size());
    gGround->tryLoad("level.raw", error, sizeof error);
  } else {
    const std::vector<uint8_t> bytes =
        fill ? filled(payload, length, 8 + 3 * kTiles) : std::vector<uint8_t>(payload, payload + length);
    CInStreamMemory in;
    in.open(bytes.data(), int32_t(bytes.size()));
    gGround->tryReadTerrainBlock(&in, error, sizeof error);
  }
  query(payload, length);
  return 0;
}
