// The in-play frame step, the race keys and the typed codes. This is their
// least form: the step advances the simulation by the frame time while the
// race runs; the race keys and the typed-code detector take no keys yet.
#pragma once

#include <cstdint>

extern int32_t gCheatMode;  // cheat keys allowed (cleared at the start of every race)

// Once per frame with a frame time that is not 0.
void inPlayFrameStep(float dt);
// The race keys and the typed-code detector, while no in-game menu is open.
void handleRaceKeys();
void checkTypedCodes();
