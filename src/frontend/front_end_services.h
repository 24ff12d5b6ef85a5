// What the race layer asks of the single-player front end: the number of
// local players of the next race, the full-screen pictures of the loading
// indicator, and the two hooks the series menu calls around an event.
#pragma once

// Sets the number of local players of the next race (this build races with one).
void setLocalPlayerCount(int count);
// Draws the picture "art\<name>.raw" with its palette "art\<name>.act" (a
// 640 x 480 picture of palette indices) scaled to the whole screen, and
// makes its palette the current one. 1 when drawn; 0, drawing nothing, when
// the picture cannot be read.
int loadActRawPicture(const char* name);
// Empty entry points of the series menu.
int menuHook();
void menuHookVoid();
