// A fixture over the sample trucks' install (made once per suite by
// make_sample_truck): the test runs in that folder with the texture cache,
// the model pool and the race object ready with one fresh default profile,
// and vehicle 0's models and the profiles are let go after it.
#pragma once

#include <gtest/gtest.h>

#include "one_profile.h"
#include "race/race.h"
#include "render/driver_binding.h"
#include "render/mini3d.h"
#include "render/model.h"
#include "render/texture_cache.h"
#include "sim/truck_models.h"
#include "sim/vehicle.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "world/situation.h"

class CSampleTruckInstall : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sInstall = new TempDir;
    const SRun run = runTool("make_sample_truck", quoted(sInstall->path()));
    if (run.exitCode != 0) ADD_FAILURE() << "make_sample_truck failed: " << run.output;
  }
  static void TearDownTestSuite() {
    delete sInstall;
    sInstall = nullptr;
  }
  CSampleTruckInstall() : inDir(sInstall->path()) {
    gDriverActive = 0;
    mini3d::resetModuleState();
    initTexture(kTextureCacheSlots);
    initModelVertexPool();
    // The race object keeps the profiles it holds: the last test's purchases go first.
    clearProfilesAndTrucks();
    gRace.init();
  }
  ~CSampleTruckInstall() override {
    freeTruckModels(&gSituation.vehicles[0]);
    gSituation.vehicleCount = 0;
    clearProfilesAndTrucks();
    killModelVertexPool();
    killTexture();
    mini3d::resetModuleState();
  }

  static inline TempDir* sInstall = nullptr;
  ScopedCurrentFolder inDir;
};
