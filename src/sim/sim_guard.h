// The guard against a step that leaves an object's state non-finite: the
// object goes back to where the step found it, stops, and the debug output
// says so, so that one bad step cannot poison the frames after it.
#pragma once

#include "foundation/math/dir_matrix.h"
#include "foundation/math/vector.h"

class CBox;

// Where an object stood before a step.
struct SSimPose {
  CVector position;
  CVector angles;
  CMatrix orientation;

  static SSimPose of(const CBox& object);
};

// True when the position, angles, orientation and motion of the object are
// all finite. Otherwise the object is put back to the pose, its velocities,
// rates, accelerations and pending force and torque become zero, the debug
// output names it and `where`, and the result is false.
bool stopIfNotFinite(CBox& object, const SSimPose& before, const char* where);
