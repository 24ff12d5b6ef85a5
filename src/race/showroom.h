// The truck showroom's module state beside the showroom object of
// world/race_state.h (whose loading and drawing live in showroom.cpp): the
// garage model, whether the showroom is loaded, and the camera's orbit angle,
// which survives leaving and re-entering the front end.
#pragma once

#include <cstdint>

#include "world/race_state.h"

// The module the showroom's fatal reports name.
constexpr const char* kShowroomErrorFile = "core/showroom";

class C3DModel;

extern int32_t gShowroomReady;   // 1 between a successful init and kill
extern C3DModel* gGarageModel;   // "garage.smf", owned from init to kill
extern float gShowroomAngle;     // the orbit angle in radians, [0, 2 pi)

// Seconds the camera takes for one turn: 8 over the mirror floor, 32 in the garage.
constexpr float kShowroomTurnSeconds[2] = {8.0f, 32.0f};
