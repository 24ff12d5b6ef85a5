// Line reading and parsing shared by the readers of the controller settings
// file (the manager, interfaces, devices and elements).
#pragma once

#include <cstring>

class CInStream;

namespace Joystick {

constexpr int kSettingsLineSize = 1024;  // longest line kept, with its terminator

// The next line without its line feed (longer lines are cut); false at the end.
bool readSettingsLine(CInStream* file, char (&line)[kSettingsLineSize]);

inline bool startsWith(const char* line, const char* prefix) {
  return std::strncmp(line, prefix, std::strlen(prefix)) == 0;
}

// The decimal number at text, as atoi reads it (0 when there is none), held
// to the int range.
int parseInt(const char* text);

// "<label> %d" or "<label> %f": the label, then the number; false when the
// line holds no number there.
bool parseIntLine(const char* line, const char* label, int& value);
bool parseFloatLine(const char* line, const char* label, float& value);

}  // namespace Joystick
