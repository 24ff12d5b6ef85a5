#include "frontend/game_menu.h"

#include <cstring>
#include <strings.h>

#include "foundation/config/settings.h"
#include "foundation/system/entry_point.h"
#include "frontend/front_end_loop.h"
#include "frontend/front_end_state.h"
#include "net/net_game.h"
#include "render/mini3d.h"
#include "render/screen.h"

namespace {

// Whether the renderer setting names the Direct3D driver with hardware
// transform and lighting ("fwrdx8tl", with or without an extension).
bool hardwareTnLRenderer() {
  if (!useDirect3D) return false;
  const char* name = std::strrchr(rendererDLLPath, '\\');
  name = name ? name + 1 : rendererDLLPath;
  return strncasecmp(name, "fwrdx8tl", 8) == 0 && (name[8] == 0 || name[8] == '.');
}

}  // namespace

// Until the setup screen exists, the launcher plays the intro, sets the
// chosen video mode (through the renderer driver when one is chosen) and
// hands over to a front end: the multiplayer one when the command line made
// the program a server or a client, else the single-player menus.
void runGameMenu() {
  const bool networkRole = gNetGame.startMode == 1 || gNetGame.startMode == 2;
  if (!networkRole) playMovie("video", "dunecrest.bik");

  if (!setScreenResolution(gamePIXX, gamePIXY, gameBPP)) {
    // The stored mode cannot be shown here: the player's fallback mode.
    gamePIXX = 640;
    gamePIXY = 480;
    setScreenResolution(gamePIXX, gamePIXY, gameBPP);
  }
  if (useDirect3D) CMini3D::enableAcceleration();

  gExtraShadowLevelsFlag = 0;
  gHardwareTnLFlag = hardwareTnLRenderer() ? 1 : 0;
  if (!gHardwareTnLFlag && truckReflectionFlag > 2) truckReflectionFlag = 2;

  if (networkRole) {
    if (frontEndRunner().multiplayerGame) frontEndRunner().multiplayerGame();
  } else {
    singlePlayerUI();
  }

  if (useDirect3D) CMini3D::disableAcceleration();
}
