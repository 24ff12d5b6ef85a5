// Truck damage: twelve zones around the body (zone z at hull point z), each
// at a level 0 (none) to 3 (heavy) packed two bits a zone into damageCode.
// Levels only rise during a race. This is its least form: the zone levels
// are kept; the truck lights are not yet knocked out of aim by them.
#pragma once

#include <cstdint>

class CVehicle;

constexpr int kDamageZones = 12;

// Raises a zone's level by the strength of an impact: above 110000 level 3,
// above 80000 level 2, above 55000 level 1. A zone outside 1..12 or a weaker
// impact changes nothing; a null vehicle is fatal ("Null vehicle pointer!").
void applyTruckDamage(CVehicle* vehicle, int zone, float strength);
// The level (0..3) of a zone in a damage code; 0 for a zone outside 1..12.
int getZoneDamage(uint32_t code, int zone);
