// The event script module's shared state, for its two sources
// (event_script.cpp: the language and the flags; event_commands.cpp: the
// commands).
#pragma once

#include "race/event_script.h"

class CVehicle;

namespace eventscript {

extern SEventFlag gPending[kMaxEventFlags];
extern int gPendingCount;
extern SEventFlag gActive[kMaxEventFlags];
extern int gActiveCount;
extern char gError[kEventErrorSize];

// Sets the error text.
void setError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Two names equal without regard to ASCII case (the script's flags,
// labels, meta-functions and commands; kept inline: conditions compare
// names many times a frame).
inline bool sameScriptName(const char* a, const char* b) {
  for (;; ++a, ++b) {
    char x = *a, y = *b;
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
    if (!x) return true;
  }
}
// White space as the C library's isspace sees it in the "C" locale.
inline bool isScriptBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
// Trims white space at both ends / upper-cases, in place.
void trimInPlace(char* text);
void upperInPlace(char* text);
// A name character of flags and meta-functions: letter, digit, '_' or '-'.
bool isNameChar(char c);
// A number read as "%d" / "%f" reads it from the start of the text (blanks
// skipped); false when none is there.
bool scanInt(const char* text, int& value);
bool scanFloat(const char* text, float& value);
// The n of "VEHICLEn" (read from the eighth character on); 0 when none.
int readVehicleNumber(const char* argument, int& number);
// Vehicle n (1-based) of the race; fatal "Invalid run-time vehicle number in <where>" beyond it.
CVehicle* runTimeVehicle(int number, const char* where);
// Whether two objects touch: B's test points (its box corners, or the 12
// hull points of a vehicle) placed in the world inside A's box.
bool eventObjectsIntersect(CBox* a, CBox* b, bool bIsVehicle);

}  // namespace eventscript
