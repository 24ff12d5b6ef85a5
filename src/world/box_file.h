// Box files: how one world object's properties are written to and read from
// a situation file.
//
// A box block is a nested text block:
//     { <objectIndex + 1> <class name>
//     	<value>    // <description>
//     	...
//     } <class name>
// Each class lists its properties in a fixed order (its serializeProperties
// slot); a property added in a later format version is present only when the
// class's version being read is high enough. Situation files older than
// version 7 hold a fixed legacy record per object instead.
//
// The readers check every value, name length and index before use. The
// plain entries stop the program on a malformed block with the format's
// message; the try forms return false with that message instead.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/math/vector.h"

class CBox;
class CInStream;
class COutStream;

enum : int { kBoxFileIdle = 0, kBoxFileLoading = 1, kBoxFileSaving = 2 };

// Reads one object's block into an object made by createBox (no property set yet).
void readBoxFile(CBox* object, CInStream* stream);
bool tryReadBoxFile(CBox* object, CInStream* stream, char* error, size_t errorSize);
// Writes one object's block at the current indentation, every property of
// the current format versions.
void writeBoxFile(CBox* object, COutStream* stream);
bool tryWriteBoxFile(CBox* object, COutStream* stream, char* error, size_t errorSize);

// The property codecs that the classes' serializeProperties call: each loads
// or saves its value according to the box-file mode.
int boxFileMode();
void boxPropertyInt(int32_t* value, const char* description);
void boxPropertyByte(uint8_t* value, const char* description);
void boxPropertyFloat(float* value, const char* description);
void boxPropertyVector(CVector* value, const char* description);
void boxPropertyAngles(CVector* angles, const char* description);  // pitch, bank, heading in the file
// A string field of size bytes; a longer string in the file is refused.
void boxPropertyString(char* value, size_t size, const char* description);
void boxPropertyLocalizedString(char* value, size_t size, const char* description);
// A string field that names a file: on load it must be a plain file name.
void boxPropertyFileName(char* value, size_t size, const char* description);
// The object's model name: on load it attaches the property set (setName).
void boxPropertyStaticName(CBox* object, const char* description);
// A parent by its 1-based box-list number (0 none).
void boxPropertyParent(CBox* object, const char* description);
// After a class's properties: starts the looping sound of a loaded object.
void boxLoadedSound(CBox* object);

// The legacy box record of situation versions below 7, for the object that
// will take place objectIndex in the box list. The record's parent number
// (1-based among the objects created so far, 0 none) goes to parentNumber.
// Records of types 5 and 11 make no object: the result is null.
CBox* readLegacyBoxRecord(CInStream* stream, int objectIndex, int situationVersion, int* parentNumber);
enum : int { kLegacyRecordFailed = 0, kLegacyRecordCreated = 1, kLegacyRecordDropped = 2 };
int tryReadLegacyBoxRecord(CInStream* stream, int objectIndex, int situationVersion, CBox** created,
                           int* parentNumber, char* error, size_t errorSize);
