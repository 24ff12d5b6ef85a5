/*
 * Takes a pose before a step and, when the step leaves a NaN or infinity behind, puts that pose
 * back whole, so position, angles and matrix still agree.
 */
#include "sim/sim_guard.h"

#include "foundation/system/entry_point.h"
#include "sim/sim_work.h"
#include "world/box.h"

namespace {

bool finiteMatrix(const CMatrix& m) {
  for (const auto& row : m.m)
    if (!isFinite(CVector(row[0], row[1], row[2]))) return false;
  return true;
}

}  // namespace

SSimPose SSimPose::of(const CBox& object) { return {object.wPos, object.wOrient, object.orientation}; }

bool stopIfNotFinite(CBox& object, const SSimPose& before, const char* where) {
  simDataStruct* s = object.simData;
  bool finite = isFinite(object.wPos) && isFinite(object.wOrient) && finiteMatrix(object.orientation);
  // An object without a simulation record is judged by its pose alone.
  if (s) finite = finite && isFinite(s->wvel) && isFinite(s->bvel) && isFinite(s->rates);
  if (finite) return true;
  object.wPos = before.position;
  object.wOrient = before.angles;
  object.orientation = before.orientation;
  // The accelerations, pending force and pending torque are not tested above, but are cleared too,
  // so nothing the failed step put there reaches the next one.
  if (s) s->wvel = s->bvel = s->rates = s->bacc = s->rateDot = s->extForce = s->extTorque = gZeroVector;
  const char* name = object.props && object.props->staticName[0] ? object.props->staticName : "(no model)";
  debugPrintf("%s - non-finite state of object %d %s: stopped\n", where, int(object.objectIndex), name);
  return false;
}
