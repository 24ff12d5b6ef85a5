// The player's winch. This is its least form: the reel input the controls
// leave for it, the reel direction it takes while engaged, and the cable
// coupling the truck's step hands its state to; the cable itself is not
// built yet, so it never pulls (never active).
#pragma once

#include <cstdint>

#include "foundation/math/vector.h"

class CWinch {
 public:
  // While engaged: takes the pending reel input (1 in, -1 out, anything else
  // 0) into the reel and clears it; otherwise nothing.
  void applyReelInput();
  // Race start: detached, no reel input.
  void setup();

  // ---- the cable coupling of the truck's step, in this order
  void setWheelsDown(int down) { wheelsDown = down; }
  void setBodyVelocity(const CVector& velocity) { bodyVelocity = velocity; }
  void setForceInput(const CVector& force) { forceInput = force; }
  void setGravityForce(const CVector& force) { gravityForce = force; }
  // One step of the cable: without a cable nothing pulls.
  void stepCable();
  int isActive() const { return active; }
  // Force (lb) and torque (about x, y, z) on the truck, body axes.
  const CVector& getCableForce() const { return cableForce; }
  const CVector& getCableTorque() const { return cableTorque; }

  int32_t engaged = 0;  // the winch is attached
  int32_t reel = 0;     // reel direction of this frame
  // The coupling's inputs and outputs of the last step.
  int32_t wheelsDown = 0;
  CVector bodyVelocity, forceInput, gravityForce;
  CVector cableForce, cableTorque;
  int32_t active = 0;
};

extern CWinch gWinch;
extern int32_t gWinchReelInput;  // set by the controls, taken once per simulation frame
