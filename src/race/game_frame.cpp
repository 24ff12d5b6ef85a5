#include "race/game_frame.h"

#include "race/game_message.h"
#include "race/in_play.h"
#include "race/race_loop.h"

int32_t gShowNetStats = 0;
int32_t gDebugReadout = 0;
int32_t gNormalDisplay = 1;

void drawGameFrame([[maybe_unused]] float dt) {
  gGameMessages.draw();
  if (gFrameTime != 0) inPlayFrameStep();
}
