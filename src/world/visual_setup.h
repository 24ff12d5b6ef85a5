// The visual set-up of world objects: what an object needs before it is
// simulated and drawn (model, collision box, reach, scrape points,
// orientation, mass). A truck's set-up for the race is the simulation's
// (sim/truck_setup.h).
#pragma once

#include "foundation/math/vector.h"

constexpr const char* kVisualErrorFile = "core/visual";  // the module its fatal reports name

class C3DModel;
class CBox;

// The visual set-up of one world object after its properties have been read.
void setupBoxObject(CBox* object);
// Extent (maximum minus minimum) and corners of a model's bounding box.
CVector getModelSize(const CBox* object, const C3DModel* model);
CVector getModelMaxCorner(const CBox* object, const C3DModel* model);
CVector getModelMinCorner(const CBox* object, const C3DModel* model);
