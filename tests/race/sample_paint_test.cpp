// The sample trucks' paint: the install's trucks list their colours, the
// nearest colour to a stored one is found among them, and a truck given a
// colour shows it: its body texture is recoloured into that colour once at
// each texture size. A profile's trucks take their model's nearest colour
// when the profile is read.
#include <gtest/gtest.h>

#include <cstring>
#include <strings.h>
#include <string>
#include <vector>

#include "foundation/config/memory_ini.h"
#include "foundation/io/streams.h"
#include "gfx2d/image_file.h"
#include "race/race.h"
#include "render/driver_binding.h"
#include "render/mini3d.h"
#include "render/mini3d_internal.h"
#include "render/model.h"
#include "render/model_3d.h"
#include "render/recolour.h"
#include "render/simple_model.h"
#include "render/texture_cache.h"
#include "sim/truck_file.h"
#include "sim/truck_models.h"
#include "scene/running_gear.h"
#include "scene/truck_textures.h"
#include "world/model_manager.h"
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

// The 32-bit textures the driver is given to upload, by name: one for each
// recolouring (a texture taken again from the cache is only selected).
std::vector<std::string> gPaintUploads;
int32_t recordPaintUpload(const STextureRef* ref, int32_t, const uint32_t*, int32_t, int32_t) {
  gPaintUploads.emplace_back(ref->name);
  return 1;
}

// A driver that records the uploads, for the length of a test.
class CRecordingDriver {
 public:
  CRecordingDriver() : mSaved(gDriverTable) {
    gPaintUploads.clear();
    gDriverTable = SDriverTable{};
    gDriverTable.APIDLLupdateTextureBGRA = recordPaintUpload;
    gDriverActive = 1;
  }
  ~CRecordingDriver() {
    gDriverActive = 0;
    gDriverTable = mSaved;
  }
  CRecordingDriver(const CRecordingDriver&) = delete;
  CRecordingDriver& operator=(const CRecordingDriver&) = delete;

 private:
  SDriverTable mSaved;
};

class SamplePaint : public CSampleTruckInstall {
 protected:
  ~SamplePaint() override { freeTruckModels(&gSituation.vehicles[1]); }
  // Vehicle `index` of the situation made from the truck file, its models
  // loaded; the situation holds the vehicles up to it.
  static CVehicle& truckInPlay(const char* file, int index = 0) {
    CVehicle& v = gSituation.vehicles[index];
    freeTruckModels(&v);
    v.setDefaults();
    CInStreamFile in;
    EXPECT_TRUE(in.openInDir("truck", file, "rt")) << file;
    readTruckFile(&v, &in);
    gSituation.vehicleCount = index + 1;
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

// After the trucks' textures the driver figure's seven models are taken from
// the object cache and their textures loaded, with trucks in the situation
// or without.
TEST_F(SamplePaint, TheDriverFigureIsTakenWithItsTexturesInEveryCase) {
  const char* const figures[] = {"helmet.smf", "LArmSt.smf", "RArmShB.smf", "RArmShF.smf",
                                 "RArmSt.smf", "StWheel.smf", "Torso.smf"};
  // The model caches as the game makes them at start-up, freed again after
  // when this test made them.
  struct ModelCaches {
    const bool made = gObjectModels == nullptr;
    ModelCaches() { createModelCaches(); }
    ~ModelCaches() {
      if (made) freeModelCaches();
    }
  } const caches;
  for (int trucks : {0, 1}) {
    SCOPED_TRACE(trucks);
    gObjectModels->releaseAll();
    resetTextureCache();
    if (trucks) truckInPlay("sample.trk");
    else gSituation.vehicleCount = 0;
    loadTruckTextures();
    for (const char* name : figures) {
      SCOPED_TRACE(name);
      int index = -1;
      for (int i = 0; i < gObjectModels->count && index < 0; ++i)
        if (strcasecmp(gObjectModels->names[i], name) == 0) index = i;
      ASSERT_GE(index, 0) << "in the object cache";
      const C3DModel* model = gObjectModels->models[index];
      ASSERT_NE(model, nullptr);
      ASSERT_GT(model->partCount, 0);
      const STextureRef& texture = model->parts[0]->getTexture();
      ASSERT_TRUE(texture.name[0]);
      EXPECT_GE(texture.handle, 0) << texture.name << " is loaded";
    }
  }
}

// The tyres are taken from the wheel cache by the truck's tyre names at
// every level, with their textures, even after the caches were emptied
// (which leaves the vehicles without tyre models).
TEST_F(SamplePaint, TheTyreModelsAreTakenFromTheWheelCacheWithTheirTextures) {
  struct ModelCaches {
    const bool made = gWheelModels == nullptr;
    ModelCaches() { createModelCaches(); }
    ~ModelCaches() {
      if (made) freeModelCaches();
    }
  } const caches;
  CVehicle& v = truckInPlay("sample.trk");
  releaseTruckModelCaches();
  resetTextureCache();
  for (int level = 0; level < kTruckDetailLevels; ++level) ASSERT_EQ(v.wheelModelL[level], nullptr);
  loadTruckTextures();
  for (int level = 0; level < kTruckDetailLevels; ++level) {
    SCOPED_TRACE(level);
    C3DModel* left = v.wheelModelL[level];
    C3DModel* right = v.wheelModelR[level];
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(left, getWheelModel(v.tireModelNameL[level]));
    EXPECT_EQ(right, getWheelModel(v.tireModelNameR[level]));
    for (const C3DModel* model : {left, right}) {
      ASSERT_GT(model->partCount, 0);
      const STextureRef& texture = model->parts[0]->getTexture();
      ASSERT_TRUE(texture.name[0]);
      EXPECT_TRUE(isTextureCached(texture)) << texture.name << " is loaded";
    }
  }
}

// Each truck is recoloured once for its detailed models and once for its
// least detailed one: the middle model takes the detailed model's paint
// from the cache. A second load only selects the paint again.
TEST_F(SamplePaint, EachTruckIsRecolouredOncePerTextureSize) {
  CVehicle& pickup = truckInPlay("sample.trk", 0);
  pickup.currentColor = 1;
  truckInPlay("hauler.trk", 1);
  CVehicle& hauler = gSituation.vehicles[1];
  ASSERT_EQ(gSituation.vehicleCount, 2);
  hauler.currentColor = 2;
  CRecordingDriver driver;
  loadTruckTextures();
  const std::vector<std::string> expected = {"TRUCK0512.RAW", "TRUCK0256.RAW", "TRUCK1512.RAW", "TRUCK1256.RAW"};
  EXPECT_EQ(gPaintUploads, expected);
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    const CVehicle& v = gSituation.vehicles[i];
    const STextureRef& high = v.truckModels[2]->parts[0]->getTexture();
    const STextureRef& middle = v.truckModels[1]->parts[0]->getTexture();
    EXPECT_STREQ(middle.name, high.name);
    EXPECT_EQ(middle.handle, high.handle) << "the same cached paint";
  }
  // The middle model shows the paint: Lagoon Blue on the pickup.
  const STextureSlot* paint = paintOf(pickup.truckModels[1]);
  ASSERT_NE(paint, nullptr);
  ASSERT_NE(paint->texels, nullptr);
  const uint32_t texel = paint->texels[size_t(128) * 512 + 256];
  EXPECT_NEAR(int(texel >> 16 & 255), 30, 2);
  EXPECT_NEAR(int(texel >> 8 & 255), 113, 2);
  EXPECT_NEAR(int(texel & 255), 200, 2);

  gPaintUploads.clear();
  loadTruckTextures();
  EXPECT_TRUE(gPaintUploads.empty()) << "already painted: only selected again";
}

// A truck without colours is still given its paint names and recoloured,
// by nothing: its paint keeps the texture's own colours.
TEST_F(SamplePaint, ATruckWithoutColoursIsRecolouredByNothing) {
  CVehicle& v = truckInPlay("sample.trk");
  v.numColors = 0;
  v.currentColor = 3;
  CRecordingDriver driver;
  loadTruckTextures();
  EXPECT_EQ(v.currentColor, 0);
  const std::vector<std::string> expected = {"TRUCK0512.RAW", "TRUCK0256.RAW"};
  EXPECT_EQ(gPaintUploads, expected);
  struct SLevel {
    int level, size;
    const char* name;
  };
  for (const SLevel& l : {SLevel{2, 512, "TRUCK0512.RAW"}, SLevel{1, 512, "TRUCK0512.RAW"},
                          SLevel{0, 256, "TRUCK0256.RAW"}}) {
    SCOPED_TRACE(l.level);
    EXPECT_STREQ(v.truckModels[l.level]->parts[0]->getTexture().name, l.name);
    const STextureSlot* paint = paintOf(v.truckModels[l.level]);
    ASSERT_NE(paint, nullptr);
    ASSERT_NE(paint->texels, nullptr);
    // The texture's base colour, exactly.
    EXPECT_EQ(paint->texels[size_t(l.size / 4) * size_t(l.size) + size_t(l.size / 2)], 0xFFC83C1Eu);
  }
}

// The least detailed model is recoloured round the hue the detailed model's
// paint was measured at, even when its own texture is of another colour.
TEST_F(SamplePaint, TheLeastDetailedPaintKeepsTheDetailedPaintsHue) {
  // A green paint texture for the least detailed model.
  CImageFile green;
  green.setFile("art", "LOWGREEN.RAW");
  ASSERT_TRUE(green.create(256, 256, 8, 1));
  for (int i = 0; i < 256; ++i) {
    green.palette[i][0] = 40;
    green.palette[i][1] = uint8_t(100 + i / 4);
    green.palette[i][2] = 40;
  }
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      green.pixels[size_t(y) * size_t(green.pitch) + size_t(x)] = 128;
      green.opacity[size_t(y) * size_t(green.opacityPitch) + size_t(x)] = 255;
    }
  char error[256] = {};
  ASSERT_TRUE(green.save(error, sizeof error)) << error;

  CVehicle& v = truckInPlay("sample.trk");
  C3DModel* low = v.truckModels[0];
  const std::string own = low->parts[0]->getTexture().name;
  for (int i = 0; i < low->partCount; ++i)
    if (low->parts[i] && own == low->parts[i]->getTexture().name) low->parts[i]->setTextureName("LOWGREEN.RAW");
  v.currentColor = 1;
  loadTruckTextures();
  EXPECT_STREQ(low->parts[0]->getTexture().name, "TRUCK0256.RAW");
  // The sample paint's base colour (200, 60, 30) has the hue 10.6 degrees.
  EXPECT_NEAR(getReferenceHue(), 10.588f / 360.0f, 1e-3f);
}

// A profile's trucks are set up as they are read: each one's paint becomes
// the colour of its model nearest to the stored one.
TEST_F(SamplePaint, AProfileLoadGivesEachTruckItsModelsNearestColour) {
  CMemoryIni ini;
  ini.setText(
      "[Players]\nprofileCount=1\ncurrentProfile=0\n[Profile_0]\n"
      "stt_0_Name=sample.trk\nstt_0_ColorR=40\nstt_0_ColorG=120\nstt_0_ColorB=220\n"
      "careerTruckCount=2\ncrt_0_Name=gone.trk\ncrt_0_ColorR=1\n"
      "crt_1_Name=hauler.trk\ncrt_1_ColorR=255\ncrt_1_ColorG=255\ncrt_1_ColorB=0\n"
      "customTruckCount=1\ncst_0_Name=hauler.trk\ncst_0_ColorR=128\ncst_0_ColorG=128\ncst_0_ColorB=128\n"
      "curTruckType=1\ncurCareerTruck=0\n");
  ini.setSection("Players");
  gRace.profileCount = 0;
  gRace.localPlayerCount = 0;
  gRace.localPlayerProfile = -1;
  gRace.readProfiles(ini);
  const SProfile& p = gRace.currentProfile(0);
  struct SCase {
    const char* which;
    const SProfileTruck& truck;
    const char* file;
    float rgb[3];
  };
  const SCase cases[] = {
      {"stock", p.stockTruck, "sample.trk", {30, 113, 200}},      // Lagoon Blue
      {"career", p.careerTrucks[0], "hauler.trk", {238, 223, 35}},  // Dune Yellow, moved down
      {"custom", p.customTruck, "hauler.trk", {85, 81, 80}},       // Graphite
  };
  ASSERT_EQ(p.careerCount, 1);
  for (const SCase& c : cases) {
    SCOPED_TRACE(c.which);
    EXPECT_STREQ(c.truck.fileName, c.file);
    EXPECT_EQ(c.truck.truckIndex, gRace.findTruck(c.file));
    for (int k = 0; k < 3; ++k) EXPECT_EQ(c.truck.colour.rgb[k], c.rgb[k]) << k;
  }
  // The player's own choices are kept.
  EXPECT_EQ(p.truckType, 1);
  EXPECT_EQ(p.currentCareer, 0);
  EXPECT_EQ(p.customCount, 1);
}

// The hauler's running gear is of the second, 4-link kind (a bar texture is
// named), which draws drive shafts; loading the trucks' textures loads the
// shaft model from "models\drvshaft.smf" through the object-model cache. A
// truck of the first kind loads the same shaft model, drawn by none.
TEST_F(SamplePaint, TheHaulersFourLinkGearLoadsTheDriveShaftWithTheTextures) {
  createModelCaches();
  gRunningGear.driveShaft = nullptr;
  const CVehicle& hauler = truckInPlay("hauler.trk");
  EXPECT_STREQ(hauler.barTextureName, "AXLEBAR.RAW");
  EXPECT_STREQ(hauler.shockTextureName, "SHOCK.RAW");
  EXPECT_EQ(hauler.truckVersion, kTruckFileVersion);
  loadTruckTextures();
  ASSERT_NE(gRunningGear.driveShaft, nullptr);
  EXPECT_EQ(gRunningGear.driveShaft, getObjectModel("drvshaft.smf"));
  CSimpleModel* shaft = gRunningGear.driveShaft->parts[0];
  ASSERT_NE(shaft, nullptr);
  EXPECT_GE(shaft->getTexture().handle, 0) << "the shaft's texture is loaded with it";
  // Released with the level's models, the shaft is no longer drawn.
  gSituation.reset(1);
  EXPECT_EQ(gRunningGear.driveShaft, nullptr);
}

}  // namespace
