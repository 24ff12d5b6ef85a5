// The backdrop section at the end of a situation file: a small table of
// backdrop model names, read with the situation and written back with it
// (nothing draws them; the weather's sky box is the race's sky), and the
// sky's three hooks, which have nothing to do.
#pragma once

#include <cstddef>
#include <cstdint>

class CInStream;
class COutStream;

constexpr const char* kSkyErrorFile = "core/sky";  // the module its fatal reports name
constexpr int kMaxBackdropNames = 5;
constexpr int kBackdropNameSize = 20;  // at most 19 characters

extern int32_t backdropType;   // 0 after every read
extern int32_t backdropCount;  // the count the section gives (names in the table when 0..5)
extern char backdropModelName[kMaxBackdropNames][kBackdropNameSize];

// Reads the section after the "*** Backdrop ***" marker; with no stream the
// table is emptied. False with the reason when the section is malformed,
// holds more than five names or a name longer than 19 characters.
bool readBackdrop(CInStream* stream, char* error, size_t errorSize);
// Writes the section; false when the stream fails.
bool writeBackdrop(COutStream* stream);

// The sky's hooks: start-up and shutdown; the situation reset and the
// level set-up; the frame draw after the scene.
void resetSky();
void skyLevelReset();
void skyAfterScene();
