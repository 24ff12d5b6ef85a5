/*
 * Looks up one integer setting by scanning INI text line by line, with no table built and no
 * memory allocated. Each line is narrowed to pointer ranges inside a stack buffer, which are
 * trimmed and compared in place. Only the value of the matching key is converted to a number.
 */
#include "drivers/common/render_ini.h"

#include <cctype>
#include <cstring>

namespace {

// Cuts leading and trailing blanks off [begin, end).
void trim(const char*& begin, const char*& end) {
  while (begin < end && std::isspace(static_cast<unsigned char>(*begin))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(end[-1]))) --end;
}

// The range has no terminating zero, so lengths are compared first; a mere prefix of the text does
// not match.
bool equalsIgnoringCase(const char* begin, const char* end, const char* text) {
  size_t n = size_t(end - begin);
  if (std::strlen(text) != n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(begin[i])) != std::tolower(static_cast<unsigned char>(text[i])))
      return false;
  return true;
}

// The leading decimal integer of a value; 0 when there is none.
int32_t parseInteger(const char* begin, const char* end) {
  bool negative = false;
  if (begin < end && (*begin == '-' || *begin == '+')) negative = *begin++ == '-';
  int64_t v = 0;
  for (; begin < end && *begin >= '0' && *begin <= '9'; ++begin) {
    v = v * 10 + (*begin - '0');
    if (v > INT32_MAX) v = int64_t(INT32_MAX) + 1;  // saturates below
  }
  // The cap is one past INT32_MAX, so "-2147483648" negates to exactly INT32_MIN, while
  // "2147483648" drops to 2147483647.
  if (negative) v = -v;
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  return int32_t(v);
}

}  // namespace

int findRenderSetting(FILE* file, const char* section, const char* key, int32_t* value) {
  if (!file || !section || !key || !value) return 0;
  char line[512];
  bool inSection = false;
  while (std::fgets(line, sizeof line, file)) {
    const char* begin = line;
    const char* end = line + std::strlen(line);
    trim(begin, end);
    if (begin == end || *begin == ';') continue;
    if (*begin == '[') {
      const char* close = static_cast<const char*>(std::memchr(begin, ']', size_t(end - begin)));
      const char* nameBegin = begin + 1;
      // A header without its "]" takes the rest of the line as its name.
      const char* nameEnd = close ? close : end;
      trim(nameBegin, nameEnd);
      // Decided afresh at each header, so a section that appears twice is searched in both places.
      inSection = equalsIgnoringCase(nameBegin, nameEnd, section);
      continue;
    }
    if (!inSection) continue;
    const char* equals = static_cast<const char*>(std::memchr(begin, '=', size_t(end - begin)));
    if (!equals) continue;
    const char* keyEnd = equals;
    const char* keyBegin = begin;
    trim(keyBegin, keyEnd);
    if (!equalsIgnoringCase(keyBegin, keyEnd, key)) continue;
    const char* valueBegin = equals + 1;
    const char* valueEnd = end;
    trim(valueBegin, valueEnd);
    *value = parseInteger(valueBegin, valueEnd);
    // The first match ends the scan, so a later duplicate of the key has no effect.
    return 1;
  }
  return 0;
}
