/*
 * Holds the settings of one world sound and turns them into a playing sample. The options are set
 * one at a time for the next sound, and startSfx then consumes them with the stored name.
 */
#include "sound/world_sound.h"

#include <cstdlib>
#include <cstring>

#include "foundation/system/random_number.h"
#include "foundation/system/text_format.h"

void C3DSoundEffect::reset() {
  positionSource = nullptr;
  velocitySource = nullptr;
  for (int i = 0; i < 3; ++i) position[i] = velocity[i] = 0.0f;
  volume = 1.0f;
  frequency = 1.0f;
  distance = 25.0f;
  handle = 0;
  mode = 0;
  minInterval = intervalRange = countdown = 0;
  std::memset(sampleName, 0, sizeof sampleName);
}

bool C3DSoundEffect::setName(const char* name) {
  // A refused name leaves the earlier one in place.
  if (!name || std::strlen(name) >= sizeof sampleName) return false;
  copyText(sampleName, sizeof sampleName, name);
  return true;
}

SfxHandle C3DSoundEffect::start() {
  // Push and pop keep these options from reaching sounds started elsewhere.
  pushSfxOptions();
  setNextSfxVol(volume);
  setNextSfxFreq(frequency);
  if (mode != kAmbientLoop && mode != kAmbientOnce) {
    // Distance 25 at volume 1 gives 25, 12.5 and 1000.
    setNextSfxDistances(distance, distance * 0.5f, distance * volume * 40.0f);
    if (positionSource) setNextSfxPosPtrFloat(positionSource);
    else setNextSfxPos(position[0], position[1], position[2]);
    if (velocitySource) setNextSfxVelPtrFloat(velocitySource);
  }
  if (mode == kPositionalLoop) setNextSfxFlag(kSfxLoop);
  if (mode == kAmbientLoop) {
    setNextSfxFlag(kSfxLoop);
    setNextSfxFlag(kSfxNonPositional);
  }
  if (mode == kAmbientOnce) setNextSfxFlag(kSfxNonPositional);
  handle = startSfx(sampleName);
  popSfxOptions();
  return handle;
}

int32_t nextWorldSoundInterval(const C3DSoundEffect& sound) {
  // A draw of 0 gives minInterval, and 32767 adds the whole range.
  return int32_t(double(randomNumber()) / 32767.0 * double(sound.intervalRange)) + sound.minInterval;
}
