#include "sim/drag.h"

#include <algorithm>
#include <cmath>

#include "world/angle_helpers.h"
#include "sim/ground_pass.h"
#include "world/sim_data.h"
#include "sim/sim_work.h"
#include "sim/vehicle.h"

namespace {

constexpr float kHalfRho = 0.0011885f;         // half the air density
constexpr float kLeastPressure = 26.74125f;    // the dynamic pressure at 150 ft/s
constexpr int kSideAxis = 0, kVerticalAxis = 1, kForwardAxis = 2;

float signOf(float v) { return v > 0.0f ? 1.0f : v < 0.0f ? -1.0f : 0.0f; }

// The two body axes in the plane of a face across `acrossAxis`.
void inPlaneAxes(int acrossAxis, int& a, int& b) {
  a = kSideAxis;
  b = acrossAxis == kForwardAxis ? kVerticalAxis : kForwardAxis;
}

// The world point of a tyre's contact with the ground: its centre moved by
// the radius along its axle's down direction.
CVector tyreContactPoint(const CVehicle& v, const axleStruct& axle, const tireStruct& t) {
  const CVector contact(t.bpos.x + t.radius * axle.angleSin, t.bpos.y - t.radius * axle.angleCos, t.bpos.z);
  return v.wPos + v.orientation.multiply(contact);
}

float densityAt(const CVector& point) {
  setSurfaceFriction(point);
  return gSimMediumDensity;
}

// The leg of a corner's wetted triangle along a body axis: the corner's
// depth under the surface (along its record's normal) projected on the axis
// pointing from the corner into the face.
float leg(const CVehicle& v, int corner, int axis) {
  const simDataScrape& record = v.simData->contactPoints[corner];
  const CVector w = v.orientation.multiplyTransposed(record.normal * record.surfaceDepth);
  const float inward = v.props->scrapePoints[corner][axis] > 0.0f ? -1.0f : 1.0f;
  return w[axis] * inward;
}

float triangle(const CVehicle& v, int corner, int a, int b) {
  return 0.5f * std::fabs(leg(v, corner, a)) * std::fabs(leg(v, corner, b));
}

}  // namespace

SWadingArea computeWadingArea(float depth, float radius, float width) {
  SWadingArea area;
  if (!(depth > 0.0f) || !(radius > 0.0f)) return area;
  const float d = std::min(depth, 2.0f * radius);
  const float h = radius - d;
  const float r2 = radius * radius;
  area.front = d * width;
  if (h >= 0.0f) {
    const float a = std::acos(std::clamp(h / radius, -1.0f, 1.0f));
    area.side = r2 * a - h * radius * std::sin(a);
    area.top = 2.0f * radius * std::sin(a) * width;
  } else {
    // More than half under: the disc less the segment still above the
    // surface, which grows to the whole disc at full depth.
    const float a = std::acos(std::clamp(-h / radius, -1.0f, 1.0f));
    area.side = kSimPi * r2 - (r2 * a + h * radius * std::sin(a));
    area.top = 2.0f * radius * width;
  }
  return area;
}

float faceWettedArea(const CVehicle& vehicle, int under, int acrossAxis, const int* corners, const bool* sunk) {
  int a, b;
  inPlaneAxes(acrossAxis, a, b);
  const CVector* points = vehicle.props->scrapePoints;
  if (under == 1) {
    for (int i = 0; i < 4; ++i)
      if (sunk[i]) return triangle(vehicle, corners[i], a, b);
  }
  if (under == 2) {
    int first = -1, second = -1;
    for (int i = 0; i < 4; ++i)
      if (sunk[i]) (first < 0 ? first : second) = i;
    const CVector edge = points[corners[second]] - points[corners[first]];
    const bool alongA = std::fabs(edge[a]) >= std::fabs(edge[b]);
    const int along = alongA ? a : b, across = alongA ? b : a;
    // Corners that share no edge of the face: two triangles.
    if (std::fabs(edge[across]) > std::fabs(edge[along]) * 0.5f)
      return triangle(vehicle, corners[first], a, b) + triangle(vehicle, corners[second], a, b);
    const float legs = std::fabs(leg(vehicle, corners[first], across)) + std::fabs(leg(vehicle, corners[second], across));
    return 0.5f * std::fabs(edge[along]) * legs;
  }
  if (under == 3) {
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    int dry = 0;
    for (int i = 0; i < 4; ++i) {
      for (int axis : {a, b}) {
        lo[axis] = std::min(lo[axis], points[corners[i]][axis]);
        hi[axis] = std::max(hi[axis], points[corners[i]][axis]);
      }
      if (!sunk[i]) dry = i;
    }
    const float full = (hi[a] - lo[a]) * (hi[b] - lo[b]);
    return std::max(full - triangle(vehicle, corners[dry], a, b), 0.0f);
  }
  return 0.0f;
}

SFaceDrag faceDrag(const CVehicle& vehicle, const int* corners, int acrossAxis) {
  SFaceDrag result;
  const simDataScrape* records = vehicle.simData->contactPoints;
  bool sunk[4];
  int under = 0, firstSunk = -1;
  for (int i = 0; i < 4; ++i) {
    sunk[i] = records[corners[i]].surfaceDepth > 0.0f;
    if (!sunk[i]) continue;
    ++under;
    if (firstSunk < 0) firstSunk = corners[i];
  }
  // A face wholly under the surface is left to its neighbours.
  if (under == 0 || under == 4) return result;
  result.area = faceWettedArea(vehicle, under, acrossAxis, corners, sunk);
  result.density = densityAt(vehicle.wPos + vehicle.orientation.multiply(vehicle.props->scrapePoints[firstSunk]));
  return result;
}

CVector computeDragAreas(CVehicle& v, CVector area) {
  CVector k, lever;
  bool anySunk = false;
  for (const tireStruct& t : v.wheels()) anySunk = anySunk || t.htUnderSurf > 0.0f;
  if (anySunk) {
    SWadingArea wading[4];
    float density[4] = {};
    for (int i = 0; i < 4; ++i) {
      const tireStruct& t = v.wheel(i);
      wading[i] = computeWadingArea(t.htUnderSurf, t.radius, t.width);
      if (t.htUnderSurf > 0.0f) density[i] = densityAt(tyreContactPoint(v, v.axleOf(i), t));
    }
    auto deeper = [&](int i, int j) { return v.wheel(j).htUnderSurf > v.wheel(i).htUnderSurf ? j : i; };
    auto count = [&](int i, int axis, float a) {
      if (!(v.wheel(i).htUnderSurf > 0.0f)) return;
      area[axis] -= a;
      k[axis] += a * density[i];
      CVector arm = v.wheel(i).bpos - v.cgPos;
      arm[axis] = 0.0f;
      lever += arm * (a * density[i]);
    };
    // Sideways only the deeper tyre of each axle, forward only the deeper
    // tyre of each side; every sunk tyre from above.
    for (int axle : {0, 2}) {
      const int i = deeper(axle, axle + 1);
      count(i, kSideAxis, wading[i].side);
    }
    for (int i = 0; i < 4; ++i) count(i, kVerticalAxis, wading[i].top);
    for (int side = 0; side < 2; ++side) {
      const int i = deeper(side, side + 2);
      count(i, kForwardAxis, wading[i].front);
    }
    for (int axis = 0; axis < 3; ++axis) area[axis] = std::max(area[axis], 0.0f);
  }

  // The body faces the truck moves into.
  const CVector& velocity = v.simData->bvel;
  auto faces = [&](const int (*list)[4], int count, int axis) {
    float sum = 0.0f, density = 0.0f;
    for (int f = 0; f < count; ++f) {
      const SFaceDrag face = faceDrag(v, list[f], axis);
      sum += face.area;
      // The medium of the last face that is under: a dry face after it
      // must not leave the sunken area with no drag at all.
      if (face.area > 0.0f) density = face.density;
    }
    area[axis] -= sum;
    k[axis] += sum * density;
  };
  faces(velocity.z > 0.0f ? &kFrontFace : &kRearFace, 1, kForwardAxis);
  if (velocity.y <= 0.0f)
    faces(&kBottomFace, 1, kVerticalAxis);
  else
    faces(kUpperFaces, 3, kVerticalAxis);

  for (int axis = 0; axis < 3; ++axis) k[axis] += std::max(area[axis], 0.0f) * kAirDensity;
  v.dragLever = lever;
  return k;
}

void CVehicle::addDrag(float areaX, float areaY, float areaZ, float cl, float cd, float cy) {
  const CVector k = computeDragAreas(*this, CVector(areaX, areaY, areaZ));
  const CVector& b = simData->bvel;
  const CVector drag(k.x * 0.5f * b.x * b.x * cy * signOf(b.x), k.y * 0.5f * b.y * b.y * cl * signOf(b.y),
                     k.z * 0.5f * b.z * b.z * cd * signOf(b.z));
  gSimForce -= drag;
  gSimAeroForce = -drag;
  finalAeroForce = -drag;
}

void CVehicle::addAngularDrag(float areaX, float areaY, float) {
  const CVector& b = simData->bvel;
  const float pressure = std::max(kHalfRho * b.lengthSquared(), kLeastPressure);
  const float length = 2.0f * faxle.rtire.bpos.z;
  const CVector& w = simData->rates;  // q about x, r about y, p about z
  gSimTorque = {};
  gSimTorque.x = areaY * length * cmq * w.x * pressure;
  gSimTorque.z = clp * w.z * areaX * length * pressure;
  gSimTorque.y = cnr * w.y * areaX * length * pressure;
}
