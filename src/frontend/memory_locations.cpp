/*
 * Empty bodies leave the caller's list and panel untouched, and deletion returns 0 without reading
 * the name.
 */
#include "frontend/memory_locations.h"

char gMemoryUnitFileName[64] = {};

void fillMemoryLocationList(CComponentList&) {}

void fillMemoryLocationFileList(CComponentList&) {}

void pollMemoryLocations() {}

int deleteMemoryLocationFile(const char*) { return 0; }

void drawFilePanel(CSinglePlayerUI&, int, int, int, int, int) {}
