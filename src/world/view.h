// The views: the camera of each local player. This is their least form: the
// view records with their start values and the main view's mode, chase
// distance, pitch, heading and zoom that the situation file reads and writes.
#pragma once

#include <cstdint>

#include "foundation/math/vector.h"

class CVehicle;

// One view (distances in 1/256 ft, angles in 65536 units per turn).
struct SViewState {
  int32_t distance;       // chase distance from the pivot
  int32_t pitch;          // the player's pitch for the mode
  int32_t heading;        // the player's heading offset from the vehicle's heading
  CVehicle* vehicle;      // the followed vehicle
  float zoom;             // zoom given to the 3D front end
  int32_t mode;           // camera mode (0 Hood)
  CVector position;       // camera position
  CVector angles;         // camera pitch, heading, bank (radians)
  CVector displacement;   // camera movement during this frame
  CVector velocity;       // camera velocity, ft/s
  CVector lastPosition;
  CVector lastAngles;
  int32_t lastMode;       // -1 none
  int32_t vehicleIndex;   // index of vehicle in the situation's vehicle list
  int32_t lastVehicleIndex;
  int32_t lastPanHeading;
  int32_t panHeading;
  int32_t settleTime;     // 1/65536 s
  CVector offset;         // camera axes, added to the chase position
  int32_t pivot[3];       // 1/256 ft
  int32_t chaseAngles[3]; // pitch, bank, heading
  float inertiaPull;
  int32_t lastOutsideMode;
};

// Distance 512 ft, mode Hood, the last-values -1, everything else zero.
void initViewState(SViewState& view);

extern SViewState gMainView;
extern SViewState gSecondView;
extern SViewState* gCurrentView;  // the view being drawn
extern CVehicle* gViewVehicle;    // the vehicle of the main view
