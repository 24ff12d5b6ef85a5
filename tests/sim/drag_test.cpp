// Air and wading drag: the drag-area products of a dry truck, the sunken
// areas of a tyre, the sunken part of a body face, the drag force against
// the body velocity, and the rotational damping with its least dynamic
// pressure.
#include <gtest/gtest.h>

#include <cmath>

#include "sim/drag.h"
#include "sim/sim_test_support.h"
#include "sim/vehicle.h"
#include "support/math_expect.h"

namespace {

constexpr float kAir = 0.002377f;
constexpr float kWater = 0.15f;

class Drag : public SimScene {
 protected:
  Drag() {
    gSituation.vehicleCount = 1;
    truck().setDefaults();
    truck().wPos = CVector(500, kFlatHeight + 5.0f, 500);
    truck().orientation = CMatrix();
    for (tireStruct& t : truck().wheels()) {
      t.bpos = t.static_bpos;
      t.htUnderSurf = -1.0f;
    }
    gSimOrient = truck().orientation;
  }
  static CVector refArea() { return truck().refArea; }
  static CVehicle& truck() { return gSituation.vehicles[0]; }
  static simDataScrape& record(int i) { return truck().ownContacts[i]; }
};

TEST_F(Drag, ADryTruckHasItsReferenceAreasInAirAndDragAgainstItsMotion) {
  const CVector k = computeDragAreas(truck(), refArea());
  EXPECT_NEAR(k.x, refArea().x * kAir, 1e-6f);
  EXPECT_NEAR(k.y, refArea().y * kAir, 1e-6f);
  EXPECT_NEAR(k.z, refArea().z * kAir, 1e-6f);

  struct Case {
    CVector velocity;
    CVector force;
  };
  const CVector a = refArea();
  const float cl = truck().CL, cd = truck().CD, cy = truck().CY;
  const Case cases[] = {
      {{0, 0, 100}, {0, 0, -kAir * a.z * 0.5f * 10000.0f * cd}},
      {{0, 0, -100}, {0, 0, kAir * a.z * 0.5f * 10000.0f * cd}},
      {{-20, 10, 0}, {kAir * a.x * 0.5f * 400.0f * cy, -kAir * a.y * 0.5f * 100.0f * cl, 0}},
      {{0, 0, 0}, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.velocity.x << "," << c.velocity.y << "," << c.velocity.z);
    truck().simData->bvel = c.velocity;
    gSimForce = CVector(1, 2, 3);
    truck().addDrag(a.x, a.y, a.z, cl, cd, cy);
    for (int axis = 0; axis < 3; ++axis) {
      EXPECT_NEAR(truck().finalAeroForce[axis], c.force[axis], std::fabs(c.force[axis]) * 1e-5f + 1e-5f) << axis;
      EXPECT_NEAR(gSimForce[axis], CVector(1, 2, 3)[axis] + c.force[axis], std::fabs(c.force[axis]) * 1e-5f + 1e-4f);
    }
    EXPECT_EQ(gSimAeroForce, truck().finalAeroForce);
  }
}

TEST_F(Drag, ASunkTyreShowsACircularSegmentSideAChordTopAndItsDepthInFront) {
  struct Case {
    float depth, radius;
    float side, top, front;  // per unit width for top and front
  };
  const float segment = 4.0f * kPi / 3.0f - 2.0f * std::sin(kPi / 3.0f);  // radius 2, 1 ft deep
  const Case cases[] = {
      {0.0f, 2.0f, 0, 0, 0},
      {-1.0f, 2.0f, 0, 0, 0},
      {1.0f, 2.0f, segment, 4.0f * std::sin(kPi / 3.0f), 1.0f},
      {2.0f, 2.0f, 2.0f * kPi, 4.0f, 2.0f},  // half the wheel
      {3.0f, 2.0f, 4.0f * kPi - segment, 4.0f, 3.0f},
      {4.0f, 2.0f, 4.0f * kPi, 4.0f, 4.0f},  // wholly under: the whole disc
      {9.0f, 2.0f, 4.0f * kPi, 4.0f, 4.0f},  // deeper counts as 2R
      {1.0f, 0.0f, 0, 0, 0},                 // no wheel
  };
  const float width = 1.25f;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.depth << " of " << c.radius);
    const SWadingArea a = computeWadingArea(c.depth, c.radius, width);
    EXPECT_NEAR(a.side, c.side, 1e-4f);
    EXPECT_NEAR(a.top, c.top * width, 1e-4f);
    EXPECT_NEAR(a.front, c.front * width, 1e-4f);
  }
  // The side area only grows as the tyre sinks.
  float last = 0.0f;
  for (float d = 0.1f; d <= 4.0f; d += 0.1f) {
    const float side = computeWadingArea(d, 2.0f, width).side;
    EXPECT_GE(side, last - 1e-4f) << d;
    last = side;
  }
}

TEST_F(Drag, SunkTyresCountInTheWaterOncePerAxleSidewaysAndOncePerSideForward) {
  setWaterLevel(kFlatHeight + 20.0f, true);  // every tyre's contact is under water
  tireStruct& fr = truck().faxle.rtire;
  tireStruct& fl = truck().faxle.ltire;
  for (tireStruct* t : {&fr, &fl}) {
    t->radius = 2.0f;
    t->width = 1.0f;
  }
  fr.htUnderSurf = 2.0f;
  fl.htUnderSurf = 1.0f;
  const SWadingArea deep = computeWadingArea(2.0f, 2.0f, 1.0f);
  const SWadingArea shallow = computeWadingArea(1.0f, 2.0f, 1.0f);
  const CVector k = computeDragAreas(truck(), refArea());
  const CVector a = refArea();
  // Sideways only the deeper front tyre; from above both; forward each side's own.
  EXPECT_NEAR(k.x, (a.x - deep.side) * kAir + deep.side * kWater, 1e-4f);
  EXPECT_NEAR(k.y, (a.y - deep.top - shallow.top) * kAir + (deep.top + shallow.top) * kWater, 1e-4f);
  EXPECT_NEAR(k.z, (a.z - deep.front - shallow.front) * kAir + (deep.front + shallow.front) * kWater, 1e-4f);
  EXPECT_NE(truck().dragLever, CVector());
  // Sunk in soft ground instead of water, the medium is air.
  setWaterLevel(0.0f, true);
  const CVector dry = computeDragAreas(truck(), refArea());
  EXPECT_NEAR(dry.x, a.x * kAir, 1e-5f);
  // Reference areas smaller than the sunk areas are kept at 0.
  const CVector tiny = computeDragAreas(truck(), CVector(1, 1, 1));
  EXPECT_NEAR(tiny.x, deep.side * kAir, 1e-5f);
}

// A sunk tyre takes the medium where it meets the ground: its centre moved
// by the radius along its axle's down direction, so a rolled axle lifts the
// contact of its right tyre out of shallow water.
TEST_F(Drag, ASunkTyreTakesTheMediumAtItsContactPointUnderItsRolledAxle) {
  tireStruct& rr = truck().raxle.rtire;  // centre (4, -4, -4) in body axes: 101 ft up
  rr.radius = 2.0f;
  rr.width = 1.0f;
  rr.htUnderSurf = 1.0f;
  const float top = computeWadingArea(1.0f, 2.0f, 1.0f).top;
  const CVector a = refArea();
  struct Case {
    float roll;          // of the rear axle, radians
    float contactY;      // world height of the contact point
    float density;
  };
  const Case cases[] = {
      {0.0f, 99.0f, kWater},
      {0.5f, 101.0f - 2.0f * std::cos(0.5f), kAir},
  };
  setWaterLevel(99.1f, true);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "roll " << c.roll << ", contact at " << c.contactY);
    truck().raxle.angleCos = std::cos(c.roll);
    truck().raxle.angleSin = std::sin(c.roll);
    const CVector k = computeDragAreas(truck(), a);
    EXPECT_NEAR(k.y, (a.y - top) * kAir + top * c.density, 1e-4f);
  }
}

TEST_F(Drag, ABodyFaceAddsTheDenseMediumOnlyForItsPartUnderTheSurface) {
  setWaterLevel(kFlatHeight + 20.0f, true);
  // Front face 1, 2, 7, 8: x from -3.17 to 3.17, y from 0 to 4.67.
  const float width = 6.34f, height = 4.67f;
  struct Case {
    const char* why;
    float depth[4];  // under the surface at 1, 2, 7, 8
    float area;
  };
  const Case cases[] = {
      {"dry", {-1, -1, -3, -3}, 0.0f},
      {"the bottom edge half a foot under", {0.5f, 0.5f, -4, -4}, 0.5f * width * 1.0f},
      {"three corners under: the whole face less a dry corner's triangle", {3, 3, 0.5f, -0.5f}, width * height},
      {"wholly under: left to the faces around it", {5, 5, 1, 1}, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    for (int i = 0; i < 4; ++i) {
      record(kFrontFace[i]).surfaceDepth = c.depth[i];
      record(kFrontFace[i]).normal = CVector(0, 1, 0);
    }
    const SFaceDrag face = faceDrag(truck(), kFrontFace, 2);
    EXPECT_NEAR(face.area, c.area, 1e-3f);
    EXPECT_EQ(face.density, c.area > 0.0f ? kWater : 0.0f);
  }
  // Moving forward the truck meets the water with that face.
  for (int i = 0; i < 4; ++i) record(kFrontFace[i]).surfaceDepth = i < 2 ? 0.5f : -4.0f;
  truck().simData->bvel = CVector(0, 0, 10);
  const float wet = 0.5f * width;
  CVector k = computeDragAreas(truck(), refArea());
  EXPECT_NEAR(k.z, (refArea().z - wet) * kAir + wet * kWater, 1e-4f);
  // Backing up, the rear face (dry here) meets it.
  truck().simData->bvel = CVector(0, 0, -10);
  k = computeDragAreas(truck(), refArea());
  EXPECT_NEAR(k.z, refArea().z * kAir, 1e-5f);
}

// Rising through the water, the sunken part of an upper face drags in the
// water even when the last of the three upper faces is dry: a sunken area
// taken out of the air never drags in nothing.
TEST_F(Drag, ASunkUpperFaceDragsInTheWaterWhateverTheFacesAfterIt) {
  setWaterLevel(kFlatHeight + 20.0f, true);
  for (int i = 1; i <= 16; ++i) record(i).surfaceDepth = -1.0f;
  // Face 3, 4, 5, 6: its front edge (points 3 and 4, 6.34 ft apart) half a
  // foot under, measured toward the face's inside (backward).
  for (int i : {3, 4}) {
    record(i).surfaceDepth = 0.5f;
    record(i).normal = CVector(0, 0, -1);
  }
  truck().simData->bvel = CVector(0, 5, 0);
  const float wet = 0.5f * 6.34f * (0.5f + 0.5f);
  const CVector k = computeDragAreas(truck(), refArea());
  EXPECT_NEAR(k.y, (refArea().y - wet) * kAir + wet * kWater, 1e-4f);
}

TEST_F(Drag, TheDampingNeverFallsBelowThatOf150FeetASecond) {
  const float length = 2.0f * truck().faxle.rtire.bpos.z;
  ASSERT_GT(length, 0.0f);
  struct Case {
    float speed;
    float pressure;
  };
  const Case cases[] = {{0.0f, 0.0011885f * 150.0f * 150.0f}, {100.0f, 0.0011885f * 150.0f * 150.0f},
                        {200.0f, 0.0011885f * 200.0f * 200.0f}};
  const CVector a = refArea();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    truck().simData->bvel = CVector(0, 0, c.speed);
    truck().simData->rates = CVector(0.1f, 0.2f, 0.3f);  // q, r, p
    gSimTorque.x = gSimTorque.y = gSimTorque.z = 99.0f;
    truck().addAngularDrag(a.x, a.y, a.z);
    const float tolerance = 1e-4f * c.pressure * a.y * length;
    EXPECT_NEAR(gSimTorque.x, a.y * length * truck().cmq * 0.1f * c.pressure, tolerance);
    EXPECT_NEAR(gSimTorque.z, truck().clp * 0.3f * a.x * length * c.pressure, tolerance);
    EXPECT_NEAR(gSimTorque.y, truck().cnr * 0.2f * a.x * length * c.pressure, tolerance);
  }
  // At rest without rates there is nothing to damp.
  truck().simData->bvel = truck().simData->rates = CVector();
  truck().addAngularDrag(a.x, a.y, a.z);
  EXPECT_EQ(gSimTorque.vector(), CVector());
  EXPECT_NEAR(0.0011885f * 150.0f * 150.0f, 26.74125f, 1e-3f);
}

}  // namespace
