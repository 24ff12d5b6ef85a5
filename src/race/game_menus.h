// The in-game menus opened over a running race: the pause menu of a
// single-player race, the network menus of a host or client, the quit
// question, the chat line, the network-failure page, the mission-completed
// question and the map pages (contour map, mission information, enlarged
// map). triggerInGameMenu opens a menu and fills its texts,
// processInGameMenus handles its keys once a frame from the race loop and
// drawInGameMenu draws it from the frame drawing. Main thread only.
#pragma once

#include <cstdint>

constexpr int kMenuTitleSize = 64;
constexpr int kMenuLineSize = 64;
constexpr int kMaxMenuLines = 14;
constexpr int kMaxKickList = 15;
constexpr int kMaxMenuMode = 12;
constexpr int kChatLineLimit = 63;  // characters the chat line holds

// Menu modes.
enum : int {
  kMenuNone = 0,
  kMenuPause = 1,
  kMenuNetworkFailure = 2,
  kMenuNetworkClient = 3,
  kMenuNetworkHost = 4,
  kMenuKickPlayer = 5,
  kMenuChat = 6,
  kMenuQuitQuestion = 8,
  kMenuContourMap = 9,
  kMenuMissionInfo = 10,
  kMenuMissionCompleted = 11,
  kMenuEnlargedMap = 12,
};

extern int32_t gInGameMenuOwner;       // local player the menu acts for: 0 from the menu key, else -1
extern int32_t gMenuViewSlotFlags[3];  // which view item was chosen last
extern char gInGameMenuTitle[kMenuTitleSize];
extern char gInGameMenuSubtitle[kMenuTitleSize];
extern char gInGameMenuLines[kMaxMenuLines][kMenuLineSize];  // line 0 is also the chat input line
extern int32_t gInGameMenuLineCount;
extern int32_t gInGameMenuSelection;
extern int32_t gKickList[kMaxKickList];  // connection index of each kick-menu line
extern int32_t gKickCount;
extern int32_t gMenuColumnFocus;  // mission-information page: 0 left column, 1 right column
extern float gMapPanX, gMapPanY, gMapZoom;  // contour map
extern int32_t gMenuPageScroll;   // mission-information page: first description line shown
extern uint8_t gPageFadeFlag;     // a map page fades in
extern int32_t gPageFadeLevel;    // 0..255

// Opens the menu of a mode and builds its page (0 closes it and sets the
// owner to -1); a mode outside 0..12 is fatal. The network-failure page
// (2) keeps the title its opener filled.
void triggerInGameMenu(int mode);
// One frame of the open menu's keys; false when the race ends.
bool processInGameMenus();
// Draws the open menu (nothing when none is open).
void drawInGameMenu();
// Opens the chat line.
void openChatEntry();

// The map pages (map_pages.cpp): the fade, the contour map, the mission
// information and the enlarged map.
void drawMapPage(int mode);
// Starts a page's fade-in; opening the mission information also restarts
// the objectives' scroll.
void startPageFade(int mode);
// The contour map's visible window of the level map (texture units; the
// top edge shows v = top, the bottom v = bottom) for the followed vehicle's
// position. The stored zoom is held to 1..3 and the pans and the kept
// horizontal offset are used up as the map page does each frame.
struct SMapWindow {
  float left, right, top, bottom;
};
SMapWindow contourMapWindow(float worldX, float worldZ);
// The objective list of the running mission, joined by line breaks (at most
// 1600 characters), and its caption.
void missionObjectivesText(char* text, int size, const char** caption);
