// Setting a truck up brings its lights in line with the stored damage word
// only when that word is neither 0 nor 1 (both mean undamaged); it marks
// the damage as applied (1) first. While the replay viewer runs a refresh
// records the word it applied, so what the set-up did shows there. The
// set-up also sizes the tyres from the wheel model, and with them the width
// of the truck's skid marks.
#include <gtest/gtest.h>

#include <string>

#include "render/mini3d_internal.h"
#include "render/model_writer.h"
#include "sample_truck_install.h"
#include "sim/truck_damage.h"
#include "sim/truck_setup.h"
#include "world/model_manager.h"
#include "world/race_state.h"

namespace {

class TruckSetupDamage : public CSampleTruckInstall {
 protected:
  ~TruckSetupDamage() override { gVcrActive = 0; }
};

TEST_F(TruckSetupDamage, OnlyADamageWordOtherThanZeroOrOneIsRefreshed) {
  uint32_t dented = 0;
  setZoneDamage(&dented, 3, 2);
  struct Case {
    uint32_t word;
    uint32_t applied;  // appliedDamageCode after the set-up, the replay viewer running
  };
  const Case cases[] = {{0, 1}, {1, 1}, {dented, dented}};
  gSituation.vehicleCount = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.word);
    CVehicle& v = gSituation.vehicles[0];
    v.setName("sample.trk");
    v.damageCode = c.word;
    gVcrActive = 1;
    setupTruck(&v, nullptr, 0);
    gVcrActive = 0;
    EXPECT_EQ(v.appliedDamageCode, c.applied);
    EXPECT_EQ(v.damageCode, c.word) << "the set-up keeps the stored word";
    EXPECT_EQ(v.damageRefresh, 1);
    freeTruckModels(&v);
  }
}

TEST_F(TruckSetupDamage, TheTyresAndTheSkidWidthTakeTheWheelModelsSize) {
  // The sample's wheel model is a tyre 1 ft wide of radius 1.4 ft; the
  // defaults (1.25 ft wide, radius 1.9 ft) must not survive the set-up.
  createModelCaches();
  gSituation.vehicleCount = 1;
  CVehicle& v = gSituation.vehicles[0];
  v.setName("sample.trk");
  setupTruck(&v, nullptr, 0);
  ASSERT_NE(v.wheelModelL[2], nullptr);
  for (int w = 0; w < 4; ++w) {
    SCOPED_TRACE(w);
    EXPECT_NEAR(v.wheel(w).width, 1.0f, 1e-4f);
    EXPECT_NEAR(v.wheel(w).radius, 1.4f, 1e-3f);
  }
  EXPECT_NEAR(v.skidWidth, 1.0f, 1e-4f);
  freeTruckModels(&v);
  for (CModelManager* cache : {gWheelModels, gRunningGearModels}) cache->releaseAll();
}

// A wheel model of another size than the sample's, 0.7 ft wide, 2.4 ft
// high and 2 ft long: each tyre takes 0.7 ft as its width and half the
// larger of the other two extents as its radius, the crash radius follows
// from both, and the truck's skid marks are as wide as its tyres.
TEST_F(TruckSetupDamage, ANarrowerWheelModelGivesNarrowerTyresAndSkidMarks) {
  const std::string sample = sInstall->read("models/wheel16l.smf");
  struct Restore {
    const std::string& sample;
    ~Restore() { sInstall->write("models/wheel16l.smf", sample); }
  } restore{sample};
  SMeshDescription tyre;
  tyre.name = "TIRE";
  tyre.texture = "TIRE.RAW";
  tyre.vertices = {{-0.35f, 1.2f, 0, -1, 0, 0, 0, 0}, {0.35f, -1.2f, 0, 1, 0, 0, 1, 1},
                   {-0.35f, 0, 1.0f, -1, 0, 0, 0, 1}, {0.35f, 0, -1.0f, 1, 0, 0, 1, 0}};
  tyre.faces = {0, 1, 2, 0, 3, 1};
  sInstall->write("models/wheel16l.smf", writeMultiPartText({tyre}));
  createModelCaches();
  releaseTruckModelCaches();  // the sample's wheel, should an earlier test have left it cached
  gSituation.vehicleCount = 1;
  CVehicle& v = gSituation.vehicles[0];
  v.setName("sample.trk");
  setupTruck(&v, nullptr, 0);
  ASSERT_NE(v.wheelModelL[2], nullptr);
  for (int w = 0; w < 4; ++w) {
    SCOPED_TRACE(w);
    EXPECT_NEAR(v.wheel(w).width, 0.7f, 1e-4f);
    EXPECT_NEAR(v.wheel(w).radius, 1.2f, 1e-4f);
    EXPECT_NEAR(v.wheel(w).crashradius, 1.25f, 1e-4f);  // sqrt(0.35^2 + 1.2^2)
  }
  EXPECT_NEAR(v.skidWidth, 0.7f, 1e-4f);
  freeTruckModels(&v);
  releaseTruckModelCaches();  // the narrow wheel goes with its file
}

}  // namespace
