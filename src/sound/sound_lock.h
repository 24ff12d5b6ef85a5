// The sound lock and the sound thread. One nesting lock guards every slot,
// sample, listener and mix buffer; its outermost release on the main thread
// pushes the changes of device-mixed sounds and of the listener to the output
// device in one batch. The sound thread, started and stopped by the output
// device, polls the device and refills the streams at the device's period.
#pragma once

constexpr int kMaxSoundLockDepth = 100;
constexpr float kMinSoundThreadPeriod = 0.002f;

void lockSound();
void unlockSound();  // the outermost release flushes the changes first
int soundLockDepth();
// Sends the pending changes of device-mixed sounds and of the listener.
void flushSoundChanges();
// Starts the sound thread at that period (at least 0.002 s); 1 when it runs.
int startSoundThread(float period);
// Stops it (waiting about a second at most); 1 when it stopped.
int killSoundThread();
// The period of the running thread, seconds.
float soundThreadPeriod();
// One poll of the device and the streams; skipped when the lock is not free
// within three periods. Also called once per UI frame.
void soundThreadStep();
