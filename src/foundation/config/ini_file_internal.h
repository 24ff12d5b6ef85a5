// Helpers shared by the disk and the memory INI readers and writers.
#pragma once

#include <string>

namespace ini_detail {

// True for bytes that could end a line or start a new one in an INI file:
// the C0 controls (line feed and carriage return among them) and DEL.
inline bool isControlChar(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7F;
}

// True when a section or key name holds no control character, so that
// writing it cannot start a new line.
inline bool isWritableName(const char* name) {
  if (!name) return false;
  for (const char* p = name; *p; ++p)
    if (isControlChar(*p)) return false;
  return true;
}

// True when a key can be written: a name as above that does not begin with
// "[", which every reader takes for a section's header.
inline bool isWritableKey(const char* key) { return isWritableName(key) && key[0] != '['; }

// The value as it may be stored on one line: control characters removed.
inline std::string lineSafeValue(const char* value) {
  std::string out;
  if (!value) return out;
  for (const char* p = value; *p; ++p)
    if (!isControlChar(*p)) out.push_back(*p);
  return out;
}

}  // namespace ini_detail
