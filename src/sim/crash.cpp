#include "sim/crash.h"

#include <cmath>
#include <cstring>

#include "foundation/system/entry_point.h"
#include "foundation/system/fatal_error.h"
#include "net/net_game.h"
#include "render/simple_model.h"
#include "sim/box_ray.h"
#include "sim/collide.h"
#include "sim/sim_work.h"
#include "sim/vehicle.h"
#include "sim/sim_hooks.h"
#include "world/box.h"
#include "world/ground.h"
#include "world/situation.h"
#include "sim/simulation.h"

uint16_t gCrashArray[kCrashRows][kCrashRowSize] = {};

namespace {

constexpr int32_t kGhostControl = 3;
constexpr float kCornerNudge = 0.01f;          // lbf up per corner an object rests on another with
constexpr float kPushOutMargin = 1.01f;        // a vehicle is moved this much of the way out of another
constexpr float kVehicleRestitution = 0.17f;   // the separation speed left of the approach
constexpr float kVehicleForceLimit = 40000.0f; // lbf
constexpr float kStrengthScale = 0.01f;        // impact sound strength per lbf
constexpr int kVehicleTestPoints = 25;

// ---------------------------------------------------------------- detection

// Which part an entry takes in this sub-step's detection.
struct SCrashEntry {
  bool head;     // may look for partners
  bool partner;  // may be found
  CVector position;
  float radius;
};

SCrashEntry crashEntry(const SSimEntry& entry) {
  SCrashEntry e{false, false, CVector(), 0.0f};
  const CBox* object = entry.object;
  if (!object || !object->props || !isFinite(object->wPos) || !std::isfinite(object->props->boundRadius)) return e;
  e.position = object->wPos;
  e.radius = object->props->boundRadius;
  if (entry.kind == kSimKindObject) {
    e.head = object->isDynamic != 0;
    e.partner = true;
  } else if (entry.kind == kSimKindVehicle) {
    const CVehicle* vehicle = boxCast<CVehicle>(object);
    e.head = e.partner = vehicle && !(vehicle->heliTimer > 0.0f) && vehicle->control != kGhostControl;
  }
  return e;
}

uint16_t stored(int index) { return index == 0 ? kCrashIndexZero : uint16_t(index); }

// ---------------------------------------------------------------- the guard

// What a response may change of one object, kept so that a result that is
// not finite can be taken back.
struct SCrashSnapshot {
  CBox* object = nullptr;
  CVehicle* vehicle = nullptr;
  CVector position, force, torque;
  simDataScrape records[kVehicleContactCount];
  int recordCount = 0;
  CVector tyrePoints[4];
  tireStruct tyres[4];

  void take(CBox* o) {
    object = o;
    vehicle = boxCast<CVehicle>(o);
    position = o->wPos;
    simDataStruct* s = o->simData;
    if (!s) return;
    force = s->extForce;
    torque = s->extTorque;
    recordCount = vehicle ? kVehicleContactCount : kBoxContactCount;
    std::memcpy(static_cast<void*>(records), s->contactPoints, sizeof(simDataScrape) * size_t(recordCount));
    if (!vehicle) return;
    for (int i = 0; i < 4; ++i) {
      tyrePoints[i] = vehicle->props->scrapePoints[13 + i];
      tyres[i] = vehicle->wheel(i);
    }
  }
  bool finite() const {
    if (!isFinite(object->wPos)) return false;
    const simDataStruct* s = object->simData;
    if (!s) return true;
    if (!isFinite(s->extForce) || !isFinite(s->extTorque)) return false;
    for (int i = 0; i < recordCount; ++i)
      if (!std::isfinite(s->contactPoints[i].height) || !isFinite(s->contactPoints[i].normal)) return false;
    if (!vehicle) return true;
    for (int i = 0; i < 4; ++i) {
      const tireStruct& t = vehicle->wheel(i);
      if (!isFinite(vehicle->props->scrapePoints[13 + i]) || !std::isfinite(t.compr) ||
          !std::isfinite(t.swingradius) || !isFinite(t.surfnormal))
        return false;
    }
    return true;
  }
  void restore() const {
    object->wPos = position;
    simDataStruct* s = object->simData;
    if (!s) return;
    s->extForce = force;
    s->extTorque = torque;
    std::memcpy(static_cast<void*>(s->contactPoints), records, sizeof(simDataScrape) * size_t(recordCount));
    if (!vehicle) return;
    for (int i = 0; i < 4; ++i) {
      vehicle->props->scrapePoints[13 + i] = tyrePoints[i];
      vehicle->wheel(i) = tyres[i];
    }
  }
};

// ---------------------------------------------------------------- the responses

bool hasBox(const CBox* object) { return object->props && object->props->scrapePoints && object->simData; }

// Adds to an object's pending force and torque; the shared idle record of
// the objects that do not move takes nothing.
void addPending(CBox* object, const CVector& force, const CVector& torque) {
  simDataStruct* s = object->simData;
  if (!s || s == gBoxProperties.idleRecord()) return;
  s->extForce += force;
  s->extTorque += torque;
}

// A moving box object's corners against another object's box. The object
// that moves (the faster when both do) is tested against the other.
void objectOnObject(CBox* first, CBox* second) {
  const bool firstMoves = canBeShoved(first), secondMoves = canBeShoved(second);
  if (!firstMoves && !secondMoves) return;
  const bool firstIsA =
      firstMoves && (!secondMoves || first->simData->wvel.length() >= second->simData->wvel.length());
  CBox& a = firstIsA ? *first : *second;
  CBox& b = firstIsA ? *second : *first;
  if (!hasBox(&a) || !hasBox(&b)) return;
  const CMatrix& mB = b.orientation;
  const CMatrix& mA = a.orientation;
  gSimOrient2 = mB;
  gSimOrient3 = mA;
  simDataStruct& s = *a.simData;
  const CVector rel = wrappedDifference(a.wPos, b.wPos);
  // Where A's centre was a step earlier, in B's axes (B's own motion aside).
  const CVector origin = mB.multiplyTransposed(rel - s.wvel * gSimList.dt);
  for (int j = 1; j <= kMaxBoxContactPoints; ++j) {
    const CVector w = mA.multiply(a.props->scrapePoints[j]);
    gSimPoints[j] = w + a.wPos;
    const CVector q = mB.multiplyTransposed(rel + w);
    gBoxRay.reset();
    boxRayTest(b.props->scrapePoints, origin, normalize(q - origin), q, EFaceRule::kEntering, EAxisOrder::kYZX,
               gBoxRay);
    simDataScrape& record = s.contactPoints[j];
    if (gBoxRay.depth > record.height) {
      s.extForce.y += kCornerNudge;
      record.height = gBoxRay.depth;
      record.normal = mB.multiply(gBoxRay.normal);
    }
  }
}

void vehicleAndObject(CVehicle* vehicle, CBox* object, bool vehicleFirst) {
  if (!hasBox(object)) return;
  if (boxCast<CTreeCollisionBox>(object)) {
    // A tree's trunk box always faces the vehicle that hits it.
    const float heading = vectorToAngles(wrappedDifference(object->wPos, vehicle->wPos)).y;
    gSimOrient2.setAngles(CVector(0.0f, heading, 0.0f));
  } else {
    gSimOrient2 = object->orientation;
  }
  gSimOrient3 = vehicle->orientation;
  gCollideMode = 2;
  gCollideMass = vehicleFirst ? vehicle->totalWeight() / kGravity : vehicle->mass;
  // A lighter object that moves is pushed out; a heavier one, one of no
  // mass, or one that does not move, is ground for the vehicle. A negative
  // mass counts as lighter and is taken as 1 slug below.
  const bool movable = object->isDynamic != 0 && object->simData && object->simData != gBoxProperties.idleRecord();
  if (movable && object->mass != 0.0f && object->mass < gCollideMass) {
    gCollideMass = object->mass < 1.0f ? 1.0f : object->mass;
    gCollideMode = 1;
  }
  gCollideProbeOnly = 0;
  gCollideForceA = gCollideTorqueA = gCollideForceB = gCollideTorqueB = gZeroVector;
  collideVehicleBox(vehicle, object);
  addPending(vehicle, gCollideForceA, gCollideTorqueA);
  addPending(object, gCollideForceB, gCollideTorqueB);
}

// The points of the faster vehicle that are tested, with their ray axis.
struct SVehicleTestPoint {
  int point;
  int axis;  // 2 along z, 0 along x
};
constexpr SVehicleTestPoint kVehicleTests[21] = {
    {1, 2},  {3, 2},  {13, 2}, {14, 2}, {21, 2}, {15, 2}, {16, 2}, {2, 2},  {4, 2},  {24, 0}, {25, 0},
    {12, 2}, {10, 2}, {17, 2}, {18, 2}, {19, 2}, {20, 2}, {11, 2}, {9, 2},  {22, 0}, {23, 0},
};

void vehicleOnVehicle(CVehicle* first, CVehicle* second) {
  if (gNetGame.role != 0 && gNetGame.getVehicleCollisions() == 0) return;
  const bool firstFaster = first->simData->wvel.length() > second->simData->wvel.length();
  CVehicle& f = firstFaster ? *first : *second;
  CVehicle& slow = firstFaster ? *second : *first;
  const CMatrix& mF = f.orientation;
  const CMatrix& mS = slow.orientation;
  gSimOrient2 = mF;
  gSimOrient3 = mS;

  const CVector* l = f.props->scrapePoints;
  CVector p[kVehicleTestPoints + 1];
  for (int i = 1; i <= 12; ++i) p[i] = l[i];
  static constexpr float kQuarters[4] = {0.2f, 0.4f, 0.6f, 0.8f};
  for (int i = 0; i < 4; ++i) {
    p[13 + i] = l[1] + (l[4] - l[3]) * kQuarters[i];
    p[17 + i] = l[11] + (l[12] - l[11]) * kQuarters[i];
  }
  p[21] = (l[1] + l[2] + l[3] + l[4]) * 0.25f;
  p[22] = l[1] + (l[11] - l[1]) * 0.333f;
  p[23] = l[1] + (l[11] - l[1]) * 0.666f;
  p[24] = l[2] + (l[12] - l[2]) * 0.333f;
  p[25] = l[2] + (l[12] - l[2]) * 0.666f;

  const float dt = gSimList.dt;
  CVector sumF, sumS;
  int hits = 0;
  for (const SVehicleTestPoint& test : kVehicleTests) {
    const CVector& point = p[test.point];
    const float along = point[test.axis];
    if (along == 0.0f) continue;
    CVector axis;
    axis[test.axis] = along > 0.0f ? 1.0f : -1.0f;
    float t = 1.0f;
    CVector normal, hitPoint, hitOffset;
    collideVehicleVehicleRay(&f, &slow, mF.multiply(point) + f.wPos, mF.multiply(axis), t, normal, hitPoint,
                             hitOffset);
    if (!(t >= 0.0f && t < 1.0f)) continue;
    f.wPos += hitOffset * kPushOutMargin;
    const CVector vrel = f.simData->wvel - slow.simData->wvel;
    const float approach = dot(normal, vrel);
    CVector force;
    if (approach < 0.0f) {
      const CVector target = (vrel - normal * (2.0f * approach)) * kVehicleRestitution;
      force = (target - vrel) * (f.mass / dt);
    }
    sumF += mF.multiplyTransposed(force);
    sumS += mS.multiplyTransposed(-force);
    hits += 1;
  }
  if (hits == 0) return;

  CVector& forceF = f.simData->extForce;
  forceF += sumF / float(hits);
  const float lengthF = forceF.length();
  if (lengthF > kVehicleForceLimit) forceF *= kVehicleForceLimit / lengthF;

  // The slower vehicle's limit keeps the direction its force had before.
  CVector& forceS = slow.simData->extForce;
  const float before = forceS.length();
  const CVector direction = before > 0.0f ? forceS / before : CVector();
  forceS += sumS / float(hits);
  if (forceS.length() >= kVehicleForceLimit) forceS = direction * kVehicleForceLimit;

  if (&f == gPlayerVehicle || &slow == gPlayerVehicle)
    objectHitSound(&slow, kStrengthScale * forceS.length());
}

}  // namespace

void detectCrashes() {
  const SSimList& list = gSimList;
  const int n = list.count;
  if (n > kCrashRows) FATAL_ERROR_IN(kSimErrorFile, "Have too many objects to crash detect with : %d", n);
  SCrashEntry entries[kCrashRows];
  for (int i = 0; i < n; ++i) entries[i] = crashEntry(list.entries[i]);
  for (int i = 0; i < n; ++i) {
    const SCrashEntry& e = entries[i];
    if (!e.head) continue;
    uint16_t* row = gCrashArray[i];
    int fill = 0;
    for (int k = 0; k < n; ++k) {
      // A pair with an earlier entry that heads a row was settled in that
      // row: it holds this entry when the two overlap (the test is the same
      // both ways, and an entry that may head a row may also be a partner).
      // Later rows are still empty.
      if (k == i || (k < i && entries[k].head)) continue;
      const SCrashEntry& other = entries[k];
      if (!other.partner) continue;
      const float reach = e.radius + other.radius;
      if (reach * reach > wrappedDifference(e.position, other.position).lengthSquared()) row[fill++] = stored(k);
    }
    // A row left over from a pass that was not resolved ends here too.
    for (int j = fill; j < kCrashRowSize && row[j] != 0; ++j) row[j] = 0;
  }
}

void resolveCrashes() {
  const int n = gSimList.count < kCrashRows ? gSimList.count : kCrashRows;
  for (int i = 0; i < n; ++i) {
    uint16_t* row = gCrashArray[i];
    for (int j = 0; row[j] != 0; ++j) {
      const int partner = row[j] == kCrashIndexZero ? 0 : row[j];
      row[j] = 0;
      crashResponse(partner, i);
      gCollideForceA = gCollideTorqueA = gCollideForceB = gCollideTorqueB = gZeroVector;
      gTyrePoint = gZeroVector;
      if (j + 1 == kCrashRowSize) FATAL_ERROR_IN(kSimErrorFile, "Crash Array is full");
    }
  }
}

void crashResponse(int partner, int row) {
  const SSimList& list = gSimList;
  if (partner < 0 || row < 0 || partner >= list.count || row >= list.count) return;
  // A step of no length has nothing to answer (the forces would divide by it).
  if (!(list.dt > 0.0f)) return;
  const SSimEntry& first = list.entries[partner];
  const SSimEntry& second = list.entries[row];
  if (!first.object || !second.object || first.object == second.object) return;

  SCrashSnapshot before[2];
  before[0].take(first.object);
  before[1].take(second.object);
  if (first.kind == kSimKindObject && second.kind == kSimKindObject) {
    objectOnObject(first.object, second.object);
  } else if (first.kind == kSimKindObject && second.kind == kSimKindVehicle) {
    if (CVehicle* vehicle = boxCast<CVehicle>(second.object)) vehicleAndObject(vehicle, first.object, false);
  } else if (first.kind == kSimKindVehicle && second.kind == kSimKindObject) {
    if (CVehicle* vehicle = boxCast<CVehicle>(first.object)) vehicleAndObject(vehicle, second.object, true);
  } else if (first.kind == kSimKindVehicle && second.kind == kSimKindVehicle) {
    CVehicle* a = boxCast<CVehicle>(first.object);
    CVehicle* b = boxCast<CVehicle>(second.object);
    if (a && b) vehicleOnVehicle(a, b);
  }
  if (before[0].finite() && before[1].finite()) return;
  before[0].restore();
  before[1].restore();
  debugPrintf("crashResponse - the answer to objects %d and %d was not finite: dropped\n",
              int(first.object->objectIndex), int(second.object->objectIndex));
}
