// Starting a renderer driver in a test the way the game does: the main
// window, then the driver library bound through the game's own loading path
// from the build's driver folder (DC_DRIVER_FOLDER), in a 32-bit video mode.
#pragma once

#include <gtest/gtest.h>

#include "foundation/config/settings.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/text_format.h"
#include "gfx2d/draw2d.h"
#include "platform/gl_context.h"
#include "platform/platform.h"
#include "render/driver_binding.h"
#include "render/mini3d.h"
#include "render/screen.h"

// Points the program folder, where the game looks for driver libraries, at
// another folder (the build's driver folder, or a test's own).
inline void useProgramFolder(const char* folder) { setProgramFolder(folder); }

// Opens the main window (once) and keeps the program active.
inline void openTestWindow() {
  ASSERT_TRUE(plat::startWindowSystem());
  if (!gMainWindow) createGameWindow();
  ASSERT_NE(gMainWindow, nullptr);
  gAppActive = 1;
  gPauseWhenInactive = 0;
}

#ifdef DC_DRIVER_FOLDER
// Loads the named driver ("fwrgl.dll" …) from the build's driver folder the
// way the start-up does; the video mode is the caller's to set.
inline void loadTestDriver(const char* rendererName) {
  ASSERT_TRUE(plat::glAvailable()) << "no OpenGL for this video driver";
  useProgramFolder(DC_DRIVER_FOLDER);
  copyText(rendererDLLPath, sizeof rendererDLLPath, rendererName);
  useDirect3D = 1;
  useAGPFlag = 1;
  ASSERT_EQ(initRenderDriver(gMainWindow), 1);
}

// Binds the named driver and sets a width x height x 32 mode, which becomes
// the screen's size as in the game.
inline void bindTestDriver(const char* rendererName, int width, int height) {
  ASSERT_NO_FATAL_FAILURE(loadTestDriver(rendererName));
  gScreenWidth = width;
  gScreenHeight = height;
  gScreenBpp = 32;
  ASSERT_EQ(APIsetVideoMode(gScreenWidth, gScreenHeight, gScreenBpp), 1);
  ASSERT_EQ(gDriverActive, 1);
}
#endif

// Takes down a picture test's screen: the driver when one was bound, then the
// 2D layer, leaving no driver entries behind for the next case.
inline void releaseTestScreen(bool driver) {
  if (driver) {
    CMini3D::disableAcceleration();
    APIkill();
    useDirect3D = 0;
  }
  kill2d();
  gDriverTable = SDriverTable{};
  gDriverBound = 0;
  gDriverActive = 0;
}
