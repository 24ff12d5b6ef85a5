// The whip antenna a truck may carry: a damped spring-pendulum in two swing
// angles (sideways and fore-and-aft) driven by the truck's body acceleration,
// gravity and air drag, stepped once per vehicle step while the truck is in
// view. Each step also gives the chain of points along the bent antenna that
// the truck draw follows. Feet, seconds, radians.
#pragma once

#include <cstdint>

#include "foundation/math/vector.h"

class CVehicle;

constexpr int kWhipAntennaPoints = 5;
constexpr float kWhipAntennaMaxSwing = 0.698133f;  // 40 degrees either way

struct SWhipAntenna {
  SWhipAntenna() { setDefaults(); }

  float swingInertia = 4.0f;   // of the first (sideways) angle
  float swingInertiaY = 0.0f;  // of the second angle, which is not driven
  float swingInertiaZ = 4.0f;  // of the third (fore-and-aft) angle
  float weightFactor = 1.0f;   // factor of the gravity term
  float length = 4.0f;         // feet
  float stiffness = 500.0f;    // spring and damping of the first angle
  float damping = 17.320508f;
  float stiffnessZ = 500.0f;   // and of the third
  float dampingZ = 17.320508f;
  CVector bPos;                // mount, body axes; the antenna is active only above y 0
  CVector angle;               // swing angles: sideways, not driven, fore-and-aft
  CVector angleRate;
  CVector angleAccel;
  CVector bend;                // bend per segment of the first and third angle
  CVector restAngle;
  int32_t segmentCount = kWhipAntennaPoints;
  CVector points[kWhipAntennaPoints];  // the chain in the antenna's frame, the first at the mount
  CVector segmentAngles[kWhipAntennaPoints - 1];  // orientation angles of the four segments

  // The nine constants and the segment count to their defaults; the mount
  // and the motion are kept.
  void setDefaults();
  // One step of dt seconds from the vehicle's body acceleration and
  // velocity; nothing without a vehicle or with the mount at or below y 0.
  void step(const CVehicle* vehicle, float dt);
  // The bend per segment from the swing angles.
  void computeBend();
  // The chain points and segment angles from the bend.
  void computeSegments();
  // Every chain point to (0, 0, 0): the truck is out of view.
  void clearPoints();
};
