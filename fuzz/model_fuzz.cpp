// Fuzz target for the model loaders: the input is written as a multi-part
// text model, a key-frame model and a tagged binary model into a "models"
// folder of a temporary install, and each is read through the loaders'
// non-fatal entry (a malformed file is refused with a reason, as the fatal
// loaders would stop with it). A model that loads is walked: bounds, the
// nearest vertex and every face index of every part.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "render/model_3d.h"

namespace {

std::filesystem::path gFolder;

void removeFolder() {
  std::error_code ignored;
  std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
  std::filesystem::remove_all(gFolder, ignored);
}

// A temporary install that the process runs in, removed when the run ends.
const std::filesystem::path& installFolder() {
  if (gFolder.empty()) {
    gFolder = std::filesystem::temp_directory_path() / ("dc_model_fuzz_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(gFolder / "models");
    std::filesystem::current_path(gFolder);
    std::atexit(removeFolder);
  }
  return gFolder;
}

void writeFile(const char* name, const uint8_t* data, size_t size) {
  const std::filesystem::path path = installFolder() / "models" / name;
  FILE* file = std::fopen(path.string().c_str(), "wb");
  if (!file) return;
  if (size) std::fwrite(data, 1, size, file);
  std::fclose(file);
}

void readAs(const char* name, const uint8_t* data, size_t size) {
  writeFile(name, data, size);
  C3DModel model;
  SModelError error;
  if (!model.read(name, error)) return;
  uint32_t sum = 0;
  for (int i = 0; i < model.partCount; ++i) {
    const CSimpleModel& part = *model.parts[i];
    const int used = part.vertexCount;
    for (int k = 0; k < part.faceCount * 3; ++k)
      if (part.faces[k] < used) sum += bitsFromFloat(part.vertices[part.faces[k]].x);
    sum += uint32_t(part.checkIndices());
  }
  const CVector nearest = model.findNearestVertex(CVector(0, 0, 0));
  sum += bitsFromFloat(nearest.y) + bitsFromFloat(model.boundsMax.x);
  volatile uint32_t keep = sum;
  (void)keep;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  readAs("fuzz.mod", data, size);
  readAs("fuzz.kfm", data, size);
  readAs("fuzz.bin", data, size);
  return 0;
}
