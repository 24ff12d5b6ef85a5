// The drive-train, recovery and body-contact steps in the form the motion
// step needs until the engine and body-contact models take them over: gears
// that change only on request, an even torque split, wheels that pass on the
// drive force they hold, a helicopter lift that only counts down, and body
// points tested against the terrain alone.
#include "sim/vehicle_dynamics.h"

#include "sim/ground_pass.h"
#include "sim/simulation.h"
#include "sim/sim_work.h"
#include "sim/tyres.h"
#include "sim/vehicle.h"

namespace {

constexpr int kReverseGear = 2;

}  // namespace

void helicopterLift(CVehicle& vehicle, float dt) {
  if (vehicle.heliTimer > 0.0f && dt > 0.0f) vehicle.heliTimer = vehicle.heliTimer > dt ? vehicle.heliTimer - dt : 0.0f;
}

void changeGear(CVehicle& vehicle) {
  transmissionStruct& xm = vehicle.xm;
  if (xm.shiftRequest == 0) return;
  const int gear = xm.gear + (xm.shiftRequest > 0 ? 1 : -1);
  if (gear >= kReverseGear && gear <= xm.maxGear) xm.gear = gear;
  xm.shiftRequest = 0;
}

void splitAxleTorque(CVehicle& vehicle) {
  for (axleStruct* axle : {&vehicle.faxle, &vehicle.raxle}) {
    axle->axleSplit = axle->torque_pct;
    axle->axleSplitAdjust = 0.0f;
  }
}

void driveWheel(CVehicle& vehicle, axleStruct& axle, tireStruct& tyre) {
  if (tyre.on_gnd)
    longitudinalTyreForce(vehicle, axle, tyre, tyre.drive_force);
  else
    tyre.bforce = CVector();
}

void updateDifferential(axleStruct& axle) { axle.wheelShareLeft = axle.wheelShareRight = 0.5f; }

// ---------------------------------------------------------------- the ground pass

namespace {

constexpr int kBodyPoints = 12;  // body points 1..12

// The ground probe at one body point of the vehicle, lowered by `lower`.
void probe(const CVehicle& vehicle, const CVector& bodyPoint, float lower, int withObjects) {
  gSimVecA = bodyPoint;
  gSimTmp = lower;
  groundProbe(vehicle.wPos, withObjects);
}

}  // namespace

void CVehicle::bodyContact() {
  simDataScrape* records = simData->contactPoints;
  simData->groundContacts = 0;
  for (int i = 1; i <= kBodyPoints; ++i) {
    probe(*this, props->scrapePoints[i], 0.0f, 0);
    simDataScrape& record = records[i];
    if (gSimTmp > record.height) {
      record.height = gSimTmp;
      record.normal = gSimVecB;
    }
    if (record.height >= 0.0f) simData->groundContacts += 1;
  }
}
