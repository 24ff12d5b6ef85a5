// Debris and falling leaves: clods, stones, gravel and snow flung from
// spinning and sliding tyres (chosen by the surface class under each tyre),
// leaves thrown up behind fast trucks on the level "AUTUMN", and dust puffs
// where a tumbling truck touches the ground. 300 particles in a ring and 100
// leaves; nothing is allocated per frame.
#pragma once

#include <cstdint>

#include "foundation/math/vector.h"

constexpr const char* kParticleErrorFile = "core/particle";  // the module its fatal reports name

class C3DModel;
class CVehicle;

constexpr int kMaxParticles = 300;
constexpr int kMaxLeaves = 100;
constexpr int kParticleVehicles = 8;  // emitter records: a ninth vehicle throws nothing
constexpr int kParticleVertices = 1500;
constexpr int kParticleIndices = 5400;
constexpr int kLeafKind = 7;

class CParticle {
 public:
  void reset();
  // The kind's values: gravity, size and texture offsets (r fresh each).
  void setKind(int kind);
  // Ages the particle and moves it, landing it on the ground.
  void update(float seconds);
  void move(float seconds);

  CVector start, position, velocity, angles, angularVelocity;
  float groundHeight = 0.0f;
  float age = 0.0f;
  float size = 0.0f;
  C3DModel* model = nullptr;
  int32_t state = 0;  // 0 new, 1 flying, 2 landed
  int32_t kind = 0;
  float gravity = 0.0f;
  uint32_t color = 0;
  float u = 0.0f, v = 0.0f;
};

struct SWheelEmitter {
  float accumulator = 0.0f, interval = 0.0f;
};

struct SParticleVehicle {
  const CVehicle* vehicle = nullptr;
  SWheelEmitter tyres[4];  // front left, front right, rear left, rear right
};

struct SLeaf {
  CVector position, angles, angularVelocity, drift;
  float fallSpeed = 0.0f;  // downwards; negative while rising
  float size = 0.0f;
  float u = 0.0f, v = 0.0f;
  float peak = 0.0f;
  int32_t kind = 0;  // 0 free, 7 thrown
  uint32_t color = 0;
};

struct SLeafList {
  int32_t count = 0;
  SLeaf leaves[kMaxLeaves];
};

class CParticleManager {
 public:
  CParticleManager();
  ~CParticleManager();

  // Level set-up: clears the particles and emitters, loads the two models and takes the pool vertices.
  void initialize();
  // The first model's textures and the composite texture.
  void loadTextures();
  // Frees the models and the vertices (each situation reset).
  void kill();
  // One vehicle's debris, leaves and tumble dust for the frame.
  void throwLeaves(float seconds, CVehicle* vehicle);
  // Moves the particles and the leaves.
  void update(float seconds);
  void draw();

  void spawnParticle(float seconds, int kind, const CVector& position, const CVector& velocity);
  SParticleVehicle* getVehicleRecord(const CVehicle* vehicle);
  // 1 when the tyre's spin (slide) emission is due now.
  int wheelSpinDue(float seconds, int wheel, const CVehicle& vehicle, SWheelEmitter& emitter);
  int wheelSlideDue(float seconds, int wheel, const CVehicle& vehicle, SWheelEmitter& emitter);
  void emitWheelSpin(float t, CVehicle& vehicle, int wheel, SWheelEmitter& emitter);
  void emitWheelSlide(float t, CVehicle& vehicle, int wheel, SWheelEmitter& emitter);

  float maxLaunchSpeed = 30.0f;
  float maxLaunchAngle = 60.0f;
  float emitCount = 3.0f;
  float spinRate = 7.0f;
  CParticle particles[kMaxParticles];
  int32_t nextParticle = 0;
  int32_t initialised = 0;
  SParticleVehicle vehicles[kParticleVehicles];
  int32_t vehicleCount = 0;
  SLeafList leaves;
  C3DModel* models[2] = {};
  void* vertices = nullptr;

 private:
  void emit(float t, CVehicle& vehicle, int wheel, SWheelEmitter& emitter, bool spin);
};

extern CParticleManager* gParticles;
extern float gParticleThrowTimer;

// The particle kind and count for a tyre on a surface class (the surface
// code's high word); -1 for class 100, which throws nothing.
int particleKindFor(int surfaceClass, int* count);
void throwLeaf(SLeafList* leaves, const CVector& position, int kind, float speed);
void updateLeaves(SLeafList* leaves, float seconds);
void drawLeaves(SLeafList* leaves);
