// The lights of the scene: the level's fixed lights (lamps, beacons,
// searchlights: up to 20 records from the situation file, each of which may
// follow a parent object), the lights of the vehicles (from their truck
// files) and two built-in train lights. A light glows as an additive sprite
// at the lamp, may throw a faint textured cone at dusk and, for headlights,
// a lens flare; lights blink, spin about their vertical axis and are
// switched by the mission's script. Main thread only.
//
// The lights are the world's data (the records, their file section and
// their parents); the scene defines what draws and animates them
// (scene/env_light_draw.cpp: the life, frame, textures and drawing members
// below), and the world calls none of it.
#pragma once

#include <cstdint>

#include "foundation/math/dir_matrix.h"
#include "foundation/math/vector.h"
#include "foundation/math/xform.h"
#include "render/texture_cache.h"
#include "world/truck_light.h"

#include <cstddef>

class CInStream;
class CLinkableBox;
class COutStream;
class CBox;
class CVehicle;

constexpr const char* kEnvLightErrorFile = "envlgt";  // the module its fatal reports name
constexpr int kMaxEnvLights = 20;
constexpr int kEnvLightVertices = 20;   // shared by every light of a frame
constexpr int kMaxConeSegments = 10;    // cones of 6, 8 or 10 segments
constexpr int kTrainConeSegments = 8;

// One level light (distances in feet, angles in radians, times in ms).
struct envLightStruct {
  int32_t type = 0;    // 0 point, 1 directed
  int32_t index = 0;   // the record's slot number
  CMatrix orientation;
  CVector wPos;
  CVector angles;       // current pitch, heading, bank
  CVector initWOrient;  // as loaded
  float headingSpinSpeed = 0.0f;
  float sourceRadius = 0.0f;
  float coneLength = 0.0f;
  float coneRimRadius = 0.0f;
  float coneBaseRadius = 0.0f;
  STextureRef sourceTexture{};
  STextureRef coneTexture{};
  int32_t sourceOrient = 0;  // 0 aligned, 1 facing about the vertical, 2 facing fully
  int32_t intensity = 0;
  int32_t msOn = 0;
  int32_t msOff = 0;
  int32_t isOn = 0;
  int32_t createsLensFlare = 0;
  CLinkableBox* parent = nullptr;  // the object the light moves with, or none
  CXform parentRelative;           // the light's placement in the parent's frame
};

// One cone's index list and angle table.
struct SConeTable {
  int32_t segments = 0;
  float sine[kMaxConeSegments] = {};
  float cosine[kMaxConeSegments] = {};
  uint16_t indices[kMaxConeSegments * 12] = {};  // 4 triangles per segment
};

// Whether a light with these blink phases is dark at the time (ms): msOff 0
// or below is steady; otherwise dark from msOn on in every msOn + msOff, so
// always dark when msOn is 0 or below.
bool isBlinkDark(int32_t msOn, int32_t msOff, int64_t ms);
// A light texture name as the light records of level and truck files give
// it: "NULL.RAW" (any case) is none, else a plain file name that fits the
// reference; false with the reason.
bool readLightTextureName(const char* word, STextureRef& ref, char* error, size_t errorSize);

class CEnvLight {
 public:
  // At the start of each race: the built-in lights again, the clock to 0.
  void reset();
  // The lights section of a situation file (after its label): the count,
  // then each light; a count below zero gives none, and lights beyond the
  // twentieth are read and dropped. The parents are objects of the
  // situation's box list. False with the reason when the section is
  // malformed.
  bool read(CInStream* stream, char* error, size_t errorSize);
  // Writes the section in the same layout; false when the stream fails.
  bool write(COutStream* stream) const;
  // parentRelative = the light's transform in its parent's frame.
  static void placeInParent(envLightStruct& light);
  // wPos and angles from the parent's transform and parentRelative.
  static void followParent(envLightStruct& light);

  // ---- the scene's (scene/env_light_draw.cpp)
  void init();  // reserves the 20 vertices, builds the cone tables, resets the built-in lights
  void kill();
  // The textures of the level's, vehicles' and built-in lights, and the flare.
  void loadTextures();
  // Once per frame (gFrameTime): the lights spin, the blink clock runs.
  void update();
  // After the rain and before the particles of each view's scene.
  void draw();

  // The vehicle and train lights of a frame; a light of type 0 or above
  // needs its vehicle. The transform of the vehicle or train is pushed.
  void drawTruckLight(const CBox* owner, truckLightStruct& light, int coneSegments, bool ownView);
  // The cone table of 6, 8 or 10 segments (another count gives 8).
  const SConeTable& coneTable(int segments) const;

  int32_t count = 0;  // lights of the loaded level
  envLightStruct lights[kMaxEnvLights];
  truckLightStruct trainFront;  // the built-in train lights
  truckLightStruct trainRear;
  STextureRef flareTexture{};   // "FLARE2.RAW"
  int64_t clock = 0;            // the race clock of the blinking, 1/65536 s

 private:
  void drawLevelLight(envLightStruct& light, float visibilityOn);
  void drawCone(float baseRadius, float rimRadius, float length, const SConeTable& table, uint32_t baseColor,
                uint32_t rimColor, float u0, STextureRef& texture);
  int64_t clockMilliseconds() const;

  void* mVertices = nullptr;
  SConeTable mCones[3];
  int32_t mFogWasOn = 0;
};
extern CEnvLight gEnvLight;
