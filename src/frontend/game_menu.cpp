#include "frontend/game_menu.h"

#include "foundation/entry_point.h"
#include "foundation/input_state.h"
#include "render/screen.h"

// Until the setup screen and the menus exist, the front end shows frames
// until the window closes or Esc is pressed.
void runGameMenu() {
  while (!gQuitRequested) {
    clearScreen();
    presentScreen();
    if (gKeyDown[1]) break;  // Esc
    plat::sleepMilliseconds(10);
  }
}
