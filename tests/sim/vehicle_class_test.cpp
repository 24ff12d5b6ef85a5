// The vehicle class in the world's class registry, which the simulation
// registers after the registry's own fourteen classes (registerSimHooks).
#include "sim/vehicle.h"

#include <gtest/gtest.h>

#include "world/box.h"
#include "world/box_properties.h"

namespace {

TEST(VehicleClass, ComesAfterTheRegistrysFourteenClasses) {
  ASSERT_EQ(boxClassCount(), 15);
  // Indices count from 0, so the fifteenth class is at 14.
  const SBoxClassRecord* record = boxClassAt(14);
  EXPECT_EQ(record, &CVehicle::classRecord());
  EXPECT_STREQ(record->name, "CVehicle");
  EXPECT_EQ(record->parent, &CBox::classRecord());
  EXPECT_EQ(record->currentVersion, 6);
  EXPECT_NE(record->create, nullptr);
  EXPECT_EQ(record->nameHash, boxNameHash("CVehicle"));
  EXPECT_EQ(findBoxClass(kVehicleClassName), record);
  // A repeated call must not add a second record, or the count would become 16.
  registerVehicleClass();  // once only
  EXPECT_EQ(boxClassCount(), 15);
}

TEST(VehicleClass, CastsFollowTheClassTree) {
  CVehicle vehicle;
  CCollide collide(1);
  EXPECT_EQ(boxCast<CVehicle>(&vehicle), &vehicle);
  // CLinkableBox is not among the vehicle's ancestors, so the cast gives null, while the cast by
  // CBox's name hash succeeds.
  EXPECT_EQ(boxCast<CLinkableBox>(&vehicle), nullptr);
  EXPECT_EQ(boxCast(&vehicle, CBox::classRecord().nameHash), &vehicle);
  EXPECT_EQ(boxCast<CVehicle>(&collide), nullptr);
  EXPECT_TRUE(isVehicleObject(&vehicle));
  EXPECT_FALSE(isVehicleObject(&collide));
  EXPECT_FALSE(isVehicleObject(nullptr));
  // createBox finds the class by its name and returns a base pointer that the caller must delete.
  CBox* made = createBox("CVehicle", 0);
  EXPECT_EQ(made->getClassRecord(), &CVehicle::classRecord());
  delete made;
}

TEST(VehicleClass, ItsVersionWordGoesToSixForWritingAndOneForReading) {
  setCurrentBoxVersions();
  // The version word is shared by the whole class and changes with each global call, so it has to
  // be read right after the call it belongs to.
  EXPECT_EQ(*CVehicle::classRecord().versionBeingRead, 6);
  setDefaultBoxVersions();
  EXPECT_EQ(*CVehicle::classRecord().versionBeingRead, 1);
}

// These pointers lead into the object itself, so a bytewise copy of a vehicle would still refer to
// the original's records.
TEST(VehicleClass, TheConstructorPointsAtTheVehiclesOwnRecords) {
  CVehicle vehicle;
  EXPECT_EQ(vehicle.isDynamic, 1);
  EXPECT_EQ(vehicle.simData, &vehicle.ownSimData);
  EXPECT_EQ(vehicle.simData->contactPoints, vehicle.ownContacts);
  EXPECT_EQ(vehicle.props->scrapePoints, vehicle.ownScrapePoints);
  EXPECT_EQ(vehicle.ownContacts[16].height, kNoContactHeight);
}

}  // namespace
