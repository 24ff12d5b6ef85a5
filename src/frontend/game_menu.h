// The front end that runs after start-up.
#pragma once

// Runs the front end until the player leaves the game.
void runGameMenu();
