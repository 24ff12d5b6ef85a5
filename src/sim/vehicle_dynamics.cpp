// The wheel and tyre steps in the form the motion step needs until the
// suspension and tyre models take them over: wheels that follow the body,
// tyres that put no force on it.
#include "sim/vehicle_dynamics.h"

#include "sim/ground_pass.h"
#include "sim/simulation.h"
#include "sim/sim_work.h"
#include "sim/vehicle.h"

namespace {

constexpr int kFirstWheelRecord = 13;

}  // namespace

void setEffectiveCornering(CVehicle& vehicle) {
  for (tireStruct& t : vehicle.wheels()) t.CF = t.initCF * vehicle.tireGripFactor * gSimGrip;
}

void updateWheelGeometry(CVehicle& vehicle) {
  for (tireStruct& t : vehicle.wheels()) {
    t.bpos = t.static_bpos + CVector(0.0f, t.compression, 0.0f);
    t.ipos = vehicle.orientation.multiply(t.bpos);
  }
}

void computeTyreForces(CVehicle& vehicle) {
  gSimTyreCapacity = gSimTyreLateral = gSimTyreLongitudinal = 0.0f;
  for (tireStruct& t : vehicle.wheels()) t.bforce = CVector();
}

void updateContactProbes(CVehicle& vehicle) {
  simDataScrape* records = vehicle.simData->contactPoints;
  for (tireStruct& t : vehicle.wheels()) {
    t.compr = kNoContactHeight;
    t.swingradius = 0.0f;
  }
  for (int i = 1; i < kVehicleContactCount; ++i) records[i].height = kNoContactHeight;
  gSimOrient = vehicle.orientation;
  for (int i = kFirstWheelRecord; i < kVehicleContactCount; ++i) {
    gSimVecA = vehicle.props->scrapePoints[i];
    gSimTmp = 0.0f;
    groundProbe(vehicle.wPos, 1);
    records[i].height = gSimTmp;
    records[i].normal = gSimVecB;
  }
}

// ---------------------------------------------------------------- the ground pass

namespace {

// The ground probe at one body point of the vehicle, lowered by `lower`.
void probe(const CVehicle& vehicle, const CVector& bodyPoint, float lower, int withObjects) {
  gSimVecA = bodyPoint;
  gSimTmp = lower;
  groundProbe(vehicle.wPos, withObjects);
}

}  // namespace

void CVehicle::resetAxleContacts() {
  for (axleStruct* axle : {&faxle, &raxle}) {
    axle->contactDepth = axle->contactForce = 0.0f;
    axle->contactNormal = CVector(0.0f, 1.0f, 0.0f);
  }
}

void CVehicle::axleContact() {
  for (tireStruct& t : wheels()) {
    // The wheel centre in body axes, probed 0.95 of the radius below it.
    probe(*this, orientation.multiplyTransposed(t.ipos), t.radius, 1);
    // A tyre that an object lifts stays on it.
    if (gSimTmp >= 0.0f) t.on_gnd = 1;
    else if (!(t.compr > 0.0f)) t.on_gnd = 0;
    t.terrainType = gSimSurfaceCode;
    t.htUnderSurf = gSimImmersion;
  }
}
