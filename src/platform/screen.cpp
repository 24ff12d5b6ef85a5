// The screen part of the platform layer: display mode, front surface and back
// buffer in system memory, palette, and the picture shown through SDL.
#include "platform/screen.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace plat {

namespace {

// Pixel storage for one surface. Rows are pitch bytes apart, which can be more than the width
// needs.
struct Surface {
  std::vector<uint8_t> bytes;
  int pitch = 0;
  bool locked = false;
};

// The state builds up in order: open, then modeSet, then surfaces, and closeScreen takes it down
// in reverse. The created palette outlives a mode change, but its attachment ends with the
// surfaces.
struct Screen {
  WindowHandle window = nullptr;
  bool open = false;
  bool fullScreen = false;
  bool modeSet = false;
  ScreenMode mode;
  bool surfaces = false;
  bool lost = false;
  Surface front;
  Surface back;
  bool paletteCreated = false;
  bool paletteAttached = false;
  uint8_t palette[256][3] = {};        // the palette object
  // A separate copy, so that creating a new palette leaves the picture alone until
  // attachScreenPalette.
  uint8_t shownPalette[256][3] = {};   // the palette attached to the front surface
  std::vector<ScreenMode> offered;     // empty: every mode within the limits
  SDL_Surface* staging = nullptr;      // the front surface as 32-bit pixels
};

Screen gScreen;

int bytesPerPixel(int depth) { return depth / 8; }

bool depthSupported(int depth) { return depth == 8 || depth == 16 || depth == 24 || depth == 32; }

// Full screen unless asked for a window or there is no display to fill.
bool wantFullScreen() {
  // An empty value counts as unset, just like "0".
  const char* windowed = environment("DUNECREST_WINDOWED");
  if (windowed && *windowed && std::strcmp(windowed, "0") != 0) return false;
  return hasRealDisplay();
}

SDL_Window* sdlOf(WindowHandle window) { return static_cast<SDL_Window*>(sdlWindow(window)); }

bool windowMinimised() {
  SDL_Window* w = sdlOf(gScreen.window);
  return w && (SDL_GetWindowFlags(w) & SDL_WINDOW_MINIMIZED) != 0;
}

void freeStaging() {
  if (gScreen.staging) SDL_FreeSurface(gScreen.staging);
  gScreen.staging = nullptr;
}

// One row of the front surface as 0x00RRGGBB words.
void convertRow(const uint8_t* src, uint32_t* dst, int width, int depth) {
  // Each case reads single bytes, lowest first, so the result does not depend on the row's
  // alignment or the machine's byte order.
  switch (depth) {
    case 8:
      for (int x = 0; x < width; ++x) {
        const uint8_t* c = gScreen.shownPalette[src[x]];
        // Without an attached palette every pixel comes out black, whatever the surface holds.
        dst[x] = gScreen.paletteAttached ? (uint32_t(c[0]) << 16) | (uint32_t(c[1]) << 8) | c[2] : 0;
      }
      break;
    case 16:
      for (int x = 0; x < width; ++x) {
        const uint32_t v = uint32_t(src[2 * x]) | (uint32_t(src[2 * x + 1]) << 8);
        uint32_t r = (v >> 11) & 31, g = (v >> 5) & 63, b = v & 31;
        // Filling the low bits lets full intensity reach 255: a red of 31 gives 248 | 7 = 255, and
        // 16 gives 128 | 4 = 132. Shifting alone would stop at 248.
        r = (r << 3) | (r >> 2);  // the channel's top bits repeated below it
        g = (g << 2) | (g >> 4);
        b = (b << 3) | (b >> 2);
        dst[x] = (r << 16) | (g << 8) | b;
      }
      break;
    // Bytes lie in memory as blue, green, red: 0x10, 0x20, 0x30 becomes 0x302010.
    case 24:
      for (int x = 0; x < width; ++x)
        dst[x] = uint32_t(src[3 * x]) | (uint32_t(src[3 * x + 1]) << 8) | (uint32_t(src[3 * x + 2]) << 16);
      break;
    // The 32-bit layout is the same with a fourth byte, which is ignored.
    default:
      for (int x = 0; x < width; ++x)
        dst[x] = uint32_t(src[4 * x]) | (uint32_t(src[4 * x + 1]) << 8) | (uint32_t(src[4 * x + 2]) << 16);
      break;
  }
}

// Shows the front surface in the window, scaled to fit when the window's
// surface is not the mode's size.
void showFront() {
  if (!gScreen.surfaces || gScreen.lost) return;
  SDL_Window* w = sdlOf(gScreen.window);
  if (!w) return;
  const ScreenMode& m = gScreen.mode;
  // The staging surface is kept between calls and remade only for a new size. A change of depth
  // does not matter, as it holds 32-bit pixels in any mode.
  if (!gScreen.staging || gScreen.staging->w != m.width || gScreen.staging->h != m.height) {
    freeStaging();
    gScreen.staging = SDL_CreateRGBSurfaceWithFormat(0, m.width, m.height, 32, SDL_PIXELFORMAT_RGB888);
    if (!gScreen.staging) return;
    SDL_SetSurfaceBlendMode(gScreen.staging, SDL_BLENDMODE_NONE);
  }
  SDL_Surface* s = gScreen.staging;
  if (SDL_LockSurface(s) != 0) return;
  for (int y = 0; y < m.height; ++y) {
    // Source and destination rows are stepped by their own pitches, since either may be padded.
    const uint8_t* src = gScreen.front.bytes.data() + size_t(y) * gScreen.front.pitch;
    uint32_t* dst = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + size_t(y) * s->pitch);
    convertRow(src, dst, m.width, m.depth);
  }
  SDL_UnlockSurface(s);

  // Fetched anew each time, because SDL invalidates the window's surface when the window is
  // resized.
  SDL_Surface* target = SDL_GetWindowSurface(w);
  if (!target) return;
  if (target->w == m.width && target->h == m.height) {
    SDL_BlitSurface(s, nullptr, target, nullptr);
  } else {
    // Keep the picture's shape: the largest centred rectangle that fits.
    SDL_FillRect(target, nullptr, SDL_MapRGB(target->format, 0, 0, 0));
    SDL_Rect r;
    // Compares the two scale factors by cross-multiplying, in 64 bits so the products cannot
    // overflow. A 640x480 picture in a 1920x1080 window: 921600 > 691200, so the height limits it;
    // it becomes 1440x1080 and starts at x = 240.
    if (int64_t(target->w) * m.height <= int64_t(target->h) * m.width) {
      r.w = target->w;
      r.h = int(int64_t(target->w) * m.height / m.width);
    } else {
      r.h = target->h;
      r.w = int(int64_t(target->h) * m.width / m.height);
    }
    r.x = (target->w - r.w) / 2;
    r.y = (target->h - r.h) / 2;
    SDL_BlitScaled(s, nullptr, target, &r);
  }
  // The blits only change the surface in memory; this call puts it on the display.
  SDL_UpdateWindowSurface(w);
}

Surface* surfaceOf(ScreenSurface which) {
  return which == ScreenSurface::front ? &gScreen.front : &gScreen.back;
}

// Zero bytes are black in the direct-colour depths; in 8-bit modes they select palette entry 0.
void clearSurfaces() {
  std::fill(gScreen.front.bytes.begin(), gScreen.front.bytes.end(), 0);
  std::fill(gScreen.back.bytes.begin(), gScreen.back.bytes.end(), 0);
}

}  // namespace

bool openScreen(WindowHandle window) {
  // An earlier session ends first, even if the new window is then refused.
  closeScreen();
  if (!window || !sdlOf(window)) return false;
  gScreen.window = window;
  // Decided once per opening; later mode changes, flips and restores rely on this value.
  gScreen.fullScreen = wantFullScreen();
  gScreen.open = true;
  return true;
}

// The order matters: the surfaces go while their mode still exists, and the window is forgotten
// last because restoreScreenMode may still resize it. With nothing open the steps have no effect.
void closeScreen() {
  releaseScreenPalette();
  releaseScreenSurfaces();
  restoreScreenMode();
  freeStaging();
  gScreen.open = false;
  gScreen.window = nullptr;
}

bool isScreenOpen() { return gScreen.open; }

void minimizeScreenWindow(WindowHandle window) {
  if (SDL_Window* w = sdlOf(window)) SDL_MinimizeWindow(w);
}

bool screenModeOffered(int width, int height, int depth) {
  if (width < 1 || height < 1 || width > kMaxScreenWidth || height > kMaxScreenHeight) return false;
  if (!depthSupported(depth)) return false;
  // The list can only narrow the choice: the size limits and depths above apply with or without
  // it.
  if (gScreen.offered.empty()) return true;
  for (const ScreenMode& m : gScreen.offered)
    if (m.width == width && m.height == height && (m.depth == 0 || m.depth == depth)) return true;
  return false;
}

bool setScreenMode(int width, int height, int depth) {
  // Everything is checked before anything is released, so a refused mode leaves the present one
  // working. After success the caller must create surfaces again and, for 8-bit modes, attach the
  // palette again.
  if (!gScreen.open || !screenModeOffered(width, height, depth)) return false;
  // Surfaces belong to the mode they were made for.
  releaseScreenSurfaces();
  setWindowSize(gScreen.window, width, height, gScreen.fullScreen);
  gScreen.mode = ScreenMode{width, height, depth};
  gScreen.modeSet = true;
  return true;
}

void restoreScreenMode() {
  if (!gScreen.modeSet) return;
  // Uses the mode's size, so it has to run before the mode is cleared. A windowed program keeps
  // its window as it is.
  if (gScreen.fullScreen) setWindowSize(gScreen.window, gScreen.mode.width, gScreen.mode.height, false);
  gScreen.modeSet = false;
  gScreen.mode = ScreenMode{};
}

ScreenMode currentScreenMode() { return gScreen.mode; }

bool createScreenSurfaces() {
  if (!gScreen.open || !gScreen.modeSet) return false;
  // Also detaches the palette, so an 8-bit picture stays black until attachScreenPalette is
  // called.
  releaseScreenSurfaces();
  const ScreenMode& m = gScreen.mode;
  // Rows are padded to 16 bytes, as display memory often is.
  int pitch = (m.width * bytesPerPixel(m.depth) + 15) & ~15;
  // The pitch can exceed the row's pixels: 1366 pixels at 8 bits give (1366 + 15) & ~15 = 1376
  // bytes. Drawing code must step by the pitch it gets from the lock.
  size_t bytes = size_t(pitch) * size_t(m.height);
  gScreen.front.bytes.assign(bytes, 0);
  gScreen.back.bytes.assign(bytes, 0);
  gScreen.front.pitch = gScreen.back.pitch = pitch;
  gScreen.front.locked = gScreen.back.locked = false;
  gScreen.surfaces = true;
  gScreen.lost = false;
  showFront();
  return true;
}

// Frees the pixel memory, so pointers from an earlier lock are dead afterwards. The palette object
// stays and can be attached to new surfaces.
void releaseScreenSurfaces() {
  gScreen.front = Surface{};
  gScreen.back = Surface{};
  gScreen.surfaces = false;
  gScreen.lost = false;
  gScreen.paletteAttached = false;
}

bool hasScreenSurfaces() { return gScreen.surfaces; }

bool screenFormat(ScreenFormat& out) {
  // Reset first, so a failed call leaves zeros; 8-bit modes also keep the zero masks.
  out = ScreenFormat{};
  if (!gScreen.surfaces) return false;
  out.depth = gScreen.mode.depth;
  switch (out.depth) {
    case 16:
      out.redMask = 0xF800;
      out.greenMask = 0x07E0;
      out.blueMask = 0x001F;
      break;
    case 24:
    case 32:
      out.redMask = 0xFF0000;
      out.greenMask = 0x00FF00;
      out.blueMask = 0x0000FF;
      break;
    default: break;
  }
  return true;
}

// Each surface has its own lock, so both can be held at once. The pixels stay in place until the
// unlock, since flipScreen refuses to swap while either is locked.
bool lockScreenSurface(ScreenSurface which, SurfaceLock& out) {
  out = SurfaceLock{};
  if (!gScreen.surfaces || gScreen.lost) return false;
  Surface* s = surfaceOf(which);
  if (s->locked) return false;
  s->locked = true;
  out.pixels = s->bytes.data();
  out.pitch = s->pitch;
  out.width = gScreen.mode.width;
  out.height = gScreen.mode.height;
  out.depth = gScreen.mode.depth;
  return true;
}

// Works on lost surfaces too, so a lock taken before the loss can still be ended; nothing is shown
// then.
bool unlockScreenSurface(ScreenSurface which) {
  if (!gScreen.surfaces) return false;
  Surface* s = surfaceOf(which);
  if (!s->locked) return false;
  s->locked = false;
  if (which == ScreenSurface::front) showFront();
  return true;
}

FlipResult flipScreen() {
  // Locks are tested before loss, so a caller that still holds one gets failed even when the
  // surfaces are lost.
  if (!gScreen.surfaces || gScreen.front.locked || gScreen.back.locked) return FlipResult::failed;
  // Minimising is noticed here, at the next flip, and the loss then lasts until
  // restoreScreenSurfaces succeeds.
  if (gScreen.fullScreen && windowMinimised()) gScreen.lost = true;
  if (gScreen.lost) return FlipResult::lost;
  // Swaps the storage without copying pixels. The back buffer then holds the previous front
  // picture, and old pixel pointers refer to the other surface, so lock again after each flip.
  std::swap(gScreen.front.bytes, gScreen.back.bytes);
  showFront();
  return FlipResult::ok;
}

bool restoreScreenSurfaces() {
  if (!gScreen.surfaces) return false;
  if (!gScreen.lost) return true;
  // Still minimised: the surfaces stay lost and the caller can try again later.
  if (gScreen.fullScreen && windowMinimised()) return false;
  gScreen.lost = false;
  // Locks held from before the loss are dropped, and both surfaces come back cleared, so the
  // caller must redraw. The window itself is not updated until the front is next shown.
  gScreen.front.locked = gScreen.back.locked = false;
  clearSurfaces();
  return true;
}

bool screenSurfacesLost() { return gScreen.lost; }

bool createScreenPalette(const uint8_t rgb[256][3]) {
  if (!gScreen.open || !rgb) return false;
  // The size comes from the member, because rgb is a pointer here despite its array form: 256 * 3
  // = 768 bytes are read.
  std::memcpy(gScreen.palette, rgb, sizeof gScreen.palette);
  gScreen.paletteCreated = true;
  return true;
}

bool attachScreenPalette() {
  if (!gScreen.paletteCreated || !gScreen.surfaces || gScreen.lost) return false;
  std::memcpy(gScreen.shownPalette, gScreen.palette, sizeof gScreen.shownPalette);
  gScreen.paletteAttached = true;
  // While the front is locked its picture may be half drawn; unlocking it will show it with the
  // new palette.
  if (!gScreen.front.locked) showFront();
  return true;
}

// The window is not redrawn here, but the next 8-bit picture shown without an attached palette is
// black.
void releaseScreenPalette() {
  gScreen.paletteCreated = false;
  gScreen.paletteAttached = false;
}

bool hasScreenPalette() { return gScreen.paletteCreated; }

void setOfferedScreenModes(const std::vector<ScreenMode>& modes) { gScreen.offered = modes; }

void loseScreenSurfaces() {
  // Without surfaces there is nothing to lose, and createScreenSurfaces clears the mark.
  if (gScreen.surfaces) gScreen.lost = true;
}

// Reads the window's surface, not the front surface, so the size is the window's and any scaling
// or black borders are included. On failure the list is empty and both sizes are 0.
bool readScreenPixels(std::vector<uint32_t>& out, int& width, int& height) {
  out.clear();
  width = height = 0;
  SDL_Window* w = sdlOf(gScreen.window);
  if (!gScreen.open || !w) return false;
  SDL_Surface* shown = SDL_GetWindowSurface(w);
  if (!shown) return false;
  SDL_Surface* copy = SDL_ConvertSurfaceFormat(shown, SDL_PIXELFORMAT_RGB888, 0);
  if (!copy) return false;
  bool ok = SDL_LockSurface(copy) == 0;
  if (ok) {
    width = copy->w;
    height = copy->h;
    out.resize(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
      const uint32_t* row =
          reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(copy->pixels) + size_t(y) * copy->pitch);
      // The top byte carries no colour in this format, so it is masked off to let pixels be
      // compared as plain numbers.
      for (int x = 0; x < width; ++x) out[size_t(y) * width + x] = row[x] & 0xFFFFFF;
    }
    SDL_UnlockSurface(copy);
  }
  SDL_FreeSurface(copy);
  return ok;
}

}  // namespace plat
