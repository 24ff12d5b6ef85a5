// One simulated truck. This is its least form: the fields the truck force
// effects and the gauge line read from the player's truck.
#pragma once

#include <cstdint>

#include "foundation/math/dir_matrix.h"
#include "foundation/math/vector.h"

// One wheel, as the force effects see it.
struct tireStruct {
  int32_t on_gnd = 0;       // non-zero while the wheel touches the ground
  uint32_t terrainType = 0; // the surface code under the wheel in the high 16 bits
  float grip = 0.0f;
  CVector ipos;             // wheel centre's offset from the truck's position (world axes)
  float radius = 0.0f;      // feet
  float htUnderSurf = 0.0f; // depth of the wheel under the ground or water surface
};

class CVehicle {
 public:
  CVector position;         // feet; y is the height
  CMatrix orientation;      // body to world
  CVector bodyVelocity;     // feet per second, body axes
  // Force-feedback vectors the simulation fills when the truck hits or lands.
  CVector ffCrash;
  CVector ffGround;
  CVector ffStackCancel;
  float ffHold = 0.0f;      // positive while the truck must not produce forces
  tireStruct tire[4];       // front right, front left, rear right, rear left
  // Read by the debug gauge line of small screens.
  float engineSpeed = 0.0f; // revolutions per minute
  int32_t gearIndex = 3;    // 3 is neutral
  float speed = 0.0f;       // feet per second along the truck's path
};
