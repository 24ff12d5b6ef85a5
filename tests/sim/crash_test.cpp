// Crash detection (which pairs of the sim list are recorded, in which rows)
// and crash response (objects on objects, the modes of a vehicle against an
// object by mass, vehicle against vehicle), and whole frames of boxes that
// land on each other and of a box pushed by a moving truck.
#include "sim/crash.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "collide_test_support.h"
#include "sim/sim_work.h"
#include "impact_sound_recorder.h"
#include "sim_test_support.h"
#include "sound/sfx.h"
#include "support/math_expect.h"

namespace {

using ::testing::ExitedWithCode;

constexpr float kCrashStep = 0.05f;

// The crash array's rows of the first `count` entries that are not empty.
std::map<int, std::vector<int>> crashRows(int count) {
  std::map<int, std::vector<int>> rows;
  for (int i = 0; i < count; ++i)
    for (int j = 0; j < kCrashRowSize && gCrashArray[i][j] != 0; ++j) rows[i].push_back(gCrashArray[i][j]);
  return rows;
}

bool crashArrayEmpty() {
  for (const auto& row : gCrashArray)
    for (uint16_t entry : row)
      if (entry != 0) return false;
  return true;
}

class Crashes : public SimScene {
 protected:
  Crashes() {
    std::memset(gCrashArray, 0, sizeof gCrashArray);
    gSimList.dt = kCrashStep;
  }
  ~Crashes() override {
    std::memset(gCrashArray, 0, sizeof gCrashArray);
    gNetGame.vehicleCollisions = 1;
  }
  static void list(std::initializer_list<CBox*> objects) { listOnly(objects); }
};

// ---------------------------------------------------------------- detection

struct SItem {
  char kind;  // 'd' dynamic box, 's' static box, 'v' vehicle, 'h' vehicle under the helicopter, 'g' the ghost
  CVector at;
  float reach;
};

void buildList(const std::vector<SItem>& items) {
  CleanSituation::clear();
  gSimList.count = 0;
  int vehicles = 0;
  for (const SItem& item : items) {
    CBox* object;
    if (item.kind == 'd' || item.kind == 's') {
      object = addCrate(item.at, CVector(-0.5f, -0.5f, -0.5f), CVector(0.5f, 0.5f, 0.5f), item.kind == 'd' ? 1.0f : 0.0f);
    } else {
      CVehicle& v = addTruck(vehicles++, item.at, 100.0f);
      v.heliTimer = item.kind == 'h' ? 2.5f : 0.0f;
      v.control = item.kind == 'g' ? 3 : 1;
      object = &v;
    }
    object->props->boundRadius = item.reach;
    gSimList.entries[gSimList.count++] = {item.kind == 'd' || item.kind == 's' ? kSimKindObject : kSimKindVehicle,
                                          object};
  }
}

TEST_F(Crashes, DetectionRecordsEachOverlappingPairOnceInTheFirstRowThatMayHoldIt) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const CVector far1(100, 100, 100), far2(300, 100, 100), far3(500, 100, 100), far4(700, 100, 100);
  const CVector at(1000, 100, 1000);
  struct Case {
    const char* what;
    std::vector<SItem> items;
    std::map<int, std::vector<int>> rows;
  };
  const Case cases[] = {
      {"spheres that only touch", {{'d', at, 1}, {'d', at + CVector(2, 0, 0), 1}}, {}},
      {"spheres just overlapping", {{'d', at, 1}, {'d', at + CVector(1.999f, 0, 0), 1}}, {{0, {1}}}},
      {"partner 0 is stored as 999", {{'s', at, 1}, {'d', at, 1}}, {{1, {999}}}},
      {"a dynamic object finds a static one before it",
       {{'d', far1, 1}, {'d', far2, 1}, {'s', far3, 1}, {'s', at, 1}, {'d', far4, 1}, {'s', far1 + CVector(0, 50, 0), 1},
        {'s', far2 + CVector(0, 50, 0), 1}, {'d', at + CVector(0.5f, 0, 0), 1}},
       {{7, {3}}}},
      {"two vehicles", {{'d', far1, 1}, {'d', far2, 1}, {'v', at, 8}, {'d', far3, 1}, {'d', far4, 1}, {'v', at + CVector(10, 0, 0), 8}},
       {{2, {5}}}},
      {"a vehicle under the helicopter", {{'v', at, 8}, {'h', at, 8}}, {}},
      {"the hot-lap ghost", {{'g', at, 8}, {'v', at, 8}, {'d', at, 1}}, {{1, {2}}}},
      {"two static objects", {{'s', at, 1}, {'s', at, 1}}, {}},
      {"a vehicle and a static object either way", {{'v', at, 8}, {'s', at, 1}, {'v', at + CVector(0, 0, 8.5f), 8}},
       {{0, {1, 2}}, {2, {1}}}},
      {"across the world's edge", {{'d', CVector(8191, 100, 50), 1.5f}, {'d', CVector(1, 100, 50), 1.5f}}, {{0, {1}}}},
      {"three at one place, in index order", {{'d', at, 1}, {'d', at, 1}, {'d', at, 1}}, {{0, {1, 2}}, {1, {2}}}},
      {"a place or reach that is not a number",
       {{'d', at, 1}, {'d', CVector(nan, 100, 1000), 1}, {'d', at, nan}, {'d', at + CVector(0.5f, 0, 0), 1}},
       {{0, {3}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    buildList(c.items);
    detectCrashes();
    EXPECT_EQ(crashRows(gSimList.count), c.rows);
    gSimList.dt = 0.0f;  // empties the array without answering
    resolveCrashes();
    gSimList.dt = kCrashStep;
    EXPECT_TRUE(crashArrayEmpty());
  }
}

TEST_F(Crashes, AHundredEntriesOfTenVehiclesAndTreeBoxesArePaired) {
  // Ten vehicles and 90 static boxes, all at one place: each vehicle's row
  // holds every entry after it and the boxes before it.
  gSimList.count = 0;
  const CVector at(1000, 100, 1000);
  for (int v = 0; v < 10; ++v) {
    CVehicle& truck = addTruck(v, at, 100.0f);
    gSimList.entries[gSimList.count++] = {kSimKindVehicle, &truck};
  }
  for (int i = 0; i < 90; ++i) {
    CBox* box = addCrate(at, CVector(-0.5f, -0.5f, -0.5f), CVector(0.5f, 0.5f, 0.5f), 0.0f);
    gSimList.entries[gSimList.count++] = {kSimKindObject, box};
  }
  ASSERT_EQ(gSimList.count, 100);
  detectCrashes();
  const auto rows = crashRows(100);
  ASSERT_EQ(rows.size(), 10u);
  for (int v = 0; v < 10; ++v) {
    SCOPED_TRACE(v);
    const std::vector<int>& row = rows.at(v);
    ASSERT_EQ(row.size(), size_t(100 - 1 - v));
    EXPECT_EQ(row.front(), v + 1);
    EXPECT_EQ(row.back(), 99);
  }
  resolveCrashes();
  EXPECT_TRUE(crashArrayEmpty());

  // A hundred dynamic boxes: 100 x 99 / 2 pairs, every row in use, and the
  // first row ends in its last place.
  CleanSituation::clear();
  gSimList.count = 0;
  for (int i = 0; i < 100; ++i) {
    CBox* box = addCrate(at, CVector(-0.5f, -0.5f, -0.5f), CVector(0.5f, 0.5f, 0.5f), 1.0f);
    gSimList.entries[gSimList.count++] = {kSimKindObject, box};
  }
  detectCrashes();
  size_t pairs = 0;
  for (const auto& row : crashRows(100)) pairs += row.second.size();
  EXPECT_EQ(pairs, size_t(100 * 99 / 2));
  EXPECT_EQ(gCrashArray[0][98], 99);
  EXPECT_EQ(gCrashArray[0][99], 0);
  resolveCrashes();
  EXPECT_TRUE(crashArrayEmpty());
}

TEST_F(Crashes, MoreThanAHundredEntriesAreFatal) {
  // 101 boxes far apart (no pair at all), and a full sim list of 138: the
  // count is refused before any pair is looked for. A hundred run normally
  // (above).
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const int count : {101, kMaxSimObjects}) {
    SCOPED_TRACE(count);
    CleanSituation::clear();
    gSimList.count = 0;
    for (int i = 0; i < count; ++i) {
      CBox* box = addCrate(CVector(100.0f + 20.0f * float(i), 100, 1000), CVector(-0.5f, -0.5f, -0.5f),
                           CVector(0.5f, 0.5f, 0.5f), 0.0f);
      gSimList.entries[gSimList.count++] = {kSimKindObject, box};
    }
    const std::string said = "Have too many objects to crash detect with : " + std::to_string(count);
    EXPECT_EXIT(detectCrashes(), ExitedWithCode(1), said);
  }
  gSimList.count = 0;
}

// ---------------------------------------------------------------- objects on objects

TEST_F(Crashes, AFallingObjectsCornersInsideAnotherBecomeContactRecords) {
  // A 1-ft box falling at 10 ft/s with its bottom 0.2 ft into the top of a
  // crate 2 ft high.
  struct Case {
    const char* what;
    float crateMass;
    float crateSpeed;  // down
    bool boxFirst;
    bool boxAnswers;
  };
  const Case cases[] = {
      {"onto a static crate, box first", 0.0f, 0.0f, true, true},
      {"onto a static crate, crate first", 0.0f, 0.0f, false, true},
      {"onto a resting crate, box first", 20.0f, 0.0f, true, true},
      {"onto a resting crate, crate first", 20.0f, 0.0f, false, true},
      {"onto a crate falling faster", 20.0f, 12.0f, true, false},
      {"onto a crate of no mass", -3.0f, 0.0f, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CleanSituation::clear();
    CBox* crate = addCrate(CVector(1000, 100, 1000), CVector(-2, -1, -2), CVector(2, 1, 2), c.crateMass);
    if (c.crateMass < 0.0f) {
      crate->isDynamic = 1;
      crate->simData = gBoxProperties.allocSimData(0);
    }
    crate->simData->wvel = CVector(0, -c.crateSpeed, 0);
    CBox* box = addCrate(CVector(1000.5f, 101.3f, 1000.3f), CVector(-0.5f, -0.5f, -0.5f), CVector(0.5f, 0.5f, 0.5f), 3.0f);
    box->simData->wvel = CVector(0, -10, 0);
    if (c.boxFirst) list({crate, box});
    else list({box, crate});
    crashResponse(1, 0);  // the partner first
    for (int j = 1; j <= 8; ++j) {
      SCOPED_TRACE(j);
      const simDataScrape& record = box->simData->contactPoints[j];
      const bool bottom = j == 1 || j == 2 || j == 7 || j == 8;
      if (c.boxAnswers && bottom) {
        EXPECT_NEAR(record.height, 0.2f, 1e-4f);
        EXPECT_EQ(record.normal, CVector(0, 1, 0));
      } else {
        EXPECT_EQ(record.height, kNoContactHeight);
      }
    }
    EXPECT_NEAR(box->simData->extForce.y, c.boxAnswers ? 0.04f : 0.0f, 1e-6f);
  }
}

TEST_F(Crashes, TheCrateFacesAreTakenInTheCratesOwnAxes) {
  // The crate turned a quarter turn about y: its faces are the same planes,
  // its up axis still world up.
  CBox* crate = addCrate(CVector(1000, 100, 1000), CVector(-2, -1, -3), CVector(2, 1, 3), 0.0f);
  crate->wOrient = CVector(0, kPi / 2, 0);
  crate->orientation.setAngles(crate->wOrient);
  CBox* box = addCrate(CVector(1002.2f, 101.3f, 1000.2f), CVector(-0.5f, -0.5f, -0.5f), CVector(0.5f, 0.5f, 0.5f), 3.0f);
  box->simData->wvel = CVector(0, -10, 0);
  list({crate, box});
  crashResponse(1, 0);
  // In the crate's axes the box lies 2.2 ft along its -z: inside (z -3..3),
  // though outside x -2..2 in world terms.
  for (int j : {1, 2, 7, 8}) {
    EXPECT_NEAR(box->simData->contactPoints[j].height, 0.2f, 1e-4f) << j;
    expectNear(box->simData->contactPoints[j].normal, CVector(0, 1, 0), 1e-6f);
  }
}

// ---------------------------------------------------------------- vehicle and object

TEST_F(Crashes, TheLighterObjectIsPushedAndTheHeavierOneIsGround) {
  struct Case {
    const char* what;
    float mass;
    bool dynamic, ownRecord;
    int modeVehicleFirst;
    float massVehicleFirst;
    int modeObjectFirst;
    float massObjectFirst;
  };
  // The truck weighs 100 slugs (its mass field says 80).
  const Case cases[] = {
      {"a barrel", 10.0f, true, true, 1, 10.0f, 1, 10.0f},
      {"a crate between the two", 90.0f, true, true, 1, 90.0f, 2, 80.0f},
      {"exactly as heavy as the truck's mass (object first)", 80.0f, true, true, 1, 80.0f, 2, 80.0f},
      {"a rock", 150.0f, true, true, 2, 100.0f, 2, 80.0f},
      {"a wall", 0.0f, false, false, 2, 100.0f, 2, 80.0f},
      {"a can", 0.5f, true, true, 1, 1.0f, 1, 1.0f},
      {"an object of negative mass", -5.0f, true, true, 1, 1.0f, 1, 1.0f},
      {"a light object that is not simulated", 10.0f, true, false, 2, 100.0f, 2, 80.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CleanSituation::clear();
    CVehicle& truck = addTruck(0, CVector(1000, 101, 1000), 100.0f);
    truck.mass = 80.0f;
    CBox* object = addCrate(CVector(1000, 101, 1100), CVector(-1, -1, -1), CVector(1, 1, 1), 0.0f);
    object->mass = c.mass;
    object->isDynamic = c.dynamic ? 1 : 0;
    if (c.ownRecord) object->simData = gBoxProperties.allocSimData(0);
    list({object, &truck});
    crashResponse(1, 0);
    EXPECT_EQ(gCollideMode, c.modeVehicleFirst);
    EXPECT_FLOAT_EQ(gCollideMass, c.massVehicleFirst);
    EXPECT_EQ(gCollideSeparated, 1);  // 100 ft apart: nothing else happens
    crashResponse(0, 1);
    EXPECT_EQ(gCollideMode, c.modeObjectFirst);
    EXPECT_FLOAT_EQ(gCollideMass, c.massObjectFirst);
  }
}

TEST_F(Crashes, ATreeBoxFacesTheTruckThatHitsIt) {
  CTreeCollisionBox tree(1);
  tree.wPos = CVector(1000, 100, 1000);
  tree.props->boundRadius = 1.0f;
  setBoxCorners(tree.props->scrapePoints, CVector(-0.5f, 0, -0.5f), CVector(0.5f, 3, 0.5f));
  CVehicle& east = addTruck(0, CVector(1100, 101, 1000), 100.0f);
  CVehicle& south = addTruck(1, CVector(1000, 101, 900), 100.0f);
  list({&east, &tree, &south});
  crashResponse(1, 0);  // from the truck east of it: the tree is west of the truck
  CMatrix facing;
  facing.setAngles(CVector(0, -kPi / 2, 0));
  expectNear(gSimOrient2, facing, 1e-5f);
  crashResponse(1, 2);  // from the truck south of it: north of the truck
  expectNear(gSimOrient2, CMatrix(), 1e-5f);
  EXPECT_EQ(tree.orientation, CMatrix());
}

TEST_F(Crashes, ATruckAndAnObjectAddTheForcesTheContactLeaves) {
  // The truck drives into a barrel at 20 ft/s, its front 1 ft in.
  CVehicle& truck = addTruck(0, CVector(1000, 101, 1013), 100.0f);
  truck.simData->wvel = truck.simData->bvel = CVector(0, 0, 20);
  truck.simData->extForce = CVector(1, 2, 3);
  CBox* barrel = addCrate(CVector(1000, 101, 1020), CVector(-4, -2, -2), CVector(4, 2, 2), 10.0f);
  list({&truck, barrel});
  detectCrashes();
  EXPECT_EQ(crashRows(2), (std::map<int, std::vector<int>>{{0, {1}}}));
  resolveCrashes();
  const float j = 10.0f * 20.0f / kCrashStep;
  expectNear(truck.simData->extForce, CVector(1, 2, 3 - j), 1e-2f);
  expectNear(barrel->simData->extForce, CVector(0, 0, j), 1e-2f);
  EXPECT_EQ(barrel->wPos, CVector(1000, 101, 1021));
  EXPECT_EQ(gCollideForceA, CVector());  // nothing is left for the next pair
  EXPECT_EQ(gCollideForceB, CVector());
  EXPECT_TRUE(crashArrayEmpty());
}

TEST_F(Crashes, AnAnswerThatLeavesEitherSideNotFiniteIsTakenBackForBoth) {
  // The truck drives into a barrel as above; a step of 1e-30 s makes the
  // answer's force 2e32 lbf, which overflows the one side whose force was
  // already the largest a float holds, and leaves the other side finite.
  struct Case {
    const char* which;
    bool barrelFull;
  };
  const Case cases[] = {{"the barrel's force overflows", true}, {"the truck's force overflows", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.which);
    CleanSituation::clear();
    CVehicle& truck = addTruck(0, CVector(1000, 101, 1013), 100.0f);
    truck.simData->wvel = truck.simData->bvel = CVector(0, 0, 20);
    CBox* barrel = addCrate(CVector(1000, 101, 1020), CVector(-4, -2, -2), CVector(4, 2, 2), 10.0f);
    const float most = std::numeric_limits<float>::max();
    const CVector truckForce(1, 2, c.barrelFull ? 3.0f : -most);
    const CVector barrelForce(0, 0, c.barrelFull ? most : 0.0f);
    truck.simData->extForce = truckForce;
    barrel->simData->extForce = barrelForce;
    list({&truck, barrel});
    gSimList.dt = 1e-30f;
    testing::internal::CaptureStderr();
    crashResponse(0, 1);
    const std::string said = testing::internal::GetCapturedStderr();
    gSimList.dt = kCrashStep;
    EXPECT_EQ(truck.simData->extForce, truckForce);
    EXPECT_EQ(barrel->simData->extForce, barrelForce);
    EXPECT_EQ(barrel->wPos, CVector(1000, 101, 1020)) << "not pushed out either";
    EXPECT_NE(said.find("was not finite: dropped"), std::string::npos) << said;
  }
}

// ---------------------------------------------------------------- vehicle and vehicle

class TruckCrash : public Crashes {
 protected:
  TruckCrash() {
    body = boxBody(CVector(-2, -1, -4), CVector(2, 1.5f, 4));
    slow = &addTruck(0, CVector(1000, 100, 1000), 100.0f);
    slow->props->boundRadius = 5.0f;
    slow->lowBodyPart = body.get();
    // The faster truck's front is 0.5 ft into the slower one's back.
    fast = &addTruck(1, CVector(1000, 100, 990.5f), 10.0f);
    fast->lowBodyPart = body.get();
    fast->simData->wvel = CVector(0, 0, 30);
    list({slow, fast});
  }
  std::unique_ptr<CSimpleModel> body;
  CVehicle* slow;
  CVehicle* fast;
};

TEST_F(TruckCrash, AHeadOnHitReversesTheApproachToSeventeenPerCent) {
  crashResponse(1, 0);
  // Closing at 30 ft/s along the normal: the target is 5.1 ft/s apart, a
  // change of 35.1 ft/s in one step for the faster truck's mass.
  const float force = 35.1f * 10.0f / kCrashStep;
  expectNear(fast->simData->extForce, CVector(0, 0, -force), 0.05f);
  expectNear(slow->simData->extForce, CVector(0, 0, force), 0.05f);
  EXPECT_EQ(fast->simData->extTorque, CVector());
  // Only the faster truck is moved out, 1.01 times its way in.
  expectNear(fast->wPos, CVector(1000, 100, 990.5f - 1.01f * 0.5f), 1e-4f);
  EXPECT_EQ(slow->wPos, CVector(1000, 100, 1000));
}

TEST_F(TruckCrash, TheForceIsCappedAndTheSlowerTruckKeepsItsDirection) {
  fast->mass = 1000.0f;  // 702000 lbf before the cap
  crashResponse(1, 0);
  expectNear(fast->simData->extForce, CVector(0, 0, -40000), 0.5f);
  EXPECT_EQ(slow->simData->extForce, CVector());  // it had no force: no direction to keep

  fast->wPos = CVector(1000, 100, 990.5f);
  fast->simData->extForce = CVector();
  slow->simData->extForce = CVector(100, 0, 0);
  crashResponse(1, 0);
  EXPECT_EQ(slow->simData->extForce, CVector(40000, 0, 0));
}

TEST_F(TruckCrash, OfTwoTrucksEquallyFastTheOneInTheRowIsMoved) {
  // Both standing: the row's truck (the slower one here) counts as the
  // faster, casts its points into the other and is moved; no force.
  fast->simData->wvel = CVector();
  slow->wPos = CVector(1000, 100, 1000);
  const CVector fastAt = fast->wPos;
  crashResponse(0, 1);  // fast's row
  EXPECT_NE(fast->wPos, fastAt);
  EXPECT_EQ(slow->wPos, CVector(1000, 100, 1000));
  EXPECT_EQ(fast->simData->extForce, CVector());
}

TEST_F(TruckCrash, NetworkGamesMayTurnVehicleCollisionsOff) {
  struct Case {
    int role, collisions;
    bool collide;
  };
  const Case cases[] = {{1, 0, false}, {2, 0, false}, {1, 1, true}, {0, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.role << " " << c.collisions);
    fast->wPos = CVector(1000, 100, 990.5f);
    fast->simData->extForce = slow->simData->extForce = CVector();
    gNetGame.role = c.role;
    gNetGame.vehicleCollisions = c.collisions;
    crashResponse(1, 0);
    EXPECT_EQ(fast->wPos != CVector(1000, 100, 990.5f), c.collide);
  }
  gNetGame.role = 0;
}

TEST_F(TruckCrash, ThePlayerHearsTheSlowerTruck) {
  std::strcpy(slow->props->soundEffectWavName, "crunch.wav");
  std::strcpy(fast->props->soundEffectWavName, "other.wav");
  ImpactSoundRecorder sounds;
  crashResponse(1, 0);
  EXPECT_EQ(sounds.calls(), 0);  // neither truck is the player's
  fast->wPos = CVector(1000, 100, 990.5f);
  gPlayerVehicle = fast;
  crashResponse(1, 0);
  ASSERT_EQ(sounds.calls(), 1);
  EXPECT_EQ(sounds.object(), slow);
  EXPECT_EQ(sounds.name(), "crunch.wav");
  EXPECT_GE(sounds.strength(), 1.0f);  // at full volume
}

TEST_F(TruckCrash, TrucksCollideAcrossTheWorldsEdge) {
  // The slower truck just short of the edge, the faster one just past it, 1 ft apart.
  slow->wPos.x = 8191.5f;
  fast->wPos.x = 0.5f;
  crashResponse(1, 0);
  expectNear(fast->wPos, CVector(0.5f, 100, 990.5f - 1.01f * 0.5f), 1e-3f);
  expectNear(slow->simData->extForce, CVector(0, 0, 35.1f * 10.0f / kCrashStep), 0.05f);
}

// ---------------------------------------------------------------- whole frames

class CrashFrames : public Crashes {
 protected:
  static constexpr int32_t kSixtieth = 65536 / 60;
  static float restSpeed(const CBox* box) { return box->simData->wvel.length(); }
};

TEST_F(CrashFrames, TwoBoxesDroppedOnEachOtherComeToRestStacked) {
  for (const bool upperFirst : {false, true}) {
    SCOPED_TRACE(upperFirst);
    CleanSituation::clear();
    CBox* lower = addCrate(CVector(4000, kFlatHeight + 0.5f, 4000), CVector(-1, -0.5f, -1), CVector(1, 0.5f, 1), 10.0f);
    CBox* upper = addCrate(CVector(4000.1f, kFlatHeight + 4.0f, 4000.2f), CVector(-0.5f, -0.5f, -0.5f),
                           CVector(0.5f, 0.5f, 0.5f), 3.0f);
    // Moving: a box at rest in the air would stay there.
    upper->simData->wvel = upper->simData->bvel = CVector(0, -3.0f, 0);
    if (upperFirst) list({upper, lower});
    else list({lower, upper});
    frames(300, kSixtieth);
    // The upper box rests on the lower one's top (101 ft) within the settle
    // allowance, the lower one on the ground.
    EXPECT_NEAR(upper->wPos.y, kFlatHeight + 1.5f, 0.3f);
    EXPECT_NEAR(lower->wPos.y, kFlatHeight + 0.5f, 0.3f);
    EXPECT_LT(restSpeed(upper), 0.1f);
    EXPECT_LT(restSpeed(lower), 0.1f);
    EXPECT_NEAR(upper->wPos.x, 4000.1f, 0.3f);
    EXPECT_NEAR(upper->wPos.z, 4000.2f, 0.3f);
    const CVector restedAt = upper->wPos;
    frames(60, kSixtieth);
    EXPECT_EQ(upper->wPos, restedAt);
  }
}

TEST_F(CrashFrames, ABoxPushedByAMovingTruckSlidesAway) {
  // A 5-slug box on the ground ahead of a 100-slug truck driving at 10 ft/s.
  CVehicle& truck = addTruck(0, CVector(4000, kFlatHeight + 1.5f, 4000), 100.0f);
  CBox* box = addCrate(CVector(4000, kFlatHeight + 1.0f, 4010), CVector(-2, -1, -1), CVector(2, 1, 1), 5.0f);
  list({&truck, box});
  float fastest = 0.0f;
  for (int f = 0; f < 60; ++f) {
    truck.simData->wvel = truck.simData->bvel = CVector(0, 0, 10);  // it drives on at 10 ft/s
    frames(1, kSixtieth);
    fastest = std::max(fastest, restSpeed(box));
    // The box stays ahead of the truck's front.
    EXPECT_GE(box->wPos.z - 1.0f, truck.wPos.z + 6.0f - 0.1f) << f;
  }
  truck.simData->wvel = truck.simData->bvel = CVector();
  frames(120, kSixtieth);
  EXPECT_GT(fastest, 5.0f);
  EXPECT_GT(box->wPos.z, 4000.0f + 12.5f + 6.0f + 1.0f);  // beyond where the truck's front stopped
  EXPECT_LT(restSpeed(box), 0.1f);
  EXPECT_NEAR(box->wPos.y, kFlatHeight + 1.0f, 0.3f);
  EXPECT_NEAR(box->wPos.x, 4000.0f, 0.5f);
}

}  // namespace
