// Truck set-up for the race, from parts and tuning: the truck file, models
// and parts that make a vehicle ready to drive; the installed parts of the catalogue
// change the truck's engine, weight, brakes, drag, suspension, tyres, lights
// and winch and show their sub-objects; the truck's sizes come from its
// models; the snorkel intake is placed. The tuning setters are CVehicle's own
// (vehicle.h).
#pragma once

#include "foundation/math/vector.h"

class CVehicle;

// For every loaded detail level, shows the sub-object of every model name of
// every listed part (with "L" at detail level 0).
void showPartModels(CVehicle* vehicle, const int* partList, int count);
// A fog light for every listed part's model name that contains "FOG".
void addPartFogLights(CVehicle* vehicle, const int* partList, int count);
// The axles' z from the right wheels' rest positions.
void updateAxlePivots(CVehicle* vehicle);
// Tyre sizes (and with them the skid marks' width), truck sizes, collision
// box and scrape points from the models.
void fitVehicleToModels(CVehicle* vehicle);
// The snorkel intake: the top outer rear corner of the SNORKEL sub-object
// when a snorkel is fitted, else a point above the front of the body.
void placeSnorkel(CVehicle* vehicle);
// World height of the snorkel intake above the water level (below 0: under water).
float getSnorkelDepth(const CVehicle* vehicle);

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
