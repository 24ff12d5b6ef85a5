// Ground contact of the world objects: the settle pass, the contact forces of
// box slot 22 and the solvers for one to four touching points.
//
// Each solver finds the contact plane, drops the object's position
// vertically onto it and shares the part of the object's force that presses
// into the plane among the points by the lever rule; a point's impact force
// (the force that stops its approach within the step) replaces the shares
// when together they are larger. Friction follows at every point.
#include "sim/ground_contact.h"

#include <cmath>

#include "sim/ground_pass.h"
#include "world/sim_data.h"
#include "sim/sim_guard.h"
#include "sim/sim_work.h"
#include "sim/simulation.h"
#include "world/box.h"

namespace {

constexpr float kFrictionFactor = 1.5f;
constexpr float kImpactSpeed = 3.0f;  // ft/s at which the impact takes its full share
constexpr float kImpactShare = 0.75f;
constexpr float kTinyLength = 1e-6f;     // feet: points closer than this coincide
constexpr float kTinyCosine = 1e-6f;     // lines closer to parallel never meet
constexpr float kCollinearSine = 1e-4f;  // three points closer than this to a line lie on it

const CVector kDown(0.0f, -1.0f, 0.0f);

float stepLength() { return gSimList.dt; }
bool stepIsPositive() { return gSimList.dt > 0.0f; }

simDataScrape& contactRecord(const CBox* object, int number) { return object->simData->contactPoints[number]; }

// The part of the object's force (before contact) that presses into a plane.
float staticForce(const CVector& normal) {
  const float n = -dot(normal, gSimOrient.multiply(gSimForce));
  return n > 0.0f ? n : 0.0f;
}

void setStopForce(const CVector& normal, float mass) {
  const float f = -dot(normal, gSimOrient.multiply(gSimBodyVel)) * mass / stepLength();
  gSimStopForce = f > 0.0f ? f : 0.0f;
}

// The object's position dropped vertically onto the plane through `onPlane`;
// false for a vertical plane, which carries no static share.
bool dropOntoPlane(const CVector& normal, const CVector& onPlane, CVector& q) {
  const float c = dot(normal, kDown);
  if (c == 0.0f) return false;
  const float h = std::fabs(dot(gSimPoints[0] - onPlane, normal));
  q = gSimPoints[0] + kDown * (h / -c);
  return true;
}

// The plane normal of three points, pointing up.
CVector upwardNormal(const CVector& a, const CVector& b, const CVector& c) {
  CVector n = normalize(cross(b - a, c - a));
  return n.y < 0.0f ? -n : n;
}

// True when c lies on the line through a and b (or two of them coincide).
bool collinear(const CVector& a, const CVector& b, const CVector& c) {
  const float ab = (b - a).length(), ac = (c - a).length();
  if (ab < kTinyLength || ac < kTinyLength) return true;
  return cross(b - a, c - a).length() <= kCollinearSine * ab * ac;
}

// The foot of p on the line through a along the unit direction u.
CVector footOnLine(const CVector& p, const CVector& a, const CVector& u) { return a + u * dot(p - a, u); }

// Where the line from `from` through q meets the line through `foot` (the
// foot of q on it) along the unit direction u. Gives the distance q..X, or a
// negative value when the lines do not meet (parallel, or `from` at q).
float meetLine(const CVector& from, const CVector& q, const CVector& foot, const CVector& u, CVector& x) {
  const float fq = (foot - q).length();
  if (fq < kTinyLength) {
    x = foot;
    return 0.0f;
  }
  const float fromQ = (q - from).length();
  if (fromQ < kTinyLength) return -1.0f;
  CVector toward = (q - from) / fromQ;
  const float cosine = std::fabs(dot((foot - q) / fq, toward));
  if (cosine < kTinyCosine) return -1.0f;
  const float qx = fq / cosine;
  const float fx = legOfRightTriangle(qx, fq);
  if (dot(foot - from, toward) < 0.0f) toward = -toward;
  x = foot + u * (dot(toward, u) < 0.0f ? -fx : fx);
  return qx;
}

// The points of a solve: their slots in gSimPoints, normals and shares.
struct SContactSet {
  int count = 0;
  int slot[4] = {};
  CVector normal[4];
  CVector surface[4];
  float share[4] = {};
};

SContactSet gatherContacts(const CBox* object, const int* slots, int count) {
  SContactSet set;
  set.count = count;
  for (int i = 0; i < count; ++i) {
    set.slot[i] = slots[i];
    contactGeometry(object, gSimPoints[slots[i]], gSimContactIndex[slots[i] - 1]);
    set.normal[i] = gSimVecA;
    set.surface[i] = gSimVecB;
  }
  return set;
}

// Impact forces replace the shares when they are larger in sum; forces along
// each point's own normal; friction at each point with the new total.
void applyShares(CBox* object, SContactSet& set) {
  float total = 0.0f;
  for (int i = 0; i < set.count; ++i) total += std::fabs(set.share[i]);
  float impact[4] = {};
  float impactSum = 0.0f;
  for (int i = 0; i < set.count; ++i) {
    gSimTmp = set.share[i];
    impact[i] = impactNormalForce(set.normal[i], set.slot[i], total);
    impactSum += impact[i];
  }
  if (total < impactSum)
    for (int i = 0; i < set.count; ++i) set.share[i] = impact[i];
  for (int i = 0; i < set.count; ++i) {
    gSimVecB = set.normal[i] * set.share[i];
    addContactForce(set.slot[i]);
  }
  total = 0.0f;
  for (int i = 0; i < set.count; ++i) total += std::fabs(set.share[i]);
  for (int i = 0; i < set.count; ++i) {
    gSimNormal = set.normal[i];
    gSimTmp = set.share[i];
    applyFriction(set.slot[i], object->mass, total);
  }
}

void solveOne(CBox* object, int slot) {
  contactGeometry(object, gSimPoints[slot], gSimContactIndex[slot - 1]);
  const CVector n = gSimVecA;
  gSimNormal = n;
  float force = staticForce(n);
  setStopForce(n, object->mass);
  gSimTmp = force;
  const float impact = impactNormalForce(n, slot, force);
  if (impact > force) force = impact;
  gSimVecB = n * force;
  addContactForce(slot);
  gSimTmp = force;
  applyFriction(slot, object->mass, force);
}

void solveTwo(CBox* object, int slotA, int slotB) {
  const int slots[2] = {slotA, slotB};
  SContactSet set = gatherContacts(object, slots, 2);
  const CVector &pA = set.surface[0], &pB = set.surface[1];
  const CVector n = normalize(set.normal[0] + set.normal[1]);
  gSimNormal = n;
  CVector q;
  if (dropOntoPlane(n, pA, q)) {
    const float force = staticForce(n);
    const float length = (pB - pA).length();
    if (length < kTinyLength) {
      // Coincident points share alike.
      set.share[0] = set.share[1] = 0.5f * force;
    } else {
      const float s = dot(q - pA, (pB - pA) / length);
      const float a = std::fabs(s), b = std::fabs(length - s);
      set.share[0] = force * b / (a + b);
      set.share[1] = force * a / (a + b);
    }
  }
  setStopForce(n, object->mass);
  applyShares(object, set);
}

void solveThree(CBox* object, int slotA, int slotB, int slotC) {
  const int slots[3] = {slotA, slotB, slotC};
  SContactSet set = gatherContacts(object, slots, 3);
  const CVector &pA = set.surface[0], &pB = set.surface[1], &pC = set.surface[2];
  if (collinear(pA, pB, pC)) {
    // Points on one line: the two farthest apart carry the object.
    const float ab = (pB - pA).length(), ac = (pC - pA).length(), bc = (pC - pB).length();
    if (ab >= ac && ab >= bc)
      solveTwo(object, slotA, slotB);
    else if (ac >= bc)
      solveTwo(object, slotA, slotC);
    else
      solveTwo(object, slotB, slotC);
    return;
  }
  const CVector n = upwardNormal(pA, pB, pC);
  gSimNormal = n;
  CVector q;
  if (dropOntoPlane(n, pA, q)) {
    const float lengthAB = (pB - pA).length();
    const CVector u = (pB - pA) / lengthAB;
    CVector x;
    const float qx = meetLine(pC, q, footOnLine(q, pA, u), u, x);
    // A line from C that never meets AB leaves everything to C.
    const float wC = qx < 0.0f ? 1.0f : qx / ((q - pC).length() + qx);
    float wA = 0.0f;
    if (wC < 1.0f) {
      const float lever = (x - pB).length() / lengthAB;
      wA = (lever < 1.0f ? lever : 1.0f) * (1.0f - wC);
    }
    const float force = staticForce(n);
    set.share[0] = force * wA;
    set.share[1] = force * ((1.0f - wC) - wA);
    set.share[2] = force * wC;
  }
  setStopForce(n, object->mass);
  applyShares(object, set);
}

// The three of four points that span the largest triangle.
void solveLargestThree(CBox* object, const SContactSet& set) {
  static constexpr int kTriples[4][3] = {{0, 1, 2}, {0, 1, 3}, {0, 2, 3}, {1, 2, 3}};
  int best = 0;
  float bestArea = -1.0f;
  for (int t = 0; t < 4; ++t) {
    const CVector &a = set.surface[kTriples[t][0]], &b = set.surface[kTriples[t][1]], &c = set.surface[kTriples[t][2]];
    const float area = cross(b - a, c - a).length();
    if (area > bestArea) bestArea = area, best = t;
  }
  solveThree(object, set.slot[kTriples[best][0]], set.slot[kTriples[best][1]], set.slot[kTriples[best][2]]);
}

void solveFour(CBox* object) {
  const int slots[4] = {1, 2, 3, 4};
  SContactSet set = gatherContacts(object, slots, 4);
  const CVector &p1 = set.surface[0], &p2 = set.surface[1], &p3 = set.surface[2], &p4 = set.surface[3];
  const float length12 = (p2 - p1).length(), length34 = (p4 - p3).length();
  if (length12 < kTinyLength || length34 < kTinyLength || collinear(p1, p2, p3)) {
    solveLargestThree(object, set);
    return;
  }
  const CVector n = upwardNormal(p1, p2, p3);
  gSimNormal = n;
  CVector q;
  if (dropOntoPlane(n, p1, q)) {
    const CVector u12 = (p2 - p1) / length12, u34 = (p4 - p3) / length34;
    const CVector f12 = footOnLine(q, p1, u12), f34 = footOnLine(q, p3, u34);
    const float fromSide12 = (q - f12).length();
    CVector x;
    float w12;
    if (fromSide12 < kTinyLength) {
      if ((f34 - q).length() < kTinyLength) {
        // Both edges pass through the drop point: no lever between them.
        solveLargestThree(object, set);
        return;
      }
      w12 = 1.0f;
    } else {
      const float qx = meetLine(f12, q, f34, u34, x);
      w12 = qx < 0.0f ? 1.0f : qx / (fromSide12 + qx);
    }
    const float w2 = w12 * (dot(q - p1, u12) / length12);
    const float w3 = w12 < 1.0f ? (1.0f - w12) * (x - p4).length() / length34 : 0.0f;
    const float force = staticForce(n);
    set.share[0] = force * (w12 - w2);
    set.share[1] = force * w2;
    set.share[2] = force * w3;
    set.share[3] = force * ((1.0f - w12) - w3);
  }
  setStopForce(n, object->mass);
  applyShares(object, set);
}

}  // namespace

// ---------------------------------------------------------------- the settle pass

void settleOnGround(CBox* object) {
  simDataStruct* s = object->simData;
  if (!s || s == gBoxProperties.idleRecord() || !object->props || !object->props->scrapePoints) return;
  const SSimPose before = SSimPose::of(*object);
  s->groundContacts = 0;
  simDataScrape* records = s->contactPoints;
  for (int i = 1; i <= kMaxBoxContactPoints; ++i) {
    gSimVecA = object->props->scrapePoints[i];
    gSimTmp = 0.0f;
    groundProbe(object->wPos, 1);
    const float d = gSimTmp;
    const CVector m = gSimVecB;
    simDataScrape& record = records[i];
    float excess;
    if (d * m.y > record.height) {
      record.height = d * m.y;
      record.normal = m;
      excess = (d >= 0.0f && d <= kSettleAllowance) ? 0.0f : (d - kSettleAllowance) * m.y;
    } else {
      const float h = record.height;
      excess = (h >= 0.0f && h <= kSettleAllowance) ? 0.0f : h - kSettleAllowance * record.normal.y;
    }
    if (excess < 0.0f || record.height < 0.0f) continue;
    const CVector lift = record.normal * excess;
    for (int j = 1; j <= kMaxBoxContactPoints; ++j) records[j].height -= dot(lift, records[j].normal);
    object->wPos += lift;
    s->groundContacts += 1;
  }
  stopIfNotFinite(*object, before, "settleOnGround");
}

// ---------------------------------------------------------------- slot 22 (the box's form)

void boxGroundContact(CBox& box) {
  gSimContactTorque = {};
  gSimContactForce = {};
  gSimContactCount = 0;
  const simDataStruct& s = *box.simData;
  gSimPoints[0] = box.wPos;
  gSimBodyVel = s.bvel;
  gSimRates = s.rates;
  const CVector size = box.props ? box.props->size : CVector();
  const float m = box.mass * kInertiaTwelfth;
  gSimInertia = {m * (size.y * size.y + size.z * size.z), m * (size.x * size.x + size.z * size.z),
                 m * (size.x * size.x + size.y * size.y)};
  if (s.groundContacts != 0 && box.props && box.props->scrapePoints) {
    for (int i = 1; i <= kMaxBoxContactPoints; ++i) {
      if (s.contactPoints[i].height < kTouchingHeight) continue;
      gSimContactIndex[gSimContactCount] = i;
      gSimPoints[gSimContactCount + 1] = box.props->scrapePoints[i];
      ++gSimContactCount;
    }
  }
  gSimStopForce = 0.0f;
  // With more than four touching points the first four carry the object.
  static void (*const kSolvers[])(CBox*) = {solveContact1, solveContact2, solveContact3, solveContact4};
  if (gSimContactCount > 0) kSolvers[(gSimContactCount < 4 ? gSimContactCount : 4) - 1](&box);
}

// ---------------------------------------------------------------- the solvers

void solveContact1(CBox* object) {
  gSimStopForce = 0.0f;
  if (stepIsPositive()) solveOne(object, 1);
}

void solveContact2(CBox* object) {
  gSimStopForce = 0.0f;
  if (stepIsPositive()) solveTwo(object, 1, 2);
}

void solveContact3(CBox* object) {
  gSimStopForce = 0.0f;
  if (stepIsPositive()) solveThree(object, 1, 2, 3);
}

void solveContact4(CBox* object) {
  gSimStopForce = 0.0f;
  if (stepIsPositive()) solveFour(object);
}

// ---------------------------------------------------------------- per point

void contactGeometry(const CBox* object, const CVector& arm, int number) {
  const simDataScrape& record = contactRecord(object, number);
  const CVector p = gSimOrient.multiply(arm) + gSimPoints[0];
  gSimVecB = p + record.normal * record.height;
  gSimVecA = record.normal;
}

float impactNormalForce(const CVector& normal, int k, float totalStatic) {
  if (!stepIsPositive()) return 0.0f;
  const CVector& r = gSimPoints[k];
  const float speed = gSimBodyVel.length() / kImpactSpeed;
  const CVector v = pointVelocity(gSimBodyVel, r, gSimRates) * ((speed < 1.0f ? speed : 1.0f) * kImpactShare);
  const float vn = dot(normal, gSimOrient.multiply(v));
  const float r2 = r.lengthSquared();
  float force;
  if (r2 > 0.0f) {
    const CVector u = normalize(cross(r, normal));
    const float moment = gSimInertia.z * u.z * u.z + gSimInertia.x * u.x * u.x + gSimInertia.y * u.y * u.y;
    force = -moment * vn / (stepLength() * r2);
  } else {
    // A point at the centre of mass turns nothing: it stops the whole mass.
    force = -(gSimWeight / kGravity) * vn / stepLength();
  }
  if (totalStatic != 0.0f) force = force * std::fabs(gSimTmp) / totalStatic;
  if (!(force > 0.0f)) return 0.0f;
  return force < kImpactForceLimit ? force : kImpactForceLimit;
}

void addContactForce(int k) {
  const CVector body = gSimOrient.multiplyTransposed(gSimVecB);
  gSimContactForce.add(body);
  gSimContactTorque.add(cross(gSimPoints[k], body));
}

void applyFriction(int k, float mass, float totalNormal) {
  const CVector& n = gSimNormal;
  const float normalForce = gSimTmp;
  CVector v = gSimBodyVel;
  if (gSimContactCount < 3) v = pointVelocity(v, gSimPoints[k], gSimRates);
  const CVector vw = gSimOrient.multiply(v);
  const CVector slide = vw + (vw - n * dot(n, vw));
  float limit = normalForce * kFrictionFactor;
  setSurfaceFriction(gSimOrient.multiply(gSimPoints[k]) + gSimPoints[0]);
  limit = limit * gSimFriction * gSimGrip;
  if (limit < 0.0f) limit = 0.0f;
  gSimWeightVector = CVector(0.0f, mass * kGravity, 0.0f);
  const CVector& w = gSimWeightVector;
  const float share = totalNormal != 0.0f ? std::fabs(normalForce) / totalNormal : 1.0f;
  CVector force;
  const float slideSpeed = slide.length();
  if (slideSpeed == 0.0f) {
    // Holding: the part of the support along the ground keeps the point in place.
    force = (w - n * dot(n, w)) * share;
    const float length = force.length();
    if (length > limit) force *= limit / length;
  } else if (stepIsPositive()) {
    gSimSlipDir = slide / slideSpeed;
    const float along = dot(gSimSlipDir, w) * share;
    const float stop = mass * slideSpeed / stepLength() * share;
    if (stop - along < limit) limit = stop - along;
    force = gSimSlipDir * -limit;
  }
  gSimVecB = force;
  addContactForce(k);
}
