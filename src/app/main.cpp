// The process entry: the window system's side first, then the game's start-up,
// the front end and shutdown.
#include "app/game_hooks.h"
#include "app/startup.h"
#include "foundation/system/entry_point.h"
#include "frontend/game_menu.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  registerGameHooks();
  if (!prepareProcess(argc, argv)) return 1;
  registerFatalCleanup();
  gameMain(gArgc, gArgv);
  runGameMenu();
  shutdownGame();
  plat::exitProcess(0);
}
