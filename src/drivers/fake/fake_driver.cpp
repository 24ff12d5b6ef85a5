// A stand-in renderer driver for the binding's tests. It exports the
// required entries (all of them, or all but APIDLLgetTextureInfo), keeps a
// 32-bit frame of its own that the game's row table points into while the
// frame is locked, and appends every call to "fake_driver.log" in the working
// folder, so that a test can read what the game asked even after the
// library is gone.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "drivers/common/driver_interface.h"

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

SDriverInitBlock gBlock = {};
int32_t gWidth = 0;
int32_t gHeight = 0;
uint8_t** gRows = nullptr;
std::vector<uint8_t*> gSavedRows;
std::vector<uint8_t> gFrame;
bool gLocked = false;

void logCall(const char* format, ...) {
  FILE* f = std::fopen("fake_driver.log", "a");
  if (!f) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(f, format, args);
  va_end(args);
  std::fputc('\n', f);
  std::fclose(f);
}

}  // namespace

// The block of the last APIDLLinit and the driver's frame (width x height
// pixels of 4 bytes, rows top to bottom).
FAKE_EXPORT const SDriverInitBlock* fakeDriverBlock() { return &gBlock; }
FAKE_EXPORT const uint8_t* fakeDriverFrame() { return gFrame.data(); }

int32_t APIDLLinit(void* window, const SDriverInitBlock* block) {
  if (block) gBlock = *block;
  logCall("init %s", window ? "window" : "none");
#ifdef FAKE_INIT_FAILS
  return 0;
#else
  return 1;
#endif
}

int32_t APIDLLkill() {
  logCall("kill");
  return 1;
}

int32_t APIDLLtoggle() {
  logCall("toggle");
  return 1;
}

int32_t APIDLLsetVideoMode2(int32_t width, int32_t height, int32_t bitsPerPixel, uint8_t** rowTable) {
  logCall("setVideoMode2 %d %d %d", width, height, bitsPerPixel);
  // A width of 1 stands for a mode the card cannot set.
  if (width <= 1 || height <= 0 || !rowTable) return 0;
  gWidth = width;
  gHeight = height;
  gRows = rowTable;
  gFrame.assign(size_t(width) * size_t(height) * 4, 0);
  return 1;
}

int32_t APIDLLrestoreVideoMode() {
  logCall("restoreVideoMode");
  return 1;
}

int32_t APIDLLbeginScene() { return 1; }
int32_t APIDLLendScene() { return 1; }

int32_t APIDLLlockFrame() {
  logCall("lockFrame");
  if (!gRows || gFrame.empty()) return 0;
  if (gLocked) return 1;
  gSavedRows.assign(gRows, gRows + gHeight);
  for (int32_t y = 0; y < gHeight; ++y) gRows[y] = gFrame.data() + size_t(y) * size_t(gWidth) * 4;
  gLocked = true;
  return 1;
}

int32_t APIDLLunlockFrame() {
  logCall("unlockFrame");
  if (!gLocked) return 0;
  std::memcpy(gRows, gSavedRows.data(), gSavedRows.size() * sizeof(uint8_t*));
  gLocked = false;
  return 1;
}

int32_t APIDLLselectTexture(const STextureRef*, int32_t size, const uint8_t*, const uint8_t*, const uint8_t*,
                            int32_t slot) {
  logCall("selectTexture %d %d", size, slot);
  return 1;
}

int32_t APIDLLupdateTexture(const STextureRef*, int32_t size, const uint8_t*, const uint8_t*, const uint8_t*,
                            int32_t slot) {
  logCall("updateTexture %d %d", size, slot);
  return 1;
}

int32_t APIDLLclear() {
  logCall("clear");
  return 1;
}

int32_t APIDLLclearZBuffer() {
  logCall("clearZBuffer");
  return 1;
}

// A 32-bit frame: red at bit 16, green at 8, blue at 0, full 8-bit channels.
int32_t APIDLLsetColorTable16(const uint8_t* palette, uint16_t* table) {
  logCall("setColorTable16");
  const int32_t values[9] = {16, 1, 0, 8, 1, 0, 0, 1, 0};
  int32_t* targets[9] = {gBlock.redShift,   gBlock.redScale,  gBlock.redLoss,  gBlock.greenShift, gBlock.greenScale,
                         gBlock.greenLoss, gBlock.blueShift, gBlock.blueScale, gBlock.blueLoss};
  for (int i = 0; i < 9; ++i)
    if (targets[i]) *targets[i] = values[i];
  if (palette && table)
    for (int i = 0; i < 256; ++i) table[i] = uint16_t(palette[i * 3] << 8 | palette[i * 3 + 2]);
  return 1;
}

int32_t APIDLLselectCard(int32_t index) {
  logCall("selectCard %d", index);
  return 1;
}

int32_t APIDLLbuildCardList(int32_t* count, const char** names, const char** descriptions, int32_t* vendorIds,
                            int32_t* deviceIds) {
  // The buffers the game handed over, so that a test sees which it gave.
  logCall("buildCardList%s%s%s%s", names ? " names" : "", descriptions ? " descriptions" : "",
          vendorIds ? " vendorIds" : "", deviceIds ? " deviceIds" : "");
  if (count) *count = 2;
  for (int i = 0; i < 2; ++i) {
    if (names) names[i] = i ? "Fake B" : "Fake A";
    if (descriptions) descriptions[i] = "Fake card";
    if (vendorIds) vendorIds[i] = 0x1000 + i;
    if (deviceIds) deviceIds[i] = 0x2000 + i;
  }
  return 1;
}

#ifndef FAKE_NO_TEXTURE_INFO
int32_t APIDLLgetTextureInfo(int32_t size) {
  logCall("getTextureInfo %d", size);
  return size / 32;
}
#endif
