// Fixtures shared by the world tests: small models made in memory, a clean
// situation, and terrain files written into a temporary "data" folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/io/byte_order.h"
#include "render/model_3d.h"
#include "support/temp_dir.h"
#include "world/box.h"
#include "world/ground.h"
#include "world/situation.h"

// A model of one part: a square of half-size `half` at height `top`, facing
// up, with `frames` animation frames (every frame the same square).
inline std::unique_ptr<C3DModel> squareModel(float half, float top, int frames = 1) {
  auto model = std::make_unique<C3DModel>();
  model->addPart("TOP");
  CSimpleModel& part = *model->parts[0];
  part.resize(4, frames, 2);
  for (int f = 0; f < frames; ++f) {
    SVertex* v = part.getVertexList(f);
    v[0] = {-half, top, -half, 0, 1, 0, 0, 0};
    v[1] = {-half, top, half, 0, 1, 0, 0, 1};
    v[2] = {half, top, half, 0, 1, 0, 1, 1};
    v[3] = {half, top, -half, 0, 1, 0, 1, 0};
  }
  const uint16_t faces[6] = {0, 1, 2, 0, 2, 3};
  for (int i = 0; i < 6; ++i) part.faces[i] = faces[i];
  part.geometryChanged();
  model->computeBounds();
  return model;
}

// Empties the situation and its pools, and makes its vehicle slots new, before and after a test.
class CleanSituation {
 public:
  CleanSituation() { clear(); }
  ~CleanSituation() { clear(); }
  static void clear() {
    gSituation.reset(0);
    gSituation.init();
    gSimList.count = 0;
    gPlayerVehicle = nullptr;
    if (renewVehicleSlots) renewVehicleSlots();
  }
  // The vehicle slots are the simulation's: the suites of the simulation and
  // above set this to make every slot as the simulation built it
  // (sim/vehicle_slots.h); the world's suite has none.
  static inline void (*renewVehicleSlots)() = nullptr;
};

// Creates an object of a class with a property set of its own (anonymous),
// appends it to the situation's box list and returns it.
template <class T>
T* addBox(const char* className, const CVector& position, float radius = 1.0f) {
  CBox* object = createBox(className, 0);
  object->setName(nullptr);
  object->wPos = position;
  object->props->boundRadius = radius;
  object->objectIndex = static_cast<int16_t>(gSituation.boxCount);
  gSituation.boxes[gSituation.boxCount++] = object;
  return static_cast<T*>(object);
}

// A "data" folder of terrain files in a temporary install that the test runs in.
class TerrainFolder {
 public:
  TerrainFolder() : inDir(dir.path()) {}

  void write(const std::string& name, const std::vector<uint8_t>& bytes) const {
    dir.write("data/" + name, std::string(bytes.begin(), bytes.end()));
  }
  void write(const std::string& name, const std::string& text) const { dir.write("data/" + name, text); }

  // A texture list of the given surface codes (vegetation level = index % 4).
  void writeTextureList(const std::string& name, const std::vector<int>& surfaces) const {
    std::string text = "Version\n1\ntextureCount,shadowTextureCount\n" + std::to_string(surfaces.size()) + ",0\n";
    for (size_t i = 0; i < surfaces.size(); ++i)
      text += std::to_string(surfaces[i]) + "," + std::to_string(i % 4) + ",TEX" + std::to_string(i) + ".RAW\n";
    write(name, text);
  }

  TempDir dir;
  ScopedCurrentFolder inDir;
};

// 256 x 256 little-endian 16-bit words from a function of the tile.
template <class F>
std::vector<uint8_t> tileWords(F value) {
  std::vector<uint8_t> bytes(kGroundTiles * kGroundTiles * 2);
  for (int z = 0; z < kGroundTiles; ++z)
    for (int x = 0; x < kGroundTiles; ++x) writeLE16(&bytes[size_t(z * kGroundTiles + x) * 2], uint16_t(value(x, z)));
  return bytes;
}

// The ramp terrain: raw word 1024 + 64 x tile x, so the height is 32 + x / 16 feet.
inline std::vector<uint8_t> rampHeights() {
  return tileWords([](int x, int) { return 1024 + 64 * x; });
}

// Sets word 0 of every tile from a function and refines the rest.
template <class F>
void setCorners(F value, int situationVersion) {
  for (int z = 0; z < kGroundTiles; ++z)
    for (int x = 0; x < kGroundTiles; ++x) gGround->tileAt(x, z).heights[0] = uint16_t(value(x, z));
  gGround->refineHeights(situationVersion);
}
