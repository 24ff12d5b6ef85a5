// The visual set-up of world objects and vehicles: what an object needs
// before it is simulated and drawn (model, collision box, reach, scrape
// points, orientation, mass), and a truck's set-up for the race.
#pragma once

#include "foundation/math/vector.h"

class C3DModel;
class CBox;
class CVehicle;

// The visual set-up of one world object after its properties have been read.
void setupBoxObject(CBox* object);
// Extent (maximum minus minimum) and corners of a model's bounding box.
CVector getModelSize(const CBox* object, const C3DModel* model);
CVector getModelMaxCorner(const CBox* object, const C3DModel* model);
CVector getModelMinCorner(const CBox* object, const C3DModel* model);
// Makes a vehicle with a truck file name ready to drive: dynamic, the default
// truck, the orientation from its angles, level axles, the head sway and
// antenna at their defaults, no cached model. An empty name is fatal.
CVehicle* setupTruck(CVehicle* vehicle);
