// The performance test: the entries the program start and shutdown, the race
// loop, the frame drawing and the multiplayer start call (they do nothing),
// and three read-outs that measure a truck the way a magazine test does: a
// quarter-mile drag timer with speed splits and braking distances, a skidpad
// lateral-acceleration panel and a one-line engine read-out. The read-outs
// are a test overlay over the race view, off unless gPerfReadouts asks for
// them. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/math/vector.h"

class CVehicle;

// ---- the entries the program calls
int perfTestInit();                 // 1; nothing else (program start)
void perfTestKill(int value = 0);   // nothing (frame drawing, shutdown)
int perfTestIsActive(int value = 0);// 0 (multiplayer start)
void perfTestReset(int value = 0);  // nothing (race start, race loop, multiplayer, network)
// How often each of the three entries above was called since start; they
// keep nothing else.
struct SPerfTestEntryCalls {
  int32_t kill = 0, isActive = 0, reset = 0;
};
extern SPerfTestEntryCalls gPerfTestEntryCalls;

// ---- the read-outs
enum : int32_t { kPerfDragTimer = 1, kPerfSkidpad = 2, kPerfEngine = 4 };
extern int32_t gPerfReadouts;  // the read-outs drawn over the race view (bits above); 0 at start

constexpr int kDragSplits = 8;  // 30, 40, ... 100 mph
constexpr float kMphPerFootPerSecond = 0.6818182f;  // 15 / 22 in single precision

struct SDragTimer {
  bool started = false;      // the first call (or a reset request) has set it up
  float elapsed = 0.0f;      // seconds since the timed run began
  float markSpeed = 0.0f;    // mph when the timed stretch ended
  float splitTimes[kDragSplits] = {};
  float splitDistances[kDragSplits] = {};
  int32_t splitCounters[kDragSplits] = {};  // frames at or above each speed; non-zero fixes the split
  float brakeTimes[2] = {};       // 60-0, 80-0
  float brakeStartZ[2] = {};
  bool brakeStartSet[2] = {};
  float brakeDistances[2] = {};
  int32_t stopCounter = 0;        // frames at zero or below after 60 mph
  float startZ = 0.0f;
  CVector storedPosition, storedOrientation;
};
extern SDragTimer gDragTimer;

// The next drag timer call starts afresh (as its first call does).
void requestDragTimerReset();
// Steps 1 to 5 of the drag timer for the vehicle over dt seconds: set-up,
// the R keys, the timing, the splits and the braking values.
void updateDragTimer(CVehicle& vehicle, float dt);
// Updates and draws the quarter-mile timer for the first view's vehicle.
void dragTimerReadout();

// The skidpad for a truck at these distances from the two pads' centres: 0
// none, 1 pad A ("200", within 160 ft), 2 pad B ("300", within 224 ft). The
// pads lie 448 ft apart, so a truck is on one at most: B unless it is on A.
int skidpadFor(float distanceA, float distanceB);
// The skidpad a vehicle stands on, and its distance from that pad's centre in radius.
int skidpadAt(const CVehicle& vehicle, float* radius);
// The skidpad panel while the first view's vehicle is on a pad.
void skidpadReadout();

// "%07.1f rpm   %05.1f mph   %d gear" of a vehicle.
void formatEngineLine(const CVehicle& vehicle, char* out, size_t size);
// The engine line at the bottom of the screen for the first view's vehicle.
void engineReadout();

// The read-outs gPerfReadouts asks for (the frame drawing calls it).
void drawPerfReadouts();
