#include "app/game_hooks.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "gfx2d/cockpit_utils.h"
#include "race/race.h"
#include "race/race_hooks.h"
#include "render/legacy/legacy_renderer.h"
#include "render/soft_frame_fixture.h"
#include "sim/vehicle.h"
#include "world/situation.h"

namespace {

// The local player with a dashboard setting, driving a truck.
class EngineHooks : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = gRace;
    gRace.profileCount = 1;
    gRace.localPlayerCount = 1;
    gRace.localPlayerProfile = 0;
    gRace.profiles[0].dash = 2;
    truck.eng.rpm = 2500.0f;
    truck.simData->bvel.z = 44.0f;
    truck.xm.gear = 4;
    gPlayerVehicle = &truck;
    registerGameHooks();
  }
  void TearDown() override {
    gPlayerVehicle = nullptr;
    raceLoopActive = 0;
    gRace = saved;
  }
  int inkedRows(const SoftFrame& frame) const {
    int rows = 0;
    for (int y = 0; y < frame.height; ++y) {
      bool inked = false;
      for (int x = 0; x < frame.width; ++x) inked = inked || frame.pixel(x, y) == 7;
      rows += inked;
    }
    return rows;
  }

  CRace saved;
  CVehicle truck;
};

TEST_F(EngineHooks, TheGaugeLineReadsThePlayersTruckAndDashboard) {
  SoftFrame frame(320, 200, 8);
  frame.fill(0);
  drawTextGauges();
  EXPECT_GT(inkedRows(frame), 3);
  frame.fill(0);
  gRace.profiles[0].dash = 1;
  drawTextGauges();
  EXPECT_EQ(inkedRows(frame), 0);
  gRace.profiles[0].dash = 2;
  gPlayerVehicle = nullptr;
  drawTextGauges();
  EXPECT_EQ(inkedRows(frame), 0);
}

TEST_F(EngineHooks, TheLegacyRendererRefusesOriginRecordsDuringARace) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  uint8_t origin[20] = {1};
  renderModelStream(origin, sizeof origin);
  EXPECT_EXIT((raceLoopActive = 1, renderModelStream(origin, sizeof origin)), ::testing::ExitedWithCode(1),
              "DON'T FREAKING USE OLD CODE!");
}

}  // namespace
