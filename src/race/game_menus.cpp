#include "race/game_menus.h"

#include <cstring>

#include "foundation/system/fatal_error.h"
#include "race/key_bindings.h"
#include "race/race_loop.h"
#include "ui/key_state.h"

int32_t gInGameMenuOwner = -1;
int32_t gMenuViewSlotFlags[3] = {};
char gInGameMenuTitle[kMenuTitleSize] = {};

namespace {
constexpr int kNetworkFailurePage = 2;
}

void triggerInGameMenu(int mode) {
  if (mode < 0 || mode > kMaxMenuMode) FATAL_ERROR("triggerInGameMenu - invalid mode %d", mode);
  gInGameMenuMode = mode;
  if (mode == 0) gInGameMenuOwner = -1;
}

bool processInGameMenus() {
  if (gInGameMenuMode == 0) return true;
  if (!gKey || !gKey->wasPressed(keyEscape)) return true;
  const bool ends = gInGameMenuMode == kNetworkFailurePage;
  triggerInGameMenu(0);
  return !ends;
}
