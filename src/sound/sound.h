// The game's sound object: what the start-up and shutdown sequences and the
// settings file call of the sound system (opening the output device, the
// [Sound] section, the shutdown), the start, stop and frame update of a
// race's sounds, the race music by location (from a sample file, or from the
// CD until the first race), the menu music, and the world's sound entries.
// Channel 0 carries every effect, channel 1 the music; channel 2 is unused.
//
// The race's own sounds (listeners, vehicles, world objects, weather) belong
// to the game's layers above: they reach this object through the race-sound
// hooks that the game registers. Without hooks no race is running.
#pragma once

#include <cstdint>

#include "sound/samples.h"  // loadSample, freeAllSamples, pollStreams
#include "sound/sfx.h"
#include "sound/world_sound.h"

class CIniFile;

// The source module the game sound object's fatal reports name.
inline constexpr char kTruckSfxModule[] = "core/trucksfx";

constexpr int kMaxContinuousSounds = 32;
constexpr int kMaxIntermittentSounds = 32;
constexpr int kMaxTriggeredSounds = 4;
constexpr int kMaxAmbientSounds = 4;  // loops, then wildlife calls, then the shore surf
constexpr int kGameSfxChannels = 3;   // 0 effects, 1 music, 2 unused
constexpr float kEffectsVolumeCap = 0.2f;
constexpr int kMusicFileSize = 32;
constexpr int kRaceMusicTracks = 13;  // "track1.wav" ... "track13.wav"
// A level of no listed location draws its track from 2 to 13.
constexpr int kUnlistedMusicFirstTrack = 2;
constexpr int kUnlistedMusicTrackCount = 12;

// What the sound object asks of the game during a race. A null entry stands
// for "no": no race running, no level, nothing to start or update.
struct SRaceSoundHooks {
  int (*raceRunning)() = nullptr;         // a race, mission or replay is in play and not paused
  const char* (*levelName)() = nullptr;   // the loaded level's name (the race music's location)
  void (*preload)() = nullptr;            // loads the race's samples before the first plays
  void (*startRace)() = nullptr;          // listener, vehicle and weather sounds (under the lock)
  int (*vehicleHeard)() = nullptr;        // the first vehicle record is in use
  void (*updateRace)() = nullptr;         // listeners, vehicle and world sounds (under the lock)
  void (*endFrame)() = nullptr;           // the previous-frame values (after the lock)
  void (*stopRace)() = nullptr;           // clears the vehicle records
};
void setRaceSoundHooks(const SRaceSoundHooks& hooks);
const SRaceSoundHooks& raceSoundHooks();

// True when the level belongs to the location: the location word is a
// prefix of the level's name, in any letter case (compared over `length`
// characters, the word's own length when 0).
bool isLevelOfLocation(const char* level, const char* word, int length = 0);
// The location word of the race-music table that the level belongs to (the
// first matching row), or null when no row lists it.
const char* levelLocationWord(const char* level);
// The race-music track of a level: 10 for ALASKA, THERIVE and RIVER
// levels, ..., the random draw (1..12) for a level no row lists.
int raceMusicTrackForLevel(const char* level, int randomTrack);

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
  // The same through an INI already open at the section (the settings file's
  // reader and writer, which keep the whole file in memory while they run).
  void loadSettings(CIniFile& ini);
  void saveSettings(CIniFile& ini);
  // Restarts menu music that should be playing and no longer does (every
  // frame of the menus).
  void resumeMenuBGM();
  // Stops the menu music, takes the new file (a null name changes nothing)
  // and starts it.
  void changeMenuBGM(const char* file);
  const char* menuMusic() const { return menuMusicFile; }
  bool isMenuMusicOn() const { return menuMusicOn != 0; }

  // Starts the race's sounds (stopping every sound first; the effects volume
  // is held to 0.2). Outside a running race, or with the effects channel
  // off, nothing starts and update stays idle until the next start.
  void start();
  // Kills every sound, clears the vehicle records and `started`.
  void stop();
  // The race's per-frame sound update: listeners, vehicles, world sounds,
  // the race music.
  void update();

  // The race music: the level's track from "track%d.wav" on channel 1, or
  // the CD player in CD mode (until the first race music starts).
  void startRaceMusic();
  void playRaceMusicTrack(int track);
  void stopRaceMusic();
  void pauseRaceMusic();   // the in-game menu opens
  void resumeRaceMusic();  // the in-game menu closes: the file restarts, the CD continues
  void updateRaceMusic();  // restarts music that stopped; the CD follows channel 1's volume
  // The race music's track for the loaded level (nothing calls it).
  int raceMusicTrackFor();

  // The looping sounds of world objects. An object adds its loop when its
  // property set loads: the sample follows the position (and the velocity,
  // when given; else the entry's own, zero); a few samples take their own
  // volume and distance, a few never loop. A 33rd is ignored; a name longer
  // than 31 characters is refused.
  void addContinuousSound(const char* name, const float* positionSource, const float* velocitySource, float volume,
                          float frequency, float distance, int positional);
  // A loop at a fixed place (the stadium's crowd); no sample is refused.
  void addContinuousSoundAt(const char* name, const float* position, float volume, float frequency, float distance,
                            int positional);
  void clearContinuousSounds();
  // Randomly repeating sounds, every minSeconds plus up to the rest of
  // maxSeconds; nothing in the game adds one.
  void addIntermittentSoundAt(const char* name, const float* position, float minSeconds, float maxSeconds, float volume,
                              float frequency, float distance, int positional);
  void addIntermittentSound(const char* name, const float* positionSource, const float* velocitySource,
                            float minSeconds, float maxSeconds, float volume, float frequency, float distance,
                            int positional);
  void clearIntermittentSounds();
  // One-shots started at once in one of four entries (the oldest playing
  // one is cut when all four play); nothing in the game plays one.
  void playTriggeredSoundAt(const char* name, const float* position, float volume, float frequency, float distance);
  void playTriggeredSound(const char* name, const float* positionSource, const float* velocitySource, float volume,
                          float frequency, float distance);
  C3DSoundEffect* getTriggeredSlot();
  void clearTriggeredSounds();

  int32_t started = 0;  // 1 while the race sounds run
  int32_t continuousCount = 0;
  C3DSoundEffect continuous[kMaxContinuousSounds];
  int32_t intermittentCount = 0;
  C3DSoundEffect intermittent[kMaxIntermittentSounds];
  int32_t triggeredCount = 0;
  C3DSoundEffect triggered[kMaxTriggeredSounds];
  int32_t ambientLoopCount = 0;
  int32_t wildlifeCallCount = 0;
  C3DSoundEffect ambient[kMaxAmbientSounds];

  int32_t raceMusicTrack = 0;  // 0 none
  SfxHandle raceMusicHandle = 0;
  char raceMusicFile[kMusicFileSize] = {};
  int32_t menuMusicOn = 0;
  SfxHandle menuMusicHandle = 0;
  char menuMusicFile[kMusicFileSize] = {};
  int32_t cdMode = 1;  // the race music goes to the CD player
};

extern CSound gSound;  // the sound system

// Starts the menu music (from its beginning) on channel 1, looping.
void startMenuBGM();
// Stops the menu music and frees its sample.
void stopMenuBGM();
