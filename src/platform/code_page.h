// The system's double-byte code page, as far as the message table needs it.
#pragma once

#include <cstdint>

namespace plat {

// True when byte leads a two-byte character of the double-byte code page
// (code page 932, Shift-JIS, the one double-byte language the game ships).
bool isDoubleByteLeadByte(uint8_t byte);

}  // namespace plat
