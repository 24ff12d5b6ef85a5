/*
 * Connects the lower libraries to the game by filling structs of function pointers and passing
 * each to its setter. The small functions at the top adapt the game's global objects to the
 * signatures those structs want, and read them when called, so they follow whatever truck, font or
 * console exists then. Registration comes in two layers: the library hooks, which tools can use
 * alone, and the full set, which runs that layer first and adds settings, display, front end,
 * force effects and gauges. The fatal clean-up is registered separately, later in start-up.
 */
#include "app/game_hooks.h"

#include "app/startup.h"

#include "foundation/config/ini_file.h"
#include "foundation/config/settings.h"
#include "foundation/input/truck_force.h"
#include "foundation/system/clock.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/input_state.h"
#include "gfx2d/cockpit_utils.h"
#include "gfx2d/draw2d.h"
#include "frontend/front_end_loop.h"
#include "frontend/front_end_services.h"
#include "frontend/setup_screen.h"
#include "frontend/single_ui.h"
#include "multiplayer/multiplayer_game.h"
#include "multiplayer/multiplayer_pages.h"
#include "game_sound/object_sounds.h"
#include "multiplayer/net_race_services.h"
#include "net/net_game.h"
#include "race/career_menus.h"
#include "race/in_play.h"
#include "race/key_bindings.h"
#include "race/level_indicator.h"
#include "race/race.h"
#include "race/race_hooks.h"
#include "scene/scene_hooks.h"
#include "scene/truck_draw.h"
#include "sim/sim_hooks.h"
#include "render/legacy/legacy_renderer.h"
#include "render/screen.h"
#include "render/texture_cache.h"
#include "sim/vehicle.h"
#include "sound/samples.h"
#include "sound/sound.h"
#include "sound/sound_output.h"
#include "sound/sound_lock.h"
#include "sound/sound_log.h"
#include "ui/bit_font.h"
#include "ui/console.h"
#include "ui/fonts.h"
#include "ui/ui_services.h"
#include "scene/ai_life.h"
#include "world/ground.h"
#include "world/situation.h"
#include "world/water.h"
#include "world/weather.h"

namespace {

// ---------------------------------------------------------------- settings sections

void readViewRange(CIniFile& ini) {
  // Starts from the present range, so if the read leaves tiles alone the ground is just given its
  // own value back.
  int tiles = gGround->getVisibleTiles();
  ini.getInt("visibleTiles", tiles);
  gGround->setVisibleTiles(tiles);
}

// Saves what the ground reports now, not the number last read from the file.
void writeViewRange(CIniFile& ini) { ini.setInt("visibleTiles", gGround->getVisibleTiles()); }

// Weather counts only from 0 to 3 and time only as 0 or 1; with weather=7, say, setWeather is not
// called and the present weather stays. The two AI values are taken without a range check.
void readWorld(CIniFile& ini) {
  int weather = gWeather.type;
  ini.getInt("weather", weather);
  if (weather >= 0 && weather <= 3) gWeather.setWeather(weather);
  int timeOfDay = gWeather.timeOfDay;
  ini.getInt("time", timeOfDay);
  if (timeOfDay == 0 || timeOfDay == 1) gWeather.setTimeOfDay(timeOfDay);
  ini.getInt("newAI", newAI);
  // Must follow the newAI read: wildlife takes that value as its default, so a file with newAI=0
  // and no ailife key turns wildlife off too, while an ailife key decides for itself.
  int wildlife = newAI;
  ini.getInt("ailife", wildlife);
  gAILife.setEnabled(wildlife);
}

// Both AI keys are written, so in a saved file ailife has its own value and no longer follows a
// later edit of newAI.
void writeWorld(CIniFile& ini) {
  ini.setInt("weather", gWeather.type);
  ini.setInt("time", gWeather.timeOfDay);
  ini.setInt("newAI", newAI);
  ini.setInt("ailife", gAILife.isEnabled());
}

// Race settings and player profiles have only writers here, because startRaceObject reads both
// itself once gRace.init() has run.
void writeRaceSettings(CIniFile& ini) { gRace.writeRaceSettings(ini); }
// The settings reader stands in the [Sound] section of its INI, which may
// live in memory only: the sound system reads and writes its keys there.
void readSound(CIniFile& ini) { gSound.loadSettings(ini); }
void writeSound(CIniFile& ini) { gSound.saveSettings(ini); }
void readNetwork(CIniFile& ini) { gNetGame.readSettings(ini); }
void writeNetwork(CIniFile& ini) { gNetGame.writeSettings(ini); }
void writePlayers(CIniFile& ini) { gRace.writeProfiles(ini); }

// ---------------------------------------------------------------- cockpit gauges

int localDashSetting() { return gRace.localPlayerCount > 0 ? gRace.getMyDash(0) : 0; }

// The gauge line in the on-screen bitmap font, when it exists.
void printGaugeLine(const char* text, int x, int y, int colour) {
  if (gOSFont) gOSFont->printCentered(x, y, colour, kFontNoShadow, text);
}
// Gives 0 while the font does not exist, the same state in which printGaugeLine draws nothing.
int gaugeFontHeight() { return gOSFont ? gOSFont->getHeight() : 0; }

// Returns false with out untouched when there is no player vehicle. Speed is the z part of the
// velocity in the truck's own axes, so a sideways slide adds nothing to it.
bool playerTruckGauges(SGaugeReadings& out) {
  if (!gPlayerVehicle) return false;
  out.engineSpeed = gPlayerVehicle->eng.rpm;
  out.speed = gPlayerVehicle->simData->bvel.z;
  out.gearIndex = gPlayerVehicle->xm.gear;
  return true;
}

// ---------------------------------------------------------------- the UI's services

int playerConversionUnits(int player) { return gRace.getMyConversionUnits(player); }
void setPlayerTutorialsOn(int player, int value) { gRace.setMyNetworkTutorialsOn(player, value); }
void serveMenuSound() {
  soundThreadStep();
  pollStreams(1);
  gSound.resumeMenuBGM();
}

}  // namespace

// The race state, weather and water height are filled in every time. Without a truck the function
// stops after clearing truckPresent, and the remaining fields keep whatever the caller had in
// them, so truckPresent must be checked before they are used.
void readTruckForceInput(STruckForceInput& input) {
  input.liveRace = gLiveRaceFlag;
  input.raceMode = gRaceModeFlag;
  input.sceneRunning = gSceneRunningFlag;
  input.replayState = gReplayState;
  input.weather = gWeather.type;
  input.waterHeight = getWaterHeight();
  const CVehicle* truck = gPlayerVehicle;
  input.truckPresent = truck != nullptr;
  if (!truck) return;
  input.ffHold = truck->ffHold;
  input.position = truck->wPos;
  input.orientation = truck->orientation;
  // A truck can be present without simulation data; it then reports a default vector instead of
  // reading through a null pointer.
  input.bodyVelocity = truck->simData ? truck->simData->bvel : CVector();
  input.ffCrash = truck->ffCrash;
  input.ffGround = truck->ffGround;
  input.ffStackCancel = truck->ffStackCancel;
  for (int i = 0; i < 4; ++i) {
    const tireStruct& from = truck->wheel(i);
    STruckForceWheel& to = input.tire[i];
    to.on_gnd = from.on_gnd;
    to.terrainType = from.terrainType;
    to.grip = from.maxCF;
    to.ipos = from.ipos;
    to.radius = from.radius;
    to.htUnderSurf = from.htUnderSurf;
  }
}

void registerGameLibraryHooks() {
  registerSimHooks();
  registerSceneHooks();
  registerGameSoundHooks();
  registerRaceHooks();
  registerNetGameServices();
  setFrontEndShowsTruckHook(frontEndShowsShowroomTruck);
  // The career's series menu asks the single-player front end for its local players.
  SCareerMenuHooks career;
  career.setLocalPlayerCount = setLocalPlayerCount;
  career.beforeEvent = menuHookVoid;
  career.afterEvent = menuHook;
  setCareerMenuHooks(career);
  // The simulation dump reports the renderer settings' mip-map mask.
  setMipMapFlagReader(readMipMapFlag);
  // The console is looked up at each message, so the hook can be set before one exists; text
  // arriving until then is dropped. Passing it through "%s" keeps a percent sign in the text from
  // being read as a format.
  setSoundConsoleHook([](const char* text) {
    if (gConsole) gConsole->printf("%s", text);
  });
  // A new screen mode shows the race's loading indicator once.
  SUiServices ui = uiServices();
  // Changes one entry in a copy of the current services and sets the whole copy back, which keeps
  // the entries registered elsewhere.
  ui.showLevelIndicator = [] { gLevelIndicator.showOnce(); };
  setUiServices(ui);
}

void registerGameHooks() {
  // Has to come before the UI services below, which build on the set this call leaves behind.
  registerGameLibraryHooks();

  // These must be in place before gameMain, since openGameFiles calls readSettings early in
  // start-up.
  SSettingsHooks settings;
  settings.readViewRange = readViewRange;
  settings.writeViewRange = writeViewRange;
  settings.readWorld = readWorld;
  settings.writeWorld = writeWorld;
  settings.writeRaceSettings = writeRaceSettings;
  settings.readKeys = readKeyBindingSettings;
  settings.writeKeys = writeKeyBindingSettings;
  settings.readSound = readSound;
  settings.writeSound = writeSound;
  settings.readNetwork = readNetwork;
  settings.writeNetwork = writeNetwork;
  settings.writePlayers = writePlayers;
  setSettingsHooks(settings);

  SDisplayHooks display;
  display.repaint = videoRepaint;
  display.restore = videoRestore;
  display.minimize = videoMinimize;
  setDisplayHooks(display);
  setWaitFrameHook(presentScreen);

  // Starts from the current services, not an empty struct; an empty one would lose the
  // showLevelIndicator entry just registered by the library hooks.
  SUiServices ui = uiServices();
  ui.conversionUnits = playerConversionUnits;
  ui.setTutorialsOn = setPlayerTutorialsOn;
  ui.gameUi = gameUiHook;
  ui.serveMenuSound = serveMenuSound;
  setUiServices(ui);

  // The single-player front end's actions run the race; its Multiplayer
  // choice opens the multiplayer front end.
  SFrontEndRunner runner = raceFrontEndRunner();
  // Only this entry is replaced; the others stay as raceFrontEndRunner() supplied them.
  runner.multiplayerGame = multiplayerGame;
  setFrontEndRunner(runner);
  // The front end's empty entry point before a network race's results pages.
  setNetResultsPagesHook(menuHook);

  setTruckForceSource(readTruckForceInput);

  SCockpitHooks cockpit;
  cockpit.dashSetting = localDashSetting;
  cockpit.playerGauges = playerTruckGauges;
  cockpit.printCentered = printGaugeLine;
  cockpit.fontHeight = gaugeFontHeight;
  setCockpitHooks(cockpit);

  SLegacyRendererHooks legacy;
  // The lambda turns the flag into the int this hook returns, and reads it at each call, so the
  // renderer sees a race loop start or end.
  legacy.raceLoopActive = [] { return int(raceLoopActive); };
  legacy.frameTime = [] { return gFrameTime; };
  setLegacyRendererHooks(legacy);
  connectFixedScreen();
  // Raw textures without a palette of their own take the default palette
  // while an old situation loads its object textures.
  gSituationDefaultPalette = &gSituation.oldTextureMode;
}

// main calls this only after prepareProcess has succeeded, so a failure before that point does not
// run kill2d or releaseTimer through these hooks.
void registerFatalCleanup() { setFatalCleanupHooks(kill2d, releaseTimer); }
