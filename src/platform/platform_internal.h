// Shared between the parts of the platform layer; nothing outside src/platform
// includes this.
#pragma once

#include <cstdint>

namespace plat {

// A playback device of the audio service that the caller fills: fill runs on
// SDL's audio thread for every block of bytes (in the format asked for; SDL
// converts to what the hardware takes). device -1 is the default device.
// Returns 0 when it cannot be opened; it plays at once.
using AudioFill = void (*)(void* user, uint8_t* stream, int bytes);
uint32_t openAudioOutput(int device, int bits, int channels, int rate, AudioFill fill, void* user);
// Closes it; fill is not running and will not run again once this returns.
void closeAudioOutput(uint32_t id);

// True once after SIGTERM or SIGINT arrived (the window part turns it into a close request).
bool takeCloseRequest();
// True once after another copy of the program asked this one to come to the front.
bool takeRaiseRequest();

}  // namespace plat
