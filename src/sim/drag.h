// The drag of a truck: air drag on its three reference areas (side, top,
// front), the denser medium where tyres or body faces are sunk in water or
// soft ground, and the rotational damping. CVehicle::addDrag and
// CVehicle::addAngularDrag (vehicle.h) run inside the motion step's forces.
#pragma once

#include "foundation/math/vector.h"

class CVehicle;

// The sunken areas of one tyre (ft²): side (the wheel's disc), top and front.
struct SWadingArea {
  float side = 0.0f, top = 0.0f, front = 0.0f;
};

// The body faces, by hull points 1..12.
constexpr int kFrontFace[4] = {1, 2, 7, 8};
constexpr int kRearFace[4] = {11, 12, 7, 8};
constexpr int kBottomFace[4] = {1, 2, 11, 12};
constexpr int kUpperFaces[3][4] = {{3, 4, 5, 6}, {5, 6, 7, 8}, {7, 8, 9, 10}};

// The sunken area of a face and the density of the medium at it.
struct SFaceDrag {
  float area = 0.0f;
  float density = 0.0f;
};

// Drag-area products K (area x medium density) per body axis for the given
// reference areas; keeps the lever sums in the vehicle's dragLever.
CVector computeDragAreas(CVehicle& vehicle, CVector area);
// The areas of a tyre of radius R and width w sunk `depth` ft (nothing at or
// below 0; at most 2R counts).
SWadingArea computeWadingArea(float depth, float radius, float width);
// The part of one body face (four hull points) under the surface, judged by
// the contact records' depths under the surface; `acrossAxis` is the body
// axis across the face (1 y, 2 z).
SFaceDrag faceDrag(const CVehicle& vehicle, const int* corners, int acrossAxis);
// The area of a face below the surface for `under` of its corners sunken
// (flags in `sunk`), from the corners' depths under the surface.
float faceWettedArea(const CVehicle& vehicle, int under, int acrossAxis, const int* corners, const bool* sunk);
