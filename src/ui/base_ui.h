// The base of the front ends' UI. This is its least form: the UI frame time
// that animated widgets and the controller idle timers read.
#pragma once

#include <cstdint>

// Duration of the last frame in 1/65536 s, 0..0x4000; set by the UI frame and
// by the race loop.
extern int32_t gFrameTime;
