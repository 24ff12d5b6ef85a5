// The two tyre-model steps the drive line calls, in the form the motion
// step needs until the tyre model takes them over: no wheel spin, and tyres
// that put no longitudinal force on the body and are not turned by it.
#include "sim/body_contact.h"
#include "sim/drive_train.h"
#include "sim/vehicle.h"

void updateWheelSpin(CVehicle&, tireStruct& tyre) { tyre.slipRatio = 0.0f; }

void longitudinalTyreForce(CVehicle&, axleStruct&, tireStruct& tyre, float) { tyre.bforce = CVector(); }

void rollWheelFromGround(CVehicle&, int) {}
