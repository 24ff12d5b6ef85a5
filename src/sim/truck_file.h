// The truck file as the visuals need it, and the truck's models.
//
// This is the least form of a truck file: what the truck set-up and the
// truck drawing read (the model names of three detail levels, the wheel and
// axle models, suspension types, dirt textures, the wheels' places and
// sizes, the driver's eye point, the antenna mount and the lights). It is label-and-value
// text in the folder "truck"; the name fields are comma-separated and may be
// empty:
//
//   version / truckModel / bodyModelLow,bodyModelMid,bodyModelHigh /
//   wheelLeftLow..High,wheelRightLow..High / axleModelName,barTextureName,
//   bodyDirtTexture / wheelDirtLeftLow..High,wheelDirtRightLow..High /
//   frontSuspType,rearSuspType,tireModelScale / then one line per wheel
//   (0 front right .. 3 rear left): x,y,z,radius,width / driverHead x,y,z /
//   antenna x,y,z,installed / optionally "Number of Lights" and the count,
//   then per light: type / x,y,z,bitmap radius / heading,pitch,spin speed /
//   cone length,base radius,rim radius,cone texture / source bitmap /
//   ms on,ms off ("NULL.RAW" names no texture; at most 14 lights; blink
//   phases neither negative, and one that blinks has an on phase).
#pragma once

#include <cstddef>

class C3DModel;
class CInStream;
class COutStream;
class CVehicle;

// Reads the truck file text into the vehicle; false with the reason (the
// line that failed) when it is malformed. Values already read stay.
bool readTruckDefinition(CVehicle* vehicle, CInStream* stream, char* error, size_t errorSize);
// Writes the vehicle's truck file values in the same layout; false when the stream fails.
bool writeTruckDefinition(const CVehicle& vehicle, COutStream* stream);

// The truck model of a detail level (0 least .. 2 most detailed), loading
// every level on first use from the folder "models" and finding the named
// parts (BODYL and BEDCOVRL of the least detailed model, the axle beams of
// each). A level without a model name gives the next less detailed model;
// null when the truck names none.
C3DModel* getTruckModel(CVehicle* vehicle, int level);
// A model of the wheel cache; null for an empty name.
C3DModel* getWheelModel(const char* name);
// The truck set-up's clean start of the visuals: no truck version, model or
// wheel names, antenna or dirt, the low-detail axle scale 1.05, no models.
void clearTruckVisuals(CVehicle* vehicle);
// The named parts of the vehicle's own truck models (null where missing).
void findTruckParts(CVehicle* vehicle);
// Sorts the vehicle's lights into the seven lens roles (brake centre, brake
// left, brake right, headlight left, headlight right, reverse left, reverse
// right); a later light replaces an earlier one of the same role, a role
// without a light stays null.
void assignLightRoles(CVehicle* vehicle);
// Frees one vehicle's truck models / those of every vehicle of the situation.
void freeTruckModels(CVehicle* vehicle);
void releaseTruckModels();
// Loads the dirt textures and model textures of the trucks of the situation
// and the driver figure models.
void loadTruckTextures();
