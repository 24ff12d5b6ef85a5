#include "sim/vehicle.h"

#include <gtest/gtest.h>

#include <memory>

#include "world/box.h"

namespace {

using ::testing::ExitedWithCode;

TEST(Vehicle, IsABoxClassOfItsOwn) {
  const SBoxClassRecord& record = CVehicle::classRecord();
  EXPECT_STREQ(record.name, "CVehicle");
  EXPECT_EQ(record.currentVersion, 6);
  EXPECT_EQ(record.parent, &CBox::classRecord());
  EXPECT_EQ(findBoxClass("cvehicle"), &record);
  std::unique_ptr<CBox> made(createBox("CVehicle", 0));
  auto* vehicle = boxCast<CVehicle>(made.get());
  ASSERT_NE(vehicle, nullptr);
  EXPECT_EQ(vehicle->props, &vehicle->ownProps);  // whatever the switch, its sets are its own
  EXPECT_EQ(boxCast<CLinkableBox>(made.get()), nullptr);
}

TEST(Vehicle, CopiesPointBackAtTheVehiclesOwnRecords) {
  CVehicle a, b;
  a.wPos = CVector(1, 2, 3);
  a.mass = 200.0f;
  a.simData->bvel = CVector(0, 0, 44);
  a.props->boundRadius = 8.0f;
  a.ownContacts[16].height = 1.5f;
  b = a;
  EXPECT_EQ(b.wPos, CVector(1, 2, 3));
  EXPECT_EQ(b.mass, 200.0f);
  EXPECT_EQ(b.simData, &b.ownSimData);
  EXPECT_EQ(b.simData->bvel, CVector(0, 0, 44));
  EXPECT_EQ(b.simData->contactPoints, b.ownContacts);
  EXPECT_EQ(b.props, &b.ownProps);
  EXPECT_EQ(b.props->boundRadius, 8.0f);
  EXPECT_EQ(b.props->scrapePoints, b.ownScrapePoints);
  EXPECT_EQ(b.ownContacts[16].height, kNoContactHeight);  // the records themselves stay
  // The first-level typed copy is the same operation, for vehicles only.
  CVehicle c;
  EXPECT_TRUE(c.assignFirstLevel(a));
  EXPECT_EQ(c.simData, &c.ownSimData);
  CCollide other(1);
  EXPECT_FALSE(c.assignFirstLevel(other));
}

TEST(Vehicle, ItsNameIsTheTruckFileKeptToFifteenCharacters) {
  CVehicle v;
  v.setName("monster_truck_deluxe.trk");
  EXPECT_STREQ(v.props->staticName, "monster_truck_d");
  v.setName("pickup.trk");
  EXPECT_STREQ(v.props->staticName, "pickup.trk");
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(v.setName(nullptr), ExitedWithCode(1), "Null name pointer");
}

}  // namespace
