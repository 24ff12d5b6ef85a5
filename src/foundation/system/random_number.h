// The program's own random numbers: 15 bits (0..32767) from a linear
// congruential generator, the same sequence on every system for the same seed.
#pragma once

#include <cstdint>

constexpr int kRandomNumberMax = 32767;

int randomNumber();                     // the next number, 0..32767
void seedRandomNumbers(uint32_t seed);  // restarts the sequence (the start is seed 1)

// The next number as a fraction, 0..1.
inline float unitRandom() { return float(randomNumber()) / float(kRandomNumberMax); }
