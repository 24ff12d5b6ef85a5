/*
 * Runs the playing sounds. Callers build up options for the next sound on a small stack, and a
 * start call copies the top entry into a free slot, binds a cached or streamed sample to it and
 * returns a handle made of a serial and the slot index. Later calls turn that handle back into a
 * slot under the sound lock, change its options and leave change flags for whoever applies them,
 * or pass the change straight to the output device. A slot ends through its kill method, which
 * clears the serial, so old handles stop resolving. Channel settings and listeners are globals
 * beside the slots.
 */
#include "sound/sfx.h"

#include <cstring>

#include "foundation/system/entry_point.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "sound/mixer.h"
#include "sound/samples.h"
#include "sound/sound_internal.h"
#include "sound/sound_lock.h"
#include "sound/sound_log.h"
#include "sound/sound_output.h"

SfxSlot gSfxSlots[kMaxSfxSlots];

constinit int gListenerCount = 1;
constinit int gCurrentListener = 0;
constinit SSoundListener gListeners[kMaxListeners];
// One mask of change bits covers all listeners; it does not record which listener moved.
constinit uint32_t gListenerChanges = 0;
constinit float gDistanceFactor = 1.0f;
// Kept as the reciprocal of gDistanceFactor; setSoundDistanceFactor writes both together.
constinit float gInvDistanceFactor = 1.0f;
constinit float gChannelVolume[kMaxSfxChannels] = {};
// Zero means disabled, so startSfx refuses a channel until enableSfxChannel turns it on. The
// channel volumes start at 0 as well.
constinit int gChannelEnabled[kMaxSfxChannels] = {};
// Last serial handed out. It starts at 1 and is raised before use, so the first sound gets 2.
constinit int32_t gSfxSerial = 1;

namespace {

// Serial 1 in slot 0, the lowest handle that can exist. Anything below would carry serial 0, the
// mark of a killed slot.
constexpr SfxHandle kFirstHandle = kMaxSfxSlots;
// This is kSerialLimit times 64, one past the last handle: the highest serial is 0xFFFFFE, and
// with slot 63 it gives 0x3FFFFFBF.
constexpr SfxHandle kHandleLimit = 0x3FFFFFC0;
constexpr int32_t kSerialLimit = 0xFFFFFF;
constexpr float kDefaultRefDist = 20.0f;
constexpr float kRefToMinRatio = 4.0f;
constexpr float kDefaultMaxDist = 10000.0f;

// A stack whose top is the entry at gOptionDepth. It is read and written without the sound lock,
// so the calls that set options and the start that uses them belong on one thread.
constinit SfxOptions gNextOptions[kSfxOptionDepth];
constinit int gOptionDepth = 0;
constinit int gSfxChannelCount = kMaxSfxChannels;
constinit int gSoundMute = 0;
SStartedSfx gLastStarted{};

SfxOptions& next() { return gNextOptions[gOptionDepth]; }

// The format must hold one %d, which receives the rejected channel.
void checkChannel(int channel, const char* format) {
  if (channel < 0 || channel >= kMaxSfxChannels) FATAL_ERROR_IN(kSoundMainModule, format, channel);
}

// Wraps to 1 and never returns 0, because a zero serial marks a slot with no sound. The caller
// holds the lock, as the counter is not atomic.
int32_t takeSerial() {
  if (++gSfxSerial >= kSerialLimit) gSfxSerial = 1;
  return gSfxSerial;
}

// The first free slot; the caller holds the lock.
SfxSlot* findFreeSlot() {
  // The slot is not reserved by this search, so the lock has to stay held until the caller has
  // stored a serial in it.
  if (!soundIsLocked()) FATAL_ERROR_IN(kSoundMainModule, "SfxSlot::kill - must be locked!");
  for (SfxSlot& slot : gSfxSlots)
    if (!slot.inUse()) return &slot;
  return nullptr;
}

// Runs an action on the slot of a valid handle under the lock; 0 for an invalid one.
template <typename Action>
int onSlot(SfxHandle handle, Action action) {
  // A successful resolve returns with the lock held, and the unlock below releases it, so an
  // action must not return the lock itself. An action may kill the slot; the result is still 1,
  // since it only says that the handle was valid on entry.
  SfxSlot* slot = resolveSfxHandle(handle, true);
  if (!slot) return 0;
  action(*slot);
  unlockSound();
  return 1;
}

// Stores the address, not the values behind it. startSfx copies that address into the slot's
// options, so the memory has to stay valid for as long as the sound refers to it.
template <typename T>
void setSource(const T* source, int32_t mode, const void*& pointer, int32_t& modeField) {
  pointer = source;
  modeField = mode;
}

double squaredDistanceTo(const SSoundListener& listener, double x, double y, double z) {
  const double dx = x - listener.position[0], dy = y - listener.position[1], dz = z - listener.position[2];
  return dx * dx + dy * dy + dz * dz;
}

}  // namespace

int SfxSlot::index() const { return int(this - gSfxSlots); }

// Works on a slot in any state, including one that is half set up or already killed: without a
// sample or device handle those steps are skipped. A second call therefore does not lower the use
// count twice.
void SfxSlot::kill() {
  if (!soundIsLocked()) FATAL_ERROR_IN(kSoundMainModule, "SfxSlot::kill - must be locked!");
  if (debug) debugPrintf("Killing sfx %s\n", sample ? sample->name : "[NULLsamplePtr]");
  // The device is told first, while the slot still holds the device handle and the sample.
  if (deviceHandle && gSoundDevice) gSoundDevice->killSfx(this);
  deviceHandle = 0;
  debug = 0;
  // From here on no handle resolves to this slot, and the unlocked test in isSfxPlaying sees the
  // sound as ended.
  serial.store(0);
  if (SfxSample* played = sample) {
    if (played->useCount < 1) FATAL_ERROR_IN(kSoundMainModule, "SfxSlot::kill - ref count out of balance!");
    --played->useCount;
    sample = nullptr;
    // A streamed sample owns a ring buffer tied to one slot, so it is freed with its sound. A
    // whole sample stays in the cache for the next start.
    if (played->isStreamed()) {
      if (played->useCount != 0) FATAL_ERROR_IN(kSoundMainModule, "refCount for streaming Sfx %s > 1", played->name);
      if (played->streamSlot != index())
        FATAL_ERROR_IN(kSoundMainModule, "streaming sample sfx index mismatch on %s", played->name);
      played->freeMemory();
    }
    // Runs after the use count has dropped, so the sample just released no longer counts as
    // playing.
    enforceSampleBudget(0);
    played->streamSlot = -1;
  }
  changeFlags = 0;
}

// With lock true, a non-null result means that the sound lock is held and the caller must release
// it; on null it is not held. With lock false, only the serial is compared, so the slot may change
// at any moment. Handle 323 splits into slot 323 % 64 = 3 and serial 323 / 64 = 5.
SfxSlot* resolveSfxHandle(SfxHandle handle, bool lock) {
  if (handle < kFirstHandle || handle >= kHandleLimit) return nullptr;
  SfxSlot& slot = gSfxSlots[handle % kMaxSfxSlots];
  const int32_t serial = int32_t(handle / kMaxSfxSlots);
  // A cheap test without the lock that turns away stale handles. It is repeated below because the
  // sound can end, and the slot be reused, before the lock is obtained.
  if (slot.serial.load() != serial) return nullptr;
  if (!lock) return &slot;
  lockSound();
  if (slot.serial.load() == serial && slot.sample) {
    if (!slot.deviceHandle) return &slot;
    SoundDevice* device = gSoundDevice;
    // A sound whose start is still pending is taken as alive without asking the device, which
    // might otherwise report it as finished before it has begun.
    if (device && ((slot.changeFlags & kChangeStartPending) || device->getSfxStatus(&slot))) return &slot;
    slot.kill();  // the device has finished it
  }
  unlockSound();
  return nullptr;
}

// ---------------------------------------------------------------- next-sound options

void setNextSfxPos(double x, double y, double z) {
  SfxOptions& o = next();
  o.position[0] = x;
  o.position[1] = y;
  o.position[2] = z;
  // Dropping the pointer and resetting the mode makes the plain values count again after an
  // earlier pointer call.
  o.positionSource = nullptr;
  o.positionMode = kSourceValue;
}

void setNextSfxPosPtrFloat(const float* position) {
  setSource(position, kSourceFloat, next().positionSource, next().positionMode);
}

void setNextSfxPosPtrDouble(const double* position) {
  setSource(position, kSourceDouble, next().positionSource, next().positionMode);
}

void setNextSfxVel(float x, float y, float z) {
  SfxOptions& o = next();
  o.velocity[0] = x;
  o.velocity[1] = y;
  o.velocity[2] = z;
  o.velocitySource = nullptr;
  o.velocityMode = kSourceValue;
}

void setNextSfxVelPtrFloat(const float* velocity) {
  setSource(velocity, kSourceFloat, next().velocitySource, next().velocityMode);
}

void setNextSfxVelPtrDouble(const double* velocity) {
  setSource(velocity, kSourceDouble, next().velocitySource, next().velocityMode);
}

void setNextSfxVol(float volume) { next().volume = volume; }
void setNextSfxFreq(float frequency) { next().frequency = frequency; }

void setNextSfxUserData(int index, int value) {
  if (index < 0 || index > 1)
    FATAL_ERROR_IN(kSoundMainModule, "setNextSfxUserData - invalid user data index: %d", index);
  next().userData[index] = value;
}

void setNextSfxChannel(int channel) {
  checkChannel(channel, "setNextSfxChannel - invalid channel index: %d");
  next().channel = channel;
}

void setNextSfxDelay(float seconds) { next().delay = seconds; }
void setNextSfxFlags(int flags) { next().flags = flags; }
void setNextSfxFlag(int bits) { next().flags |= bits; }
void clearNextSfxFlag(int bits) { next().flags &= ~bits; }

void setNextSfxDistances(float refDist, float minDist, float maxDist) {
  SfxOptions& o = next();
  o.refDist = refDist;
  o.minDist = minDist;
  o.maxDist = maxDist;
}

void setNextSfxStartPos(double position, int type) {
  next().startPosition = position;
  next().startPositionType = type;
}

// Flags survive the reset; everything else returns to its default. The distances are scaled to the
// caller's units: at 2 feet per unit, refDist becomes 10, minDist 20 / 4 / 2 = 2.5 and maxDist
// 5000.
void resetNextSfxOptions() {
  SfxOptions& o = next();
  const int32_t flags = o.flags;
  o = SfxOptions();
  o.flags = flags;
  o.refDist = kDefaultRefDist * gInvDistanceFactor;
  o.minDist = kDefaultRefDist / kRefToMinRatio * gInvDistanceFactor;
  o.maxDist = kDefaultMaxDist * gInvDistanceFactor;
}

// The new top starts as a copy of the old one, so a caller can change a few options and pop back
// to the rest. The bottom entry takes one place, leaving kSfxOptionDepth - 1 nested pushes before
// the fatal error.
void pushSfxOptions() {
  if (gOptionDepth + 1 >= kSfxOptionDepth) FATAL_ERROR_IN(kSoundMainModule, "pushSfxOptions - stack full");
  ++gOptionDepth;
  gNextOptions[gOptionDepth] = gNextOptions[gOptionDepth - 1];
}

void popSfxOptions() {
  if (gOptionDepth - 1 < 0) FATAL_ERROR_IN(kSoundMainModule, "popSfxOptions - stack empty");
  --gOptionDepth;
}

// ---------------------------------------------------------------- starting sounds

SfxHandle startSfx(const char* name) {
  // The request is recorded before any test, so refused starts also count in asks and leave a
  // handle of 0.
  copyText(gLastStarted.name, sizeof gLastStarted.name, name ? name : "");
  gLastStarted.options = next();
  gLastStarted.handle = 0;
  ++gLastStarted.asks;
  if (!name || !name[0] || !isSoundActive()) return 0;
  const SfxOptions options = next();
  char sampleName[kSampleNameSize];
  copyText(sampleName, sizeof sampleName, name);
  // An out-of-range channel is a fatal error here, not a failed start.
  if (!isSfxChannelEnabled(options.channel)) return 0;

  lockSound();
  SfxSlot* slot = findFreeSlot();
  if (!slot) {
    unlockSound();
    return 0;
  }
  slot->options = options;
  // The slot index goes along because a streamed sample is bound to the slot that plays it.
  SfxSample* sample = findOrLoadSample(sampleName, slot->index());
  if (!sample) {
    // The log line depends on noteMissingSample, and forgetMissingSample below clears the note
    // once the sample is found.
    if (noteMissingSample(sampleName)) soundLog("startSfx - can't get sample %s\n", sampleName);
    slot->kill();
    unlockSound();
    return 0;
  }
  forgetMissingSample(sampleName);
  slot->sample = sample;
  if (options.flags & kSfxLoop) {
    // The cached sample itself loops from now on.
    sample->numLoopSegments = 1;
    // One segment spans the sample: a 44100-frame sample jumps back to frame 0 on reaching 44100.
    // Other sounds sharing this cache entry get the same loop.
    sample->loopEnd[0] = sample->length;
    sample->loopTo[0] = 0;
  }
  // Counted before the steps that can fail, because their clean-up goes through kill, which lowers
  // the count and treats a value below 1 as fatal.
  ++sample->useCount;
  slot->seek();
  slot->debug = 0;
  // A negative time means that no fade is running; fadeSfx tests for this.
  slot->fadeTime = -1.0f;
  slot->fadeKill = 0;
  slot->fadeTarget = options.volume;
  for (int32_t& applied : slot->appliedDelayFrames) applied = -1;
  const int32_t serial = takeSerial();
  // Sets every change bit, among them kChangeStartPending, so the first update treats the whole
  // slot as new and resolveSfxHandle does not ask the device about it yet.
  slot->changeFlags = 0xFFFFFFFFu;
  // Storing the serial makes the handle resolvable, so it comes after the sample and options are
  // in place.
  slot->serial.store(serial);
  // Both limits lie far above the two seconds the ring holds, so the stream is filled as far as it
  // goes before the sound begins. On failure the slot may already be killed, and the second kill
  // is harmless.
  if (sample->isStreamed() && !sample->pollStream(999.0f, 999.0f)) {
    slot->kill();
    unlockSound();
    return 0;
  }
  slot->compute(0.0f);
  // With hardware mixing a sound needs a voice on the device; without one it is given up, not
  // mixed in software.
  if (gHwMixingLevel.load() >= 1) {
    SoundDevice* device = gSoundDevice;
    slot->deviceHandle = device ? device->allocateSfx(sample->deviceSample) : 0;
    if (!slot->deviceHandle) {
      slot->kill();
      unlockSound();
      return 0;
    }
  }
  unlockSound();
  // Serial 5 in slot 3 gives 5 * 64 + 3 = 323. The shift by 6 and the division by kMaxSfxSlots in
  // resolveSfxHandle agree only while there are 64 slots, so they must change together. The sound
  // may already have ended here, in which case the handle just fails to resolve.
  const SfxHandle handle = SfxHandle(serial) << 6 | SfxHandle(slot->index());
  gLastStarted.handle = handle;
  return handle;
}

// Pushing first keeps the changed flag away from the caller's own options. The other start
// variants below work the same way.
SfxHandle startSfxNonPositional(const char* name) {
  pushSfxOptions();
  setNextSfxFlag(kSfxNonPositional);
  const SfxHandle handle = startSfx(name);
  popSfxOptions();
  return handle;
}

SfxHandle startSfxAt(const char* name, double x, double y, double z) {
  pushSfxOptions();
  // A flag left over from earlier calls would otherwise make the sound ignore its position.
  clearNextSfxFlag(kSfxNonPositional);
  setNextSfxPos(x, y, z);
  const SfxHandle handle = startSfx(name);
  popSfxOptions();
  return handle;
}

SfxHandle startSfxAtPtrFloat(const char* name, const float* position) {
  pushSfxOptions();
  clearNextSfxFlag(kSfxNonPositional);
  setNextSfxPosPtrFloat(position);
  const SfxHandle handle = startSfx(name);
  popSfxOptions();
  return handle;
}

SfxHandle startSfxAtPtrDouble(const char* name, const double* position) {
  pushSfxOptions();
  clearNextSfxFlag(kSfxNonPositional);
  setNextSfxPosPtrDouble(position);
  const SfxHandle handle = startSfx(name);
  popSfxOptions();
  return handle;
}

// ---------------------------------------------------------------- one sound

int isSfxPlaying(SfxHandle handle) {
  if (gHwMixingLevel.load() == 0) {
    // The sound thread may free the slot meanwhile: one atomic read decides.
    if (handle < kFirstHandle || handle >= kHandleLimit) return 0;
    return gSfxSlots[handle % kMaxSfxSlots].serial.load() == int32_t(handle / kMaxSfxSlots) ? 1 : 0;
  }
  // In hardware modes the resolve itself does the work: it asks the device and kills a sound that
  // has finished.
  return onSlot(handle, [](SfxSlot&) {});
}

int getSfxSampleInfo(SfxHandle handle, SampleInfo* out) {
  return onSlot(handle, [out](SfxSlot& slot) {
    if (out) *out = *slot.sample;
  });
}

// Returns -1 for an invalid handle or when the device position cannot be read. While a sound
// plays, options.startPosition holds its current position in frames, which is converted to the
// unit asked for.
double getSfxPlayPos(SfxHandle handle, int type) {
  SfxSlot* slot = resolveSfxHandle(handle, true);
  if (!slot) return -1.0;
  if (slot->deviceHandle && !readHwPlaybackPos(slot)) {
    unlockSound();
    return -1.0;
  }
  const double position = slot->sample->cvtPlaybackPos(slot->options.startPosition, kPosFrames, type);
  unlockSound();
  return position;
}

int getSfxOptions(SfxHandle handle, SfxOptions* out) {
  return onSlot(handle, [out](SfxSlot& slot) {
    // Runs before the copy, so the options handed out include its results.
    slot.compute(0.0f);
    if (out) *out = slot.options;
  });
}

int setSfxPosition(SfxHandle handle, double x, double y, double z) {
  return onSlot(handle, [=](SfxSlot& slot) {
    slot.options.positionSource = nullptr;
    slot.options.position[0] = x;
    slot.options.position[1] = y;
    slot.options.position[2] = z;
    slot.options.positionMode = kSourceValue;
    // Only marks the change; the new position is applied later by the code that reads the flags.
    slot.changeFlags |= kChangePosition;
  });
}

int setSfxPositionPtrFloat(SfxHandle handle, const float* position) {
  return onSlot(handle, [=](SfxSlot& slot) {
    slot.options.positionSource = position;
    slot.options.positionMode = kSourceFloat;
    slot.changeFlags |= kChangePosition;
  });
}

int setSfxPositionPtrDouble(SfxHandle handle, const double* position) {
  return onSlot(handle, [=](SfxSlot& slot) {
    slot.options.positionSource = position;
    slot.options.positionMode = kSourceDouble;
    // Passed to the device at once instead of being left as a change flag. Sounds without a device
    // handle skip the device call.
    if (slot.compute(0.0f) && slot.deviceHandle && gSoundDevice && !gSoundDevice->setSfxPos(&slot, kChangePosition))
      slot.kill();  // the device cannot place the sound
  });
}

int setSfxVelocity(SfxHandle handle, float x, float y, float z) {
  return onSlot(handle, [=](SfxSlot& slot) {
    slot.options.velocitySource = nullptr;
    slot.options.velocity[0] = x;
    slot.options.velocity[1] = y;
    slot.options.velocity[2] = z;
    slot.options.velocityMode = kSourceValue;
    slot.changeFlags |= kChangeVelocity;
  });
}

int setSfxVelocityPtrFloat(SfxHandle handle, const float* velocity) {
  return onSlot(handle, [=](SfxSlot& slot) {
    slot.options.velocitySource = velocity;
    slot.options.velocityMode = kSourceFloat;
    slot.changeFlags |= kChangeVelocity;
  });
}

int setSfxVelocityPtrDouble(SfxHandle handle, const double* velocity) {
  return onSlot(handle, [=](SfxSlot& slot) {
    slot.options.velocitySource = velocity;
    slot.options.velocityMode = kSourceDouble;
    slot.changeFlags |= kChangeVelocity;
  });
}

int setSfxVol(SfxHandle handle, float volume) {
  return onSlot(handle, [=](SfxSlot& slot) {
    slot.options.volume = volume;
    slot.changeFlags |= kChangeVolume;
  });
}

int setSfxFreq(SfxHandle handle, float frequency) {
  return onSlot(handle, [=](SfxSlot& slot) {
    slot.options.frequency = frequency;
    slot.changeFlags |= kChangeFrequency;
    // The rate also goes to the device immediately, and a refusal ends the sound although the call
    // still returns 1.
    if (slot.deviceHandle && gSoundDevice && !gSoundDevice->setSfxPos(&slot, kChangeFrequency))
      slot.kill();  // the device cannot play it at that rate
  });
}

int setSfxUserData(SfxHandle handle, int index, int value) {
  if (index < 0 || index > 1) FATAL_ERROR_IN(kSoundMainModule, "setSfxUserData - invalid user data index: %d", index);
  return onSlot(handle, [=](SfxSlot& slot) { slot.options.userData[index] = value; });
}

int setSfxDebug(SfxHandle handle, int debug) {
  return onSlot(handle, [=](SfxSlot& slot) { slot.debug = debug; });
}

int killSfx(SfxHandle handle) {
  return onSlot(handle, [](SfxSlot& slot) { slot.kill(); });
}

// Sets up the fade without touching the current volume. A request with a different target or kill
// setting replaces a running fade and restarts its time.
int fadeSfx(SfxHandle handle, float targetVolume, float seconds, int killAtEnd) {
  return onSlot(handle, [=](SfxSlot& slot) {
    // The game asks for the same fade every frame until the sound ends: a
    // running fade to the same end keeps its time, or it would never finish.
    if (slot.fadeTime >= 0.0f && slot.fadeTarget == targetVolume && slot.fadeKill == float(killAtEnd)) return;
    slot.fadeTarget = targetVolume;
    slot.fadeTime = seconds;
    slot.fadeKill = float(killAtEnd);
  });
}

// ---------------------------------------------------------------- all sounds, diagnostics

void killAllSfx() {
  lockSound();
  // Free slots are included, since kill does nothing harmful to them.
  for (SfxSlot& slot : gSfxSlots) slot.kill();
  unlockSound();
}

// Uses only the slot index in the handle, so a walk can continue from a sound that has ended
// meanwhile. Returns 0 after the last slot.
SfxHandle getNextSfx(SfxHandle handle) {
  for (int i = int(handle % kMaxSfxSlots) + 1; i < kMaxSfxSlots; ++i) {
    const SfxSlot& slot = gSfxSlots[i];
    const int32_t serial = slot.serial.load();
    if (serial && slot.sample) return SfxHandle(serial) << 6 | SfxHandle(i);
  }
  return 0;
}

SfxHandle getFirstSfx() {
  // Slot 0 needs its own test because getNextSfx(0) starts looking at slot 1.
  const SfxSlot& slot = gSfxSlots[0];
  const int32_t serial = slot.serial.load();
  if (serial && slot.sample) return SfxHandle(serial) << 6;
  return getNextSfx(0);
}

int getNumActiveSfx() {
  int count = 0;
  for (const SfxSlot& slot : gSfxSlots)
    if (slot.serial.load() && slot.sample) ++count;
  return count;
}

void dumpSfxSlots(char* buffer, size_t size) {
  if (!buffer || size == 0) return;
  buffer[0] = 0;
  lockSound();
  for (SfxSlot& slot : gSfxSlots) {
    if (!slot.inUse() || !slot.sample) continue;
    if (slot.deviceHandle) readHwPlaybackPos(&slot);
    // Tested again because reading the device position can end the sound and clear its sample.
    if (!slot.sample) continue;
    char line[kSampleNameSize + 64];
    formatText(line, sizeof line, "sfx slot %d: %s, pos %7.1f/%7.1f\n", slot.index(), slot.sample->name,
               slot.options.startPosition, double(slot.sample->length));
    appendText(buffer, size, line);
  }
  unlockSound();
}

// Each mask bit adds one item in fixed order: 0x1 channel, 0x2 position, 0x4 velocity, 0x8 volume,
// 0x10 frequency, 0x20 delay. Mask 0x9 gives the prefix followed by " channel=2 vol=0.5". Null
// options leave just the prefix, and pointer sources print the address, not the coordinates.
void formatSfxOptions(char* out, size_t size, const char* prefix, const SfxOptions* options, int mask) {
  if (!out || size == 0) return;
  formatText(out, size, "%s", prefix ? prefix : "");
  if (!options) return;
  char item[160];
  if (mask & 0x1) {
    formatText(item, sizeof item, " channel=%d", options->channel);
    appendText(out, size, item);
  }
  if (mask & 0x2) {
    if (options->positionMode == kSourceFloat)
      formatText(item, sizeof item, " posPtrFloat=%p", options->positionSource);
    else if (options->positionMode == kSourceDouble)
      formatText(item, sizeof item, " posPtrDouble=%p", options->positionSource);
    else
      formatText(item, sizeof item, " pos=%lg,%lg,%lg", options->position[0], options->position[1], options->position[2]);
    appendText(out, size, item);
  }
  if (mask & 0x4) {
    if (options->velocityMode == kSourceFloat)
      formatText(item, sizeof item, " velPtrFloat=%p", options->velocitySource);
    else if (options->velocityMode == kSourceDouble)
      formatText(item, sizeof item, " velPtrDouble=%p", options->velocitySource);
    else
      formatText(item, sizeof item, " vel=%lg,%lg,%lg", double(options->velocity[0]), double(options->velocity[1]),
                 double(options->velocity[2]));
    appendText(out, size, item);
  }
  if (mask & 0x8) {
    formatText(item, sizeof item, " vol=%g", double(options->volume));
    appendText(out, size, item);
  }
  if (mask & 0x10) {
    formatText(item, sizeof item, " freq=%g", double(options->frequency));
    appendText(out, size, item);
  }
  if (mask & 0x20) {
    formatText(item, sizeof item, " delay=%lg", double(options->delay));
    appendText(out, size, item);
  }
}

const SStartedSfx& lastStartedSfx() { return gLastStarted; }

// ---------------------------------------------------------------- channels and mute

void setSfxChannelVol(int channel, float volume) {
  checkChannel(channel, "setSfxChannelVol - invalid channel index: %d");
  gChannelVolume[channel] = volume;
  // Device sounds need the flag to have their volume sent again; without hardware mixing, storing
  // the new value is all that happens here.
  if (gSoundDevice && gHwMixingLevel.load() >= 1) {
    lockSound();
    for (SfxSlot& slot : gSfxSlots)
      if (slot.inUse() && slot.deviceHandle && slot.options.channel == channel) slot.changeFlags |= kChangeVolume;
    unlockSound();
  }
}

float getSfxChannelVol(int channel) {
  checkChannel(channel, "getSfxChannelVol - invalid channel index: %d");
  return gChannelVolume[channel];
}

void setNumberOfSfxChannels(int count) {
  if (count > kMaxSfxChannels) FATAL_ERROR_IN(kSoundMainModule, "setNumberOfSfxChannels - too many!");
  gSfxChannelCount = count;
}

int getNumberOfSfxChannels() { return gSfxChannelCount; }

// Disabling also kills the sounds on the channel. Enabling only allows later starts and brings
// nothing back.
void enableSfxChannel(int channel, int enabled) {
  checkChannel(channel, "enableSfxChannel - invalid channel index: %d");
  gChannelEnabled[channel] = enabled;
  if (enabled) return;
  lockSound();
  for (SfxSlot& slot : gSfxSlots)
    if (slot.inUse() && slot.options.channel == channel) slot.kill();
  unlockSound();
}

int isSfxChannelEnabled(int channel) {
  checkChannel(channel, "isSfxChannelEnabled - invalid channel index: %d");
  return gChannelEnabled[channel];
}

int isSoundMuted() { return gSoundMute; }

// Muting stops sound through stopSound; unmuting clears the flag and restarts nothing.
void setSoundMute(int mute) {
  gSoundMute = mute;
  if (mute) stopSound();
}

// ---------------------------------------------------------------- listeners

void setNumListeners(int count) {
  lockSound();
  // Clamped to 1 through kMaxListeners, so 0 still leaves one listener. Going back to a single
  // listener also selects the first, which the position calls then write to.
  gListenerCount = count < 1 ? 1 : count > kMaxListeners ? kMaxListeners : count;
  if (count < 2) gCurrentListener = 0;
  unlockSound();
}

void selectListener(int index) {
  if (index < 0 || index >= kMaxListeners)
    FATAL_ERROR_IN(kSoundMainModule, "selectListener - invalid listener index: %d", index);
  lockSound();
  gCurrentListener = index;
  unlockSound();
}

void setSfxListenerPos(double x, double y, double z) {
  lockSound();
  SSoundListener& listener = gListeners[gCurrentListener];
  listener.position[0] = x;
  listener.position[1] = y;
  listener.position[2] = z;
  gListenerChanges |= kChangePosition;
  unlockSound();
}

void setSfxListenerOrientation(float rightX, float rightY, float rightZ, float upX, float upY, float upZ,
                               float frontX, float frontY, float frontZ) {
  lockSound();
  float* o = gListeners[gCurrentListener].orientation;
  // Nine floats in the order right, up, front; readers of orientation depend on this layout.
  const float values[9] = {rightX, rightY, rightZ, upX, upY, upZ, frontX, frontY, frontZ};
  std::memcpy(o, values, sizeof values);
  gListenerChanges |= kChangeOrientation;
  unlockSound();
}

void setSfxListenerVel(float x, float y, float z) {
  lockSound();
  SSoundListener& listener = gListeners[gCurrentListener];
  listener.velocity[0] = x;
  listener.velocity[1] = y;
  listener.velocity[2] = z;
  gListenerChanges |= kChangeVelocity;
  unlockSound();
}

// The factor must not be zero, as its reciprocal is stored. Distances already set for the next
// sound keep their old scale until resetNextSfxOptions or setNextSfxDistances is called.
void setSoundDistanceFactor(float feetPerUnit) {
  gDistanceFactor = feetPerUnit;
  gInvDistanceFactor = 1.0f / feetPerUnit;
  if (gSoundDevice) gSoundDevice->setDistanceFactor(feetPerUnit);
}

float getSoundDistanceFactor() { return gDistanceFactor; }

// Compares squared distances, which order the same way and save the root. On a tie the lower index
// wins, and with one listener the answer is 0 without any measuring.
int findNearestListener(double x, double y, double z) {
  if (gListenerCount < 2) return 0;
  int nearest = 0;
  double best = squaredDistanceTo(gListeners[0], x, y, z);
  for (int i = 1; i < gListenerCount && i < kMaxListeners; ++i) {
    const double d = squaredDistanceTo(gListeners[i], x, y, z);
    if (d < best) {
      best = d;
      nearest = i;
    }
  }
  return nearest;
}

// Measures from the selected listener, not the nearest one, and a point exactly at the range
// counts as inside: with range 5, an offset of (3, 4, 0) gives 25 <= 25.
int isWithinListenerRange(double x, double y, double z, float range) {
  return squaredDistanceTo(gListeners[gCurrentListener], x, y, z) <= double(range) * double(range) ? 1 : 0;
}
