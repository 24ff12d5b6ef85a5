// The screen over the platform layer's display: modes, surfaces and palette
// come from plat::; the frame and depth buffers live here in system memory.
#include "render/screen.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "foundation/config/settings.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/input_state.h"
#include "gfx2d/draw2d.h"
#include "gfx2d/palette_tables.h"
#include "platform/screen.h"
#include "render/driver_binding.h"
#include "render/source_modules.h"
#include "render/texture_cache.h"

int32_t gScreenWidth = 320;
int32_t gScreenHeight = 200;
int32_t gScreenBpp = 8;
uint8_t* gFrameBuffer = nullptr;
uint8_t* gZBuffer = nullptr;

namespace {

// Row tables before the first build: every entry null.
uint8_t* gEmptyScreenRows[kScreenRowTableMin];
uint8_t* gEmptyZRows[kScreenRowTableMin];

}  // namespace

uint8_t** gScreenRows = gEmptyScreenRows;
uint8_t** gZRows = gEmptyZRows;
int32_t gScreenRowCount = kScreenRowTableMin;

int32_t gRedShift = 0, gRedScale = 0, gRedLoss = 0;
int32_t gGreenShift = 0, gGreenScale = 0, gGreenLoss = 0;
int32_t gBlueShift = 0, gBlueScale = 0, gBlueLoss = 0;

int32_t gBackBufferDirty = 0;
int32_t gAccelerationRequested = 0;

namespace {

// The display mode actually set and where the picture sits inside it.
struct DisplayMode {
  int width = 0;
  int height = 0;
  int depth = 0;     // 24 when a 32-bit request fell back
  int offsetX = 0;   // the picture is centred in 640 x 480 when its own size is not offered
  int offsetY = 0;
  bool is24 = false;  // the display runs at 24 bits while the frame buffer stays at 32
};

// The frame and depth buffers and the size they were made for.
struct Buffers {
  std::unique_ptr<uint8_t[]> frame;
  std::unique_ptr<uint8_t[]> depth;  // gZBuffer lies 16-byte aligned inside it
  int width = 0;
  int height = 0;
  int bpp = 0;
};

DisplayMode gMode;
Buffers gBuffers;
std::vector<uint8_t*> gScreenRowStore;
std::vector<uint8_t*> gZRowStore;
bool gBackBufferLocked = false;  // openScreenDevice holds the back buffer

size_t frameBytes(int width, int height, int bpp) {
  return size_t(std::max(width, 0)) * size_t(std::max(height, 0)) * size_t(std::max(bpp, 0) / 8);
}

// Buffers for a size; out of memory is fatal.
Buffers makeBuffers(int width, int height, int bpp) {
  Buffers b;
  b.width = std::max(width, 0);
  b.height = std::max(height, 0);
  b.bpp = bpp;
  b.frame.reset(new (std::nothrow) uint8_t[std::max<size_t>(frameBytes(width, height, bpp), 1)]());
  if (!b.frame) FATAL_ERROR_IN(kScreenModule, "WDDVMEM: Fatal - out of frame buffer memory");
  b.depth.reset(new (std::nothrow) uint8_t[frameBytes(width, height, 32) + 64]());
  if (!b.depth) FATAL_ERROR_IN(kScreenModule, "WDDVMEM: Fatal - out of Z buffer memory");
  return b;
}

void useBuffers(Buffers&& b) {
  gBuffers = std::move(b);
  gFrameBuffer = gBuffers.frame.get();
  uintptr_t z = reinterpret_cast<uintptr_t>(gBuffers.depth.get());
  gZBuffer = gBuffers.depth.get() + (((z + 16) & ~uintptr_t(15)) - z);
}

void setChannel(uint32_t mask, int32_t& shift, int32_t& scale, int32_t& loss) {
  if (mask == 0) {
    // A channel the format lacks: nothing of the component survives.
    shift = 0;
    scale = 0;
    loss = 32;
    return;
  }
  shift = __builtin_ctz(mask);
  scale = int32_t(255u / (mask >> shift));
  loss = highestSetBit(uint32_t(scale));
}

// Locks the back buffer and sets every byte of the display mode's rows to 0.
void clearBackBuffer() {
  plat::SurfaceLock lock;
  if (!plat::lockScreenSurface(plat::ScreenSurface::back, lock)) {
    if (plat::screenSurfacesLost()) return;  // cleared when they are restored
    FATAL_ERROR_IN(kScreenModule, "Clear of back buffer failed");
  }
  size_t rowBytes = size_t(lock.width) * size_t(lock.depth / 8);
  for (int y = 0; y < lock.height; ++y) std::memset(lock.pixels + size_t(y) * lock.pitch, 0, rowBytes);
  if (!plat::unlockScreenSurface(plat::ScreenSurface::back))
    FATAL_ERROR_IN(kScreenModule, "Unlock of back buffer clear failed");
}

// Copies the packed frame buffer into the front surface (no flip).
void copyFrameToFront() {
  if (!plat::hasScreenSurfaces() || !gFrameBuffer) return;
  plat::SurfaceLock lock;
  if (!plat::lockScreenSurface(plat::ScreenSurface::front, lock) || !lock.pixels) return;
  const int bytes = lock.depth / 8;
  const int rows = std::min(gBuffers.height, lock.height - gMode.offsetY);
  const size_t srcRow = size_t(gBuffers.width) * size_t(gBuffers.bpp / 8);
  const size_t rowBytes =
      std::min(srcRow, size_t(std::max(lock.width - gMode.offsetX, 0)) * size_t(bytes));
  uint8_t* dst = lock.pixels + size_t(gMode.offsetY) * lock.pitch + size_t(gMode.offsetX) * bytes;
  for (int y = 0; y < rows; ++y) std::memcpy(dst + size_t(y) * lock.pitch, gFrameBuffer + y * srcRow, rowBytes);
  if (!plat::unlockScreenSurface(plat::ScreenSurface::front))
    FATAL_ERROR_IN(kScreenModule, "Unable to unlock front buffer");
}

// 24-bit display: each 32-bit frame pixel becomes its first three bytes in
// the back buffer's rows.
void copyFrameTo24BitBackBuffer() {
  if (!gFrameBuffer) return;
  openScreenDevice();
  if (gBackBufferLocked) {
    plat::ScreenMode m = plat::currentScreenMode();
    const int rows = std::min({gBuffers.height, gScreenHeight, m.height - gMode.offsetY});
    const int cols = std::min({gBuffers.width, gScreenWidth, m.width - gMode.offsetX});
    for (int y = 0; y < rows; ++y) {
      const uint8_t* src = gFrameBuffer + size_t(y) * gBuffers.width * 4;
      uint8_t* dst = gScreenRows[y];
      for (int x = 0; x < cols; ++x) std::memcpy(dst + x * 3, src + x * 4, 3);
    }
  }
  closeScreenDevice();
}

// The OpenGL driver keeps its state through a focus change by itself.
bool openGLDriverChosen() {
  const char* file = knownDriverFile(rendererDLLPath);
  return file && std::strcmp(file, knownDriverFile("fwrgl.dll")) == 0;
}

// The software screen again at the current size after the driver's mode was left.
void backToSoftwareScreen() {
  recreateDirectDraw();
  setScreenResolution(gScreenWidth, gScreenHeight, gScreenBpp);
}

}  // namespace

int32_t highestSetBit(uint32_t value) { return value ? 31 - __builtin_clz(value) : 32; }

void buildRowTables() {
  const size_t count = size_t(std::max(kScreenRowTableMin, gScreenHeight));
  gScreenRowStore.assign(count, nullptr);
  gZRowStore.assign(count, nullptr);
  if (gFrameBuffer) {
    const size_t rows = size_t(std::min(gScreenHeight, gBuffers.height));
    const size_t pitch = size_t(gBuffers.width) * size_t(gBuffers.bpp / 8);
    for (size_t y = 0; y < rows; ++y) {
      gScreenRowStore[y] = gFrameBuffer + y * pitch;
      gZRowStore[y] = gZBuffer + y * size_t(gBuffers.width) * 4;
    }
  }
  gScreenRows = gScreenRowStore.data();
  gZRows = gZRowStore.data();
  gScreenRowCount = int32_t(count);
}

void allocateScreenBuffers() {
  freeScreenBuffers();
  useBuffers(makeBuffers(gScreenWidth, gScreenHeight, gScreenBpp));
  buildRowTables();
}

void freeScreenBuffers() {
  gBuffers = Buffers{};
  gFrameBuffer = nullptr;
  gZBuffer = nullptr;
  buildRowTables();
}

void releaseScreenSurfaces() {
  plat::releaseScreenPalette();
  if (gBackBufferLocked) {
    plat::unlockScreenSurface(plat::ScreenSurface::back);
    gBackBufferLocked = false;
    buildRowTables();  // the rows pointed into the back buffer
  }
  plat::releaseScreenSurfaces();
}

void releaseDirectDraw() {
  releaseScreenSurfaces();
  plat::closeScreen();  // gives the display mode back first
  gMode = DisplayMode{};
}

void recreateDirectDraw() {
  releaseDirectDraw();
  if (!plat::openScreen(gMainWindow)) debugPrint("recreateDirectDraw - no display for the main window\n");
}

int initVideo() {
  allocateScreenBuffers();
  releaseDirectDraw();
  if (!plat::openScreen(gMainWindow)) debugPrint("initVideo - no display for the main window\n");
  initRenderDriver(gMainWindow);
  return 1;
}

int setScreenResolution(int width, int height, int bpp) {
  // Anything that cannot be set is refused before the current screen is touched.
  if (bpp != 8 && bpp != 16 && bpp != 32) return 0;
  if (width < 1 || height < 1 || !plat::isScreenOpen()) return 0;

  DisplayMode next;
  next.width = width;
  next.height = height;
  next.depth = bpp;
  if (!plat::screenModeOffered(width, height, bpp)) {
    bool found = false;
    if (height < 480 && width <= 640) {
      // A small picture is shown centred in 640 x 480.
      next.width = 640;
      next.height = 480;
      next.offsetX = (640 - width) / 2;
      next.offsetY = (480 - height) / 2;
      found = plat::screenModeOffered(640, 480, bpp);
    }
    if (!found && bpp == 32 && plat::screenModeOffered(next.width, next.height, 24)) {
      next.depth = 24;
      next.is24 = true;
      found = true;
    }
    if (!found) return 0;
  }

  Buffers buffers = makeBuffers(width, height, bpp);
  const DisplayMode previous = gMode;
  releaseScreenSurfaces();
  if (!plat::setScreenMode(next.width, next.height, next.depth) || !plat::createScreenSurfaces()) {
    // Put the previous screen back as it was.
    if (previous.width > 0 && plat::setScreenMode(previous.width, previous.height, previous.depth) &&
        plat::createScreenSurfaces())
      setpal();
    return 0;
  }

  gScreenWidth = width;
  gScreenHeight = height;
  gScreenBpp = bpp;
  gMode = next;
  useBuffers(std::move(buffers));
  buildRowTables();
  setViewport(0, 0, width - 1, height - 1);
  setpal();

  // Clear the front surface and the back buffer.
  for (int i = 0; i < 3; ++i) {
    clearBackBuffer();
    gBackBufferDirty = 1;
    presentScreen();
  }
  return 1;
}

void setAccelerationMode() {
  gAccelerationRequested = 1;
  if (!useDirect3D) return;
  if (gScreenBpp < 16) {
    setScreenResolution(gScreenWidth, gScreenHeight, 16);
    clearScreen();
    drawText("You have hit a kludge in the program.", 0, 0);
    drawText("You are setting acceleration mode without setting", 0, 22);
    drawText("the appropriate bit depth first.", 0, 33);
    drawText("I am forcing the screen to switch to 16bpp mode.", 0, 44);
    drawText("Press any key to continue.", 0, 66);
    presentScreen();
    waitTypedKey();
  }
  clearScreen();
  releaseDirectDraw();
  if (APIsetVideoMode(gScreenWidth, gScreenHeight, gScreenBpp)) return;
  // The driver cannot show this mode: back to the software screen for good.
  useDirect3D = 0;
  gDriverActive = 0;
  backToSoftwareScreen();
}

void clearAccelerationMode() {
  gAccelerationRequested = 0;
  if (!useDirect3D) return;
  APIrestoreVideoMode();
  backToSoftwareScreen();
}

void openScreenDevice() {
  if (gMode.is24 || gDriverActive) return;
  if (!plat::hasScreenSurfaces() || gBackBufferLocked) return;
  plat::SurfaceLock lock;
  if (!plat::lockScreenSurface(plat::ScreenSurface::back, lock)) {
    // Lost surfaces (a minimised full screen) are brought back when they can
    // be; until then drawing keeps going to the frame buffer.
    if (!plat::screenSurfacesLost()) FATAL_ERROR_IN(kScreenModule, "openScreenDevice - Unable to lock screen!");
    videoRestore();
    if (!plat::lockScreenSurface(plat::ScreenSurface::back, lock)) return;
  }
  gBackBufferLocked = true;
  uint8_t* start = lock.pixels + size_t(gMode.offsetY) * lock.pitch + size_t(gMode.offsetX) * (lock.depth / 8);
  const int rows = std::min({gScreenHeight, lock.height - gMode.offsetY, gScreenRowCount});
  for (int y = 0; y < rows; ++y) gScreenRows[y] = start + size_t(y) * lock.pitch;
}

void closeScreenDevice() {
  if (gMode.is24) return;
  if (gDriverActive) {
    gBackBufferDirty = 1;
    return;
  }
  buildRowTables();
  if (gBackBufferLocked) {
    gBackBufferLocked = false;
    if (!plat::unlockScreenSurface(plat::ScreenSurface::back))
      FATAL_ERROR_IN(kScreenModule, "closeScreenDevice - Unable to unlock");
  }
  gBackBufferDirty = 1;
}

void setColorTable16() {
  plat::ScreenFormat format;
  if (!plat::screenFormat(format)) FATAL_ERROR_IN(kScreenModule, "setColorTable16 - Unable to lock back buffer!");
  setChannel(format.redMask, gRedShift, gRedScale, gRedLoss);
  setChannel(format.greenMask, gGreenShift, gGreenScale, gGreenLoss);
  setChannel(format.blueMask, gBlueShift, gBlueScale, gBlueLoss);
  rebuildPixelLookupTables();
}

void setpal() {
  if (gDriverActive) {
    // The driver fills the colour-format variables and the 16-bit table.
    gDriverTable.APIDLLsetColorTable16(&gPalette[0][0], gColorTable16);
    rebuildPixelLookupTables();
    return;
  }
  plat::releaseScreenPalette();
  if (gScreenBpp == 8) {
    if (!plat::createScreenPalette(gPalette)) FATAL_ERROR_IN(kScreenModule, "setpal - Unable to create palette object");
    if (!plat::attachScreenPalette()) FATAL_ERROR_IN(kScreenModule, "setpal - Unable to set front buffer palette");
  } else if (gScreenBpp > 8) {
    setColorTable16();
  }
}

void presentScreen() {
  if (gAppActive != 0 && gDriverActive) {
    APItoggle(0);
  } else if (gAppActive != 0) {
    bool flip = gBackBufferDirty != 0;
    if (!flip && gMode.is24) {
      gMode.is24 = false;
      copyFrameTo24BitBackBuffer();
      gMode.is24 = true;
      flip = true;
    } else if (!flip) {
      copyFrameToFront();
    }
    if (flip && plat::flipScreen() == plat::FlipResult::lost) videoRestore();
  }
  gBackBufferDirty = 0;
  pumpMessages();
}

void clearScreen() {
  if (gDriverActive) {
    APIclear();
    return;
  }
  const size_t rowBytes = size_t(std::max(gScreenWidth, 0)) * size_t(std::max(gScreenBpp, 0) / 8);
  const int rows = std::min(gScreenHeight, gScreenRowCount);
  for (int y = 0; y < rows; ++y)
    if (gScreenRows[y]) std::memset(gScreenRows[y], 0, rowBytes);
}

void videoMinimize() {
  // The software screen needs nothing here: its surfaces are lost and
  // restored by the display itself.
  if (!useDirect3D || !gAccelerationRequested) return;
  if (gDriverTable.APIDLLvideoSave) {
    gDriverTable.APIDLLvideoSave();
    gDriverActive = 0;
    return;
  }
  if (!openGLDriverChosen()) APIrestoreVideoMode();
  plat::minimizeScreenWindow(gMainWindow);
}

void videoRestore() {
  if (useDirect3D && gAccelerationRequested) {
    if (gDriverTable.APIDLLvideoRestore) {
      gDriverTable.APIDLLvideoRestore();
      plat::raiseWindow(gMainWindow);
      gDriverActive = 1;
      restoreTextureCache();
      return;
    }
    if (!openGLDriverChosen() && !APIsetVideoMode(gScreenWidth, gScreenHeight, gScreenBpp)) {
      useDirect3D = 0;
      backToSoftwareScreen();
    }
    plat::raiseWindow(gMainWindow);
    return;
  }
  if (!plat::hasScreenSurfaces()) return;
  if (!plat::restoreScreenSurfaces()) return;
  if (plat::hasScreenPalette() && !plat::attachScreenPalette())
    FATAL_ERROR_IN(kScreenModule, "videoRestore - Unable to set front buffer palette");
}

void videoRepaint() {}
