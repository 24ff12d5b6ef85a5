/*
 * Connects the program to a renderer driver held in a shared library. The renderer setting picks a
 * file name, the file's entries fill gDriverTable, and APIDLLinit receives the window together
 * with pointers to the pixel format variables and the platform services. From then on three flags
 * steer the wrappers: gDriverBound says the table may be called, gDriverActive that a video mode
 * is set and the frame is with the driver, and gDriverFrameLocked that the game has drawn into
 * that frame. The usual order is initRenderDriver, APIsetVideoMode, then lock, unlock and
 * APItoggle for a frame, and APIkill at the end.
 */
#include "render/driver_binding.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/config/settings.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/fatal_error.h"
#include "gfx2d/draw2d.h"
#include "gfx2d/palette_tables.h"
#include "platform/gl_context.h"
#include "render/screen.h"
#include "render/source_modules.h"

SDriverTable gDriverTable = {};
void* gDriverLibrary = nullptr;
plat::WindowHandle gDriverWindow = nullptr;
int32_t gSelectedCard = 0;
int32_t gDriverBound = 0;
int32_t gDriverActive = 0;
int32_t gDriverFrameLocked = 0;
int32_t gDriverDepth = 0;

namespace {

int32_t gSavedScreenBpp = 0;   // gScreenBpp while the driver's frame is locked
int32_t gBindingFailed = 0;    // a required entry was missing
int32_t gSpareWord = 0;        // init block word 10: read by no driver

// ---------------------------------------------------------------- platform services for drivers

int32_t driverGLAvailable() { return plat::glAvailable() ? 1 : 0; }

void* driverCreateGLContext(void* window, int32_t width, int32_t height, int32_t bitsPerPixel, int32_t fullScreen,
                            int32_t* failedStep) {
  plat::GLContextStep step = plat::GLContextStep::none;
  plat::GLContext* context =
      plat::createGLContext(static_cast<plat::WindowHandle>(window), width, height, bitsPerPixel, fullScreen != 0, step);
  if (failedStep) {
    // The platform's enum is translated into the kGLStep codes of the driver interface, so the two
    // can be numbered differently. There is no default case: a step added to the enum needs a line
    // here, or *failedStep stays unwritten.
    switch (step) {
      case plat::GLContextStep::none: *failedStep = kGLStepNone; break;
      case plat::GLContextStep::fullScreen: *failedStep = kGLStepFullScreen; break;
      case plat::GLContextStep::window: *failedStep = kGLStepWindow; break;
      case plat::GLContextStep::pixelFormat: *failedStep = kGLStepPixelFormat; break;
      case plat::GLContextStep::context: *failedStep = kGLStepContext; break;
    }
  }
  return context;
}

int32_t driverMakeGLContextCurrent(void* context) {
  return plat::makeGLContextCurrent(static_cast<plat::GLContext*>(context)) ? 1 : 0;
}
void driverSwapGLContext(void* context) { plat::swapGLContext(static_cast<plat::GLContext*>(context)); }
void driverDestroyGLContext(void* context) { plat::destroyGLContext(static_cast<plat::GLContext*>(context)); }
void driverShowCursor(int32_t show) { plat::showCursor(show != 0); }
FILE* driverOpenFile(const char* programPath, const char* mode) { return plat::openFile(programPath, mode); }
void driverErrorBox(const char* text, const char* title) {
  plat::messageBox(text, title, plat::kBoxOk, plat::kIconError);
}
void driverExitProcess(int32_t code) { plat::exitProcess(code); }
void driverMoveCursor(int32_t x, int32_t y) { plat::setCursorPosition(x, y); }

// The initialisers go by position, so their order must match the fields of SDriverPlatform.
// Drivers get the address of this table in the init block; being static, it stays valid for as
// long as a driver is loaded.
const SDriverPlatform kDriverPlatform = {
    driverGLAvailable,   driverCreateGLContext, driverMakeGLContextCurrent, driverSwapGLContext, driverDestroyGLContext,
    driverShowCursor,    driverOpenFile,        driverErrorBox,             driverExitProcess,      driverMoveCursor,
};

// ---------------------------------------------------------------- loading

bool sameIgnoringCase(const char* a, const char* b, size_t n) {
  // Reads exactly n characters and does not stop at a terminator, so callers compare lengths
  // first. Folding covers the letters A to Z alone and does not depend on the locale.
  for (size_t i = 0; i < n; ++i) {
    char ca = a[i] >= 'A' && a[i] <= 'Z' ? char(a[i] - 'A' + 'a') : a[i];
    char cb = b[i] >= 'A' && b[i] <= 'Z' ? char(b[i] - 'A' + 'a') : b[i];
    if (ca != cb) return false;
  }
  return true;
}

// Loads the library of the renderer setting from the program's folder and
// resolves every entry; false (with nothing loaded) on any failure.
bool openDriverLibrary() {
  // The setting is matched against a fixed list and the listed file name is used, so the text of
  // the setting never becomes part of the path.
  const char* file = knownDriverFile(rendererDLLPath);
  if (!file) {
    debugPrintf("initRenderDriver - unknown renderer \"%.255s\", using the software renderer\n", rendererDLLPath);
    return false;
  }
  const char* folder = getProgramFolder();
  // An absolute folder is required so that the path names one definite file, whatever the current
  // folder is.
  if (!folder || folder[0] != '/') {
    debugPrintf("initRenderDriver - no program folder to load %s from\n", file);
    return false;
  }
  std::string path = folder;
  if (path.back() != '/') path += '/';
  path += file;
  gDriverLibrary = plat::loadLibrary(path.c_str());
  if (!gDriverLibrary) {
    debugPrintf("initRenderDriver - cannot load %s, using the software renderer\n", path.c_str());
    return false;
  }

  // storeRequiredExport can set this mark but not clear it, so a failure left from an earlier
  // attempt has to be wiped before the loop.
  gBindingFailed = 0;
  // The loop runs on after a missing entry and judges the result once at the end; each slot is
  // overwritten, with null where the library lacks the name.
  for (int slot = 0; slot < kDriverEntryCount; ++slot) {
    void* entry = plat::libraryFunction(gDriverLibrary, kDriverEntries[slot].name);
    if (kDriverEntries[slot].required)
      storeRequiredExport(slot, entry);
    else
      storeOptionalExport(slot, entry);
  }
  if (gBindingFailed) {
    debugPrintf("initRenderDriver - %s lacks a required entry, using the software renderer\n", file);
    // The table already holds addresses inside the library, so it has to be cleared together with
    // the library and not just abandoned.
    unloadRenderDriver();
    return false;
  }
  return true;
}

}  // namespace

const char* knownDriverFile(const char* rendererName) {
  static const char* const kDrivers[][2] = {
      {"fwrgl", "fwrgl.so"}, {"fwrdx8", "fwrdx8.so"}, {"fwrdx8tl", "fwrdx8tl.so"}};
  if (!rendererName) return nullptr;
  // At most 256 characters are examined, so a setting without a terminator in that range is still
  // read within bounds.
  const size_t length = strnlen(rendererName, 256);
  for (const auto& d : kDrivers) {
    const size_t n = std::strlen(d[0]);
    // A prefix match is not enough: "fwrdx8tl.dll" also starts with "fwrdx8", but the rest
    // "tl.dll" is six characters long and fits no allowed ending, so the loop goes on to the
    // "fwrdx8tl" row, where the rest is ".dll".
    if (length < n || !sameIgnoringCase(rendererName, d[0], n)) continue;
    const char* rest = rendererName + n;
    const size_t restLength = length - n;
    if (restLength == 0 || (restLength == 4 && sameIgnoringCase(rest, ".dll", 4)) ||
        (restLength == 3 && sameIgnoringCase(rest, ".so", 3)))
      return d[1];
  }
  return nullptr;
}

int initRenderDriver(plat::WindowHandle window) {
  if (window)
    gDriverWindow = window;
  else
    window = gDriverWindow;
  // The window has been remembered by now even if the driver is switched off, so a later call with
  // null can still use it.
  if (!useDirect3D) return 0;

  // A driver still bound is shut down before another is loaded.
  if (gDriverLibrary) APIkill();
  if (!openDriverLibrary()) {
    // With the setting cleared, later calls return at the test above and do not try the library
    // again until something sets it back.
    useDirect3D = 0;
    return 0;
  }

  // Set before the start because APIkill looks at this flag: a driver whose APIDLLinit fails is
  // then still shut down and unloaded.
  gDriverBound = 1;
  SDriverInitBlock block = {};
  // These are addresses, not values: what a driver stores through them lands in the variables that
  // the software drawing and CDriverLayer read for the pixel format.
  block.redShift = &gRedShift;
  block.redScale = &gRedScale;
  block.redLoss = &gRedLoss;
  block.greenShift = &gGreenShift;
  block.greenScale = &gGreenScale;
  block.greenLoss = &gGreenLoss;
  block.blueShift = &gBlueShift;
  block.blueScale = &gBlueScale;
  block.blueLoss = &gBlueLoss;
  block.useAGPFlag = &useAGPFlag;
  block.reserved = &gSpareWord;
  block.platform = &kDriverPlatform;
  if (!gDriverTable.APIDLLinit(window, &block)) {
    // The library stays loaded and bound until the next APIkill; the
    // software renderer draws.
    debugPrintf("initRenderDriver - the driver did not start, using the software renderer\n");
    useDirect3D = 0;
    return 0;
  }
  // gSelectedCard outlives an unload, so a newly started driver is given the adapter chosen
  // earlier, or 0 if none was.
  APIselectCard(gSelectedCard);
  return 1;
}

void unloadRenderDriver() {
  // Locked with gDriverActive clear means the frame is still lent and gScreenBpp holds the
  // driver's depth. Locked with it set means APIunlockFrame(0) has already restored the value. The
  // test needs both flags, so it must come before they are cleared below.
  if (gDriverFrameLocked && !gDriverActive) gScreenBpp = gSavedScreenBpp;  // the frame was lent out
  if (gDriverLibrary) plat::freeLibrary(gDriverLibrary);
  gDriverLibrary = nullptr;
  gDriverActive = 0;
  gDriverBound = 0;
  gDriverFrameLocked = 0;
  // Wrappers such as APIsetDirtyRect decide by testing a slot for null, so no address into the
  // freed library may remain.
  gDriverTable = SDriverTable{};
}

int APIkill() {
  // APIDLLkill is code inside the library and has to run before the library is freed. With nothing
  // bound this does nothing and still returns 1.
  if (gDriverBound) {
    if (gDriverTable.APIDLLkill) gDriverTable.APIDLLkill();
    unloadRenderDriver();
  }
  return 1;
}

int APIsetVideoMode(int width, int height, int depth) {
  if (depth < 16) depth = 16;
  // The null window makes initRenderDriver fall back on the one it was last given.
  if (!gDriverBound && !initRenderDriver(nullptr)) return 0;
  if (!gDriverTable.APIDLLsetVideoMode2(width, height, depth, gScreenRows)) {
    gDriverActive = 0;
    return 0;
  }
  gDriverTable.APIDLLsetColorTable16(&gPalette[0][0], gColorTable16);
  rebuildPixelLookupTables();
  gDriverDepth = depth;
  gDriverActive = 1;
  // This trial lock needs gDriverActive and gDriverDepth from the two lines above: APIlockFrame
  // refuses when inactive and copies the depth into gScreenBpp. Releasing with 0 leaves
  // gDriverFrameLocked set, so a present right after it skips the software copy.
  if (APIlockFrame()) APIunlockFrame(0);
  return 1;
}

int APIrestoreVideoMode() {
  if (!gDriverActive) return 0;
  // The driver stays bound, so a later APIsetVideoMode can set a mode again without reloading it.
  gDriverActive = 0;
  return gDriverTable.APIDLLrestoreVideoMode ? gDriverTable.APIDLLrestoreVideoMode() : 0;
}

int APIlockFrame() {
  if (!gDriverActive) {
    gDriverFrameLocked = 0;
    return 0;
  }
  if (!gDriverTable.APIDLLlockFrame()) return 0;
  // State changes only after the driver has granted the lock, so a refusal leaves nothing to undo.
  // With an 8-bit screen and a 16-bit driver, gScreenBpp goes from 8 to 16 here and back to 8 in
  // APIunlockFrame. Locks do not nest: gDriverActive is clear while the frame is lent.
  gSavedScreenBpp = gScreenBpp;
  gDriverFrameLocked = 1;
  gDriverActive = 0;
  gScreenBpp = gDriverDepth;
  return 1;
}

int APIunlockFrame(int release) {
  if (!gDriverFrameLocked) return 0;
  gScreenBpp = gSavedScreenBpp;
  gDriverActive = 1;
  if (release) gDriverFrameLocked = 0;
  return gDriverTable.APIDLLunlockFrame();
}

int APIlockFrameForScreenshot() {
  // Both ways in leave the same state behind, so APIunlockFrame ends either kind of lock.
  if (!gDriverTable.APIDLLlockFrameForScreenshot) return APIlockFrame();
  if (!gDriverActive) {
    gDriverFrameLocked = 0;
    return 0;
  }
  if (!gDriverTable.APIDLLlockFrameForScreenshot()) return 0;
  gSavedScreenBpp = gScreenBpp;
  gDriverFrameLocked = 1;
  gDriverActive = 0;
  gScreenBpp = gDriverDepth;
  return 1;
}

int APItoggle(int frameIsDriverOwned) {
  if (!gDriverActive) return 0;
  if (!frameIsDriverOwned && !gDriverFrameLocked) {
    // The finished picture is in the software frame: copy it into the driver's.
    const int32_t rowCount = gScreenRowCount > 0 ? gScreenRowCount : 0;
    // The row pointers are copied before the lock because locking makes gScreenRows point into the
    // driver's frame; afterwards the software rows could no longer be found.
    std::vector<uint8_t*> softwareRows(gScreenRows, gScreenRows + (gScreenRows ? rowCount : 0));
    openScreenDevice();
    if (APIlockFrame()) {
      const int32_t rows = std::min(gScreenHeight, int32_t(softwareRows.size()));
      // Computed after the lock, when gScreenBpp is the driver's depth: 640 pixels at 16 bits give
      // 1280 bytes a row.
      const size_t rowBytes = size_t(std::max(gScreenWidth, 0)) * size_t(std::max(gScreenBpp, 0) / 8);
      for (int32_t y = 0; y < rows; ++y)
        if (softwareRows[y] && gScreenRows[y] && softwareRows[y] != gScreenRows[y])
          std::memcpy(gScreenRows[y], softwareRows[y], rowBytes);
      APIunlockFrame(0);
    }
    closeScreenDevice();
  }
  // The mark covers one present; unless the game locks the frame again, the next APItoggle copies
  // the software picture.
  gDriverFrameLocked = 0;
  return gDriverTable.APIDLLtoggle();
}

int APIclear() { return gDriverActive ? gDriverTable.APIDLLclear() : 0; }

int APIclearZBuffer() { return gDriverActive ? gDriverTable.APIDLLclearZBuffer() : 0; }

void APIclearWindow() { FATAL_ERROR_IN(kDriverBindingModule, "APIclearWindow called"); }

int APIselectCard(int index) {
  if (!gDriverBound) return 0;
  // Recorded whatever the driver answers, but not while nothing is bound.
  gSelectedCard = index;
  return gDriverTable.APIDLLselectCard(index);
}

int APIbuildCardList(int32_t* count, const char** names, const char** descriptions, int32_t* vendorIds,
                     int32_t* deviceIds) {
  if (!gDriverBound) return 0;
  return gDriverTable.APIDLLbuildCardList(count, names, descriptions, vendorIds, deviceIds);
}

int APIgetTextureInfo(int size) { return gDriverActive ? gDriverTable.APIDLLgetTextureInfo(size) : 0; }

int APIsetDirtyRect(int left, int top, int right, int bottom) {
  if (gDriverTable.APIDLLsetDirtyRect) gDriverTable.APIDLLsetDirtyRect(left, top, right, bottom);
  return 1;
}

int APIisLoaded() { return gDriverBound; }

int APItoggleWindowMode() { return gDriverTable.APIDLLtoggleWindowMode ? gDriverTable.APIDLLtoggleWindowMode() : 0; }

int APIisInWindowMode() { return gDriverTable.APIDLLisInWindowMode ? gDriverTable.APIDLLisInWindowMode() : 0; }

int APIbeginScene() { return gDriverActive ? gDriverTable.APIDLLbeginScene() : 0; }

int APIendScene() { return gDriverActive ? gDriverTable.APIDLLendScene() : 0; }

int APIgetVideoMemory(int32_t* total, int32_t* second, int32_t* third) {
  if (!gDriverBound) return 0;
  // The outputs are zeroed when a bound driver lacks this entry; with no driver bound they are
  // left untouched.
  if (!gDriverTable.APIDLLgetVideoMemory) {
    if (total) *total = 0;
    if (second) *second = 0;
    if (third) *third = 0;
    return 0;
  }
  return gDriverTable.APIDLLgetVideoMemory(total, second, third);
}

int loadRenderDriver() {
  if (gDriverLibrary) APIkill();
  if (!openDriverLibrary()) {
    useDirect3D = 0;
    return 0;
  }
  // APIDLLinit is not called, so the driver has neither window nor init block. The flag is set so
  // that APIkill will unload the library.
  gDriverBound = 1;
  return 1;
}

void storeRequiredExport(int slot, void* entry) {
  // A null is stored as well; openDriverLibrary looks at gBindingFailed after its loop and then
  // clears the whole table.
  setDriverTableSlot(gDriverTable, slot, entry);
  if (!entry) gBindingFailed = 1;
}

void storeOptionalExport(int slot, void* entry) { setDriverTableSlot(gDriverTable, slot, entry); }
