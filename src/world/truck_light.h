// The lights a truck file gives a vehicle (headlights, brake, tail, reverse
// and other lamps): where each sits on the truck, how it glows and turns.
#pragma once

#include <cstdint>

#include "foundation/math/vector.h"
#include "render/texture_cache.h"

constexpr int kMaxTruckLights = 14;  // lights of one vehicle

// Light types.
enum : int32_t {
  kTruckLightHead = 0,
  kTruckLightBrake = 1,
  kTruckLightTail = 2,
  kTruckLightHead2 = 3,
  kTruckLightReverse = 5,
  kTruckLightTrain = -1,  // the built-in train lights
};

// One vehicle light (feet in the vehicle's frame, radians, milliseconds).
struct truckLightStruct {
  int32_t type = 0;
  CVector designPos;              // position as read
  CVector pos;                    // current position
  float bitmapRadius = 0.0f;      // half-size of the glow sprite
  float designHeading = 0.0f;     // as read
  float heading = 0.0f;           // current
  float designPitch = 0.0f;
  float pitch = 0.0f;
  float headingSpinSpeed = 0.0f;  // radians per second
  float coneLength = 0.0f;
  float coneRimRadius = 0.0f;
  float coneBaseRadius = 0.0f;
  float extra[2] = {};
  STextureRef coneTexture{};      // an empty name: no cone
  STextureRef sourceBitmap{};     // an empty name: no sprite
  int32_t msOn = 0;               // blink phases; msOff 0 is steady
  int32_t msOff = 0;
  uint32_t color = 0;             // of the last draw: alpha in the top byte, white below
};
