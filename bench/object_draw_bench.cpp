// The cost of drawing world objects, lights and running gear through the 3D
// front end into a recording driver of the benchmark's own, which only
// counts the lists and triangles it receives: the world code's own cost.
//
// GroundBox: one ground box, six faces each textured by its face code.
// PlainBox: one object without a model (the half-transparent white box).
// LevelLights: 20 level lamps ahead of the camera with sprites, at Midday
// and (argument 1) at Dusk with their cones.
// VehicleLights: 10 trucks of 14 lights each (headlights with flares).
// RunningGear: the first form's largest pass (arms and leaf springs on both
// axles) built and drawn, and the second form's two passes.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench_support.h"
#include "render/mini3d.h"
#include "sim/vehicle.h"
#include "scene/box_draw.h"
#include "world/env_light.h"
#include "world/ground.h"
#include "scene/running_gear.h"
#include "world/situation.h"
#include "world/weather.h"
#include "foundation/config/settings.h"

namespace {

void installDriver() {
  installCountingDriver();
  CMini3D::setViewport(0, 0, 639, 479);
  CMini3D::setZoom(1.0f);
  CMini3D::setNearFar(1.0f, 8192.0f);
  CMini3D::setCameraPosition(CVector(0, 5, 0));
  CMini3D::setCameraMatrix(CVector(0, 0, 0));
  CMini3D::setPosition(CVector(0, 0, 0));
  gDrawCount = SDrawCount{};
}

void removeDriver() { removeCountingDriver(); }

void report(benchmark::State& state) {
  state.counters["lists/draw"] = double(gDrawCount.lists) / double(state.iterations());
  state.counters["triangles/draw"] = double(gDrawCount.triangles) / double(state.iterations());
}

CBox* makeBox(const char* className) {
  CBox* box = createBox(className, 0);
  box->setName(nullptr);
  box->wPos = CVector(0, 0, 40);
  box->props->minCorner = CVector(-4, 0, -4);
  box->props->maxCorner = CVector(4, 3, 4);
  return box;
}

void GroundBox(benchmark::State& state) {
  installDriver();
  CBox* box = makeBox("CGroundBox");
  auto* name = reinterpret_cast<uint8_t*>(box->props->staticName);
  for (int k = 1; k <= 6; ++k) {
    name[2 * k] = uint8_t(k);
    name[2 * k + 1] = uint8_t(0x40 * k);
  }
  for (auto _ : state) box->draw();
  report(state);
  delete box;
  removeDriver();
}
BENCHMARK(GroundBox);

void PlainBox(benchmark::State& state) {
  installDriver();
  CBox* box = makeBox("CCollisionBox");
  for (auto _ : state) box->draw();
  report(state);
  delete box;
  removeDriver();
}
BENCHMARK(PlainBox);

void LevelLights(benchmark::State& state) {
  installDriver();
  gEnvLight.init();
  gWeather.timeOfDay = state.range(0) ? kTimeDusk : kTimeMidday;
  gEnvLight.count = kMaxEnvLights;
  for (int i = 0; i < kMaxEnvLights; ++i) {
    envLightStruct& l = gEnvLight.lights[i];
    l = envLightStruct{};
    l.wPos = CVector(float(i % 5) * 20.0f - 40.0f, 10.0f, 60.0f + float(i / 5) * 40.0f);
    l.angles = CVector(0.3f, 3.14159f, 0.0f);
    l.sourceOrient = i % 3;
    l.sourceRadius = 2.0f;
    l.coneLength = 60.0f;
    l.coneBaseRadius = 1.0f;
    l.coneRimRadius = 12.0f;
    l.isOn = 1;
    std::strcpy(l.sourceTexture.name, "LAMP.RAW");
    std::strcpy(l.coneTexture.name, "LGTCONE.RAW");
  }
  for (auto _ : state) gEnvLight.draw();
  report(state);
  gEnvLight.count = 0;
  gEnvLight.kill();
  gWeather.timeOfDay = kTimeMidday;
  removeDriver();
}
BENCHMARK(LevelLights)->Arg(0)->Arg(1);

void VehicleLights(benchmark::State& state) {
  installDriver();
  gEnvLight.init();
  headlightFlag = 1;
  gWeather.timeOfDay = kTimeDusk;
  gSituation.vehicleCount = kMaxVehicles;
  for (int v = 0; v < kMaxVehicles; ++v) {
    CVehicle& truck = gSituation.vehicles[v];
    truck.wPos = CVector(float(v % 5) * 15.0f - 30.0f, 0.0f, 50.0f + float(v / 5) * 30.0f);
    truck.orientation.setAngles(CVector(0, 3.14159f, 0));
    truck.visibleInView = 1;
    truck.lightsMode = 2;
    truck.faxle.brake_pct = 1.0f;
    truck.numberOfLights = kMaxTruckLights;
    for (int i = 0; i < kMaxTruckLights; ++i) {
      truckLightStruct& l = truck.lights[i];
      l = truckLightStruct{};
      l.type = i % 6;
      l.pos = CVector(float(i % 2) * 2.0f - 1.0f, 2.0f, i < 7 ? 6.0f : -6.0f);
      l.heading = i < 7 ? 0.0f : 3.14159f;
      l.bitmapRadius = 0.5f;
      l.coneLength = 80.0f;
      l.coneBaseRadius = 1.0f;
      l.coneRimRadius = 15.0f;
      std::strcpy(l.sourceBitmap.name, "LAMP.RAW");
      std::strcpy(l.coneTexture.name, "LGTCONE.RAW");
    }
  }
  for (auto _ : state) gEnvLight.draw();
  report(state);
  gSituation.vehicleCount = 0;
  gEnvLight.kill();
  gWeather.timeOfDay = kTimeMidday;
  removeDriver();
}
BENCHMARK(VehicleLights);

void RunningGear(benchmark::State& state) {
  installDriver();
  initRunningGearVisuals();
  CVehicle truck;
  for (int w = 0; w < 4; ++w) {
    truck.wheel(w).static_bpos = CVector(w % 2 ? -3.0f : 3.0f, 1.2f, w < 2 ? 5.0f : -5.0f);
    truck.wheel(w).width = 1.0f;
  }
  truck.frontSuspSpringType = truck.rearSuspSpringType = 2;
  truck.axlebarOffset = CVector(0.8f, 1.1f, 0.5f);
  std::strcpy(truck.shockTexture.name, "SHOCK.RAW");
  std::strcpy(truck.barTexture.name, "BARS.RAW");
  CMini3D::setPosition(CVector(0, 0, 20));
  for (auto _ : state) {
    buildRunningGearPoints(&truck, CVector(0, 1.5f, 5), 0.995f, 0.0998f, CVector(0, 1.5f, -5), 1.0f, 0.0f);
    drawRunningGear(&truck);
    buildRunningGearPointsV2(&truck, CVector(0, 1.5f, 5), 0.995f, 0.0998f, CVector(0, 1.5f, -5), 1.0f, 0.0f);
    drawRunningGearV2(&truck);
  }
  report(state);
  freeRunningGearVisuals();
  removeDriver();
}
BENCHMARK(RunningGear);

}  // namespace

