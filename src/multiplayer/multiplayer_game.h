// The multiplayer front end's entry.
#pragma once

// Runs the multiplayer front end until the player leaves it.
void multiplayerGame();
