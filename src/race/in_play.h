// The in-play frame step, the race keys and the typed codes: once per drawn
// frame of a race they read the driving controls and advance the
// simulation (or move the watched truck while the simulation is frozen),
// and turn keys into display toggles, the freeze and debug keys, the sound
// mute, the chat line and the nine typed code words. Also the dump of the
// watched truck's simulation data to "simData.txt".
#pragma once

#include <cstdint>

extern int32_t gCheatMode;             // typed code 5: freeze key, debug flag and codes 6..9 allowed
extern int32_t gShowNames;             // the drivers' names are drawn over the trucks
extern int32_t gDebugFlag;             // the frame drawing's second debug read-out (left Ctrl + Z)
extern int32_t gAllMissionsAvailable;  // typed code 7: every mission counts as available

constexpr int kTypedCodeCount = 9;
constexpr int kTypedHistorySize = 20;
constexpr const char* kSimDataFileName = "simData.txt";
constexpr const char* kKeysErrorFile = "core/keys";  // the module fatal reports name

// Once per drawn frame with a frame time that is not 0.
void inPlayFrameStep();
// Once per frame from the race loop: headlights, the mute key, the chat key.
void handleRaceKeys();
// Once per frame from the race loop: takes every waiting typed character
// and applies the code words it completes.
void checkTypedCodes();
// While frozen: moves and turns the vehicle the main view follows.
void moveFreeVehicle();
// Appends the main view's vehicle's simulation data to simData.txt; a file
// that cannot be opened or written stops the program, naming the file.
void dumpSimData();
// The dump's "MipMap" reads the renderer settings' mip-map mask ([Textures]
// mipMapFlag) through the setup module's reader, which the program
// registers; without a reader it says Off.
void setMipMapFlagReader(int (*reader)());
int (*mipMapFlagReader())();

// The plain text of code word n (1..9) into text (size bytes); an empty text
// for any other n. The words are kept scrambled.
void typedCodeWord(int n, char* text, int size);
// Empties the typed-code history (race start, tests).
void clearTypedCodeHistory();

// "%d:%02d:%02d %s" (12-hour clock), "%s %2d %d" (month, day, year) and
// the texture allocation counts by size, into a caller's buffer.
void printTimeOfDay(char* text, int size);
void printDate(char* text, int size);
void printAllocations(char* text, int size);
