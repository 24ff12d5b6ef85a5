// One tyre against a world object: standing on a level face of it (the lift
// the suspension reads), then the sweep of the tyre's centre through the
// step, answered like a body point at the tyre's contact point.
#include <algorithm>
#include <cmath>

#include "world/angle_helpers.h"
#include "sim/box_ray.h"
#include "sim/collide.h"
#include "world/sim_data.h"
#include "sim/sim_work.h"
#include "sim/vehicle.h"
#include "world/box.h"
#include "world/ground.h"

namespace {

constexpr float kLevelFace = 0.5f;       // a face is under the tyre when its normal is this vertical
constexpr float kWheelSoundScale = 0.01f;  // impact sound strength per unit of contact strength
constexpr int kFirstTyrePoint = 13, kLastTyrePoint = 16;

}  // namespace

void collideWheelBox(CVehicle* vehicle, CBox* object, axleStruct& axle, tireStruct& tyre) {
  if (!vehicle || !object || !object->props || !object->props->scrapePoints || !object->simData) return;
  CBox& b = *object;
  simDataStruct& a = *vehicle->simData;
  const simDataStruct& bData = *b.simData;
  const CVector* corners = b.props->scrapePoints;
  const CMatrix& mA = gSimOrient3;
  const CMatrix& mB = gSimOrient2;
  const CMatrix aToB = transposed(mB) * mA;
  const CMatrix bToA = transposed(mA) * mB;
  const float dt = gSimList.dt;
  const float r = tyre.radius;
  const float halfWidth = tyre.width * 0.5f;
  const CVector toVehicle = wrappedDifference(vehicle->wPos, b.wPos);

  // Standing on the object: a ray from the tyre's previous centre, moved to
  // its edge along the axle, toward its rest position lowered by the radius.
  float side = gWheelSide;
  const CVector edge = mA.multiply(CVector(side * halfWidth * axle.angleCos, side * halfWidth * axle.angleSin, 0.0f));
  CVector origin = mB.multiplyTransposed(wrappedDifference(tyre.last_ipos, b.wPos) + edge);
  const CVector rest = mA.multiply(tyre.static_bpos - CVector(0.0f, r, 0.0f)) + vehicle->wPos;
  CVector direction = normalize(mB.multiplyTransposed(wrappedDifference(rest, tyre.last_ipos)));
  gBoxRay.reset();
  boxRayTest(corners, origin, direction, CVector(), EFaceRule::kNearestLevel, EAxisOrder::kXYZ, gBoxRay, &bToA);
  CVector n = gBoxRay.normal;
  CVector nA = bToA.multiply(n);
  if (nA.y < -kLevelFace) {
    const CVector u = normalize(CVector(0.0f, nA.y, nA.z));
    const CVector p = tyre.static_bpos + CVector(side * halfWidth, r * u.y, r * u.z);
    gTyrePoint = p;
    const CVector q = mB.multiplyTransposed(mA.multiply(p) + toVehicle);
    const float lift = faceDepth(corners, n, q) / -nA.y;
    if (lift > tyre.compr) {
      tyre.compr = lift;
      const float edgeX = tyre.static_bpos.x + side * halfWidth;
      const float square = r * r + edgeX * edgeX;
      tyre.swingradius = square > 0.0f ? std::sqrt(square) : 0.0f;
      if (lift > 0.0f) {
        tyre.surfnormal = -mB.multiply(n);
        tyre.on_gnd = int(side);
      }
    }
  }

  // The sweep of the tyre's centre through the step, from where it was
  // relative to where the object was a step earlier. A centre that has not
  // moved sweeps nothing.
  origin = mB.multiplyTransposed(wrappedDifference(tyre.last_ipos, b.wPos) + bData.wvel * dt);
  const CVector sweep = mB.multiplyTransposed(wrappedDifference(vehicle->wPos + tyre.ipos, tyre.last_ipos));
  if (!(sweep.lengthSquared() > 0.0f) || !isFinite(sweep)) return;
  direction = normalize(sweep);
  gBoxRay.reset();
  boxRayTest(corners, origin, direction, CVector(), EFaceRule::kNearest, EAxisOrder::kXYZ, gBoxRay);
  if (gBoxRay.crossings == 0) return;
  n = gBoxRay.normal;
  nA = bToA.multiply(n);
  const CVector contactNormal = -mB.multiply(n);
  const float pitchOfFace = atan2Safe(-nA.z, -nA.y);
  const float rollOfFace = atan2Safe(-nA.x, -nA.y);
  const float reach = r * std::max(std::fabs(std::sin(pitchOfFace)), std::fabs(std::sin(rollOfFace)));
  side = nA.x > 0.0f ? 1.0f : -1.0f;
  gWheelSide = side;
  const CVector u = normalize(CVector(0.0f, nA.y, nA.z));
  const CVector p = tyre.bpos + CVector(side * halfWidth, reach * u.y, reach * u.z);
  gTyrePoint = p;
  const CVector q = mB.multiplyTransposed(mA.multiply(p) + toVehicle);
  const float depth = faceDepth(corners, n, q);
  const int k = std::clamp(int(gWheelContactIndex), kFirstTyrePoint, kLastTyrePoint);
  simDataScrape& record = a.contactPoints[k];
  if (!(depth > record.height)) return;

  float strength = 0.0f;
  bool approaching = false;
  if (depth > 0.0f) {
    const CVector vA = aToB.multiply(pointVelocity(a.bvel, p, a.rates));
    const CVector vB = pointVelocity(bData.bvel, q, bData.rates);
    const float vn = dot(vA - vB, n);
    approaching = vn >= 0.0f && dt > 0.0f;
    if (approaching) strength = gCollideMass * vn / dt;
  }
  if (gCollideMode == 1) {
    if (approaching) {
      gCollideForceB = n * strength;
      gCollideTorqueB = cross(q, gCollideForceB);
      gCollideForceA = bToA.multiply(n * -strength);
      gCollideTorqueA = cross(p, gCollideForceA);
      b.wPos += mB.multiply(n) * depth;
    }
  } else {
    record.height = depth;
    record.normal = contactNormal;
    vehicle->props->scrapePoints[k] = p;
  }
  playerHitSound(vehicle, object, kWheelSoundScale * strength);
}
