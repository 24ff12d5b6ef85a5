// The fatal reports of the scene's modules name the module they come from
// ("File: skid"), and where the module fixes it, its own line, not the C++
// file that holds the check. A particle or tree model that cannot be read
// stops the program with the model reader's report.
#include <gtest/gtest.h>

#include <string>

#include "foundation/config/settings.h"
#include "render/model_3d.h"
#include "render/model_writer.h"
#include "scene/effects_test_support.h"
#include "scene/env_light_draw.h"
#include "scene/particle.h"
#include "scene/truck_textures.h"
#include "scene/view.h"
#include "sim/vehicle.h"
#include "support/fatal_reports.h"
#include "support/temp_dir.h"
#include "world/ground.h"
#include "world/truck_light.h"
#include "world/vegetation.h"
#include "world/weather.h"

namespace {

using FatalReportsDeathTest = EffectsScene;

// A folder to run in whose "models" holds the two particle models.
std::string particleModels(const TempDir& dir) {
  SMeshDescription mesh;
  mesh.vertices = {{0, 0, 0, 0, 1, 0, 0, 0}, {1, 0, 0, 0, 1, 0, 1, 0}, {0, 0, 1, 0, 1, 0, 0, 1}};
  mesh.faces = {0, 1, 2};
  for (const char* name : {"ptcle1.smf", "ptcle2.smf"})
    dir.write(std::string("models/") + name, writeMultiPartText({mesh}));
  return dir.path();
}

TEST_F(FatalReportsDeathTest, EachReportNamesItsModule) {
  const TempDir withModels;
  const std::string modelFolder = particleModels(withModels);
  const TempDir empty;
  expectEachReportNamesItsModule({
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
      {"truck", "loadTruckTextures - Inavlid color index!",
       [] {
         gSituation.vehicleCount = 1;
         gSituation.vehicles[0].numColors = 2;
         gSituation.vehicles[0].currentColor = 2;
         loadTruckTextures();
       }},
      // An initialize without the kill between finds what it would take
      // still held: each check has its line.
      {"particle", "CParticleManager::initialize - Memory is fragmented",
       [&] {
         const ScopedCurrentFolder in(modelFolder);
         gParticles->kill();
         gParticles->models[0] = new C3DModel;
         gParticles->initialize();
       },
       503},
      {"particle", "CParticleManager::initialize - Memory is fragmented",
       [&] {
         const ScopedCurrentFolder in(modelFolder);
         gParticles->kill();
         gParticles->models[1] = new C3DModel;
         gParticles->initialize();
       },
       514},
      {"particle", "CParticleManager::initialize - Memory is fragmented",
       [&] {
         const ScopedCurrentFolder in(modelFolder);
         gParticles->kill();
         gParticles->vertices = CMini3D::alloc32(4);
         gParticles->initialize();
       },
       525},
      {"ground", "Invalid list index", [] { gGround->getDrawnTreeKind(-1); }},
  });
  // A model that cannot be read ends the level's set-up with its reader's report.
  EXPECT_EXIT(
      {
        const ScopedCurrentFolder in(empty.path());
        gParticles->kill();
        gParticles->initialize();
      },
      testing::ExitedWithCode(1), "C3DModel::load - Can't open : ptcle1.smf");
  EXPECT_EXIT(
      {
        const ScopedCurrentFolder in(empty.path());
        resetTreeSettings();
        gGround->setupTrees();
      },
      testing::ExitedWithCode(1), "C3DModel::load - Can't open : deftree.smf");
}

}  // namespace
