#include "frontend/front_end_services.h"

#include "race/race.h"

namespace {
// The race object races one local player.
constexpr int kLocalPlayerLimit = 1;
}  // namespace

int setLocalPlayerCount(int count) {
  while (gRace.localPlayerCount > count && gRace.localPlayerCount > 1) gRace.deleteLocalPlayer(1);
  while (gRace.localPlayerCount < count && gRace.localPlayerCount < kLocalPlayerLimit) {
    // The first profile no local player uses; with none, the race object's first (or a new one).
    gRace.addLocalPlayer(gRace.localPlayerCount == 0 ? -1 : 0);
  }
  return gRace.localPlayerCount;
}

int menuHook() { return 0; }

void menuHookVoid() {}
