// The sound system. This is its least form: the entries that the start-up
// and shutdown sequences, the settings file and the UI frame call. No output
// device exists yet, so nothing is opened, played or polled.
#pragma once

#include <cstdint>

class CBox;
struct CVector;

constexpr int kMaxContinuousSounds = 32;
constexpr int kSoundNameSize = 64;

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
  void openDevice();  // opens the configured output device
  void shutdown();    // closes devices, thread and buffers
  // The sound keys of the section, read or written with a CIniFile of its own.
  void loadSettings(const char* fileName, const char* section);
  void saveSettings(const char* fileName, const char* section);
  void resumeMenuBGM();  // restarts menu music that should be playing
  // Stops the menu music, takes the new file (a null name changes nothing)
  // and starts it. Without an output device the choice is only kept.
  void changeMenuBGM(const char* file);
  const char* menuMusic() const { return menuMusicFile; }
  bool isMenuMusicOn() const { return menuMusicOn; }
  bool isRunning() const { return running; }

  // The race sounds and race music. No output device exists yet, so these
  // play nothing.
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
  bool running = false;
  char menuMusicFile[32] = {};
  bool menuMusicOn = false;
};

extern CSound gSound;  // the sound system

// Starts / stops the menu background music.
void startMenuBGM();
void stopMenuBGM();
// Stops all sounds and frees the cached samples.
void freeAllSamples();

// One step of the sound thread, done on the main thread.
void soundThreadStep();
// Polls the streamed samples of all sample slots (1 from the UI frame).
void pollSoundStreams(int fromUiFrame);
