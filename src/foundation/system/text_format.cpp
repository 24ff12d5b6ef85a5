/*
 * Keeps formatted and copied text within a caller's buffer, or sizes a string to fit it. The
 * variadic forms gather their arguments and hand them to the va_list forms, and appendText
 * finishes through copyText. The buffer functions return the length actually held, at most size -
 * 1.
 */
#include "foundation/system/text_format.h"

#include <cstdio>
#include <cstring>

size_t formatTextV(char* buf, size_t size, const char* format, va_list args) {
  if (!buf || size == 0) return 0;
  int n = std::vsnprintf(buf, size, format ? format : "", args);
  if (n < 0) {
    buf[0] = 0;
    return 0;
  }
  // vsnprintf reports the uncut length: a 12-character text with size 8 gives n = 12 and returns
  // 7.
  return static_cast<size_t>(n) < size ? static_cast<size_t>(n) : size - 1;
}

size_t formatText(char* buf, size_t size, const char* format, ...) {
  va_list args;
  va_start(args, format);
  size_t n = formatTextV(buf, size, format, args);
  va_end(args);
  return n;
}

std::string formatStringV(const char* format, va_list args) {
  // Measuring uses up a va_list, so it works on a copy and args stays fresh for the second pass.
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format ? format : "", copy);
  va_end(copy);
  if (n <= 0) return std::string();
  std::string out(static_cast<size_t>(n), '\0');
  std::vsnprintf(out.data(), out.size() + 1, format, args);
  return out;
}

std::string formatString(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string s = formatStringV(format, args);
  va_end(args);
  return s;
}

size_t copyText(char* buf, size_t size, const char* src) {
  if (!buf || size == 0) return 0;
  if (!src) src = "";
  size_t n = std::strlen(src);
  if (n >= size) n = size - 1;
  std::memcpy(buf, src, n);
  buf[n] = 0;
  return n;
}

size_t appendText(char* buf, size_t size, const char* src) {
  if (!buf || size == 0) return 0;
  size_t used = strnlen(buf, size);
  // With no terminator inside size, the last byte becomes one and nothing is appended.
  if (used >= size) {
    buf[size - 1] = 0;
    return size - 1;
  }
  return used + copyText(buf + used, size - used, src);
}

bool sameTextNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}
