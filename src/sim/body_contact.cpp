#include "sim/body_contact.h"

#include <algorithm>
#include <cmath>

#include "foundation/system/text_format.h"
#include "world/course.h"
#include "world/race_state.h"
#include "render/picking.h"
#include "render/model_3d.h"
#include "world/angle_helpers.h"
#include "sim/collide.h"
#include "sim/drive_train.h"
#include "sim/ground_contact.h"
#include "sim/ground_pass.h"
#include "world/sim_data.h"
#include "sim/sim_work.h"
#include "sim/simulation.h"
#include "sim/truck_damage.h"
#include "sim/tyres.h"
#include "sim/vehicle.h"
#include "sim/winch.h"
#include "sim/sim_hooks.h"
#include "world/box.h"
#include "world/ground.h"
#include "world/situation.h"

namespace {

constexpr float kRollingSpeed = 14.67f;   // ft/s (10 mph) a roof corner must scrape at for the sound
constexpr int kFirstRoofPoint = 5, kLastRoofPoint = 8;
constexpr float kObstacleRay = 5.0f;      // feet of the segment behind each test point
constexpr float kObstacleMargin = 5.0f;   // feet around an object's size that its model is tested in
constexpr float kPushOut = 1.01f;
constexpr float kBounce = 0.25f;          // what is left of the velocity after an obstacle hit
constexpr float kHitSoundScale = 0.01f;
constexpr int kObstaclePoints = 16;
constexpr float kNear = 1.0f / 3.0f, kFar = 2.0f / 3.0f;
constexpr float kHeliArrival = 10.0f;     // s: above it the helicopter flies in
constexpr float kHeliTurnWindow = 11.5f;  // s: at or below it the helicopter turns with the truck
constexpr float kHeliApproach = 40.0f;    // ft of approach per second left of the arrival
constexpr float kHeliClimb = 5.0f;        // ft/s
constexpr float kHeliDescent = 4.0f;      // s: the truck is let down from here on
constexpr float kQuarterTurn = 0.785398163f;
constexpr int kPlayerControl = 1;
constexpr int kKingOfTheHill = 4, kBombTag = 5;
constexpr float kRestSpeed = 0.1f;
// A truck that keeps within half a foot of one place for a second has come
// to rest: on average it moves no faster than the 0.5 ft/s the rest check
// allows a body on several contact points.
constexpr float kStuckWander = 0.5f;  // ft
constexpr float kStuckWatch = 1.0f;   // s

bool anyTyreOnGround(const CVehicle& v) {
  for (const tireStruct& t : v.wheels())
    if (t.on_gnd) return true;
  return false;
}

// Every record's depth and depth under the surface lowered by a world shift of the body.
void shiftRecords(simDataScrape* records, const CVector& shift) {
  for (int j = 1; j <= kContactRecords; ++j) {
    const float drop = dot(shift, records[j].normal);
    records[j].height -= drop;
    records[j].surfaceDepth -= drop;
  }
}

// The sixteen obstacle test points: the hull points and the points at a
// third and two thirds of the front and rear bottom edges.
void obstaclePoints(const CVector* scrape, CVector* points) {
  for (int i = 1; i <= kHullPoints; ++i) points[i - 1] = scrape[i];
  points[12] = scrape[1] + (scrape[2] - scrape[1]) * kNear;
  points[13] = scrape[1] + (scrape[2] - scrape[1]) * kFar;
  points[14] = scrape[11] + (scrape[12] - scrape[11]) * kNear;
  points[15] = scrape[11] + (scrape[12] - scrape[11]) * kFar;
}

void obstacleContact(CVehicle& v) {
  simDataStruct& s = *v.simData;
  const float dt = gSimList.dt;
  CVector points[kObstaclePoints];
  obstaclePoints(v.props->scrapePoints, points);
  CVector force, torque;
  int hits = 0;
  CCollide* lastObject = nullptr;
  for (const CVector& p : points) {
    if (p.z == 0.0f) continue;
    const CMatrix& m = v.orientation;
    const CVector end = v.wPos + m.multiply(p);
    const CVector along = m.multiply(CVector(0.0f, 0.0f, p.z > 0.0f ? kObstacleRay : -kObstacleRay));
    SObstacleHit hit;
    rayTestObjects(end - along, end, hit);
    if (!hit.hit()) continue;
    // Out of the object, and the velocity mirrored at its face and quartered.
    v.wPos += wrappedDifference(hit.point, end) * kPushOut;
    const CVector n = m.multiplyTransposed(hit.normal);
    const CVector before = s.bvel;
    const CVector after = (before - n * (2.0f * dot(n, before))) * kBounce;
    if (dt > 0.0f) {
      const CVector f = (after - before) / dt * v.mass;
      force += f;
      torque += cross(p, f);
    }
    ++hits;
    lastObject = hit.object;
  }
  if (hits == 0) return;
  s.extForce += force / float(hits);
  s.extTorque += torque / float(hits);
  playerHitSound(&v, lastObject, kHitSoundScale * s.extForce.length());
}

}  // namespace

// ---------------------------------------------------------------- the motion step

void CVehicle::groundContact() {
  gSimContactForce = {};
  gSimContactTorque = {};
  gSimContactCount = 0;
  simDataStruct& s = *simData;
  gSimPoints[0] = wPos;
  gSimBodyVel = s.bvel;
  gSimRates = s.rates;
  gSimInertia = {ixx, iyy, izz};
  gSimStopForce = 0.0f;
  bool roofScraping = false;
  if (s.groundContacts != 0) {
    for (int i = 1; i <= kContactRecords; ++i) {
      if (s.contactPoints[i].height < kTouchingHeight) continue;
      gSimContactIndex[gSimContactCount] = i;
      gSimPoints[gSimContactCount + 1] = props->scrapePoints[i];
      ++gSimContactCount;
      if (i <= kHullPoints) {
        if (!gVcrActive) applyTruckDamage(this, i, lastImpact);
        if (i >= kFirstRoofPoint && i <= kLastRoofPoint) roofScraping = true;
      } else {
        rollWheelFromGround(*this, i);
      }
    }
  }
  if (roofScraping && s.wvel.length() > kRollingSpeed && this == gPlayerVehicle) {
    // The roll-over sound: the object-hit sound under the rolling name.
    char name[sizeof props->soundEffectWavName];
    copyText(name, sizeof name, props->soundEffectWavName);
    copyText(props->soundEffectWavName, sizeof props->soundEffectWavName, "IAMROLLING");
    objectHitSound(this, 1.0f);
    copyText(props->soundEffectWavName, sizeof props->soundEffectWavName, name);
  }
  static void (*const kSolvers[])(CBox*) = {solveContact1, solveContact2, solveContact3, solveContact4};
  if (gSimContactCount > 0) kSolvers[std::min(int(gSimContactCount), 4) - 1](this);
  lastImpact = gSimContactForce.vector().length();
}

// ---------------------------------------------------------------- the contact pass

void CVehicle::bodyContact() {
  simDataStruct& s = *simData;
  simDataScrape* records = s.contactPoints;
  s.groundContacts = 0;
  for (int32_t& index : bodyContactIndex) index = 0;
  for (int i = 1; i <= kContactRecords; ++i) {
    gSimVecA = props->scrapePoints[i];
    gSimTmp = 0.0f;
    // The terrain alone: objects are met by the obstacle rays below.
    groundProbe(wPos, 0);
    const float d = gSimTmp;
    const CVector n = gSimVecB;
    const float k = d * n.y;
    simDataScrape& record = records[i];
    float push = 0.0f;
    CVector along;
    if (i <= kHullPoints && k > record.height) {
      record.height = k;
      record.normal = n;
      record.surfaceDepth = gSimImmersion;
      if (d > kContactAllowance) push = (d - kContactAllowance) * n.y;
      along = n;
    } else {
      if (record.height > kContactAllowance) push = record.height - kContactAllowance * record.normal.y;
      along = record.normal;
    }
    if (push > 0.0f && record.height > 0.0f) {
      const CVector shift = along * push;
      wPos += shift;
      shiftRecords(records, shift);
      if (s.groundContacts < int32_t(sizeof bodyContactIndex / sizeof bodyContactIndex[0]))
        bodyContactIndex[s.groundContacts] = i;
      ++s.groundContacts;
    }
  }
  obstacleContact(*this);
}

void rayTestObjects(const CVector& start, const CVector& end, SObstacleHit& best) {
  gSituation.findNearCollisionObjects(end);
  const CVector segment = end - start;
  if (!(segment.lengthSquared() > 0.0f) || !isFinite(segment)) return;
  for (int i = 0; i < gSituation.nearCollisionCount; ++i) {
    CCollide* object = gSituation.nearCollisionObjects[i];
    const propsStruct* props = object ? object->props : nullptr;
    if (!props || !props->model) continue;
    const CVector offset = wrappedDifference(end, object->wPos);
    const float reach = props->boundRadius + kObstacleMargin;
    if (std::fabs(offset.x) > reach || std::fabs(offset.y) > reach || std::fabs(offset.z) > reach) continue;
    const CMatrix& m = object->orientation;
    SRayHit hit{};
    const CVector origin = m.multiplyTransposed(offset - segment);
    const float t = props->model->rayIntersect(origin, m.multiplyTransposed(segment), 0.0f, &hit, 1.0f);
    if (!(t >= 0.0f) || t > 1.0f || t >= best.fraction) continue;
    best.fraction = t;
    best.object = object;
    best.normal = m.multiply(CVector(hit.normal[0], hit.normal[1], hit.normal[2]));
    best.point = start + segment * t;
  }
}

// ---------------------------------------------------------------- the winch

void applyWinchCoupling(CVehicle& vehicle) {
  if (gSituation.vehicleCount < 1 || &vehicle != &gSituation.vehicles[0]) return;
  bool allDown = true;
  for (const tireStruct& t : vehicle.wheels()) allDown = allDown && t.on_gnd != 0;
  gWinch.setWheelsDown(allDown ? 1 : 0);
  gWinch.setBodyVelocity(vehicle.simData->bvel);
  gWinch.setForceInput(gSimForce);
  gWinch.setGravityForce(gSimGravityForce);
  gWinch.stepCable();
  if (!gWinch.isActive()) return;
  gSimForce += gWinch.getCableForce();
  gSimTorque.add(gWinch.getCableTorque());
}

// ---------------------------------------------------------------- recovery

CVector coursePointTarget(const CVehicle& vehicle) {
  const courseStruct& c = CCourse::current();
  const int last = std::clamp(int(c.c1Count), 0, kMaxCourseRecords - 1);
  if (last < 1) return vehicle.wPos;
  const course& record = c.records[std::clamp(int(vehicle.ap.cnumber), 1, last)];
  const bool reversed = c.course_direction != 0;
  if (record.ctype == kArcRecord) {
    const float angle = reversed ? record.cend.x : record.cend.y;
    return record.cstart + CVector(std::sin(angle), 0.0f, std::cos(angle)) * record.cend.z;
  }
  return reversed ? record.cstart : record.cend;
}

void watchForStuck(CVehicle& vehicle, float dt) {
  const bool lying = vehicle.control == kPlayerControl && isRaceStarted() && !anyTyreOnGround(vehicle);
  if (!lying || !(wrappedDifference(vehicle.wPos, vehicle.stuckAnchor).length() <= kStuckWander)) {
    vehicle.stuckAnchor = vehicle.wPos;
    vehicle.stuckTime = 0.0f;
    return;
  }
  vehicle.stuckTime += dt;
}

bool stuckRecovery(CVehicle& vehicle) {
  simDataStruct& s = *vehicle.simData;
  const bool stopped = s.wvel.length() <= kRestSpeed || vehicle.stuckTime >= kStuckWatch;
  if (vehicle.control != kPlayerControl || !stopped || !isRaceStarted()) return false;
  if (gSimContactCount < 1 || anyTyreOnGround(vehicle)) return false;
  vehicle.heliTimer = 0.0f;
  s.bvel = s.wvel = s.rates = CVector();
  vehicle.wOrient.x = vehicle.wOrient.z = 0.0f;
  vehicle.wPos.y += kRecoveryLift;
  if (raceType != kKingOfTheHill && raceType != kBombTag) {
    const CVector d = wrappedDifference(coursePointTarget(vehicle), vehicle.wPos);
    if (d.x != 0.0f || d.z != 0.0f) vehicle.wOrient.y = wrapAngle2Pi(atan2Safe(d.x, d.z));
  }
  gSimOrient.setAngles(vehicle.wOrient);
  vehicle.orientation = gSimOrient;
  vehicle.stuckAnchor = vehicle.wPos;
  vehicle.stuckTime = 0.0f;
  return true;
}

void liftByHelicopter(CVehicle& v, float dt) {
  v.eng.rpm += (kIdleRpm - v.eng.rpm) * dt;
  if (v.heliTimer == kHeliLiftTime) {
    for (int w = 0; w < 4; ++w) {
      v.wheel(w).work[0] = CVector();
      v.wheelRecords[w].display[0] = v.wheelRecords[w].display[1] = CVector();
    }
  }
  const float ownTerrain = terrainHeightAt(v.wPos.z, v.wPos.x);
  if (v.heliTimer >= kHeliArrival) {
    // The helicopter flies in from beside the truck.
    const float distance = (v.heliTimer - kHeliArrival) * kHeliApproach;
    const float bearing = v.wOrient.y + kQuarterTurn;
    const CVector offset(std::sin(bearing) * distance, 0.0f, std::cos(bearing) * distance);
    const CVector at = v.wPos + offset;
    v.heliViewPos = CVector(at.x, terrainHeightAt(at.z, at.x) + (v.wPos.y - ownTerrain) + distance, at.z);
    if (v.heliTimer <= kHeliTurnWindow)
      v.heliViewHeading += 2.0f * wrapAnglePi(v.wOrient.y - v.heliViewHeading) * dt;
    else
      v.heliViewHeading = atan2Safe(-offset.x, -offset.z);
  } else {
    // The lift: the truck turns and drifts as the lift values say, rising
    // and, from 4 s before the end, coming down again.
    v.wOrient -= CVector(v.heliTheta, v.heliPhi, v.heliPsi) * dt;
    v.wPos.x -= v.heliPos.x * dt;
    v.wPos.z -= v.heliPos.z * dt;
    v.heliPos.y += (v.heliTimer > kHeliDescent ? kHeliClimb : -kHeliClimb) * dt;
    v.wPos.y = terrainHeightAt(v.wPos.z, v.wPos.x) + v.heliPos.y;
    v.wOrient = CVector(wrapAnglePi(v.wOrient.x), wrapAngle2Pi(v.wOrient.y), wrapAnglePi(v.wOrient.z));
    gSimOrient.setAngles(v.wOrient);
    v.orientation = gSimOrient;
    v.heliViewPos = v.wPos;
    v.heliViewHeading = v.wOrient.y;
  }
  v.heliTimer -= dt;
  if (v.heliTimer <= 0.0f) {
    v.ap.course_control = 0.0f;
    v.heliTimer = 0.0f;
    v.heliPos.y = 0.0f;
    for (int i = 1; i <= kContactRecords; ++i) v.simData->contactPoints[i].height = kNoContactHeight;
  }
}
