/*
 * Steps one shared 32-bit state, wrapping on overflow, and returns its bits 16 to 30.
 */
#include "foundation/system/random_number.h"

namespace {

uint32_t gRandomState = 1;

}  // namespace

int randomNumber() {
  gRandomState = gRandomState * 214013u + 2531011u;
  return static_cast<int>((gRandomState >> 16) & 0x7FFFu);
}

void seedRandomNumbers(uint32_t seed) { gRandomState = seed; }
