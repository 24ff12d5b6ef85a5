// Situation files: the text that describes a level's world (the level file
// it uses, the race settings, the vehicles, every world object and the
// sections of the lights, course, object paths, stadium and backdrop), in
// every format version from 2 to 7, plain in the folder "world" or
// LZW-compressed as a light level (".lte") that also carries the terrain.
// Reading replaces the whole world; level set-up then loads the level file
// and terrain, the object models, links the objects and builds every
// derived list. The writer writes the current version (nothing in play
// calls it; the tools do).
//
// Names read from the file that become file names (the level line, the
// light level's base name, model, sound and texture names) must be plain
// file names that fit their fields; counts are checked against their
// tables. An error is the game's own text; the file and line where it
// was found go to the debug trace.
#pragma once

#include <cstddef>
#include <cstdint>

class CInStream;
class COutStream;
class CSituation;

constexpr int kSituationVersion = 7;
constexpr int kLightLevelVersion = 1;
constexpr int kLevelLineSize = 256;  // a whole line of the file

// The level line read last (kept for rewriting).
extern char gSituationLevelLine[kLevelLineSize];

// Reads a situation's text into the situation (fatal on a malformed file);
// the try form returns false with the message instead, leaving the objects
// it made in the situation for the next reset.
void readSituation(CSituation* situation, CInStream* stream);
bool tryReadSituation(CSituation* situation, CInStream* stream, char* error, size_t errorSize);
// The head of a decompressed light level: "LTE 1" and the situation's base
// name (a plain file name) into baseName. path names the file in messages,
// which are translated when asked (the track list shows them). A newer
// version is named in the message as the version this program reads, or,
// for the track list, as the version the file gives.
bool tryReadLightLevelHeader(CInStream* stream, const char* path, char* baseName, size_t baseNameSize, char* error,
                             size_t errorSize, bool translated = false, bool nameVersionRead = false);
// Level set-up after reading; a light level passes its stream, whose
// terrain block follows the situation's text.
void setupLevel(CSituation* situation, CInStream* stream);
// The ground-box layers of situations before version 3 (in "data", named
// after the level's terrain file).
void readGroundBoxLayers(CSituation* situation);

// Writes the situation in the current version; false when the stream fails.
bool writeSituation(CSituation* situation, COutStream* stream);
// Writes it to a file of the folder "world" (or at the path as given) and
// records the file name; fatal when the file cannot be written.
void writeSituationFile(CSituation* situation, const char* fileName);
