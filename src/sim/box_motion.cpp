// The rigid-body slots of the world objects. The pipeline's shape is fixed
// here: computeForces runs the force slots in order and sumTorques sums about
// the zero lever arm; the step itself is built with the simulation step.
#include "world/box.h"

void CBox::simulate(float) {}

void CBox::computeForces() {
  const CVector size = props ? props->size : CVector();
  addGravity();
  addDrag(size.y * size.z, size.z * size.x, size.x * size.y, 1.0f, 1.0f, 1.0f);
  addAngularDrag(size.y * size.z, size.z * size.x, size.x * size.y);
  groundContact();
  sumForces();
}

void CBox::addGravity() {}
void CBox::addDrag(float, float, float, float, float, float) {}
void CBox::addAngularDrag(float, float, float) {}
void CBox::groundContact() {}
void CBox::sumForces() {}
void CBox::sumTorques() { sumTorquesAbout(gZeroVector); }
void CBox::sumTorquesAbout(const CVector&) {}
void CBox::angularAcceleration(float, float, float) {}
void CBox::integrateAngularVelocity(float) {}
void CBox::integratePosition(float) {}
void CBox::integrateOrientation(float) {}
