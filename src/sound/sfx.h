// The sound system's interface: sounds started by sample name, controlled
// through a handle, grouped into 32 channels with a volume and an on/off
// switch, muted all at once, and heard by one or two listeners.
//
// A caller describes the next sound in a stack of next-sound options (push,
// set what differs, startSfx, pop) and keeps the handle it gets. Up to 64
// sounds exist at once, each in a slot holding a copy of its options: the
// live parameters the mixer or the output device reads. Every call that
// touches slots or listeners takes the sound lock (sound_lock.h).
//
// Distances are in world units (feet times the distance factor), times in
// seconds, positions in frames.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

struct SampleInfo;
struct SfxSample;

// The handle of a playing sound: bits 0-5 the slot, bits 6-29 its serial; 0 none.
using SfxHandle = uint32_t;

constexpr int kMaxSfxSlots = 64;
constexpr int kMaxSfxChannels = 32;
constexpr int kMaxOutputChannels = 8;
constexpr int kSfxOptionDepth = 8;
constexpr int kMaxListeners = 2;
constexpr double kSpeedOfSound = 1116.4;  // feet per second

// Option flags.
enum : int32_t { kSfxNonPositional = 1, kSfxLoop = 2 };
// Where a sound takes its position or velocity from.
enum : int32_t { kSourceValue = 0, kSourceFloat = 1, kSourceDouble = 2 };
// What must still reach the output device (a slot's changeFlags, the listener's flags).
enum : uint32_t {
  kChangePosition = 0x2,
  kChangeVelocity = 0x4,
  kChangeVolume = 0x8,
  kChangeFrequency = 0x10,
  kChangeOrientation = 0x20000000,
  kChangeStartPending = 0x40000000,
};

// The parameters of one sound.
struct SfxOptions {
  int32_t channel = 0;                 // 0-31
  double position[3] = {0, 0, 0};
  const void* positionSource = nullptr;  // a float[3] or double[3] it follows
  int32_t positionMode = kSourceValue;
  float velocity[3] = {0, 0, 0};         // units per second
  const void* velocitySource = nullptr;
  int32_t velocityMode = kSourceValue;
  float volume = 1.0f;
  float frequency = 1.0f;  // playback rate factor
  float delay = -1.0f;     // distance delay in seconds; -1 worked out once
  int32_t userData[2] = {0, 0};
  int32_t flags = 0;       // kSfxNonPositional, kSfxLoop
  double startPosition = 0;  // of a playing sound: its play position in frames (negative: ending)
  int32_t startPositionType = 0;
  float refDist = 20.0f;   // full volume at this distance
  float minDist = 5.0f;    // nearer counts as this
  float maxDist = 10000.0f;  // farther counts as this
};

// Where a block is mixed: one pointer per output channel.
struct SMixTarget {
  float* channel[kMaxOutputChannels] = {};
  int frames = 0;      // frames of the block
  int channels = 0;
  int rate = 0;
  int lineFrames = 0;  // frames each pointer may be written (the delay line from it)
};

// One of the 64 playing sounds.
struct SfxSlot {
  SfxOptions options;        // the live parameters
  int32_t deviceHandle = 0;  // the device's sound when it mixes it, else 0
  std::atomic<int32_t> serial{0};  // 0 when free
  SfxSample* sample = nullptr;
  float effectiveFrequency = 1.0f;  // frequency x doppler, clamped
  float distance[kMaxOutputChannels] = {};
  float channelVolume[kMaxOutputChannels] = {};
  int32_t delayFrames[kMaxOutputChannels] = {};
  int32_t appliedDelayFrames[kMaxOutputChannels] = {};
  float fadeTarget = 0, fadeTime = -1.0f, fadeKill = 0;
  int32_t debug = 0;         // 1 traces its computations
  double bufferPosition = 0;  // read position in the sample's buffer (frames)
  int32_t loopSegment = 0;
  uint32_t changeFlags = 0;

  // Frees the slot (under the lock).
  void kill();
  // Follows sources, fades, works out doppler, ear distances, delays and
  // volumes for dt seconds; 0 when the slot was killed or has no sample.
  int compute(float dt);
  // Adds the slot into the delay lines of the software mixer.
  void mix(const SMixTarget& target);
  // Positions a new sound at its start position.
  void seek();
  // Moves the play position with the buffer position.
  void updatePlaybackPos(double newBufferPosition);
  // Non-zero while the device still plays a device-mixed sound; else kills it.
  int pollHwHandle();
  // Refreshes the device-mixed sounds (at most every tenth of a second).
  static void pollSfx();
  int index() const;
  bool inUse() const { return serial.load(std::memory_order_relaxed) != 0; }
};

extern SfxSlot gSfxSlots[kMaxSfxSlots];

// ---------------------------------------------------------------- next-sound options

void setNextSfxPos(double x, double y, double z);
void setNextSfxPosPtrFloat(const float* position);
void setNextSfxPosPtrDouble(const double* position);
void setNextSfxVel(float x, float y, float z);
void setNextSfxVelPtrFloat(const float* velocity);
void setNextSfxVelPtrDouble(const double* velocity);
void setNextSfxVol(float volume);
void setNextSfxFreq(float frequency);
void setNextSfxUserData(int index, int value);
void setNextSfxChannel(int channel);
void setNextSfxDelay(float seconds);
void setNextSfxFlags(int flags);   // replaces the flags
void setNextSfxFlag(int bits);     // sets bits
void clearNextSfxFlag(int bits);   // clears bits
void setNextSfxDistances(float refDist, float minDist, float maxDist);
void setNextSfxStartPos(double position, int type);
void resetNextSfxOptions();  // the defaults (flags kept)
void pushSfxOptions();       // at most 8 levels; the new level copies the one below
void popSfxOptions();

// ---------------------------------------------------------------- starting sounds

// Starts a sound of the named sample with the next-sound options: its handle, 0 when none.
SfxHandle startSfx(const char* name);
SfxHandle startSfxNonPositional(const char* name);
SfxHandle startSfxAt(const char* name, double x, double y, double z);
SfxHandle startSfxAtPtrFloat(const char* name, const float* position);
SfxHandle startSfxAtPtrDouble(const char* name, const double* position);

// ---------------------------------------------------------------- one sound (0 for a stale handle)

int isSfxPlaying(SfxHandle handle);
int getSfxSampleInfo(SfxHandle handle, SampleInfo* out);
double getSfxPlayPos(SfxHandle handle, int type);  // -1.0 when unknown
int getSfxOptions(SfxHandle handle, SfxOptions* out);
int setSfxPosition(SfxHandle handle, double x, double y, double z);
int setSfxPositionPtrFloat(SfxHandle handle, const float* position);
int setSfxPositionPtrDouble(SfxHandle handle, const double* position);
int setSfxVelocity(SfxHandle handle, float x, float y, float z);
int setSfxVelocityPtrFloat(SfxHandle handle, const float* velocity);
int setSfxVelocityPtrDouble(SfxHandle handle, const double* velocity);
int setSfxVol(SfxHandle handle, float volume);
int setSfxFreq(SfxHandle handle, float frequency);
int setSfxUserData(SfxHandle handle, int index, int value);
int setSfxDebug(SfxHandle handle, int debug);
int killSfx(SfxHandle handle);
// Fades to a volume over seconds; killAtEnd frees the sound at the end.
int fadeSfx(SfxHandle handle, float targetVolume, float seconds, int killAtEnd);

// ---------------------------------------------------------------- all sounds, diagnostics

void killAllSfx();
SfxHandle getFirstSfx();
SfxHandle getNextSfx(SfxHandle handle);
int getNumActiveSfx();
// Lines "sfx slot %d: %s, pos %7.1f/%7.1f" of the playing sounds, within size.
void dumpSfxSlots(char* buffer, size_t size);
// The prefix and the items of the mask (0x1 channel, 0x2 position, 0x4
// velocity, 0x8 volume, 0x10 frequency, 0x20 delay), within size.
void formatSfxOptions(char* out, size_t size, const char* prefix, const SfxOptions* options, int mask);

// ---------------------------------------------------------------- channels and mute

void setSfxChannelVol(int channel, float volume);
float getSfxChannelVol(int channel);
void setNumberOfSfxChannels(int count);  // the channels the settings keep (at most 32)
int getNumberOfSfxChannels();
void enableSfxChannel(int channel, int enabled);  // disabling kills its sounds
int isSfxChannelEnabled(int channel);
int isSoundMuted();
void setSoundMute(int mute);  // muting stops sound output

// ---------------------------------------------------------------- listeners

void setNumListeners(int count);
void selectListener(int index);
void setSfxListenerPos(double x, double y, double z);
void setSfxListenerOrientation(float rightX, float rightY, float rightZ, float upX, float upY, float upZ,
                               float frontX, float frontY, float frontZ);
void setSfxListenerVel(float x, float y, float z);
void setSoundDistanceFactor(float feetPerUnit);
float getSoundDistanceFactor();
int findNearestListener(double x, double y, double z);
int isWithinListenerRange(double x, double y, double z, float range);

// ---------------------------------------------------------------- diagnostics for tests

// The last sound asked of startSfx, whether or not it started: its name, the
// options it was given and the handle it got (0 when it did not start);
// asks counts every call.
struct SStartedSfx {
  char name[256];
  SfxOptions options;
  SfxHandle handle;
  uint32_t asks;
};
const SStartedSfx& lastStartedSfx();
