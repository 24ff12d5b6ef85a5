// The view keys of the race: the next view and the cockpit view (each
// player's view choices are kept in the profile), the look keys and the hat,
// and the camera key that follows another truck in a replay.
#pragma once

struct SViewState;

// The view keys of one view (once per drawn frame for the main view).
void handleViewKeys(SViewState& view);
