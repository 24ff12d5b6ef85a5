// One sound of the world rather than of a vehicle: a loop attached to an
// object or a fixed place, a randomly repeating sound, or a short one-shot.
// It follows a position (and a velocity) it is given, or sits at its own.
#pragma once

#include <cstdint>

#include "sound/sfx.h"

constexpr int kWorldSoundNameSize = 32;  // 31 characters and the end

class C3DSoundEffect {
 public:
  // 1 positional loop, 2 non-positional loop, 4 non-positional one-shot;
  // anything else (3, 5) a positional one-shot.
  enum : uint8_t { kPositionalLoop = 1, kAmbientLoop = 2, kPositionalOnce = 3, kAmbientOnce = 4, kTriggered = 5 };

  C3DSoundEffect() { reset(); }
  // Both sources null, position and velocity zero, volume and frequency
  // 1.0, distance 25, no sound, no name.
  void reset();
  // Starts the sample with the entry's volume and frequency; positional
  // modes at the entry's position (followed, or fixed) with distances
  // reference d, minimum d/2 and maximum d x volume x 40. Returns the handle.
  SfxHandle start();
  // Takes the name when it fits its field; a longer one is refused (false).
  bool setName(const char* name);

  const float* positionSource;
  const float* velocitySource;
  float position[3];
  float velocity[3];
  float volume;
  float frequency;
  float distance;
  SfxHandle handle;
  uint8_t mode;
  int32_t minInterval;    // 1/65536 s
  int32_t intervalRange;  // 1/65536 s
  int32_t countdown;      // 1/65536 s to the next repeat
  char sampleName[kWorldSoundNameSize];
};

// The next wait of a repeating sound: a random part of its range on top of
// its shortest pause.
int32_t nextWorldSoundInterval(const C3DSoundEffect& sound);
