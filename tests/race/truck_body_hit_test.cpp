// Another truck's points meet a truck through the least detailed body of
// its truck models: the part "BODYL" that the set-up found when it fetched
// the models from the truck file, not a shape a test hands the vehicle.
#include <gtest/gtest.h>

#include "render/mini3d_internal.h"
#include "render/simple_model.h"
#include "sample_truck_install.h"
#include "sim/collide.h"
#include "sim/truck_setup.h"
#include "world/model_manager.h"

namespace {

class TruckBodyHit : public CSampleTruckInstall {
 protected:
  ~TruckBodyHit() override {
    freeTruckModels(&gSituation.vehicles[1]);
    for (CModelManager* cache : {gWheelModels, gRunningGearModels})
      if (cache) cache->releaseAll();
  }
};

TEST_F(TruckBodyHit, AnotherTrucksPointMeetsTheBodyTheSetUpFound) {
  createModelCaches();
  gSituation.vehicleCount = 2;
  CVehicle& a = gSituation.vehicles[0];
  CVehicle& b = gSituation.vehicles[1];
  for (CVehicle* v : {&a, &b}) {
    v->setName("sample.trk");
    setupTruck(v, nullptr, 0);
  }
  ASSERT_NE(b.lowBodyPart, nullptr) << "the set-up takes BODYL of the least detailed model";

  b.wPos = CVector(1000, 100, 1000);
  b.wOrient = CVector();
  b.orientation.setAngles(b.wOrient);
  a.wPos = CVector(1000, 100, 990);
  const CSimpleModel& body = *b.lowBodyPart;
  const float midY = 0.5f * (body.boundsMin.y + body.boundsMax.y);
  const float rear = b.wPos.z + body.boundsMin.z;

  // A point of A half a foot into B's rear, travelling forward: the five-foot
  // segment ending there meets the rear face nine tenths along.
  const CVector point(1000, 100 + midY, rear + 0.5f);
  float t = 1.0f;
  CVector normal, hit, offset;
  collideVehicleVehicleRay(&a, &b, point, CVector(0, 0, 1), t, normal, hit, offset);
  EXPECT_NEAR(t, 0.9f, 1e-4f);
  EXPECT_NEAR(normal.z, -1.0f, 1e-5f);
  EXPECT_NEAR(hit.z, rear, 1e-3f);
  EXPECT_NEAR(offset.z, -0.5f, 1e-3f);

  // Half a foot behind the body the segment ends short of it.
  t = 1.0f;
  collideVehicleVehicleRay(&a, &b, CVector(1000, 100 + midY, rear - 0.5f), CVector(0, 0, 1), t, normal, hit, offset);
  EXPECT_EQ(t, 1.0f);
}

}  // namespace
