// The picture tests' screen: the multiplayer front end drawn at 640 x 480 x
// 32 through the software renderer or a renderer driver, and read back.
#pragma once

#include <gtest/gtest.h>

#include "gfx2d/draw2d.h"
#include "multiplayer/multiplayer_support.h"
#include "render/driver_binding.h"
#include "render/model.h"
#include "render/screen.h"
#include "support/desktop_picture.h"
#include "support/gl_driver.h"
#include "support/picture.h"

class MultiplayerPictureScreen : public MultiplayerBench {
 protected:
  void SetUp() override {}
  void TearDown() override {}

  void startScreen(const char* driver) {
    folder = std::make_unique<ScopedCurrentFolder>(sFixture->path());
    ASSERT_NO_FATAL_FAILURE(openTestWindow());
    plat::Message drained;
    while (plat::peekMessage(drained)) {
    }
    driverName = driver;
    detectProcessor();
    gDriverTable = SDriverTable{};
    gScreenBpp = 32;
    init2d();  // the screen at 640 x 480 x 32 and the palette
    ASSERT_EQ(gScreenWidth, 640);
#ifdef DC_DRIVER_FOLDER
    if (driver) {
      ASSERT_NO_FATAL_FAILURE(loadTestDriver(driver));
      gScreenWidth = 640;
      gScreenHeight = 480;
      ASSERT_EQ(APIsetVideoMode(640, 480, 32), 1);
      CMini3D::enableAcceleration();
      ASSERT_EQ(gDriverActive, 1);
    }
#else
    ASSERT_EQ(driver, nullptr);
#endif
    mini3d::resetModuleState();
    initTexture(256);
    CMini3D::init();
    clearWindowsMessageHooks();
    clearKeyTables();
    resetTicks(kTicksPerSecond, 0);
    holdTicks(true);
    initFonts();
    initDesktop();
    prepareRace();
    gNetGame.goOffline();
    gNetGame.role = 0;
    gNetGame.startMode = 0;
    gLanMode = 0;  // an Internet session unless the picture asks for the LAN
    gMouseX = gMouseY = 0;  // the pointer in the corner, wherever an earlier case left it
    gGameMessages.clear();
    setMultiplayerNetServices(SMultiplayerNetServices());
    resetMultiplayerTutorials();
    gFrameTime = 0;
  }

  void stopScreen() {
    destroyUI();
    gDesktop.removeAll();
    setModalComponent(nullptr);
    freeFonts();
    clearWindowsMessageHooks();
    holdTicks(false);
    clearKeyTables();
    killTexture();
    CMini3D::kill();
    mini3d::resetModuleState();
    releaseTestScreen(driverName != nullptr);
    gFrameTime = 0;
    folder.reset();
  }

  SPicture drawn() { return drawDesktopPicture(); }

  const char* driverName = nullptr;  // the renderer driver drawn through, none for software
};
