// States 192 to 199 and the garage set-up files behind them: the vehicle
// settings' "Load Settings" lists the set-ups kept in the folder "garage"
// and loads the chosen one; "Save Settings" names a set-up, asks before
// overwriting one, and writes it.
//
// A set-up file "<name>.stp" holds eight lines "key=integer": version (1),
// tireType (0 shallow .. 3 studded), transmission (non-zero automatic), and
// the five tuning settings suspension, axleRatio, brakeBalance, torqueSplit
// and handlingBalance in hundredths (0 to 100). It names no truck: a set-up
// applies to whatever truck the player drives when it is loaded.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "foundation/config/message_table.h"
#include "foundation/files/file_layer.h"
#include "foundation/io/streams.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/text_format.h"
#include "frontend/front_end_state.h"
#include "frontend/profile_screens.h"
#include "frontend/single_ui.h"
#include "frontend/state_table.h"
#include "race/race.h"

namespace {

constexpr const char* kGarageFolder = "garage";
constexpr int kSetupNameLimit = 16;  // characters of a set-up name
constexpr int kSetupFieldX = 220, kSetupFieldY = 128, kSetupFieldWidth = 200;
constexpr const char kSetupForbidden[] = "/\\:*?\"<>|;,";
constexpr int kSetupLinesRead = 64;  // a longer file is not a set-up; its first lines are looked at

// The eight keys in file order.
enum ESetupLine { kLineVersion, kLineTire, kLineTransmission, kLineSuspension, kLineAxle, kLineBrake, kLineTorque,
                  kLineHandling, kSetupLineCount };
constexpr const char* kSetupKeys[kSetupLineCount] = {"version",    "tireType",     "transmission", "suspension",
                                                     "axleRatio",  "brakeBalance", "torqueSplit",  "handlingBalance"};

int garageBackdrop(const CSinglePlayerUI& ui) {
  if (gGameMode == kModeCareer) return kBackdropCamera;
  return ui.resultsShown ? kBackdropScene : kBackdropPicture;
}

// A fraction 0..1 in whole hundredths, truncated; a fraction that is a whole
// number of hundredths in binary (0.29 is 0.28999...) keeps its hundredth.
int hundredths(float fraction) {
  if (!(fraction > 0.0f)) return 0;
  if (fraction >= 1.0f) return 100;
  return int(double(fraction) * 100.0 + 0.0001);
}

float fractionOf(int value) {
  const double f = double(value) / 100.0;
  return f < 0.0 ? 0.0f : f > 1.0 ? 1.0f : float(f);
}

// "key=integer", read as the scan "key=%d" reads it: blanks before the key
// (the end of the line before) and text after the number are passed over.
// The key's line and its value; false for any other line, and for a number
// an int cannot hold.
bool parseSetupLine(const char* line, int& which, int& value) {
  while (*line == ' ' || *line == '\t' || *line == '\r') ++line;
  const char* equals = std::strchr(line, '=');
  if (!equals) return false;
  const size_t keyLength = size_t(equals - line);
  for (int k = 0; k < kSetupLineCount; ++k) {
    if (std::strlen(kSetupKeys[k]) != keyLength || std::strncmp(line, kSetupKeys[k], keyLength) != 0) continue;
    const char* text = equals + 1;
    char* end = nullptr;
    errno = 0;
    const long parsed = std::strtol(text, &end, 10);
    if (end == text || errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX) return false;
    which = k;
    value = int(parsed);
    return true;
  }
  return false;
}

// Whether a typed set-up name makes a file name of the folder.
bool isSetupName(const char* name) {
  if (!name || !name[0] || std::strlen(name) > size_t(kSetupNameLimit)) return false;
  for (const char* c = name; *c; ++c)
    if (uint8_t(*c) < 32 || std::strchr(kSetupForbidden, *c)) return false;
  return true;
}

// The name typed on state 196, for the file "<name>.stp".
const char* typedSetupName(const CSinglePlayerUI& ui) { return ui.textField.getFieldText(); }

}  // namespace

// ---------------------------------------------------------------- the files

int saveGarageSettings(CSinglePlayerUI& ui, const char* fileName) {
  if (!fileName || !fileName[0]) return 0;
  createFolders(kGarageFolder);
  COutStreamFile out;
  if (!out.openInDir(kGarageFolder, fileName, "w")) return 0;
  const int p = ui.localPlayer;
  const int values[kSetupLineCount] = {1,
                                       gRace.getMyTireCut(p),
                                       gRace.getMyAutoShift(p),
                                       hundredths(gRace.getMySprings(p)),
                                       hundredths(gRace.getMyTransferGear(p)),
                                       hundredths(gRace.getMyBrakeBalance(p)),
                                       hundredths(gRace.getMyTorqueSplit(p)),
                                       hundredths(gRace.getMyHandling(p))};
  bool written = true;
  for (int k = 0; k < kSetupLineCount && written; ++k)
    written = streamPrintf(&out, "%s=%d\n", kSetupKeys[k], values[k]) > 0;
  if (!written) {
    out.discard();
    return 0;
  }
  return out.close() ? 1 : 0;
}

int loadGarageSettings(CSinglePlayerUI& ui, const char* fileName) {
  if (!fileName || !fileName[0]) return 0;
  CInStreamFile in;
  if (!in.openInDir(kGarageFolder, fileName, false)) return 0;
  int value[kSetupLineCount] = {};
  bool found[kSetupLineCount] = {};
  int recognised = 0;
  bool failed = false;
  char line[256];
  for (int n = 0; n < kSetupLinesRead; ++n) {
    const int32_t length = streamReadLine(&in, line, sizeof line);
    if (length == -1) break;
    if (length < 0) {
      failed = true;
      break;
    }
    int which = 0, v = 0;
    // A line the set-up does not know, or a key given twice, is passed over.
    if (parseSetupLine(line, which, v) && !found[which]) {
      found[which] = true;
      value[which] = v;
      ++recognised;
    }
  }
  in.close();
  // A file without a single set-up line is no set-up.
  if (failed || recognised == 0) return 0;

  const int p = ui.localPlayer;
  // A missing or damaged line keeps what the profile holds; a tyre cut
  // outside the four known ones too.
  if (found[kLineTire] && value[kLineTire] >= 0 && value[kLineTire] <= 3) gRace.setMyTireCut(p, value[kLineTire]);
  if (found[kLineTransmission]) gRace.setMyAutoShift(p, value[kLineTransmission]);
  CSlider3D* sliders[kSetupLineCount] = {nullptr,           nullptr,           nullptr,
                                         &ui.springsSlider, &ui.axleRatioSlider, &ui.brakeBalanceSlider,
                                         &ui.torqueSplitSlider, &ui.handlingSlider};
  for (int k = kLineSuspension; k < kSetupLineCount; ++k)
    if (found[k]) sliders[k]->setFraction(fractionOf(value[k]));
  return 1;
}

// ---------------------------------------------------------------- 192 to 195: loading

void buildGarageFileList(CSinglePlayerUI& ui) {
  gUIBackdrop = garageBackdrop(ui);
  CComponentList& list = ui.list;
  list.showWith(4, 4);
  list.font = ui.mainFont;
  list.rowSpacing = 1;
  CFileFinder finder;
  for (bool more = finder.find("garage\\*.stp"); more; more = finder.open()) {
    char title[kListItemTitleSize];
    copyText(title, sizeof title, finder.name);
    if (char* dot = std::strrchr(title, '.')) *dot = 0;
    list.addItem(title, "", "", 1, finder.name);
  }
  finder.close();
  list.setSelection(0);
}

void chooseGarageFileList(CSinglePlayerUI& ui) {
  // An empty list gives an empty name, which the load refuses.
  copyText(gSaveFileName, sizeof gSaveFileName, ui.list.getSelectedData());
  ui.changeState(193);
}

void buildGarageLoaded(CSinglePlayerUI& ui) {
  gUIBackdrop = garageBackdrop(ui);
  if (!loadGarageSettings(ui, gSaveFileName)) {
    debugPrintf("Unable to load the garage settings %s\n", gSaveFileName);
    ui.changeState(195);
    return;
  }
  char message[kListHeaderSize];
  formatText(message, sizeof message, translateFormat("You just loaded garage\\%s"), gSaveFileName);
  shownMessageScreen(ui, message, {"Ok"});
}

void buildNoGarageFiles(CSinglePlayerUI& ui) {
  gUIBackdrop = garageBackdrop(ui);
  messageScreen(ui, "No garage settings exist", {"Ok"});
}

void buildGarageLoadError(CSinglePlayerUI& ui) { messageScreen(ui, "Error loading garage settings", {"Ok"}); }

// ---------------------------------------------------------------- 196 to 199: saving

void buildGarageFileName(CSinglePlayerUI& ui) {
  gUIBackdrop = garageBackdrop(ui);
  CTextField3D& field = ui.textField;
  field.setBounds(kSetupFieldX, kSetupFieldY, kSetupFieldWidth, ui.getFontHeight());
  field.setTextAndLimit("", kSetupNameLimit + 1);
  field.setCharRangeAllowed(0, 255, 0);
  field.setCharRangeAllowed(32, 255, 1);
  for (const char* c = kSetupForbidden; *c; ++c) field.setCharAllowed(uint8_t(*c), 0);
  field.visible = 1;
  ui.nameEntryActive = 1;
  field.requestFocus();
  field.beginEditing();
}

void chooseGarageFileName(CSinglePlayerUI& ui) {
  if (typedSetupName(ui)[0] && ui.textField.hasFocus()) ui.changeState(197);
}

void buildGarageSave(CSinglePlayerUI& ui) {
  gUIBackdrop = garageBackdrop(ui);
  const bool confirmed = gCurrentState == 198;
  const char* name = typedSetupName(ui);
  char fileName[sizeof gSaveFileName];
  char path[300];
  if (!isSetupName(name)) {
    ui.changeState(199);
    return;
  }
  formatText(fileName, sizeof fileName, "%s.stp", name);
  joinPath(path, kGarageFolder, fileName);
  SFileInfo info = {};
  copyText(info.name, sizeof info.name, path);
  if (!confirmed && getDiskFileInfo(&info)) {
    copyText(gSaveFileName, sizeof gSaveFileName, fileName);
    ui.changeState(198);
    return;
  }
  if (!saveGarageSettings(ui, fileName)) {
    debugPrintf("Unable to write %s\n", path);
    ui.changeState(199);
    return;
  }
  char message[kListHeaderSize];
  formatText(message, sizeof message, translateFormat("You just saved garage\\%s.stp"), name);
  shownMessageScreen(ui, message, {"Ok"});
}

void buildGarageOverwrite(CSinglePlayerUI& ui) {
  gUIBackdrop = garageBackdrop(ui);
  char message[kListHeaderSize];
  formatText(message, sizeof message,
             translateFormat("File aready exists, are you sure you want to overwrite %s?"), gSaveFileName);
  shownMessageScreen(ui, message, {"Yes", "No"});
}

void chooseGarageOverwrite(CSinglePlayerUI& ui) {
  if (ui.list.getSelection() == 0)
    ui.changeState(197);
  else
    ui.back();
}

void buildGarageSaveError(CSinglePlayerUI& ui) { messageScreen(ui, "Error saving the garage settings", {"Ok"}); }
