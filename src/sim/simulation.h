// The simulation frame: once per drawn frame of a race the frame time,
// scaled by gSimTimeScale, is cut into equal sub-steps of at most 0.1 s; each
// sub-step holds the vehicles at the line until the start countdown has run
// out, advances race progress, steps every object of the sim list, and runs
// the crash and ground-contact passes. The race clock lives here too.
#pragma once

#include <cstdint>

constexpr const char* kSimErrorFile = "core/sim";  // the module its fatal reports name

struct SSimList;

// Start-up hook: starts the situation. Shutdown hook: stops it.
void initSimulation();
void killSimulation();
// True between initSimulation and killSimulation.
bool simulationStarted();

// The per-frame entry: the frame clock into sub-steps, then the knocked trees.
void simulateFrame(SSimList& list);
// One sub-step of the length in list.dt.
void simulateStep(SSimList& list);
// 1 once the race has started (raceStartTime non-zero), else 0.
int isRaceStarted();
// Ends the start countdown: first forward gear for every vehicle, the
// computer drivers take over, the race clock's start is noted. Does nothing
// once the race has started.
void startRace();
// The race clock of a situation without one: racetime, raceStartTime and
// bonusLapFlag 0 and every vehicle's race state cleared.
void resetRaceClock();

extern float gSimTimeScale;   // simulated time per frame time; 1.25 at start
extern float gSimGrip;        // weather grip of every contact friction: 0.8 in rain, else 1.0
extern float racetime;        // seconds of the race clock ("racetime" in situation files)
extern float raceStartTime;   // racetime at the start, 0 until then ("raceStartTime")
extern int32_t bonusLapFlag;  // the leader keeps a bonus lap going ("bonusLapFlag"); 1 at start
