// The settings file ".\system\stone.ini".
//
// readSettings runs once at start-up, writeSettings at shutdown and from the
// single-player front end. Both walk the sections Graphics, Game, Control,
// Keys, Sound and Network (the writer also Players and the profile sections)
// and read or write each key straight into the variable of the module that
// uses it; a missing key keeps the value the program held before.
#pragma once

#include "foundation/config/ini_file.h"

extern CIniFile gSettings;  // the settings file

// Reads Graphics, Game, Control, Keys, Sound and Network; writes them with
// the race settings, Players and the profiles. The settings file unless
// another is given (the settings held in memory, as the fuzz target does).
// The file is read once, and written once with every key: the writer gives
// 1 when it holds them all, 0 when it could not be written (it is as it was).
void readSettings(CIniFile& ini = gSettings);
int writeSettings(CIniFile& ini = gSettings);

// Reads an int key of the ini's current section into variable; a stored
// value outside low..high (or one that accepts refuses) is refused (with a
// debug line) and the variable keeps the value it held.
void readSettingInt(CIniFile& ini, const char* key, int& variable, int low, int high,
                    bool (*accepts)(int value) = nullptr);

// Read the default button functions again; with copy set the current table
// becomes equal to them.
void readDefaultButtonFunctions(int copy);

// The keys of modules above this library, each read and written at its place
// in the file by the module that owns it. The game registers them once at
// start-up; a null entry is skipped. Each is called with gSettings, its
// section already selected.
struct SSettingsHooks {
  // Graphics, after currentBoard: the view range ("visibleTiles").
  void (*readViewRange)(CIniFile& ini) = nullptr;
  void (*writeViewRange)(CIniFile& ini) = nullptr;
  // Game, after showInfoOverlay: weather, time of day and the computer drivers.
  void (*readWorld)(CIniFile& ini) = nullptr;
  void (*writeWorld)(CIniFile& ini) = nullptr;
  // Game, at its end: the race settings (written only; the race reads them itself).
  void (*writeRaceSettings)(CIniFile& ini) = nullptr;
  // The sections Keys, Sound and Network; Players is written only.
  void (*readKeys)(CIniFile& ini) = nullptr;
  void (*writeKeys)(CIniFile& ini) = nullptr;
  void (*readSound)(CIniFile& ini) = nullptr;
  void (*writeSound)(CIniFile& ini) = nullptr;
  void (*readNetwork)(CIniFile& ini) = nullptr;
  void (*writeNetwork)(CIniFile& ini) = nullptr;
  void (*writePlayers)(CIniFile& ini) = nullptr;
};
void setSettingsHooks(const SSettingsHooks& hooks);
const SSettingsHooks& settingsHooks();

// Settings whose modules keep them here until those modules exist.
// Graphics
extern int groundShadowFlag;     // ground shadows
extern int airShadowFlag;        // shadows of airborne objects
extern int gamePIXX;             // video mode width in pixels
extern int gamePIXY;             // video mode height
extern int gameBPP;              // video mode bits per pixel
extern int useDirect3D;          // a hardware renderer driver is used
extern int reflectionFlag;       // kept and written back
extern int truckReflectionFlag;  // truck reflections
extern int waterWakeFlag;        // wakes behind trucks in water
extern int lensFlareFlag;        // lens flares
extern int headlightFlag;        // headlights
extern int useRandomWeather;     // kept and written back
extern char rendererDLLPath[256];  // renderer driver library (at most 63 characters)
extern int useAGPFlag;           // texture memory choice of the renderer driver
extern int currentBoard;         // index of the chosen 3D card
extern float gBigGroundVis;      // far ground visibility
extern float gBigObjectVis;      // far object visibility
extern int drawDetailTexture;    // detail texture on the ground
extern int useBumpMappedWater;   // bump-mapped water
extern int bigVisFlag;           // far visibility switch
extern int rearViewFlag;         // rear-view mirror (read, never written)
// Game
extern int showDemoFlag;         // kept and written back
extern int detailLevel;          // detail level
extern int partsFlag;            // kept and written back
extern int defaultOpponents;     // kept and written back
extern int gViewPan;             // view panning
extern int smokeEffectFlag;      // smoke effects
extern int tireTrackFlag;        // tyre tracks
extern int stickyView;           // remembered camera view
extern int stickyViewP;          // its pitch
extern int stickyViewH;          // its heading
extern int showInfoOverlay;      // kept and written back
extern int truckDetailFlag;      // truck detail
extern int firstTimeFlag;        // first start of the setup screen
extern int gUnitFlag;            // kept and written back
extern int gMapRotateFlag;       // rotating minimap
extern int gComputerDrivers;     // computer drivers
extern int useRedBookAudio;      // CD audio music
extern char gLanguage[7];        // chosen language code (at most 6 characters)
