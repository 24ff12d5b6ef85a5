#include "drivers/common/driver_common.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

const SDriverPlatform* gDriverPlatform = nullptr;

// ---------------------------------------------------------------- fatal report

void driverFatal(const char* format, ...) {
  static bool reporting = false;
  if (reporting) {
    // A second fault while the first is reported (during the shutdown below).
    std::fflush(nullptr);
    std::_Exit(1);
  }
  reporting = true;

  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);

  FILE* f = gDriverPlatform && gDriverPlatform->openFile ? gDriverPlatform->openFile("videoerr.txt", "w")
                                                         : std::fopen("videoerr.txt", "w");
  if (f) {
    std::fprintf(f, "Video card error message\n\n%s\n", text);
    std::fclose(f);
  }

  APIDLLkill();

  const char* title = "DirectX8 3D Driver error";
  if (gDriverPlatform && gDriverPlatform->errorBox) {
    gDriverPlatform->errorBox(text, title);
  } else {
    std::fprintf(stderr, "%s: %s\n", title, text);
  }
  if (gDriverPlatform && gDriverPlatform->exitProcess) gDriverPlatform->exitProcess(1);
  std::fflush(nullptr);
  std::_Exit(1);
}

// ---------------------------------------------------------------- render.ini

namespace {

// Cuts leading and trailing blanks off [begin, end).
void trim(const char*& begin, const char*& end) {
  while (begin < end && std::isspace(static_cast<unsigned char>(*begin))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(end[-1]))) --end;
}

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
  if (negative) v = -v;
  if (v > INT32_MAX) v = INT32_MAX;
  if (v < INT32_MIN) v = INT32_MIN;
  return int32_t(v);
}

}  // namespace

int32_t readRenderSetting(const char* section, const char* key, int32_t* value) {
  if (!value) return 0;
  if (!section || !key || !gDriverPlatform || !gDriverPlatform->openFile) return *value;
  FILE* f = gDriverPlatform->openFile(".\\system\\render.ini", "r");
  if (!f) return *value;

  char line[512];
  bool inSection = false;
  while (std::fgets(line, sizeof line, f)) {
    const char* begin = line;
    const char* end = line + std::strlen(line);
    trim(begin, end);
    if (begin == end || *begin == ';') continue;
    if (*begin == '[') {
      const char* close = static_cast<const char*>(std::memchr(begin, ']', size_t(end - begin)));
      const char* nameBegin = begin + 1;
      const char* nameEnd = close ? close : end;
      trim(nameBegin, nameEnd);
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
    break;
  }
  std::fclose(f);
  return *value;
}

// ---------------------------------------------------------------- texture references

int32_t textureRefHandle(const STextureRef* ref) {
  int32_t handle = -1;
  if (ref) std::memcpy(&handle, reinterpret_cast<const char*>(ref) + kTextureRefHandleOffset, sizeof handle);
  return handle;
}

void copyTextureRefName(const STextureRef* ref, char* name) {
  name[0] = 0;
  if (!ref) return;
  const char* src = reinterpret_cast<const char*>(ref) + kTextureRefNameOffset;
  size_t n = strnlen(src, kTextureRefNameSize - 1);
  std::memcpy(name, src, n);
  name[n] = 0;
}

bool sameTextureName(const char* a, const char* b) {
  for (size_t i = 0; i < kTextureRefNameSize; ++i) {
    int ca = std::tolower(static_cast<unsigned char>(a[i]));
    int cb = std::tolower(static_cast<unsigned char>(b[i]));
    if (ca != cb) return false;
    if (!ca) return true;
  }
  return true;
}

// ---------------------------------------------------------------- source levels

const uint32_t* findSourceLevel(const uint32_t* chain, int32_t fullSide, int32_t side) {
  size_t offset = 0;
  for (int32_t s = fullSide; s >= 1; s /= 2) {
    if (s == side) return chain + offset;
    offset += size_t(s) * size_t(s);
  }
  driverFatal("Can't get source size : %d,%d", side, fullSide);
}
