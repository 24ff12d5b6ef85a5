/*
 * Integrates a damped pitch and roll pendulum, one step per update call, from the vehicle's speed
 * change and lateral acceleration. Angles, rates and lastForwardSpeed carry over between calls,
 * while the base point, accelerations, torques and tip offset are worked out afresh each time.
 */
#include "sim/head_sway.h"

#include <algorithm>
#include <cmath>

#include "sim/sim_work.h"
#include "sim/vehicle.h"

namespace {

constexpr float kJoltLimit = 500.0f;
constexpr float kSidePushLimit = 75.0f;
constexpr float kPitchForward = 0.4363f;  // 25 degrees
constexpr float kPitchBack = -0.2618f;    // 15 degrees
constexpr float kTurnLimit = 0.4363f;

}  // namespace

void headSwayStruct::setDefaults() {
  mass = 20.0f;
  length = 1.0f;
  weight = mass * kGravity;
  pitchStiffness = 15.0f;
  rollStiffness = 100.0f;
  pitchDamping = 12.5f;
  rollDamping = 250.0f;
  lastForwardSpeed = 0.0f;
  bPos = initBPos;
  pitchMoment = 5.0f;
  yawMoment = 15.0f;
  rollMoment = 15.0f;
  rates = CVector();
  accelerations = CVector();
  tipOffset = CVector();
  pitchTorque = yawTorque = rollTorque = 0.0f;
}

void headSwayStruct::update(const CVehicle* vehicle, float dt) {
  if (!vehicle) return;
  const simDataStruct& s = *vehicle->simData;
  float compressionSum = 0.0f;
  for (int i = 0; i < 4; ++i) compressionSum += vehicle->wheel(i).compression;
  // Starting from initBPos in each step keeps the drop from adding up.
  bPos = initBPos;
  bPos.y -= 0.0075f * compressionSum;  // 0.03 x the mean compression

  const float change = s.bvel.z - lastForwardSpeed;
  // The cube mutes small speed changes and its sign opposes them: a gain of 10 gives -10, a loss
  // of 40 gives 640, held to 500.
  const float jolt = std::clamp(-0.01f * change * change * change, -kJoltLimit, kJoltLimit);
  const float sidePush = std::clamp(s.bacc.x, -kSidePushLimit, kSidePushLimit);

  const float k = length * 0.3333f;
  const float pitchNumerator = -pitchDamping * rates.x - pitchStiffness * angles.x + jolt * k * std::cos(angles.x);
  const float rollNumerator = -rollDamping * rates.z - rollStiffness * angles.z + sidePush;
  accelerations = CVector(pitchNumerator / pitchMoment, 0.0f, rollNumerator / rollMoment);
  pitchTorque = pitchNumerator + weight * k * std::sin(angles.x);
  rollTorque = rollNumerator + weight * k * std::sin(angles.z);
  yawTorque = 0.0f;

  const float h = dt * 0.5f;
  // The rates are advanced first, so the angles already move with the new ones.
  rates += accelerations * h;
  angles += rates * h;
  // This extra decay of pitch applies only while the speed change stays within about 4.6; roll
  // decays in every step.
  if (std::fabs(jolt) <= 1.0f) angles.x *= 0.85f;
  angles.z *= 0.7f;
  angles.y = vehicle->faxle.steering_angle;

  angles.x = std::clamp(angles.x, kPitchBack, kPitchForward);
  angles.y = std::clamp(angles.y, -kTurnLimit, kTurnLimit);
  angles.z = std::clamp(angles.z, -kTurnLimit, kTurnLimit);

  const float cp = std::cos(angles.x);
  tipOffset = CVector(-length * cp * std::sin(angles.z), length * cp, length * std::sin(angles.x) * std::cos(angles.z));
  lastForwardSpeed = s.bvel.z;
}
