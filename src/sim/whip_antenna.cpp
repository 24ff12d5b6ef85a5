/*
 * Integrates two damped swing angles from the truck's acceleration and speed, then lays out the
 * bent antenna as a chain of points. step() derives angleAccel, angleRate and angle in that order
 * and then calls computeBend() and computeSegments(). The last two depend on each other's order,
 * because the segments are built from bend and not from the angles.
 */
#include "sim/whip_antenna.h"

#include <algorithm>
#include <cmath>

#include "sim/vehicle.h"
#include "sim/sim_work.h"

namespace {

constexpr float kAccelLimit = 1000.0f;  // accelerations this large are taken as kAccelCap
constexpr float kAccelCap = 800.0f;

// The cap lies below the limit, so the result drops there: 999 passes unchanged, while 1000 gives
// 800 and -1500 gives -800.
float capAcceleration(float a) {
  if (std::fabs(a) >= kAccelLimit) return a < 0.0f ? -kAccelCap : kAccelCap;
  return a;
}

// Air drag of a speed v: factor·v², against the sign of v.
float drag(float factor, float v) {
  const float d = factor * v * v;
  return v < 0.0f ? -d : d;
}

}  // namespace

void SWhipAntenna::setDefaults() {
  swingInertia = 4.0f;
  swingInertiaY = 0.0f;
  swingInertiaZ = 4.0f;
  weightFactor = 1.0f;
  length = 4.0f;
  stiffness = 500.0f;
  damping = std::sqrt(300.0f);
  stiffnessZ = 500.0f;
  dampingZ = std::sqrt(300.0f);
  segmentCount = kWhipAntennaPoints;
}

void SWhipAntenna::step(const CVehicle* vehicle, float dt) {
  if (!vehicle || bPos.y <= 0.0f) return;
  const CVector& acc = vehicle->simData->bacc;
  const CVector& vel = vehicle->simData->bvel;
  const float ax = capAcceleration(acc.x);
  const float az = capAcceleration(acc.z);

  restAngle.x = 0.0f;
  restAngle.z = 0.0f;
  const float d1 = angle.x - restAngle.x;
  const float d2 = angle.y - restAngle.y;
  const float d3 = angle.z - restAngle.z;

  // Gravity tips the antenna further over; the truck's acceleration swings it.
  const float g = weightFactor * kGravity * length;
  const float h = length * 0.5f;
  const float f1 = ax * h + std::sin(d1) * g;
  const float f3 = az * h + std::sin(d3) * g;
  const float drag1 = drag(0.0025f * length, vel.x);
  const float drag3 = drag(0.5f * 0.005f * length, vel.z);

  angleAccel = CVector((-stiffness * d1 - damping * angleRate.x + f1 + drag1) / swingInertia, 0.0f,
                       (-stiffnessZ * d3 - dampingZ * angleRate.z + f3 + drag3) / swingInertiaZ);
  // The new rate, not the old one, moves the angles below; this order keeps a stiff spring
  // steadier at a given dt.
  angleRate = angleRate + angleAccel * dt;
  const float e1 = std::clamp(d1 + angleRate.x * dt, -kWhipAntennaMaxSwing, kWhipAntennaMaxSwing);
  const float e2 = d2 + angleRate.y * dt;
  const float e3 = std::clamp(d3 + angleRate.z * dt, -kWhipAntennaMaxSwing, kWhipAntennaMaxSwing);
  angle = restAngle + CVector(e1, e2, e3);
  computeBend();
  computeSegments();
}

void SWhipAntenna::computeBend() {
  const int n = std::clamp(segmentCount, 2, kWhipAntennaPoints);
  const float divisor = float(n - 1);
  // With five points the divisor is 4, so an angle of 0.4 gives a bend of 0.2. The clamp to at
  // least 2 points keeps the divisor above zero.
  bend = CVector(2.0f * angle.x / divisor, 0.0f, 2.0f * angle.z / divisor);
}

void SWhipAntenna::computeSegments() {
  const int n = std::clamp(segmentCount, 2, kWhipAntennaPoints);
  points[0] = CVector();
  // A quarter of the length suits the four segments of a five-point chain; fewer points make a
  // shorter chain.
  const float s = length * 0.25f;
  for (int i = 1; i < n; ++i) {
    // The factor grows from 1.2 to 1.8 towards the tip, so a bend of 0.2 tilts the first segment
    // by 0.24 and the fourth by 0.36.
    const float f = 1.0f + 0.2f * float(i);
    const float a = f * bend.z;
    const float b = f * bend.x;
    points[i] = points[i - 1] +
                CVector(std::sin(1.5708f - a) * s * std::sin(b), std::cos(a) * s, -std::sin(a) * s * std::cos(b));
    segmentAngles[i - 1] = CVector(-f * bend.z, 0.0f, -f * bend.x);
  }
}

void SWhipAntenna::clearPoints() {
  for (CVector& p : points) p = CVector();
}
