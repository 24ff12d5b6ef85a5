// Fixtures of the collision tests: collision boxes with their corners in the
// box order of the ray test, trucks with a body box, tyres and weights, and
// body models for the truck-against-truck test.
#pragma once

#include "truck_fixture.h"
#include "world/box.h"
#include "world/situation.h"
#include "world/world_test_support.h"

// A world object with the box lo..hi (its own axes) as corners, size and
// reach. A positive mass makes it dynamic with a simulation record of its
// own; otherwise it is static on the shared idle record.
inline CBox* addCrate(const CVector& position, const CVector& lo, const CVector& hi, float mass) {
  CBox* box = addBox<CCollide>("CCollide", position, reachOf(lo, hi));
  box->mass = mass;
  box->isDynamic = mass > 0.0f ? 1 : 0;
  box->props->size = hi - lo;
  setBoxCorners(box->props->scrapePoints, lo, hi);
  box->orientation.setAngles(box->wOrient);
  if (mass > 0.0f) box->simData = gBoxProperties.allocSimData(0);
  return box;
}

// The standard truck (truck_fixture.h) in a vehicle slot of the situation,
// its race, course and control state cleared.
inline CVehicle& addTruck(int slot, const CVector& position, float massSlugs) {
  CVehicle& v = gSituation.vehicles[slot];
  // The vehicle copy takes only the box part: the rest is set here.
  v = CVehicle();
  if (gSituation.vehicleCount <= slot) gSituation.vehicleCount = slot + 1;
  v.ownProps.soundEffectWavName[0] = 0;
  v.faxle = v.raxle = axleStruct();
  v.fuel = fuelStruct();
  v.resetRaceState();
  v.setCourseLevel(0);
  v.aiAccel = v.aiDecel = 0.0f;
  v.heliTimer = 0.0f;
  v.control = 0;
  v.lowBodyPart = nullptr;
  setUpTruck(v, position, massSlugs);
  return v;
}
