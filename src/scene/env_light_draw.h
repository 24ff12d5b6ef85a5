// The drawing of the lights (the CEnvLight members of env_light.h that the
// scene defines) and its two measures.
#pragma once

#include "world/env_light.h"

class CVehicle;

// How strongly a vehicle light glows for its vehicle's state (0 for not at
// all); ownView: the vehicle is watched from its driver's seat.
float truckLightStrength(const CVehicle* vehicle, const truckLightStruct& light, bool ownView);
// The fade of a lamp at depth d (feet) within the view range: 1 - d / range,
// at least 0.2.
float lightFade(float depth, float viewRange);
