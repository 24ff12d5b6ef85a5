// One-shot sounds and the options of the next one started. This is their
// least form: no output device exists, so a started sound is recorded (the
// last one can be read back); a one-shot sound reports itself finished at
// once, a looping one plays until it is killed.
#pragma once

#include <cstdint>

// Options that the next startSfx takes, then returns to the defaults.
struct SSfxOptions {
  float volume = 1.0f;
  float pitch = 1.0f;
  int32_t flags = 0;  // 1 not positioned, 2 looping
};

// Starts a sound with the next-sound options; its handle (never 0).
int startSfx(const char* fileName);
// Save and restore the next-sound options around a call (8 levels).
void pushSfxOptions();
void popSfxOptions();
void setNextSfxVol(float volume);
void setNextSfxPitch(float factor);
void setNextSfxFlag(int flags);
// Changes the pitch of a playing sound.
void setSfxPitch(int handle, float factor);
// 1 while the sound plays (a looping sound until it is killed), else 0.
int isSfxPlaying(int handle);
// Stops a sound.
void killSfx(int handle);
// The volume of a sound channel 0..31 (channel 0 carries the effects,
// channel 1 the music); 1 until set. Fatal for another channel.
float getSfxChannelVol(int channel);
void setSfxChannelVol(int channel, float volume);
// Loads a sound file into the sample cache (recorded; nothing to load without a device).
void loadSample(const char* fileName);

// The looping sounds that play: at most this many are kept.
constexpr int kMaxLoopingSfx = 32;
struct SPlayingSfx {
  int handle;  // 0 for a free entry
  char name[64];
  float volume;
  float pitch;
};
// The playing looping sound of a handle, or null.
const SPlayingSfx* findPlayingSfx(int handle);
// Stops every looping sound.
void killAllSfx();
// The number of loadSample calls so far and the last name loaded.
int loadedSampleCount();
const char* lastLoadedSample();

// The last sound started: its name and the options it took.
struct SStartedSfx {
  char name[64];
  SSfxOptions options;
  int handle;
};
const SStartedSfx& lastStartedSfx();
