#include "sim/truck_models.h"

#include <gtest/gtest.h>

#include "sim/vehicle.h"

namespace {

// Each light goes to the lens role its type and side give it; a role that no
// light fills stays empty, and a later light of a role replaces an earlier.
TEST(TruckLightRoles, SortedByTypeAndSide) {
  struct Case {
    int type;
    float x;
    int role;  // -1: no role
  };
  const Case cases[] = {
      {kTruckLightBrake, 0.0f, 0},   {kTruckLightBrake, 0.09f, 0},   {kTruckLightBrake, -0.09f, 0},
      {kTruckLightBrake, -0.1f, 1},  {kTruckLightBrake, -2.0f, 1},   {kTruckLightBrake, 0.1f, 2},
      {kTruckLightBrake, 2.0f, 2},   {kTruckLightHead, -2.5f, 3},    {kTruckLightHead, 2.5f, 4},
      {kTruckLightHead, 0.0f, 4},    {kTruckLightReverse, -1.0f, 5}, {kTruckLightReverse, 1.0f, 6},
      {kTruckLightTail, -1.0f, -1},  {kTruckLightHead2, 1.0f, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "type " << c.type << " x " << c.x);
    CVehicle truck;
    truck.numberOfLights = 1;
    truck.lights[0].type = c.type;
    truck.lights[0].designPos = CVector(c.x, 2.0f, 7.0f);
    for (truckLightStruct*& role : truck.lightRole) role = &truck.lights[5];  // stale roles are cleared
    assignLightRoles(&truck);
    for (int r = 0; r < 7; ++r) EXPECT_EQ(truck.lightRole[r], r == c.role ? &truck.lights[0] : nullptr) << "role " << r;
  }
}

TEST(TruckLightRoles, LaterLightWinsAndTheCountIsBounded) {
  CVehicle truck;
  truck.numberOfLights = 3;
  truck.lights[0].type = truck.lights[2].type = kTruckLightHead;
  truck.lights[0].designPos.x = truck.lights[2].designPos.x = -2.0f;
  truck.lights[1].type = kTruckLightBrake;
  assignLightRoles(&truck);
  EXPECT_EQ(truck.lightRole[3], &truck.lights[2]);
  EXPECT_EQ(truck.lightRole[0], &truck.lights[1]);

  // A count past the record array reads no further than its last light.
  truck.numberOfLights = 1000;
  truck.lights[kMaxTruckLights - 1].type = kTruckLightReverse;
  truck.lights[kMaxTruckLights - 1].designPos.x = 1.0f;
  assignLightRoles(&truck);
  EXPECT_EQ(truck.lightRole[6], &truck.lights[kMaxTruckLights - 1]);
  truck.numberOfLights = -4;
  assignLightRoles(&truck);
  for (const truckLightStruct* role : truck.lightRole) EXPECT_EQ(role, nullptr);
}

}  // namespace
