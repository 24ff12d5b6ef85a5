// The vehicle simulation's start and stop.
#pragma once

// Starts the simulation (the situation's model caches) / frees the truck models.
void initSimulation();
void killSimulation();
// The vehicle statistics' start and shutdown hook.
void resetStats();
// True between initSimulation and killSimulation.
bool simulationStarted();
