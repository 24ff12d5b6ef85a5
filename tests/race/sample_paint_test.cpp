// The sample trucks' paint: the install's trucks list their colours, the
// nearest colour to a stored one is found among them, and a truck given a
// colour shows it: its body texture is recoloured into that colour at both
// texture sizes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/io/streams.h"
#include "race/race.h"
#include "render/driver_binding.h"
#include "render/mini3d.h"
#include "render/mini3d_internal.h"
#include "render/model.h"
#include "render/model_3d.h"
#include "render/simple_model.h"
#include "render/texture_cache.h"
#include "sim/truck_file.h"
#include "sim/truck_models.h"
#include "scene/truck_textures.h"
#include "sim/vehicle.h"
#include "sample_truck_install.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "world/situation.h"

namespace {

struct SPaintCase {
  const char* name;
  int rgb[3];
};

// The colours the sample trucks are sold in, by name and colour.
struct STruckPaints {
  const char* file;
  std::vector<SPaintCase> paints;
};
const STruckPaints kSamplePaints[] = {
    {"sample.trk",
     {{"Sunset Red", {200, 60, 30}},
      {"Lagoon Blue", {30, 113, 200}},
      {"Cactus Green", {43, 174, 44}},
      {"Desert Sand", {225, 196, 135}},
      {"Midnight", {25, 32, 72}}}},
    {"hauler.trk",
     {{"Canyon Orange", {225, 125, 33}},
      {"Sky Blue", {90, 179, 225}},
      {"Graphite", {85, 81, 80}},
      {"Dune Yellow", {238, 223, 35}}}},
};

class SamplePaint : public CSampleTruckInstall {
 protected:
  // Vehicle 0 of the situation made from the truck file, its models loaded.
  static CVehicle& truckInPlay(const char* file) {
    CVehicle& v = gSituation.vehicles[0];
    freeTruckModels(&v);
    v.setDefaults();
    CInStreamFile in;
    EXPECT_TRUE(in.openInDir("truck", file, "rt")) << file;
    readTruckFile(&v, &in);
    gSituation.vehicleCount = 1;
    EXPECT_NE(getTruckModel(&v, 2), nullptr);
    return v;
  }

  // The texels of a model's painted body (its first part's texture).
  static const STextureSlot* paintOf(const C3DModel* model) {
    if (!model || model->partCount <= 0 || !model->parts[0]) return nullptr;
    const STextureRef& ref = model->parts[0]->getTexture();
    if (ref.handle < 0 || ref.handle >= kTextureCacheSlots) return nullptr;
    return &gTextureCache->slots[ref.handle];
  }

};

TEST_F(SamplePaint, TheTrucksListTheirColoursByNameAndColour) {
  for (const STruckPaints& truck : kSamplePaints) {
    SCOPED_TRACE(truck.file);
    const int index = gRace.findTruck(truck.file);
    ASSERT_GE(index, 0);
    const STruckInfo& info = gRace.trucks[index];
    ASSERT_EQ(info.colourCount, int(truck.paints.size()));
    for (size_t k = 0; k < truck.paints.size(); ++k) {
      EXPECT_STREQ(info.colours[k].name, truck.paints[k].name);
      for (int c = 0; c < 3; ++c) EXPECT_EQ(info.colours[k].rgb[c], float(truck.paints[k].rgb[c]));
    }
  }
}

// A stored colour (a profile's, a ghost's) finds the truck colour nearest to
// it by 0.3 dR² + 0.59 dG² + 0.11 dB².
TEST_F(SamplePaint, AStoredColourFindsTheNearestPaint) {
  struct SCase {
    const char* truck;
    float rgb[3];
    int expected;
  };
  const SCase cases[] = {
      {"sample.trk", {200, 60, 30}, 0},    // exactly Sunset Red
      {"sample.trk", {40, 120, 220}, 1},   // a sea blue: Lagoon Blue
      {"sample.trk", {0, 255, 0}, 2},      // pure green: Cactus Green
      {"sample.trk", {255, 255, 255}, 3},  // white: Desert Sand, the lightest
      {"sample.trk", {0, 0, 0}, 4},        // black (a new profile's): Midnight
      {"hauler.trk", {255, 0, 0}, 0},      // red: Canyon Orange
      {"hauler.trk", {128, 128, 128}, 2},  // grey: Graphite
      {"hauler.trk", {255, 255, 0}, 3},    // yellow: Dune Yellow
      {"hauler.trk", {100, 170, 255}, 1},  // a light blue: Sky Blue
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(std::string(c.truck) + " " + std::to_string(c.rgb[0]) + "," + std::to_string(c.rgb[1]) + "," +
                 std::to_string(c.rgb[2]));
    SVehicleColor stored;
    std::memcpy(stored.rgb, c.rgb, sizeof stored.rgb);
    EXPECT_EQ(gRace.findClosestTruckColor(gRace.findTruck(c.truck), stored), c.expected);
  }
}

// Vehicle i's body paint is "TRUCK<i>512.RAW" on the detailed models and
// "TRUCK<i>256.RAW" on the least detailed one; its base colour takes the
// colour's own red, green and blue (within rounding), fully opaque.
TEST_F(SamplePaint, ATruckGivenAColourShowsItAtBothSizes) {
  for (const STruckPaints& truck : kSamplePaints)
    for (size_t k = 0; k < truck.paints.size(); ++k) {
      SCOPED_TRACE(std::string(truck.file) + " " + truck.paints[k].name);
      CVehicle& v = truckInPlay(truck.file);
      ASSERT_EQ(v.numColors, int(truck.paints.size()));
      v.currentColor = int(k);
      loadTruckTextures();
      struct SLevel {
        int level, size;
        const char* name;
      };
      for (const SLevel& l : {SLevel{2, 512, "TRUCK0512.RAW"}, SLevel{1, 512, "TRUCK0512.RAW"},
                              SLevel{0, 256, "TRUCK0256.RAW"}}) {
        SCOPED_TRACE(l.level);
        const STextureSlot* paint = paintOf(v.truckModels[l.level]);
        ASSERT_NE(paint, nullptr);
        EXPECT_STREQ(v.truckModels[l.level]->parts[0]->getTexture().name, l.name);
        ASSERT_EQ(paint->size, l.size);
        ASSERT_NE(paint->texels, nullptr);
        // The middle of the texture is the body's base colour.
        const uint32_t texel = paint->texels[size_t(l.size / 4) * size_t(l.size) + size_t(l.size / 2)];
        EXPECT_EQ(texel >> 24, 255u);
        const int rgb[3] = {int(texel >> 16 & 255), int(texel >> 8 & 255), int(texel & 255)};
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(rgb[c], truck.paints[k].rgb[c], 2) << "component " << c;
      }
    }
}

}  // namespace
