#include "foundation/truck_force.h"

CTruckForce gTruckForce;

// No force device exists: the effects stay uninitialised.
bool CTruckForce::init() { return initialised; }

bool CTruckForce::release() {
  initialised = false;
  return true;
}

void CTruckForce::setEnabled(int flag) { enabled = flag; }

void CTruckForce::setStrength(float value) { strength = value; }

void CTruckForce::setSpringStrength(float value) { springStrength = value; }
