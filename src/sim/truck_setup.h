// Truck set-up from parts and tuning: the installed parts of the catalogue
// change the truck's engine, weight, brakes, drag, suspension, tyres, lights
// and winch and show their sub-objects; the truck's sizes come from its
// models; the snorkel intake is placed. The tuning setters are CVehicle's own
// (vehicle.h).
#pragma once

class CVehicle;

// For every loaded detail level, shows the sub-object of every model name of
// every listed part (with "L" at detail level 0).
void showPartModels(CVehicle* vehicle, const int* partList, int count);
// A fog light for every listed part's model name that contains "FOG".
void addPartFogLights(CVehicle* vehicle, const int* partList, int count);
// The axles' z from the right wheels' rest positions.
void updateAxlePivots(CVehicle* vehicle);
// Tyre sizes, truck sizes, collision box and scrape points from the models.
void fitVehicleToModels(CVehicle* vehicle);
// The snorkel intake: the top outer rear corner of the SNORKEL sub-object
// when a snorkel is fitted, else a point above the front of the body.
void placeSnorkel(CVehicle* vehicle);
// World height of the snorkel intake above the water level (below 0: under water).
float getSnorkelDepth(const CVehicle* vehicle);
