// State the sound system's modules share: the listeners, the channels, the
// output device and its format. Only src/sound and its tests include this.
#pragma once

#include <atomic>
#include <cstdint>

#include "sound/sfx.h"
#include "sound/sound_device.h"

struct SSoundListener {
  double position[3] = {0, 0, 0};
  float velocity[3] = {0, 0, 0};
  float orientation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};  // right, up, front
};

// The source modules the sound system's fatal reports name: the interface,
// samples, mixer, lock, output and CD module, and the DirectSound device's.
inline constexpr char kSoundMainModule[] = "sound/sndmain";
inline constexpr char kDirectSoundModule[] = "..\\sound\\snddx";

// Listeners.
extern int gListenerCount;
extern int gCurrentListener;
extern SSoundListener gListeners[kMaxListeners];
extern uint32_t gListenerChanges;  // kChangePosition, kChangeVelocity, kChangeOrientation
extern float gDistanceFactor;      // feet per world unit
extern float gInvDistanceFactor;

// The serial of the last sound started (1..0xFFFFFE).
extern int32_t gSfxSerial;

// Channels.
extern float gChannelVolume[kMaxSfxChannels];
extern int gChannelEnabled[kMaxSfxChannels];

// The output: the open device, its hardware mixing level, whether output
// runs, and the format the software mixer produces.
extern SoundDevice* gSoundDevice;
extern std::atomic<int> gHwMixingLevel;
extern std::atomic<int> gSoundActive;
extern int gOutputBits;
extern int gOutputChannels;
extern int gOutputRate;

// True while the sound lock is held (by either thread).
bool soundIsLocked();
// The slot a handle names, or null: with lock, the lock is held on success.
SfxSlot* resolveSfxHandle(SfxHandle handle, bool lock);
// Opens a stream of the named sample for slot s (samples.cpp).
SfxSample* openSampleStream(const char* name, int slot);
// The sample a new sound of slot s plays: a cached one, a new stream, or a
// whole load (samples.cpp).
SfxSample* findOrLoadSample(const char* name, int slot);
// Under the lock: true when a sample that could not be had is news (the
// first failure since the cache was freed or the sample was last had), so
// that it is reported once; forgetMissingSample after it was had again.
bool noteMissingSample(const char* name);
void forgetMissingSample(const char* name);
// Enforces the software budget for an amount about to be added.
void enforceSampleBudget(int64_t adding);
// Case-insensitive comparison of sample names.
bool sameSampleName(const char* a, const char* b);
