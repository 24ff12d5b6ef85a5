// Helpers shared by the packed bitmap and the bitmap set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class CInStream;

namespace packed_bitmap {

// Reads n bytes in blocks into out (or steps over them when out is null), so
// that a size read from a damaged file never makes a large allocation ahead
// of the data; false on a short read.
bool readChunked(CInStream& in, std::vector<uint8_t>* out, uint64_t n);
// The name with its extension replaced.
std::string nameWithExtension(const char* name, const char* extension);
// True when the name's extension is the given one (without regard to case).
bool hasExtension(const char* name, const char* extension);

}  // namespace packed_bitmap
