// The multiplayer front end's entry.
#pragma once

// Runs the multiplayer front end until the player leaves it (or the program
// closes): builds the UI object, runs its frames, tears it down around every
// network race and takes the network game offline on the way out.
void multiplayerGame();

// What multiplayerGame runs for a race: the race object's single race
// unless a test or tool sets another; null restores it.
void setMultiplayerRaceRunner(void (*runner)());
// Called after every UI frame of multiplayerGame (tools that script the
// front end); null for none.
void setMultiplayerFrameHook(void (*hook)());
