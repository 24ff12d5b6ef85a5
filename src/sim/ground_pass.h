// The ground contact pass that ends every simulation sub-step, and the two
// terrain queries of the contact code: the ground probe (how deep a point of
// an object lies, the ground's normal and surface there) and the surface
// query (grip and surrounding medium).
#pragma once

struct CVector;

// Lets every moving object of the sim list meet the ground: box objects that
// move or have a pending force settle on it, static ones have their
// orientation rebuilt from their angles, vehicles have their axles levelled
// and then, unless the helicopter carries them, their body and wheel contact;
// last their wheel records for the display are filled from the tyres.
void groundContactPass();

// Probes the ground under a point of an object at `position` (its wPos):
// in gSimVecA the body-axis offset of the point, in gSimTmp how far to lower
// it along the object's up axis (0.95 x that). Leaves the probe point in
// gSimVecA, the ground normal in gSimVecB, the depth below the ground less
// the sink allowance of soft surfaces in gSimTmp, and gSimGroundPoint,
// gSimSurfaceCode and gSimImmersion. withObjects includes the complex
// collision objects near the point.
void groundProbe(const CVector& position, int withObjects);

// gSimFriction and gSimMediumDensity for the surface at a world position.
void setSurfaceFriction(const CVector& position);
