// The setup screen that runs before the front end: video mode, renderer,
// card, texture detail, language and custom tracks, then the hand-over to
// the single-player or the multiplayer front end; with the renderer setting
// of mip-maps and the debug pickers of tracks and trucks.
#pragma once

#include <string>
#include <vector>

// The setup list alone; 1 when the player chose "Run dunecrest", 0 when the
// list was cancelled or the language changed.
int setupOptionsMenu();
// The renderer the settings name: 0 software (or an unknown driver), 1
// OpenGL, 2 Direct3D 8, 3 Direct3D 8 with hardware transform and lighting.
int getRendererChoice();
// Textures/mipMapFlag of ".\system\render.ini" (0 when absent) / writes it.
int readMipMapFlag();
void writeMipMapFlag(int value);
// The custom-track picker: toggles the archives of "customtracks" in and out
// of "customtracks\tracklist.txt".
void pickCustomTracks();
// Debug pickers nothing calls: the current track, one local player's truck,
// every local player's truck.
void pickTrack(int showAll);
int pickTruck(int player);
void pickTrucks();
// Debug garage menu (nothing calls it): the truck, tyre cut, tuning values,
// transmission and colour of a local player, each stepped by choosing it.
void truckSetupMenu(int player);

// ---- the steps of the setup list, for the list and its tests
constexpr int kSetupRunRow = 8;
// The row text of the setup list (0..8) for the renderer choice shown.
void setupRowText(int row, int rendererChoice, char* out, int outSize);
// The next resolution of the Resolution row from a height.
void nextResolution(int height, int& width, int& nextHeight);
// The driver file name and label of a renderer choice 0..3.
const char* rendererDriverName(int choice);
const char* rendererLabel(int choice);
// The card list of the bound driver: filled (useDirect3D exactly 1) / emptied.
void rebuildCardList();
void clearCardList();
int setupCardCount();
// What a choice of the setup list does: 0 shows the list again, 1 runs, -1
// leaves without running (cancel or another language).
int applySetupChoice(int choice, int& rendererChoice);
// The Run step: the card, mipMapFlag, the shadow and reflection levels.
void applySetupRun(int rendererChoice);
// The custom-track files found and the selected lines kept from the list file.
std::vector<std::string> listCustomTrackFiles();
std::vector<std::string> readSelectedCustomTracks(const std::vector<std::string>& files);
// Rewrites the list file; false (after the warning) when it cannot be written.
bool writeSelectedCustomTracks(const std::vector<std::string>& selected);
