// What the network game asks of the multiplayer front end while it waits on
// the other machines: the full-screen wait pages (synchronisation and
// leaving), the keyboard flush around a wait, and the front end's entry.
// Each page shows its texts and answers whether the wait goes on: false
// once the player presses Esc, once a leave page has waited more than 10
// seconds, or while a test asks for it (setWaitPagesCancelled).
#pragma once

constexpr int kLeaveTimeoutSeconds = 10;

// Flushes pending key presses before and after a network wait.
void netFlushKeys();
// "Syncing stage %d." with each player's state.
bool drawSyncStageScreen(int code);
// "Waiting on sync code %d from server...".
bool drawSyncWaitScreen(int code);
// "Disconnecting from server." / "Disconnecting from clients." with
// "Timeout in %d seconds...".
bool drawLeaveServerScreen(float secondsElapsed);
bool drawLeaveClientsScreen(float secondsElapsed);

// The results page after a network race: the text ("Collecting scores.",
// "Distributing scores.", "Waiting on results from server.") and the
// players still awaited.
bool drawResultsScreen(const char* text, const char* const* lines, int count);

// Every wait page answers false while set (tests).
void setWaitPagesCancelled(bool cancelled);
// The lines the last page showed, for tests and tools.
int lastWaitPageLineCount();
const char* lastWaitPageLine(int index);
