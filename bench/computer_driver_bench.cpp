// One step of a computer driver (CVehicleAI::think): microseconds per step
// with courses of 6, 500 and 1844 points and 0, 500 and 3000 objects in the
// situation (the obstacle search looks at every one of them). Seven more
// driven trucks stand round the course, as in a full race; the driven truck
// is moved along the course between steps so that it passes its points.
#include <benchmark/benchmark.h>

#include <cmath>

#include "app/game_hooks.h"
#include "race/ai_manager.h"
#include "sim/simulation.h"
#include "sim/vehicle.h"
#include "world/box.h"
#include "world/box_properties.h"
#include "world/race_state.h"
#include "world/situation.h"

namespace {

constexpr float kCourseRadius = 1500.0f;
constexpr float kStep = 1.0f / 60.0f;

void setUpDriverBench(int points, int objects) {
  static const bool hooks = [] {
    registerGameLibraryHooks();
    return true;
  }();
  (void)hooks;
  gSituation.reset(0);
  gSituation.init();
  static const CVehicle fresh;
  for (CVehicle& v : gSituation.vehicles) copyVehicle(&v, &fresh, 0);
  raceType = 2;
  CAICourse& c = gAICourses.courses[0];
  c.clear();
  c.pointCount = points;
  for (int i = 0; i < points; ++i) {
    const float a = 2.0f * kPi * float(i) / float(points);
    c.points[i].position = CVector(4096.0f + kCourseRadius * std::sin(a), 0.0f, 4096.0f + kCourseRadius * std::cos(a));
    c.points[i].speed = 60.0f;
  }
  c.derivePoints();
  gAICourses.courseCount = 1;
  for (int i = 0; i < objects && gSituation.boxCount < kMaxBoxes; ++i) {
    CBox* box = createBox("CCollide", 0);
    box->setName("benchbox.smf");  // one shared property set for them all
    const float a = 2.0f * kPi * float(i) / float(objects);
    box->wPos = CVector(4096.0f + 1700.0f * std::sin(a), 0.0f, 4096.0f + 1700.0f * std::cos(a));
    box->objectIndex = int16_t(gSituation.boxCount);
    gSituation.boxes[gSituation.boxCount++] = box;
  }
  gAIManager = CAIManager{};
  gSituation.vehicleCount = 8;
  for (int i = 0; i < 8; ++i) {
    CVehicle& v = gSituation.vehicles[i];
    const float a = 2.0f * kPi * float(i) / 8.0f;
    v.wPos = CVector(4096.0f + kCourseRadius * std::sin(a), 0.0f, 4096.0f + kCourseRadius * std::cos(a));
    v.wOrient = CVector(0.0f, a + kPi / 2.0f, 0.0f);
    v.orientation.setAngles(v.wOrient);
    v.truckLength = 15.0f;
    v.truckWidth = 6.0f;
    v.ap.autopilot = 1;
    v.place = i + 1;
    CVehicleAI& d = gAIManager.drivers[i];
    d.vehicle = &v;
    d.course = &c;
    d.level = 2;
  }
  gAIManager.driverCount = 8;
  racetime = 10.0f;
  raceStartTime = 1.0f;
}

void BM_ComputerDriverThink(benchmark::State& state) {
  const int points = int(state.range(0)), objects = int(state.range(1));
  setUpDriverBench(points, objects);
  CVehicleAI& d = gAIManager.drivers[0];
  CVehicle& v = *d.vehicle;
  float angle = 0.0f;
  for (auto _ : state) {
    d.think(kStep);
    // On along the circle at 60 ft/s.
    angle += 60.0f * kStep / kCourseRadius;
    v.wPos = CVector(4096.0f + kCourseRadius * std::sin(angle), 0.0f, 4096.0f + kCourseRadius * std::cos(angle));
    v.wOrient.y = angle + kPi / 2.0f;
    v.orientation.setAngles(v.wOrient);
    benchmark::DoNotOptimize(v.eng.Throttle);
  }
  state.counters["points passed"] = double(d.pointIndex);
  gSituation.reset(0);
  gAICourses.courseCount = 0;
  gAIManager = CAIManager{};
  racetime = raceStartTime = 0.0f;
}
BENCHMARK(BM_ComputerDriverThink)
    ->ArgNames({"points", "objects"})
    ->ArgsProduct({{6, 500, 1844}, {0, 500, 3000}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
