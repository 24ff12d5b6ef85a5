// The in-game menus opened over a running race (pause menu, network menus,
// quit question, chat line, network-failure page, map pages). This is their
// least form: the menu state that the race loop and the display read,
// opening and closing a menu, and the menu key closing it again (on the
// network-failure page it ends the race); the pages themselves, their lines
// and their drawing come with the menus.
#pragma once

#include <cstdint>

constexpr int kMenuTitleSize = 64;
constexpr int kMaxMenuMode = 12;

extern int32_t gInGameMenuOwner;    // local player the menu acts for: 0 from the menu key, else -1
extern int32_t gMenuViewSlotFlags[3];  // which view item was chosen last
extern char gInGameMenuTitle[kMenuTitleSize];

// Opens the menu of a mode (0 closes it and sets the owner to -1); a mode
// above 12 is fatal.
void triggerInGameMenu(int mode);
// One frame of the open menu's keys; false when the race ends.
bool processInGameMenus();
