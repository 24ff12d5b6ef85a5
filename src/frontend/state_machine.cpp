// The state machine of the single-player menus: asking for a state and
// building it behind the fade, acting on the chosen row, going back, and
// the mouse and keys that drive them; with the back moves that depend on
// the game mode or change something on the way.
#include <cmath>

#include "foundation/config/settings.h"
#include "frontend/front_end_state.h"
#include "frontend/single_ui.h"
#include "frontend/state_table.h"
#include "race/race.h"
#include "sound/sfx.h"
#include "sound/sound.h"
#include "ui/key_state.h"

// ---------------------------------------------------------------- changing the state

void CSinglePlayerUI::changeState(int newState) {
  // The alias is replaced before the comparison below, so requestedState and gCurrentState do not
  // receive kStateTitleAgain from here.
  if (newState == kStateTitleAgain) newState = kStateTitle;
  // A change takes two calls with the same state: one starts the fade, a later one builds the
  // screen. Only a differing request plays the sound, so the second call is silent.
  if (newState != requestedState) playSelectSound();
  requestedState = newState;
  if (!rebuildPending) {
    // Asked for: the fade to black starts and the screen stays as it is.
    const float dt = frameSeconds();
    // fadeTime above zero is what dispatchKey() and onKey() test to block input, so a frame time
    // of zero still has to add a tiny amount.
    fadeTime += dt > 0.0f ? dt : 0.00001f;
    fadeActive = 1;
    fadeOut = 1;
    // The channel volume is divided by its full-scale value to give a slider fraction: effects at
    // 0.1 of 0.2 put the slider at 0.5, while music already runs to 1.0.
    effectsVolumeSlider.setFraction(getSfxChannelVol(0) / 0.2f);
    musicVolumeSlider.setFraction(getSfxChannelVol(1) / 1.0f);
    return;
  }
  // At full black: the state is built.
  rebuildPending = 0;
  // Everything is hidden and the list put back to its defaults before the build step runs, so that
  // step starts from a blank screen and must set whatever differs.
  for (int i = 0; i < count; ++i) children[i]->visible = 0;
  infoBox.reset();
  // Taken before list.clear(), while the list still holds the rows of the screen being left.
  previousSelection = list.selection;
  list.clear();
  list.numbered = 0;
  list.font = smallFont;
  hideScreenText = 0;
  // rebuildPending is already 0 here, so a changeState() made inside a build step starts a new
  // fade instead of building a second screen within the first.
  if (const StateStep build = stateEntry(newState).build) build(*this);
  // The state numbers move on only after the build. Going from 20 to 21, the build step of 21
  // still reads 20 in gCurrentState; afterwards gPreviousState is 20 and gCurrentState is 21.
  gPreviousState = gCurrentState;
  gCurrentState = newState;
  state = newState;
}

// The Back row is recognised by the address of its item, so it works the same on every list that
// holds it and never reaches the choice step of the state.
void CSinglePlayerUI::select() {
  const CListItem* chosen = selectedItem();
  if (chosen && chosen == &items[kItemBack]) {
    back();
    return;
  }
  if (gCurrentState < 1) return;
  if (const StateStep choose = stateEntry(gCurrentState).choose) choose(*this);
}

// A back move takes precedence over the fixed target. State 26 simply returns to 25, state 22 runs
// backFromSetupLists(), and state 35 has neither (-1 and no move), so going back does nothing
// there and the question must be answered.
void CSinglePlayerUI::back() {
  const SStateEntry& entry = stateEntry(gCurrentState);
  if (entry.back)
    entry.back(*this);
  else if (entry.backTo >= 0)
    changeState(entry.backTo);
}

// ---------------------------------------------------------------- input

void CSinglePlayerUI::onMouse(const SMouseEvent& event) {
  // Only the first click of a series acts, so a double click does not select or go back twice. The
  // base class gets the event in either case.
  if (isClick(event) && event.clickCount == 1) {
    if (event.target == &list)
      select();
    else if (event.target == &backButton)
      back();
  }
  CBaseUI::onMouse(event);
}

int CSinglePlayerUI::dispatchKey(const SKeyEvent& event) {
  // While a screen changes, keys and typed characters go nowhere.
  if (fadeTime > 0.0f) {
    // Characters already typed are dropped too, so they cannot turn up in a text field of the next
    // screen. Returning 1 without calling the base class ends the handling here.
    gKey->flushTyped();
    return 1;
  }
  return CBaseUI::dispatchKey(event);
}

int CSinglePlayerUI::onKey(const SKeyEvent& event) {
  // The same guard as in dispatchKey(), for key events that reach this handler by another way.
  if (fadeTime > 0.0f) {
    gKey->flushTyped();
    return 1;
  }
  if (event.type == kKeyDown) {
    // The state is set directly, without fade or build step. The Esc branch below then still runs,
    // so back() looks up the entry of kStateLeave and not that of the screen on display.
    if (event.code == kScanEsc && gKey->isShiftDown()) gCurrentState = kStateLeave;
    if (event.code == kScanEnter)
      select();
    else if (event.code == kScanEsc)
      back();
  }
  return CBaseUI::onKey(event);
}

// ---------------------------------------------------------------- back moves

namespace {

// Sliders hold floats, and a plain cast would cut 2.9 down to 2; lround gives 3.
int rounded(float value) { return int(std::lround(value)); }

// Keeps the set-up of a race set-up screen for the next time it is built.
void storeRaceSetup(CSinglePlayerUI& ui, SRaceSetupChoice& choice) {
  choice.twoPlayer = ui.twoPlayerMode;
  choice.randomRace = ui.randomRace;
  // With a random race the stored track, time of day and weather keep their earlier values, so the
  // last explicit choice is not lost.
  if (!ui.randomRace) {
    choice.track = ui.chosenTrack;
    choice.timeOfDay = ui.chosenTimeOfDay;
    choice.weather = ui.chosenWeather;
  }
}

int chosenTrackType(const CSinglePlayerUI& ui) {
  // The range check covers a missing choice such as -1 as well as an index past the track count;
  // both give type 0.
  return ui.chosenTrack >= 0 && ui.chosenTrack < gRace.trackCount ? gRace.tracks[ui.chosenTrack].raceType : 0;
}

}  // namespace

void backFromRaceSetup(CSinglePlayerUI& ui) {
  if (gGameMode == kModeQuickRace) {
    gComputerDriverChoice = rounded(ui.driversSlider.value);
    // For a track of race type 3 the lap slider is ignored and the earlier lap count stays.
    if (chosenTrackType(ui) != 3) gLapCountChoice = rounded(ui.lapsSlider.value);
    storeRaceSetup(ui, gQuickRaceChoice);
    ui.changeState(kStateMainMenu);
  } else if (gGameMode == kModeTimeAttack) {
    // Time attack keeps its lap count and set-up apart from those of the quick race, so neither
    // mode overwrites the other. In further modes this back move does nothing.
    gTimeAttackLapCount = rounded(ui.lapsSlider.value);
    storeRaceSetup(ui, gTimeAttackChoice);
    ui.changeState(179);
  }
}

// The track, weather and time lists and the pre-race menu share this move, so the game mode
// decides which screen they return to. A time attack against a ghost returns to the hot-lap list
// (180), otherwise to race set-up (21).
void backFromSetupLists(CSinglePlayerUI& ui) {
  if (gGameMode == kModeCareer)
    ui.changeState(103);
  else if (gGameMode == kModeTimeAttack)
    ui.changeState(gHotLapGhostRace ? 180 : 21);
  else if (gGameMode == kModeFreeRoam)
    ui.changeState(190);
  else
    ui.changeState(21);
}

// State 76 is the vehicle details page of the dealer, 25 the pre-race menu.
void backFromColours(CSinglePlayerUI& ui) { ui.changeState(gGameMode == kModeCareer ? 76 : 25); }

void backFromVehicleSettings(CSinglePlayerUI& ui) {
  ui.changeState(gCareerContext == 2 ? 213 : gCareerContext == 3 ? 206 : 25);
}

// resultsShown tells on which side of the results the player stands: backFromRaceResults() sets it
// on the way to the end-of-race menu (38), and backFromEndOfRace() clears it.
void backFromResults(CSinglePlayerUI& ui) { ui.changeState(ui.resultsShown ? 38 : 37); }

void backFromRaceResults(CSinglePlayerUI& ui) {
  const int team = gRace.getMyTeam(ui.localPlayer);
  // The rating is asked for only with a team above 0. The margin keeps values just under zero from
  // counting: -0.005 goes on to state 38, -0.5 leads to the dismissal (215), and then resultsShown
  // is not set here.
  if (team > 0 && gRace.getMyTeamRating(ui.localPlayer, team) < -0.01f) {
    ui.changeState(215);
    return;
  }
  ui.resultsShown = 1;
  ui.changeState(38);
}

void backFromEndOfRace(CSinglePlayerUI& ui) {
  if (gGameMode == kModeQuickRace) {
    gResumeBackdrop = kBackdropPicture;
    gResumeState = 21;
    gSound.changeMenuBGM("ui-1.wav");
  } else if (gGameMode == kModeTimeAttack) {
    gResumeBackdrop = kBackdropPicture;
    gResumeState = 179;
    gSound.changeMenuBGM("ui-1.wav");
  } else if (gGameMode == kModeCareer) {
    // The lap count and number of computer drivers go back to the player's own choices before the
    // career event list (103) opens.
    gRace.setLapCount(gLapCountChoice);
    gComputerDrivers = gComputerDriverChoice;
    gResumeBackdrop = kBackdropScene;
    gResumeState = 103;
    gSound.changeMenuBGM(gMenuMusicName);
  }
  ui.resultsShown = 0;
  // In a mode not handled above, gResumeState keeps the value it already had and decides the
  // target.
  ui.changeState(gResumeState);
}

void backFromOverwrite(CSinglePlayerUI& ui) {
  ui.changeState(41);
  // While changeState() only starts the fade, state 41 is built later and finds the answer already
  // cleared, so an earlier yes does not carry over to another file name.
  ui.overwriteConfirmed = 0;
}

void backFromGarageLists(CSinglePlayerUI& ui) {
  // gCareerContext records where the garage lists were opened from: 1 the garage menu, 2 the
  // qualifier start, 3 the mission preparation. Context 0 leads to the pre-race menu in a career
  // only; any other combination stays on the screen.
  if (gCareerContext == 1)
    ui.changeState(50);
  else if (gCareerContext == 2)
    ui.changeState(213);
  else if (gCareerContext == 3)
    ui.changeState(206);
  else if (gCareerContext == 0 && gGameMode == kModeCareer)
    ui.changeState(25);
}

// The table also uses this as the choice step of state 99, so confirming that message and going
// back from it do the same.
void backFromRacingMenu(CSinglePlayerUI& ui) {
  gSeriesBrowseType = 4;
  ui.changeState(48);
}

void backFromProfileMenu(CSinglePlayerUI& ui) { ui.changeState(gGameMode == kModeCareer ? 50 : kStateMainMenu); }

void backFromLoadLocation(CSinglePlayerUI& ui) {
  if (gMemoryUnitReturn) {
    // The flag holds for one return: it is cleared here, so the next back move from this screen
    // leads to the location list (142) again. backFromSaveLocation() treats it the same way but
    // returns to 42.
    gMemoryUnitReturn = 0;
    ui.changeState(41);
  } else {
    ui.changeState(142);
  }
}

void backFromSaveLocation(CSinglePlayerUI& ui) {
  if (gMemoryUnitReturn) {
    gMemoryUnitReturn = 0;
    ui.changeState(42);
  } else {
    ui.changeState(142);
  }
}

void backFromNameEntry(CSinglePlayerUI& ui) {
  // Name entry can be left only once a profile exists and the one at index 0 has a name of its
  // own. The count is tested first, so index 0 is not asked for in an empty list. Otherwise the
  // key has no effect.
  if (gGameMode != kModeStart && gRace.getProfileCount() >= 1 && !gRace.hasDefaultProfileName(0))
    ui.changeState(136);
}

void backFromProfileMessages(CSinglePlayerUI& ui) {
  // The order of the tests matters. Local player 1 returns to the vehicle class list (26) in any
  // mode, and resultsShown is tested before kModeMainMenu, so with both true the move goes to the
  // end-of-race menu (38) and not to the title.
  if (ui.localPlayer == 1 || gGameMode == kModeQuickRace || gGameMode == kModeFreeRoam || gGameMode == kModeTimeAttack)
    ui.changeState(26);
  else if (gGameMode == kModeStart)
    ui.changeState(kStateTitle);
  else if (ui.resultsShown)
    ui.changeState(38);
  else if (gGameMode == kModeMainMenu)
    ui.changeState(kStateTitle);
  else
    ui.changeState(136);
}

void backFromSaveQuestion(CSinglePlayerUI& ui) {
  if (gGameMode == kModeStart || gGameMode == kModeMainMenu) {
    ui.changeState(kStateTitle);
  } else if (gGameMode == kModeQuickRace || gGameMode == kModeTimeAttack) {
    ui.changeState(38);
  } else if (gGameMode == kModeCareer) {
    // Another flag for a single return: it leads back to the save question (35) once and is
    // cleared, after which a career returns to the profile menu (136).
    if (gSaveProgressReturn) {
      gSaveProgressReturn = 0;
      ui.changeState(35);
    } else {
      ui.changeState(136);
    }
  } else if (gGameMode == kModeProfiles) {
    ui.changeState(136);
  } else {
    ui.changeState(kStateMainMenu);
  }
}

void backFromFreeRoamSetup(CSinglePlayerUI& ui) {
  // Only the set-up is stored; unlike the quick race, no slider is read for laps or drivers.
  storeRaceSetup(ui, gFreeRoamChoice);
  ui.changeState(kStateMainMenu);
}
