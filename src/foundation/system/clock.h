// The program's time base and the processor detection.
#pragma once

#include <cstdint>

constexpr int32_t kTicksPerSecond = 1179648;  // 18 x 65536 units a second

// Duration of the last frame in 1/65536 s, 0..0x4000; set by the UI frame and
// by the race loop, read by animated widgets and the controller idle timers.
extern int32_t gFrameTime;
constexpr float kFrameUnit = 1.0f / 65536.0f;  // seconds per unit of gFrameTime
// The last frame's duration in seconds.
inline float frameSeconds() { return float(gFrameTime) * kFrameUnit; }

extern int32_t gCpuFamily;     // 3, 4, or the processor's family field
extern int32_t gMmxAvailable;  // the vector pixel paths may be used

// Selects the time source; called once by the start-up sequence.
void initTimer();
// Ends the timer period; called at shutdown and by fatalError.
void releaseTimer();
// Running total in 1/1,179,648 s; only grows; wraps after 2^32 units.
int32_t getTicks();

// Adds a counter reading to the running total (the step getTicks takes);
// exposed so that the conversion can be checked with chosen readings.
void advanceTicksTo(uint64_t counterReading);
// Starts the running total over for a counter of the given frequency.
void resetTicks(uint64_t counterFrequency, uint64_t firstReading);
// The running total as of the last reading, without reading the counter.
int32_t ticksSoFar();
// While held, getTicks reads no counter: the total moves only through
// advanceTicksTo, so that a test can set the time it needs.
void holdTicks(bool held);
// True while the clock is held.
bool ticksHeld();

// Fills gCpuFamily and gMmxAvailable.
void detectProcessor();
// Clears gMmxAvailable (shutdown).
void disableMmx();
