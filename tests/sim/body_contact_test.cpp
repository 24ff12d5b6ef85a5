// The truck's body against the ground and obstacles: the contact list with
// its damage and roll-over sound, the contact pass that pushes the body out
// of the ground and out of complex collision objects, the winch coupling,
// the stuck recovery and the helicopter lift.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "foundation/system/text_format.h"
#include "world/course.h"
#include "render/model_3d.h"
#include "render/simple_model.h"
#include "world/angle_helpers.h"
#include "sim/body_contact.h"
#include "sim/ground_contact.h"
#include "sim/ground_pass.h"
#include "sim/impact_sound_recorder.h"
#include "sim/sim_test_support.h"
#include "sim/truck_damage.h"
#include "sim/vehicle.h"
#include "sound/sfx.h"
#include "support/math_expect.h"

namespace {

constexpr float kBodyStep = 0.02f;

class BodyContact : public SimScene {
 protected:
  BodyContact() {
    gSituation.vehicleCount = 1;
    truck().setDefaults();
    truck().wPos = CVector(500, kFlatHeight + 10.0f, 500);
    truck().wOrient = CVector();
    truck().orientation = CMatrix();
    truck().isDynamic = 1;
    truck().mass = truck().totalWeight() / 32.174f;
    for (simDataScrape& r : truck().ownContacts) r.height = kNoContactHeight;
    listOnly({&truck()});
    gSimList.dt = kBodyStep;
    gSimOrient = truck().orientation;
  }
  ~BodyContact() override { CCourse::clear(); }
  static CVehicle& truck() { return gSituation.vehicles[0]; }
  static simDataStruct& data() { return *truck().simData; }
  static simDataScrape& record(int i) { return truck().ownContacts[i]; }
};

TEST_F(BodyContact, PointsWithinAQuarterFootAreListedAndHullPointsReportDamage) {
  struct Case {
    const char* why;
    int point;
    float depth;
    int32_t bodyContacts;
    int32_t vcr;
    int listed;
    int zoneLevel;
  };
  const Case cases[] = {
      {"a hull point at -0.2", 3, -0.2f, 1, 0, 1, 1},
      {"a hull point at -0.3", 3, -0.3f, 1, 0, 0, 0},
      {"a hull point at exactly -0.25", 3, -0.25f, 1, 0, 1, 1},
      {"a hull point while the replay viewer runs", 3, 0.1f, 1, 1, 1, 0},
      {"no body contact in the pass: nothing listed", 3, 0.5f, 0, 0, 0, 0},
      {"a wheel probe is listed but damages nothing", 14, 0.0f, 1, 0, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    for (simDataScrape& r : truck().ownContacts) r.height = kNoContactHeight;
    record(c.point).height = c.depth;
    data().groundContacts = c.bodyContacts;
    gVcrActive = c.vcr;
    truck().damageCode = 0;
    truck().lastImpact = 60000.0f;  // the previous step's strength: level 1
    truck().groundContact();
    EXPECT_EQ(gSimContactCount, c.listed);
    if (c.listed) {
      EXPECT_EQ(gSimContactIndex[0], c.point);
    }
    if (c.point <= 12) {
      EXPECT_EQ(getZoneDamage(truck().damageCode, c.point), c.zoneLevel);
    }
    EXPECT_EQ(truck().damageCode & ~(3u << (2 * (c.point - 1))), 0u) << "no other zone";
    EXPECT_FLOAT_EQ(truck().lastImpact, gSimContactForce.vector().length());
  }
}

TEST_F(BodyContact, FiveListedContactsAreSolvedByTheFourPointSolver) {
  // The truck rests on its hull over flat ground.
  truck().wPos = CVector(500, kFlatHeight, 500);
  data().bvel = CVector(0, -2, 3);
  const int first[] = {1, 2, 5, 11};
  auto solve = [&](bool fifth) {
    for (simDataScrape& r : truck().ownContacts) r.height = kNoContactHeight;
    for (int i : first) {
      record(i).height = 0.1f;
      record(i).normal = CVector(0, 1, 0);
    }
    if (fifth) record(12).height = 0.1f;
    data().groundContacts = 1;
    gSimForce = CVector(0, -truck().totalWeight(), 0);
    truck().groundContact();
    return gSimContactForce.vector();
  };
  const CVector withFour = solve(false);
  EXPECT_EQ(gSimContactCount, 4);
  const CVector withFive = solve(true);
  EXPECT_EQ(gSimContactCount, 5);
  EXPECT_EQ(withFive, withFour) << "the fifth point does not take part";
  EXPECT_GT(withFour.y, 0.0f);
}

TEST_F(BodyContact, ARoofCornerScrapingFastOnThePlayersTruckPlaysTheRollingSound) {
  struct Case {
    const char* why;
    int point;
    float speed;
    bool player;
    bool sound;
  };
  const Case cases[] = {
      {"roof corner 6 at 20 ft/s", 6, 20.0f, true, true},
      {"roof corner 8 at 20 ft/s", 8, 20.0f, true, true},
      {"roof corner at 10 ft/s", 6, 10.0f, true, false},
      {"a bottom corner at 20 ft/s", 1, 20.0f, true, false},
      {"another player's truck", 6, 20.0f, false, false},
  };
  // The truck's impact sound under the rolling name at full strength (the
  // game's sounds play "roll2.wav" for it).
  copyText(truck().props->soundEffectWavName, sizeof truck().props->soundEffectWavName, "truck.wav");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    ImpactSoundRecorder sounds;
    gPlayerVehicle = c.player ? &truck() : nullptr;
    for (simDataScrape& r : truck().ownContacts) r.height = kNoContactHeight;
    record(c.point).height = 0.0f;
    data().groundContacts = 1;
    data().wvel = CVector(0, 0, c.speed);
    truck().groundContact();
    ASSERT_EQ(sounds.calls(), c.sound ? 1 : 0);
    if (c.sound) {
      EXPECT_EQ(sounds.object(), &truck());
      EXPECT_EQ(sounds.name(), "IAMROLLING");
      EXPECT_EQ(sounds.strength(), 1.0f);
    }
    EXPECT_STREQ(truck().props->soundEffectWavName, "truck.wav") << "the name is put back";
  }
}

TEST_F(BodyContact, TheContactPassPushesTheBodyOutOfTheGroundBeyondAQuarterFoot) {
  // The bottom hull points (y 0) half a foot under the ground: the first
  // lifts the body by the quarter foot beyond the allowance, then every
  // point lies a quarter foot deep.
  truck().wPos = CVector(500, kFlatHeight - 0.5f, 500);
  truck().bodyContact();
  EXPECT_NEAR(truck().wPos.y, kFlatHeight - 0.25f, 1e-4f);
  EXPECT_EQ(data().groundContacts, 1);
  EXPECT_EQ(truck().bodyContactIndex[0], 1);
  for (int i : {1, 2, 11, 12}) {
    EXPECT_NEAR(record(i).height, 0.25f, 1e-4f) << i;
    EXPECT_EQ(record(i).normal, CVector(0, 1, 0));
  }
  // Above the ground only the stored wheel probes can push: by their depth
  // less a quarter of their normal's up part, along their normal.
  truck().wPos = CVector(500, kFlatHeight + 10.0f, 500);
  for (simDataScrape& r : truck().ownContacts) r.height = kNoContactHeight;
  record(14).height = 1.0f;
  record(14).normal = CVector(0.6f, 0.8f, 0.0f);
  record(15).height = 0.2f;  // within the allowance
  record(15).normal = CVector(0, 1, 0);
  truck().bodyContact();
  const float push = 1.0f - 0.25f * 0.8f;
  EXPECT_NEAR(truck().wPos.x, 500.0f + 0.6f * push, 1e-4f);
  EXPECT_NEAR(truck().wPos.y, kFlatHeight + 10.0f + 0.8f * push, 1e-4f);
  EXPECT_NEAR(record(14).height, 1.0f - push, 1e-4f);
  EXPECT_NEAR(record(15).height, 0.2f - 0.8f * push, 1e-4f);
  EXPECT_EQ(data().groundContacts, 1);
  EXPECT_EQ(truck().bodyContactIndex[0], 14);
  EXPECT_EQ(truck().bodyContactIndex[1], 0);
}

// The contact pass gives each hull point its depth under the water surface
// beside its depth in the ground: the wading drag judges the body's faces by
// it.
TEST_F(BodyContact, HullPointsTakeTheirDepthUnderTheWaterFromTheContactPass) {
  struct Case {
    const char* why;
    float water;
    float underSurface;  // of the bottom hull points, 1 ft above the ground
  };
  const Case cases[] = {
      {"wading: measured to the water surface 3 ft above the ground", kFlatHeight + 3.0f, 2.0f},
      {"dry: measured to the ground", 0.0f, -1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    setWaterLevel(c.water, true);
    truck().wPos = CVector(500, kFlatHeight + 1.0f, 500);
    for (simDataScrape& r : truck().ownContacts) r = simDataScrape{};
    truck().bodyContact();
    for (int i : {1, 2, 11, 12}) {
      EXPECT_NEAR(record(i).height, -1.0f, 1e-4f) << i;
      EXPECT_NEAR(record(i).surfaceDepth, c.underSurface, 1e-4f) << i;
    }
    EXPECT_EQ(data().groundContacts, 0);
  }
  setWaterLevel(0.0f, true);
}

// A wall 10 ft square across the z axis, facing -z.
std::unique_ptr<C3DModel> wallModel() {
  auto model = std::make_unique<C3DModel>();
  model->addPart("WALL");
  CSimpleModel& part = *model->parts[0];
  part.resize(4, 1, 2);
  SVertex* v = part.getVertexList(0);
  v[0] = {-5, -5, 0, 0, 0, -1, 0, 0};
  v[1] = {-5, 5, 0, 0, 0, -1, 0, 1};
  v[2] = {5, 5, 0, 0, 0, -1, 1, 1};
  v[3] = {5, -5, 0, 0, 0, -1, 1, 0};
  const uint16_t faces[6] = {0, 1, 2, 0, 2, 3};
  for (int i = 0; i < 6; ++i) part.faces[i] = faces[i];
  part.geometryChanged();
  model->computeBounds();
  return model;
}

TEST_F(BodyContact, APointInsideACollisionObjectBouncesTheBodyBackOut) {
  auto model = wallModel();
  auto* wall = addBox<CCollide>("CCollide", CVector(500, kFlatHeight + 10.0f, 507.5f), 8.0f);
  wall->props->model = model.get();
  wall->collisionType = 2;
  gSituation.buildCollisionGrid();

  // The front hull points (z 8) lie half a foot inside the wall.
  data().bvel = CVector(0, 0, 10);
  data().extForce = data().extTorque = CVector();
  gPlayerVehicle = &truck();
  startSfx("marker.wav");
  truck().bodyContact();
  // Pushed back 1.01 times the half foot; after that no other point is inside.
  EXPECT_NEAR(truck().wPos.z, 500.0f - 1.01f * 0.5f, 1e-3f);
  EXPECT_NEAR(truck().wPos.x, 500.0f, 1e-4f);
  // The velocity mirrored at the wall and quartered: 10 becomes -2.5.
  const float force = (-2.5f - 10.0f) / kBodyStep * truck().mass;
  EXPECT_NEAR(data().extForce.z, force, std::fabs(force) * 1e-4f);
  EXPECT_NEAR(data().extForce.x, 0.0f, 1e-2f);
  const CVector p = truck().ownScrapePoints[1];
  const CVector torque = cross(p, CVector(0, 0, force));
  EXPECT_NEAR(data().extTorque.x, torque.x, std::fabs(force) * 1e-3f);
  EXPECT_NEAR(data().extTorque.y, torque.y, std::fabs(force) * 1e-3f);
  EXPECT_EQ(data().bvel, CVector(0, 0, 10)) << "the force acts in the next step";
  // The player's truck moving faster than 3 mph hears the wall (its name is empty: no sound).
  EXPECT_STREQ(lastStartedSfx().name, "marker.wav");

  // Backing away (points behind the centre test backwards) finds nothing.
  SObstacleHit none;
  rayTestObjects(CVector(500, kFlatHeight + 10.0f, 510), CVector(500, kFlatHeight + 10.0f, 515), none);
  EXPECT_FALSE(none.hit());
  SObstacleHit hit;
  rayTestObjects(CVector(500, kFlatHeight + 10.0f, 505), CVector(500, kFlatHeight + 10.0f, 510), hit);
  ASSERT_TRUE(hit.hit());
  EXPECT_NEAR(hit.fraction, 0.5f, 1e-4f);
  EXPECT_EQ(hit.object, wall);
  EXPECT_NEAR(hit.normal.z, -1.0f, 1e-4f);
  EXPECT_NEAR(hit.point.z, 507.5f, 1e-3f);
}

// A deck 40 ft square lying flat, facing up.
std::unique_ptr<C3DModel> deckModel() {
  auto model = std::make_unique<C3DModel>();
  model->addPart("DECK");
  CSimpleModel& part = *model->parts[0];
  part.resize(4, 1, 2);
  SVertex* v = part.getVertexList(0);
  v[0] = {-20, 0, -20, 0, 1, 0, 0, 0};
  v[1] = {-20, 0, 20, 0, 1, 0, 0, 1};
  v[2] = {20, 0, 20, 0, 1, 0, 1, 1};
  v[3] = {20, 0, -20, 0, 1, 0, 1, 0};
  const uint16_t faces[6] = {0, 1, 2, 0, 2, 3};
  for (int i = 0; i < 6; ++i) part.faces[i] = faces[i];
  part.geometryChanged();
  model->computeBounds();
  return model;
}

// The hull meets the terrain alone in the contact pass: a collision object
// under it does not hold it up (its faces are met by the obstacle rays).
TEST_F(BodyContact, HullPointsMeetTheTerrainNotTheObjectsOnIt) {
  auto model = deckModel();
  auto* deck = addBox<CCollide>("CCollide", CVector(500, kFlatHeight + 2.0f, 500), 8.0f);
  deck->props->model = model.get();
  deck->collisionType = 2;
  gSituation.buildCollisionGrid();
  // The ground query with objects stands on the deck, the terrain's below it.
  const CVector under(500, kFlatHeight + 1.5f, 500);
  CVector normal;
  float height = 0.0f;
  gGround->groundHeightAndNormal(under, &normal, &height, 1);
  ASSERT_NEAR(height, kFlatHeight + 2.0f, 1e-3f);
  gGround->groundHeightAndNormal(under, &normal, &height, 0);
  ASSERT_NEAR(height, kFlatHeight, 1e-3f);

  // The bottom hull points half a foot inside the deck, 1.5 ft above the terrain.
  const CVector start(500, kFlatHeight + 1.5f, 500);
  truck().wPos = start;
  data().bvel = CVector();
  data().extForce = data().extTorque = CVector();
  truck().bodyContact();
  EXPECT_EQ(data().groundContacts, 0);
  EXPECT_EQ(truck().wPos, start) << "not lifted onto the deck";
  for (int i : {1, 2, 11, 12}) EXPECT_NEAR(record(i).height, -1.5f, 1e-4f) << i;
  EXPECT_EQ(data().extForce, CVector()) << "no obstacle ray meets a flat deck";
}

TEST_F(BodyContact, TheWinchCouplingFeedsTheWinchAndAddsNothingWhileItIsNotActive) {
  for (tireStruct& t : truck().wheels()) t.on_gnd = 1;
  data().bvel = CVector(1, 2, 3);
  gSimForce = CVector(10, -4000, 20);
  gSimGravityForce = CVector(300, -4000, -200);
  gSimTorque = {};
  applyWinchCoupling(truck());
  EXPECT_EQ(gWinch.wheelsDown, 1);
  EXPECT_EQ(gWinch.cable.velocity, CVector(1, 2, 3));
  // The forces reach the winch without their vertical parts; while the
  // winch is not hooked its cable's reset zeroes the force input.
  EXPECT_EQ(gWinch.cable.forceInput, CVector());
  EXPECT_EQ(gWinch.cable.gravityForce, CVector(300, 0, -200));
  EXPECT_EQ(gWinch.isActive(), 0);
  EXPECT_EQ(gSimForce, CVector(10, -4000, 20));
  EXPECT_EQ(gSimTorque.vector(), CVector());
  // Hooked, the anchor ahead and the truck rolling toward it: the cable is slack.
  gWinch.state = kWinchEngaged;
  gWinch.cable.direction = CVector(0, 0, 1);
  applyWinchCoupling(truck());
  EXPECT_EQ(gWinch.cable.forceInput, CVector(10, 0, 20));
  EXPECT_EQ(gWinch.isActive(), 0);
  EXPECT_EQ(gSimForce, CVector(10, -4000, 20));
  gWinch.state = kWinchIdle;
  // Only the situation's first vehicle has the winch.
  gSituation.vehicleCount = 2;
  gSituation.vehicles[1].setDefaults();
  gWinch.wheelsDown = 7;
  applyWinchCoupling(gSituation.vehicles[1]);
  EXPECT_EQ(gWinch.wheelsDown, 7);
}

class StuckRecovery : public BodyContact {
 protected:
  StuckRecovery() {
    // Course point 1: a straight whose end lies 100 ft along +x and +z.
    courseStruct& c = CCourse::courses[0];
    c.c1Count = 2;
    c.course_direction = 0;
    c.records[1] = course{};
    c.records[1].ctype = kStraightRecord;
    c.records[1].cstart = CVector(0, 0, 0);
    c.records[1].cend = CVector(600, 0, 600);
    // Point 2: an arc about (500, 0, 700) of radius 100 ending at a heading of pi/2.
    c.records[2] = course{};
    c.records[2].ctype = kArcRecord;
    c.records[2].cstart = CVector(500, 0, 700);
    c.records[2].cend = CVector(0.0f, kPi / 2.0f, 100.0f);
    truck().ap.courseToFollow = 0;
    CCourse::selectForVehicle(&truck());
    raceStartTime = 1.0f;
    onItsRoof();
  }
  static void onItsRoof() {
    truck().control = 1;
    truck().ap.cnumber = 1;
    truck().wPos = CVector(500, kFlatHeight + 5.0f, 500);
    truck().wOrient = CVector(0.1f, 1.0f, kPi);
    truck().orientation.setAngles(truck().wOrient);
    truck().heliTimer = 0.0f;
    data().wvel = data().bvel = CVector();
    data().rates = CVector(0.01f, 0.0f, 0.0f);
    for (tireStruct& t : truck().wheels()) t.on_gnd = 0;
    gSimContactCount = 3;
  }
};

TEST_F(StuckRecovery, AStoppedTruckOnItsRoofIsPutUprightHigherFacingItsCoursePoint) {
  struct Case {
    const char* why;
    int race;
    int cnumber;
    float heading;
    int reversed = 0;
  };
  const Case cases[] = {
      {"circuit, a straight: its end", 2, 1, kPi / 4.0f},
      {"rally, an arc: its end on the circle", 3, 2, std::atan2(100.0f, 200.0f)},
      {"king of the hill keeps the heading", 4, 1, 1.0f},
      {"bomb tag keeps the heading", 5, 1, 1.0f},
      // A reversed course is run from each point's end to its start: the
      // truck faces the way it races, not back along the course.
      {"reversed course, a straight: its start", 2, 1, 1.25f * kPi, 1},
      {"reversed course, an arc: its start angle on the circle", 2, 2, 0.0f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    onItsRoof();
    raceType = c.race;
    CCourse::courses[0].course_direction = c.reversed;
    CCourse::selectForVehicle(&truck());
    truck().ap.cnumber = c.cnumber;
    stuckRecovery(truck());
    EXPECT_EQ(truck().wOrient.x, 0.0f);
    EXPECT_EQ(truck().wOrient.z, 0.0f);
    EXPECT_NEAR(truck().wOrient.y, c.heading, 1e-5f);
    EXPECT_NEAR(truck().wPos.y, kFlatHeight + 15.0f, 1e-4f);
    EXPECT_EQ(data().rates, CVector());
    EXPECT_NEAR(truck().orientation.m[1][1], 1.0f, 1e-6f) << "upright";
    EXPECT_NEAR(truck().orientation.m[0][2], std::sin(c.heading), 1e-5f);
  }
}

TEST_F(StuckRecovery, OnlyAStoppedPlayerTruckRestingOnItsBodyAfterTheStartIsRecovered) {
  struct Case {
    const char* why;
    void (*change)();
  };
  const Case cases[] = {
      {"a computer driver's truck", [] { truck().control = 0; }},
      {"still moving", [] { data().wvel = CVector(0, 0.2f, 0); }},
      {"before the start", [] { raceStartTime = 0.0f; }},
      {"a tyre on the ground", [] { truck().raxle.ltire.on_gnd = 1; }},
      {"resting on nothing", [] { gSimContactCount = 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    onItsRoof();
    raceStartTime = 1.0f;
    c.change();
    stuckRecovery(truck());
    EXPECT_EQ(truck().wOrient.z, kPi);
    EXPECT_EQ(truck().wPos.y, kFlatHeight + 5.0f);
  }
}

TEST_F(StuckRecovery, ATruckThatStaysOnTheSpotASecondCountsAsStoppedWhateverItsSpeed) {
  // On its roof a truck rocks to and fro at about half a foot a second,
  // creeping a little, and never slows to the rest speed; a second within
  // 0.5 ft of one place is an average speed of at most the 0.5 ft/s the rest
  // check allows a body on several points: stopped. Steps of 0.02 s.
  struct Case {
    const char* why;
    float stepX;       // feet moved along x each step (alternating sign when rocking)
    bool rocking;
    int tyreAtStep;    // a tyre touches the ground at this step (-1 never)
    int recoveredAt;   // the step the truck is righted at, a second after the watch began (-1 not within 120 steps)
  };
  // The watch begins at the first step at the new place (step 1), or the
  // step after the tyre touched; the sum of the steps may land a step late.
  const Case cases[] = {
      {"rocking 0.01 ft each way", 0.01f, true, -1, 51},
      {"creeping 0.4 ft/s", 0.008f, false, -1, 51},
      {"creeping 0.6 ft/s", 0.012f, false, -1, -1},
      {"rocking, a tyre down at step 20: the second starts again", 0.01f, true, 20, 71},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    raceType = 2;
    onItsRoof();
    truck().stuckTime = 0.0f;
    int recoveredAt = -1;
    for (int step = 1; step <= 120 && recoveredAt < 0; ++step) {
      truck().wPos.x += c.rocking ? (step % 2 ? c.stepX : -c.stepX) : c.stepX;
      data().wvel = CVector(c.stepX / kBodyStep, 0, 0);
      truck().raxle.ltire.on_gnd = step == c.tyreAtStep ? 1 : 0;
      watchForStuck(truck(), kBodyStep);
      if (stuckRecovery(truck())) recoveredAt = step;
    }
    if (c.recoveredAt < 0) {
      EXPECT_EQ(recoveredAt, -1);
    } else {
      EXPECT_TRUE(recoveredAt == c.recoveredAt || recoveredAt == c.recoveredAt + 1) << recoveredAt;
      EXPECT_NEAR(truck().wPos.y, kFlatHeight + 15.0f, 1e-4f);
    }
  }
}

TEST_F(StuckRecovery, OneStepRightsTheTruckOnceEvenWhenTheRestCheckCallsAgain) {
  // At rest on its roof: the recovery of the step's start rights it and
  // stops it, and the rest check that follows must not lift it again.
  raceType = 2;
  onItsRoof();
  data().rates = CVector();
  gSimOrient = truck().orientation;
  truck().integratePosition(kBodyStep);
  EXPECT_NEAR(truck().wPos.y, kFlatHeight + 15.0f, 1e-4f) << "10 ft higher, not 20";
  EXPECT_EQ(truck().wOrient.z, 0.0f);
}

TEST_F(StuckRecovery, ATruckDroppedOnItsRoofIsRightedOnceItComesToRest) {
  raceType = 2;
  truck().wPos = CVector(500, kFlatHeight + 5.0f, 500);
  truck().wOrient = CVector(0.0f, 1.0f, kPi);
  truck().orientation.setAngles(truck().wOrient);
  data().rates = CVector();
  bool righted = false;
  float before = 0.0f;
  for (int i = 0; i < 2000 && !righted; ++i) {
    before = truck().wPos.y;
    truck().simulate(kBodyStep);
    righted = std::fabs(wrapAnglePi(truck().wOrient.z)) < 0.5f;
    groundContactPass();
  }
  ASSERT_TRUE(righted);
  EXPECT_GT(truck().wPos.y - before, 9.0f) << "10 ft higher";
  EXPECT_NEAR(truck().wOrient.y, std::atan2(600.0f - truck().wPos.x, 600.0f - truck().wPos.z), 0.01f);
}

TEST_F(BodyContact, AHelicopterLiftRunsFifteenSecondsAndEndsWhenItsTimePassesZero) {
  truck().heliTimer = 15.0f;
  truck().heliPos = CVector(2, 0, 4);  // drift over the ground, ft/s
  truck().heliTheta = truck().heliPhi = truck().heliPsi = 0.0f;
  truck().eng.rpm = 3000.0f;
  truck().ap.course_control = 0.7f;
  truck().wheel(0).work[0] = CVector(1, 2, 3);
  const float dt = 0.25f;
  int steps = 0;
  float highest = 0.0f;
  while (truck().heliTimer > 0.0f && steps < 100) {
    liftByHelicopter(truck(), dt);
    ++steps;
    highest = std::max(highest, truck().wPos.y - kFlatHeight);
    if (steps == 1) {
      EXPECT_EQ(truck().wheel(0).work[0], CVector()) << "the wheels' ground points cleared at 15 s";
      EXPECT_NEAR(truck().eng.rpm, 3000.0f + (800.0f - 3000.0f) * dt, 1e-3f);
      // The helicopter 5 s x 40 ft out toward the heading + 45 degrees, as
      // high above the ground as the truck plus that distance.
      const float d = 200.0f;
      EXPECT_NEAR(truck().heliViewPos.x, 500.0f + d * std::sin(kPi / 4.0f), 1e-2f);
      EXPECT_NEAR(truck().heliViewPos.z, 500.0f + d * std::cos(kPi / 4.0f), 1e-2f);
      EXPECT_NEAR(truck().heliViewPos.y, kFlatHeight + 10.0f + d, 1e-2f);
    }
    if (steps == 59) {
      EXPECT_GT(truck().heliTimer, 0.0f);
    }
  }
  EXPECT_EQ(steps, 60);
  EXPECT_EQ(truck().heliTimer, 0.0f);
  EXPECT_EQ(truck().ap.course_control, 0.0f);
  EXPECT_EQ(truck().heliPos.y, 0.0f);
  for (int i = 1; i <= 16; ++i) EXPECT_EQ(record(i).height, kNoContactHeight) << i;
  // The lift ran the last 10 s (40 steps below 10 s, one of them at 10 s itself
  // still the approach): 39 steps of drift, climbing until 4 s.
  EXPECT_NEAR(truck().wPos.x, 500.0f - 2.0f * dt * 39.0f, 1e-3f);
  EXPECT_NEAR(truck().wPos.z, 500.0f - 4.0f * dt * 39.0f, 1e-3f);
  EXPECT_NEAR(highest, 5.0f * dt * 23.0f, 1e-3f);

  // The motion step hands over to the lift while it runs.
  truck().heliTimer = 0.5f;
  truck().wPos = CVector(500, kFlatHeight + 3.0f, 500);
  truck().simulate(0.25f);
  truck().simulate(0.25f);
  EXPECT_EQ(truck().heliTimer, 0.0f);
  truck().simulate(0.25f);
  EXPECT_EQ(truck().heliTimer, 0.0f);
}

}  // namespace
