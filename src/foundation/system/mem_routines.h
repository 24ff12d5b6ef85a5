// Block fill, block copy and string copy that store eight bytes at a time on
// an aligned destination. Same results as memset, memcpy and strcpy; the
// ranges must not overlap. Nothing is read before or after the source's
// bytes (a string's source is read up to its terminator and no further).
#pragma once

#include <cstddef>

// Sets count bytes to the low byte of value.
void fillBytes(void* destination, int value, size_t count);
// Copies count bytes.
void copyBytes(void* destination, const void* source, size_t count);
// Copies a zero-terminated string including its terminator.
void copyString(char* destination, const char* source);
