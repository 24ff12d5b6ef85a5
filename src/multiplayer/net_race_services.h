// The game's answers to the network game: the race object's local players,
// trucks, tracks and race settings, the weather, the on-screen messages and
// the multiplayer front end's wait pages; and the game protocol's handlers
// in the network game's hooks.
#pragma once

// Registers both; the program's start-up (registerGameLibraryHooks) runs it.
void registerNetGameServices();
