#include "platform/code_page.h"

namespace plat {

bool isDoubleByteLeadByte(uint8_t byte) {
  // Shift-JIS lead bytes; 0xA1..0xDF are single-byte katakana.
  return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

}  // namespace plat
