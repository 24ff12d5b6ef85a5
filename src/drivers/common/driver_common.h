// What the driver libraries share: the platform services handed over at
// APIDLLinit, the fatal report, the reader of ".\system\render.ini", the
// texture reference fields and the search of a picture's level of a side.
#pragma once

#include <cstdint>

#include "drivers/common/driver_interface.h"

// The game's platform services, from the last APIDLLinit block (null before).
extern const SDriverPlatform* gDriverPlatform;

// Writes "videoerr.txt", shuts the driver down, shows the message in a box
// titled "DirectX8 3D Driver error" and ends the process with exit code 1.
[[noreturn]] void driverFatal(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Reads an integer key of ".\system\render.ini" with *value as the default;
// stores the result in *value and returns it.
int32_t readRenderSetting(const char* section, const char* key, int32_t* value);

// The cache handle of a texture reference, and its name copied into
// name[kTextureRefNameSize] (always terminated).
int32_t textureRefHandle(const STextureRef* ref);
void copyTextureRefName(const STextureRef* ref, char* name);
// Equality of two texture names without regard to case.
bool sameTextureName(const char* a, const char* b);

// The level of side `side` in a chain of levels of sides fullSide,
// fullSide / 2 ... 1 stored one after the other. A side that is not in the
// chain is a fatal error.
const uint32_t* findSourceLevel(const uint32_t* chain, int32_t fullSide, int32_t side);
