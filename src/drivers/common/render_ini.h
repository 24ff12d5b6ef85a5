// The reader of ".\system\render.ini", the drivers' own settings file: INI
// sections and "key=value" lines, names without regard to case, blanks
// around names and values ignored, ";" starting a comment line. Shared by
// the driver libraries (through driver_common.h) and its fuzz target; it
// needs nothing but the C library.
#pragma once

#include <cstdint>
#include <cstdio>

// Reads an open file from its current position for the integer key of the
// section: the leading decimal number of its value (0 when there is none,
// held within the range of int32_t). Stores it in *value and returns 1 when
// the key is found; leaves *value alone and returns 0 otherwise.
int findRenderSetting(FILE* file, const char* section, const char* key, int32_t* value);
