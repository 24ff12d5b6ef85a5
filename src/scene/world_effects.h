// Start and stop of the world effects: each reserves its vertex block from the
// 3D front end at start-up and returns it at shutdown.
#pragma once

#include "world/env_light.h"  // the environment lights start and stop with the effects
#include "scene/smoke.h"

// initSmoke / killSmoke (800 vertices for smoke puffs) are in smoke.h.
void initSkidMarks();        // 104 vertices for skid marks
void killSkidMarks();
void initRipples();          // 8192 vertices for ripples and wakes
void killRipples();

// Vertex blocks the world effects hold now (for checks at shutdown).
int worldEffectBlocksHeld();
