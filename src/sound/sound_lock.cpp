/*
 * One mutex guards the sound state, and a thread feeds the output device under it. lockSound and
 * unlockSound nest through a depth count, and the release that ends the nesting sends pending
 * changes to a device that mixes sounds itself. The thread enters through soundThreadStep, which
 * takes the mutex with a time limit and releases it without that flush. Starting and stopping the
 * thread is a handshake over two flags, each side polling the other's.
 */
#include "sound/sound_lock.h"

#include <atomic>

#include "foundation/system/entry_point.h"
#include "foundation/system/fatal_error.h"
#include "sound/samples.h"
#include "sound/sound_internal.h"
#include "sound/sound_log.h"

namespace {

// The mutex exists from the first lockSound to the end of the process.
void* gSoundMutex = nullptr;
// Nested holds, shared by both threads, changed only while the mutex is held.
std::atomic<int> gLockDepth{0};

std::atomic<float> gThreadPeriod{kMinSoundThreadPeriod};
std::atomic<int> gThreadRunning{0};
std::atomic<int> gStopRequested{0};
void* gThread = nullptr;

unsigned soundThreadMain(void*) {
  gThreadRunning = 1;
  while (!gStopRequested) {
    soundThreadStep();
    // Testing the stop flag again spares a thread stopped during its step one more period of
    // sleep.
    if (!gStopRequested) sleepSeconds(gThreadPeriod.load());
  }
  gThreadRunning = 0;
  return 0;
}

}  // namespace

bool soundIsLocked() { return gLockDepth.load() > 0; }

int soundLockDepth() { return gLockDepth.load(); }

void lockSound() {
  if (!gSoundMutex) {
    gSoundMutex = createMutex();
    if (!gSoundMutex) FATAL_ERROR_IN(kSoundMainModule, "lockSound - unable to create mutex object");
  }
  lockMutex(gSoundMutex);
  // The count changes only after the mutex is taken; 99 nested holds pass and the 100th is fatal.
  if (++gLockDepth >= kMaxSoundLockDepth) FATAL_ERROR_IN(kSoundMainModule, "lockSound - lock imbalance?");
}

void unlockSound() {
  if (gLockDepth.load() < 1) FATAL_ERROR_IN(kSoundMainModule, "unlockSound - sound was not locked!");
  // Flushing comes before the count drops, so the slots and the listener are still locked while
  // the device reads them.
  if (gLockDepth.load() == 1) flushSoundChanges();
  --gLockDepth;
  unlockMutex(gSoundMutex);
}

void flushSoundChanges() {
  SoundDevice* device = gSoundDevice;
  const int level = gHwMixingLevel.load();
  if (!device || level < 1) return;
  for (SfxSlot& slot : gSfxSlots) {
    if (!slot.deviceHandle) continue;
    // A device that mixes but does not place sounds needs the slots worked
    // out again when the listener moved.
    if (level == 1) slot.changeFlags |= gListenerChanges;
    // This must follow the merge of the listener's changes, or a moving listener would have
    // non-positional sounds sent again for nothing.
    if (slot.options.flags & kSfxNonPositional)
      slot.changeFlags &= ~(kChangePosition | kChangeVelocity | kChangeOrientation);
    if (!slot.changeFlags) continue;
    if (!slot.compute(0.0f)) continue;
    if (!device->setSfxPos(&slot, slot.changeFlags)) {
      slot.kill();
      continue;
    }
    // A new sound starts only after its parameters reached the device, so it is not heard with
    // stale ones.
    if (slot.changeFlags & kChangeStartPending) {
      if (device->startSfx(&slot))
        slot.changeFlags &= ~kChangeStartPending;
      else
        slot.kill();
    }
  }
  const SSoundListener& listener = gListeners[0];
  if (gListenerChanges & kChangePosition)
    device->setListenerPosition(listener.position[0], listener.position[1], listener.position[2]);
  if (gListenerChanges & kChangeOrientation) {
    const float* o = listener.orientation;
    device->setListenerOrientation(o[0], o[1], o[2], o[3], o[4], o[5], o[6], o[7], o[8]);
  }
  if (gListenerChanges & kChangeVelocity)
    device->setListenerVelocity(listener.velocity[0], listener.velocity[1], listener.velocity[2]);
  gListenerChanges = 0;
  device->commit3dSettings();
}

int startSoundThread(float period) {
  // The old thread must have ended first: clearing the stop flag below would let it run on beside
  // the new one.
  if (!killSoundThread()) return 0;
  gThreadPeriod = period < kMinSoundThreadPeriod ? kMinSoundThreadPeriod : period;
  gThreadRunning = 0;
  gStopRequested = 0;
  gThread = createThread(soundThreadMain, nullptr);
  if (!gThread) return 0;
  // The highest level needs rights a player rarely has: the thread then
  // runs at the normal level.
  setThreadPriorityLevel(gThread, 3);
  for (int i = 0; i < 100 && !gThreadRunning; ++i) sleepSeconds(0.01);
  return gThreadRunning.load();
}

int killSoundThread() {
  gStopRequested = 1;
  for (int i = 0; i < 100 && gThreadRunning; ++i) sleepSeconds(0.01);
  if (gThreadRunning) {
    soundLog("killSoundThread - failed!\n");
    return 0;
  }
  if (gThread) {
    closeSystemHandle(gThread);
    gThread = nullptr;
  }
  return 1;
}

float soundThreadPeriod() { return gThreadPeriod.load(); }

void soundThreadStep() {
  if (!gSoundDevice || !gSoundActive.load()) return;
  // The wait is limited, to 6 ms at the shortest period, so a thread asked to stop while another
  // holds the lock still gets back to its stop test.
  if (!lockMutexTimeout(gSoundMutex, 3.0 * double(gThreadPeriod.load()))) return;
  ++gLockDepth;
  if (gSoundDevice) gSoundDevice->poll();
  pollStreams(0);
  --gLockDepth;
  unlockMutex(gSoundMutex);
}
