// The wheels and solid axles: the wheel refresh from the axle's roll and
// height, the contact probes at the tyre edges, the axle solve (level lift,
// roll toward the one touching tyre, the roll and travel limits, the body
// lifted along the ground), the wheel contact pass, the rough-surface bump
// and the bump stop.
#include "sim/wheels.h"

#include <gtest/gtest.h>

#include <cmath>

#include "foundation/system/random_number.h"
#include "sim/sim_test_support.h"
#include "sim/vehicle.h"

namespace {

constexpr float kWheelStep = 0.05f;
constexpr float kRadius = 1.9f;  // the default tyres
constexpr float kHalfWidth = 0.625f;
constexpr float kProbeDrop = 0.95f * kRadius;

class Wheels : public SimScene {
 protected:
  Wheels() {
    defaultTruckAt(CVector(500, kFlatHeight + 10.0f, 500));
    gSimList.dt = kWheelStep;
  }
  static CVehicle& truck() { return gSituation.vehicles[0]; }
  // Puts the body so that the wheel probes (0.95 of the radius under the
  // tyres' rest centres) lie `depth` ft under the flat ground.
  static void probesAt(float depth) { truck().wPos.y = kFlatHeight - depth + kProbeDrop + 4.0f; }
};

TEST_F(Wheels, AWheelFollowsItsAxlesRollAndHeightAndItsContactPointMovesWithTheBody) {
  CVehicle& v = truck();
  v.wOrient = CVector(0.1f, 0.5f, -0.2f);
  v.orientation.setAngles(v.wOrient);
  axleStruct& axle = v.faxle;
  axle.angle = 0.2f;
  axle.angleCos = std::cos(0.2f);
  axle.angleSin = std::sin(0.2f);
  axle.pivotY = -3.5f;
  v.simData->bvel = CVector(1, 2, 30);
  v.simData->rates = CVector(0.1f, 0.2f, 0.3f);  // about x, y, z
  struct Case {
    int onGround;
    bool allRates;
  };
  for (const Case& c : {Case{1, false}, Case{0, true}}) {
    SCOPED_TRACE(c.onGround);
    tireStruct& t = axle.rtire;  // x = 4, z = 5.67
    t.on_gnd = c.onGround;
    t.ipos = CVector(1, 2, 3);
    t.last_ipos = v.wPos;  // as the position step leaves it
    updateWheel(v, axle, t);
    EXPECT_EQ(t.last_ipos, v.wPos + CVector(1, 2, 3));
    const CVector bpos(4 * std::cos(0.2f), 4 * std::sin(0.2f) - 3.5f, 5.67f);
    EXPECT_NEAR(t.bpos.x, bpos.x, 1e-5f);
    EXPECT_NEAR(t.bpos.y, bpos.y, 1e-5f);
    EXPECT_NEAR(t.bpos.z, bpos.z, 1e-5f);
    const CVector world = v.orientation.multiply(bpos);
    EXPECT_NEAR((t.ipos - world).length(), 0.0f, 1e-5f);
    // The contact point: the radius down the axle's own vertical.
    const CVector p(bpos.x + kRadius * std::sin(0.2f), bpos.y - kRadius * std::cos(0.2f), bpos.z);
    const float q = 0.1f, r = 0.2f, roll = 0.3f;
    CVector expected(1 + r * p.z, 2, 30 - r * p.x);  // yaw only
    if (c.allRates) expected = CVector(1 + r * p.z - roll * p.y, 2 + roll * p.x - q * p.z, 30 + q * p.y - r * p.x);
    EXPECT_NEAR(t.bvel.x, expected.x, 1e-4f);
    EXPECT_NEAR(t.bvel.y, expected.y, 1e-4f);
    EXPECT_NEAR(t.bvel.z, expected.z, 1e-4f);
  }
}

TEST_F(Wheels, TheContactProbesTakeTheOuterTyreEdgesAndTheWheelRecordsTheGroundThere) {
  CVehicle& v = truck();
  v.wPos.y = kFlatHeight + 4.5f;  // the rest centres half a foot above the ground
  v.updateWheelGeometry();
  v.faxle.rtire.longang = 0.3f;  // sloped ground under the front right wheel lowers its probe
  v.raxle.ltire.latang = -0.2f;
  for (tireStruct& t : v.wheels()) t.compr = t.swingradius = 1.0f;
  for (int r = 1; r <= 16; ++r) v.ownContacts[r].height = 0.7f;
  updateContactProbes(v);

  const float lowered[4] = {kProbeDrop * std::sin(0.3f), 0.0f, 0.0f, kProbeDrop * std::sin(0.2f)};
  for (int w = 0; w < 4; ++w) {
    SCOPED_TRACE(w);
    const tireStruct& t = v.wheel(w);
    EXPECT_EQ(t.compr, kNoContactHeight);
    EXPECT_EQ(t.swingradius, 0.0f);
    // Right tyres (x = +4) on their outer side at +x, left ones at -x.
    const float x = w % 2 == 0 ? 4.0f + kHalfWidth : -4.0f - kHalfWidth;
    const CVector point = v.ownScrapePoints[13 + w];
    EXPECT_NEAR(point.x, x, 1e-5f);
    EXPECT_NEAR(point.y, -4.0f - lowered[w], 1e-5f);
    EXPECT_NEAR(point.z, t.static_bpos.z, 1e-5f);
    const simDataScrape& record = v.ownContacts[13 + w];
    EXPECT_EQ(record.point, point);
    EXPECT_NEAR(record.height, -0.5f + lowered[w], 1e-4f);
    EXPECT_NEAR(record.surfaceDepth, -0.5f + lowered[w], 1e-4f);
    EXPECT_EQ(record.normal, CVector(0, 1, 0));
    EXPECT_EQ(t.terrainType >> 16, 200u);
    EXPECT_NEAR(t.work[0].y, kFlatHeight, 1e-4f);
    EXPECT_NEAR(t.work[0].x, v.wPos.x + x, 1e-4f);
  }
  for (int r = 1; r <= 12; ++r) {
    EXPECT_EQ(v.ownContacts[r].height, kNoContactHeight) << r;
    EXPECT_EQ(v.ownContacts[r].point, v.ownScrapePoints[r]) << r;
  }
}

TEST_F(Wheels, LevellingPutsBothAxlesFlatAtTheirRightTyresRestHeight) {
  CVehicle& v = truck();
  v.raxle.rtire.static_bpos.y = -3.25f;
  for (axleStruct* a : {&v.faxle, &v.raxle}) {
    a->angle = 0.4f;
    a->angleCos = 0.5f;
    a->angleSin = 0.3f;
    a->pivotY = 1.0f;
  }
  levelAxles(v);
  for (const axleStruct* a : {&v.faxle, &v.raxle}) {
    EXPECT_EQ(a->angle, 0.0f);
    EXPECT_EQ(a->angleCos, 1.0f);
    EXPECT_EQ(a->angleSin, 0.0f);
  }
  EXPECT_EQ(v.faxle.pivotY, -4.0f);
  EXPECT_EQ(v.raxle.pivotY, -3.25f);
}

TEST_F(Wheels, AnAxleRollsAndRisesToMeetTheGroundUnderItsTyres) {
  struct Case {
    const char* name;
    float comprR, comprL;
    float maxangle;
    float angle;         // expected roll
    float compressionR;  // expected
    float compressionL;
    float pivotY;
    float carried;  // left for the body
  };
  constexpr float kSwing = 3.5f;
  const float rightOnly = std::atan(0.3f / kSwing);
  // Right tyre alone, 0.3 deep: the axle rolls to atan(0.3 / 3.5); what the
  // roll leaves (0.3 - 3.5 sin) lifts the axle.
  const float leftOver = 0.3f - kSwing * std::sin(rightOnly);
  // Right tyre 1.5 deep with the roll limited to 0.3: the roll takes
  // 3.5 sin 0.3, the rest lifts the axle.
  const float limitedLeft = 1.5f - kSwing * std::sin(0.3f);
  const float pastTravel = 5 * std::sin(0.5f) - 2.0f;  // right compression over maxcompr 2
  const Case cases[] = {
      {"equal penetration", 0.5f, 0.5f, 0.5f, 0.0f, 0.5f, 0.5f, -3.5f, 0.0f},
      {"right tyre only", 0.3f, -0.5f, 0.5f, rightOnly, 5 * std::sin(rightOnly) + leftOver, 0.0f, -4.0f + leftOver,
       0.0f},
      {"roll limited", 1.5f, -1.0f, 0.3f, 0.3f, 5 * std::sin(0.3f) + limitedLeft, 0.0f, -4.0f + limitedLeft, 0.0f},
      {"beyond the travel", 2.5f, 2.5f, 0.5f, 0.0f, 2.0f, 2.0f, -2.0f, 0.5f},
      {"no ground", kNoContactHeight, kNoContactHeight, 0.5f, 0.1f, 5 * std::sin(0.1f), 0.0f, -4.0f, 0.0f},
      // Rolled to the limit the right spring goes past its travel; the raise
      // back to the rest height pushes it past again, and the lift of the
      // remaining travel (negative) lowers the axle to the end of it: the
      // body takes the right tyre's whole remaining depth and that excess.
      {"past the travel after the raise", 3.0f, -1.0f, 0.5f, 0.5f, 2.0f, 0.0f, -4.0f - pastTravel,
       3.0f - kSwing * std::sin(0.5f) + pastTravel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CVehicle& v = truck();
    const CVector start = v.wPos;
    axleStruct& a = v.faxle;
    levelAxles(v);
    if (c.comprR == kNoContactHeight) {  // an axle that finds nothing keeps its roll
      a.angle = 0.1f;
      a.angleSin = std::sin(0.1f);
      a.angleCos = std::cos(0.1f);
    }
    a.maxangle = c.maxangle;
    a.rtire.compr = c.comprR;
    a.ltire.compr = c.comprL;
    a.rtire.swingradius = a.ltire.swingradius = c.comprR == kNoContactHeight ? 0.0f : kSwing;
    a.rtire.compression = a.ltire.compression = 0.25f;  // the last pass's
    for (tireStruct* t : {&a.rtire, &a.ltire}) t->surfnormal = CVector(0, 1, 0);
    const float carried = solveAxle(v, a, 0.0f);
    EXPECT_NEAR(a.angle, c.angle, 1e-6f);
    EXPECT_NEAR(a.angleSin, std::sin(c.angle), 1e-6f);
    EXPECT_NEAR(a.rtire.compression, c.compressionR, 1e-4f);
    EXPECT_NEAR(a.ltire.compression, c.compressionL, 1e-4f);
    EXPECT_NEAR(a.pivotY, c.pivotY, 1e-4f);
    EXPECT_NEAR(carried, c.carried, 1e-4f);
    EXPECT_NEAR(v.wPos.y - start.y, c.carried, 1e-4f);
    // The damping rate: compression gained over the step, as a negative rate.
    EXPECT_NEAR(a.rtire.damping_velocity, (0.25f - c.compressionR) / kWheelStep, 1e-2f);
    v.wPos = start;
  }
}

TEST_F(Wheels, WhatTheSpringsCannotTakeLiftsTheBodyAlongTheGround) {
  CVehicle& v = truck();
  const CVector start = v.wPos;
  axleStruct& a = v.faxle;
  levelAxles(v);
  a.rtire.compr = 2.5f;  // half a foot beyond the travel of 2
  a.ltire.compr = 2.0f;
  a.rtire.swingradius = a.ltire.swingradius = 3.5f;
  a.rtire.surfnormal = CVector(0.6f, 0.8f, 0);
  a.rtire.htUnderSurf = a.ltire.htUnderSurf = 3.0f;
  v.ownContacts[3].height = 1.0f;
  v.ownContacts[3].surfaceDepth = 0.5f;
  v.ownContacts[14].height = kNoContactHeight;
  const float carried = solveAxle(v, a, 0.0f);
  // The axle rolls toward the deeper tyre first: atan(0.5 / 7) of roll.
  const float roll = std::atan(0.5f / 7.0f);
  EXPECT_NEAR(a.angle, roll, 1e-6f);
  EXPECT_GT(carried, 0.0f);
  // The body moves along the deeper tyre's ground normal by carried x (n . up).
  const CVector moved = v.wPos - start;
  EXPECT_NEAR(moved.x, 0.6f * 0.8f * carried, 1e-5f);
  EXPECT_NEAR(moved.y, 0.8f * 0.8f * carried, 1e-5f);
  EXPECT_NEAR(v.ownContacts[3].height, 1.0f - 0.8f * carried, 1e-5f);
  EXPECT_EQ(v.ownContacts[3].surfaceDepth, 0.5f) << "the lift lowers a record's depth, not its depth under the surface";
  EXPECT_NEAR(v.ownContacts[14].height, kNoContactHeight - 0.8f * carried, 1e-3f) << "every record's depth drops";
  EXPECT_LE(a.rtire.compression, a.maxcompr + 1e-4f);
}

TEST_F(Wheels, TheBodysLiftIsTakenFromBothTyresOfTheSecondAxle) {
  constexpr float kSwing = 3.5f;
  CVehicle& v = truck();
  axleStruct& a = v.faxle;
  levelAxles(v);
  a.rtire.compr = kNoContactHeight;  // found no ground
  a.ltire.compr = 1.0f;
  a.rtire.swingradius = 0.0f;
  a.ltire.swingradius = kSwing;
  for (tireStruct* t : {&a.rtire, &a.ltire}) t->surfnormal = CVector(0, 1, 0);
  solveAxle(v, a, 0.5f);
  EXPECT_FLOAT_EQ(a.rtire.compr, kNoContactHeight - 0.5f) << "the lift comes off a tyre that found nothing too";
  // The left tyre, 0.5 ft deep after the lift, rolls the axle to meet it.
  const float target = std::atan(-0.5f / kSwing);
  EXPECT_NEAR(a.angle, target, 1e-6f);
  EXPECT_NEAR(a.ltire.compr, 0.5f - kSwing * (0.0f - std::sin(target)), 1e-5f);
}

TEST_F(Wheels, TheDeeperAxleIsSolvedFirstAndTheOtherFeelsTheBodysLift) {
  CVehicle& v = truck();
  // The rear tyres sit 1.5 ft higher on the body: with the body level, the
  // front probes are 2.5 ft under the ground and the rear ones 1 ft.
  for (tireStruct* t : {&v.raxle.rtire, &v.raxle.ltire}) t->static_bpos.y = -2.5f;
  probesAt(2.5f);
  const float startY = v.wPos.y;
  levelAxles(v);
  wheelContact(v);
  // The front springs take 2 ft, the body rises by 0.5 ft, and the rear
  // tyres are left 0.5 ft deep.
  EXPECT_NEAR(v.faxle.rtire.compression, 2.0f, 1e-4f);
  EXPECT_NEAR(v.faxle.ltire.compression, 2.0f, 1e-4f);
  EXPECT_NEAR(v.wPos.y - startY, 0.5f, 1e-4f);
  EXPECT_NEAR(v.raxle.rtire.compression, 0.5f, 1e-4f);
  EXPECT_NEAR(v.raxle.ltire.compression, 0.5f, 1e-4f);
  for (int w = 0; w < 4; ++w) {
    SCOPED_TRACE(w);
    const tireStruct& t = v.wheel(w);
    EXPECT_EQ(t.on_gnd, w % 2 == 0 ? -1 : 1);
    EXPECT_EQ(t.surfnormal, CVector(0, 1, 0));
    // The probe is at the inner edge: 4 - 0.625 from the centre line.
    EXPECT_NEAR(t.swingradius, std::sqrt(kRadius * kRadius + 3.375f * 3.375f), 1e-5f);
  }
}

TEST_F(Wheels, TyresAboveTheGroundOrLeftOutLoseTheGround) {
  CVehicle& v = truck();
  struct Case {
    const char* name;
    float depth;     // of the probes
    CVector angles;  // of the body
    int noac;        // wheel 2 left out
    bool found;      // the probe finds a penetration (negative when above)
  };
  const Case cases[] = {
      {"above the ground", -1.0f, CVector(), 0, true},
      {"lying on its side", 0.0f, CVector(0, 0, 1.5707964f), 0, false},
      {"left out", 0.5f, CVector(), 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    v.wOrient = c.angles;
    v.orientation.setAngles(c.angles);
    probesAt(c.depth);
    v.raxle.rtire.noacflag = c.noac;
    levelAxles(v);
    for (tireStruct& t : v.wheels()) {
      t.on_gnd = 1;
      t.compr = kNoContactHeight;
      t.swingradius = 0.0f;  // as the contact probes leave them
      t.compression = 0.0f;
    }
    wheelContact(v);
    for (int w = 0; w < 4; ++w) {
      SCOPED_TRACE(w);
      const tireStruct& t = v.wheel(w);
      if (c.noac && w == 2) {
        EXPECT_EQ(t.on_gnd, 1) << "left out of the pass";
        EXPECT_EQ(t.compr, kNoContactHeight);
        continue;
      }
      if (c.depth > 0.0f) continue;
      EXPECT_EQ(t.on_gnd, 0);
      EXPECT_EQ(t.compression, 0.0f);
      if (c.found)
        EXPECT_NEAR(t.compr, c.depth, 1e-4f);
      else
        EXPECT_EQ(t.compr, kNoContactHeight);
    }
    v.raxle.rtire.noacflag = 0;
  }
}

TEST_F(Wheels, ABottomedTyreTakesAQuarterOfTheApproachAlongItsGround) {
  struct Case {
    int bottomed;
    float approach;  // ft/s along the normal
    float after;
  };
  const Case cases[] = {{1, -4, -3}, {2, -4, -2}, {4, -4, 0}, {4, 4, 4}, {0, -4, -4}};
  CVehicle& v = truck();
  const CVector n(0, 0.8f, 0.6f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bottomed);
    for (int w = 0; w < 4; ++w) {
      tireStruct& t = v.wheel(w);
      t.compression = w < c.bottomed ? v.axleOf(w).maxcompr : 1.0f;
      t.surfnormal = n;
    }
    const CVector along(3, 0.6f, -0.8f);  // across the normal: kept
    v.simData->bvel = n * c.approach + along;
    v.simData->wvel = v.orientation.multiply(v.simData->bvel);
    bumpStop(v);
    EXPECT_NEAR(dot(v.simData->bvel, n), c.after, 1e-4f);
    EXPECT_NEAR(dot(v.simData->bvel, along), along.lengthSquared(), 1e-3f);
    EXPECT_EQ(v.simData->wvel, v.orientation.multiply(v.simData->bvel));
  }
}

TEST_F(Wheels, TheBumpRisesAndDecaysOverItsLength) {
  struct Case {
    float s, speed, expected;
  };
  const float a = 2.0f;
  const Case cases[] = {
      {0.3f, 10.0f, a * (1 - std::exp(-0.3912f * 0.3f / 0.75f))},  // T = 7.5 / 10
      {1.5f, 10.0f, a * std::exp(-0.3912f * (1.5f - 0.75f) / 0.75f)},
      {1.0f, 60.0f, a * (1 - std::exp(-0.1956f))},
      {3.0f, 60.0f, a * std::exp(-0.1956f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.s);
    EXPECT_NEAR(bumpEnvelope(a, c.s, c.speed), c.expected, 1e-5f);
  }
}

TEST_F(Wheels, RoughSurfacesBumpByTheirLevelFactorAndChance) {
  tireStruct t;
  // Dirt (200): level 3, factor 0.6, a 40 % chance.
  int bumps = 0;
  seedRandomNumbers(11);
  for (int i = 0; i < 200; ++i) {
    const uint32_t seed = 1000u + uint32_t(i);
    seedRandomNumbers(seed);
    const int chance = randomNumber() % 100;
    const int tenth = randomNumber() % 10;
    seedRandomNumbers(seed);
    const float bump = roughSurfaceBump(t, 200u << 16, 20.0f, kWheelStep);
    if (chance >= 40) {
      EXPECT_EQ(bump, 0.0f);
      continue;
    }
    ++bumps;
    const float amplitude = 3 * 0.6f + 3 * 0.04f * float(tenth);
    EXPECT_NEAR(t.tileDepthCount, 1.0f, 1e-6f);
    EXPECT_NEAR(bump, amplitude * std::exp(-0.3912f * (1.0f - 0.375f) / 0.375f), 1e-5f) << i;
  }
  EXPECT_GT(bumps, 40);
  EXPECT_LT(bumps, 120);

  // Smooth surfaces and slow or backward wheels never bump.
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(roughSurfaceBump(t, 300u << 16, 40.0f, kWheelStep), 0.0f);
    EXPECT_EQ(roughSurfaceBump(t, 100u << 16, 40.0f, kWheelStep), 0.0f);
    EXPECT_EQ(roughSurfaceBump(t, 1200u << 16, 2.0f, kWheelStep), 0.0f);
    EXPECT_EQ(roughSurfaceBump(t, 1200u << 16, -30.0f, kWheelStep), 0.0f);
  }
}

TEST_F(Wheels, ARollingTruckMeetsBumpsOnlyOnARoughSurface) {
  CVehicle& v = truck();
  struct Case {
    int surface;
    bool rough;
  };
  for (const Case& c : {Case{300, false}, Case{200, true}}) {
    SCOPED_TRACE(c.surface);
    setSurface(c.surface);
    seedRandomNumbers(3);
    probesAt(0.5f);
    int bumped = 0;
    for (int i = 0; i < 50; ++i) {
      for (tireStruct& t : v.wheels()) {
        t.compr = kNoContactHeight;
        t.bvel = CVector(0, 0, 30);
      }
      levelAxles(v);
      const float y = v.wPos.y;
      wheelContact(v);
      v.wPos.y = y;
      // Without a bump every spring takes the half foot (these surfaces
      // have no variant to sink by); a bump under a tyre changes that.
      for (const tireStruct& t : v.wheels())
        if (std::fabs(t.compression - 0.5f) > 1e-4f) ++bumped;
    }
    if (c.rough)
      EXPECT_GT(bumped, 0);
    else
      EXPECT_EQ(bumped, 0);
  }
}

TEST_F(Wheels, AllWheelsOnTheGroundMeansEveryOne) {
  CVehicle& v = truck();
  for (tireStruct& t : v.wheels()) t.on_gnd = -1;
  EXPECT_TRUE(allWheelsOnGround(v));
  for (int w = 0; w < 4; ++w) {
    v.wheel(w).on_gnd = 0;
    EXPECT_FALSE(allWheelsOnGround(v)) << w;
    v.wheel(w).on_gnd = 1;
  }
}

// The display's wheel records after a step on flat ground: each wheel's
// offset and radius, in use while its tyre is on the ground, skidding while
// it slides sideways or spins, and its newest contact point on the ground
// at the tyre's inner edge (the tread's width lies outward from there).
TEST_F(Wheels, TheDisplaysWheelRecordsAreFilledFromTheTyresEveryStep) {
  struct Case {
    const char* name;
    CVector velocity;  // body axes, ft/s
    float slipRatio;
    float heliTimer;
    int inUse, skidding;
  } cases[] = {
      {"rolling straight on", CVector(0, 0, 20), 0.0f, 0.0f, 1, 0},
      {"rolling straight back", CVector(0, 0, -20), 0.0f, 0.0f, 1, 0},
      {"sliding sideways", CVector(15, 0, 20), 0.0f, 0.0f, 1, 1},
      {"spinning its wheels", CVector(0, 0, 20), 50.0f, 0.0f, 1, 1},
      {"carried by the helicopter", CVector(15, 0, 20), 50.0f, 5.0f, 0, 0},
  };
  setSurface(100);  // smooth: no bump lifts a tyre
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CVehicle& v = defaultTruckAt(CVector(500, kFlatHeight + 4.0f + kRadius - 0.1f, 500));
    racetime = 1.0f;
    raceStartTime = 0.5f;  // under way
    v.simData->bvel = c.velocity;
    v.simData->wvel = c.velocity;
    v.heliTimer = c.heliTimer;
    for (tireStruct& t : v.wheels()) {
      t.on_gnd = 1;
      t.slipRatio = c.slipRatio;
    }
    for (SWheelRecord& r : v.wheelRecords) r = SWheelRecord();
    frames(1, 1092);  // 1/60 s
    for (int w = 0; w < 4; ++w) {
      SCOPED_TRACE(w);
      const tireStruct& t = v.wheel(w);
      const SWheelRecord& r = v.wheelRecords[w];
      EXPECT_EQ(r.offset, t.ipos);
      EXPECT_EQ(r.radius, kRadius);
      EXPECT_EQ(r.inUse, c.inUse);
      EXPECT_EQ(r.skidding, c.skidding);
      if (c.skidding) EXPECT_GE(r.skid, 1.0f);
      else EXPECT_EQ(r.skid, 0.0f);
      EXPECT_EQ(r.display[0], CVector()) << "the drawing, not the step, copies the newest point";
      if (!c.inUse) continue;
      // Right tyres (x = +4) have their inner edge towards -x, left ones towards +x.
      const float inner = w % 2 == 0 ? -kHalfWidth : kHalfWidth;
      EXPECT_NEAR(r.display[1].x, v.wPos.x + t.ipos.x + inner, 0.1f);
      EXPECT_NEAR(r.display[1].z, v.wPos.z + t.ipos.z, 0.1f);
      EXPECT_NEAR(r.display[1].y, kFlatHeight, 0.3f) << "on the ground";
    }
  }
}

}  // namespace
