// The OpenGL part of the platform layer: a compatibility-profile context
// through SDL on the game's window, for the OpenGL renderer driver.
//
// The context draws into a frame of the video mode's size (an offscreen
// frame where the implementation has them, else the window's own buffer);
// presenting shows that frame in the window, scaled to the window's size.
// One context exists at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/platform.h"

namespace plat {

struct GLContext;

// The step that stopped createGLContext.
enum class GLContextStep { none, fullScreen, window, pixelFormat, context };

// True when SDL can load an OpenGL library for the running window system.
bool glAvailable();

// Makes the window an OpenGL window of width x height (full screen when asked
// and a display exists), chooses the pixel format for bitsPerPixel (colour
// and depth bits; a software implementation is accepted) and creates a
// current context; null on failure, with the step that failed.
GLContext* createGLContext(WindowHandle window, int width, int height, int bitsPerPixel, bool fullScreen,
                           GLContextStep& failed);
// Makes the context current on this thread (cheap when it already is).
bool makeGLContextCurrent(GLContext* context);
// Shows the finished frame in the window.
void swapGLContext(GLContext* context);
// Deletes the context and leaves full screen when it was taken; the window stays.
void destroyGLContext(GLContext* context);

// ---------------------------------------------------------------- for tests

// The last frame drawn by the current context, as 0x00RRGGBB words row after
// row from the top; false when no context exists.
bool readGLFrame(std::vector<uint32_t>& out, int& width, int& height);
// How many of the texture names 1..highestName are textures of the current context.
int countGLTextures(uint32_t highestName);

}  // namespace plat
