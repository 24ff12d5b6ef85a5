// The level's fixed lights (lamps, beacons, searchlights): up to 20 records,
// each of which may follow a parent object.
#pragma once

#include <cstdint>

#include "foundation/math/dir_matrix.h"
#include "foundation/math/vector.h"
#include "foundation/math/xform.h"
#include "render/texture_cache.h"

#include <cstddef>

class CInStream;
class CLinkableBox;
class COutStream;

constexpr int kMaxEnvLights = 20;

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

class CEnvLight {
 public:
  void init();  // reserves the 20 vertices of the light sprites
  void kill();
  // The lights section of a situation file (after its label): the count,
  // then each light; lights beyond the twentieth are read and dropped. The
  // parents are objects of the situation's box list. False with the reason
  // when the section is malformed.
  bool read(CInStream* stream, char* error, size_t errorSize);
  // Writes the section in the same layout; false when the stream fails.
  bool write(COutStream* stream) const;
  // parentRelative = the light's transform in its parent's frame.
  static void placeInParent(envLightStruct& light);
  // wPos and angles from the parent's transform and parentRelative.
  static void followParent(envLightStruct& light);

  int32_t count = 0;  // lights of the loaded level
  envLightStruct lights[kMaxEnvLights];

 private:
  void* mVertices = nullptr;
};
extern CEnvLight gEnvLight;
