// What the UI toolkit asks of the game's modules, which sit above it: the
// game registers these (src/app); a null entry does nothing (or answers 0).
#pragma once

struct SUiServices {
  // The display-units setting of the local player in that row (0 imperial, non-zero metric).
  int (*conversionUnits)(int player) = nullptr;
  // Stores the tutorials flag of that local player's profile.
  void (*setTutorialsOn)(int player, int value) = nullptr;
  // The game's hook of the UI frame, called while the base UI's game-hook flag is set.
  void (*gameUi)() = nullptr;
  // Shows the loading indicator once (the UI rebuilds its fonts and textures).
  void (*showLevelIndicator)() = nullptr;
  // Serves the sound system once per UI frame (sound thread step, stream
  // polling with the menu flag, menu music).
  void (*serveMenuSound)() = nullptr;
};

void setUiServices(const SUiServices& services);
const SUiServices& uiServices();
