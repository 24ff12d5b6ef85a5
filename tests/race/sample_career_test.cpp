// The career economy on the sample install: a truck bought with the
// starting money, parts bought, installed and sold through the profile's
// accessors, the vehicle set up from them, and the profile through the
// settings file.
#include <gtest/gtest.h>

#include <string>

#include "foundation/config/memory_ini.h"
#include "race/part_queries.h"
#include "race/race.h"
#include "render/driver_binding.h"
#include "render/mini3d.h"
#include "render/mini3d_internal.h"
#include "render/model.h"
#include "render/texture_cache.h"
#include "sim/truck_models.h"
#include "sim/vehicle.h"
#include "sample_truck_install.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "ui/str_list.h"
#include "world/situation.h"

namespace {

class SampleCareer : public CSampleTruckInstall {
 protected:
  static CVehicle& vehicle() { return gSituation.vehicles[0]; }
  // The player's current truck set up on vehicle 0.
  static CVehicle& setUp() {
    gSituation.vehicleCount = 1;
    gRace.applyMySetupToVehicle(0, &vehicle());
    return vehicle();
  }
  static int entryOf(int part) {
    for (int i = 0; i < gRace.getMyPartCount(0); ++i)
      if (gRace.getMyPart(0, i).part == part) return i;
    return -1;
  }
};

TEST_F(SampleCareer, PartsBoughtInstalledAndSoldChangeMoneyListAndSetUp) {
  const int hauler = gRace.findTruck("hauler.trk");
  const int skid = gRace.findPart("Skidplates"), lift = gRace.findPart("4LiftKit"),
            brakes = gRace.findPart("RaceBrakes"), fog = gRace.findPart("FogLights");
  ASSERT_GE(hauler, 0);
  ASSERT_TRUE(skid >= 0 && lift >= 0 && brakes >= 0 && fog >= 0);
  ASSERT_EQ(gRace.getMyMoney(0), kStartingMoney);

  // The hauler costs $18,000 and comes with fog and driving lights.
  ASSERT_EQ(gRace.buyTruck(0, hauler, 1), 0);
  EXPECT_EQ(gRace.getMyMoney(0), kStartingMoney - 18000);
  gRace.setMyTruckType(0, 1);
  gRace.setMyCurrentTruck(0, 0);
  EXPECT_EQ(gRace.getMyPartCount(0), 2);
  EXPECT_EQ(gRace.getMyInstalledPartCount(0), 2);
  CVehicle& stock = setUp();
  EXPECT_EQ(stock.fogLights, 1);
  EXPECT_EQ(stock.skidplates, 0);
  const float stockWeight = stock.dry_weight;

  // Bought: paid, listed, not yet on the truck.
  EXPECT_EQ(gRace.buyPart(0, skid), 0);
  EXPECT_EQ(gRace.getMyMoney(0), 2000 - 400);
  ASSERT_GE(entryOf(skid), 0);
  EXPECT_EQ(gRace.getMyPart(0, entryOf(skid)).installed, 0);
  EXPECT_EQ(setUp().skidplates, 0);
  EXPECT_TRUE(lacksInstalledPrerequisites(gRace, lift)) << "the lift kit needs skid plates on";
  EXPECT_FALSE(lacksOwnedPrerequisites(gRace, lift));

  // Installed: the set-up carries it (120 lb of steel).
  gRace.setMyPart(0, entryOf(skid), SProfilePart{skid, 1});
  CVehicle& plated = setUp();
  EXPECT_EQ(plated.skidplates, 1);
  EXPECT_FLOAT_EQ(plated.dry_weight, stockWeight + 120.0f);
  EXPECT_FALSE(lacksInstalledPrerequisites(gRace, lift));
  EXPECT_EQ(gRace.buyPart(0, lift), 0);
  EXPECT_EQ(gRace.getMyMoney(0), 400);
  EXPECT_EQ(gRace.buyPart(0, brakes), 1) << "$900 with $400 left";
  EXPECT_STREQ(CRace::buyPartResultText(1), "You don't have enough money to buy this part");

  // Removing the skid plates would bring the installed lift kit down with them.
  gRace.setMyPart(0, entryOf(lift), SProfilePart{lift, 1});
  CStrList dependants;
  listDependentParts(gRace, entryOf(skid), dependants);
  ASSERT_EQ(dependants.getCount(), 1);
  EXPECT_STREQ(dependants.get(0), "4LiftKit");

  // Resale: the price at odometer 0 and half the price of each part bought.
  EXPECT_EQ(gRace.getTruckResaleValue(0, 0), 18000 + 200 + 600);
  EXPECT_EQ(gRace.getMyCareerValue(0), 400 + 18000 + 400 + 1200);

  // Through the settings file and back.
  CMemoryIni out;
  out.setSection("Players");
  gRace.writeProfiles(out);
  const std::string text = out.getText() ? out.getText() : "";
  CMemoryIni in;
  in.setText(text.c_str());
  in.setSection("Players");
  gRace.localPlayerCount = 0;
  gRace.readProfiles(in);
  EXPECT_EQ(gRace.getMyMoney(0), 400);
  EXPECT_EQ(gRace.getMyTruckType(0), 1);
  EXPECT_EQ(gRace.getMyTruck(0), hauler);
  EXPECT_EQ(gRace.getMyPartCount(0), 4);
  ASSERT_GE(entryOf(lift), 0);
  EXPECT_EQ(gRace.getMyPart(0, entryOf(lift)).installed, 1);
  EXPECT_EQ(gRace.getMyPart(0, entryOf(skid)).installed, 1);
  EXPECT_EQ(setUp().skidplates, 1);

  // Sold at half price; the list closes up.
  gRace.sellPart(0, lift);
  gRace.sellPart(0, skid);
  EXPECT_EQ(gRace.getMyMoney(0), 400 + 600 + 200);
  EXPECT_EQ(gRace.getMyPartCount(0), 2);
  EXPECT_EQ(entryOf(skid), -1);
  EXPECT_EQ(setUp().skidplates, 0);
  EXPECT_FLOAT_EQ(vehicle().dry_weight, stockWeight);
}

}  // namespace
