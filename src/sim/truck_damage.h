// Truck damage: twelve zones around the body (zone z at hull point z), each
// at a level 0 (none) to 3 (heavy) packed two bits a zone into damageCode.
// Levels only rise during a race. The visible effect is on the truck's
// lights: those within three feet of a damaged zone are knocked out of aim
// (never more than 10 degrees from their design aim) and hit headlights dim.
#pragma once

#include <cstdint>

// The module the fatal reports of the truck damage name.
constexpr const char* kTruckDamageErrorFile = "core/truckdmg";

class C3DModel;
class CVehicle;

constexpr int kDamageZones = 12;

// Raises a zone's level by the strength of an impact (above 110000 level 3,
// above 80000 level 2, above 55000 level 1) and damages the lights near it.
// A zone outside 1..12, a weaker impact or a zone already at that level
// changes nothing; a null vehicle is fatal ("Null vehicle pointer!").
void applyTruckDamage(CVehicle* vehicle, int zone, float strength);
// Damages the lights near a zone for a level, once per loaded detail level.
void applyZoneDamage(CVehicle* vehicle, int zone, int level);
// The light damage of one detail level: only the most detailed (2) acts, on
// a truck with lights. Headlights are spared by a bushguard; the first hit
// headlight of the call dims the headlights by the level's factor.
void damageZoneLights(CVehicle* vehicle, int zone, int level, int detailLevel);
// Brings the lights in line with damageCode after a set-up or a replay jump
// (gVcrActive: the replay viewer may also go back in time).
void refreshTruckDamage(CVehicle* vehicle);
// Lights back to their design aim and position; outside the replay viewer
// the damage is cleared too (damageCode 0, appliedDamageCode 1).
void resetTruckDamage(CVehicle* vehicle);
// The level (0..3) of a zone in a damage code; 0 for a zone outside 1..12.
int getZoneDamage(uint32_t code, int zone);
// Stores a zone's level (0..3) in a damage code; nothing for a zone outside 1..12.
void setZoneDamage(uint32_t* code, int zone, int level);
// The angle turned by a random amount of up to 10 degrees either way, kept
// within 10 degrees of the base angle; wrapped to one turn.
float jitterAngle(float angle, float base);
// Called by the truck models for each loaded detail level; damage keeps no
// per-model data.
void truckDamageModelHook(CVehicle* vehicle, C3DModel* model, int level);
// The module's start-up.
void initTruckDamage();
