// States 111 to 119 and 134 to 143: the rankings' track list, the options
// menu, screen alignment, the sound screen with its music, output-device,
// recording-device and hardware lists, graphics, screen displays, camera
// views, the profile menu, the credits, opponent difficulty, the three empty
// states and the two memory-location lists; with their drawing (titles and
// the value texts of the option rows, rewritten every frame from the live
// settings, and the sliders' labels).
//
// Changes made here live in the settings globals, the sound system and the
// current profile; the settings file is written when the options or profile
// menu is left for the main menu, by "Save Profile" or at shutdown.
#pragma once

class CSinglePlayerUI;

// ---- building the screens and acting on their rows
void buildRankings(CSinglePlayerUI& ui);          // 111
void buildOptionsMenu(CSinglePlayerUI& ui);       // 112
void chooseOptionsMenu(CSinglePlayerUI& ui);
void buildScreenAlignment(CSinglePlayerUI& ui);   // 113 (no row opens it)
void buildSoundOptions(CSinglePlayerUI& ui);      // 114
void chooseSoundOptions(CSinglePlayerUI& ui);
void buildMusicTracks(CSinglePlayerUI& ui);       // 115 (no listed row opens it)
void chooseMusicTrack(CSinglePlayerUI& ui);
void buildOutputDevices(CSinglePlayerUI& ui);     // 116
void chooseOutputDevice(CSinglePlayerUI& ui);
void buildRecordingDevices(CSinglePlayerUI& ui);  // 117 (no listed row opens it)
void chooseRecordingDevice(CSinglePlayerUI& ui);
void buildHardwareMixing(CSinglePlayerUI& ui);    // 118
void chooseHardwareMixing(CSinglePlayerUI& ui);
void buildGraphicsOptions(CSinglePlayerUI& ui);   // 119
void chooseGraphicsOptions(CSinglePlayerUI& ui);
void buildScreenDisplays(CSinglePlayerUI& ui);    // 134
void chooseScreenDisplay(CSinglePlayerUI& ui);
void buildCameraViews(CSinglePlayerUI& ui);       // 135 (no row opens it)
void chooseCameraView(CSinglePlayerUI& ui);
void buildProfileMenu(CSinglePlayerUI& ui);       // 136
void chooseProfileMenu(CSinglePlayerUI& ui);
void buildCredits(CSinglePlayerUI& ui);           // 137
void buildOpponentDifficulty(CSinglePlayerUI& ui);  // 138 (no listed row opens it)
void buildLocationList(CSinglePlayerUI& ui);      // 142
void chooseLocationList(CSinglePlayerUI& ui);
void buildLocationFiles(CSinglePlayerUI& ui);     // 143

// ---- drawing: the title and the value texts of the state shown
void drawOptionsScreen(CSinglePlayerUI& ui);  // 111 to 119, 134 to 138

// ---- the value texts, as the drawing writes them (also for the tests)
// The output rate's successor on a software device: 11025, 22050, 44100,
// then 11025 again; any other rate goes to 11025.
int nextSoftwareOutputRate(int rate);
// The credits that state 137 scrolls.
const char* creditsText();
