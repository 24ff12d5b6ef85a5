// Setting a truck up brings its lights in line with the stored damage word
// only when that word is neither 0 nor 1 (both mean undamaged); it marks
// the damage as applied (1) first. While the replay viewer runs a refresh
// records the word it applied, so what the set-up did shows there. The
// set-up also sizes the tyres from the wheel model, and with them the width
// of the truck's skid marks.
#include <gtest/gtest.h>

#include "render/mini3d_internal.h"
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

}  // namespace
