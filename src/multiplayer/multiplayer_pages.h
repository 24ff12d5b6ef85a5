// The full-screen pages the network game shows while it blocks: the
// synchronisation stages before a race, the exchange of scores after it and
// the time-outs while a game is left. Each draws one frame and answers
// whether the wait goes on (true) or the player gave up (false).
#pragma once

constexpr int kLeaveTimeoutSeconds = 10;

// Discards pending key presses and mouse buttons (before and after each wait).
void netFlushKeys();
// "Syncing stage %d." with each player's state; Esc gives up.
bool drawSyncStageScreen(int stage);
// "Waiting on sync code %d from server..."; Esc gives up.
bool drawSyncCodeWaitScreen(int code);
// Before the results exchange: flushes the keys and calls the front end's
// hook (its result is not used).
void beginNetResultsPages();
// The front end's hook called before the results pages; null for none.
void setNetResultsPagesHook(int (*hook)());
// The server collects the scores / hands out the results; a client waits for
// them. Esc gives up.
bool drawCollectScoresScreen();
bool drawDistributeScoresScreen();
bool drawWaitResultsScreen();
// "Disconnecting from clients." / "Disconnecting from server." with the
// seconds left; false (nothing drawn) once more than 10 s have passed.
bool drawDisconnectClientsScreen(float elapsed);
bool drawDisconnectServerScreen(float elapsed);

// Every page with an Esc test answers false while set (tests).
void setWaitPagesCancelled(bool cancelled);
// The texts the last page showed, top to bottom, for tests and tools.
int lastWaitPageLineCount();
const char* lastWaitPageLine(int index);
