// The race module's hooks and the race rules it answers (its shared flags,
// clocks and header values are the world's: world/race_state.h).
#pragma once

#include <cstdint>

#include "race/mission.h"  // the mission manager the race types ask
#include "race/perf_test.h"  // the performance test's entries the program calls
#include "world/race_state.h"  // the race's shared flags, clocks and header values

class CVehicle;

// 1 for king of the hill, bomb tag, and a mission while one runs with a time limit.
int isTimeLimitedRaceType(int type);
// After every lap a vehicle completes: in circuit and rally races, once the
// vehicle has done the race's laps, posts that it has finished.
void announceRaceFinish(CVehicle* vehicle);
extern int32_t gLeaderFinished;  // the first vehicle of the race has finished
// Reads the local players' controls into their vehicles (once per simulation sub-step).
void readControllerInput();
// The computer drivers' per-sub-step hook.
void aiFrameHook(float dt);

void aiResetHook();   // the computer drivers' reset hook
void sceneResetHook();// after a scene is loaded and at the end of start-up
void gameUiHook();    // called by the UI frame while the game hook is on

// Registers the race's share of the lower layers' hooks: the simulation's
// calls into the race (controls, computer drivers, time limit, laps), the
// level's loading steps (the loading indicator) and the situation listener
// that drops the level's event script and resets the computer drivers.
// src/app runs it at start-up.
void registerRaceHooks();
