// The setup list that runs before the front end, its steps, the hand-over
// to a front end, the custom-track picker and the debug pickers.
#include "frontend/setup_screen.h"

#include <algorithm>
#include <cstring>

#include "foundation/config/ini_file.h"
#include "foundation/config/language.h"
#include "foundation/config/message_table.h"
#include "foundation/config/settings.h"
#include "foundation/files/pod_file.h"
#include "foundation/io/streams.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "frontend/front_end_loop.h"
#include "frontend/front_end_state.h"
#include "frontend/game_menu.h"
#include "net/net_game.h"
#include "race/level_indicator.h"  // kMenuModule
#include "race/race.h"
#include "render/driver_binding.h"
#include "render/mini3d.h"
#include "render/screen.h"
#include "ui/editor_tools.h"
#include "ui/fonts.h"
#include "ui/language_dialog.h"
#include "ui/pick_list.h"
#include "ui/str_list.h"

namespace {

// Drives everything between program start and a front end. The rows are handled by number in two
// places: setupRowText words a row and applySetupChoice carries it out, changing the global
// settings directly, while runSetupList redraws until a result other than 0 comes back.
// prepareSetupList has to run before that loop and applySetupRun after a Run result. Cards come
// from the bound driver through the gSetupCard arrays, so a change of driver must refill them.
// runGameMenu strings these steps together and then sets the video mode.
constexpr const char* kRenderIni = ".\\system\\render.ini";
constexpr const char* kCustomTrackFolder = "customtracks";
constexpr const char* kCustomTrackList = "tracklist.txt";
constexpr int kTrackListLineSize = 257;  // lines up to 256 characters
constexpr int kSetupCardSlots = 64;

// Indexed by the renderer choice 0..3, as is kRendererLabels below; both tables must keep the same
// order.
const char* const kRendererDrivers[4] = {"none", "fwrgl.dll", "fwrdx8.dll", "fwrdx8tl.dll"};
const char* const kRendererLabels[4] = {"Software", "OpenGL (Faster)", "Direct3D8 (Slower)",
                                        "Direct3D8 Hardware TnL (Faster)"};

// Only entries below this count are valid; clearCardList resets the count alone and leaves old
// entries in the arrays.
int32_t gSetupCardCount = 0;
// The four buffers the driver fills for each card: name, description and
// the vendor and device ids. The screen shows the names.
const char* gSetupCardNames[kSetupCardSlots] = {};
const char* gSetupCardDescriptions[kSetupCardSlots] = {};
int32_t gSetupCardVendorIds[kSetupCardSlots] = {};
int32_t gSetupCardDeviceIds[kSetupCardSlots] = {};

// The choice last made on the setup list: the next pass starts on it.
int gSetupLastChoice = kSetupRunRow;

// Start modes 1 and 2 make runGameMenu skip the setup list and the movie and go to the multiplayer
// front end.
bool networkRole() { return gNetGame.startMode == 1 || gNetGame.startMode == 2; }

// Shuts the bound driver down, takes card 0 and binds the driver of the
// renderer setting again; the card list follows.
void rebindRenderer() {
  // The old driver must be shut down before another is bound, and currentBoard is reset because it
  // indexes the old driver's cards.
  APIkill();
  currentBoard = 0;
  initRenderDriver(nullptr);
  // Read after the bind, so if binding turned the setting off the card list ends up empty.
  if (useDirect3D)
    rebuildCardList();
  else
    clearCardList();
}

// Leaves the setup without running: the menu font back, the custom tracks
// registered, the driver's mode left.
void leaveSetup() {
  gEdFont = gOSFont;
  // Needed on this way out too, since the player may have changed the custom tracks before
  // cancelling.
  gRace.loadTrackList();
  CMini3D::disableAcceleration();
}

}  // namespace

// ---------------------------------------------------------------- settings

int getRendererChoice() {
  // 0 stands both for the setting being off and for a driver path that is not recognised;
  // prepareSetupList turns it into 1 for display.
  if (!useDirect3D) return 0;
  const char* file = knownDriverFile(rendererDLLPath);
  if (!file) return 0;
  if (std::strcmp(file, "fwrgl.so") == 0) return 1;
  if (std::strcmp(file, "fwrdx8.so") == 0) return 2;
  if (std::strcmp(file, "fwrdx8tl.so") == 0) return 3;
  return 0;
}

int readMipMapFlag() {
  static CIniFile reader(kRenderIni, "Textures");
  // The result of getInt is ignored, so this starting value is what the caller gets when the key
  // is absent.
  int value = 0;
  reader.getInt("mipMapFlag", value);
  return value;
}

void writeMipMapFlag(int value) {
  static CIniFile writer(kRenderIni, "Textures");
  writer.setInt("mipMapFlag", value);
}

// A choice outside 0..3 falls back to entry 0, so 7 gives "none" here and "Software" from
// rendererLabel.
const char* rendererDriverName(int choice) { return kRendererDrivers[choice >= 0 && choice < 4 ? choice : 0]; }
const char* rendererLabel(int choice) { return kRendererLabels[choice >= 0 && choice < 4 ? choice : 0]; }

void rebuildCardList() {
  gSetupCardCount = 0;
  // Cleared before the driver is asked, so an entry it leaves unfilled stays null and setupRowText
  // can show "None Detected" for it.
  std::fill(std::begin(gSetupCardNames), std::end(gSetupCardNames), nullptr);
  std::fill(std::begin(gSetupCardDescriptions), std::end(gSetupCardDescriptions), nullptr);
  std::fill(std::begin(gSetupCardVendorIds), std::end(gSetupCardVendorIds), 0);
  std::fill(std::begin(gSetupCardDeviceIds), std::end(gSetupCardDeviceIds), 0);
  int32_t count = 0;
  if (!APIbuildCardList(&count, gSetupCardNames, gSetupCardDescriptions, gSetupCardVendorIds, gSetupCardDeviceIds))
    count = 0;
  // Holds the count within the arrays: -1 becomes 0 and 70 becomes 64.
  gSetupCardCount = count < 0 ? 0 : count > kSetupCardSlots ? kSetupCardSlots : count;
}

void clearCardList() { gSetupCardCount = 0; }

int setupCardCount() { return gSetupCardCount; }

// ---------------------------------------------------------------- the setup list

void nextResolution(int height, int& width, int& nextHeight) {
  // Each row is a current height followed by the width and height to go to. From 640x480 the row
  // for 480 gives 800x600.
  static const int kSteps[][3] = {{240, 400, 300},  {300, 512, 384},   {384, 640, 480},
                                  {480, 800, 600},  {600, 1024, 768},  {768, 1152, 864},
                                  {864, 1280, 960}, {960, 1600, 1200}, {1200, 1920, 1440}};
  for (const auto& step : kSteps) {
    if (step[0] != height) continue;
    width = step[1];
    nextHeight = step[2];
    return;
  }
  // Reached from 1440 and from a height not in the table, such as 720. In the setup list 320x240
  // does not last: runSetupList raises it to 640x480 on the next pass.
  width = 320;
  nextHeight = 240;
}

// Row numbers here must match the cases of applySetupChoice, because the list hands back the row
// index as the choice.
void setupRowText(int row, int rendererChoice, char* out, int outSize) {
  const size_t size = size_t(outSize);
  switch (row) {
    case 0: {
      // The whole format is the key for translation, so each speed grade has its own string with
      // two integers: 480 is Fastest, 600 and 768 are Slower, 864 and up are Slowest.
      const char* format = gamePIXY <= 480   ? "Resolution\t%dx%d (Fastest)"
                           : gamePIXY <= 768 ? "Resolution\t%dx%d (Slower)"
                                             : "Resolution\t%dx%d (Slowest)";
      formatText(out, size, translateFormat(format), gamePIXX, gamePIXY);
      break;
    }
    case 1:
      formatText(out, size, translateFormat("Color Depth\t%s"),
                 translateMessage(gameBPP == 32 ? "32 (Slower)" : "16 (Faster)"));
      break;
    case 2:
      formatText(out, size, translateFormat("Renderer\t%s"), rendererLabel(rendererChoice));
      break;
    case 3: {
      // An index beyond the list shows card 0 without changing currentBoard.
      const int board = currentBoard >= 0 && currentBoard < gSetupCardCount ? currentBoard : 0;
      const char* card = gSetupCardCount > 0 && gSetupCardNames[board] ? gSetupCardNames[board] : "None Detected";
      formatText(out, size, translateFormat("3D Card\t%s"), card);
      break;
    }
    case 4:
      formatText(out, size, translateFormat("Texture Detail\t%s"),
                 translateMessage(useAGPFlag ? "High (Slower)" : "Normal (Faster)"));
      break;
    case 5:
      copyText(out, size, translateMessage("Restore Defaults"));
      break;
    case 6:
      formatText(out, size, translateFormat("Language\t%s"), languageName(languageIndex(gLanguage)));
      break;
    case 7:
      copyText(out, size, translateMessage("Custom Tracks"));
      break;
    case 8:
      copyText(out, size, translateMessage("Run dunecrest"));
      break;
    default:
      copyText(out, size, "");
      break;
  }
}

int applySetupChoice(int choice, int& rendererChoice) {
  switch (choice) {
    case 0:
      // The height goes in by value and comes back by reference, so overwriting gamePIXY inside
      // the call does not disturb the table search.
      nextResolution(gamePIXY, gamePIXX, gamePIXY);
      break;
    case 1:
      gameBPP = gameBPP == 32 ? 16 : 32;
      break;
    case 2:
      // Steps 1, 2, 3 and back to 1; software (0) cannot be chosen here, and a 0 coming in moves
      // to 1.
      rendererChoice = rendererChoice >= 3 || rendererChoice < 1 ? 1 : rendererChoice + 1;
      // Set for OpenGL as well as for Direct3D. The flag and the driver path must both be in place
      // before rebindRenderer, which binds from the settings.
      useDirect3D = 1;
      copyText(rendererDLLPath, sizeof rendererDLLPath, rendererDriverName(rendererChoice));
      rebindRenderer();
      break;
    case 3:
      // Wraps after the last card: with two cards 0 goes to 1 and 1 back to 0. With no cards it
      // stays 0.
      currentBoard = gSetupCardCount > 0 && currentBoard + 1 < gSetupCardCount ? currentBoard + 1 : 0;
      break;
    case 4:
      // High detail is stored as 2, not 1; any nonzero value switches back to 0.
      useAGPFlag = useAGPFlag ? 0 : 2;
      break;
    case 5:
      gamePIXX = 640;
      gamePIXY = 480;
      gameBPP = 16;
      useAGPFlag = 0;
      bigVisFlag = 1;
      gBigGroundVis = 80.0f;
      gBigObjectVis = 32.0f;
      airShadowFlag = truckReflectionFlag = smokeEffectFlag = truckDetailFlag = 1;
      lensFlareFlag = groundShadowFlag = tireTrackFlag = 1;
      useDirect3D = 1;
      // Default driver is choice 2, Direct3D8, whatever was bound before; the rebind below also
      // returns to card 0.
      copyText(rendererDLLPath, sizeof rendererDLLPath, rendererDriverName(2));
      rebindRenderer();
      rendererChoice = 2;
      // Binding may have cleared the flag set above; the default depth of 16 then gives way to 32.
      if (!useDirect3D) {
        clearCardList();
        gameBPP = 32;
      }
      break;
    case 6:
      // A change of language ends the setup instead of redrawing it, so runGameMenu returns
      // without starting a front end.
      if (selectLanguage(gLanguage, sizeof gLanguage)) return -1;
      break;
    case 7:
      pickCustomTracks();
      break;
    case kSetupRunRow:
      return 1;
    default:
      // A negative choice is a cancelled list; a number above the Run row just shows the list
      // again.
      if (choice < 0) return -1;
      break;
  }
  return 0;
}

void applySetupRun(int rendererChoice) {
  APIselectCard(currentBoard);
  // Only choice 2 writes 0; choices 1 and 3 both write 65535.
  writeMipMapFlag(rendererChoice == 2 ? 0 : 65535);
  gExtraShadowLevelsFlag = 0;
  if (rendererChoice == 3) {
    gHardwareTnLFlag = 1;
  } else {
    gHardwareTnLFlag = 0;
    // Without hardware transform and lighting the reflection level is capped, so 3 becomes 2 while
    // 0 to 2 stay as they are.
    if (truckReflectionFlag > 2) truckReflectionFlag = 2;
  }
  gEdFont = gOSFont;
}

namespace {

// Shows the setup list until Run (1) or a way out (-1).
int runSetupList(int& rendererChoice) {
  // The list is built anew on each pass, because one choice can change several rows: a new
  // renderer also changes the card row.
  for (;;) {
    clearScreen();
    // Checked on each pass, since the Resolution row can step down to 320x240 after 1440.
    if (gamePIXY < 480) {
      gamePIXX = 640;
      gamePIXY = 480;
    }
    CPickList list;
    char row[256];
    for (int i = 0; i <= kSetupRunRow; ++i) {
      setupRowText(i, rendererChoice, row, sizeof row);
      list.add(row);
    }
    const int choice = list.pick(translateMessage("dunecrest Setup Options"), gSetupLastChoice, 0);
    // A cancel is not remembered, so the stored row stays a valid starting row for the next pass.
    if (choice >= 0) gSetupLastChoice = choice;
    const int result = applySetupChoice(choice, rendererChoice);
    if (result != 0) return result;
  }
}

int prepareSetupList() {
  gEdFont = gOSFont;  // the setup font role: the same on-screen font as the menus
  int choice = getRendererChoice();
  // The list does not offer software, so it opens showing OpenGL. Only the displayed choice
  // changes; useDirect3D and the driver path keep their values until a row or Run acts on them.
  if (choice == 0) choice = 1;
  gSetupLastChoice = kSetupRunRow;
  if (useDirect3D == 1)
    rebuildCardList();
  else
    clearCardList();
  // Must follow the card list, whose count sets the range. With no cards the index becomes 0.
  if (currentBoard < 0 || currentBoard >= gSetupCardCount) currentBoard = 0;
  // Happens once: the flag is cleared here, so a later pass keeps the player's own shadow setting.
  if (firstTimeFlag) {
    airShadowFlag = 1;
    firstTimeFlag = 0;
  }
  return choice;
}

}  // namespace

// Runs the same list as runGameMenu but stops after storing the settings: no tracks are loaded, no
// movie is played and no video mode is set.
int setupOptionsMenu() {
  int rendererChoice = prepareSetupList();
  const int result = runSetupList(rendererChoice);
  if (result < 0) {
    gEdFont = gOSFont;
    return 0;
  }
  applySetupRun(rendererChoice);
  return 1;
}

void runGameMenu() {
  const bool network = networkRole();
  if (!network) {
    int rendererChoice = prepareSetupList();
    if (runSetupList(rendererChoice) < 0) {
      leaveSetup();
      return;
    }
    applySetupRun(rendererChoice);
  }

  // Comes after the setup list so that tracks toggled there are in the list the front end sees; a
  // network start, which skips the setup, needs it as well.
  gRace.loadTrackList();
  if (!network) playMovie("video", "dunecrest.bik");

  if (useDirect3D) {
    // Repeats the selection of applySetupRun because a network start never passes through that
    // step.
    APIselectCard(currentBoard);
    if (!setScreenResolution(gamePIXX, gamePIXY, gameBPP)) {
      // The fallback is written into the settings themselves, so later code sees the mode really
      // in use. The colour depth is kept, and a second failure is fatal.
      gamePIXX = 640;
      gamePIXY = 480;
      if (!setScreenResolution(gamePIXX, gamePIXY, gameBPP)) {
        FATAL_ERROR_IN(kMenuModule, "CGame::setGameRes - Unable to set the video mode to %dx%dx%d", gamePIXX, gamePIXY,
                       gameBPP);
      }
    }
    CMini3D::enableAcceleration();
  } else {
    // The software path ignores the result and has no fallback mode.
    setScreenResolution(gamePIXX, gamePIXY, gameBPP);
  }

  if (network) {
    // The hook may be unset; then nothing is played and control goes straight on to the clean-up
    // below.
    if (frontEndRunner().multiplayerGame) frontEndRunner().multiplayerGame();
  } else {
    singlePlayerUI();
  }
  CMini3D::disableAcceleration();
}

// ---------------------------------------------------------------- custom tracks

std::vector<std::string> listCustomTrackFiles() {
  CStrList names;
  names.addFileNames(kCustomTrackFolder, "*.pod");
  std::vector<std::string> files;
  for (int i = 0; i < names.getCount(); ++i) {
    const std::string name = names.get(i);
    bool known = false;
    // Names that differ only in case count as one file and the first spelling found is kept: after
    // "Dunes.pod", "DUNES.POD" is dropped.
    for (const std::string& f : files) known = known || sameTextNoCase(f, name);
    if (!known) files.push_back(name);
  }
  // The list's own order: case-blind.
  std::sort(files.begin(), files.end(),
            [](const std::string& a, const std::string& b) { return comparePodNames(a.c_str(), b.c_str()) < 0; });
  return files;
}

std::vector<std::string> readSelectedCustomTracks(const std::vector<std::string>& files) {
  std::vector<std::string> selected;
  CInStreamFile in;
  // A list file that cannot be opened means nothing is selected; it is not reported as an error.
  if (!in.openInDir(kCustomTrackFolder, kCustomTrackList, false)) return selected;
  char line[kTrackListLineSize];
  while (streamReadLine(&in, line, sizeof line) >= 0) {
    const std::string entry = line;
    bool listed = false;
    // Matches without regard to case, but the entry keeps the spelling of the list file when it is
    // written back.
    for (const std::string& f : files) listed = listed || sameTextNoCase(f, entry);
    if (listed)
      selected.push_back(entry);
    else
      CEditorTools::warningBox(translateFormat("%s not found, removing from selected track list"), line);
  }
  in.close();
  return selected;
}

bool writeSelectedCustomTracks(const std::vector<std::string>& selected) {
  COutStreamFile out;
  bool written = out.openInDir(kCustomTrackFolder, kCustomTrackList, "wt");
  if (written) {
    for (const std::string& name : selected) streamPrintf(&out, "%s\n", name.c_str());
    // The result of closing decides success, so an error that shows only at the close still brings
    // up the warning and a false return.
    written = out.close();
  }
  if (!written)
    CEditorTools::warningBox(translateFormat("Can't create %s\\%s - changes not saved"), kCustomTrackFolder,
                             kCustomTrackList);
  return written;
}

void pickCustomTracks() {
  const std::vector<std::string> files = listCustomTrackFiles();
  // Needs the file list first: an entry whose archive has gone is dropped here, with a warning.
  std::vector<std::string> selected = readSelectedCustomTracks(files);
  if (files.empty()) {
    CEditorTools::errorBox("%s", translateMessage("No custom tracks found"));
  } else {
    int last = 0;
    // Toggles change only the selection in memory; the list file is written once, after the picker
    // is closed.
    for (;;) {
      CPickList list;
      list.setOkButtonText(translateMessage("Toggle"));
      list.setCancelButtonText(translateMessage("Close"));
      for (const std::string& f : files) {
        bool on = false;
        for (const std::string& s : selected) on = on || sameTextNoCase(s, f);
        char row[512];
        formatText(row, sizeof row, translateFormat("%s\t%s"), f.c_str(),
                   translateMessage(on ? "Selected" : "Not selected"));
        list.add(row);
      }
      const int chosen = list.pick(translateMessage("Select custom tracks"), last, 0);
      // Closing the list gives a negative index, which ends the loop and keeps the toggles made so
      // far.
      if (chosen < 0 || chosen >= int(files.size())) break;
      last = chosen;
      const std::string& f = files[size_t(chosen)];
      // A selected track is removed and another one is appended, so the file holds tracks in the
      // order they were chosen, not in the sorted order of the picker.
      auto it =
          std::find_if(selected.begin(), selected.end(), [&](const std::string& s) { return sameTextNoCase(s, f); });
      if (it != selected.end())
        selected.erase(it);
      else
        selected.push_back(f);
    }
  }
  // Runs even when no archives were found; the selection is then empty and the list file is
  // rewritten without entries.
  writeSelectedCustomTracks(selected);
}

// ---------------------------------------------------------------- debug pickers

void pickTrack(int showAll) {
  // Every track of this build is available: the flag that would show the
  // others changes nothing.
  (void)showAll;
  CPickList list;
  // Rows are added in track order, so the chosen row can be used directly as the track index.
  for (int i = 0; i < gRace.trackCount; ++i) list.addf("%s\t%d", gRace.tracks[i].displayName, gRace.tracks[i].raceType);
  const int chosen = list.pick(translateMessage("Pick a track"), gRace.getCurrentTrack(), 0);
  if (chosen >= 0 && chosen < gRace.trackCount) gRace.setCurrentTrack(chosen);
}

int pickTruck(int player) {
  if (player < 0 || player >= gRace.localPlayerCount) return -1;
  CPickList list;
  for (int i = 0; i < gRace.truckCount; ++i) list.add(gRace.trucks[i].name);
  char title[160];
  const int profile = gRace.localPlayerProfile;
  formatText(title, sizeof title, translateFormat("Pick truck for %s"),
             profile >= 0 && profile < gRace.profileCount ? gRace.profiles[profile].name : "");
  const int chosen = list.pick(title, 0, 0);
  if (chosen >= 0 && chosen < gRace.truckCount) gRace.setMyTruck(player, chosen);
  // Hands back the raw choice, so a cancel is negative like a bad player number; pickTrucks relies
  // on that to stop.
  return chosen;
}

void pickTrucks() {
  // A cancel ends the whole round, but trucks already set for earlier players stay.
  for (int p = 0; p < gRace.localPlayerCount; ++p)
    if (pickTruck(p) < 0) return;
}

namespace {

// A tuning value of the garage menu: its label and the race object's accessors.
struct STuningValue {
  // Used both as translation key and as format, so it must contain exactly one floating-point
  // field.
  const char* label;
  // Pointers to members, so one loop and one branch in truckSetupMenu serve every tuning value
  // through gRace.
  float (CRace::*get)(int);
  void (CRace::*set)(int, float);
};

// Order matters: entry i is shown on row 2 + i and the choice is mapped back with chosen - 2.
const STuningValue kTuningValues[] = {
    {"Final drive ratio (0.0 is Acceleration, 1.0 is top speed) : %f", &CRace::getMyTransferGear,
     &CRace::setMyTransferGear},
    {"Springs (0.0 is soft, 1.0 is stiff) : %f", &CRace::getMySprings, &CRace::setMySprings},
    {"Shocks (0.0 is soft, 1.0 is stiff) : %f", &CRace::getMyShocks, &CRace::setMyShocks},
    {"Suspension travel (0.0 is short, 1.0 is long) : %f", &CRace::getMySuspensionTravel,
     &CRace::setMySuspensionTravel},
    {"Brake balance (0.0 is front, 1.0 is rear) : %f", &CRace::getMyBrakeBalance, &CRace::setMyBrakeBalance},
    {"Torque split (0.0 is front, 1.0 is rear) : %f", &CRace::getMyTorqueSplit, &CRace::setMyTorqueSplit},
    {"Handling (0.0 is understeer, 1.0 is oversteer) : %f", &CRace::getMyHandling, &CRace::setMyHandling},
};
// The rows after the tuning values are placed by this count: with seven entries, transmission is
// row 9, colour row 10 and parts row 11.
constexpr int kTuningCount = int(sizeof kTuningValues / sizeof kTuningValues[0]);
constexpr int kTireCuts = 4;

}  // namespace

void truckSetupMenu(int player) {
  if (player < 0 || player >= gRace.localPlayerCount) return;
  int last = 0;
  for (;;) {
    CPickList menu;
    // Read again on each pass, since choosing row 0 can change the truck and with it the names and
    // the number of colours.
    const int truck = gRace.getMyTruck(player);
    const char* truckName = truck >= 0 && truck < gRace.truckCount ? gRace.trucks[truck].name : "";
    const char* fileName = truck >= 0 && truck < gRace.truckCount ? gRace.trucks[truck].fileName : "";
    menu.addf(translateFormat("Truck : %s (%s)"), truckName, fileName);
    char cut[16];
    formatText(cut, sizeof cut, "%d", gRace.getMyTireCut(player));
    menu.addf(translateFormat("Tire cut : %s"), cut);
    for (const STuningValue& value : kTuningValues)
      menu.addf(translateFormat(value.label), double((gRace.*value.get)(player)));
    menu.addf(translateFormat("Transmission : %s"),
              translateMessage(gRace.getMyAutoShift(player) ? "Automatic" : "Manual"));
    menu.addf(translateFormat("Color : %d"), gRace.getMyVehicleColor(player));
    menu.add(translateMessage("Add or remove truck parts"));
    const int chosen = menu.pick(translateMessage("Garage"), last, 0);
    if (chosen < 0) return;
    last = chosen;
    if (chosen == 0) {
      pickTruck(player);
    } else if (chosen == 1) {
      // Cycles through 0 to 3, so cut 3 goes back to 0.
      gRace.setMyTireCut(player, (gRace.getMyTireCut(player) + 1) % kTireCuts);
    } else if (chosen < 2 + kTuningCount) {
      const STuningValue& value = kTuningValues[chosen - 2];
      float v = (gRace.*value.get)(player) + 0.1f;
      // The small margin absorbs rounding from repeated steps of 0.1, so 1.0 can be reached before
      // the wrap. From 0.95 the sum is 1.05 and the value returns to 0.
      if (v > 1.0001f) v = 0.0f;
      (gRace.*value.set)(player, v);
    } else if (chosen == 2 + kTuningCount) {
      gRace.setMyAutoShift(player, gRace.getMyAutoShift(player) ? 0 : 1);
    } else if (chosen == 3 + kTuningCount) {
      // A truck index out of range counts as one colour, and a count of 0 is raised to 1 below so
      // the remainder never divides by zero. With three colours, 2 goes back to 0.
      const int colours = truck >= 0 && truck < gRace.truckCount ? gRace.trucks[truck].colourCount : 1;
      gRace.setMyVehicleColor(player, (gRace.getMyVehicleColor(player) + 1) % (colours > 0 ? colours : 1));
    }
    // "Add or remove truck parts": the parts are fitted in the garage screens.
  }
}
