// The vehicle class in the world's class registry, which the simulation
// registers after the registry's own classes (registerSimHooks).
#include "sim/vehicle.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "world/box.h"
#include "world/box_properties.h"

namespace {

using ::testing::ExitedWithCode;

TEST(VehicleClass, ComesAfterTheRegistrysFourteenClasses) {
  struct Row {
    const char* name;
    const char* parent;
    int version;
    bool creatable;
  };
  const Row rows[] = {
      {"CBox", nullptr, 1, false},          {"CLinkableBox", "CBox", 1, false},
      {"CCollide", "CLinkableBox", 3, true}, {"CNonCollide", "CLinkableBox", 2, true},
      {"CNonCollideFacing", "CLinkableBox", 2, true}, {"CCollisionBox", "CLinkableBox", 2, true},
      {"CCheckpoint", "CLinkableBox", 2, true}, {"CFlyingObject", "CLinkableBox", 2, true},
      {"CTreasure", "CLinkableBox", 2, true}, {"CGroundBox", "CBox", 1, true},
      {"CTree", "CBox", 3, true},            {"CTrain", "CLinkableBox", 2, true},
      {"CTriggerBox", "CLinkableBox", 1, true}, {"CTreeCollisionBox", "CBox", 1, true},
      {"CVehicle", "CBox", 6, true},
  };
  ASSERT_EQ(boxClassCount(), 15);
  for (int i = 0; i < 15; ++i) {
    const Row& row = rows[i];
    SCOPED_TRACE(row.name);
    const SBoxClassRecord* record = boxClassAt(i);
    EXPECT_STREQ(record->name, row.name);
    EXPECT_EQ(record->currentVersion, row.version);
    EXPECT_EQ(record->create != nullptr, row.creatable);
    EXPECT_EQ(record->nameHash, boxNameHash(row.name));
    if (row.parent) {
      EXPECT_STREQ(record->parent->name, row.parent);
    } else {
      EXPECT_EQ(record->parent, nullptr);
    }
  }
}

TEST(VehicleClass, LeavesRoomForOneMoreClass) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(createBox("CBox", 0), ExitedWithCode(1), "Can't create instance of abstract type CBox");
  EXPECT_EXIT(createBox("CLinkableBox", 0), ExitedWithCode(1), "Can't create instance of abstract type CLinkableBox");
  EXPECT_EXIT(createBox("CSpaceship", 0), ExitedWithCode(1), "Can't create box of unknown class type: CSpaceship");
  // Fifteen classes are registered: the sixteenth fits, the seventeenth does not.
  static SBoxClassRecord extra[2];
  static int words[2] = {1, 1};
  EXPECT_EXIT(
      {
        registerBoxClass(&extra[0], "CExtraOne", nullptr, &words[0], 1, &CBox::classRecord());
        if (boxClassCount() == 16 && findBoxClass("CExtraOne") == &extra[0]) std::exit(0);
        std::exit(2);
      },
      ExitedWithCode(0), "");
  EXPECT_EXIT(
      {
        registerBoxClass(&extra[0], "CExtraOne", nullptr, &words[0], 1, &CBox::classRecord());
        registerBoxClass(&extra[1], "CExtraTwo", nullptr, &words[1], 1, &CBox::classRecord());
      },
      ExitedWithCode(1), "Too many box types!");
}

TEST(VehicleClass, CastsFollowTheClassTree) {
  CCollide collide(1);
  CTree tree(1);
  CVehicle vehicle;
  struct Case {
    CBox* object;
    uint32_t hash;
    bool kind;
  };
  const Case cases[] = {
      {&collide, CCollide::classRecord().nameHash, true},
      {&collide, CLinkableBox::classRecord().nameHash, true},
      {&collide, CBox::classRecord().nameHash, true},
      {&collide, CTree::classRecord().nameHash, false},
      {&tree, CLinkableBox::classRecord().nameHash, false},
      {&tree, CBox::classRecord().nameHash, true},
      {&vehicle, CVehicle::classRecord().nameHash, true},
      {&vehicle, CLinkableBox::classRecord().nameHash, false},
      {nullptr, CBox::classRecord().nameHash, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.object ? c.object->getClassRecord()->name : "null");
    EXPECT_EQ(boxCast(c.object, c.hash), c.kind ? c.object : nullptr);
    EXPECT_EQ(constBoxCast(c.object, c.hash), c.kind ? c.object : nullptr);
  }
  EXPECT_EQ(boxCast<CCheckpoint>(&collide), nullptr);
  EXPECT_EQ(boxCast<CCollide>(&collide), &collide);
}

TEST(VehicleClass, ItsVersionWordGoesToSixForWriting) {
  setCurrentBoxVersions();
  EXPECT_EQ(*CCollide::classRecord().versionBeingRead, 3);
  EXPECT_EQ(*CVehicle::classRecord().versionBeingRead, 6);
  setDefaultBoxVersions();
  for (int i = 0; i < boxClassCount(); ++i) EXPECT_EQ(*boxClassAt(i)->versionBeingRead, 1);
}

TEST(VehicleClass, TheConstructorPointsAtTheVehiclesOwnRecords) {
  CVehicle vehicle;
  EXPECT_EQ(vehicle.isDynamic, 1);
  EXPECT_EQ(vehicle.simData, &vehicle.ownSimData);
  EXPECT_EQ(vehicle.simData->contactPoints, vehicle.ownContacts);
  EXPECT_EQ(vehicle.props->scrapePoints, vehicle.ownScrapePoints);
  EXPECT_EQ(vehicle.ownContacts[16].height, kNoContactHeight);
}

TEST(VehicleClass, IsTheWorldsVehicleObject) {
  CVehicle vehicle;
  CCollide collide(1);
  EXPECT_TRUE(isVehicleObject(&vehicle));
  EXPECT_FALSE(isVehicleObject(&collide));
  EXPECT_FALSE(isVehicleObject(nullptr));
  EXPECT_EQ(findBoxClass(kVehicleClassName), &CVehicle::classRecord());
}

}  // namespace
