// What the file-like screens (states 142 to 199) draw beyond their
// controls: the title of each, the prompt over a name entry or a file list,
// and, while a garage set-up is named, the settings that go into the file.
#include "foundation/config/message_table.h"
#include "foundation/system/text_format.h"
#include "frontend/front_end_state.h"
#include "frontend/memory_locations.h"
#include "frontend/menu_text.h"
#include "frontend/profile_screens.h"
#include "frontend/single_ui.h"
#include "race/category_names.h"
#include "race/race.h"

namespace {

constexpr int kFileScreenBlue[3] = {112, 152, 254};  // header blue
constexpr int kSetupLabelX = 180, kSetupValueX = 380, kSetupLinesTop = 192;
constexpr float kPromptTop = 80.0f;

// Both ends of a range are inclusive, so a one-state screen repeats its number, as {142, 142}. The
// lookup stops at the first range that holds the state, so ranges must not overlap: a later one
// would lose its title and its panel flag for the shared states.
struct SFileScreen {
  int first, last;
  const char* title;
  bool panel;  // the storage place's panel beside the list
};

// The title of each state (none for 158, 176, 177, 183, 189 to 191 and 194).
constexpr SFileScreen kFileScreens[] = {
    {142, 142, "Select File Location", false}, {143, 143, "Delete File", true},
    {144, 145, "Delete Profile", false},       {146, 146, "Delete Error", false},
    {147, 147, "Delete File", true},           {148, 151, "New Profile", false},
    {152, 152, "Select Save Location", false}, {153, 153, "Save New Profile", false},
    {154, 156, "Save Profile", true},          {157, 157, "Load Profile", false},
    {159, 161, "Load Profile", false},         {162, 162, "Load Profile", true},
    {163, 164, "Save Profile", false},         {165, 165, "Save Error", false},
    {166, 166, "Save Profile", true},          {167, 167, "Select Save Location", false},
    {168, 169, "Save Profile", true},          {170, 173, "Delete Profile", false},
    {174, 175, "Rename Current Profile", false}, {178, 178, "Select Hot Lap", false},
    {179, 179, "Select Mode", false},          {180, 181, "Select Hot Lap", true},
    {182, 182, "Select Hot Lap", false},       {184, 185, "Hot Lap File Location", false},
    {186, 187, "Select Hot Lap", true},        {192, 192, "Load Settings", false},
    {193, 193, "Garage", false},               {195, 195, "Garage", false},
    {196, 196, "Save Settings", false},        {197, 199, "Garage", false},
};

// Takes the untranslated message and looks it up itself, so callers must not translate it first.
// It sets white beforehand because the text colour is state kept in the UI object.
void filePrompt(CSinglePlayerUI& ui, const char* text, float left, float right, int centred) {
  ui.setTextWhite();
  drawWrappedText(ui, translateMessage(text), left, right, kPromptTop, centred);
}

// Draws at y and then moves the caller's y down one list row, so calls in sequence stack without
// gaps. Unlike the prompt helper it translates nothing: label and value arrive ready to show.
void setupLine(CSinglePlayerUI& ui, int& y, const char* label, const char* value) {
  ui.setTextColor(kFileScreenBlue[0], kFileScreenBlue[1], kFileScreenBlue[2]);
  ui.setTextShadow(1);
  ui.drawText(label, kSetupLabelX, y, 1.0f);
  ui.setTextWhite();
  ui.setTextShadow(1);
  ui.drawText(value, kSetupValueX, y, 1.0f);
  y += ui.list.rowHeight;
}

// The set-up that "Save Settings" writes: the tyre cut, the gearbox, and the
// sliders of the parts the truck carries (handling balance always).
void drawSetupToSave(CSinglePlayerUI& ui) {
  // Without a local player there is no truck or profile to ask about, so nothing is drawn.
  if (gRace.localPlayerCount < 1) return;
  const int p = ui.localPlayer;
  int y = kSetupLinesTop;
  // One buffer serves every formatted value below. The text a lambda returns lasts only until the
  // next formatting, so each must be drawn before another is made.
  char value[32];
  const int cut = gRace.getMyTireCut(p);
  // Only cuts 0 to 3 are looked up by name; any other shows as its plain number, so 5 reads "5".
  if (cut >= 0 && cut <= 3) {
    setupLine(ui, y, translateMessage("Tire Type"), tireCutDisplayName(cut));  // the whole name, however long
  } else {
    formatText(value, sizeof value, "%d", cut);
    setupLine(ui, y, translateMessage("Tire Type"), value);
  }
  setupLine(ui, y, translateMessage("Transmission"), gearboxDisplayName(gRace.getMyAutoShift(p) != 0 ? 1 : 0));
  // The cast drops the fraction: a slider at 49.6 reads "49".
  const auto whole = [&](const CSlider3D& s) {
    formatText(value, sizeof value, "%d", int(s.value));
    return value;
  };
  // The first number is what remains up to the slider's maximum: with a maximum of 100 and a value
  // of 40 the text is "60/40".
  const auto split = [&](const CSlider3D& s) {
    formatText(value, sizeof value, "%d/%d", int(s.maximum - s.value), int(s.value));
    return value;
  };
  // A part the truck lacks draws no row and leaves y alone, so the rows after it close up.
  if (gRace.myTruckHasRaceSprings(p)) setupLine(ui, y, translateMessage("Suspension"), whole(ui.springsSlider));
  if (gRace.myTruckHasRaceGearbox(p)) setupLine(ui, y, translateMessage("Axle Ratio"), whole(ui.axleRatioSlider));
  if (gRace.myTruckHasBrakeBiasController(p))
    setupLine(ui, y, translateMessage("Brake Balance"), split(ui.brakeBalanceSlider));
  if (gRace.myTruckHasRaceTransferCase(p)) setupLine(ui, y, "Torque Split", split(ui.torqueSplitSlider));
  setupLine(ui, y, translateMessage("Handling Balance"), whole(ui.handlingSlider));
}

}  // namespace

// Works from the current state in two independent steps: the table gives the heading and panel,
// then the switch adds the prompt. A state missing from the table leaves the heading as it was.
void drawFileScreen(CSinglePlayerUI& ui) {
  const int s = gCurrentState;
  const int m = ui.leftMargin;
  for (const SFileScreen& screen : kFileScreens) {
    if (s < screen.first || s > screen.last) continue;
    copyText(ui.screenHeading, sizeof ui.screenHeading, translateMessage(screen.title));
    if (screen.panel) drawFilePanel(ui, m, 300, 640 - 2 * m, 100, 0);
    break;
  }
  switch (s) {
    case 148: {
      // The same test by which chooseProfileName decides to replace the generated profile. Change
      // both together, or the prompt will no longer match what confirming the name does.
      const bool fresh = gRace.getProfileCount() == 1 && gRace.hasDefaultProfileName(0);
      filePrompt(ui,
                 fresh ? "There are no profiles present, please enter the name of your profile:"
                       : "Enter the name of the new profile:",
                 float(m), float(640 - m), 1);
      break;
    }
    case 174: filePrompt(ui, "Enter the new name for the current profile:", float(m), float(640 - m), 1); break;
    case 192:
      filePrompt(ui, "Select the filename of the garage settings you would like to load", 256.0f, 624.0f, 0);
      break;
    case 196:
      filePrompt(ui, "Enter the filename for the garage settings to save:", 16.0f, 624.0f, 1);
      drawSetupToSave(ui);
      break;
    default: break;
  }
}
