// Fixtures shared by the simulation tests: flat terrain of one surface, a
// clean situation, the race and simulation state at their start values, and
// box objects with the eight corners of their box as contact points.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "foundation/system/clock.h"
#include "net/net_game.h"
#include "world/race_state.h"
#include "render/texture_list.h"
#include "world/sim_data.h"
#include "sim/sim_trees.h"
#include "sim/sim_work.h"
#include "sim/simulation.h"
#include "sim/vehicle.h"
#include "sim/winch.h"
#include "world/water.h"
#include "world/weather.h"
#include "world/world_test_support.h"

constexpr float kG = 32.174f;  // gravity, ft/s²
constexpr int kFlatRaw = 3200;  // 100 feet
constexpr float kFlatHeight = 100.0f;

class SimScene : public ::testing::Test {
 protected:
  SimScene() {
    gGround->init();
    setCorners([](int, int) { return kFlatRaw; }, 1);
    setSurface(200);
    resetState();
  }
  ~SimScene() override {
    resetState();
    gTextureList.count = 0;
    CleanSituation::clear();
    gGround->kill();
  }

  static void resetState() {
    gSimTimeScale = 1.25f;
    gSimGrip = 1.0f;
    racetime = raceStartTime = 0.0f;
    bonusLapFlag = 1;
    raceType = 0;
    gStartCountdown = 3.0f;
    gRaceEndTimer = 0;
    gReplayState = 0;
    gVcrActive = gVcrPlayback = 0;
    gNetGame.role = 0;
    gNetGame.goPacketPending = 0;
    gWeather.type = 0;
    gFrameTime = 0;
    gWinch = CWinch();
    gSimList.count = 0;
    gSimList.dt = 0.0f;
    resetSimTrees(gSimList);
    setWaterLevel(0.0f, true);
  }

  // Every tile takes texture 0 of the given surface code.
  static void setSurface(int code) {
    gTextureList.count = 1;
    gTextureList.surfaceTypes[0] = code;
    for (int z = 0; z < kGroundTiles; ++z)
      for (int x = 0; x < kGroundTiles; ++x) gGround->tileAt(x, z).texture = 0;
  }

  // A dynamic box of the given size and mass with its own simulation record:
  // contact points 1..4 the bottom corners (-x-z, +x-z, +x+z, -x+z), 5..8 the
  // top ones in the same order. Appended to the situation, not to the sim list.
  static CBox* addDynamicBox(const CVector& position, const CVector& size, float mass) {
    CBox* box = addBox<CCollide>("CCollide", position, size.length() * 0.5f);
    box->mass = mass;
    box->isDynamic = 1;
    box->props->size = size;
    const float hx = 0.5f * size.x, hy = 0.5f * size.y, hz = 0.5f * size.z;
    const float xs[4] = {-hx, hx, hx, -hx}, zs[4] = {-hz, -hz, hz, hz};
    for (int i = 0; i < 4; ++i) {
      box->props->scrape[1 + i] = CVector(xs[i], -hy, zs[i]);
      box->props->scrape[5 + i] = CVector(xs[i], hy, zs[i]);
    }
    box->orientation.setAngles(box->wOrient);
    box->simData = gBoxProperties.allocSimData(0);
    return box;
  }

  // The situation's one vehicle: the default truck at `position`, level,
  // active, at rest with no tyre on the ground, the only entry of the sim
  // list, its orientation in the work state.
  static CVehicle& defaultTruckAt(const CVector& position) {
    gSituation.vehicleCount = 1;
    CVehicle& v = gSituation.vehicles[0];
    v.setDefaults();
    v.wPos = position;
    v.wOrient = CVector();
    v.orientation = CMatrix();
    v.isDynamic = 1;
    v.place = 1;
    v.control = 0;
    for (tireStruct& t : v.wheels()) t.on_gnd = 0;
    listOnly({&v});
    gSimOrient = v.orientation;
    return v;
  }

  static void listOnly(std::initializer_list<CBox*> objects) {
    gSimList.count = 0;
    for (CBox* object : objects)
      gSimList.entries[gSimList.count++] = {boxCast<CVehicle>(object) ? kSimKindVehicle : kSimKindObject, object};
  }

  // Frames of the given clock.
  static void frames(int count, int32_t clock) {
    gFrameTime = clock;
    for (int i = 0; i < count; ++i) simulateFrame(gSimList);
  }

  CleanSituation clean;
};

// The whole motion state of an object, for bit-for-bit comparisons.
struct SBoxState {
  CVector position, angles;
  CMatrix orientation;
  simDataStruct data;

  static SBoxState of(const CBox& box) {
    SBoxState s;
    std::memset(static_cast<void*>(&s), 0, sizeof s);
    s.position = box.wPos;
    s.angles = box.wOrient;
    s.orientation = box.orientation;
    std::memcpy(static_cast<void*>(&s.data), box.simData, sizeof s.data);
    s.data.contactPoints = nullptr;  // the pointer differs between runs; the records are compared
    return s;
  }
  bool operator==(const SBoxState& other) const { return std::memcmp(this, &other, sizeof *this) == 0; }
};
