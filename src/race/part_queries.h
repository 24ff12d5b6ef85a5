// What the career shop and the garage ask about a local player's current
// truck and its part entries: the owned and installed parts, prerequisites,
// clashes with installed parts and with the truck, the racing team a part
// needs, whether the truck model can show it, and which installed parts
// must come off when a part is added or removed.
#pragma once

class CRace;
class CStrList;
class CVehicle;

// Fills the catalogue indices of all entries / the installed entries of the
// player's current truck (out holds 126); outCount is the number filled.
// Both give the truck's entry count.
int listOwnedParts(CRace& race, int* out, int& outCount, int player = 0);
int listInstalledParts(CRace& race, int* out, int& outCount, int player = 0);
// Local player 0's current truck: an entry for the part exists / its first
// entry is installed.
bool isPartOwned(CRace& race, int part);
bool isPartInstalled(CRace& race, int part);
// The part's prerequisites fail with the installed / the owned parts.
bool lacksInstalledPrerequisites(CRace& race, int part);
bool lacksOwnedPrerequisites(CRace& race, int part);
// Some installed part lacks its prerequisites among the installed parts.
bool hasUnmetPrerequisites(CRace& race);
// The part and an installed part name each other (either way) as incompatible.
bool isIncompatibleWithInstalled(CRace& race, int part);
// Some installed part is incompatible with the installed parts.
bool hasIncompatibleParts(CRace& race);
// The current truck's model is one the part is barred from.
bool isIncompatibleWithTruck(CRace& race, int part);
// Only members of another racing team may have the part.
bool requiresOtherTeam(CRace& race, int part);
// The part has no models, or the vehicle's most detailed truck model has a
// sub-object for one of them.
bool hasPartModels(CRace& race, int part, CVehicle* vehicle);
bool canUsePart(CRace& race, int part, CVehicle* vehicle);
// Adds (once each) the codes of the installed parts that must come off to
// install the part: those that clash with it, then those whose prerequisites
// fail in turn.
void listConflictingParts(CRace& race, int part, CStrList& list);
// Adds (once each) the codes of the installed parts whose prerequisites fail
// once the entry at that position is removed.
void listDependentParts(CRace& race, int entry, CStrList& list);
