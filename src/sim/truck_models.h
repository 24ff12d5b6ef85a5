// Truck models, lights and textures: the body models of three detail levels
// (0 least .. 2 most detailed) loaded from the folder "models", which of
// their sub-objects show, the axle sub-objects fitted to the track, the
// light lenses, the truck lights (defaults, fog lights, roles), the size
// queries of the set-up (the trucks' textures are the scene's:
// scene/truck_textures.h). Each vehicle owns the models of its own truck.
#pragma once

// The module the fatal reports of the truck models, lights and textures name.
constexpr const char* kTruckErrorFile = "core/truck";

class C3DModel;
class CVehicle;

// The truck model of a detail level, loading all three levels when the
// vehicle has none yet (fatal "Unable to find low detail body part" when the
// least detailed model lacks BODYL); marks the shown sub-objects, the lenses
// and the axles of every level. Null when the truck names no model.
C3DModel* getTruckModel(CVehicle* vehicle, int level);
// Non-zero when the detail level is loaded.
int hasTruckModel(const CVehicle* vehicle, int level);
// A model of the wheel cache; null for an empty name.
C3DModel* getWheelModel(const char* name);
// The truck set-up's clean start of the visuals: no model or wheel names,
// no antenna or dirt, no models.
void clearTruckVisuals(CVehicle* vehicle);
// The named parts of the vehicle's own truck models (null where missing):
// BODYL and BEDCOVRL of the least detailed, the axles of each level, the
// nine lenses of the most detailed.
void findTruckParts(CVehicle* vehicle);
// Shows the 21 body parts of every loaded level (with "L" at level 0; the
// cockpit and inner glass at level 2) and hides the rest; the debug form
// shows every part but the snorkel, axles and lenses.
void showTruckBodyParts(CVehicle* vehicle);
void showAllTruckParts(CVehicle* vehicle);
// The testing mode "all optional parts": models loaded while it is on show
// every part (showAllTruckParts) instead of the body alone.
extern int gShowAllTruckParts;
// Moves the lens sub-objects off the body and sorts the lights into roles.
void placeLightLenses(CVehicle* vehicle);
// Sorts the vehicle's lights into the seven lens roles (brake centre, brake
// left, brake right, headlight left, headlight right, reverse left, reverse
// right); a later light replaces an earlier one of the same role.
void assignLightRoles(CVehicle* vehicle);
// The four lights of a truck file without a light section.
void setDefaultTruckLights(CVehicle* vehicle);
// Every light's current position, heading and pitch = its design values.
void resetTruckLights(CVehicle* vehicle);
// Appends a fog light at the front face of the named sub-object of the most
// detailed model (nothing when it is absent or the lights are full).
void addFogLight(CVehicle* vehicle, const char* subObject);
// z, x and y extents of the most detailed model.
float getModelLength(CVehicle* vehicle);
float getModelWidth(CVehicle* vehicle);
float getModelHeight(CVehicle* vehicle);
// The truck's length over wheels and body, its width over the front wheels,
// its height from the ground under the front wheel.
float getTruckLength(CVehicle* vehicle);
float getTruckWidth(CVehicle* vehicle);
float getTruckHeight(CVehicle* vehicle);
// The truck models' start-up hook: the models need nothing before their first use.
void truckStartupHook();
// Frees one vehicle's truck models / those of every vehicle of the situation.
void freeTruckModels(CVehicle* vehicle);
void releaseTruckModels();
// Empties the wheel-model and running-gear caches; every vehicle slot forgets
// the wheel and axle models it took from them, so none is drawn after it went.
void releaseTruckModelCaches();
