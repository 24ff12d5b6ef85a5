#include "multiplayer/multiplayer_game.h"

#include "foundation/system/entry_point.h"

// The multiplayer menus are not built yet: the entry returns at once, and
// the single-player menus come back with Multiplayer preselected.
void multiplayerGame() { debugPrint("multiplayerGame: no multiplayer front end yet\n"); }
