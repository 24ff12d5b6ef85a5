// The collision tests of a vehicle: its points against another truck's body
// model, its body points against a world object (broad phase, the two
// response modes, the detector, tree knocks and the crown's rustle) and its
// tyres standing on and pushed against an object.
#include "sim/collide.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "collide_test_support.h"
#include "sim/box_ray.h"
#include "sim/sim_trees.h"
#include "sim/sim_work.h"
#include "impact_sound_recorder.h"
#include "sim_test_support.h"
#include "sound/sfx.h"
#include "support/math_expect.h"

namespace {

constexpr float kContactStep = 0.05f;
const CVector kSentinel(-7, -7, -7);

class VehicleContact : public SimScene {
 protected:
  VehicleContact() {
    gSimList.dt = kContactStep;
    gCollideProbeOnly = 0;
    gCollideForceA = gCollideTorqueA = gCollideForceB = gCollideTorqueB = CVector();
  }
  ~VehicleContact() override { gCollideProbeOnly = 0; }

  // The pair's matrices as the crash response sets them.
  void collide(CVehicle& vehicle, CBox* object, int mode, float mass) {
    gSimOrient2 = object->orientation;
    gSimOrient3 = vehicle.orientation;
    gCollideMode = mode;
    gCollideMass = mass;
    collideVehicleBox(&vehicle, object);
  }
  static void fillSimPoints() {
    for (CVector& p : gSimPoints) p = kSentinel;
  }
};

// A wall 8 wide, 4 high and 4 deep whose back face (z = 1018) the truck's
// front (6 ft ahead of its position) has passed by 1 ft while driving +z at
// 20 ft/s.
struct FrontIntoWall {
  CVehicle* truck;
  CBox* wall;
};

FrontIntoWall frontIntoWall(float wallMass) {
  FrontIntoWall s;
  s.wall = addCrate(CVector(1000, 101, 1020), CVector(-4, -2, -2), CVector(4, 2, 2), wallMass);
  s.truck = &addTruck(0, CVector(1000, 101, 1013), 100.0f);
  s.truck->simData->wvel = CVector(0, 0, 20);
  s.truck->simData->bvel = CVector(0, 0, 20);
  return s;
}

TEST_F(VehicleContact, TheBroadPhaseTakesTheReachAndTheApproachOverTheStep) {
  struct Case {
    const char* what;
    CVector offset;    // of the truck from the crate
    CVector velocity;  // of the truck
    bool apart;
  };
  // The crate is 4 ft each way and static; the truck reaches 8 ft.
  const Case cases[] = {
      {"1 ft beyond reach", {11, 0, 0}, {}, true},
      {"within reach", {9.5f, 0, 0}, {}, false},
      {"closing by 1.5 ft this step", {11, 0, 0}, {-30, 0, 0}, false},
      {"moving away does not widen it", {11, 0, 0}, {30, 0, 0}, true},
      {"on the low side", {-11, 0, 0}, {}, true},
      {"on the low side, closing", {-11, 0, 0}, {30, 0, 0}, false},
      {"above", {0, 10.5f, 0}, {}, true},
      {"behind", {0, 0, -10.5f}, {}, true},
      {"across the world's edge", {5, 0, 0}, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CleanSituation::clear();
    const bool acrossEdge = std::string(c.what) == "across the world's edge";
    const CVector at = acrossEdge ? CVector(8190, 101, 1000) : CVector(1000, 101, 1000);
    CBox* crate = addCrate(at, CVector(-2, -2, -2), CVector(2, 2, 2), 0.0f);
    CVector truckAt = at + c.offset;
    if (acrossEdge) truckAt.x -= 8192.0f;
    CVehicle& truck = addTruck(0, truckAt, 100.0f);
    truck.simData->wvel = c.velocity;
    fillSimPoints();
    collide(truck, crate, 2, 100.0f);
    EXPECT_EQ(gCollideSeparated, c.apart ? 1 : 0);
    if (c.apart) {
      EXPECT_EQ(gSimPoints[1], kSentinel);
      EXPECT_EQ(truck.ownScrapePoints[13], CVector());  // not even derived
    } else {
      EXPECT_NE(gSimPoints[1], kSentinel);
    }
  }
}

TEST_F(VehicleContact, AHeavyObjectIsGroundForThePointsThatEnteredIt) {
  const FrontIntoWall s = frontIntoWall(0.0f);
  collide(*s.truck, s.wall, 2, 100.0f);
  EXPECT_EQ(gCollideSeparated, 0);
  // The front points below the wall's top: the bottom corners, points 9 and
  // 10 and the two derived along the front edge, each 1 ft in past the back face.
  for (int i = 1; i <= 16; ++i) {
    SCOPED_TRACE(i);
    const simDataScrape& record = s.truck->ownContacts[i];
    const bool entered = i == 1 || i == 2 || i == 9 || i == 10 || i == 13 || i == 14;
    if (entered) {
      EXPECT_NEAR(record.height, 1.0f, 1e-5f);
      EXPECT_EQ(record.normal, CVector(0, 0, -1));  // out of the wall, toward the truck
    } else {
      EXPECT_EQ(record.height, kNoContactHeight);
    }
    EXPECT_EQ(gSimPoints[i], s.truck->wPos + s.truck->ownScrapePoints[i]);
  }
  expectNear(s.truck->ownScrapePoints[13], CVector(-3 + 0.333f * 6, -0.5f, 6), 1e-5f);
  expectNear(s.truck->ownScrapePoints[16], CVector(-3 + 0.666f * 6, -0.5f, -6), 1e-5f);
  // Only the marker force; the wall stays where it is.
  EXPECT_EQ(gCollideForceA, CVector(0, 0, 0.1f));
  EXPECT_EQ(gCollideForceB, CVector());
  EXPECT_EQ(s.wall->wPos, CVector(1000, 101, 1020));
}

TEST_F(VehicleContact, ALighterObjectIsPushedOutByTheFirstPointAndTakesItsForce) {
  const FrontIntoWall s = frontIntoWall(10.0f);
  collide(*s.truck, s.wall, 1, 10.0f);
  // Point 1 enters 1 ft deep at 20 ft/s: J = 10 x 20 / 0.05.
  const float j = 10.0f * 20.0f / kContactStep;
  expectNear(gCollideForceB, CVector(0, 0, j), 1e-2f);
  expectNear(gCollideTorqueB, cross(CVector(-3, -0.5f, -1), CVector(0, 0, j)), 1e-1f);
  expectNear(gCollideForceA, CVector(0, 0, -j), 1e-2f);
  expectNear(gCollideTorqueA, cross(CVector(-3, -0.5f, 6), CVector(0, 0, -j)), 1e-1f);
  // Pushed out along -n by the depth; the later points meet its face at
  // depth 0 and change nothing.
  EXPECT_EQ(s.wall->wPos, CVector(1000, 101, 1021));
  for (int i = 1; i <= 16; ++i) EXPECT_EQ(s.truck->ownContacts[i].height, kNoContactHeight) << i;
}

TEST_F(VehicleContact, ADetectorFindsTheDeepestBackFaceCrossingAndChangesNothing) {
  const FrontIntoWall s = frontIntoWall(10.0f);
  for (tireStruct& t : s.truck->wheels()) t.compr = 5.0f;
  gCollideProbeOnly = 1;
  gProbeDepth = -9999.0f;
  collide(*s.truck, s.wall, 1, 10.0f);
  EXPECT_NEAR(gProbeDepth, 1.0f, 1e-5f);
  EXPECT_EQ(gProbePoint, CVector(-3, -0.5f, 6));  // the first of the equally deep points
  EXPECT_EQ(s.wall->wPos, CVector(1000, 101, 1020));
  EXPECT_EQ(gCollideForceA, CVector());
  EXPECT_EQ(gCollideForceB, CVector());
  for (int i = 1; i <= 16; ++i) EXPECT_EQ(s.truck->ownContacts[i].height, kNoContactHeight) << i;
  for (const tireStruct& t : s.truck->wheels()) EXPECT_EQ(t.compr, 5.0f);  // no tyre pass
  // Through the front face it is no crossing.
  s.truck->wPos = CVector(1000, 101, 1027);
  s.truck->simData->wvel = s.truck->simData->bvel = CVector(0, 0, -20);
  gProbeDepth = -9999.0f;
  collide(*s.truck, s.wall, 1, 10.0f);
  EXPECT_EQ(gProbeDepth, -9999.0f);
}

class TreeContact : public VehicleContact {
 protected:
  static constexpr int kRow = 2, kColumn = 1;
  TreeContact() {
    STreeGrid& grid = gGround->getMeshTreeGrid(kRow, kColumn);
    grid = STreeGrid{};
    grid.count = 1;
    grid.positions[0] = CVector(1000, 100, 1020);
    grid.simSlots[0] = kStandingTree;
    tree.meshRow = kRow;
    tree.meshColumn = kColumn;
    tree.wPos = CVector(1000, 100, 1020);
    tree.props->boundRadius = 3.0f;
    setBoxCorners(tree.props->scrapePoints, CVector(-0.5f, 0, -0.5f), CVector(0.5f, 3, 0.5f));
    std::strcpy(tree.props->soundEffectWavName, "IAMATREE");
  }
  ~TreeContact() override { gGround->getMeshTreeGrid(kRow, kColumn) = STreeGrid{}; }

  CTreeCollisionBox tree{1};
};

TEST_F(TreeContact, ATreeIsKnockedWheneverTheBroadPhasePasses) {
  CVehicle& truck = addTruck(0, CVector(1000, 101, 1040), 100.0f);
  collide(truck, &tree, 2, 100.0f);  // 20 ft away
  EXPECT_EQ(gCollideSeparated, 1);
  EXPECT_EQ(gSimList.treeCount, 0);
  truck.wPos = CVector(1000, 101, 1028);  // close, though no point touches the trunk
  collide(truck, &tree, 2, 100.0f);
  EXPECT_EQ(gCollideSeparated, 0);
  EXPECT_EQ(gSimList.treeCount, 1);
  for (int i = 1; i <= 16; ++i) EXPECT_EQ(truck.ownContacts[i].height, kNoContactHeight) << i;
}

TEST_F(TreeContact, ThePlayersTruckRustlesTheCrownItDrivesInto) {
  // The truck's top at 105.5 ft is above the 3-ft trunk but inside the crown
  // (3 to 9 ft up, 15 times as wide); its records hold ground depths.
  for (const bool player : {false, true}) {
    SCOPED_TRACE(player);
    std::strcpy(tree.props->soundEffectWavName, "IAMATREE");
    CVehicle& truck = addTruck(0, CVector(1000, 103, 1011), 100.0f);
    truck.simData->wvel = CVector(0, 0, 20);
    for (simDataScrape& record : truck.ownContacts) record.height = -5.0f;
    gPlayerVehicle = player ? &truck : nullptr;
    ImpactSoundRecorder sounds;
    collide(truck, &tree, 2, 100.0f);
    EXPECT_EQ(gCollideSeparated, 0);
    if (player) {
      // The tree's foliage sound, loud enough to be heard (0.3 is the least
      // that the game's sounds play: "foliage2.wav" or "foliage3.wav").
      EXPECT_STREQ(tree.props->soundEffectWavName, "IAMFOLIAGE");
      ASSERT_GE(sounds.calls(), 1);
      EXPECT_EQ(sounds.object(), &tree);
      EXPECT_EQ(sounds.name(), "IAMFOLIAGE");
      EXPECT_GE(sounds.loudest(), 0.3f);
    } else {
      EXPECT_STREQ(tree.props->soundEffectWavName, "IAMATREE");
      EXPECT_EQ(sounds.calls(), 0);
    }
    // The trunk box is as it was, and the crown is no contact.
    EXPECT_EQ(tree.props->scrapePoints[3], CVector(-0.5f, 3, 0.5f));
    EXPECT_EQ(tree.props->scrapePoints[8], CVector(0.5f, 0, -0.5f));
    for (int i = 1; i <= 16; ++i) EXPECT_EQ(truck.ownContacts[i].height, -5.0f) << i;
  }
}

// ---------------------------------------------------------------- tyres

class WheelContact : public VehicleContact {
 protected:
  WheelContact() {
    crate = addCrate(CVector(1000, 100, 1000), CVector(-4, -2, -5), CVector(4, 2, 5), 10.0f);
    gSimOrient2 = CMatrix();
    gSimOrient3 = CMatrix();
  }
  CBox* crate;
};

TEST_F(WheelContact, ATyreStandingOnTheTopFaceIsLifted) {
  // The front right tyre rests 0.5 ft into the crate's top (y 102).
  CVehicle& truck = addTruck(0, CVector(1000, 103, 1000), 100.0f);
  tireStruct& t = truck.wheel(0);  // static (-2.5, -0.5, 4)
  gWheelSide = -1.0f;
  gWheelContactIndex = 13;
  gCollideMode = 2;
  collideWheelBox(&truck, crate, truck.faxle, t);
  // The edge point: 0.4 ft outward along the axle and a radius down.
  EXPECT_EQ(gTyrePoint, CVector(-2.9f, -1.5f, 4));
  EXPECT_FLOAT_EQ(t.compr, 0.5f);
  EXPECT_FLOAT_EQ(t.swingradius, std::sqrt(1.0f + 2.9f * 2.9f));
  EXPECT_EQ(t.surfnormal, CVector(0, 1, 0));
  EXPECT_EQ(t.on_gnd, -1);
  EXPECT_EQ(truck.ownContacts[13].height, kNoContactHeight);  // a tyre at rest sweeps nothing

  // A smaller lift than the one stored changes nothing; a lift of 0 or less
  // that is larger updates the lift but not the face.
  t.compr = 0.7f;
  collideWheelBox(&truck, crate, truck.faxle, t);
  EXPECT_FLOAT_EQ(t.compr, 0.7f);
  truck.wPos.y = 103.75f;
  t.last_ipos = truck.wPos + t.ipos;
  t.compr = -1.0f;
  t.on_gnd = 0;
  t.surfnormal = CVector(1, 0, 0);
  collideWheelBox(&truck, crate, truck.faxle, t);
  EXPECT_FLOAT_EQ(t.compr, -0.25f);
  EXPECT_EQ(t.on_gnd, 0);
  EXPECT_EQ(t.surfnormal, CVector(1, 0, 0));
}

TEST_F(WheelContact, ALevelFaceAboveTheTyreIsIgnored) {
  // Under the crate: the line of the ray down from the tyre meets the bottom
  // face behind it first.
  CVehicle& truck = addTruck(0, CVector(1000, 94, 1000), 100.0f);
  tireStruct& t = truck.wheel(1);
  t.static_bpos = CVector(2.5f, 1.5f, 3);
  t.ipos = t.bpos = t.static_bpos;
  t.last_ipos = truck.wPos + t.ipos;
  gWheelSide = 1.0f;
  collideWheelBox(&truck, crate, truck.faxle, t);
  EXPECT_EQ(t.compr, kNoContactHeight);
}

TEST_F(WheelContact, ATyreSweptIntoASideIsAnsweredAtItsEdge) {
  // The tyre centre moves 1.5 ft in +x this step, from 1 ft outside the
  // crate's left face to 0.5 ft inside it.
  for (const int mode : {2, 1}) {
    SCOPED_TRACE(mode);
    crate->wPos = CVector(1000, 100, 1000);
    CVehicle& truck = addTruck(0, CVector(996.5f, 101, 997), 100.0f);
    tireStruct& t = truck.wheel(2);
    t.ipos = t.bpos = CVector(0, -1, 3);
    t.last_ipos = CVector(995, 100, 1000);
    truck.simData->bvel = CVector(30, 0, 0);
    gWheelSide = -1.0f;
    gWheelContactIndex = 15;
    gCollideMode = mode;
    gCollideMass = 10.0f;
    collideWheelBox(&truck, crate, truck.raxle, t);
    // The face's normal lies along the truck's x axis: the full radius, on
    // the +x side of the tyre.
    EXPECT_EQ(gWheelSide, 1.0f);
    EXPECT_EQ(gTyrePoint, CVector(0.4f, 0, 3));
    const float depth = 1.0f - 0.1f;  // the point at x = -3.1 + 4 into the face at -4
    if (mode == 2) {
      EXPECT_NEAR(truck.ownContacts[15].height, depth, 1e-4f);
      EXPECT_EQ(truck.ownContacts[15].normal, CVector(-1, 0, 0));
      EXPECT_EQ(truck.ownScrapePoints[15], CVector(0.4f, 0, 3));
      EXPECT_EQ(crate->wPos, CVector(1000, 100, 1000));
    } else {
      const float j = 10.0f * 30.0f / kContactStep;
      expectNear(gCollideForceB, CVector(j, 0, 0), 1e-2f);
      expectNear(gCollideTorqueB, cross(CVector(-3.1f, 1, 0), CVector(j, 0, 0)), 1e-1f);
      expectNear(gCollideForceA, CVector(-j, 0, 0), 1e-2f);
      expectNear(gCollideTorqueA, cross(CVector(0.4f, 0, 3), CVector(-j, 0, 0)), 1e-1f);
      expectNear(crate->wPos, CVector(1000 + depth, 100, 1000), 1e-4f);
      EXPECT_EQ(truck.ownContacts[15].height, kNoContactHeight);
    }
  }
}

// ---------------------------------------------------------------- truck against truck

TEST_F(VehicleContact, ARayIntoAnotherTrucksBodyKeepsTheNearestHit) {
  CVehicle& a = addTruck(0, CVector(1000, 100, 990), 100.0f);
  CVehicle& b = addTruck(1, CVector(1000, 100, 1000), 100.0f);
  b.props->boundRadius = 5.0f;
  auto body = boxBody(CVector(-2, -1, -4), CVector(2, 1, 4));
  b.lowBodyPart = body.get();

  float t = 1.0f;
  CVector normal = kSentinel, point = kSentinel, offset = kSentinel;
  // 0.5 ft into the back of the body, travelling +z: the 5-ft segment meets
  // it at 0.9.
  const CVector inside(1000, 100, 996.5f);
  collideVehicleVehicleRay(&a, &b, inside, CVector(0, 0, 1), t, normal, point, offset);
  EXPECT_FLOAT_EQ(t, 0.9f);
  expectNear(normal, CVector(0, 0, -1), 1e-6f);
  expectNear(point, CVector(1000, 100, 996), 1e-4f);
  expectNear(offset, CVector(0, 0, -0.5f), 1e-4f);

  // The same fraction again is no nearer; nothing of a miss or of the truck
  // itself is written.
  normal = point = offset = kSentinel;
  collideVehicleVehicleRay(&a, &b, inside, CVector(0, 0, 1), t, normal, point, offset);
  collideVehicleVehicleRay(&a, &b, CVector(1010, 100, 996.5f), CVector(0, 0, 1), t, normal, point, offset);
  collideVehicleVehicleRay(&b, &b, inside, CVector(0, 0, 1), t, normal, point, offset);
  collideVehicleVehicleRay(&a, &b, inside, CVector(), t, normal, point, offset);
  EXPECT_FLOAT_EQ(t, 0.9f);
  EXPECT_EQ(normal, kSentinel);

  // Beyond 5 ft plus the reach on any axis the body is not tested, however
  // far it reaches.
  auto longBody = boxBody(CVector(-2, -1, -30), CVector(2, 1, 4));
  b.lowBodyPart = longBody.get();
  t = 1.0f;
  collideVehicleVehicleRay(&a, &b, CVector(998.5f, 100, 988.9f), CVector(1, 0, 0), t, normal, point, offset);
  EXPECT_FLOAT_EQ(t, 1.0f);
  collideVehicleVehicleRay(&a, &b, CVector(998.5f, 100, 990.1f), CVector(1, 0, 0), t, normal, point, offset);
  EXPECT_FLOAT_EQ(t, 0.9f);
}

}  // namespace
