// The fatal reports of the scene's modules name the module they come from
// ("File: skid"), not the C++ file that holds the check.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "foundation/config/settings.h"
#include "scene/effects_test_support.h"
#include "scene/env_light_draw.h"
#include "scene/view.h"
#include "sim/vehicle.h"
#include "world/truck_light.h"
#include "world/weather.h"

namespace {

using FatalReportsDeathTest = EffectsScene;

TEST_F(FatalReportsDeathTest, EachReportNamesItsModule) {
  struct Case {
    const char* module;
    const char* message;
    std::function<void()> fail;
  };
  const Case cases[] = {
      {"skid", "CSkid::add - Bad tire number",
       [] {
         gSituation.vehicleCount = 1;
         gSkid.add(&gSituation.vehicles[0], 4, CVector());
       }},
      {"envlgt", "NULL v!",
       [] {
         truckLightStruct lamp;
         lamp.type = kTruckLightHead;
         gEnvLight.drawTruckLight(nullptr, lamp, 8, false);
       }},
      {"weather", "Snow is no longer supported.",
       [] {
         gWeather.type = kWeatherSnow;
         gWeather.loadTextures();
       }},
      {"weather", "Night is no longer supported.",
       [] {
         gWeather.timeOfDay = kTimeNight;
         gWeather.loadTextures();
       }},
      {"view", "Bad view mode!",
       [] {
         gMainView.mode = 14;
         updateView(gMainView, 0.0f, 0.0f, 639.0f, 479.0f);
       }},
      {"view", "Can't get view name!", [] { getViewName(19); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const std::string report = std::string(c.message) + "\n\nFile: " + c.module + "\n";
    EXPECT_EXIT(c.fail(), testing::ExitedWithCode(1), report);
  }
}

}  // namespace
