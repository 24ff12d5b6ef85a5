// A vehicle against another vehicle's body model, and against one world
// object: the body points' rays into the object's box, tree knocks and the
// rustle of a tree's crown; the tyre passes are in wheel_contact.cpp.
#include <cmath>

#include "foundation/system/text_format.h"
#include "render/simple_model.h"
#include "sim/box_ray.h"
#include "sim/collide.h"
#include "world/sim_data.h"
#include "sim/sim_trees.h"
#include "sim/sim_work.h"
#include "sim/vehicle.h"
#include "sim/sim_hooks.h"
#include "world/box.h"
#include "world/ground.h"
#include "world/situation.h"

namespace {

constexpr float kMphPerFps = 0.681818f;
constexpr float kSoundSpeed = 3.0f;        // mph the player's vehicle must exceed for an impact sound
constexpr float kBodySoundScale = 0.01f;    // impact sound strength per unit of contact strength
constexpr float kRayReachMargin = 5.0f;    // feet around a vehicle's reach that its model is tested in
constexpr float kCrownScale = 15.0f;       // a tree's crown is this many times wider than its trunk box
constexpr float kModeTwoForceZ = 0.1f;     // what a point written as ground leaves in the vehicle's force
constexpr int kBodyPoints = 16;            // the vehicle's points tested against an object
constexpr float kNear = 0.333f, kFar = 0.666f;  // where points 13 to 16 lie along their edges

// The four tyre passes: axle, tyre, side and contact point.
struct SWheelPass {
  bool front;
  int tyre;
  float side;
  int contactPoint;
};
constexpr SWheelPass kWheelPasses[4] = {{true, 0, -1.0f, 13}, {true, 1, 1.0f, 14}, {false, 2, -1.0f, 15}, {false, 3, 1.0f, 16}};

// The crown of a tree: the trunk box 15 times as wide and deep, from the top
// of the trunk up to twice its height above it.
void widenToCrown(CVector* c) {
  const float top = c[3].y;
  const float height = c[3].y - c[2].y;
  for (int j = 1; j <= 8; ++j) {
    c[j].x *= kCrownScale;
    c[j].z *= kCrownScale;
  }
  for (int j : {1, 2, 7, 8}) c[j].y = top;
  for (int j : {3, 4, 5, 6}) c[j].y += 2.0f * height;
}

bool apartOnAxis(float d, float v, float dt, float reach, float high, float low) {
  if (d > 0.0f) {
    if (v > 0.0f) v = 0.0f;  // moving away does not widen the test
    return d + v * dt - reach - high > 0.0f;
  }
  if (v < 0.0f) v = 0.0f;
  return d + v * dt + reach - low < 0.0f;
}

}  // namespace

bool canBeShoved(const CBox* object) {
  return object && object->mass > 0.0f && object->isDynamic != 0 && object->simData &&
         object->simData != gBoxProperties.idleRecord();
}

void playerHitSound(const CVehicle* vehicle, CBox* object, float strength) {
  if (!vehicle || vehicle != gPlayerVehicle) return;
  if (vehicle->simData->bvel.length() * kMphPerFps > kSoundSpeed) objectHitSound(object, strength);
}

void collideVehicleVehicleRay(const CVehicle* vehicleA, const CVehicle* vehicleB, const CVector& point,
                              const CVector& direction, float& bestT, CVector& hitNormal, CVector& hitPoint,
                              CVector& hitOffset) {
  if (vehicleA == vehicleB || !vehicleB || !vehicleB->lowBodyPart) return;
  const float reach = kRayReachMargin + vehicleB->props->boundRadius;
  const CVector offset = wrappedDifference(point, vehicleB->wPos);
  if (std::fabs(offset.z) > reach || std::fabs(offset.x) > reach || std::fabs(offset.y) > reach) return;
  const CMatrix& m = vehicleB->orientation;
  const CVector segment = m.multiplyTransposed(direction) * kVehicleRayLength;
  const CVector end = m.multiplyTransposed(offset);
  SRayHit hit{};
  const float t = vehicleB->lowBodyPart->rayIntersect(end - segment, segment, 0.0f, &hit, 1.0f);
  if (!(t >= 0.0f) || t > 1.0f || t >= bestT) return;
  bestT = t;
  hitNormal = m.multiply(CVector(hit.normal[0], hit.normal[1], hit.normal[2]));
  const CVector fromB = m.multiply(CVector(hit.point[0], hit.point[1], hit.point[2]));
  hitPoint = fromB + vehicleB->wPos;
  hitOffset = fromB - offset;  // the hit less the point, the short way round the world
}

void collideVehicleBox(CVehicle* vehicle, CBox* object) {
  if (!vehicle || !object || !object->props || !object->props->scrapePoints || !object->simData) return;
  CBox& b = *object;
  simDataStruct& a = *vehicle->simData;
  const simDataStruct& bData = *b.simData;
  CVector* corners = b.props->scrapePoints;
  CVector* points = vehicle->props->scrapePoints;
  const CMatrix& mA = gSimOrient3;
  const CMatrix& mB = gSimOrient2;
  const CMatrix aToB = transposed(mB) * mA;
  const CMatrix bToA = transposed(mA) * mB;
  const float dt = gSimList.dt;
  const bool probeOnly = gCollideProbeOnly == 1;

  // Broad phase: the vehicle's reach against the box, widened by the
  // approach over the step.
  CVector rel = wrappedDifference(vehicle->wPos, b.wPos);
  const CVector d = mB.multiplyTransposed(rel);
  const CVector v = mB.multiplyTransposed(a.wvel - bData.wvel);
  const float reach = vehicle->props->boundRadius;
  const CVector high(corners[2].x, corners[3].y, corners[1].z);
  const CVector low(corners[1].x, corners[1].y, corners[7].z);
  gCollideSeparated = 0;
  for (int axis = 0; axis < 3; ++axis)
    if (apartOnAxis(d[axis], v[axis], dt, reach, high[axis], low[axis])) {
      gCollideSeparated = 1;
      return;
    }

  const bool tree = boxCast<CTreeCollisionBox>(object) != nullptr;
  if (tree) addSimTree(gSimList, object, vehicle);

  // The rays start where the vehicle's centre, lifted to half the top of its
  // box, was a step earlier.
  CVector origin = mB.multiplyTransposed(rel - (a.wvel - bData.wvel) * dt) +
                   aToB.multiply(CVector(0.0f, 0.5f * points[3].y, 0.0f));
  points[13] = points[1] + (points[2] - points[1]) * kNear;
  points[14] = points[1] + (points[2] - points[1]) * kFar;
  points[15] = points[11] + (points[12] - points[11]) * kNear;
  points[16] = points[11] + (points[12] - points[11]) * kFar;

  for (int i = 1; i <= kBodyPoints; ++i) {
    const CVector w = mA.multiply(points[i]);
    gSimPoints[i] = w + vehicle->wPos;
    const CVector q = mB.multiplyTransposed(rel + w);
    const CVector direction = normalize(q - origin);
    gBoxRay.reset();
    boxRayTest(corners, origin, direction, q, EFaceRule::kEntering, EAxisOrder::kYZX, gBoxRay);
    const float depth = gBoxRay.depth;
    const CVector n = gBoxRay.normal;
    simDataScrape& record = a.contactPoints[i];

    if (depth > record.height && !probeOnly) {
      float strength = 0.0f;
      bool approaching = false;
      if (depth > 0.0f) {
        const CVector vA = aToB.multiply(pointVelocity(a.bvel, points[i], a.rates));
        const CVector vB = pointVelocity(bData.bvel, q, bData.rates);
        const float vn = -dot(vA - vB, n);
        approaching = vn >= 0.0f && dt > 0.0f;
        if (approaching) strength = gCollideMass * vn / dt;
      }
      if (gCollideMode == 1) {
        if (approaching) {
          gCollideForceB = n * -strength;
          gCollideTorqueB = cross(q, gCollideForceB);
          gCollideForceA = bToA.multiply(n * strength);
          gCollideTorqueA = cross(points[i], gCollideForceA);
          b.wPos += mB.multiply(n) * -depth;
          rel = wrappedDifference(vehicle->wPos, b.wPos);
          origin = mB.multiplyTransposed(rel - a.wvel * dt);
        }
      } else {
        record.height = depth;
        record.normal = mB.multiply(n);
        gCollideForceA.z = kModeTwoForceZ;
      }
      playerHitSound(vehicle, object, kBodySoundScale * strength);
    }

    // The player's vehicle brushing a tree's crown.
    if (tree && depth < record.height && vehicle == gPlayerVehicle) {
      CVector trunk[9];
      for (int j = 1; j <= 8; ++j) trunk[j] = corners[j];
      widenToCrown(corners);
      const int32_t crossings = gBoxRay.crossings;
      gBoxRay.reset();
      gBoxRay.crossings = crossings;
      boxRayTest(corners, origin, direction, q, EFaceRule::kEntering, EAxisOrder::kYZX, gBoxRay);
      if (gBoxRay.depth > record.height) {
        if (b.props) copyText(b.props->soundEffectWavName, sizeof b.props->soundEffectWavName, "IAMFOLIAGE");
        objectHitSound(object, gBoxRay.depth);
      }
      for (int j = 1; j <= 8; ++j) corners[j] = trunk[j];
    }

    // A checkpoint is crossed through its back face.
    if (probeOnly && depth > gProbeDepth && n.z == -1.0f) {
      gProbeDepth = depth;
      gProbePoint = points[i];
    }
  }
  if (probeOnly) return;

  for (const SWheelPass& pass : kWheelPasses) {
    gWheelSide = pass.side;
    gWheelContactIndex = pass.contactPoint;
    collideWheelBox(vehicle, object, pass.front ? vehicle->faxle : vehicle->raxle, vehicle->wheel(pass.tyre));
  }
}
