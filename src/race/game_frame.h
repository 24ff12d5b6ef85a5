// Frame drawing of a race or replay. This is its least form: it draws the
// on-screen messages and, when the frame time is not 0, runs the in-play
// step that advances the simulation; the scene, the display, the mirrors
// and the menus are drawn when their modules come.
#pragma once

#include <cstdint>

extern int32_t gShowNetStats;   // the network statistics are shown (0 at race start)
extern int32_t gDebugReadout;   // the debug read-outs are shown
extern int32_t gNormalDisplay;  // the in-race display is shown (1 at race start)

// Draws one frame with dt seconds of race time, then runs the frame's step.
void drawGameFrame(float dt);
