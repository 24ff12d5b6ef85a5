/*
 * Walks the sim list and brings each entry to the ground according to its kind, and answers the
 * terrain queries of the contact code. The queries return nothing: groundProbe takes its input
 * from gSimOrient, gSimVecA and gSimTmp and writes results over gSimVecA, gSimVecB and gSimTmp, so
 * the last two inputs must be loaded again before another probe. Because gSimOrient is shared, the
 * pass loads it for an object before contact work on that object starts.
 */
#include "sim/ground_pass.h"

#include "sim/ground_contact.h"
#include "world/sim_data.h"
#include "sim/sim_work.h"
#include "sim/vehicle.h"
#include "sim/wheels.h"
#include "world/box.h"
#include "world/ground.h"
#include "world/water.h"

namespace {

constexpr float kSettleForce = 5.0f;  // a pending force at least this long settles a resting object
constexpr float kSettleSpeed = 1.0f;  // ft/s
constexpr float kProbeLowering = 0.95f;
constexpr float kVariantsPerFoot = 12.0f;  // a soft surface lets a point sink a foot per 12 steps of its variant

// Friction coefficients of the surface classes; any other class grips as 1.0.
struct SSurfaceGrip {
  int surfaceClass;
  float friction;
};
constexpr SSurfaceGrip kSurfaceGrips[] = {
    {100, 1.0f},   // cement
    {200, 0.9f},   // dirt
    {300, 0.5f},   // water
    {400, 0.5f},   // mud
    {500, 0.7f},   // sand
    {600, 0.7f},   // grass
    {700, 0.6f},   // gravel
    {800, 0.3f},   // ice
    {900, 0.5f},   // snow
    {1000, 0.8f},  // metal
    {1100, 0.8f},  // wood
    {1200, 0.6f},  // rock
    {1300, 0.5f},  // at or below the water surface
};

float surfaceFriction(int surfaceClass) {
  for (const SSurfaceGrip& grip : kSurfaceGrips)
    if (grip.surfaceClass == surfaceClass) return grip.friction;
  return 1.0f;
}

}  // namespace

void groundContactPass() {
  for (int i = 0; i < gSimList.count; ++i) {
    const SSimEntry& entry = gSimList.entries[i];
    CBox* object = entry.object;
    if (!object) continue;
    if (entry.kind == kSimKindObject) {
      if (object->isDynamic == 0) {
        object->orientation.setAngles(object->wOrient);
        continue;
      }
      gSimOrient = object->orientation;
      const simDataStruct* s = object->simData;
      // Either condition is enough, so an object at rest with a pending force of 4 is skipped
      // while one with 5 is settled.
      if (s->extForce.length() >= kSettleForce || s->wvel.length() >= kSettleSpeed) settleOnGround(object);
    } else if (entry.kind == kSimKindVehicle) {
      CVehicle* vehicle = boxCast<CVehicle>(object);
      if (!vehicle) continue;
      gSimOrient = vehicle->orientation;
      levelAxles(*vehicle);
      if (vehicle->heliTimer <= 0.0f) {
        vehicle->bodyContact();
        wheelContact(*vehicle);
      }
      updateWheelRecords(*vehicle);
    }
  }
}

void groundProbe(const CVector& position, int withObjects) {
  const CMatrix& m = gSimOrient;
  const CVector offset = m.multiply(gSimVecA);
  gSimVecB = offset;
  // gSimTmp is still the caller's lowering here: 2 moves the point 1.9 down the object's own up
  // axis, not the world's.
  const CVector p = position + offset + m.multiply(CVector(0.0f, -kProbeLowering * gSimTmp, 0.0f));
  gSimVecA = p;
  float height = 0.0f;
  gGround->groundHeightAndNormal(p, &gSimVecB, &height, withObjects);
  gSimGroundPoint = CVector(p.x, height, p.z);
  gSimSurfaceCode = gGround->surfaceProperties(gSimGroundPoint);
  const float depth = height - p.y;
  gSimImmersion = int(gSimSurfaceCode >> 16) == kWaterSurfaceCode ? getWaterLevel() - p.y : depth;
  // Bits 8 to 15 of the surface code hold the variant. Variant 6 allows half a foot of sinking, so
  // a depth of 0.75 becomes 0.25; gSimImmersion is set without this allowance.
  gSimTmp = depth - float((gSimSurfaceCode >> 8) & 0xFF) / kVariantsPerFoot;
}

void setSurfaceFriction(const CVector& position) {
  const int surfaceClass = int(gGround->surfaceProperties(position) >> 16);
  gSimFriction = surfaceFriction(surfaceClass);
  gSimMediumDensity = surfaceClass == 300 || surfaceClass == kWaterSurfaceCode ? kWaterDensity : kAirDensity;
}
