// What the race layer asks of the single-player front end: the number of
// local players of the next race and the two hooks the series menu calls
// around an event (the loading indicator's full-screen pictures are the
// race's: race/level_indicator.h).
#pragma once

// Removes local players (from index 1) while more than count exist, then adds
// local players on free profiles while fewer exist, up to the one the race
// object races; the final count.
int setLocalPlayerCount(int count);
// Empty entry points of the series menu.
int menuHook();
void menuHookVoid();
