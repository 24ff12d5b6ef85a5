// The career menus and the parts shop over the sample install's catalogue
// and trucks, answering scripted keys and clicks: a truck bought at the
// dealer, made the current career truck in the truck-type menu, skid plates
// bought and installed in the shop; the profile written afterwards holds
// them installed.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "foundation/config/memory_ini.h"
#include "one_profile.h"
#include "race/career_menus.h"
#include "race/category_names.h"
#include "race/parts_shop.h"
#include "race/race.h"
#include "render/model.h"
#include "render/texture_cache.h"
#include "sim/truck_models.h"
#include "support/run_tool.h"
#include "ui/editor_fixture.h"
#include "world/situation.h"

namespace {

class SampleShop : public EditorBench {
 protected:
  void SetUp() override {
    EditorBench::SetUp();
    const SRun run = runTool("make_sample_truck", quoted(dir.path()));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    killTexture();
    initTexture(kTextureCacheSlots);
    initModelVertexPool();
    // A fresh default profile: the race object keeps the ones it holds.
    clearProfilesAndTrucks();
    gRace.init();
    gSituation.vehicleCount = 2;
  }
  void TearDown() override {
    forgetBuyPartType();  // the shop's part type list starts at the first again
    releaseTruckModels();
    gSituation.vehicleCount = 0;
    clearProfilesAndTrucks();
    killModelVertexPool();
    EditorBench::TearDown();
  }

  // Clicks the item drawn as text and takes it with Enter.
  void choose(const std::string& text) {
    clickItem(text);
    answer("\r");
  }
};

TEST_F(SampleShop, APartBoughtAndInstalledIsInTheWrittenProfile) {
  const int hauler = gRace.findTruck("hauler.trk");
  const int skid = gRace.findPart("Skidplates");
  ASSERT_GE(hauler, 0);
  ASSERT_GE(skid, 0);
  const std::string haulerName = gRace.trucks[hauler].name;
  const std::string skidName = gPartsCatalogue.parts[skid].name;
  const int money = gRace.getMyMoney(0);

  // The dealer: the hauler bought.
  choose("Buy Vehicle");
  choose(haulerName);
  answer("y");
  back();  // the showroom menu closed
  showroomMenu();
  ASSERT_FALSE(scriptOverrun);
  ASSERT_EQ(gRace.getMyTruckCount(0, 1), 1);
  EXPECT_EQ(gRace.getMyMoney(0), money - gRace.trucks[hauler].price);

  // The truck-type menu: the career truck becomes the current one.
  choose("Career truck");
  choose(haulerName);
  back();
  truckTypeMenu(0);
  ASSERT_FALSE(scriptOverrun);
  ASSERT_EQ(gRace.getMyTruckType(0), 1);
  EXPECT_STREQ(gSituation.vehicles[0].truckModel, gRace.trucks[hauler].name);

  // The shop: skid plates bought and installed at once.
  const int before = gRace.getMyMoney(0);
  choose("Buy Parts");
  choose(partCategoryDisplayName(gPartsCatalogue.parts[skid].category));
  choose(skidName);
  answer("y");  // buy
  answer("y");  // install now
  back();       // the part list
  back();       // the categories
  back();       // the showroom menu
  showroomMenu();
  ASSERT_FALSE(scriptOverrun);
  EXPECT_EQ(gRace.getMyMoney(0), before - gPartsCatalogue.parts[skid].price);

  // The profile written afterwards, read back.
  CMemoryIni out;
  out.setSection("Players");
  gRace.writeProfiles(out);
  const std::string text = out.getText() ? out.getText() : "";
  CMemoryIni in;
  in.setText(text.c_str());
  in.setSection("Players");
  gRace.localPlayerCount = 0;
  gRace.readProfiles(in);
  bool installed = false;
  for (int n = 0; n < gRace.getMyPartCount(0); ++n)
    installed = installed || (gRace.getMyPart(0, n).part == skid && gRace.getMyPart(0, n).installed);
  EXPECT_TRUE(installed) << text;
}

}  // namespace
