// The text of the small category numbers that trucks, parts and series
// carry. A key name is the English text that data files hold (compared
// ignoring case); a display name is the same text translated for the screens.
#pragma once

constexpr int kTruckClassCount = 9;
constexpr int kTruckMakeCount = 30;

const char* seriesTypeName(int type);
const char* seriesTypeDisplayName(int type);
const char* truckSourceName(int source);  // the profile's truck type: stock, career, custom
const char* truckSourceDisplayName(int source);
const char* truckClassName(int truckClass);
const char* truckClassDisplayName(int truckClass);
const char* raceClassName(int raceClass);
const char* raceClassDisplayName(int raceClass);
const char* truckMakeName(int make);
const char* truckMakeDisplayName(int make);
const char* engineLayoutName(int layout);
const char* engineLayoutDisplayName(int layout);
const char* aspirationName(int aspiration);
const char* aspirationDisplayName(int aspiration);
const char* driveTypeName(int driveType);
const char* driveTypeDisplayName(int driveType);
// The part category's key name is the catalogue's own (partCategoryName).
const char* partCategoryDisplayName(int category);
// Tyre cut 0..3 and gearbox 0..1; any other value is fatal.
const char* tireCutDisplayName(int cut);
const char* gearboxDisplayName(int automatic);

// The index of a key name in a table (ignoring case), 0 when none matches.
int findTruckClass(const char* text);
int findTruckMake(const char* text);
