// The storage devices of the menus (memory units): the lists of places and
// files where profiles, replays and hot laps could be kept, and the deletion
// of a file there. This computer has no such device, so the lists stay empty,
// the poll does nothing and a deletion fails; the screens that name them keep
// their numbers and texts.
#pragma once

class CComponentList;
class CSinglePlayerUI;

// The name of the storage-device file chosen for deletion (stays empty here).
extern char gMemoryUnitFileName[64];

// Adds a row for each storage place (none here).
void fillMemoryLocationList(CComponentList& list);
// Adds a row for each game file of the chosen place (none here).
void fillMemoryLocationFileList(CComponentList& list);
// Looks for devices plugged in or taken out (nothing to look at here).
void pollMemoryLocations();
// Deletes a file of the chosen place; 1 on success, 0 here always.
int deleteMemoryLocationFile(const char* name);
// The panel beside a file list that shows the place's free room (nothing here).
void drawFilePanel(CSinglePlayerUI& ui, int x, int y, int width, int height, int flag);
