// Frame drawing of a race or replay: the truck reflection maps, the 3D
// scene of the view, the in-race dressing, the on-screen messages, the
// debug read-outs and the replay viewer's dressing; then, when the frame
// time is not 0, the in-play step that advances the simulation. It does not
// present the frame.
#pragma once

#include <cstdint>

extern int32_t gShowNetStats;   // the network statistics are shown (0 at race start)
extern int32_t gDebugReadout;   // the first debug read-out is shown
extern int32_t gNormalDisplay;  // the frame's display mode (1 at race start)

constexpr int kMaxReflectionMaps = 3;
constexpr int kReflectionMapSize = 128;

// Draws one frame with dt seconds of race time, then runs the frame's step.
void drawGameFrame(float dt);
// The 3D scene of the current view, layer by layer; then the near and far
// planes and the full-screen viewport again.
void drawScene();
// The reflection maps of the (at most three) nearest visible trucks; the
// others share the last. The number of maps rendered (0 when the setting,
// the race or the Sky Cam view rules them out).
int renderTruckReflectionMaps();
