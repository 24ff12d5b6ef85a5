// The real clock as the tools that pace themselves read it.
#pragma once

#include <cstdint>

#include "foundation/system/clock.h"

// Seconds of the real clock since the first call, summed reading by reading
// so that the 32-bit tick count may wrap.
inline double realSeconds() {
  static bool started = false;
  static uint32_t last = 0;
  static double total = 0.0;
  const uint32_t now = uint32_t(getTicks());
  if (started) total += double(now - last) / double(kTicksPerSecond);
  started = true;
  last = now;
  return total;
}
