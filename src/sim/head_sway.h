// The driver's head sway: a damped two-axis pendulum driven by the truck's
// longitudinal jolts and lateral acceleration, with the head turned by the
// steering. Stepped while the truck is visible; the drawing code reads bPos
// and the angles.
#pragma once

#include "foundation/math/vector.h"

class CVehicle;

struct headSwayStruct {
  // Zero angles, rates and accelerations, then the defaults.
  headSwayStruct() { setDefaults(); }
  // The default pendulum (not the angles).
  void setDefaults();
  // One step of dt seconds from the vehicle's motion; nothing without a vehicle.
  void update(const CVehicle* vehicle, float dt);

  float mass = 0.0f;
  float length = 0.0f;  // pendulum length, feet
  float weight = 0.0f;  // mass x g
  float pitchStiffness = 0.0f, rollStiffness = 0.0f;
  float pitchDamping = 0.0f, rollDamping = 0.0f;
  float lastForwardSpeed = 0.0f;  // body forward speed of the previous step
  CVector bPos;                   // current head base point, body axes
  CVector initBPos;               // the truck file's head position
  float pitchMoment = 0.0f, yawMoment = 0.0f, rollMoment = 0.0f;
  CVector angles;                 // pitch, yaw, roll (rad)
  CVector rates;
  CVector accelerations;
  CVector tipOffset;              // the pendulum tip from bPos
  float pitchTorque = 0.0f, yawTorque = 0.0f, rollTorque = 0.0f;
};
