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
// Makes a vehicle with a truck file name ready to drive and to be drawn:
// reads its truck file, loads its truck, wheel and running-gear models,
// computes its dimensions and resets its visual state. partList holds
// partCount indices of the race's part table; a count of 0 or less uses the
// vehicle's own installed parts. An empty name is fatal ("No .TRK filename!").
CVehicle* setupTruck(CVehicle* vehicle, const int* partList = nullptr, int partCount = 0);

// The 13 scrape points of a version-1 truck file from its most detailed
// body model: origin, then left (odd) and right (even) pairs from the front
// bottom to the rear bottom. A point on the wrong side is fatal.
void generateScrapePoints(CVehicle* vehicle, int fromModel);
// Its steps: the body's bounding box (out9[0] its centre, out9[1..8] its
// corners in the box scrape-point order), the search targets T3..T10 (in
// out13[3..10], the rest zero), and the body vertex nearest a point.
void getBodyBoundingPoints(CVehicle* vehicle, CVector* out9);
void getDefaultScrapePoints(CVehicle* vehicle, CVector* out13);
CVector nearestBodyVertex(CVehicle* vehicle, const CVector& point);
