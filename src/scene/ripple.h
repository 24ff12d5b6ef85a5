// Water wakes and spray: behind every vehicle whose wheels run in the water
// a wake (a strip of up to 40 quads on the surface that spreads and fades),
// and from every wheel in the water short-lived upright spray sprites that
// step through 15 textures. Spawning runs at most 30 times a second.
#pragma once

#include <cstdint>

#include "foundation/math/dir_matrix.h"
#include "foundation/math/vector.h"

constexpr int kMaxWaterSprays = 512;
constexpr int kWakeQuads = 40;
constexpr int kMaxWakes = 10;     // one per vehicle of the situation
constexpr int kSprayFrames = 15;  // "WTRSPT0000.TIF" .. "WTRSPT0014.TIF"

struct SWaterSpray {
  CVector position;
  CMatrix orientation;  // column 0 the sprite's horizontal axis, column 1 its upward axis
  float age = 0.0f;     // frames shown, 0..15
  float rate = 0.0f;    // frames per second of simulated time
  float size = 0.0f;    // half-width 1.5 x size, half-height 1.3 x size
  float depth = 0.0f;   // camera depth in the current draw
  int32_t inUse = 0;
  int32_t frame = 0;
  int32_t side = 0;     // 1 thrown to the vehicle's positive side (texture unflipped)
  uint32_t color = 0;
};

struct SWakeEdge {
  CVector position;
  float sideX = 0.0f, sideZ = 0.0f;  // the vehicle's sideways axis when the edge was made
  float halfWidth = 0.0f;
  float spread = 0.0f;  // growth of halfWidth, feet per second
  float life = 0.0f;    // seconds of simulated time left
  uint32_t color = 0;
};

struct SWakeQuad {
  SWakeEdge front, back;
  int32_t inUse = 0;
};

class CWake {
 public:
  void clear();
  // One spawn step: bits are the wheels in water (0 ends the strip).
  void extend(int bits);
  void update(float t);
  void draw();

  int32_t active = 0;
  int32_t next = 0;
  int32_t lastQuad = -1;
  int32_t vehicleIndex = 0;
  SWakeQuad quads[kWakeQuads];
};

class CRipple {
 public:
  // Reserves the 8192-vertex block and clears; kill frees it.
  static void init();
  static void kill();
  static bool blockHeld();
  // The spray and wake textures.
  static void loadTextures();
  void clear();
  // Spawning (at most 30 passes a second), ageing and wake spreading.
  void update(float dt);
  // The wakes, then the sprays.
  void draw();
  void addSpray(const CVector& position, const CMatrix& orientation, float speed, int side, int turned);
  int spraysInUse() const;

  SWaterSpray sprays[kMaxWaterSprays];
  int32_t spraysAlive = 0;
  CWake wakes[kMaxWakes];
  float spawnTimer = 0.0f;
};

extern CRipple gRipple;
