#include "frontend/front_end_services.h"

#include "race/race.h"

void setLocalPlayerCount(int count) { gRace.localPlayerCount = count; }

int menuHook() { return 0; }

void menuHookVoid() {}
