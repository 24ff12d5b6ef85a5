// One-shot sounds and the options of the next one started. This is their
// least form: no output device exists, so a started sound is recorded (the
// last one can be read back) and reports itself finished.
#pragma once

#include <cstdint>

class CBox;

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

// The last sound started: its name and the options it took.
struct SStartedSfx {
  char name[64];
  SSfxOptions options;
  int handle;
};
const SStartedSfx& lastStartedSfx();

// The impact sound of a struck world object, from its property set's impact
// sound name: "IAMATREE" a tree ("stump.wav" above strength 0.8, else
// "decay-tree.wav"), "IAMFOLIAGE" rustling leaves ("foliage2.wav" or
// "foliage3.wav"), "IAMROLLING" "roll2.wav", any other name as named. The
// strength, clamped to 0..1, is the volume; below 0.3, or without a name,
// nothing sounds. (No listener exists yet, so distance silences nothing.)
void playObjectHitSound(const CBox* object, float strength);
