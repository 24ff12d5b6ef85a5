// States 21 to 27: the race set-up of quick race and time attack, the
// track, weather and time-of-day lists, the pre-race menu and the vehicle
// class and vehicle lists; with the helpers their drawing uses (labels,
// weather, track picture).
#include <algorithm>
#include <cstring>
#include <new>

#include "foundation/config/message_table.h"
#include "foundation/config/settings.h"
#include "foundation/files/file_layer.h"
#include "foundation/input/control_records.h"
#include "foundation/system/random_number.h"
#include "foundation/system/text_format.h"
#include "frontend/front_end_state.h"
#include "frontend/garage_screens.h"
#include "frontend/mission_screens.h"
#include "frontend/race_setup.h"
#include "frontend/single_ui.h"
#include "frontend/state_table.h"
#include "gfx2d/image_file.h"
#include "race/ai_manager.h"
#include "race/category_names.h"
#include "race/mission.h"
#include "race/race.h"
#include "render/mini3d.h"
#include "sim/vehicle.h"
#include "world/situation.h"
#include "world/weather.h"

namespace {

// Fills the shared component list for the menus that lead to a race and acts on the row the player
// picks. The build functions read gCurrentState as the state being left, add their rows and select
// one; the choose functions turn the selected row into stored choices or a state change. The
// working choice sits in the chosen fields of the ui, while gGameMode decides which
// SRaceSetupChoice keeps it between visits. That choice must be pushed into gRace and gWeather
// before the labels, the course-file test or the track picture are used, since those read the
// current track and weather there.
constexpr int kCircuitTrack = 2;
constexpr int kRallyTrack = 3;
constexpr int kKingOfTheHillTrack = 4;
constexpr int kBombTagTrack = 5;
constexpr int kMissionTrack = 6;
constexpr int kTrackPictureSide = 256;
constexpr const char* kTrackPictureTexture = "track picture";  // the memory texture of a loaded picture

// An index outside the track list gives null, so callers test the pointer instead of repeating the
// range check.
const STrackInfo* setupTrack(int index) {
  return index >= 0 && index < gRace.trackCount ? &gRace.tracks[index] : nullptr;
}
// A bad index gives 0, which equals none of the track constants above, so it counts as neither
// rally nor mission.
int setupTrackType(int index) {
  const STrackInfo* track = setupTrack(index);
  return track ? track->raceType : 0;
}

// Null in modes without a memory, career among them; callers must test for it.
SRaceSetupChoice* setupMemory() {
  if (gGameMode == kModeQuickRace) return &gQuickRaceChoice;
  if (gGameMode == kModeTimeAttack) return &gTimeAttackChoice;
  if (gGameMode == kModeFreeRoam) return &gFreeRoamChoice;
  return nullptr;
}

// The index comes from pointer subtraction, so it holds only while the selected item points into
// ui.items. -1 means nothing is selected and matches no case in the choose functions.
int chosenItem(const CSinglePlayerUI& ui) {
  const CListItem* chosen = ui.selectedItem();
  return chosen ? int(chosen - ui.items) : -1;
}

// The standard list of these screens: shown, placed, left-aligned, main font.
void setupList(CSinglePlayerUI& ui, int placement, int alignment) {
  ui.list.showWith(placement, alignment);
  ui.list.font = ui.mainFont;
}

// Drops the fraction instead of rounding: a slider at 4.9 counts as 4.
int truncated(float value) { return int(value); }

// After every choice on the race set-up: the mode's memory takes the set-up.
void storeSetupMemory(CSinglePlayerUI& ui) {
  // A rally track leaves the kept lap count alone. In quick race the lap slider is not loaded for
  // such a track, so its position need not be the player's choice.
  const bool rally = setupTrackType(ui.chosenTrack) == kRallyTrack;
  SRaceSetupChoice* memory = nullptr;
  if (gGameMode == kModeQuickRace) {
    memory = &gQuickRaceChoice;
    gComputerDriverChoice = truncated(ui.driversSlider.value);
    if (!rally) gLapCountChoice = truncated(ui.lapsSlider.value);
  } else if (gGameMode == kModeTimeAttack) {
    memory = &gTimeAttackChoice;
    if (!rally) gTimeAttackLapCount = truncated(ui.lapsSlider.value);
  }
  // Other modes, free roam included, store nothing here; the list screens write the free-roam
  // memory through storeChosenForMode.
  if (!memory) return;
  memory->twoPlayer = ui.twoPlayerMode;
  // Continue draws random conditions into the chosen fields before this runs. Without the test the
  // drawn track would replace the player's own last choice, which should return when random race
  // is switched off.
  if (!ui.randomRace) {
    memory->track = ui.chosenTrack;
    memory->timeOfDay = ui.chosenTimeOfDay;
    memory->weather = ui.chosenWeather;
  }
  memory->randomRace = ui.randomRace;
}

}  // namespace

// ---------------------------------------------------------------- helpers

const char* trackLabel(const CSinglePlayerUI& ui) {
  if (ui.randomRace) return translateMessage("Random");
  // Reads the track set in gRace rather than ui.chosenTrack, so a new choice shows only after
  // setCurrentTrack.
  const STrackInfo* track = setupTrack(gRace.getCurrentTrack());
  return track ? track->displayName : "";
}

const char* weatherLabel(const CSinglePlayerUI& ui) {
  return ui.randomRace ? translateMessage("Random") : getWeatherName(unsigned(gWeather.type));
}

const char* timeOfDayLabel(const CSinglePlayerUI& ui) {
  return ui.randomRace ? translateMessage("Random") : getTimeOfDayName(unsigned(gWeather.timeOfDay));
}

namespace {
// Reads the light flag as the last weather or time change left it, so it must run after the
// setter. With no vehicle set up there is nothing to light.
void lightShowroomTruck() {
  if (gSituation.vehicleCount > 0) CSituation::vehicles[0].lightsMode = gWeather.lightFlag ? 2 : 0;
}
}  // namespace

void applyWeather(CSinglePlayerUI&, int weather) {
  // Clamped to the four weathers 0 to 3: -1 becomes 0 and 7 becomes 3.
  gWeather.setWeather(weather < 0 ? 0 : weather > 3 ? 3 : weather);
  lightShowroomTruck();
}

void applyTimeOfDay(CSinglePlayerUI&, int timeOfDay) {
  // Clamped to the two times of day, 0 and 1.
  gWeather.setTimeOfDay(timeOfDay < 0 ? 0 : timeOfDay > 1 ? 1 : timeOfDay);
  lightShowroomTruck();
}

void trackPictureName(const CSinglePlayerUI& ui, char* out, int outSize) {
  const STrackInfo* track = setupTrack(gRace.getCurrentTrack());
  // Tested before the track, so a random race gets its own picture even when no current track is
  // set.
  if (ui.randomRace) {
    copyText(out, size_t(outSize), "rndmtrk.tif");
  } else if (!track) {
    copyText(out, size_t(outSize), "notrack.raw");
    // Returns early because this name already ends in .raw and needs no fallback.
    return;
  } else if (track->raceType == kMissionTrack) {
    // A mission's picture is its location's: the title up to the first space.
    char title[kTrackDisplayNameSize];
    copyText(title, sizeof title, track->displayName);
    // A title "Mesa Run 2" gives "Mesa.tif", so all missions with the same first word share one
    // picture. A title without a space is used whole.
    if (char* space = std::strchr(title, ' ')) *space = 0;
    formatText(out, size_t(outSize), "%s.tif", title);
  } else {
    char key[kTrackFileNameSize];
    copyText(key, sizeof key, track->fileName);
    // Cuts at the last dot only: "a.b.c" becomes "a.b.tif".
    if (char* dot = std::strrchr(key, '.')) *dot = 0;
    formatText(out, size_t(outSize), "%s.tif", key);
  }
  // A missing or empty .tif switches the name to .raw. The new ending is written over the old one
  // from the dot on, so the room left is the buffer size less the dot's offset: 72 bytes with the
  // dot at 10 leave 62. Whether the .raw exists is not checked here; loadTrackPicture does that.
  if (getFileSize("art", out) <= 0) {
    if (char* dot = std::strrchr(out, '.')) copyText(dot, size_t(outSize) - size_t(dot - out), ".raw");
  }
}

void loadTrackPicture(CSinglePlayerUI& ui) {
  char name[kTrackDisplayNameSize + 8];  // a mission's location may be as long as a title
  trackPictureName(ui, name, sizeof name);
  CImageFile image;
  image.setFile("art", name);
  char error[256] = "";
  // The order matters: the file is loaded only when it has a size, and depth and dimensions mean
  // something only after a successful load. The copying below relies on one byte per pixel and
  // exactly 256 x 256.
  const bool loaded = getFileSize("art", name) > 0 && image.load(error, sizeof error) && image.depth == 8 &&
                      image.width == kTrackPictureSide && image.height == kTrackPictureSide;
  // The nothrow form gives null when memory runs out, which leads to the fallback picture instead
  // of an exception.
  uint8_t* pixels = loaded ? new (std::nothrow) uint8_t[kTrackPictureSide * kTrackPictureSide] : nullptr;
  uint8_t* palette = loaded ? new (std::nothrow) uint8_t[768] : nullptr;
  // Both blocks are needed. Rows are copied one by one because the image steps by its own pitch,
  // which may differ from 256.
  if (pixels && palette) {
    // The rows packed one after the other; the texture cache keeps both blocks.
    for (int y = 0; y < kTrackPictureSide; ++y)
      std::memcpy(pixels + y * kTrackPictureSide, image.pixels + size_t(y) * size_t(image.pitch), kTrackPictureSide);
    // Three bytes per colour, 768 in all: colour 10 fills bytes 30 to 32.
    for (int i = 0; i < 256; ++i)
      for (int c = 0; c < 3; ++c) palette[i * 3 + c] = image.palette[i][c];
    // A name of its own, so that a later "notrack.raw" is not taken for this picture.
    copyText(ui.trackPicture.name, sizeof ui.trackPicture.name, kTrackPictureTexture);
    CMini3D::updateTexture(ui.trackPicture, kTrackPictureSide, pixels, palette, nullptr);
  } else {
    // One block may exist while the other failed, so both are released; delete[] on null does
    // nothing.
    delete[] pixels;
    delete[] palette;
    CMini3D::cacheTextureAtFullSize(ui.trackPicture, "notrack.raw");
  }
  // Runs on both paths. The texture got copies of pixels and palette, so it does not depend on the
  // image.
  image.clear();
}

bool anyControlPressed(int player) {
  // A player without a control record counts as pressing nothing.
  if (player < 0 || player >= kControlRecordCount) return false;
  for (int32_t pressed : gControlRecords[player].currentButton)
    if (pressed) return true;
  return false;
}

int drawRandomRaceTrack() {
  // Only circuit and rally tracks can be drawn; a list without one draws nothing.
  bool any = false;
  for (int i = 0; i < gRace.trackCount && !any; ++i)
    any = gRace.tracks[i].raceType == kCircuitTrack || gRace.tracks[i].raceType == kRallyTrack;
  // Without this return the loop below would never end on a list that has no such track. It also
  // keeps the remainder from dividing by zero when the list is empty.
  if (!any) return -1;
  for (;;) {
    // Draws from the whole list and retries on unsuitable tracks, which gives each suitable one
    // the same chance: with 3 suitable tracks out of 10, each comes up a third of the time, after
    // 10/3 draws on average.
    const int index = randomNumber() % gRace.trackCount;
    const int type = gRace.tracks[index].raceType;
    if (type == kCircuitTrack || type == kRallyTrack) return index;
  }
}

bool openConditionList(CSinglePlayerUI& ui, int item) {
  const int list = item == kItemTrack ? 22 : item == kItemWeather ? 23 : item == kItemTimeOfDay ? 24 : -1;
  if (list < 0) return false;
  // During a random race the row opens nothing, yet true is still returned because the row was
  // recognised.
  if (!ui.randomRace) ui.changeState(list);
  return true;
}

void drawRandomRaceConditions(CSinglePlayerUI& ui) {
  const int drawn = drawRandomRaceTrack();
  // With nothing to draw, the track chosen before stays.
  if (drawn >= 0) ui.chosenTrack = drawn;
  ui.chosenTimeOfDay = randomNumber() % 2;
  // The time of day is drawn first because the weather depends on it. Time 1 forces weather 0;
  // time 0 allows 0 to 3, so each of those four pairs comes up about one time in eight.
  ui.chosenWeather = ui.chosenTimeOfDay != 0 ? 0 : randomNumber() % 4;
}

// ---------------------------------------------------------------- 21: race set-up

void buildRaceSetup(CSinglePlayerUI& ui) {
  const int from = gCurrentState;
  if (from == kStateMainMenu) gGameMode = kModeQuickRace;
  // Any mode but time attack uses the quick-race memory here.
  SRaceSetupChoice* memory = gGameMode == kModeTimeAttack ? &gTimeAttackChoice : &gQuickRaceChoice;
  const bool quick = gGameMode == kModeQuickRace;
  const bool timeAttack = gGameMode == kModeTimeAttack;

  // On the first visit the ui's values fill the memory; later the memory fills the ui.
  if (memory->firstVisit) {
    // Steps past mission tracks, wrapping at the end; one pass per track is enough to try them
    // all. With types 6, 6, 2 and track 0 chosen, two passes move to track 2 and the third makes
    // it current. Passes after a hit only set the same track again.
    for (int i = 0; i < gRace.trackCount; ++i) {
      if (setupTrackType(ui.chosenTrack) == kMissionTrack)
        ui.chosenTrack = ui.chosenTrack + 1 >= gRace.trackCount ? 0 : ui.chosenTrack + 1;
      else
        gRace.setCurrentTrack(ui.chosenTrack);
    }
    ui.twoPlayerMode = 0;
    ui.randomRace = 0;
    memory->weather = ui.chosenWeather;
    memory->track = ui.chosenTrack;
    memory->timeOfDay = ui.chosenTimeOfDay;
    memory->firstVisit = 0;
  } else if (quick) {
    ui.chosenWeather = memory->weather;
    ui.chosenTrack = memory->track;
    ui.chosenTimeOfDay = memory->timeOfDay;
    ui.randomRace = memory->randomRace;
    ui.twoPlayerMode = memory->twoPlayer;
    // Local players and computer drivers together make at most 8: one local player allows 7, two
    // allow 6. A count of 0 is treated as one player.
    ui.driversSlider.maximum = float(8 - std::max(1, gRace.localPlayerCount));
    ui.driversSlider.setValue(float(gComputerDriverChoice));
    if (setupTrackType(memory->track) != kRallyTrack) {
      ui.lapsSlider.maximum = 20.0f;
      ui.lapsSlider.setValue(float(gLapCountChoice));
    }
  } else if (timeAttack) {
    ui.chosenTrack = memory->track;
    ui.randomRace = memory->randomRace;
    ui.lapsSlider.setValue(float(gTimeAttackLapCount));
    gComputerDrivers = 0;
    ui.driversSlider.setValue(0.0f);
  }

  applyWeather(ui, ui.chosenWeather);
  applyTimeOfDay(ui, ui.chosenTimeOfDay);
  // Must come before the course-file test and loadTrackPicture below, which both read gRace's
  // current track.
  if (setupTrack(ui.chosenTrack)) gRace.setCurrentTrack(ui.chosenTrack);
  ui.localPlayer = 0;
  gUIBackdrop = kBackdropPicture;
  ui.cameraMode = 0;
  // Time attack has no weather or time rows and uses 0 for both; buildPreRaceMenu later passes
  // these to gWeather.
  if (timeAttack) {
    ui.chosenWeather = 0;
    ui.chosenTimeOfDay = 0;
  }

  setupList(ui, 4, 4);
  ui.list.rowSpacing = 2;
  ui.list.controlWidth = 128;
  CComponentList& list = ui.list;
  list.addItemFrom(ui.item(kItemContinue));
  if (quick) list.addItemFrom(ui.item(kItemRandomRace));
  list.addItemFrom(ui.item(kItemTrack));
  if (quick) {
    list.addItemFrom(ui.item(kItemWeather));
    list.addItemFrom(ui.item(kItemTimeOfDay));
    list.addItemFrom(ui.item(kItemLaps));
    const STrackInfo* track = gRace.currentTrackInfo();
    // Without course files for the track, computer drivers are not offered, and the count and
    // slider go to 0 so that no earlier number carries over.
    if (track && gAIManager.countCourseFiles(track->fileName) > 0) {
      list.addItemFrom(ui.item(kItemComputerDrivers));
    } else {
      gComputerDrivers = 0;
      ui.driversSlider.setValue(0.0f);
    }
  }
  if (timeAttack) list.addItemFrom(ui.item(kItemGhost));

  int row = 0;
  // Returns to the row whose list was just left, so the numbers must follow the order of adding
  // above. Quick race has Continue 0, Random Race 1, Track 2, Weather 3, Time of Day 4; time
  // attack has no Random Race row, which puts Track at 1.
  if (from == 22) row = timeAttack ? 1 : 2;
  else if (from == 23) row = 3;
  else if (from == 24) row = 4;
  list.setSelection(row);

  ui.item(kItemLaps).setControl(&ui.lapsSlider);
  ui.item(kItemComputerDrivers).setControl(&ui.driversSlider);
  loadTrackPicture(ui);
}

void chooseRaceSetup(CSinglePlayerUI& ui) {
  switch (chosenItem(ui)) {
    case kItemContinue:
      // The draw happens at Continue, so each one gives new conditions. It must precede the state
      // change, because the pre-race menu applies the chosen values.
      if (ui.randomRace) {
        drawRandomRaceConditions(ui);
      }
      ui.changeState(25);
      break;
    case kItemRandomRace: {
      const bool rally = setupTrackType(gQuickRaceChoice.track) == kRallyTrack;
      // Keeps the slider's lap count before random race is switched on, except on a rally track,
      // where the slider may not hold a lap choice.
      if (!ui.randomRace && !rally) gLapCountChoice = truncated(ui.lapsSlider.value);
      ui.randomRace = !ui.randomRace;
      // A random race may land on a circuit, so switching it on loads the kept lap count even when
      // the remembered track is a rally.
      if (ui.randomRace || !rally) {
        ui.lapsSlider.maximum = 20.0f;
        ui.lapsSlider.setValue(float(gLapCountChoice));
      }
      break;
    }
    case kItemGhost: gGhostEnabled = !gGhostEnabled; break;
    default: openConditionList(ui, chosenItem(ui)); break;
  }
  storeSetupMemory(ui);
}

// ---------------------------------------------------------------- 22 to 24: track, weather, time of day

namespace {

// A free-roam mission track is listed once its location's missions are all
// done: its title minus the last character is the location, that character
// its order; it is listed only when every mission whose track lies in the
// location is completed and none of them is on a track of a higher order.
// A title's last character read as a number: a digit's value, 0 for anything else.
int locationOrder(char last) { return last >= '0' && last <= '9' ? last - '0' : 0; }

bool freeRoamMissionListed(int index) {
  const STrackInfo& track = gRace.tracks[index];
  const size_t length = std::strlen(track.displayName);
  // An empty title has no last character, and length - 1 would wrap round to a huge number.
  if (length < 1) return false;
  const int order = locationOrder(track.displayName[length - 1]);
  for (int m = 0; m < gMissionManager.missionCount && m < kMaxMissionCount; ++m) {
    const int missionTrack = gMissionManager.missions[m].track;
    // Missions without a valid track belong to no location and do not hold the track back.
    if (missionTrack < 0 || missionTrack >= gRace.trackCount) continue;
    const char* title = gRace.tracks[missionTrack].displayName;
    const size_t titleLength = std::strlen(title);
    // The same location means equal length and equal text up to the last character: "Mesa1"
    // matches "Mesa3" but not "Mesa10".
    if (titleLength != length || std::strncmp(title, track.displayName, length - 1) != 0) continue;
    const int missionOrder = locationOrder(title[titleLength - 1]);
    // With missions on Mesa1, Mesa2 and Mesa3 all completed, only Mesa3 is listed; the other two
    // fail on the higher order. One uncompleted mission hides all three.
    if (!gRace.getMyMissionCompleted(0, m) || missionOrder > order) return false;
  }
  // Also reached when no mission lies in the location, so such a track is listed.
  return true;
}

}  // namespace

void buildTrackList(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropPicture;
  setupList(ui, 1, 4);
  ui.list.setSelection(0);
  for (int i = 0; i < gRace.trackCount; ++i) {
    const STrackInfo& track = gRace.tracks[i];
    if (track.raceType == kKingOfTheHillTrack || track.raceType == kBombTagTrack) continue;
    if (track.raceType != kMissionTrack) {
      ui.list.addPlainItem(track.displayName, track.fileName);
    } else if (gGameMode == kModeFreeRoam && freeRoamMissionListed(i)) {
      // Listed under its location, as the mission screens show it.
      char title[kTrackDisplayNameSize];
      missionTrackLocation(track.displayName, title, sizeof title);
      // The file name goes along as the row's data: the shown title is only the location, and
      // sorting moves rows, so the choice is found again by file name.
      ui.list.addPlainItem(title, track.fileName);
    }
  }
  // Sorted before the current track is looked up, because sorting changes row numbers.
  ui.list.sortByTitle();
  if (const STrackInfo* current = gRace.currentTrackInfo())
    for (int r = 0; r < ui.list.getRowCount(); ++r)
      if (std::strcmp(ui.list.getItemData(r), current->fileName) == 0) ui.list.setSelection(r);
}

namespace {
// The memory must be written before the state change: buildRaceSetup reloads the chosen fields
// from it and would otherwise bring back the old choice.
void storeChosenForMode(CSinglePlayerUI& ui) {
  if (SRaceSetupChoice* memory = setupMemory()) {
    memory->track = ui.chosenTrack;
    memory->weather = ui.chosenWeather;
    memory->timeOfDay = ui.chosenTimeOfDay;
  }
  ui.changeState(gGameMode == kModeFreeRoam ? 190 : 21);
}
}  // namespace

void chooseTrackList(CSinglePlayerUI& ui) {
  const char* key = ui.list.getSelectedData();
  // The first track with the row's file name wins, ignoring case; without a match the earlier
  // choice stays.
  for (int i = 0; i < gRace.trackCount; ++i)
    if (sameTextNoCase(key, gRace.tracks[i].fileName)) {
      ui.chosenTrack = i;
      break;
    }
  storeChosenForMode(ui);
}

void buildWeatherList(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropPicture;
  setupList(ui, 1, 1);
  // The row number is the weather number, which chooseWeatherList stores directly, so this list
  // must not be sorted or given extra rows.
  for (unsigned w = 0; w < 4; ++w) ui.list.addPlainItem(getWeatherName(w), "");
  ui.list.setSelection(gWeather.type);
}

void chooseWeatherList(CSinglePlayerUI& ui) {
  const int row = ui.list.getSelection();
  // With no valid row the earlier weather stays, but the screen is still left.
  if (row >= 0 && row <= 3) ui.chosenWeather = row;
  storeChosenForMode(ui);
}

void buildTimeOfDayList(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropPicture;
  setupList(ui, 1, 1);
  for (unsigned t = 0; t < 2; ++t) ui.list.addPlainItem(getTimeOfDayName(t), "");
  // Row 1 is dusk and row 0 the other time; chooseTimeOfDayList stores the row number as it is.
  ui.list.setSelection(gWeather.timeOfDay == kTimeDusk ? 1 : 0);
}

void chooseTimeOfDayList(CSinglePlayerUI& ui) {
  const int row = ui.list.getSelection();
  if (row >= 0 && row <= 1) ui.chosenTimeOfDay = row;
  storeChosenForMode(ui);
}

// ---------------------------------------------------------------- 25: pre-race menu

namespace {

bool currentTruckHasColours(const CSinglePlayerUI& ui) {
  const int truck = gRace.getMyTruck(ui.localPlayer);
  // One colour leaves nothing to choose, so at least two are needed. A bad truck index gives false
  // before the truck array is read.
  return truck >= 0 && truck < gRace.truckCount && gRace.trucks[truck].colourCount >= 2;
}

}  // namespace

void buildPreRaceMenu(CSinglePlayerUI& ui) {
  const bool career = gGameMode == kModeCareer;
  const int from = gCurrentState;
  gUIBackdrop = career ? kBackdropCamera : kBackdropPicture;
  ui.columnText.visible = 1;
  setupList(ui, 4, 4);
  ui.list.rowSpacing = 2;
  ui.resultsShown = 0;

  CListItem& go = ui.item(kItemGoRace);
  if (gGameMode == kModeTimeAttack) go.setTitle(translateMessage("Race Hot Lap"));
  else if (gGameMode == kModeFreeRoam) go.setTitle(translateMessage("Roam Terrain"));
  else if (career && gCareerContext == 2) go.setTitle(translateMessage("Race Qualifier"));
  else if (career && gCareerContext == 3) go.setTitle(translateMessage("Start Mission"));
  else if (!career || gCareerContext == 0) go.setTitle(translateMessage("Go Race"));

  const int truckType = gRace.getMyTruckType(ui.localPlayer);
  const bool colourRow = truckType != 1 && currentTruckHasColours(ui);
  ui.list.addItemFrom(go);
  if (!career) ui.list.addItemFrom(ui.item(kItemVehicleSelection));
  if (colourRow) ui.list.addItemFrom(ui.item(kItemColorSelection));
  ui.list.addItemFrom(ui.item(kItemVehicleSettings));
  if (career && gCareerContext == 0) ui.list.addItemFrom(ui.item(kItemChangeVehicle));

  int row = 0;
  // The numbers follow the order of adding above. Outside career, Go Race is 0, vehicle selection
  // 1, colour 2, and settings 3, or 2 without a colour row. The career numbers count no colour
  // row: settings 1, change vehicle 2.
  if (from == 26 || from == 27 || from == 52) row = career ? 2 : 1;
  else if (from == 30) row = 2;
  else if (from == 32) row = career ? 1 : colourRow ? 3 : 2;
  ui.list.setSelection(row);

  // The truck in the colour the profile keeps for it, as it will race.
  const int profileColour = std::max(0, gRace.getMyVehicleColor(ui.localPlayer));
  if (from == 25 || from == 21 || from == 180 || from == 26) {
    if (truckType == 1 || truckType == 2) showCurrentTruck(ui);
    else showTruck(ui, gRace.getMyTruck(ui.localPlayer), profileColour);
  } else if (from == 27) {
    showTruck(ui, gRace.getMyTruck(ui.localPlayer), profileColour);
  } else if (from == 30 && ui.pendingColor != ui.shownColor) {
    const int model = gRace.getMyTruck(ui.localPlayer);
    if (!career && model >= 0 && model < gRace.truckCount && ui.pendingColor >= 0 &&
        ui.pendingColor < gRace.trucks[model].colourCount && ui.pendingColor < kMaxTruckColors) {
      gRace.setMyVehicleColor(ui.localPlayer, ui.pendingColor);
      showCurrentTruck(ui);
    } else if (career) {
      showTruck(ui, gShownTruck, ui.pendingColor);
      restShowroomTruck(ui);
    }
  }

  // This is where the track and conditions drawn for a random race reach gRace and gWeather.
  if (setupTrack(ui.chosenTrack)) gRace.setCurrentTrack(ui.chosenTrack);
  applyWeather(ui, ui.chosenWeather);
  applyTimeOfDay(ui, ui.chosenTimeOfDay);
  const int p = ui.localPlayer;
  // The sliders take the local player's stored settings as fractions, so positions left from
  // earlier do not carry over.
  ui.springsSlider.setFraction(gRace.getMySprings(p));
  ui.axleRatioSlider.setFraction(gRace.getMyTransferGear(p));
  ui.brakeBalanceSlider.setFraction(gRace.getMyBrakeBalance(p));
  ui.torqueSplitSlider.setFraction(gRace.getMyTorqueSplit(p));
  ui.handlingSlider.setFraction(gRace.getMyHandling(p));
  ui.setTextWhite();
}

void choosePreRaceMenu(CSinglePlayerUI& ui) {
  switch (chosenItem(ui)) {
    case kItemGoRace:
      if (gGameMode == kModeQuickRace) ui.changeState(189);
      else if (gGameMode == kModeTimeAttack) ui.changeState(176);
      else if (gGameMode == kModeCareer) ui.changeState(51);
      else if (gGameMode == kModeFreeRoam) ui.changeState(191);
      break;
    case kItemVehicleSelection: ui.changeState(26); break;
    case kItemVehicleSettings: ui.changeState(32); break;
    case kItemColorSelection: ui.changeState(30); break;
    case kItemChangeVehicle: ui.changeState(52); break;
    default: break;
  }
}

// ---------------------------------------------------------------- 26, 27: vehicle class and vehicle

namespace {
// Optional rows shift the ones after them, so a row is found by the item it came from. An item
// that is not listed gives row 0.
int rowOfItem(const CSinglePlayerUI& ui, int item) {
  for (int r = 0; r < ui.list.getRowCount(); ++r)
    if (ui.list.rows[r].source == &ui.items[item]) return r;
  return 0;
}
bool anyCustomTruck() {
  for (int i = 0; i < gRace.truckCount; ++i)
    if (gRace.trucks[i].custom) return true;
  return false;
}
}  // namespace

void buildVehicleClassList(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropPicture;
  setupList(ui, 4, 4);
  CComponentList& list = ui.list;
  list.addItemFrom(ui.item(kItemClass1Vehicle));
  list.addItemFrom(ui.item(kItemClass2Vehicle));
  list.addItemFrom(ui.item(kItemClass3Vehicle));
  // Listed only when the player has such a truck; this moves the profile row from 3 to 4, which is
  // why rowOfItem is used below.
  if (gRace.getMyTruckCount(ui.localPlayer, 1) > 0) list.addItemFrom(ui.item(kItemCareerVehicle));
  list.addItemFrom(ui.item(kItemLoadFirstProfile));
  if (anyCustomTruck()) list.addItemFrom(ui.item(kItemCustomVehicle));
  list.setArea(1, ui.leftMargin, 256, 640 - ui.leftMargin, 399);

  const int type = gRace.getMyTruckType(ui.localPlayer);
  int row = 0;
  if (type == 1) {
    row = rowOfItem(ui, kItemCareerVehicle);
  } else if (type == 2) {
    row = rowOfItem(ui, kItemCustomVehicle);
  } else {
    // 0 means that no stock class is chosen, as chooseVehicleClassList leaves it for career and
    // custom trucks. It becomes 1, since classes 1 to 3 stand on rows 0 to 2.
    if (gTruckClassChoice == 0) gTruckClassChoice = 1;
    row = gTruckClassChoice - 1;
  }
  // Coming back from state 157 overrides the row found from the truck type.
  if (gCurrentState == 157) row = rowOfItem(ui, kItemLoadFirstProfile);
  list.setSelection(row);
}

void chooseVehicleClassList(CSinglePlayerUI& ui) {
  const int item = chosenItem(ui);
  if (item >= kItemClass1Vehicle && item <= kItemClass3Vehicle) {
    gRace.setMyTruckType(ui.localPlayer, 0);
    // Relies on the three class items having consecutive numbers: the third gives 2 + 1 = 3.
    gTruckClassChoice = item - kItemClass1Vehicle + 1;
  } else if (item == kItemCareerVehicle) {
    gRace.setMyTruckType(ui.localPlayer, 1);
    gTruckClassChoice = 0;
  } else if (item == kItemCustomVehicle) {
    gRace.setMyTruckType(ui.localPlayer, 2);
    gTruckClassChoice = 0;
  } else if (item == kItemLoadFirstProfile) {
    ui.changeState(157);
    // Leaves truck type and class as they were, since no vehicle has been picked yet.
    return;
  } else {
    return;
  }
  ui.changeState(27);
}

namespace {
// A row of the make and the model: a custom truck's model is "Custom" (its
// own name is what the truck list shows elsewhere).
void addTruckRow(CSinglePlayerUI& ui, const STruckInfo& truck) {
  char title[kListItemTitleSize];
  formatText(title, sizeof title, "%s %s", truckMakeDisplayName(truck.make), truck.custom ? "Custom" : truck.name);
  // Custom trucks of one make share the same title, so the file name is what tells the rows apart.
  ui.list.addPlainItem(title, truck.fileName);
}
}  // namespace

void buildVehicleList(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropPicture;
  ui.infoBox.visible = 1;
  ui.infoBox.reset();
  ui.describedTruck = -1;
  ui.columnText.visible = 1;
  setupList(ui, 4, 4);
  ui.list.setVisibleRows(7);
  ui.list.rowSpacing = 2;
  const int p = ui.localPlayer;
  const int type = gRace.getMyTruckType(p);
  // Type 0 lists the stock trucks of the chosen class, sorted by title; the two other kinds keep
  // the order they are found in.
  if (type == 0) {
    for (int i = 0; i < gRace.truckCount; ++i)
      if (gRace.trucks[i].quickClass == gTruckClassChoice && !gRace.trucks[i].custom) addTruckRow(ui, gRace.trucks[i]);
    ui.list.sortByTitle();
  } else if (type == 1) {
    const int count = gRace.getMyTruckCount(p, 1);
    for (int n = 0; n < count; ++n) {
      const int index = gRace.getMyTruck(p, n, 1);
      // A slot with a bad truck index gets no row, so row numbers can differ from slot numbers.
      // chooseVehicleList therefore finds the slot by file name.
      if (index >= 0 && index < gRace.truckCount) addTruckRow(ui, gRace.trucks[index]);
    }
    refreshOwnedTrucks(ui);
  } else {
    for (int i = 0; i < gRace.truckCount; ++i)
      if (gRace.trucks[i].custom) addTruckRow(ui, gRace.trucks[i]);
  }

  // The current stock truck while a class is chosen, else the current
  // career truck; none when that kind has no truck there.
  const int kind = gTruckClassChoice != 0 ? 0 : 1;
  const int slot = gRace.getMyCurrentTruck(p, kind);
  // A slot outside the player's trucks of that kind gives -1, and the selection stays on row 0.
  const int current = slot >= 0 && slot < gRace.getMyTruckCount(p, kind) ? gRace.getMyTruck(p, slot, kind) : -1;
  int row = 0;
  if (current >= 0 && current < gRace.truckCount)
    for (int r = 0; r < ui.list.getRowCount(); ++r)
      if (std::strcmp(ui.list.getItemData(r), gRace.trucks[current].fileName) == 0) row = r;
  ui.list.setSelection(row);
  const int driven = gRace.getMyTruckCount(p, 3) > 0 ? gRace.getMyTruck(p) : -1;
  // The showroom truck is set up again only when it is not the one already shown.
  if (driven != gShownTruck) showCurrentTruck(ui);
}

void chooseVehicleList(CSinglePlayerUI& ui) {
  const int row = ui.list.getSelection();
  // An empty list, a missing selection or a disabled row leaves the player on this screen.
  if (row < 0 || row >= ui.list.getRowCount() || !ui.list.rows[row].isEnabled()) return;
  const char* key = ui.list.getSelectedData();
  const int p = ui.localPlayer;
  const int type = gRace.getMyTruckType(p);
  if (type == 1) {
    const int count = gRace.getMyTruckCount(p, 1);
    for (int n = 0; n < count; ++n) {
      const int index = gRace.getMyTruck(p, n, 1);
      if (index >= 0 && index < gRace.truckCount && std::strcmp(gRace.trucks[index].fileName, key) == 0) {
        // Takes the slot among the player's own trucks, whereas setMyTruck below takes an index
        // into the full truck list.
        gRace.setMyCurrentTruck(p, n);
        break;
      }
    }
  } else {
    for (int i = 0; i < gRace.truckCount; ++i) {
      // Custom trucks must also carry the custom flag, so a stock truck with the same file name is
      // not taken, and case is ignored; stock trucks need an exact match.
      const bool same = type == 2 ? gRace.trucks[i].custom && sameTextNoCase(gRace.trucks[i].fileName, key)
                                  : std::strcmp(gRace.trucks[i].fileName, key) == 0;
      if (same) {
        gRace.setMyTruck(p, i);
        break;
      }
    }
  }
  // Also reached when no truck matched; the player's truck is then unchanged.
  ui.changeState(25);
}
