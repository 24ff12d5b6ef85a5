#include "frontend/game_menu.h"

#include "foundation/system/entry_point.h"
#include "foundation/system/input_state.h"
#include "foundation/config/settings.h"
#include "render/mini3d.h"
#include "render/screen.h"

// Until the setup screen and the menus exist, the front end plays the intro,
// sets the chosen video mode (through the renderer driver when one is
// chosen) and shows frames until the window closes or Esc is pressed.
void runGameMenu() {
  playMovie("video", "dunecrest.bik");

  if (!setScreenResolution(gamePIXX, gamePIXY, gameBPP)) {
    // The stored mode cannot be shown here: the player's fallback mode.
    gamePIXX = 640;
    gamePIXY = 480;
    setScreenResolution(gamePIXX, gamePIXY, gameBPP);
  }
  if (useDirect3D) CMini3D::enableAcceleration();

  while (!gQuitRequested) {
    clearScreen();
    presentScreen();
    if (gKeyDown[1]) break;  // Esc
    plat::sleepMilliseconds(10);
  }

  if (useDirect3D) CMini3D::disableAcceleration();
}
