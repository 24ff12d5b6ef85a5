// Bounded text formatting and copying: the one way the program formats into
// fixed buffers. Nothing here writes past the given size; results are always
// terminated (when size > 0).
#pragma once

#include <cstdarg>
#include <cstddef>
#include <string>
#include <string_view>

// vsnprintf into buf; returns the number of characters stored (not the length
// the full text would have had). A null or empty buffer stores nothing.
size_t formatText(char* buf, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
size_t formatTextV(char* buf, size_t size, const char* format, va_list args);

// The formatted text as a string, whatever its length.
std::string formatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string formatStringV(const char* format, va_list args);

// Copies src into buf (cut to size - 1 characters); returns the length stored.
size_t copyText(char* buf, size_t size, const char* src);
// Appends src to the text already in buf, within size.
size_t appendText(char* buf, size_t size, const char* src);

// Whether two texts are the same when the case of ASCII letters is ignored.
bool sameTextNoCase(std::string_view a, std::string_view b);
