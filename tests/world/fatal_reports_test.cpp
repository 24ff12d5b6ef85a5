// The fatal reports of the world's modules name the module they come from
// ("File: box"), not the C++ file that holds the check.
#include <gtest/gtest.h>

#include "support/fatal_reports.h"
#include "world/box.h"
#include "world/ground.h"
#include "world/model_manager.h"
#include "world/situation.h"
#include "world/weather.h"
#include "world/world_test_support.h"

namespace {

// Each entry pairs a module name with its message and a lambda that provokes the report. The
// lambdas build the bad state they need themselves, so an entry does not rely on one before it.
// GoogleTest runs suites whose names end in DeathTest ahead of the others.
TEST(FatalReportsDeathTest, EachReportNamesItsModule) {
  expectEachReportNamesItsModule({
      {"box", "Can't create box of unknown class type: CBoulder", [] { createBox("CBoulder", 0); }},
      {"box", "Can't create instance of abstract type CLinkableBox", [] { createBox("CLinkableBox", 0); }},
      {"box", "CBoxPropertiesManager::releaseSimData - Invalid sim data pointer",
       [] {
         // A block on the stack cannot be one that the manager handed out, so its address has to
         // be refused.
         simDataStruct outside;
         gBoxProperties.releaseSimData(&outside);
       }},
      {"simobj", "Invalid object index!",
       [] {
         // Once the situation is cleared, even index 0 names no object.
         CleanSituation::clear();
         gSituation.removeObject(0);
       }},
      {"simobj", "CSituation::addToSimList - Too many sim objects",
       [] {
         // Setting the count to the limit stands for a full list without creating objects. The
         // null object does not matter, since the report is about the count.
         gSimList.count = kMaxSimObjects;
         gSituation.addToSimList(kSimKindObject, nullptr);
       }},
      {"simmodel", "CModelManager::getModel - Invalid model name: ../rock.smf",
       [] {
         // The caches come first, because the next line calls through gObjectModels.
         createModelCaches();
         gObjectModels->getModel("../rock.smf");
       }},
      {"ground", "CGround::setScrubTexture - Null texture name pointer", [] { gGround->setScrubTexture(nullptr); }},
      {"ground", "Invalid mesh index",
       [] {
         int z = 0, x = 0;
         // An x of -600 lies below the ground's zero edge, so it has no mesh index.
         gGround->getMeshIndices(CVector(-600, 0, 100), &z, &x);
       }},
      // Naming a world object is part of the visual set-up.
      {"visual", "Invalid properties pointer",
       [] {
         CBox* object = createBox("CCollide", 0);
         object->setName("rock.smf");
         object->setName("rock.smf");
       }},
      {"weather", "Hell froze!", [] { getWeatherName(5); }},
      {"weather", "Hell froze!", [] { getTimeOfDayName(4); }},
      {"weather", "Snow is no longer supported.", [] { gWeather.setWeather(kWeatherSnow); }},
      {"weather", "Snow is no longer supported.", [] { gWeather.setWeather(-1); }},
      {"weather", "Night is no longer supported.", [] { gWeather.setTimeOfDay(kTimeNight); }},
      {"weather", "Night is no longer supported.", [] { gWeather.setTimeOfDay(-1); }},
  });
}

}  // namespace
