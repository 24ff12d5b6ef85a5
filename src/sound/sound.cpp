#include "sound/sound.h"

#include "foundation/math/vector.h"
#include "foundation/system/text_format.h"

CSound gSound;

// No output device is configured: the system stays stopped.
void CSound::openDevice() { running = false; }

void CSound::shutdown() { running = false; }

// The sound keys belong to the sound system's own settings; none exist yet.
void CSound::loadSettings(const char*, const char*) {}

void CSound::saveSettings(const char*, const char*) {}

void CSound::resumeMenuBGM() {}

void soundThreadStep() {
  if (!gSound.isRunning()) return;
  pollSoundStreams(0);
}

// No sample slot streams data yet.
void pollSoundStreams(int) {}

void CSound::addContinuousSound(const char* name, const CBox* object, const CVector* velocity, float minDistance,
                                float volume, float maxDistance, int flags) {
  if (!name || continuousCount >= kMaxContinuousSounds) return;
  SContinuousSound& sound = continuous[continuousCount++];
  sound = SContinuousSound{};
  copyText(sound.name, sizeof sound.name, name);
  sound.object = object;
  sound.velocity = velocity;
  sound.minDistance = minDistance;
  sound.volume = volume;
  sound.maxDistance = maxDistance;
  sound.flags = flags;
}

void CSound::addFixedContinuousSound(const char* name, const CVector& position, float minDistance, float volume,
                                     float maxDistance, int flags) {
  if (!name || continuousCount >= kMaxContinuousSounds) return;
  addContinuousSound(name, nullptr, nullptr, minDistance, volume, maxDistance, flags);
  SContinuousSound& sound = continuous[continuousCount - 1];
  sound.position[0] = position.x;
  sound.position[1] = position.y;
  sound.position[2] = position.z;
}

void CSound::clearContinuousSounds() { continuousCount = 0; }

// No output device exists yet: the race's sound calls have nothing to start or stop.
void CSound::start() {}
void CSound::stop() {}
void CSound::update() {}
void CSound::startRaceMusic() {}
void CSound::stopRaceMusic() {}
void CSound::pauseRaceMusic() {}
void CSound::resumeRaceMusic() {}
void CSound::changeMenuBGM(const char* file) {
  if (!file) return;
  stopMenuBGM();
  copyText(menuMusicFile, sizeof menuMusicFile, file);
  startMenuBGM();
}

void startMenuBGM() { gSound.menuMusicOn = true; }

void stopMenuBGM() { gSound.menuMusicOn = false; }
void freeAllSamples() {}
