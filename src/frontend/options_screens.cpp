// The options branch of the single-player menus (states 111 to 119 and 134
// to 143) and its drawing: what each screen lists, what choosing a row
// changes, and the value texts the rows show.
#include "frontend/options_screens.h"

#include "foundation/config/message_table.h"
#include "foundation/config/settings.h"
#include "foundation/system/text_format.h"
#include "frontend/front_end_state.h"
#include "frontend/memory_locations.h"
#include "frontend/menu_text.h"
#include "frontend/profile_screens.h"
#include "frontend/race_screen_draw.h"
#include "frontend/single_ui.h"
#include "frontend/state_table.h"
#include "race/race.h"
#include "render/model.h"
#include "sound/sfx.h"
#include "sound/sound.h"
#include "sound/sound_output.h"
#include "world/level.h"

namespace {

// Tracks of this race type are left out of the rankings list, just as arena tracks are.
constexpr int kMissionRaceType = 6;
// holdHardwareFormat forces this format after a device or mixing change, and the output rate row
// offers only this rate while the mixing level is 1 or more.
constexpr int kHardwareRate = 44100, kHardwareBits = 16;

// The credits: this game's own text.
constexpr const char* kCreditsText =
    "DUNECREST 2\n"
    "\n"
    "Design, Programming, Art and Sound\n"
    "The Dunecrest Team\n"
    "\n"
    "Tracks and Vehicles\n"
    "The Dunecrest Team\n"
    "\n"
    "Testing\n"
    "Everyone who drove it first\n"
    "\n"
    "Thank you for playing.";

// Turns the chosen row into a catalogue index by pointer subtraction, so the selected item must
// point into ui.items. With nothing selected it gives -1, which the choose functions drop in their
// default case.
int optionsItemOf(const CSinglePlayerUI& ui) {
  const CListItem* chosen = ui.selectedItem();
  return chosen ? int(chosen - ui.items) : -1;
}

// The list of these screens: shown, placement 4, left-aligned titles; the
// font is the small one unless the screen asks for the main one.
void showOptionsList(CSinglePlayerUI& ui, bool mainFont) {
  // This sets the standard backdrop, so a screen that wants another one must assign it after this
  // call, as buildProfileMenu does.
  gUIBackdrop = kBackdropPicture;
  ui.list.showWith(4, 4);
  if (mainFont) ui.list.font = ui.mainFont;
}

// Rows appear in the order given. buildOptionsMenu picks its starting row by number, so changing
// the order of its list means changing those numbers too.
void addOptionRows(CSinglePlayerUI& ui, std::initializer_list<int> items) {
  for (int item : items) ui.list.addItemFrom(ui.item(item));
}

// The row that shows a catalogue item, or -1.
int optionsRowOfItem(const CSinglePlayerUI& ui, int item) {
  // The match is on the address of the source item, not on its title, so translation and changing
  // value texts do not affect it.
  for (int r = 0; r < ui.list.getRowCount(); ++r)
    if (ui.list.rows[r].source == &ui.items[item]) return r;
  return -1;
}

// Guards the calls that read or write settings of local player 0. Profile index 0 is a valid
// profile; only a negative one means none.
bool hasLocalProfile() { return gRace.localPlayerCount > 0 && gRace.localPlayerProfile >= 0; }

// The heading is passed in English and translated here, so a text that is already translated or
// formatted should not go through this function.
void setOptionsHeading(CSinglePlayerUI& ui, const char* heading) {
  copyText(ui.screenHeading, sizeof ui.screenHeading, translateMessage(heading));
}

// A value text, or the setting's number when it lies outside the listed values.
void setListedValue(CSinglePlayerUI& ui, int item, int value, std::initializer_list<const char*> texts) {
  // With four texts, value 2 picks the third one, while 7 or -1 is printed as a plain number. The
  // range test also keeps the index inside the list.
  if (value >= 0 && value < int(texts.size())) {
    ui.item(item).setName(translateMessage(texts.begin()[value]));
  } else {
    // Sixteen characters hold any 32-bit value: the longest, -2147483648, needs eleven and the
    // terminator.
    char number[16];
    formatText(number, sizeof number, "%d", value);
    ui.item(item).setName(number);
  }
}

// Any nonzero flag counts as on, not just 1.
void setOnOff(CSinglePlayerUI& ui, int item, int flag, const char* on, const char* off) {
  ui.item(item).setName(translateMessage(flag ? on : off));
}

// ---------------------------------------------------------------- value texts

void writeSoundValues(CSinglePlayerUI& ui) {
  // Every value is read afresh from the sound system. buildSoundOptions calls this once before
  // adding rows and drawOptionsScreen calls it on each draw, so the choose functions need not
  // update any text themselves.
  ui.item(kItemMute).setName(yesNoText(ui, isSoundMuted()));
  char text[kListItemNameSize];
  // The percentage goes into the slider's maximum text. The cast drops the fraction, so 57.9 reads
  // 57%, and the width of 3 pads shorter numbers.
  for (CSlider3D* slider : {&ui.effectsVolumeSlider, &ui.musicVolumeSlider}) {
    formatText(text, sizeof text, translateFormat("%3d%%"), int(slider->value));
    slider->setMaxText(text);
  }
  ui.item(kItemSoundEffects).setControl(&ui.effectsVolumeSlider);
  ui.item(kItemBackgroundMusic).setControl(&ui.musicVolumeSlider);
  ui.item(kItemMusicFormat).setName(translateMessage(useRedBookAudio ? "CD-Audio" : "Wave"));
  // An unknown channel count leaves the row as it was.
  const int channels = getSoundChannels();
  // Channel counts start at 1 and the texts at 0, hence the minus one: 1 is Mono, 2 Stereo, 3
  // Surround Sound.
  if (channels >= 1 && channels <= 3) setListedValue(ui, kItemSoundMode, channels - 1, {"Mono", "Stereo", "Surround Sound"});
  formatText(text, sizeof text, translateFormat("%dHz"), getSoundHz());
  ui.item(kItemOutputRate).setName(text);
  formatText(text, sizeof text, translateFormat("%d-bit"), getSoundBits());
  ui.item(kItemOutputQuality).setName(text);

  const int device = getSelectedSoundDevice();
  // The index is checked before the device is queried, so a negative selection or an empty device
  // list shows "None" without asking for device details.
  if (device >= 0 && device < getNumSoundDevices()) {
    SoundDeviceInfo info;
    getSoundDeviceInfo(device, &info);
    ui.fitText(info.name, text, sizeof text, 310);
  } else {
    copyText(text, sizeof text, translateMessage("None"));
  }
  ui.item(kItemOutputDevice).setName(text);
  const int recorder = getSelectedRecordingDevice();
  if (recorder >= 0 && recorder < getNumRecordingDevices()) {
    RecordingDeviceInfo info;
    getRecordingDeviceInfo(recorder, &info);
    ui.fitSmallText(info.name, text, sizeof text, 310);
  } else {
    copyText(text, sizeof text, translateMessage("None"));
  }
  ui.item(kItemRecordingDevice).setName(text);
  // The levels match the rows of buildHardwareMixing: 1 is mixing, 2 adds spatialization, and any
  // other value reads "None".
  const int mixing = isHwSoundMixingEnabled();
  ui.item(kItemHardware).setName(
      translateMessage(mixing == 1 ? "Mixing" : mixing == 2 ? "Mixing and Spatialization" : "None"));
}

void writeGraphicsValues(CSinglePlayerUI& ui) {
  // The two distance sliders are prepared only under bigVisFlag, the same condition under which
  // buildGraphicsOptions lists their rows.
  if (bigVisFlag) {
    char text[kSliderTextSize];
    formatText(text, sizeof text, "%d", int(gBigGroundVis));
    ui.groundVisSlider.setValueText(text);
    formatText(text, sizeof text, "%d", int(gBigObjectVis));
    ui.objectVisSlider.setValueText(text);
    for (CSlider3D* slider : {&ui.groundVisSlider, &ui.objectVisSlider}) {
      slider->setMinText(translateMessage("LOW"));
      slider->setMaxText(translateMessage("HIGH"));
    }
    ui.item(kItemVisibleGroundDistance).setControl(&ui.groundVisSlider);
    ui.item(kItemVisibleObjectDistance).setControl(&ui.objectVisSlider);
  }
  setListedValue(ui, kItemSceneryComplexity, detailLevel, {"Low (Fastest)", "Medium (Faster)", "High (Slower)"});
  setOnOff(ui, kItemGroundShadows, groundShadowFlag, "On (Slower)", "Off (Faster)");
  // Level 2 has a text even without the extra levels, although the choice then steps only between
  // 0 and 1. A stored 2 reads "High (Slower)" and the next choice takes it to 0.
  if (gExtraShadowLevelsFlag)
    setListedValue(ui, kItemVehicleShadows, airShadowFlag, {"None (Fastest)", "Low (Faster)", "High (Slower)"});
  else
    setListedValue(ui, kItemVehicleShadows, airShadowFlag, {"Off (Fastest)", "On (Slower)", "High (Slower)"});
  setOnOff(ui, kItemTireTracks, tireTrackFlag, "On (Slower)", "Off (Faster)");
  setOnOff(ui, kItemVehicleDetail, truckDetailFlag, "Auto (Slower)", "Low (Faster)");
  // All four texts are listed whatever the hardware; chooseGraphicsOptions reaches level 3 only
  // when gHardwareTnLFlag is set.
  setListedValue(ui, kItemTruckReflections, truckReflectionFlag,
                 {"Off (Fastest)", "Low (Faster)", "Medium (Slower)", "High (Slowest)"});
  setOnOff(ui, kItemSunGlare, lensFlareFlag, "On (Slower)", "Off (Faster)");
  setOnOff(ui, kItemParticleEffects, smokeEffectFlag, "On (Slower)", "Off (Faster)");
}

void writeDisplayValues(CSinglePlayerUI& ui) {
  // These settings belong to the player's profile. Without one, the five rows keep the names they
  // already have.
  if (hasLocalProfile()) {
    setOnOff(ui, kItemConversionUnits, gRace.getMyConversionUnits(0), "Metric", "English");
    setOnOff(ui, kItemFinder, gRace.getMyFinder(0), "On", "Off");
    setOnOff(ui, kItemRaceInformation, gRace.getMyOverlay(0), "On", "Off");
    setOnOff(ui, kItemMap, gRace.getMyMap(0), "On", "Off");
    setOnOff(ui, kItemGauges, gRace.getMyDash(0), "On", "Off");
  }
  setOnOff(ui, kItemMapOrientation, gMapRotateFlag, "Rotate", "North Up");
}

void writeCameraValues(CSinglePlayerUI& ui) {
  // These texts are shown as they are, in every language.
  static const char* const kViews[] = {"Bumper View", "Driver View", "Chase View"};
  char text[kListItemNameSize];
  if (ui.cameraView >= 0 && ui.cameraView <= 2)
    copyText(text, sizeof text, kViews[ui.cameraView]);
  else
    formatText(text, sizeof text, "%d", ui.cameraView);
  ui.item(kItemDefaultCamera).setName(text);
  ui.item(kItemCamera1).setName("Bumper");
  ui.item(kItemCamera2).setName("Driver");
  ui.item(kItemCamera3).setName("Chase");
  // The distance is a fraction shown as a whole percentage, so 0.5 reads 50%.
  formatText(text, sizeof text, translateFormat("%d%%"), int(ui.chaseDistance * 100.0f));
  ui.item(kItemChaseDistance).setName(text);
}

void writeDifficultyValues(CSinglePlayerUI& ui) {
  char text[kSliderTextSize];
  // Without a local profile there is no stored difficulty to read, and the text shows 0.
  formatText(text, sizeof text, "%d", hasLocalProfile() ? gRace.getMyAIDifficulty(0) : 0);
  ui.difficultySlider.setValueText(text);
  ui.difficultySlider.setMinText(translateMessage("EASY"));
  ui.difficultySlider.setMaxText(translateMessage("HARD"));
  ui.item(kItemOpponentDifficulty).setControl(&ui.difficultySlider);
}

// ---------------------------------------------------------------- sound device changes

// After a device or mixing change: a device that mixes in hardware plays 16-bit 44100 Hz.
void holdHardwareFormat() {
  // Both callers run this after setting the mixing level and reopening the device, so the test
  // concerns the new setup and not the one just left. Below level 1 the rate and bits stay as they
  // are.
  if (getHwSoundMixingLevel() < 1) return;
  setSoundHz(kHardwareRate);
  setSoundBits(kHardwareBits);
}

// Carries out the choice stored in pendingSoundDevice when the player returns from state 116.
// Picking the current device, or an index outside the list, returns early, so the sound is not
// interrupted for nothing.
void applyOutputDeviceChoice(CSinglePlayerUI& ui) {
  const int wanted = ui.pendingSoundDevice;
  if (wanted == getSelectedSoundDevice() || wanted < 0 || wanted >= getNumSoundDevices()) return;
  // The order matters: the old device is closed before another is selected, and the mixing level
  // is set before the new one opens. The menu music starts last, once the rate and bits are
  // settled.
  closeSoundDevice();
  selectSoundDevice(wanted);
  SoundDeviceInfo info;
  getSoundDeviceInfo(wanted, &info);
  // A new device starts at its own full mixing capability; the level chosen for the previous
  // device is not carried over.
  enableHwSoundMixing(info.hwLevel);
  openSoundDevice();
  holdHardwareFormat();
  startMenuBGM();
}

// Swaps the recording device with the output device closed around it: output closes first and
// opens last. That stops the sound even though the output device stays the same, so the menu music
// is started again.
void applyRecordingDeviceChoice(CSinglePlayerUI& ui) {
  const int wanted = ui.pendingRecordingDevice;
  if (wanted == getSelectedRecordingDevice() || wanted < 0 || wanted >= getNumRecordingDevices()) return;
  closeSoundDevice();
  closeRecordingDevice();
  selectRecordingDevice(wanted);
  openRecordingDevice();
  openSoundDevice();
  startMenuBGM();
}

void applyHardwareMixingChoice(CSinglePlayerUI& ui) {
  // A negative value means no row was selected. There is no upper test here because
  // buildHardwareMixing lists only the levels the selected device reports.
  if (ui.pendingHwMixing < 0 || ui.pendingHwMixing == isHwSoundMixingEnabled()) return;
  closeSoundDevice();
  enableHwSoundMixing(ui.pendingHwMixing);
  openSoundDevice();
  holdHardwareFormat();
  startMenuBGM();
}

// The hardware-mixing capability of the selected output device, 0 without one.
int selectedDeviceMixing() {
  // This is what the device can do, taken from its description. The level in use is a separate
  // value, read with isHwSoundMixingEnabled.
  const int device = getSelectedSoundDevice();
  if (device < 0 || device >= getNumSoundDevices()) return 0;
  SoundDeviceInfo info;
  getSoundDeviceInfo(device, &info);
  return info.hwLevel;
}

}  // namespace

// Cycles 11025, 22050, 44100 and back to 11025. Any other rate, such as 48000, also goes to 11025,
// so the result differs from the input in every case.
int nextSoftwareOutputRate(int rate) {
  if (rate == 11025) return 22050;
  if (rate == 22050) return 44100;
  return 11025;
}

// buildCredits hands the whole text to translateMessage as one message, not line by line.
const char* creditsText() { return kCreditsText; }

// ---------------------------------------------------------------- 111, 112, 113

void buildRankings(CSinglePlayerUI& ui) {
  showOptionsList(ui, true);
  ui.list.numbered = 0;
  ui.list.setVisibleRows(7);
  for (int i = 0; i < gRace.trackCount; ++i) {
    const STrackInfo& track = gRace.tracks[i];
    if (isArenaRaceType(track.raceType) || track.raceType == kMissionRaceType) continue;
    ui.list.addPlainItem(track.displayName, track.fileName);
  }
  // Sorting breaks the link between row number and index in gRace.tracks, which the skipped tracks
  // have already loosened. drawOptionsScreen therefore finds the selected track by its title.
  ui.list.sortByTitle();
  ui.list.setSelection(0);
}

void buildOptionsMenu(CSinglePlayerUI& ui) {
  gGameMode = kModeOptions;
  showOptionsList(ui, false);
  addOptionRows(ui, {kItemSound, kItemScreenDisplays, kItemControllerSetup, kItemGraphics, kItemCredits});
  int row = 0;
  // While a screen is being built, gCurrentState still holds the state being left. Coming back
  // from 134 selects row 1, Screen Displays; Sound needs no case because row 0 is the default.
  switch (gCurrentState) {
    case 134: row = 1; break;
    case 120: row = 2; break;
    case 119: row = 3; break;
    case 137: row = 4; break;
    default: break;
  }
  ui.list.setSelection(row);
}

void chooseOptionsMenu(CSinglePlayerUI& ui) {
  // These target states must agree with the cases in buildOptionsMenu, or returning from a screen
  // would select the wrong row.
  switch (optionsItemOf(ui)) {
    case kItemSound: ui.changeState(114); break;
    case kItemScreenDisplays: ui.changeState(134); break;
    case kItemControllerSetup: ui.changeState(120); break;
    case kItemGraphics: ui.changeState(119); break;
    case kItemCredits: ui.changeState(137); break;
    case kItemGameDifficulty: ui.changeState(138); break;  // built, not listed
    default: break;
  }
}

void buildScreenAlignment(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropPicture;
  messageScreen(ui,
                "Players will be given the opportunity to make alignment adjustments to the viewable screen area. "
                "This screen will be surrounded by a color border to ensure the viewable area is indeed "
                "'on-screen'.",
                {"Ok"});
}

// ---------------------------------------------------------------- 114 to 118: sound

void buildSoundOptions(CSinglePlayerUI& ui) {
  // The device screens only store a pending choice; it takes effect here, on the way back. This
  // must happen before the values are written below, so that the rows show the new device, rate
  // and bits.
  const int from = gCurrentState;
  if (from == 116) applyOutputDeviceChoice(ui);
  if (from == 117) applyRecordingDeviceChoice(ui);
  if (from == 118) applyHardwareMixingChoice(ui);

  showOptionsList(ui, true);
  // Effects treat a channel volume of 0.2 as full scale, so 0.1 puts the slider halfway. Music
  // uses the whole range up to 1.0.
  ui.effectsVolumeSlider.setFraction(getSfxChannelVol(0) / 0.2f);
  ui.musicVolumeSlider.setFraction(getSfxChannelVol(1) / 1.0f);
  writeSoundValues(ui);  // before the rows, so the name column fits them
  addOptionRows(ui, {kItemMute, kItemSoundEffects, kItemBackgroundMusic, kItemSoundMode, kItemMusicFormat,
                     kItemOutputRate, kItemOutputQuality, kItemOutputDevice, kItemHardware});
  int row = 0;
  // Returning from the device or mixing screen selects the row that led there. The lookup can give
  // -1, which falls back to the first row.
  if (from == 116) row = optionsRowOfItem(ui, kItemOutputDevice);
  if (from == 118) row = optionsRowOfItem(ui, kItemHardware);
  ui.list.setSelection(row < 0 ? 0 : row);
}

void chooseSoundOptions(CSinglePlayerUI& ui) {
  const bool hardware = getHwSoundMixingLevel() >= 1;
  switch (optionsItemOf(ui)) {
    case kItemMute: {
      // Only unmuting starts the menu music; muting just sets the flag.
      const int mute = isSoundMuted() ? 0 : 1;
      setSoundMute(mute);
      if (!mute) startMenuBGM();
      break;
    }
    case kItemSoundMode: {
      const int channels = getSoundChannels();
      // Steps 1, 2, 3 and back to 1; an unexpected channel count also restarts at 1.
      const int next = channels == 1 ? 2 : channels == 2 ? 3 : 1;
      // The sound is stopped before its format changes and the music is started afterwards, the
      // same order the rate and quality rows use.
      stopSound();
      setSoundChannels(next);
      startMenuBGM();
      break;
    }
    case kItemMusicFormat: useRedBookAudio = useRedBookAudio ? 0 : 1; break;
    case kItemOutputRate: {
      const int rate = getSoundHz();
      // With hardware mixing the rate can only go to 44100. If it is there already, next equals
      // rate and the sound plays on undisturbed; the software cycle changes the rate each time.
      const int next = hardware ? kHardwareRate : nextSoftwareOutputRate(rate);
      if (next != rate) {
        stopSound();
        setSoundHz(next);
        startMenuBGM();
      }
      break;
    }
    case kItemOutputQuality: {
      const int bits = getSoundBits();
      // A device that mixes in hardware can only be raised from 8 bits.
      const int next = hardware ? (bits == 8 ? 16 : bits) : (bits == 16 ? 8 : 16);
      // The sound restarts with the menu music even when the bits stay.
      stopSound();
      // With hardware mixing, 8 becomes 16 and 16 stays; in software the two alternate.
      setSoundBits(next);
      startMenuBGM();
      break;
    }
    case kItemOutputDevice: ui.changeState(116); break;
    case kItemHardware: ui.changeState(118); break;
    case kItemBgmTest: ui.changeState(115); break;          // built, not listed
    case kItemRecordingDevice: ui.changeState(117); break;  // built, not listed
    default: break;
  }
}

void buildMusicTracks(CSinglePlayerUI& ui) {
  showOptionsList(ui, true);
  char title[16];
  // Titles count from 1 but rows from 0. Row i - 1 indexes kTracks in chooseMusicTrack, so the
  // number of rows and the file table must change together.
  for (int i = 1; i <= 8; ++i) {
    formatText(title, sizeof title, "Track %d", i);
    ui.list.addPlainItem(title, "");
  }
  ui.list.setSelection(0);
}

void chooseMusicTrack(CSinglePlayerUI& ui) {
  static const char* const kTracks[] = {"ui-02.wav", "ui-03.wav", "ui-04.wav", "ui-05.wav",
                                        "ui-06.wav", "ui-07.wav", "ui-09.wav", "ui-10.wav"};
  // The row is the index into kTracks: "Track 1" plays ui-02.wav and "Track 7" plays ui-09.wav,
  // since the file numbers skip 08. The bounds test covers a missing selection.
  const int row = ui.list.getSelection();
  if (row >= 0 && row < 8 && row < ui.list.getRowCount()) gSound.changeMenuBGM(kTracks[row]);
}

void buildOutputDevices(CSinglePlayerUI& ui) {
  showOptionsList(ui, false);
  char name[kListItemTitleSize];
  // One row is added per device in index order, because chooseOutputDevice uses the row number as
  // the device index. Sorting or skipping entries would select the wrong device.
  for (int i = 0; i < getNumSoundDevices(); ++i) {
    SoundDeviceInfo info;
    getSoundDeviceInfo(i, &info);
    ui.fitSmallText(info.name, name, sizeof name, 576);
    ui.list.addPlainItem(name, "");
  }
  // Leaving without a choice changes nothing.
  ui.pendingSoundDevice = getSelectedSoundDevice();
  ui.list.setSelection(getSelectedSoundDevice());
}

void chooseOutputDevice(CSinglePlayerUI& ui) {
  // With an empty list the pending value stays the current device, so applyOutputDeviceChoice does
  // nothing. The switch itself waits until state 114 is built.
  if (ui.list.getRowCount() > 0) ui.pendingSoundDevice = ui.list.getSelection();
  ui.changeState(114);
}

void buildRecordingDevices(CSinglePlayerUI& ui) {
  showOptionsList(ui, false);
  char name[kListItemTitleSize];
  // As with output devices, the row number doubles as the device index, so every device needs its
  // row, in order.
  for (int i = 0; i < getNumRecordingDevices(); ++i) {
    RecordingDeviceInfo info;
    getRecordingDeviceInfo(i, &info);
    ui.fitSmallText(info.name, name, sizeof name, 576);
    ui.list.addPlainItem(name, "");
  }
  // Starting from the current device makes applyRecordingDeviceChoice return early if the player
  // leaves without choosing.
  ui.pendingRecordingDevice = getSelectedRecordingDevice();
  ui.list.setSelection(getSelectedRecordingDevice());
}

void chooseRecordingDevice(CSinglePlayerUI& ui) {
  if (ui.list.getRowCount() > 0) ui.pendingRecordingDevice = ui.list.getSelection();
  ui.changeState(114);
}

void buildHardwareMixing(CSinglePlayerUI& ui) {
  showOptionsList(ui, false);
  const int capability = selectedDeviceMixing();
  // The row number is the mixing level: "None" is 0, "Mixing" 1, spatialization 2. A device with
  // capability 1 therefore gets two rows, and new entries may only go at the end.
  ui.list.addPlainItem(translateMessage("None"), "");
  if (capability >= 1) ui.list.addPlainItem(translateMessage("Mixing"), "");
  if (capability >= 2) ui.list.addPlainItem(translateMessage("Mixing and Spatialization"), "");
  ui.pendingHwMixing = isHwSoundMixingEnabled();
  ui.list.setSelection(isHwSoundMixingEnabled());
}

void chooseHardwareMixing(CSinglePlayerUI& ui) {
  // The row is stored unchecked; applyHardwareMixingChoice ignores a negative one and the level
  // already in use.
  ui.pendingHwMixing = ui.list.getSelection();
  ui.changeState(114);
}

// ---------------------------------------------------------------- 119: graphics

void buildGraphicsOptions(CSinglePlayerUI& ui) {
  showOptionsList(ui, true);
  ui.list.titleColumnX = 370;
  if (bigVisFlag) {
    // The sliders take their positions from the stored distances each time the screen is built,
    // before the texts are written and the rows added.
    ui.groundVisSlider.setValue(gBigGroundVis);
    ui.objectVisSlider.setValue(gBigObjectVis);
  }
  writeGraphicsValues(ui);
  // These rows come first when present, which shifts the rest down by two. Choices are matched by
  // item, not row number, so both layouts work.
  if (bigVisFlag) addOptionRows(ui, {kItemVisibleGroundDistance, kItemVisibleObjectDistance});
  addOptionRows(ui, {kItemVehicleShadows, kItemGroundShadows, kItemTireTracks, kItemVehicleDetail,
                     kItemTruckReflections, kItemSunGlare, kItemParticleEffects});
  ui.list.setSelection(0);
}

void chooseGraphicsOptions(CSinglePlayerUI& ui) {
  switch (optionsItemOf(ui)) {
    case kItemVehicleShadows: {
      // 0, 1, (2,) 0; a stored level outside them starts again at 0.
      const int top = gExtraShadowLevelsFlag ? 2 : 1;
      airShadowFlag = airShadowFlag >= 0 && airShadowFlag < top ? airShadowFlag + 1 : 0;
      break;
    }
    case kItemGroundShadows: groundShadowFlag = groundShadowFlag ? 0 : 1; break;
    case kItemTireTracks: tireTrackFlag = tireTrackFlag ? 0 : 1; break;
    case kItemVehicleDetail: truckDetailFlag = truckDetailFlag ? 0 : 1; break;
    case kItemTruckReflections: {
      const int top = gHardwareTnLFlag ? 3 : 2;
      // With gHardwareTnLFlag the steps are 0, 1, 2, 3, 0; without it they are 0, 1, 2, 0. A
      // stored 3 without the flag fails the test and goes to 0.
      truckReflectionFlag = truckReflectionFlag >= 0 && truckReflectionFlag < top ? truckReflectionFlag + 1 : 0;
      break;
    }
    case kItemSunGlare: lensFlareFlag = lensFlareFlag ? 0 : 1; break;
    case kItemParticleEffects: smokeEffectFlag = smokeEffectFlag ? 0 : 1; break;
    case kItemSceneryComplexity:  // built, not listed
      detailLevel = detailLevel >= 0 && detailLevel < 2 ? detailLevel + 1 : 0;
      break;
    default: break;
  }
}

// ---------------------------------------------------------------- 134, 135: displays and cameras

void buildScreenDisplays(CSinglePlayerUI& ui) {
  showOptionsList(ui, true);
  writeDisplayValues(ui);
  addOptionRows(ui, {kItemConversionUnits, kItemFinder, kItemRaceInformation, kItemMap, kItemGauges});
  ui.list.setSelection(0);
}

void chooseScreenDisplay(CSinglePlayerUI& ui) {
  // The settings below are stored for local player 0, so without a profile a choice does nothing.
  if (!hasLocalProfile()) return;
  switch (optionsItemOf(ui)) {
    // Each toggle writes exactly 0 or 1, whatever nonzero value was stored before.
    case kItemConversionUnits: gRace.setMyConversionUnits(0, gRace.getMyConversionUnits(0) ? 0 : 1); break;
    case kItemFinder: gRace.setMyFinder(0, gRace.getMyFinder(0) ? 0 : 1); break;
    case kItemRaceInformation: gRace.setMyOverlay(0, gRace.getMyOverlay(0) ? 0 : 1); break;
    case kItemMap: gRace.setMyMap(0, gRace.getMyMap(0) ? 0 : 1); break;
    case kItemGauges: gRace.setMyDash(0, gRace.getMyDash(0) ? 0 : 1); break;
    default: break;
  }
}

void buildCameraViews(CSinglePlayerUI& ui) {
  showOptionsList(ui, false);
  writeCameraValues(ui);
  addOptionRows(ui, {kItemDefaultCamera, kItemCamera1, kItemCamera2, kItemCamera3, kItemChaseDistance, kItemBack});
  ui.list.setSelection(0);
}

void chooseCameraView(CSinglePlayerUI& ui) {
  // "Back" is handled before the screen's choice.
  if (optionsItemOf(ui) != kItemChaseDistance) return;
  ui.chaseDistance += 0.05f;
  // The limit is slightly above 1 because repeated steps of 0.05 are not exact in floating point.
  // A sum that lands just over 1.0 still counts as 100%, and the next step, about 1.05, wraps to
  // 0.
  if (ui.chaseDistance >= 1.01f) ui.chaseDistance = 0.0f;
}

// ---------------------------------------------------------------- 136, 137, 138: profiles, credits, difficulty

void buildProfileMenu(CSinglePlayerUI& ui) {
  // Only the main menu and start modes are replaced. Career mode survives, and the backdrop choice
  // below depends on that.
  if (gGameMode == kModeMainMenu || gGameMode == kModeStart) gGameMode = kModeProfiles;
  showOptionsList(ui, false);
  // This has to follow showOptionsList, which sets the standard picture and would overwrite the
  // career showroom.
  gUIBackdrop = gGameMode == kModeCareer ? kBackdropShowroomNew : kBackdropPicture;
  addOptionRows(ui, {kItemNewProfile, kItemLoadProfile, kItemSaveProfile, kItemDeleteProfile, kItemChangeName});
  const int row = profileMenuRowAfter(gCurrentState);
  ui.list.setSelection(row < 0 ? 0 : row);
}

void chooseProfileMenu(CSinglePlayerUI& ui) {
  // A negative result means there is no state to go to, and the screen stays.
  const int next = profileMenuNextState(optionsItemOf(ui));
  if (next >= 0) ui.changeState(next);
}

void buildCredits(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropPicture;
  CScrollingTextBox& box = ui.infoBox;
  box.visible = 1;
  box.reset();
  box.setText(translateMessage(creditsText()));
  box.alignment = 1;
  box.speed = 1.7f;
  const int w = 512, h = 320;
  // The box is placed from its right and bottom edges, 576 and 400. With 512 by 320 its corner is
  // at 64, 80, and changing w or h moves that corner, not the far edges.
  box.setBounds(576 - w, 400 - h, w, h);
}

void buildOpponentDifficulty(CSinglePlayerUI& ui) {
  showOptionsList(ui, true);
  ui.list.rowSpacing = 2;
  // Without a profile the slider keeps its previous position.
  if (hasLocalProfile()) ui.difficultySlider.setValue(float(gRace.getMyAIDifficulty(0)));
  writeDifficultyValues(ui);
  addOptionRows(ui, {kItemOpponentDifficulty});
  ui.list.setSelection(0);
}

// ---------------------------------------------------------------- 142, 143: memory locations

void buildLocationList(CSinglePlayerUI& ui) {
  buildMemoryLocations(ui);
  gUIBackdrop = kBackdropCamera;
  fillMemoryLocationList(ui.list);
  const int from = gCurrentState;
  // Coming back from one of these states restores the row saved by chooseLocationList; arriving
  // from anywhere else starts at the top.
  const bool returning = from == 143 || from == 144 || from == 145 || from == 147;
  ui.list.setSelection(returning ? gMemoryUnitRow : 0);
}

void chooseLocationList(CSinglePlayerUI& ui) {
  const int row = ui.list.getSelection();
  // The row is saved before the state changes, because buildLocationList reads it when the player
  // returns.
  gMemoryUnitRow = row;
  // Row 0 opens the file list without an enabled check; any other row must exist and be enabled.
  if (row == 0 || (row < ui.list.getRowCount() && ui.list.rows[row].isEnabled())) ui.changeState(143);
}

void buildLocationFiles(CSinglePlayerUI& ui) {
  buildMemoryLocations(ui);
  gUIBackdrop = kBackdropCamera;
  fillMemoryLocationFileList(ui.list);
  ui.list.setSelection(0);
}

// ---------------------------------------------------------------- drawing

void drawOptionsScreen(CSinglePlayerUI& ui) {
  // During drawing, gCurrentState is the screen on show, unlike in the build functions. Cases that
  // end in break have changing values and go on to refresh their rows; those that return have
  // nothing to refresh.
  const int s = gCurrentState;
  switch (s) {
    case 111: {
      setOptionsHeading(ui, "Rankings");
      // The selected track becomes the current one, so its records show.
      if (ui.list.getRowCount() > 0) {
        const char* name = ui.list.getSelectedTitle();
        // The search compares titles because the list was sorted. It does not stop at a match, so
        // if two tracks share a title the later one becomes current.
        for (int i = 0; i < gRace.trackCount; ++i)
          if (sameTextNoCase(gRace.tracks[i].displayName, name)) gRace.setCurrentTrack(i);
      }
      drawBestLapTimes(ui, ui.leftMargin, 272, 5);
      return;
    }
    case 112: setOptionsHeading(ui, "Select Option"); return;
    case 113: setOptionsHeading(ui, "Center Display"); return;
    case 114: setOptionsHeading(ui, "Sound"); writeSoundValues(ui); break;
    case 115: setOptionsHeading(ui, "Background Music"); return;
    case 116: setOptionsHeading(ui, "Output Device"); return;
    case 117: setOptionsHeading(ui, "Recording Device"); return;
    case 118: setOptionsHeading(ui, "Hardware Acceleration"); return;
    case 119: setOptionsHeading(ui, "Graphics"); writeGraphicsValues(ui); break;
    case 134: setOptionsHeading(ui, "Screen Displays"); writeDisplayValues(ui); break;
    case 135: setOptionsHeading(ui, "Camera Views"); writeCameraValues(ui); break;
    case 136: {
      char title[kHeadingSize];
      // The name is inserted into an already translated format, so the result is copied straight
      // into the heading; setOptionsHeading would translate it a second time. Without a profile
      // the brackets are empty.
      formatText(title, sizeof title, translateFormat("Profiles (%s)"),
                 hasLocalProfile() ? gRace.currentProfile(ui.localPlayer).name : "");
      copyText(ui.screenHeading, sizeof ui.screenHeading, title);
      return;
    }
    case 137: setOptionsHeading(ui, "Credits"); return;
    case 138: setOptionsHeading(ui, "Difficulty Settings"); writeDifficultyValues(ui); break;
    // Other states, 142 and 143 among them, get no heading and no row refresh here.
    default: return;
  }
  // The rows show their items' new values.
  for (int r = 0; r < ui.list.getRowCount(); ++r)
    if (const CListItem* source = ui.list.rows[r].source) ui.list.setItemName(r, source->name);
}
