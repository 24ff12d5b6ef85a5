// The water of the loaded level. This is its least form: the current and
// base water levels and the height query the truck force effects read.
#pragma once

#include <cstdint>

// The current level in feet (float); setting with alsoBase sets the base level too.
float getWaterLevel();
void setWaterLevel(float level, bool alsoBase);
// trunc(256 x level): the current level while a race is live (the race's
// live-race flag), the base level otherwise.
int32_t getWaterHeight(int32_t liveRace);
