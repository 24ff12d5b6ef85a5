/*
 * Holds the platform pointer that the fatal report and the settings reader go through, and helpers
 * that work on plain memory. Without that pointer the report falls back to the C library, while
 * the settings reader leaves the caller's default in place. The level search ends in the fatal
 * report when it finds no match, so it never returns null.
 */
#include "drivers/common/driver_common.h"

#include "drivers/common/render_ini.h"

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

  // The message is formatted and written to disk before the driver is shut down, so a second fault
  // during the shutdown still leaves the first message in the file.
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
  // Reached when no exit hook is set; _Exit runs no exit handlers or static destructors, so the
  // streams are flushed by hand.
  std::fflush(nullptr);
  std::_Exit(1);
}

// ---------------------------------------------------------------- render.ini

int32_t readRenderSetting(const char* section, const char* key, int32_t* value) {
  if (!value) return 0;
  if (!section || !key || !gDriverPlatform || !gDriverPlatform->openFile) return *value;
  FILE* f = gDriverPlatform->openFile(".\\system\\render.ini", "r");
  if (!f) return *value;
  findRenderSetting(f, section, key, value);
  std::fclose(f);
  return *value;
}

// ---------------------------------------------------------------- texture references

int32_t textureRefHandle(const STextureRef* ref) {
  // Stays -1 for a null reference; memcpy reads the field without needing an aligned or typed
  // pointer.
  int32_t handle = -1;
  if (ref) std::memcpy(&handle, reinterpret_cast<const char*>(ref) + kTextureRefHandleOffset, sizeof handle);
  return handle;
}

void copyTextureRefName(const STextureRef* ref, char* name) {
  name[0] = 0;
  if (!ref) return;
  const char* src = reinterpret_cast<const char*>(ref) + kTextureRefNameOffset;
  // At most 63 characters are taken, leaving room for the terminator.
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
  // Counted in pixels, not bytes: for fullSide 8 and side 2 the levels of 8 and 4 are skipped, 64
  // + 16 = 80.
  size_t offset = 0;
  for (int32_t s = fullSide; s >= 1; s /= 2) {
    if (s == side) return chain + offset;
    offset += size_t(s) * size_t(s);
  }
  driverFatal("Can't get source size : %d,%d", side, fullSide);
}
