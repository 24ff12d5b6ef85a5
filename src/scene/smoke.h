// Smoke and dust puffs: a fixed pool of 200 puffs that wheels and tumbling
// trucks throw up. A puff rises, grows and fades over its life and is drawn
// as a camera-facing sprite stepping through 16 textures as it ages; its
// colour comes from the ground colour map or the surface, dimmed by the sun.
#pragma once

#include <cstdint>

#include "foundation/math/vector.h"

constexpr int kMaxSmokePuffs = 200;
constexpr int kSmokeFrames = 16;      // textures "puff00.RAW" .. "puff30.RAW"
constexpr int kSmokeBatchPuffs = 66;  // puffs of one draw batch

struct SSmokePuff {
  float age = 0.0f;   // 0 at birth; the puff dies at 16
  float rate = 0.0f;  // age per second of scaled time
  float size = 0.0f;  // half-height in feet; half-width 1.5 x size
  CVector position;
  float depth = 0.0f;  // view depth at the last draw
  int32_t inUse = 0;
  int32_t frame = 0;     // trunc(age): the texture
  uint8_t mirrored = 0;  // 1: the texture is flipped left to right
  uint32_t color = 0;    // 0xAARRGGBB
};

// The pool (built free by static initialisation).
struct SSmokePool {
  SSmokePuff puffs[kMaxSmokePuffs];
  int32_t spawnCounter = 0;
};
extern SSmokePool gSmokePuffs;

// Reserves / frees the pool's 800 vertices (start-up and shutdown).
void initSmoke();
void killSmoke();
bool smokeBlockHeld();
// The 16 puff textures (the race's texture load).
void loadSmokeTextures();
// Every puff free (each race start).
void clearSmokePuffs(SSmokePool* pool = &gSmokePuffs);
// A puff at a world position over ground of the given surface code (the
// packed code of CGround::surfaceProperties); dropped when the pool is full,
// the effects are off, it rains, the point is under water or a replay is held.
void spawnSmokePuff(SSmokePool* pool, const CVector& position, uint32_t surfaceCode);
// Ages, raises and grows every puff by a frame of seconds (times the simulation's time scale).
void updateSmokePuffs(SSmokePool* pool, float seconds);
// Draws the puffs of the current view (the scene draw, after the particles).
void drawSmokePuffs(SSmokePool* pool = &gSmokePuffs);
// Puffs in use.
int smokePuffsInUse(const SSmokePool* pool = &gSmokePuffs);
