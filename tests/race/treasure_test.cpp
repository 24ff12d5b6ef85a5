#include <gtest/gtest.h>

#include <string>

#include "foundation/system/random_number.h"
#include "foundation/system/text_format.h"
#include "race/game_message.h"
#include "race/race.h"
#include "sim/vehicle.h"
#include "sound/sfx.h"
#include "world/situation.h"
#include "world/world_test_support.h"

namespace {

class Treasure : public ::testing::Test {
 protected:
  Treasure() {
    gGround->init();
    gRace.init();
  }
  ~Treasure() override {
    CleanSituation::clear();
    gGround->kill();
  }
  CleanSituation clean;
};

TEST_F(Treasure, IsCollectedOnceWithinTenFeet) {
  gSituation.vehicleCount = 1;
  gSituation.vehicles[0].wPos = CVector();
  gPlayerVehicle = &gSituation.vehicles[0];
  copyText(gSituation.fileName, sizeof gSituation.fileName, "canyon.sit");
  auto* chest = addBox<CTreasure>("CTreasure", CVector(0, 6, 8.01f));  // 10.0006 feet away
  gSituation.treasure = chest;
  gRace.setMyMoney(0, 1000);
  gGameMessages.clear();
  checkTreasurePickUp(gSituation);
  EXPECT_EQ(gSituation.treasure, chest);
  chest->wPos = CVector(0, 6, 7.99f);
  seedRandomNumbers(77);
  const int expected = 100 + randomNumber() % 2401;
  seedRandomNumbers(77);
  checkTreasurePickUp(gSituation);
  EXPECT_EQ(gSituation.treasure, nullptr);
  EXPECT_EQ(chest->wPos, CVector());
  EXPECT_EQ(gRace.getMyMoney(0), 1000 + expected);
  EXPECT_TRUE(gRace.getMyTreasureFound(0, "CANYON.SIT"));
  ASSERT_EQ(gGameMessages.getCount(), 1);
  EXPECT_EQ(gGameMessages.getMessage(0)->type, 1u);
  EXPECT_NE(std::string(gGameMessages.getMessage(0)->text).find(std::to_string(expected)), std::string::npos);
  EXPECT_STREQ(lastStartedSfx().name, "cash1.wav");
  EXPECT_EQ(lastStartedSfx().options.volume, 2.0f);
  EXPECT_EQ(lastStartedSfx().options.flags, 1);
  // Once: the vehicle at the origin finds nothing more.
  gPlayerVehicle->wPos = CVector();
  checkTreasurePickUp(gSituation);
  EXPECT_EQ(gRace.getMyMoney(0), 1000 + expected);
}

}  // namespace
