// The crash pass of a simulation sub-step: overlapping objects of the sim
// list are paired by their bounding spheres (detectCrashes), then each pair's
// collision is answered (resolveCrashes): an object's corners entering
// another object's box become contact records that its ground contact treats
// like ground; a vehicle and an object meet through the vehicle-object
// contact, the lighter object pushed out or the object acting as ground; the
// faster of two vehicles is pushed out of the slower and both take the force
// that reverses the approach. Nothing is integrated here: positions pushed
// out of contact, contact records, and forces and torques into the objects'
// pending accumulators, which their next step consumes.
#pragma once

#include <cstdint>

#include "world/sim_data.h"

// The crash array: row i lists the partners found for sim-list entry i in
// the order found; a partner's index is stored as is, index 0 as
// kCrashIndexZero, and the first 0 ends a row. Detection takes at most
// kCrashRows entries, so a row holds at most kCrashRows - 1 partners and
// always ends within its places. All zero between sub-steps.
constexpr int kCrashRows = 100;     // sim-list entries that crash detection takes
constexpr int kCrashRowSize = 100;  // places of a row
constexpr uint16_t kCrashIndexZero = 999;
extern uint16_t gCrashArray[kCrashRows][kCrashRowSize];

// Pairs the sim list's entries whose bounding spheres overlap (touching
// spheres do not), each pair once: in the row of the first entry, in list
// order, that may head a row. A box object heads a row only while it is
// dynamic; a vehicle takes part unless the helicopter carries it or it is
// the hot-lap ghost. Entries whose position or reach is not finite take no
// part. More than kCrashRows entries are fatal: "Have too many objects to
// crash detect with : %d".
void detectCrashes();
// Answers every recorded pair, rows in order, and empties the array. A step
// of no length answers nothing.
void resolveCrashes();
// The answer to one pair of sim-list entries: `partner` as read from row
// `row` ("first" is the partner, "second" the row's own entry). Box objects
// on box objects, a vehicle and a box object in either order, and two
// vehicles are answered; other kinds are ignored. A result that is not
// finite is dropped and both objects are left as they were.
void crashResponse(int partner, int row);
