// The base of the front ends' UI. This is its least form: the UI frame time
// (gFrameTime, kept by the clock) that animated widgets read.
#pragma once

#include "foundation/system/clock.h"
