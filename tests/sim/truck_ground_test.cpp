// The default truck on flat ground through whole frames: dropped, it lands on
// its four wheels and comes to rest on its springs; braked from 44 ft/s it
// stops within the distance its tyres' grip gives on each surface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "foundation/system/random_number.h"
#include "sim/sim_test_support.h"
#include "sim/vehicle.h"
#include "support/math_expect.h"
#include "world/angle_helpers.h"

namespace {

constexpr float kProbeBelowCentre = 0.95f * 1.9f;  // the wheel probe: 0.95 of the default radius under the rest centre
constexpr float kRestCentreY = -4.0f;              // the default wheels' rest height under the body origin

class TruckOnGround : public SimScene {
 protected:
  TruckOnGround() {
    defaultTruckAt(CVector(1000, heightWithProbesAbove(10.0f), 1000));
    gSimTimeScale = 1.0f;
    seedRandomNumbers(7);
  }

  static CVehicle& truck() { return gSituation.vehicles[0]; }

  // The body height at which the wheel probes are `drop` ft above the ground.
  static float heightWithProbesAbove(float drop) { return kFlatHeight + drop + kProbeBelowCentre - kRestCentreY; }

  // Frames of about `seconds` at the frame clock `clock` (1/65536 s units).
  static void run(float seconds, int32_t clock) {
    const int count = int(std::lround(seconds / (float(clock) / 65536.0f)));
    frames(count, clock);
  }

  static float springSum() {
    float sum = 0.0f;
    for (const tireStruct& t : truck().wheels()) sum += t.spring_force;
    return sum;
  }
};

// A frame clock of just under a tenth of a second: one sub-step of 0.09999 s.
constexpr int32_t kTenthClock = 6553;
constexpr float kTenthStep = 6553.0f / 65536.0f;
// Frames of 1/60 s.
constexpr int32_t kSixtiethClockForRoof = 1092;

TEST_F(TruckOnGround, ADroppedTruckComesToRestOnItsSpringsAndStaysThere) {
  CVehicle& v = truck();
  v.wPos = CVector(1000, heightWithProbesAbove(10.0f), 1000);
  // Ten seconds: every wheel on the ground.
  run(10.0f, kTenthClock);
  for (int w = 0; w < 4; ++w) EXPECT_NE(v.wheel(w).on_gnd, 0) << w;

  const float weight = v.dry_weight + v.fuel.weight + v.faxle.axleWeight + v.raxle.axleWeight;
  const float mass = weight / 32.174f;
  // The rest rule stops the truck while one step's change of speed stays
  // under 0.1 ft/s: the forces may be out of balance by up to m x 0.1 / dt.
  const float band = mass * 0.1f / kTenthStep;
  ASSERT_LT(band, 0.05f * weight);
  EXPECT_NEAR(springSum(), weight, band);

  // Each wheel carries its share of the weight by the moments about the
  // centre of gravity, and its spring is compressed by that load over its rate.
  const float front = v.faxle.rtire.static_bpos.z, rear = v.raxle.rtire.static_bpos.z, cg = v.cgPos.z;
  const float frontLoad = weight * (cg - rear) / (front - rear) * 0.5f;
  const float rearLoad = weight * (front - cg) / (front - rear) * 0.5f;
  for (int w = 0; w < 4; ++w) {
    SCOPED_TRACE(w);
    const axleStruct& axle = v.axleOf(w);
    const float load = w < 2 ? frontLoad : rearLoad;
    EXPECT_NEAR(v.wheel(w).compression * axle.spring_rate, load, band);
  }
  EXPECT_EQ(v.simData->bvel, CVector());
  EXPECT_EQ(v.simData->wvel, CVector());
  EXPECT_EQ(v.simData->rates, CVector());

  const CVector settled = v.wPos;
  run(60.0f, kTenthClock);
  EXPECT_LT((v.wPos - settled).length(), 0.01f);
}

TEST_F(TruckOnGround, TwoDropsFromTheSameStartEndBitForBitAlike) {
  SBoxState ends[2];
  float compressions[2][4];
  for (int round = 0; round < 2; ++round) {
    // Each drop starts from a newly made truck, as a race start makes one.
    truck().~CVehicle();
    new (&truck()) CVehicle();
    CVehicle& v = defaultTruckAt(CVector(1000, heightWithProbesAbove(10.0f), 1000));
    seedRandomNumbers(7);
    run(12.0f, kTenthClock);
    ends[round] = SBoxState::of(v);
    for (int w = 0; w < 4; ++w) compressions[round][w] = v.wheel(w).compression;
  }
  EXPECT_TRUE(ends[0] == ends[1]);
  EXPECT_EQ(std::memcmp(compressions[0], compressions[1], sizeof compressions[0]), 0);
}

// ---------------------------------------------------------------- on its roof

TEST_F(TruckOnGround, APlayersTruckDroppedOnItsRoofOrSideIsRightedOnceOnItsWheels) {
  // Whole frames of 1/60 s at the game's time scale. On its roof the truck
  // rocks on the spot and never slows to the rest speed; it is righted all
  // the same, once (10 ft up, not 20).
  struct Case {
    const char* why;
    float roll;
  };
  const Case cases[] = {{"on its roof", kPi}, {"on its side", kPi / 2.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    CVehicle& v = defaultTruckAt(CVector(1000, kFlatHeight + 6.0f, 1000));
    v.wOrient = CVector(0.0f, 1.0f, c.roll);
    v.orientation.setAngles(v.wOrient);
    gSimOrient = v.orientation;
    v.control = 1;
    v.stuckTime = 0.0f;
    gSimTimeScale = 1.25f;
    racetime = raceStartTime = 1.0f;
    float lowest = v.wPos.y, lifted = 0.0f;
    int frame = 0;
    for (; frame < 600; ++frame) {
      const float before = v.wPos.y;
      frames(1, kSixtiethClockForRoof);
      lowest = std::min(lowest, v.wPos.y);
      if (std::fabs(wrapAnglePi(v.wOrient.z)) < 0.5f) {
        lifted = v.wPos.y - before;
        break;
      }
    }
    EXPECT_LT(frame, 3 * 60) << "righted within three seconds";
    EXPECT_GT(lifted, 9.0f);
    EXPECT_LT(lifted, 11.0f);
    EXPECT_LT(lowest, kFlatHeight + 6.0f);
  }
  racetime = raceStartTime = 0.0f;
}

// ---------------------------------------------------------------- braking

// Frames of 1/60 s, at the game's time scale of 1.25 one sub-step of 1/48 s each.
constexpr int32_t kSixtiethClock = 1092;

struct SBrakeCase {
  const char* name;
  int surface;
  int cut;  // tyre cut of all four tyres
  int weather;
  float grip;   // surface factor x weather grip x grip table of the cut
  float brake;  // brake_pct of both axles
};

// The surface factors (cement 1.0, ice 0.3), the weather grip (0.8 in rain)
// and the grip table (cement: medium 0.9; ice: shallow 0.6, studded 1.0).
// A full brake on cement would stand the default truck on its nose (the
// tyres would slow it at 1.26 g, and the brake force acting 3.5 ft under
// the centre of gravity tips it over the front axle from about 1.05 g), so
// the surfaces are compared at 0.4 of the brake; on ice the full brake is
// compared too.
const SBrakeCase kBrakeCases[] = {
    {"cement, medium", 100, 1, 0, 1.0f * 0.9f, 0.4f},
    {"ice, shallow", 800, 0, 0, 0.3f * 0.6f, 0.4f},
    {"ice, studded", 800, 3, 0, 0.3f * 1.0f, 0.4f},
    {"cement in rain, medium", 100, 1, 3, 1.0f * 0.8f * 0.9f, 0.4f},
    {"ice, shallow, full brake", 800, 0, 0, 0.3f * 0.6f, 1.0f},
    {"ice, studded, full brake", 800, 3, 0, 0.3f * 1.0f, 1.0f},
};
constexpr int kBrakeCaseCount = 6;

class TruckBraking : public TruckOnGround {
 protected:
  // Settles the truck on the surface, then brakes both axles fully from 44
  // ft/s forward; returns the distance it runs until it stops.
  float stoppingDistance(const SBrakeCase& c) {
    setSurface(c.surface);
    gWeather.type = c.weather;
    CVehicle& v = truck();
    // Drag is left out, so that the tyres alone stop the truck.
    v.CD = v.CL = v.CY = 0.0f;
    for (tireStruct& t : v.wheels()) t.tireCut = c.cut;
    gSimTimeScale = 1.25f;
    v.wPos = CVector(1000, heightWithProbesAbove(0.0f), 1000);
    racetime = raceStartTime = 0.0f;
    run(3.0f, kSixtiethClock);
    EXPECT_TRUE(v.simData->bvel == CVector());
    const CVector start = v.wPos;
    // Racing (so that the start line's Park no longer holds the brakes), in
    // Neutral with the throttle shut: only the brakes act.
    racetime = raceStartTime = 1.0f;
    v.xm.gear = 3;
    v.eng.Throttle = 0.0f;
    v.simData->bvel = CVector(0, 0, kSpeed);
    v.faxle.brake_pct = v.raxle.brake_pct = c.brake;
    for (int i = 0; i < 3000 && v.simData->bvel.length() > 0.0f; ++i) frames(1, kSixtiethClock);
    EXPECT_EQ(v.simData->bvel, CVector()) << "stopped";
    return (v.wPos - start).z;
  }

  static constexpr float kSpeed = 44.0f;
};

TEST_F(TruckBraking, ABrakedTruckStopsWithinTheDistanceItsGripGives) {
  // Each tyre pulls back with (brake x max_brake_force_pct x 0.8 + 0.02) of
  // its friction capacity, and brake and drive together with at most 0.8 of
  // it: k = min(that, 0.8) (0.34 at 0.4 of the brake, 0.8 at the full brake).
  // The capacity is CF x grip of the tyre's load, so the truck slows at
  // k x CF x grip x g.
  const CVehicle& v = truck();
  const float cf = v.faxle.rtire.initCF * v.tireGripFactor;
  float distances[kBrakeCaseCount];
  for (int i = 0; i < kBrakeCaseCount; ++i) {
    const SBrakeCase& c = kBrakeCases[i];
    SCOPED_TRACE(c.name);
    const float k = std::min(c.brake * v.max_brake_force_pct * 0.8f + 0.02f, 0.8f);
    const float mu = cf * c.grip;
    const float expected = kSpeed * kSpeed / (2.0f * k * mu * 32.174f);
    distances[i] = stoppingDistance(c);
    EXPECT_NEAR(distances[i], expected, 0.1f * expected);
  }
  // At one brake, the distances go inversely with the grip.
  for (int i = 1; i < kBrakeCaseCount; ++i) {
    const int base = kBrakeCases[i].brake == kBrakeCases[0].brake ? 0 : 4;
    if (i == base) continue;
    SCOPED_TRACE(kBrakeCases[i].name);
    const float ratio = distances[i] / distances[base];
    const float expected = kBrakeCases[base].grip / kBrakeCases[i].grip;
    EXPECT_NEAR(ratio, expected, 0.05f * expected);
  }
}

}  // namespace
