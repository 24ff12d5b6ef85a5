// CD audio: the player that plays, pauses and resumes an audio track of the
// disc in the drive, follows the end of the play through the media
// notification the window procedure records (MciNotification), and sets the CD
// line's volume; and three small functions that open, play and stop CD
// audio without the player. The commands reach the drive through a CD
// driver (the platform's media calls, where no drive exists, or a test's own).
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/platform.h"

// What the CD functions ask of the drive (the platform's media calls).
struct SCdDriver {
  uint32_t (*open)(uint32_t* device);  // the CD audio device, shareable
  uint32_t (*closeAll)();
  uint32_t (*close)(uint32_t device);
  uint32_t (*setTimeFormat)(uint32_t device, int format);
  uint32_t (*status)(uint32_t device, int item, int track, uint32_t* value);
  uint32_t (*play)(uint32_t device, const uint32_t* from, const uint32_t* to, bool notify, plat::WindowHandle window);
  uint32_t (*pause)(uint32_t device);
  uint32_t (*stop)(uint32_t device);
  void (*errorText)(uint32_t error, char* out, size_t size);
  int (*setLineVolume)(uint32_t value);  // 0 done, 1 no mixer, 2 no CD line, 3 no control, 4 refused
};
// The driver in use; null restores the platform's.
void setCdDriver(const SCdDriver* driver);
const SCdDriver& cdDriver();

class CCdPlayer {
 public:
  CCdPlayer();  // reset

  // Closes every media device of the program and clears the play state
  // (deviceId keeps its value).
  void reset();
  // Writes "Redbook Audio error while trying to <operation>." with the
  // error's text to the debug output, then resets.
  void reportError(const char* operation, uint32_t error);
  int open();           // opens the device (millisecond time format); 1/0
  int setTimeFormat();  // milliseconds; 1/0
  int getTrackLength(int track);  // milliseconds
  int getTrackStart(int track);   // milliseconds of the disc
  int isAudioTrack(int track);    // 0 without media or for a data track
  // Plays the track (0: the last one) from the time given up to two seconds
  // before its end, or resumes a pause; 1 when playing.
  int play(int track, float seconds);
  int pause();  // 0 when not playing
  int stop();   // 1 when not playing
  int close();
  // Sets the CD line to the volume (0..1); 0 when unchanged or on failure.
  int setVolume(float volume);
  // 1 when the play has ended (or nothing plays), from the notification.
  int checkNotify();

  uint32_t deviceId = 0;
  int32_t isOpen = 0;
  int32_t isPlaying = 0;
  int32_t isPaused = 0;
  int32_t track = 0;
  int32_t fromMs = 0;
  int32_t toMs = 0;
  float volume = 0.0f;
};

extern CCdPlayer* gCdPlayer;  // the one player

// Object-less CD audio (track, minutes, seconds, frames time format);
// failures go to the sound log. Nothing in the game calls them.
int openCdAudio();
int playCdAudio(int track, float seconds);
int stopCdAudio();
