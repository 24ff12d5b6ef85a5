// The game room panel's vehicle set-up pages (every player, 16-25), the
// host's game set-up pages (26-36) and the file transfer pages (37-42).
#include <cstring>

#include "foundation/config/message_table.h"
#include "foundation/system/text_format.h"
#include "multiplayer/multiplayer_lobby.h"
#include "multiplayer/multiplayer_net.h"
#include "multiplayer/multiplayer_ui.h"
#include "net/net_game.h"
#include "net/net_protocol.h"
#include "race/category_names.h"
#include "race/game_message.h"
#include "race/race.h"
#include "race/race_hooks.h"
#include "ui/widgets.h"
#include "world/weather.h"

namespace {

const char* trSettings(const char* t) { return translateMessage(t); }

// Every call of getPlayerList for the kick pages passes an array of this size, so the page that
// lists the names and the command that kicks ask for the same extent of the list.
constexpr int kKickEntries = 32;

// Yields an empty string without an icon table or for an icon outside 0 to kLabelledIcons - 1, so
// a page can use the result as its title unchecked. The pointer leads into the icon table, not to
// a copy.
const char* settingsIconLabel(int icon) {
  if (!gMultiIcons || icon < 0 || icon >= kLabelledIcons) return "";
  return gMultiIcons->entries[icon].label;
}

// A tuning value 0..1 as the whole number 0..100 the pages show.
int shownTuning(float value) { return int(value * 100.0f + 0.5f); }

bool isLocalPlayer(int p) { return p >= 0 && p < gRace.localPlayerCount; }

// 0 stands for no current track; callers then treat the race as neither type 3 nor one of the
// scored types 4 and 5.
int currentRaceType() {
  const STrackInfo* track = gRace.currentTrackInfo();
  return track ? track->raceType : 0;
}

// The index is held against both the loaded count and the array size, and anything outside, such
// as -1, gives null. Callers have to test for null before reading a name or a colour.
const STruckInfo* truckAt(int index) {
  return index >= 0 && index < gRace.truckCount && index < kMaxTrucks ? &gRace.trucks[index] : nullptr;
}

// Bots are left out because the limit on page 35 concerns human players only.
int humanPlayerCount() {
  int humans = 0;
  for (int i = 0; i < gNetGame.playerCount && i < kMaxNetPlayers; ++i)
    if (!gNetGame.players[i].state.isBot) ++humans;
  return humans;
}

// Returns the untranslated message; the caller translates it. The default case is page 25.
const char* tuningPageTitle(int page) {
  switch (page) {
    case 21: return "Adjust Suspension";
    case 22: return "Adjust Axle Ratio";
    case 23: return "Adjust Brake Balance";
    case 24: return "Torque Split";
    default: return "Handling Balance";
  }
}

// The reading side of applyTuning: both switches must pair the same page with the same setting.
// The values are fractions, which the slider pages scale by 100.
float tuningValue(int page, int p) {
  switch (page) {
    case 21: return gRace.getMySprings(p);
    case 22: return gRace.getMyTransferGear(p);
    case 23: return gRace.getMyBrakeBalance(p);
    case 24: return gRace.getMyTorqueSplit(p);
    default: return gRace.getMyHandling(p);
  }
}

}  // namespace

// ---------------------------------------------------------------- helpers

int CMultiplayerPlayerBar::classMaskAfter(int icon, int c) {
  // Icons 84, 86 and 88 take one race class out, while 85, 87 and 89 make theirs the only race
  // class; bits 8 and 16 survive both. With c = 14 (2 + 4 + 8), icon 85 gives (14 & ~7) | 1 = 9.
  // Icon 93 adds the custom bit and keeps the rest; 92 removes it and leaves class 3 as the only
  // race class, so 25 (1 + 8 + 16) becomes 8 | 4 = 12.
  switch (icon) {
    case 84: return c & ~1;
    case 85: return (c & ~7) | 1;
    case 86: return c & ~2;
    case 87: return (c & ~7) | 2;
    case 88: return c & ~4;
    case 89: return (c & ~7) | 4;
    case 90: return c & ~8;
    case 91: return c | 8;
    case 92: return (c & ~(7 | 16)) | 4;
    case 93: return c | 16;
    default: return c;
  }
}

// Adds one class button in one of three states: not allowed by the game, allowed but without a
// truck to choose, or usable. The first two are disabled and say why in the label.
void CMultiplayerPlayerBar::setVehicleClassButton(int icon, const char* name, int mask) {
  if (!gMultiIcons || mAdded >= kLobbyButtons) return;
  // The game's rule is tested first, so a forbidden class reads "Not allowed" even when the player
  // has no such truck either.
  if (!(gNetGame.getAllowedVehicleClasses() & mask)) {
    addLabelledButton(icon, false, translateFormat("%s (Not allowed)"), name);
    return;
  }
  int candidates = 0;
  // Bit 8 is not a class listTrucksOfClass knows; it stands for the player's own list, which is
  // counted through the race object and needs a local player. The other masks are only counted
  // here, hence the null output.
  if (mask == 8)
    candidates = isLocalPlayer(player) ? gRace.getMyTruckCount(player, 1) : 0;
  else
    candidates = listTrucksOfClass(mask, nullptr);
  // The name goes through "%s" so that a percent sign in it is not taken as a format.
  if (candidates > 0)
    addLabelledButton(icon, true, "%s", name);
  else
    addLabelledButton(icon, false, translateFormat("%s (You do not have one)"), name);
}

// Turns the slider position into a fraction and stores it under the setting of the current page:
// 45 on a range of 100 stores 0.45. Dividing by the range alone is right because the tuning pages
// open with a minimum of 0.
void CMultiplayerPlayerBar::applyTuning() {
  if (page < 21 || page > 25 || !isLocalPlayer(player)) return;
  const float range = slider.maximum - slider.minimum;
  // Keeps the division below from running on an empty range.
  if (range <= 0.0f) return;
  const float value = slider.value / range;
  switch (page) {
    case 21: gRace.setMySprings(player, value); break;
    case 22: gRace.setMyTransferGear(player, value); break;
    case 23: gRace.setMyBrakeBalance(player, value); break;
    case 24: gRace.setMyTorqueSplit(player, value); break;
    default: gRace.setMyHandling(player, value); break;
  }
}

// ---------------------------------------------------------------- preparations

void CMultiplayerPlayerBar::openVehicleOrGamePopup(int newPage) {
  // Runs once when a page is opened: it fills the popup, slider or text entry and picks the
  // selected button. The matching case in runVehiclePages or runGameSetupPages then polls for the
  // outcome, so the item values given to popup->add here must mean the same there.
  const int p = player;
  switch (newPage) {
    case 18: {
      if (!isLocalPlayer(p)) {
        back();
        return;
      }
      popup->clear();
      popup->setText(trSettings("Select Vehicle"));
      // The item values differ by filter: positions in the player's own list for 8, indices into
      // gRace.trucks otherwise. Page 18 reads the result by the same filter, so vehicleClassFilter
      // must not change while the popup is open.
      if (vehicleClassFilter == 8) {
        const int count = gRace.getMyTruckCount(p, 1);
        const int current = gRace.getMyCurrentTruck(p, 1);
        for (int i = 0; i < count; ++i) {
          const STruckInfo* truck = truckAt(gRace.getMyTruck(p, i, 1));
          // A truck that cannot be found still gets an item with an empty name, so every position
          // in the player's list keeps its entry.
          const int index = popup->add(truck ? truck->name : "", i);
          if (i == current) popup->select(index);
        }
      } else {
        // One array shared by all panels and calls; it is refilled here each time and its contents
        // are not needed after the loop.
        static int trucks[kMaxTrucks];
        const int count = listTrucksOfClass(vehicleClassFilter, trucks);
        const int current = gRace.getMyTruck(p, -1, 3);
        for (int i = 0; i < count; ++i) {
          const int index = popup->add(gRace.trucks[trucks[i]].name, trucks[i]);
          if (trucks[i] == current) popup->select(index);
        }
      }
      // An empty list returns to the parent page at once instead of leaving the page waiting on a
      // popup without a choice.
      if (popup->getCount() > 0) {
        showPopup();
        selectedButton = 0;
      } else {
        back();
      }
      return;
    }
    case 19: {
      if (!isLocalPlayer(p)) {
        back();
        return;
      }
      popup->clear();
      popup->setText(trSettings("Vehicle Color"));
      const STruckInfo* truck = truckAt(gRace.getMyTruck(p, -1, 3));
      const int current = gRace.getMyVehicleColor(p, -1);
      // The truck's own count is cut to the size of the colour array, and a missing truck counts
      // as no colours.
      const int count = truck ? (truck->colourCount < kMaxTruckColors ? truck->colourCount : kMaxTruckColors) : 0;
      for (int c = 0; c < count; ++c) {
        const SVehicleColor& colour = truck->colours[c];
        const int index = popup->add(colour.name[0] ? colour.name : trSettings("Sample"), c);
        // Clamps before converting, since a float outside the target's range has no defined
        // integer value. The three channels are packed as opaque 0xAARRGGBB: (255, 128, 0) becomes
        // 0xFFFF8000.
        const auto channel = [](float v) { return uint32_t(v < 0.0f ? 0 : v > 255.0f ? 255 : int(v)); };
        popup->setItemColor(index, 0xFF000000u | channel(colour.rgb[0]) << 16 | channel(colour.rgb[1]) << 8 |
                                       channel(colour.rgb[2]));
        if (c == current) popup->select(index);
      }
      showPopup();
      selectedButton = 0;
      return;
    }
    // The five tuning pages share one slider, so its range, step and value are set anew for the
    // page being opened. A stored 0.45 puts it at 45, which applyTuning turns back into 0.45.
    case 21: case 22: case 23: case 24: case 25:
      slider.minimum = 0.0f;
      slider.maximum = 100.0f;
      slider.setStep(5.0f);
      if (isLocalPlayer(p)) slider.setValue(tuningValue(newPage, p) * 100.0f);
      return;
    case 27:
      popup->clear();
      popup->setText(trSettings("Select Track"));
      // The item value is the place in the sorted list, not the race object's track index; page 27
      // translates it through gLobbyTrackIndex.
      for (int i = 0; i < gLobbyTrackCount; ++i) popup->add(gLobbyTrackNames[i], i);
      showPopup();
      selectedButton = 0;
      return;
    case 28:
      // Button 0 is the way back, so weather n sits on button n + 1. Type 3, for example, selects
      // button 4, whose icon 50 commandGameSetup maps to weather 3 again.
      selectedButton = gWeather.type + 1;
      return;
    case 29:
      selectedButton = gWeather.timeOfDay + 1;
      return;
    case 30: {
      // The lap count doubles as the duration in minutes for time-limited race types; only the
      // wording differs, and the same 1 to 20 are offered.
      const bool minutes = isTimeLimitedRaceType(currentRaceType()) != 0;
      popup->clear();
      popup->setText(minutes ? trSettings("Select race duration") : trSettings("Select number of laps"));
      const int laps = gRace.getLapCount();
      for (int n = 1; n <= 20; ++n) {
        char text[kMaxMessageLength];  // a translation of any length, whole
        formatText(text, sizeof text, translateFormat(minutes ? "%d minutes" : "%d"), n);
        const int index = popup->add(text, n);
        if (n == laps) popup->select(index);
      }
      showPopup();
      selectedButton = 0;
      return;
    }
    case 31: {
      SNetKickEntry entries[kKickEntries];
      // With the way back on button 0, the number of entries is also the button of the last name.
      selectedButton = gNetGame.getPlayerList(entries, kKickEntries);
      return;
    }
    case 33:
      selectedButton = gNetGame.gridOrder + 1;
      return;
    case 34:
      // The game password is a secret: shown hidden, and edited from where it ends.
      if (gMultiUI)
        gMultiUI->openTextEntry(trSettings("Set game password"), trSettings("Enter password:"),
                                gNetGame.getGamePassword(), kGamePasswordChars + 1, 1, 8, kEditHidden);
      return;
    case 35: {
      popup->clear();
      popup->setText(trSettings("Set maximum number of human players"));
      // The choice starts at the humans already in the game, but not below 2, so the limit cannot
      // be picked under the present number: 5 humans offer 5 to 8, a lone host 2 to 8.
      int first = humanPlayerCount();
      if (first < 2) first = 2;
      const int current = gNetGame.getMaxPlayers();
      for (int k = first; k <= 8; ++k) {
        char text[kMaxMessageLength];
        formatText(text, sizeof text, translateFormat("%d"), k);
        const int index = popup->add(text, k);
        if (k == current) popup->select(index);
      }
      showPopup();
      selectedButton = 0;
      return;
    }
    case 42:
      if (gMultiUI) gMultiUI->askTrackUrl();
      return;
    default:
      return;
  }
}

// ---------------------------------------------------------------- vehicle pages

bool CMultiplayerPlayerBar::runVehiclePages() {
  const int p = player;
  // Tested on each run, before any page case, so the cases below can pass p to the race object
  // without checking it again.
  if (!isLocalPlayer(p)) {
    goPage(1, 1);
    return true;
  }
  switch (page) {
    case 16: {
      setTitleText(settingsIconLabel(8));
      addButton(75);
      const STruckInfo* truck = truckAt(gRace.getMyTruck(p, -1, 3));
      addLabelledButton(11, true, translateFormat("Vehicle: %s"), truck ? truck->name : "");
      const int colour = gRace.getMyVehicleColor(p, -1);
      // The colour number is checked against the truck's count and the array size before the
      // lookup. An invalid or nameless colour falls back to the plain label below.
      const char* colourName =
          truck && colour >= 0 && colour < kMaxTruckColors && colour < truck->colourCount ? truck->colours[colour].name : "";
      if (colourName[0])
        addLabelledButton(12, true, translateFormat("Vehicle color: %s"), colourName);
      else
        addLabelledButton(12, true, "%s", trSettings("Vehicle color"));
      addLabelledButton(24, true, translateFormat("Tires: %s"), tireCutDisplayName(gRace.getMyTireCut(p)));
      // The icon shows the present state and its command switches to the other: 29 while automatic
      // shifting is on, 30 while it is off.
      addButton(gRace.getMyAutoShift(p) ? 29 : 30);
      // A part the truck lacks leaves a disabled button in place, so the buttons after it keep
      // their positions.
      if (gRace.myTruckHasRaceSprings(p))
        addLabelledButton(13, true, translateFormat("Suspension: %d"), shownTuning(gRace.getMySprings(p)));
      else
        addLabelledButton(13, false, "%s", trSettings("Suspension: Cannot modify"));
      if (gRace.myTruckHasRaceGearbox(p))
        addLabelledButton(14, true, translateFormat("Axle Ratio: %d"), shownTuning(gRace.getMyTransferGear(p)));
      else
        addLabelledButton(14, false, "%s", trSettings("Axle Ratio: Cannot modify"));
      if (gRace.myTruckHasBrakeBiasController(p)) {
        // The value is the rear share. Rounding once and subtracting keeps the sum at 100: 0.45
        // shows as F55/45R.
        const int b = shownTuning(gRace.getMyBrakeBalance(p));
        addLabelledButton(15, true, translateFormat("Brake Balance: F%d/%dR"), 100 - b, b);
      } else {
        addLabelledButton(15, false, "%s", trSettings("Brake Balance: Cannot modify"));
      }
      if (gRace.myTruckHasRaceTransferCase(p)) {
        const int t = shownTuning(gRace.getMyTorqueSplit(p));
        addLabelledButton(16, true, translateFormat("Torque Split: F%d/%dR"), 100 - t, t);
      } else {
        addLabelledButton(16, false, "%s", trSettings("Torque Split: Cannot modify"));
      }
      addLabelledButton(17, true, translateFormat("Handling Balance: %d"), shownTuning(gRace.getMyHandling(p)));
      return false;
    }
    case 17:
      setTitleText(trSettings("Select vehicle"));
      addButton(77);
      // The masks given here must agree with the filters commandVehicle sets for icons 18 to 22.
      setVehicleClassButton(18, raceClassName(1), 1);
      setVehicleClassButton(19, raceClassName(2), 2);
      setVehicleClassButton(20, raceClassName(3), 4);
      setVehicleClassButton(21, truckSourceName(1), 8);
      setVehicleClassButton(22, truckSourceName(2), 16);
      return false;
    case 18: {
      setTitleText(trSettings("Select Vehicle"));
      const int r = popupResult();
      // -1 means the popup is still open. Any other negative result changes nothing and just
      // leaves the page.
      if (r == -1) return false;
      if (r >= 0) {
        // The result is checked against the list's present size, not the one at opening. The truck
        // type set along with the choice is 1 for the player's own trucks, 2 for custom ones and 0
        // for the race classes.
        if (vehicleClassFilter == 8) {
          if (r < gRace.getMyTruckCount(p, 1)) {
            gRace.setMyTruckType(p, 1);
            gRace.setMyCurrentTruck(p, r);
          }
        } else if (r < gRace.truckCount) {
          gRace.setMyTruckType(p, vehicleClassFilter == 16 ? 2 : 0);
          gRace.setMyTruck(p, r);
        }
      }
      back();
      return true;
    }
    case 19: {
      setTitleText(trSettings("Select vehicle color"));
      const int r = popupResult();
      if (r == -1) return false;
      if (r >= 0 && r < kMaxTruckColors) gRace.setMyVehicleColor(p, r, -1);
      back();
      return true;
    }
    case 20:
      setTitleText(trSettings("Select Tire Cut"));
      addButton(77);
      // These four land on buttons 1 to 4, which commandVehicle turns into tire cuts 0 to 3.
      for (int icon = 25; icon <= 28; ++icon) addButton(icon);
      return false;
    default: {  // 21..25: the tuning slider
      setTitleText(trSettings(tuningPageTitle(page)));
      addButton(77);
      slider.visible = 1;
      const int value = int(slider.value);
      const int top = int(slider.maximum);
      char text[32];
      // Brake balance and torque split show both shares, front first as on page 16: a slider at 45
      // of 100 reads 55/45.
      if (page == 23 || page == 24)
        formatText(text, sizeof text, translateFormat("%d/%d"), top - value, value);
      else
        formatText(text, sizeof text, translateFormat("%d"), value);
      slider.setValueText(text);
      // The rows are in page order from 21 to 25 and are picked by page - 21, so a new tuning page
      // needs its row at the same place.
      static const char* const kEnds[5][2] = {
          {"SOFT", "FIRM"}, {"ACC", "TSPD"}, {"FRNT", "REAR"}, {"FWD", "RWD"}, {"UNDR", "OVER"}};
      slider.setMinText(trSettings(kEnds[page - 21][0]));
      slider.setMaxText(trSettings(kEnds[page - 21][1]));
      return false;
    }
  }
}

// Page 16 goes by icon, because the shifting button changes its icon with its state; page 20 goes
// by position. On the slider pages the way back is the only icon button, so the default case
// serves them.
void CMultiplayerPlayerBar::commandVehicle(int icon, int index) {
  const int p = player;
  switch (page) {
    case 16:
      switch (icon) {
        case 11: openSettingPopup(17, -1); return;
        case 12: openSettingPopup(19, -1); return;
        case 24: openSettingPopup(20, -1); return;
        case 29:
          if (isLocalPlayer(p)) gRace.setMyAutoShift(p, 0);
          return;
        case 30:
          if (isLocalPlayer(p)) gRace.setMyAutoShift(p, 1);
          return;
        // Icons 13 to 17 and pages 21 to 25 run in the same order: icon 15 opens page 23.
        case 13: case 14: case 15: case 16: case 17: openSettingPopup(21 + icon - 13, -1); return;
        case 75: back(); return;
        default: return;
      }
    case 17:
      switch (icon) {
        case 18: vehicleClassFilter = 1; break;
        case 19: vehicleClassFilter = 2; break;
        case 20: vehicleClassFilter = 4; break;
        case 21: vehicleClassFilter = 8; break;
        case 22: vehicleClassFilter = 16; break;
        default: back(); return;
      }
      // The filter has to be set before this call, since opening page 18 fills the popup from it.
      // Icons other than the five have already gone back.
      openSettingPopup(18, -1);
      return;
    case 20:
      // Button 0 is the way back and leaves the tire cut alone; buttons 1 to 4 set cuts 0 to 3.
      if (index >= 1 && index <= 4 && isLocalPlayer(p)) gRace.setMyTireCut(p, index - 1);
      back();
      return;
    default:
      back();
      return;
  }
}

// ---------------------------------------------------------------- game set-up pages

bool CMultiplayerPlayerBar::runGameSetupPages() {
  // Only the host's first panel sets the game up.
  if (page <= 36 && (gNetGame.role != 1 || player != 0)) {
    // Pages from 37 on pass this test for every role, as a client asks for the host's track from
    // page 37.
    goPage(1, 1);
    return true;
  }
  const int raceType = currentRaceType();
  // Race types 4 and 5 cannot change the grid order or vehicle collisions; page 32 disables both
  // buttons for them.
  const bool scored = raceType == 4 || raceType == 5;
  switch (page) {
    case 26: {
      setTitleText(settingsIconLabel(9));
      addButton(75);
      const STrackInfo* track = gRace.currentTrackInfo();
      addLabelledButton(31, true, translateFormat("Track: %s"), track ? track->displayName : "");
      if (isTimeLimitedRaceType(raceType)) {
        addLabelledButton(35, true, translateFormat("Race time: %d minutes"), gRace.getLapCount());
      } else if (raceType == 3) {
        // Type 3 gets no lap button and is held to one lap. The comparison avoids setting the
        // count again each time the page is built. Without that button the later ones move up a
        // place, so the commands of this page go by icon.
        if (gRace.getLapCount() != 1) gRace.setLapCount(1);
      } else {
        addLabelledButton(34, true, translateFormat("Number of laps: %d"), gRace.getLapCount());
      }
      addLabelledButton(47, true, translateFormat("Weather: %s"), getWeatherName(unsigned(gWeather.type)));
      addLabelledButton(53, true, translateFormat("Time of day: %s"), getTimeOfDayName(unsigned(gWeather.timeOfDay)));
      addButton(36, gNetGame.canAddBot());
      SNetKickEntry entries[kKickEntries];
      // The kick button is usable only while there is someone to kick.
      addButton(58, gNetGame.getPlayerList(entries, kKickEntries) > 0);
      return false;
    }
    case 27: {
      setTitleText(trSettings("Select track"));
      const int r = popupResult();
      if (r == -1) return false;
      // Turns the place in the sorted list into the race object's track index.
      if (r >= 0 && r < gLobbyTrackCount) gRace.setCurrentTrack(gLobbyTrackIndex[r]);
      back();
      return true;
    }
    case 28:
      setTitleText(trSettings("Select weather"));
      // The order matters: the button after the way back must be weather 0, the next 1 and so on,
      // to agree with the selection made when the page opens.
      for (int icon : {78, 48, 51, 52, 50}) addButton(icon);
      return false;
    case 29:
      setTitleText(trSettings("Select time of day"));
      for (int icon : {78, 54, 55}) addButton(icon);
      return false;
    case 30: {
      setTitleText(isTimeLimitedRaceType(raceType) ? trSettings("Select race duration")
                                                   : trSettings("Select number of laps"));
      const int r = popupResult();
      if (r == -1) return false;
      if (r >= 1 && r <= 20) gRace.setLapCount(r);
      back();
      return true;
    }
    case 31: {
      SNetKickEntry entries[kKickEntries];
      // The list is fetched anew on every run because players can leave while the page is open;
      // once it is empty the page closes itself.
      const int count = gNetGame.getPlayerList(entries, kKickEntries);
      if (count == 0) {
        // Button 6 is the kick button of page 26 when the lap or race time button is present.
        goPage(26, 6);
        return true;
      }
      setTitleText(settingsIconLabel(58));
      addButton(78);
      // One of the 15 buttons is the way back, which leaves room for 14 names; further entries are
      // not shown.
      for (int i = 0; i < count && mAdded < kLobbyButtons; ++i) {
        char name[kMultiIconLabelSize];
        gNetGame.getKickName(entries[i], name, sizeof name);
        addLabelledButton(71, true, "%s", name);
      }
      return false;
    }
    case 32:
      setTitleText(settingsIconLabel(10));
      addButton(75);
      addLabelledButton(59, !scored, translateFormat("Grid order: %s"), gridOrderName(gNetGame.gridOrder));
      addButton(72);
      addLabelledButton(73, true, translateFormat("Maximum players: %d"), gNetGame.getMaxPlayers());
      addButton(83);
      // As with shifting, the icon shows the present state: 43 while collisions are on, and
      // pressing it turns them off. Late joining works alike with 45 and 46.
      addButton(gNetGame.getVehicleCollisions() ? 43 : 44, !scored);
      addButton(gNetGame.getAllowLateJoin() ? 45 : 46);
      return false;
    case 33:
      setTitleText(trSettings("Select grid order"));
      for (int icon : {78, 60, 61, 62}) addButton(icon);
      return false;
    case 34:
      setTitleText(settingsIconLabel(72));
      // Kind 8 is the password entry opened with this page. The page stays while that entry is
      // active and returns to its parent once it is gone.
      if (gMultiUI && gMultiUI->textEntryKind == 8) return false;
      back();
      return true;
    case 35: {
      setTitleText(trSettings("Set maximum number of human players"));
      const int r = popupResult();
      if (r == -1) return false;
      if (r >= 0) gNetGame.setMaxPlayers(r);
      back();
      return true;
    }
    case 36: {
      setTitleText(settingsIconLabel(83));
      addButton(78);
      const int c = gNetGame.getAllowedVehicleClasses();
      // While custom trucks are allowed the other four buttons are disabled, and only icon 92
      // leads out of that state.
      const bool custom = (c & 16) != 0;
      // Each icon names the change it makes: a set bit shows the one that removes it, a clear bit
      // the one that adds it, as classMaskAfter reads them.
      addButton(c & 1 ? 84 : 85, !custom);
      addButton(c & 2 ? 86 : 87, !custom);
      addButton(c & 4 ? 88 : 89, !custom);
      addButton(c & 8 ? 90 : 91, !custom);
      addButton(custom ? 92 : 93);
      return false;
    }
    case 37: {
      setTitleText(settingsIconLabel(79));
      addButton(75);
      addButton(80, gNetGame.connectionCount >= 2);
      const int mine = gNetGame.myConnection;
      // Only a client whose own connection has a nonzero track status gets the request button. The
      // index is checked before the connection array is read.
      if (gNetGame.role == 2 && mine >= 0 && mine < gNetGame.connectionCount &&
          gNetGame.connections[mine].trackStatus != 0)
        addButton(81);
      return false;
    }
    case 40:
      gGameMessages.addMessage(kMessageNetState, trSettings("Not yet implemented"), nullptr);
      back();
      return true;
    case 42:
      setTitleText(settingsIconLabel(82));
      // Works like the password page, with text entry kind 10.
      if (gMultiUI && gMultiUI->textEntryKind == 10) return false;
      back();
      return true;
    default:  // 38, 39, 41: nothing
      mTitleShown = false;
      return false;
  }
}

// Goes by icon where buttons come and go or change with a state, and by position where the buttons
// are a plain numbered list. Choosing from such a list returns to the parent page, while switches
// and kicks stay on theirs.
void CMultiplayerPlayerBar::commandGameSetup(int icon, int index) {
  switch (page) {
    case 26:
      switch (icon) {
        case 31: openSettingPopup(27, -1); return;
        case 34: case 35: openSettingPopup(30, -1); return;
        case 47: openSettingPopup(28, -1); return;
        case 53: openSettingPopup(29, -1); return;
        case 36:
          // Asked again at the press, since the game may have filled up after the button was
          // built.
          if (gNetGame.canAddBot()) {
            char name[kNetNameSize];
            makeBotName(gNetGame, name, sizeof name);
            gNetGame.addBot(name);
          }
          return;
        case 58: openSettingPopup(31, -1); return;
        default:
          if (index == 0) back();
          return;
      }
    case 28: {
      // Snow (icon 49) is never offered: the weather object does not take it.
      const int weather = icon == 48 ? 0 : icon == 51 ? 1 : icon == 52 ? 2 : icon == 50 ? 3 : -1;
      // The way back has no weather of its own and arrives as -1, so it only leaves the page.
      if (weather >= 0) gWeather.setWeather(weather);
      back();
      return;
    }
    case 29:
      // Midday, dusk, night and pitch black; the page shows the first two,
      // and the weather refuses the others.
      if (index >= 1 && index <= 4) gWeather.setTimeOfDay(index - 1);
      back();
      return;
    case 31: {
      if (index == 0) {
        back();
        return;
      }
      // The entries are fetched again rather than kept from the page, and button n stands for
      // entry n - 1. The upper bound covers a list that has become shorter. After a kick the page
      // stays open; runGameSetupPages closes it when nobody is left.
      SNetKickEntry entries[kKickEntries];
      const int count = gNetGame.getPlayerList(entries, kKickEntries);
      if (index >= 1 && index <= count) gNetGame.kick(entries[index - 1]);
      return;
    }
    case 32:
      switch (icon) {
        case 59: openSettingPopup(33, -1); return;
        case 72: openSettingPopup(34, -1); return;
        case 73: openSettingPopup(35, -1); return;
        case 83: openSettingPopup(36, -1); return;
        case 43: gNetGame.setVehicleCollisions(0); return;
        case 44: gNetGame.setVehicleCollisions(1); return;
        case 45: gNetGame.setAllowLateJoin(0); return;
        case 46: gNetGame.setAllowLateJoin(1); return;
        case 41: gNetGame.setTeamMode(0); return;
        case 42: gNetGame.setTeamMode(1); return;
        default:
          if (index == 0) back();
          return;
      }
    case 33:
      // Buttons 1 to 3 are grid orders 0 to 2; button 0 changes nothing and goes back.
      if (index >= 1 && index <= 3) gNetGame.setGridOrder(index - 1);
      back();
      return;
    case 36:
      // The new mask is worked out from the game's current one, not from what the page showed. The
      // page stays open so that several classes can be switched in a row.
      if (icon >= 84 && icon <= 93)
        gNetGame.setAllowedVehicleClasses(classMaskAfter(icon, gNetGame.getAllowedVehicleClasses()));
      else
        back();
      return;
    case 37:
      switch (icon) {
        case 75: back(); return;
        case 80: openSettingPopup(40, -1); return;
        case 82: openSettingPopup(42, -1); return;
        case 32: openSettingPopup(38, -1); return;
        case 81: {
          char message[256];
          // Emptied first, so a failed request that writes no reason posts no message. The page is
          // left whether or not the request succeeds.
          message[0] = 0;
          if (!gNetGame.requestServerTrack(message, sizeof message) && message[0])
            gGameMessages.addMessage(kMessageNetState, message, nullptr);
          back();
          return;
        }
        default: return;
      }
    default:
      back();
      return;
  }
}
