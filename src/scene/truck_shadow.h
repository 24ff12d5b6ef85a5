// Truck shadows on the terrain and on the world objects that take them.
// airShadowFlag chooses the kind: 0 none; 1 a silhouette of each truck seen
// from straight above, rendered once per level into a 128 x 128 texture
// ("TRUCK0SH.RAW" .. "TRUCK9SH.RAW", one per vehicle slot) and laid flat
// under the truck, turned with its heading; 2 the truck rendered from the
// sun into its slot's render texture after every frame in which its shadow
// was drawn, and projected onto the ground along the sun's direction.
// Main thread only.
#pragma once

#include <cstdint>

#include "foundation/math/vector.h"

class CVehicle;

constexpr int kShadowCacheSize = 256;  // the work image of a silhouette
constexpr int kShadowTextureSize = 128;
constexpr int kSilhouetteTextures = 8;  // "TRUCK0SH.RAW" .. "TRUCK7SH.RAW": the first eight vehicles
constexpr int kShadowRenderSize = 256;

// The ground shadow of one truck (from drawVehicle, before the truck).
void drawTruckShadow(CVehicle* vehicle);
void drawTruckShadowProjected(CVehicle* vehicle);
// Mode 1: the silhouettes of the situation's first eight vehicles (at level start).
void cacheTruckShadows();
// After the main view's display list: marks the trucks whose shadow was drawn.
void markTruckShadows();
// Mode 2, after the scene: renders the marked trucks into their render textures.
void renderTruckShadows();
// Mode 2, at the start of a race: every vehicle's render texture to white.
void blankTruckShadows();
// Steps.
void drawShadowCaster(CVehicle* vehicle);
void clearShadowTarget();
// Row-vector 4 x 4 matrix from world points to the shadow camera's
// projection (the camera of renderTruckShadows), placed at the truck's
// drawPosition so that it matches the ground and objects drawn around it.
void getShadowTextureMatrix(const CVehicle* vehicle, float out[16]);
// Halves a 256 x 256 image to 128 x 128, each output pixel the truncated
// mean of a 2 x 2 block per 8-bit channel.
void downsampleShadowImage(uint32_t* out, const uint32_t* in);

// The vehicle's slot number, whose silhouette and render texture it uses:
// its own vehicle number (kept when a qualifier moves it to another place of
// the situation), else its place in the situation (0 for one outside it).
int vehicleSlot(const CVehicle* vehicle);
// The pixels of a cached silhouette (null before caching or beyond the slots).
const uint32_t* cachedShadowImage(int slot);
// The refresh mark of a vehicle slot (mode 2).
int shadowRefreshMark(int slot);
