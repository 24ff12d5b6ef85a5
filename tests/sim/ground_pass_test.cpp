// The ground contact pass, the ground probe, surface grip, and whole frames
// of objects falling, landing, sliding and resting on the terrain.
#include "sim/ground_pass.h"

#include <gtest/gtest.h>

#include <cmath>

#include "sim/ground_contact.h"
#include "sim_test_support.h"
#include "support/math_expect.h"

namespace {

using GroundProbe = SimScene;

// Two results are kept apart: the immersion is measured to the ground itself, the contact depth
// from where a soft surface gives way. At 0.3 ft down with a foot of sink the contact is 0.3 - 1 =
// -0.7, so the point does not touch yet.
TEST_F(GroundProbe, SoftSurfacesLetAPointSinkBeforeItTouches) {
  struct Case {
    int surface;
    float depth;  // of the point below the ground
    float contact;
  };
  const Case cases[] = {
      {224, 0.3f, 0.3f - 1.0f},  // variant 24: byte 1 is 12, a foot of sink
      {200, 0.3f, 0.3f},
      {599, 0.3f, 0.3f - 49.0f / 12.0f},  // the softest: 49/12 ft
      {101, -2.0f, -2.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.surface);
    setSurface(c.surface);
    gSimOrient = CMatrix();
    gSimVecA = CVector();
    // gSimTmp carries a value both ways: going in, the length of which 0.95 is taken to lower the
    // point; coming out, the contact depth. Unless it is set before each probe, the last result
    // would be taken as a length.
    gSimTmp = 0.0f;
    const CVector position(300, kFlatHeight - c.depth, 400);
    groundProbe(position, 1);
    EXPECT_NEAR(gSimTmp, c.contact, 1e-5f);
    EXPECT_NEAR(gSimImmersion, c.depth, 1e-5f);
    EXPECT_EQ(gSimVecA, position);
    EXPECT_EQ(gSimVecB, CVector(0, 1, 0));
    EXPECT_EQ(gSimGroundPoint, CVector(300, kFlatHeight, 400));
    EXPECT_EQ(gSimSurfaceCode, gGround->surfaceProperties(CVector(300, kFlatHeight, 400)));
    // The upper 16 bits hold the surface number rounded down to a hundred: 224 / 100 * 100 is 200
    // in integer arithmetic.
    EXPECT_EQ(gSimSurfaceCode >> 16, uint32_t(c.surface / 100 * 100));
  }
}

TEST_F(GroundProbe, UnderWaterTheImmersionIsMeasuredToTheSurface) {
  setCorners([](int, int) { return 79 * 32; }, 1);  // a lake bed at 79 ft
  setWaterLevel(84.0f, true);
  gSimOrient = CMatrix();
  gSimVecA = CVector();
  gSimTmp = 0.0f;
  // The water stands at 84 ft and the point at 82, so the immersion is 84 - 82 = 2, while contact
  // is still measured to the bed, 79 - 82 = -3.
  groundProbe(CVector(50, 82, 50), 1);
  EXPECT_FLOAT_EQ(gSimImmersion, 2.0f);
  EXPECT_FLOAT_EQ(gSimTmp, -3.0f);
  EXPECT_EQ(gSimSurfaceCode >> 16, 1300u);
}

TEST_F(GroundProbe, ThePointIsTakenInTheObjectsAxesAndLoweredAlongItsUpAxis) {
  // Rolled a quarter turn: the body's up axis is world -x.
  gSimOrient.setAngles(CVector(0, 0, 1.5707964f));
  // The offset lies along z, the axis of the roll, so the turn leaves it alone. The lowering of
  // 0.95 * 2 = 1.9 ft runs against the up axis, here towards +x, and the height stays 105.
  gSimVecA = CVector(0, 0, 2);
  gSimTmp = 2.0f;
  groundProbe(CVector(300, 105, 400), 1);
  expectNear(gSimVecA, CVector(300 + 0.95f * 2.0f, 105, 402), 1e-4f);
  EXPECT_NEAR(gSimTmp, kFlatHeight - 105.0f, 1e-4f);
  // Upright, the point goes straight down.
  gSimOrient = CMatrix();
  // The offset leads to (301, 104, 400), and the 1.9 ft now come off the height, which leaves
  // 102.1.
  gSimVecA = CVector(1, -1, 0);
  gSimTmp = 2.0f;
  groundProbe(CVector(300, 105, 400), 1);
  expectNear(gSimVecA, CVector(301, 104 - 1.9f, 400), 1e-4f);
  EXPECT_NEAR(gSimTmp, kFlatHeight - (104 - 1.9f), 1e-4f);
}

TEST_F(GroundProbe, EachSurfaceHasItsGripAndWaterIsDenser) {
  struct Case {
    int surface;
    float friction, density;
  };
  const Case cases[] = {
      {0, 1.0f, 0.002377f},    {100, 1.0f, 0.002377f}, {205, 0.9f, 0.002377f},  {300, 0.5f, 0.15f},
      {400, 0.5f, 0.002377f},  {500, 0.7f, 0.002377f}, {600, 0.7f, 0.002377f},  {700, 0.6f, 0.002377f},
      {800, 0.3f, 0.002377f},  {900, 0.5f, 0.002377f}, {1000, 0.8f, 0.002377f}, {1100, 0.8f, 0.002377f},
      {1200, 0.6f, 0.002377f}, {1300, 0.5f, 0.15f},    {1400, 1.0f, 0.002377f}, {1550, 1.0f, 0.002377f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.surface);
    setSurface(c.surface);
    // Both results start at -1, which no case expects, so a value left unwritten fails instead of
    // passing on the previous case's number.
    gSimFriction = gSimMediumDensity = -1.0f;
    setSurfaceFriction(CVector(10, kFlatHeight, 10));
    EXPECT_EQ(gSimFriction, c.friction);
    EXPECT_EQ(gSimMediumDensity, c.density);
  }
  // Below the water surface every surface grips as water.
  setSurface(100);
  // The water lies 3 ft over the ground. The point 1 ft up gets the water values although the
  // surface is still 100; the point 4 ft up is clear of the water and gets those of surface 100.
  setWaterLevel(kFlatHeight + 3.0f, true);
  setSurfaceFriction(CVector(10, kFlatHeight + 1.0f, 10));
  EXPECT_EQ(gSimFriction, 0.5f);
  EXPECT_EQ(gSimMediumDensity, 0.15f);
  setSurfaceFriction(CVector(10, kFlatHeight + 4.0f, 10));
  EXPECT_EQ(gSimFriction, 1.0f);
  EXPECT_EQ(gSimMediumDensity, 0.002377f);
}

// ---------------------------------------------------------------- the pass

class GroundPass : public SimScene {
 protected:
  // The box is 2 ft high and its centre 0.5 ft up, so its underside starts half a foot deep and a
  // settle has corners to count.
  GroundPass() : box(addDynamicBox(CVector(100, kFlatHeight + 0.5f, 100), CVector(4, 2, 4), 10.0f)) {}
  // The settle pass ran when it recounted the touching points.
  bool settled() {
    // 77 is far above the eight corners of a box, so a recount cannot arrive at it by chance.
    box->simData->groundContacts = 77;
    listOnly({box});
    groundContactPass();
    return box->simData->groundContacts != 77;
  }
  CBox* box;
};

// The cases bracket two thresholds: a speed of 0.9 is too slow and 1, the length of (0, 0.6, 0.8),
// is enough; a force of 4.9 is too small and 5, the length of (3, 4, 0), is enough. Either one
// suffices alone.
TEST_F(GroundPass, OnlyMovingObjectsOrOnesWithAPendingForceSettle) {
  struct Case {
    uint8_t dynamic;
    CVector wvel, extForce;
    bool settles;
  };
  const Case cases[] = {
      {1, {0, 0.9f, 0}, {0, 0, 0}, false}, {1, {0, 0.6f, 0.8f}, {0, 0, 0}, true},
      {1, {0, 0, 0}, {3, 4, 0}, true},                                         // a pending force of 5 from a crash
      {1, {0, 0, 0}, {0, 4.9f, 0}, false}, {0, {0, 9, 0}, {0, 90, 0}, false},  // static: never
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.dynamic) << " " << c.wvel.length() << " " << c.extForce.length());
    box->isDynamic = c.dynamic;
    box->simData->wvel = c.wvel;
    box->simData->extForce = c.extForce;
    EXPECT_EQ(settled(), c.settles);
  }
}

TEST_F(GroundPass, StaticObjectsOnlyRebuildTheirOrientation) {
  box->isDynamic = 0;
  box->wOrient = CVector(0.1f, 0.2f, 0.3f);
  // The identity is out of step with the angles, so the matrix can match them only if the pass
  // rebuilds it.
  box->orientation = CMatrix();
  const CVector position = box->wPos;
  EXPECT_FALSE(settled());
  CMatrix expected;
  expected.setAngles(CVector(0.1f, 0.2f, 0.3f));
  EXPECT_EQ(box->orientation, expected);
  EXPECT_EQ(box->wPos, position);
}

TEST_F(GroundPass, TheSettlePassUsesTheObjectsOrientation) {
  // Tilted about z, the lower corners on the -x side go deeper.
  box->wOrient = CVector(0, 0, 0.2f);
  box->orientation.setAngles(box->wOrient);
  // The lowest corners hang 2 sin 0.2 + cos 0.2 = 1.377 ft below the centre, which puts them 0.177
  // ft deep: real contacts, yet inside the quarter foot allowed.
  box->wPos.y = kFlatHeight + 1.2f;
  box->simData->wvel = CVector(0, -3, 0);
  // With the identity in this shared global the four lower corners would all lie at one depth, so
  // a pass that did not load the box's own matrix would fail below.
  gSimOrient = CMatrix();  // whatever the last object left
  ASSERT_TRUE(settled());
  for (int i = 1; i <= 8; ++i) {
    SCOPED_TRACE(i);
    const CVector corner = box->orientation.multiply(box->props->scrape[i]) + box->wPos;
    EXPECT_NEAR(box->simData->contactPoints[i].height, kFlatHeight - corner.y, 1e-4f);
  }
}

TEST_F(GroundPass, VehiclesMeetTheGroundUnlessTheHelicopterCarriesThem) {
  CVehicle& vehicle = gSituation.vehicles[0];
  gSituation.vehicleCount = 1;
  vehicle.wPos = CVector(500, kFlatHeight + 2.0f, 500);
  vehicle.orientation = CMatrix();
  for (int i = 1; i <= 12; ++i) vehicle.ownScrapePoints[i] = CVector(float(i % 3) - 1.0f, -2.5f, float(i % 4));
  vehicle.wheel(0).ipos = CVector(2, -1, 3);
  vehicle.wheel(0).radius = 1.5f;
  struct Case {
    float heli;
    bool contact;
  };
  const Case cases[] = {{1.0f, false}, {0.0f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.heli);
    vehicle.wPos = CVector(500, kFlatHeight + 2.0f, 500);
    vehicle.heliTimer = c.heli;
    // Marker values for the pass to overwrite. The axle results are reset in both cases, while the
    // body contacts and on_gnd must keep their markers when the vehicle is carried.
    vehicle.faxle.contactDepth = vehicle.raxle.contactForce = 3.0f;
    vehicle.faxle.contactNormal = CVector(1, 0, 0);
    for (int i = 1; i <= 16; ++i) vehicle.ownContacts[i].height = kNoContactHeight;
    vehicle.wheel(0).on_gnd = 7;
    listOnly({&vehicle});
    groundContactPass();
    EXPECT_EQ(vehicle.faxle.contactDepth, 0.0f);
    EXPECT_EQ(vehicle.raxle.contactForce, 0.0f);
    EXPECT_EQ(vehicle.faxle.contactNormal, CVector(0, 1, 0));
    if (!c.contact) {
      EXPECT_EQ(vehicle.ownContacts[1].height, kNoContactHeight);
      EXPECT_EQ(vehicle.wheel(0).on_gnd, 7);
      continue;
    }
    // Body points 2.5 ft down from 2 ft above the ground: half a foot deep.
    // The first lifts the body by what lies beyond the quarter foot allowed;
    // then every point lies a quarter foot deep and pushes no more.
    for (int i = 1; i <= 12; ++i) EXPECT_NEAR(vehicle.ownContacts[i].height, 0.25f, 1e-4f) << i;
    EXPECT_EQ(vehicle.ownSimData.groundContacts, 1);
    EXPECT_NEAR(vehicle.wPos.y, kFlatHeight + 2.25f, 1e-4f);
    // The wheel centre is now 1.25 ft above the ground, its bottom 0.95 x 1.5 below the centre.
    EXPECT_EQ(vehicle.wheel(0).on_gnd, 1);
    // The wheel is measured after the body's lift. From the starting height its centre would be
    // only 1 ft up and the result 0.425 instead of 0.175.
    EXPECT_NEAR(vehicle.wheel(0).htUnderSurf, 1.425f - 1.25f, 1e-4f);
    EXPECT_EQ(vehicle.wheel(0).terrainType >> 16, 200u);
  }
}

TEST_F(GroundPass, AVehicleStepClearsItsContactsAndProbesItsDerivedPoints) {
  CVehicle& vehicle = gSituation.vehicles[0];
  gSituation.vehicleCount = 1;
  vehicle.wPos = CVector(500, kFlatHeight + 2.0f, 500);
  vehicle.orientation = CMatrix();
  // With the body centre 2 ft up these lie 0.25, 0.5, 0.75 and 1 ft deep, all different, so a
  // result stored under the wrong index is noticed.
  for (int i = 13; i <= 16; ++i) vehicle.ownScrapePoints[i] = CVector(0, -2.0f - 0.25f * float(i - 12), 0);
  // Records that touch nothing yet (above the touching depth), the reference point deep.
  vehicle.ownContacts[0].height = 1.0f;
  for (int i = 1; i < 17; ++i) vehicle.ownContacts[i].height = -0.5f;
  for (tireStruct& t : vehicle.wheels()) t.compr = t.swingradius = 3.0f;
  vehicle.simulate(0.2f);
  EXPECT_EQ(vehicle.ownContacts[0].height, 1.0f);  // the reference point is not a contact
  for (int i = 1; i <= 12; ++i) EXPECT_EQ(vehicle.ownContacts[i].height, kNoContactHeight) << i;
  for (int i = 13; i <= 16; ++i) EXPECT_NEAR(vehicle.ownContacts[i].height, 0.25f * float(i - 12), 1e-4f) << i;
  for (const tireStruct& t : vehicle.wheels()) {
    EXPECT_EQ(t.compr, -9999.0f);
    EXPECT_EQ(t.swingradius, 0.0f);
  }
  EXPECT_EQ(vehicle.wPos, CVector(500, kFlatHeight + 2.0f, 500));  // a truck without weight does not move
  // While the helicopter carries it, the step only counts the lift down.
  for (int i = 0; i < 17; ++i) vehicle.ownContacts[i].height = 1.0f;
  vehicle.heliTimer = 0.5f;
  vehicle.simulate(0.2f);
  EXPECT_FLOAT_EQ(vehicle.heliTimer, 0.3f);
  // A probe would have written 0.5 here, so the untouched 1.0 shows that the step left the
  // contacts alone.
  EXPECT_EQ(vehicle.ownContacts[14].height, 1.0f);
  // This step is longer than the 0.3 left, and the timer stops at zero instead of running to -0.2.
  vehicle.simulate(0.5f);
  EXPECT_EQ(vehicle.heliTimer, 0.0f);
}

// ---------------------------------------------------------------- whole frames

class Scene : public SimScene {
 protected:
  // A box of 4 x 2 x 4 ft and 10 slugs falling at 1 ft/s, its bottom `drop` ft up.
  CBox* dropBox(float drop, const CVector& angles = CVector()) {
    // The extra 1 ft is half the box's height. The drop holds for a level box; a tilted one has
    // its lowest corner further down. A negative drop starts it in the ground.
    CBox* box = addDynamicBox(CVector(1000, kFlatHeight + 1.0f + drop, 1000), CVector(4, 2, 4), 10.0f);
    box->wOrient = angles;
    box->orientation.setAngles(angles);
    box->simData->wvel = CVector(0, -1, 0);
    // The velocity is stored in world and in body axes and the two must agree, so the body one is
    // derived by the inverse rotation.
    box->simData->bvel = box->orientation.multiplyTransposed(box->simData->wvel);
    return box;
  }
  // The lowest corner's depth below the flat ground.
  static float deepest(const CBox& box) {
    // For a box in the air the result is negative, its clearance with the sign reversed. Slot 0 of
    // the scrape points is not a corner and is left out.
    float depth = -1e9f;
    for (int i = 1; i <= 8; ++i)
      depth = std::fmax(depth, kFlatHeight - (box.orientation.multiply(box.props->scrape[i]) + box.wPos).y);
    return depth;
  }
};

TEST_F(Scene, ADroppedBoxComesToRestLevelWithinTheSettleAllowanceAndStays) {
  CBox* box = dropBox(5.0f);
  listOnly({box});
  frames(120, 1092);  // two seconds at 60 frames a second
  EXPECT_EQ(box->simData->wvel, CVector());
  EXPECT_EQ(box->simData->rates, CVector());
  EXPECT_EQ(box->wPos.x, 1000.0f);  // no drift
  EXPECT_EQ(box->wPos.z, 1000.0f);
  EXPECT_EQ(box->wOrient, CVector());
  EXPECT_GE(deepest(*box), 0.0f);
  EXPECT_LE(deepest(*box), kSettleAllowance);
  EXPECT_EQ(box->simData->groundContacts, 4);
  const SBoxState rest = SBoxState::of(*box);
  // With 1092 to a sixtieth of a second, 16384 is a frame of a quarter second and 0 a frame of no
  // time. The box must not creep at these lengths, hence the exact comparison.
  for (int32_t clock : {1092, 16384, 0, 300}) frames(50, clock);
  EXPECT_TRUE(SBoxState::of(*box) == rest);
}

TEST_F(Scene, ATiltedBoxLandsAndComesToRestWithoutSinking) {
  CBox* box = dropBox(4.0f, CVector(0.3f, 0.5f, 0.2f));
  listOnly({box});
  float lowest = 1e9f;
  for (int f = 0; f < 240; ++f) {
    frames(1, 1092);
    // This is the clearance of the lowest corner, taken after each frame so that a brief dip on
    // landing is caught as well as the final state.
    lowest = std::fmin(lowest, -deepest(*box));
    ASSERT_TRUE(std::isfinite(box->wPos.y));
  }
  EXPECT_EQ(box->simData->wvel, CVector());
  EXPECT_GE(lowest, -kSettleAllowance - 1e-3f);  // never deeper than the allowance after a pass
  EXPECT_GE(box->simData->groundContacts, 1);
  const SBoxState rest = SBoxState::of(*box);
  frames(60, 1092);
  EXPECT_TRUE(SBoxState::of(*box) == rest);
}

TEST_F(Scene, TheSameRunTwiceGivesTheSameStateBitForBit) {
  auto run = [this]() {
    // Both runs must start alike, or boxes and globals left by the first would carry over into the
    // second.
    CleanSituation::clear();
    resetState();
    CBox* a = dropBox(3.0f, CVector(0.2f, 1.0f, -0.4f));
    CBox* b = dropBox(6.0f, CVector(-0.1f, 0.0f, 0.3f));
    b->wPos.x += 20.0f;
    b->simData->rates = CVector(0.5f, 1.0f, -2.0f);
    listOnly({a, b});
    gWeather.type = 3;
    // The step length changes from frame to frame, with a long frame and an empty one in the mix;
    // 150 frames go through the list 30 times.
    const int32_t clocks[] = {1092, 2000, 16384, 0, 700};
    for (int f = 0; f < 150; ++f) frames(1, clocks[f % 5]);
    return std::make_pair(SBoxState::of(*a), SBoxState::of(*b));
  };
  const auto first = run();
  const auto second = run();
  EXPECT_TRUE(first.first == second.first);
  EXPECT_TRUE(first.second == second.second);
}

TEST_F(Scene, SlidingBoxesStopSoonerOnGrippierGround) {
  struct Case {
    int surface;
    int weather;
    float distance = 0.0f;
  };
  Case cases[] = {{100, 0}, {100, 3}, {800, 0}};
  for (Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.surface << " weather " << c.weather);
    CleanSituation::clear();
    setSurface(c.surface);
    gWeather.type = c.weather;
    CBox* box = dropBox(-0.25f);  // resting on the ground at the allowance
    // settleOnGround is called directly here, so the orientation that the pass would load into the
    // shared global has to be set first.
    gSimOrient = box->orientation;
    settleOnGround(box);
    // Set after the settle, so the slide starts at exactly 20 ft/s. One vector serves both fields
    // because the box is not turned and its axes are the world's.
    box->simData->wvel = box->simData->bvel = CVector(20, 0, 0);
    listOnly({box});
    frames(300, 1092);
    EXPECT_EQ(box->simData->wvel, CVector());
    EXPECT_EQ(box->wPos.z, 1000.0f);
    EXPECT_LE(deepest(*box), kSettleAllowance + 1e-4f);
    EXPECT_GE(deepest(*box), 0.0f);
    c.distance = box->wPos.x - 1000.0f;
    EXPECT_GT(c.distance, 0.0f);
  }
  // The first two runs share surface 100, so only the weather can lengthen the second slide. The
  // third has a friction of 0.3 against 1.0.
  EXPECT_LT(cases[0].distance, cases[1].distance);  // rain
  EXPECT_LT(cases[1].distance, cases[2].distance);  // ice
}

TEST_F(Scene, ABoxWithoutSizeOrCornersStaysFinite) {
  // With a size of zero, a division by an extent or by a moment of inertia would give infinity or
  // NaN, which the checks below would catch.
  CBox* box = addDynamicBox(CVector(1000, kFlatHeight + 3.0f, 1000), CVector(), 5.0f);
  box->simData->wvel = box->simData->bvel = CVector(2, -1, 0);
  box->simData->rates = CVector(1, 2, 3);
  listOnly({box});
  testing::internal::CaptureStderr();
  frames(200, 1092);
  const std::string output = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(output.empty()) << output;
  EXPECT_TRUE(std::isfinite(box->wPos.x) && std::isfinite(box->wPos.y) && std::isfinite(box->wPos.z));
  EXPECT_TRUE(std::isfinite(box->wOrient.x) && std::isfinite(box->wOrient.y) && std::isfinite(box->wOrient.z));
  // Without size the centre is itself the lowest point, so the allowance applies to it directly.
  EXPECT_GE(box->wPos.y, kFlatHeight - kSettleAllowance - 1e-3f);
}

TEST_F(Scene, AFrameOfNoTimeMovesNothingThroughTheAir) {
  CBox* box = dropBox(5.0f, CVector(0.1f, 0.2f, 0.3f));
  box->simData->rates = CVector(1, 0, 0);
  listOnly({box});
  const CVector position = box->wPos, angles = box->wOrient;
  const simDataStruct motion = *box->simData;
  frames(3, 0);
  EXPECT_EQ(box->wPos, position);
  EXPECT_EQ(box->wOrient, angles);
  EXPECT_EQ(box->simData->wvel, motion.wvel);
  EXPECT_EQ(box->simData->bvel, motion.bvel);
  EXPECT_EQ(box->simData->rates, motion.rates);
  // Deep in the ground the settle pass still lifts it out, finite.
  box->wPos.y = kFlatHeight - 1.0f;
  // The lift corrects the position and does not depend on elapsed time, so even a frame of zero
  // length brings the lowest corner up to the allowance.
  box->simData->wvel = CVector(0, -30, 0);
  frames(1, 0);
  EXPECT_NEAR(deepest(*box), kSettleAllowance, 1e-3f);
  EXPECT_TRUE(std::isfinite(box->wPos.y));
}

TEST_F(Scene, AnObjectLeftWithTheSharedIdleRecordIsNeverMoved) {
  CBox* box = dropBox(5.0f);
  box->simData = gBoxProperties.idleRecord();
  // This is fast enough for a settle, so if the box stays put it is the record that holds it, not
  // a lack of speed.
  box->simData->wvel = CVector(0, -3, 0);
  listOnly({box});
  const CVector position = box->wPos;
  frames(5, 1092);
  EXPECT_EQ(box->wPos, position);
  // The record is shared and outlives this test, so its velocity goes back to zero. A failed
  // EXPECT above does not skip this line.
  gBoxProperties.idleRecord()->wvel = CVector();
}

}  // namespace
