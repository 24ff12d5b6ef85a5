// The game's sound object: what the start-up and shutdown sequences and the
// settings file call of the sound system (opening the output device, the
// [Sound] section, the shutdown), and the race's and the world's sound entries.
// The race sounds, the race and menu music and the world's continuous sounds
// are not played yet: those entries keep what they are given and play nothing.
#pragma once

#include <cstdint>

#include "sound/samples.h"  // loadSample, freeAllSamples, pollStreams

class CBox;
struct CVector;

constexpr int kMaxContinuousSounds = 32;
constexpr int kSoundNameSize = 64;
constexpr int kGameSfxChannels = 3;   // 0 effects, 1 music, 2 unused
constexpr float kEffectsVolumeCap = 0.2f;

// A looping world sound: attached to a moving object, or at a fixed place.
struct SContinuousSound {
  char name[kSoundNameSize];
  const CBox* object;        // the object it follows, or null for a fixed sound
  const CVector* velocity;   // the object's velocity, or null
  float position[3];         // the fixed place (feet)
  float minDistance;
  float volume;
  float maxDistance;
  int32_t flags;
};

class CSound {
 public:
  // Three sound channels and the sound system's defaults.
  CSound();

  // Opens the selected output device (the default one when none is chosen);
  // with hardware mixing, 16-bit 44100 Hz output. The effects channel's
  // volume is held to 0.2.
  void openDevice();
  void shutdown();  // closes devices, thread and buffers
  // The [Sound] keys of the section, read or written with a CIniFile of its own.
  void loadSettings(const char* fileName, const char* section);
  void saveSettings(const char* fileName, const char* section);
  void resumeMenuBGM();  // restarts menu music that should be playing (none yet)
  // Stops the menu music, takes the new file (a null name changes nothing)
  // and starts it. Until the menu music plays, the choice is only kept.
  void changeMenuBGM(const char* file);
  const char* menuMusic() const { return menuMusicFile; }
  bool isMenuMusicOn() const { return menuMusicOn; }

  // The race sounds and race music: not played yet.
  void start();            // starts the race sounds
  void stop();             // stops every race sound
  void update();           // the race's per-frame sound update
  void startRaceMusic();
  void stopRaceMusic();
  void pauseRaceMusic();
  void resumeRaceMusic();

  // Adds a looping sound that follows an object (a 33rd is ignored).
  void addContinuousSound(const char* name, const CBox* object, const CVector* velocity, float minDistance,
                          float volume, float maxDistance, int flags);
  // Adds a looping sound at a fixed place (a 33rd is ignored).
  void addFixedContinuousSound(const char* name, const CVector& position, float minDistance, float volume,
                               float maxDistance, int flags);
  // Removes every continuous world sound.
  void clearContinuousSounds();

  int continuousCount = 0;
  SContinuousSound continuous[kMaxContinuousSounds] = {};

 private:
  friend void startMenuBGM();
  friend void stopMenuBGM();
  char menuMusicFile[32] = {};
  bool menuMusicOn = false;
};

extern CSound gSound;  // the sound system

// Starts / stops the menu background music (none plays yet: the state is kept).
void startMenuBGM();
void stopMenuBGM();
