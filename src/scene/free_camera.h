// The free camera: an orbit camera for inspecting the scene. It looks at a
// target point from a distance along its pitch and heading, with a sideways
// and vertical pan and a zoom, moved with the keyboard (the numeric pad,
// Q and A, the equals and minus keys; Left Alt slows it, Left Shift speeds
// it up) and reset to its home values. Main thread only.
#pragma once

#include <cstdint>

#include "foundation/math/vector.h"

// Reset groups: a bit mask of what an update moves or a reset restores.
enum : int {
  kFreeCameraPitch = 1,
  kFreeCameraHeading = 2,
  kFreeCameraDistance = 4,
  kFreeCameraPan = 8,
  kFreeCameraZoom = 16,
  kFreeCameraAll = 31,
};

// The key codes the free camera reads (keyboard scan codes).
enum : int {
  kFreeKeyMinus = 12,
  kFreeKeyEquals = 13,
  kFreeKeyQ = 16,
  kFreeKeyA = 30,
  kFreeKeyLeftShift = 42,
  kFreeKeySlash = 53,
  kFreeKeyPadMultiply = 55,
  kFreeKeyLeftAlt = 56,
  kFreeKeyPadMinus = 74,
  kFreeKeyPad4 = 75,
  kFreeKeyPad5 = 76,
  kFreeKeyPad6 = 77,
  kFreeKeyPadPlus = 78,
  kFreeKeyPad8 = 72,
  kFreeKeyPad2 = 80,
  kFreeKeyPad0 = 82,
  kFreeKeyPadDecimal = 83,
};

struct SFreeCamera {
  float homeDistance;  // restored by a reset
  float homeZoom;
  float homePitch;  // radians
  float homeHeading;
  float homePan[2];  // sideways, vertical
  CVector target;    // the point looked at
  float pitch;       // radians
  float heading;
  float distance;  // feet
  float pan[2];    // sideways and vertical pan in camera axes, feet
  float zoom;
};

extern SFreeCamera gFreeCamera;  // set up by the module's static initialisation

// Home values (distance 12, zoom 1, pitch and heading from the module's
// start values, no pan, target at the origin), then a full reset.
void initFreeCamera(SFreeCamera* camera);
// Copies the home value of each group in the mask into the current value.
void resetFreeCamera(SFreeCamera* camera, int groups);
// Keyboard control of the groups in the mask over the last frame time
// (gFrameTime), then the limits.
void updateFreeCamera(SFreeCamera* camera, int groups);
// Heading wrapped once into -pi..pi; pitch within -pi/2..pi/2, distance
// within 0.1..10000, zoom within 0.01..100.
void clampFreeCamera(SFreeCamera* camera);
// The camera's view: angles (pitch, heading, 0); the position at the
// distance behind the target along those angles, moved by the pan; the
// zoom times 18. Any output may be null.
void getFreeCameraView(const SFreeCamera* camera, CVector* position, CVector* angles, float* zoom);
// Hands the view to the 3D front end (scaled zoom, position, angles).
void applyFreeCamera(const SFreeCamera* camera);
