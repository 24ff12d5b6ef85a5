// The 44-byte header of a plain PCM WAV file (one "fmt " and one "data"
// chunk), for the tools and tests that write sound files.
#pragma once

#include <cstdint>
#include <vector>

// bits 8 (unsigned samples) or 16 (signed), interleaved channels; dataBytes
// of sample data follow the header.
std::vector<uint8_t> wavHeader(int bits, int channels, int rate, uint32_t dataBytes);
