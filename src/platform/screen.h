// The screen part of the platform layer: the display the game draws to.
//
// It stands where a full-screen display device would: a display mode, a
// front surface (the picture shown in the main window) and one back buffer,
// both in system memory in the mode's pixel format (8-bit palettised, 16-bit
// 5-6-5, 24-bit or 32-bit x8-r8-g8-b8), a 256-colour palette for 8-bit modes,
// and the loss of the surfaces while a full-screen program is minimised.
// Whatever the front surface holds is shown in the window through SDL.
//
// A full screen is used when a display exists; the window keeps the mode's
// size instead when DUNECREST_WINDOWED is set (to anything but "0") or when
// there is no display (offscreen and dummy video drivers).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace plat {

constexpr int kMaxScreenWidth = 4096;   // largest mode width offered
constexpr int kMaxScreenHeight = 4096;  // largest mode height offered

// A display mode: size in pixels and bits per pixel.
struct ScreenMode {
  int width = 0;
  int height = 0;
  int depth = 0;
};

// Pixel layout of the surfaces; the channel masks are 0 in 8-bit modes.
struct ScreenFormat {
  int depth = 0;
  uint32_t redMask = 0;
  uint32_t greenMask = 0;
  uint32_t blueMask = 0;
};

// A locked surface: its first byte, bytes per row, size and depth.
struct SurfaceLock {
  uint8_t* pixels = nullptr;
  int pitch = 0;
  int width = 0;
  int height = 0;
  int depth = 0;
};

enum class ScreenSurface { front, back };

enum class FlipResult {
  ok,      // the back buffer is now shown
  lost,    // the surfaces were lost; restoreScreenSurfaces brings them back
  failed,  // no surfaces, or one is locked
};

// Takes the display for the window (nothing is shown until a mode is set).
bool openScreen(WindowHandle window);
// Minimises the window (the program gives the display up while it is not active).
void minimizeScreenWindow(WindowHandle window);
// Leaves the display mode and releases the palette, surfaces and display.
void closeScreen();
bool isScreenOpen();

// True when the mode can be set: 1..kMaxScreenWidth x 1..kMaxScreenHeight at
// 8, 16, 24 or 32 bits (narrowed by setOfferedScreenModes).
bool screenModeOffered(int width, int height, int depth);
// Sets the display mode and sizes the window; on failure nothing changes.
bool setScreenMode(int width, int height, int depth);
// Gives the display back to the desktop (the window leaves full screen).
void restoreScreenMode();
// The mode last set (zeros when none).
ScreenMode currentScreenMode();

// Creates the front surface and its back buffer for the current mode (black).
bool createScreenSurfaces();
void releaseScreenSurfaces();
bool hasScreenSurfaces();
// The surfaces' pixel layout; false when there are none.
bool screenFormat(ScreenFormat& out);

// Locks a whole surface for reading and writing; false when there is none,
// it is lost or already locked.
bool lockScreenSurface(ScreenSurface which, SurfaceLock& out);
// Unlocks a surface; unlocking the front surface shows it.
bool unlockScreenSurface(ScreenSurface which);
// Swaps the front surface and the back buffer and shows the new front.
FlipResult flipScreen();
// Brings lost surfaces back (cleared to black); false while they cannot be.
bool restoreScreenSurfaces();
bool screenSurfacesLost();

// Creates the palette object from 256 entries of red, green, blue.
bool createScreenPalette(const uint8_t rgb[256][3]);
// Attaches the palette object to the front surface and shows it.
bool attachScreenPalette();
void releaseScreenPalette();
bool hasScreenPalette();

// ---------------------------------------------------------------- for tests

// Narrows the offered modes to the list (depth 0 in an entry accepts any
// offered depth); an empty list offers every mode again.
void setOfferedScreenModes(const std::vector<ScreenMode>& modes);
// Marks the surfaces lost, as a full-screen program minimised would.
void loseScreenSurfaces();
// The picture the window shows, as 0x00RRGGBB words row after row.
bool readScreenPixels(std::vector<uint32_t>& out, int& width, int& height);

}  // namespace plat
