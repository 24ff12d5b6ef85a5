// The vehicle simulation's start and stop, and the race clock.
#pragma once

// Starts the simulation (the situation) / stops it (the situation is reset).
void initSimulation();
void killSimulation();
// The vehicle statistics' start and shutdown hook.
void resetStats();
// True between initSimulation and killSimulation.
bool simulationStarted();

extern float racetime;       // seconds of the race so far
extern float raceStartTime;  // positive once the race has started
extern int bonusLapFlag;     // the race gives bonus laps
