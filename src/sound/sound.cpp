#include "sound/sound.h"

#include "foundation/config/ini_file.h"
#include "foundation/math/vector.h"
#include "foundation/system/text_format.h"
#include "sound/sfx.h"
#include "sound/sound_output.h"

CSound gSound;

CSound::CSound() {
  setNumberOfSfxChannels(kGameSfxChannels);
  resetSoundDefaults();
}

void CSound::openDevice() {
  openSoundDevice();
  if (getHwSoundMixingLevel() >= 1 && isHwSoundMixingEnabled() >= 1) setSoundOutputMode(16, getSoundChannels(), 44100);
  if (getSfxChannelVol(0) > kEffectsVolumeCap) setSfxChannelVol(0, kEffectsVolumeCap);
}

void CSound::shutdown() { shutdownSound(); }

void CSound::loadSettings(const char* fileName, const char* section) {
  CIniFile ini(fileName, section);
  readSoundSettings(ini);
}

void CSound::saveSettings(const char* fileName, const char* section) {
  CIniFile ini(fileName, section);
  writeSoundSettings(ini);
}

void CSound::resumeMenuBGM() {}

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

// The race's sounds are not played yet: these have nothing to start or stop.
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
