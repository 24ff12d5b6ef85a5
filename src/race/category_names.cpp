/*
 * Turns small category numbers into English key names or translated screen text, and turns truck
 * class and make names back into numbers. A display name is the key name passed through
 * translateMessage(), so the English text is also what the translation is looked up by. A text's
 * position in its table is its number, so inserting or reordering entries changes what an existing
 * number means. Out-of-range numbers give a fallback name, except for tyre cuts and gearboxes,
 * where they are fatal.
 */
#include "race/category_names.h"

#include "foundation/files/pod_file.h"

#include <iterator>

#include "foundation/config/message_table.h"
#include "foundation/system/fatal_error.h"
#include "race/race.h"
#include "sim/parts_catalogue.h"

namespace {

// Taking the table by reference lets the compiler deduce N, so the bound follows the table when
// entries are added. Any index below 0 or from N up gives the caller's fallback: with four series
// types, 3 is the last valid index and 4 falls back.
template <size_t N>
const char* pick(const char* const (&table)[N], int index, const char* other) {
  return index >= 0 && index < int(N) ? table[index] : other;
}

const char* const kSeriesTypes[] = {"Training", "Series", "Special Event", "Performance Test"};
const char* const kTruckSources[] = {"Stock", "Career", "Custom"};
// The size comes from the header, not from the list: a constant raised without a new text leaves
// null entries, which pick() would return and findKey() would compare.
const char* const kTruckClasses[kTruckClassCount] = {"Custom",          "Compact Truck", "Compact SUV",
                                                     "Standard Truck",  "Standard SUV",  "Full-size Truck",
                                                     "Full-size SUV",   "Race Truck",    "Race SUV"};
const char* const kRaceClasses[] = {"N/A", "Class 1", "Class 2", "Class 3"};
const char* const kTruckMakes[kTruckMakeCount] = {
    "Custom", "Acura",  "AMG",   "BMW",        "Cadillac", "Chevrolet", "Chrysler",  "Daewoo",     "Daihatsu", "Dodge",
    "Ford",   "GMC",    "Honda", "Hyundai",    "Infiniti", "Isuzu",     "Jeep",      "Kia",        "Land Rover", "Lexus",
    "Lincoln", "Mazda", "Mercedes", "Mercury", "Mitsubishi", "Nissan",  "Oldsmobile", "Opel",     "Suzuki",   "Toyota"};
const char* const kEngineLayouts[] = {"Unknown", "I3",  "F4",  "I4",  "I5",  "F6", "I6", "V6",      "I8",
                                      "V8",      "V10", "F12", "V12", "V16", "R2", "R3", "Electric"};
const char* const kAspirations[] = {"Normal", "Turbocharged", "Supercharged"};
const char* const kDriveTypes[] = {"2WD", "4WD", "AWD"};
const char* const kTireCuts[] = {"Shallow Cut", "Medium Cut", "Deep Cut", "Studded"};
const char* const kGearboxes[] = {"Manual", "Automatic"};

// Linear search that returns the first match. Null and unknown texts both give 0, so a caller
// can't tell them from a real match on entry 0.
template <size_t N>
int findKey(const char* const (&table)[N], const char* text) {
  if (!text) return 0;
  for (size_t i = 0; i < N; ++i)
    if (comparePodNames(table[i], text) == 0) return int(i);
  return 0;
}

}  // namespace

// The fallback is entry 1 here, not entry 0.
const char* seriesTypeName(int type) { return pick(kSeriesTypes, type, "Series"); }
const char* seriesTypeDisplayName(int type) { return translateMessage(seriesTypeName(type)); }
const char* truckSourceName(int source) { return pick(kTruckSources, source, "Stock"); }
const char* truckSourceDisplayName(int source) { return translateMessage(truckSourceName(source)); }
const char* truckClassName(int truckClass) { return pick(kTruckClasses, truckClass, "Custom"); }
const char* truckClassDisplayName(int truckClass) { return translateMessage(truckClassName(truckClass)); }
const char* raceClassName(int raceClass) { return pick(kRaceClasses, raceClass, "N/A"); }
const char* raceClassDisplayName(int raceClass) { return translateMessage(raceClassName(raceClass)); }
const char* truckMakeName(int make) { return pick(kTruckMakes, make, "Custom"); }
const char* truckMakeDisplayName(int make) { return translateMessage(truckMakeName(make)); }
const char* engineLayoutName(int layout) { return pick(kEngineLayouts, layout, "Unknown"); }
const char* engineLayoutDisplayName(int layout) { return translateMessage(engineLayoutName(layout)); }
const char* aspirationName(int aspiration) { return pick(kAspirations, aspiration, "Normal"); }
const char* aspirationDisplayName(int aspiration) { return translateMessage(aspirationName(aspiration)); }
// As with series types, the fallback is entry 1 rather than the first entry.
const char* driveTypeName(int driveType) { return pick(kDriveTypes, driveType, "4WD"); }
const char* driveTypeDisplayName(int driveType) { return translateMessage(driveTypeName(driveType)); }
const char* partCategoryDisplayName(int category) { return translateMessage(partCategoryName(category)); }

const char* tireCutDisplayName(int cut) {
  // No fallback here: the range is checked before the table is indexed directly.
  if (cut < 0 || cut >= int(std::size(kTireCuts))) FATAL_ERROR_IN(kRaceErrorFile, "Hell froze!");
  return translateMessage(kTireCuts[cut]);
}

const char* gearboxDisplayName(int automatic) {
  if (automatic < 0 || automatic >= int(std::size(kGearboxes))) FATAL_ERROR_IN(kRaceErrorFile, "Hell froze!");
  return translateMessage(kGearboxes[automatic]);
}

// Since entry 0 of both searched tables is "Custom", an unrecognised class or make becomes a
// custom one.
int findTruckClass(const char* text) { return findKey(kTruckClasses, text); }
int findTruckMake(const char* text) { return findKey(kTruckMakes, text); }
