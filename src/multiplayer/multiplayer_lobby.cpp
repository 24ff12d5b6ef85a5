// The game room's container, the panel's frame work (per-frame cycle, input,
// popups, the back tree), the main, readiness, chat, player set-up and
// second-player pages, and the sorted track list.
#include "multiplayer/multiplayer_lobby.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "foundation/config/message_table.h"
#include "foundation/system/text_format.h"
#include "multiplayer/multiplayer_net.h"
#include "multiplayer/multiplayer_ui.h"
#include "net/net_game.h"
#include "race/race.h"
#include "ui/desktop.h"

namespace {

const char* trLobby(const char* t) { return translateMessage(t); }

constexpr int kLobbyJoinKey = 530;  // the second player's join key

const char* lobbyIconLabel(int icon) {
  if (!gMultiIcons || icon < 0 || icon >= kLabelledIcons) return "";
  return gMultiIcons->entries[icon].label;
}

// Where Esc or a back button leads: the page to show and the button to select there. hide also
// closes the popup, and chatFocus moves the keyboard focus to the chat line.
struct SLobbyBack {
  int page, button;
  bool hide, chatFocus;
};

// The parent of a page (panel: 0 or 1; ready: the player is ready).
SLobbyBack lobbyBackOf(int from, int panel, bool ready) {
  switch (from) {
    case 0: return {1, 0, false, false};
    case 1: return panel == 0 ? SLobbyBack{0, 1, false, false} : SLobbyBack{43, 1, false, false};
    case 2: return {1, 1, false, false};
    case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 10:
      // A ready player returns to page 2 directly. Page 1 would redirect there anyway, but with
      // button 0 selected instead of button 1.
      return ready ? SLobbyBack{2, 1, true, false} : SLobbyBack{1, 2, true, false};
    case 11: return {1, 3, false, false};
    case 12: return {1, 3, false, true};
    case 13: return {11, 2, false, false};
    case 14: return {11, 3, false, false};
    case 15: return {11, 2, true, false};
    case 16: return {1, 4, false, false};
    case 17: return {16, 1, false, false};
    case 18: return {16, 1, true, false};
    case 19: return {16, 2, true, false};
    case 20: return {16, 3, false, false};
    case 21: return {16, 5, false, false};
    case 22: return {16, 6, false, false};
    case 23: return {16, 7, false, false};
    case 24: return {16, 8, false, false};
    case 25: return {16, 9, false, false};
    case 26: return {1, 5, false, false};
    case 27: return {26, 1, true, false};
    case 28: return {26, 3, false, false};
    case 29: return {26, 4, false, false};
    case 30: return {26, 2, true, false};
    case 31: return {26, 6, false, false};
    case 32: return {1, 6, false, false};
    case 33: return {32, 1, false, false};
    case 34: return {32, 2, false, true};
    case 35: return {32, 3, true, false};
    case 36: return {32, 4, false, false};
    case 37: return {1, 7, false, false};
    case 38: return {37, 6, false, false};
    case 40: return {37, 2, true, false};
    case 42: return {37, 1, true, false};
    case 43: return {1, 0, false, false};
    default: return {1, 1, false, false};
  }
}

void focusChatLine() {
  if (gMultiUI) gMultiUI->chatLine.requestFocus();
}

// Byte order: a name sorts before any longer name it begins with.
bool lobbyNameAfter(const char* a, const char* b) {
  return std::strcmp(a, b) > 0;
}

}  // namespace

// ---------------------------------------------------------------- track list

int gLobbyTrackCount = 0;
// Parallel to gLobbyTrackNames: entry i of both belongs to the same track, and the value here is
// its index in gRace.tracks. Only the first gLobbyTrackCount entries are valid.
int gLobbyTrackIndex[kLobbyTracks] = {};
char gLobbyTrackNames[kLobbyTracks][kLobbyTrackNameSize] = {};

// Collects the tracks of every race type but 6 and sorts them by display name. The result is
// shared by both panels and rebuilt by each panel's setup.
void buildLobbyTrackList() {
  gLobbyTrackCount = 0;
  for (int i = 0; i < gRace.trackCount && i < kMaxTracks && gLobbyTrackCount < kLobbyTracks; ++i) {
    const STrackInfo& track = gRace.tracks[i];
    if (track.raceType == 6) continue;
    gLobbyTrackIndex[gLobbyTrackCount] = i;
    copyText(gLobbyTrackNames[gLobbyTrackCount], kLobbyTrackNameSize, track.displayName);
    ++gLobbyTrackCount;
  }
  const STrackInfo* current = gRace.currentTrackInfo();
  // A current track that is not in the list is replaced by a listed one. This happens before the
  // sort, so entry 0 is the first listed track in gRace.tracks order, not the first by name.
  if (current && current->raceType == 6 && gLobbyTrackCount > 0) gRace.setCurrentTrack(gLobbyTrackIndex[0]);
  // Neighbouring pairs until a pass swaps nothing: equal names keep their order.
  for (bool swapped = true; swapped;) {
    swapped = false;
    for (int i = 0; i + 1 < gLobbyTrackCount; ++i) {
      if (!lobbyNameAfter(gLobbyTrackNames[i], gLobbyTrackNames[i + 1])) continue;
      // Name and index are swapped together, or the list would show one track and select another.
      // For C, A, B the first pass gives A, C, B and then A, B, C; the second swaps nothing and
      // ends the loop.
      char name[kLobbyTrackNameSize];
      std::memcpy(name, gLobbyTrackNames[i], sizeof name);
      std::memcpy(gLobbyTrackNames[i], gLobbyTrackNames[i + 1], sizeof name);
      std::memcpy(gLobbyTrackNames[i + 1], name, sizeof name);
      const int index = gLobbyTrackIndex[i];
      gLobbyTrackIndex[i] = gLobbyTrackIndex[i + 1];
      gLobbyTrackIndex[i + 1] = index;
      swapped = true;
    }
  }
}

// Writes the indexes of the matching trucks to out and returns their number; a null out only
// counts. Bits 1, 2 and 4 of the mask pick quickClass 1, 2 and 3, and bit 16 picks truckClass 0,
// so mask 5 takes quick classes 1 and 3. The output must have room for up to kMaxTrucks entries.
int listTrucksOfClass(int mask, int* out) {
  int count = 0;
  for (int i = 0; i < gRace.truckCount && i < kMaxTrucks; ++i) {
    const STruckInfo& truck = gRace.trucks[i];
    bool match = false;
    if (truck.truckClass == 0) {  // the custom vehicle class
      match = (mask & 16) != 0;
    } else {
      switch (truck.quickClass) {
        case 1: match = (mask & 1) != 0; break;
        case 2: match = (mask & 2) != 0; break;
        case 3: match = (mask & 4) != 0; break;
        default: break;
      }
    }
    if (!match) continue;
    if (out) out[count] = i;
    ++count;
  }
  return count;
}

// ---------------------------------------------------------------- the panel

CMultiplayerPlayerBar::CMultiplayerPlayerBar() = default;

// The title, slider and buttons are members of this object, so they are detached before their own
// destructors run.
CMultiplayerPlayerBar::~CMultiplayerPlayerBar() { removeAll(); }

// Can be called again: the children are added only the first time, while the page, selection and
// bounds are reset on each call. A null popup is accepted, and the popup methods below check for
// it.
void CMultiplayerPlayerBar::setup(int localPlayer, CPopupMenu3D* panelPopup) {
  popup = panelPopup;
  if (!mChildrenAdded) {
    add(&title);
    add(&slider);
    for (CButton3D& b : buttons) add(&b);
    mChildrenAdded = true;
  }
  const int smallH = multiplayerSmallFontHeight();
  slider.setBounds(100, 32, 400, smallH);
  // Room for each end label, which the slider draws in the main font.
  slider.labelWidth = gBaseUI ? gBaseUI->getTextWidth("WWWW") : 0;
  visibleButtons = 0;
  page = 1;
  inputDevice = 0;
  selectedButton = 1;
  player = localPlayer;
  buildLobbyTrackList();
}

// Turns a button position back into an icon number by measuring how far its entry lies into the
// icon table. Commands are chosen by this number. Hidden buttons, buttons without an entry and
// entries outside the table give -1.
int CMultiplayerPlayerBar::buttonIcon(int index) const {
  if (index < 0 || index >= kLobbyButtons || !gMultiIcons || !buttons[index].visible) return -1;
  const SMultiIconEntry* e = buttons[index].entry;
  if (!e) return -1;
  const long icon = e - gMultiIcons->entries;
  return icon >= 0 && icon < kLabelledIcons ? int(icon) : -1;
}

// Puts the icon on the next free button. buildPage sets mAdded to 0 before each run of a page, so
// the order of the calls is the order on screen. A call with a bad icon or no button left does
// nothing.
void CMultiplayerPlayerBar::addButton(int icon, bool enabled) {
  if (mAdded >= kLobbyButtons || !gMultiIcons || icon < 0 || icon >= kLabelledIcons) return;
  CButton3D& b = buttons[mAdded++];
  b.setEntry(&gMultiIcons->entries[icon]);
  b.enabled = enabled ? 1 : 0;
}

// The label is written into the shared icon table, not into the button, so it stays there and
// shows wherever that icon is used until it is written again. Text too long for the label is cut.
void CMultiplayerPlayerBar::addLabelledButton(int icon, bool enabled, const char* format, ...) {
  if (!gMultiIcons || icon < 0 || icon >= kLabelledIcons) return;
  char text[kMultiIconLabelSize];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  copyText(gMultiIcons->entries[icon].label, kMultiIconLabelSize, text);
  addButton(icon, enabled);
}

void CMultiplayerPlayerBar::showPopup() {
  if (!popup) return;
  popup->layout();
  popup->show(1);
  popup->requestFocus();
}

void CMultiplayerPlayerBar::hidePopup() {
  if (popup) popup->hide();
}

// The popup's answer: -1 while it is still open (also when a screen change
// has hidden it: the page keeps waiting until Esc takes it back).
int CMultiplayerPlayerBar::popupResult() const { return popup ? popup->result : -2; }

void CMultiplayerPlayerBar::sendChatPhrase(const char* phrase) {
  if (!phrase || !phrase[0]) return;
  // With no record of the panel's player (-1) the line goes out under this
  // machine's name.
  gNetGame.addChatOut(gNetGame.findPlayer(gNetGame.myConnection, player), phrase, -1, 64);
}

// Changes page without filling a popup, for redirects while a page is being built. The caller then
// returns true so that buildPage runs the new page.
void CMultiplayerPlayerBar::goPage(int newPage, int button) {
  page = newPage;
  selectedButton = button;
}

void CMultiplayerPlayerBar::back() {
  const bool ready = player >= 0 && gNetGame.isPlayerReady(player);
  const SLobbyBack to = lobbyBackOf(page, player > 0 ? 1 : 0, ready);
  // Leaving page 2 has to withdraw readiness, since page 1 sends a ready player straight back to
  // page 2.
  if (page == 2) gNetGame.setPlayerReady(player, false);
  if (to.hide) hidePopup();
  page = to.page;
  selectedButton = to.button;
  if (to.chatFocus) focusChatLine();
}

// Switches to a page and fills and shows the popup it needs. A negative row selects button 1;
// popup pages then set the selection to 0. Pages not handled here, including plain ones such as 1
// and 2, are passed on to openVehicleOrGamePopup.
void CMultiplayerPlayerBar::openSettingPopup(int newPage, int row) {
  page = newPage;
  selectedButton = row < 0 ? 1 : row;
  if (!popup) return;
  if (newPage == 3) {
    popup->clear();
    popup->setText(lobbyIconLabel(6));
    for (int g = 0; g < kChatPhraseGroups; ++g) {
      if (g == 2 && gNetGame.role != 2) continue;  // Requests: only a client asks the host
      // The entry's value is the page number of the phrase group, so page 3 can hand the popup's
      // answer straight to openSettingPopup. Group 2, for example, has value 6 and opens page 6.
      popup->add(gChatPhraseGroups[g].title, 4 + g);
    }
    showPopup();
    selectedButton = 0;
  } else if (newPage >= 4 && newPage <= 10) {
    const SChatPhraseGroup& group = gChatPhraseGroups[newPage - 4];
    popup->clear();
    popup->setText(group.title);
    for (int i = 0; i < group.count && i < kChatPhrasesPerGroup; ++i) popup->add(group.phrase[i], i);
    showPopup();
    selectedButton = 0;
  } else if (newPage == 12) {
    if (gMultiUI) gMultiUI->askNickname(player);
  } else if (newPage == 15) {
    popup->clear();
    popup->setText("Select profile");
    const int own = player >= 0 && player < gRace.localPlayerCount ? gRace.getLocalPlayerProfile(player) : -1;
    for (int i = 0; i < gRace.getProfileCount(); ++i) {
      bool used = false;
      // A profile in use by another local player is left out, so popup positions and profile
      // numbers can differ. With profiles 0 to 2 and number 1 taken, the popup holds the values 0
      // and 2; page 15 therefore works with the value.
      for (int l = 0; l < gRace.localPlayerCount; ++l)
        if (l != player && gRace.getLocalPlayerProfile(l) == i) used = true;
      if (used) continue;
      const int index = popup->add(gRace.getProfileName(i), i);
      if (i == own) popup->select(index);
    }
    showPopup();
    selectedButton = 0;
  } else {
    openVehicleOrGamePopup(newPage);
  }
}

void CMultiplayerPlayerBar::update() {
  if (!visible) hidePopup();
  // Losing the network game puts the panel back on page 1, whatever page or popup it was on.
  if (gNetGame.role == 0 && page != 1) openSettingPopup(1, -1);
  CContainer::update();
}

// Runs one pass of the current page. True means that the page changed and must be run again; false
// means that it is settled for this frame. Pages 0 to 15 and from 43 are main pages, 16 to 25
// vehicle pages and 26 to 42 game set-up pages.
bool CMultiplayerPlayerBar::runPage() {
  if (page <= 15 || page >= 43) return runMainPages();
  if (page <= 25) return runVehiclePages();
  return runGameSetupPages();
}

bool CMultiplayerPlayerBar::runMainPages() {
  const bool ready = player >= 0 && gNetGame.isPlayerReady(player);
  switch (page) {
    case 0:
      if (player > 0) {
        goPage(43, 0);
        return true;
      }
      setTitleText(lobbyIconLabel(1));
      addButton(3);
      addButton(4);
      return false;
    case 1:
      // The readiness held by gNetGame decides between pages 1 and 2. Each redirects to the other
      // when it does not match, so a change made elsewhere shows on the next frame.
      if (ready) {
        goPage(2, 0);
        return true;
      }
      setTitleText(trLobby("Lobby"));
      addButton(player == 0 ? 1 : 2);
      addButton(5, !gNetGame.isReadyBlocked(player));
      addButton(6);
      addButton(64);
      addButton(8);
      if (gNetGame.role == 1 && player == 0) {
        addButton(9);
        addButton(10);
      }
      // multiplayerGame zeroes startLapCount when the front end starts, so this button stays
      // disabled until the count is set.
      if (player == 0) addButton(40, gRace.startLapCount != 0);
      return false;
    case 2:
      if (!ready) {
        goPage(1, 1);
        return true;
      }
      setTitleText(trLobby("Ready"));
      addButton(63);
      addButton(6);
      return false;
    case 3: {
      setTitleText(lobbyIconLabel(6));
      const int r = popupResult();
      if (r == -1) return false;
      // Answers 4 to 10 are the pages of the phrase groups. Anything else, including the -2 of a
      // panel without a popup, leaves the menu.
      if (r >= 4 && r <= 10) {
        openSettingPopup(r, -1);
      } else {
        focusChatLine();
        back();
      }
      return true;
    }
    case 4: case 5: case 6: case 7: case 8: case 9: case 10: {
      const SChatPhraseGroup& group = gChatPhraseGroups[page - 4];
      setTitleText(group.title);
      const int r = popupResult();
      if (r == -1) return false;
      // The range test lets a cancelled popup fall through to back() without sending anything.
      if (r >= 0 && r < group.count && r < kChatPhrasesPerGroup) sendChatPhrase(group.phrase[r]);
      back();
      focusChatLine();
      return true;
    }
    case 11: {
      setTitleText(lobbyIconLabel(64));
      addButton(75);
      if (player == 0 && multiplayerNet().isGameSpyLoggedIn()) {
        addButton(66);
        addButton(67);
      } else {
        const char* name = player >= 0 && player < gRace.localPlayerCount ? gRace.currentProfile(player).name : "";
        addLabelledButton(65, isFrontEndIdle(), translateFormat("Name: %s"), name);
        addButton(67);
      }
      return false;
    }
    case 12:
      setTitleText(lobbyIconLabel(65));
      // The page lasts as long as the nickname entry (kind 6) is open, and steps back once it has
      // closed for whatever reason.
      if (gMultiUI && gMultiUI->textEntryKind == 6) return false;
      back();
      return true;
    case 13:
    case 14:
      mTitleShown = false;
      return false;
    case 15: {
      setTitleText(lobbyIconLabel(67));
      const int r = popupResult();
      if (r == -1) return false;
      if (r >= 0 && r < gRace.getProfileCount() && player >= 0 && player < gRace.localPlayerCount)
        gRace.selectProfile(player, r);
      back();
      return true;
    }
    case 43:
      if (player == 0) {
        goPage(1, 1);
        return true;
      }
      setTitleText(lobbyIconLabel(2));
      addButton(3);
      addButton(4);
      return false;
    case 44:
      mTitleShown = false;
      copyText(mCentreText, sizeof mCentreText, trLobby("Player 2   Attempting to join the server"));
      return false;
    case 45:
      mTitleShown = false;
      copyText(mCentreText, sizeof mCentreText, "Player 2   Press F11 to join.  That's right.  F11.");
      return false;
    case 46:
      mTitleShown = false;
      copyText(mCentreText, sizeof mCentreText, trLobby("Player 2   Game is Full"));
      return false;
    default:
      // Pages of no use (39, 41 and beyond the table) show nothing.
      mTitleShown = false;
      return false;
  }
}

// Rebuilds the whole panel on every draw: places the buttons, corrects the second player's join
// page, runs the page until it settles, then limits the selection to the buttons added and sets
// the title.
void CMultiplayerPlayerBar::buildPage() {
  const int fontH = multiplayerFontHeight();
  for (int i = 0; i < kLobbyButtons; ++i) buttons[i].setBounds(kButton3DSize * i, fontH, kButton3DSize, kButton3DSize);
  title.setBounds(0, 0, width, fontH);
  // Every button enabled, and only the one selected when the page is built
  // lit; the page's own changes to the selection show from the next frame.
  const auto resetButtons = [this] {
    for (CButton3D& b : buttons) {
      b.enabled = 1;
      b.highlighted = 0;
    }
    if (selectedButton < 0) selectedButton = 0;
    // No button is lit while a dialog is active, but the selection is kept for when the dialog
    // closes.
    if (gMultiUI && gMultiUI->activeDialog < 0 && selectedButton < kLobbyButtons)
      buttons[selectedButton].highlighted = 1;
  };
  resetButtons();

  // The second local player's join state.
  if (player > 0) {
    // A second player who is local but has no network record yet waits on page 44, and moves to
    // page 1 once the record exists. While not local, the panel is held on page 45 if a human can
    // be added and on 46 if not.
    const bool hasRecord = gNetGame.findPlayer(gNetGame.myConnection, player) >= 0;
    if (gRace.localPlayerCount > player) {
      if (!hasRecord) openSettingPopup(44, -1);
      else if (page >= 44 && page <= 46) openSettingPopup(1, -1);
    } else {
      page = gNetGame.canAddHuman() ? 45 : 46;
    }
  }

  // Every pass starts from an empty panel, so nothing remains of a page that redirected. A ready
  // player on page 1 takes two passes: the first switches to page 2, the second builds it. The
  // limit of 16 keeps pages that redirect to each other from hanging the frame.
  for (int pass = 0; pass < 16; ++pass) {
    if (pass > 0) resetButtons();
    setChildrenVisible(0);
    mAdded = 0;
    mTitleText = "";
    mTitleShown = true;
    mCentreText[0] = 0;
    if (!runPage()) break;
  }
  // A page can add fewer buttons than the last one. With no buttons at all the first test gives
  // -1, which the second turns into 0.
  if (selectedButton >= mAdded) selectedButton = mAdded - 1;
  if (selectedButton < 0) selectedButton = 0;
  visibleButtons = 0;
  for (const CButton3D& b : buttons)
    if (b.visible) ++visibleButtons;
  if (mTitleShown) {
    title.visible = 1;
    title.alignLeft();
    const char* label = mAdded > 0 && selectedButton < mAdded ? buttons[selectedButton].getLabel() : "";
    title.setTexts(label, mTitleText ? mTitleText : "");
  }
}

void CMultiplayerPlayerBar::draw() {
  if (!visible) return;
  buildPage();
  CContainer::draw();
  if (mCentreText[0] && gBaseUI) {
    int sx = width / 2, sy = height / 2 - multiplayerFontHeight() / 2;
    localToScreen(sx, sy);
    gBaseUI->setTextWhite();
    gBaseUI->drawTextCentered(mCentreText, sx, sy, 1.0f);
  }
}

void CMultiplayerPlayerBar::onChildMessage(const SComponentMessage& message) {
  for (int i = 0; i < kLobbyButtons; ++i) {
    if (message.sender != &buttons[i]) continue;
    if (message.code != kMsgActivated) return;
    // The selection is set before the command runs, because the command may open another page and
    // choose a different button; the other order would overwrite that choice.
    selectedButton = i;
    handleCommand(i);
    return;
  }
}

void CMultiplayerPlayerBar::onMouse(const SMouseEvent& event) {
  CContainer::onMouse(event);
  // The kind of event is not tested, so any mouse event aimed at a visible button selects it, not
  // just a click.
  for (int i = 0; i < kLobbyButtons; ++i)
    if (event.target == &buttons[i] && buttons[i].visible) selectedButton = i;
  if (event.target == &slider && page >= 21 && page <= 25) applyTuning();
}

// Returns 1 for a key it used and 0 to let others have it. Keys are taken only while inputDevice
// is 0 and the desktop itself is the modal component, so an open modal dialog keeps its keys.
int CMultiplayerPlayerBar::onKey(const SKeyEvent& event) {
  if (event.type != kKeyDown || inputDevice != 0) return 0;
  if (getModalComponent() != &gDesktop) return 0;
  const int key = event.code;
  // Tested before the chat line check, so the join key works even while someone is typing. It
  // compares the full code, whereas the keys below use only the low byte. The key counts as used
  // even when there is no room for another player.
  if (page == 45 && key == kLobbyJoinKey) {
    if (gNetGame.canAddHuman()) {
      gNetGame.localPlayerJoin(-1);
      openSettingPopup(1, -1);
    }
    return 1;
  }
  if (isChatLineTyping()) return 0;
  const bool tuning = page >= 21 && page <= 25;
  switch (key & 0xFF) {
    case kScanLeft:
      // Left and right move both the button selection and the slider. Only pages 21 to 25 then
      // apply the slider's value.
      if (selectedButton > 0) --selectedButton;
      slider.decrement();
      if (tuning) applyTuning();
      return 1;
    case kScanRight:
      if (selectedButton < visibleButtons - 1) ++selectedButton;
      slider.increment();
      if (tuning) applyTuning();
      return 1;
    case kScanEnter:
      if (selectedButton >= 0 && selectedButton < kLobbyButtons && buttons[selectedButton].visible &&
          buttons[selectedButton].enabled)
        buttons[selectedButton].press();
      return 1;
    case kScanEsc:
      back();
      return 1;
    default:
      return 0;
  }
}

// The page ranges must match those in runPage, or a button built by one group of pages would be
// handled by another.
void CMultiplayerPlayerBar::handleCommand(int index) {
  const int icon = buttonIcon(index);
  if (page <= 15 || page >= 43) commandMain(icon, index);
  else if (page <= 25) commandVehicle(icon, index);
  else commandGameSetup(icon, index);
}

// Dispatches on the icon rather than the position, because buttons are added conditionally: on
// page 1 only the host's first player has icons 9 and 10, which shifts what follows them.
void CMultiplayerPlayerBar::commandMain(int icon, int /*index*/) {
  switch (page) {
    case 0:
    case 43:
      if (icon == 4) {
        back();
      } else if (icon == 3 && page == 0) {
        // On page 0 the first player takes the whole machine out of the game and goes to the chat
        // room. On page 43 only the panel's own local player quits, and the panel returns to the
        // join prompt.
        gNetGame.leaveGame(true);
        if (gMultiUI) gMultiUI->gotoScreen(kScreenChatRoom);
        openSettingPopup(1, -1);
      } else if (icon == 3) {
        gNetGame.localPlayerQuit(player);
        openSettingPopup(45, -1);
      }
      return;
    case 1:
      switch (icon) {
        case 1: openSettingPopup(0, 0); return;
        case 2: openSettingPopup(43, 0); return;
        case 5:
          // Readiness is set before page 2 opens; if the player were not ready, page 2 would
          // redirect to page 1.
          gNetGame.setPlayerReady(player, true);
          openSettingPopup(2, 0);
          return;
        case 6: openSettingPopup(3, 0); return;
        case 64: openSettingPopup(11, -1); return;
        case 8: openSettingPopup(16, 1); return;
        case 9: openSettingPopup(26, 1); return;
        case 10: openSettingPopup(32, 1); return;
        case 40:
          if (gMultiUI) gMultiUI->gotoScreen(kScreenStatistics);
          openSettingPopup(1, 1);
          return;
        case 79: openSettingPopup(37, 1); return;
        default: return;
      }
    case 2:
      if (icon == 63) {
        gNetGame.setPlayerReady(player, false);
        openSettingPopup(1, 1);
      } else if (icon == 6) {
        openSettingPopup(3, 1);
      }
      return;
    case 11:
      switch (icon) {
        case 75: back(); return;
        case 65: openSettingPopup(12, -1); return;
        case 66: multiplayerNet().gameSpyLogoff(); return;
        case 67: openSettingPopup(15, -1); return;
        case 68: openSettingPopup(13, -1); return;
        case 69: openSettingPopup(14, -1); return;
        default: return;
      }
    default:
      // On the remaining pages of this group, which mostly wait for a popup or text entry, any
      // button simply steps back.
      if (page >= 3 && page <= 15) back();
      return;
  }
}

// ---------------------------------------------------------------- the game room

CMultiplayerLobby::~CMultiplayerLobby() { removeAll(); }

void CMultiplayerLobby::setup() {
  if (!mChildrenAdded) {
    add(&panels[0]);
    add(&panels[1]);
    add(&playerList);
    mChildrenAdded = true;
  }
  playerList.focusable = 0;
  // Without gMultiUI the panels get no popup, and popupResult then answers -2, which makes the
  // popup pages step back instead of waiting.
  panels[0].setup(0, gMultiUI ? &gMultiUI->lobbyPopupA : nullptr);
  panels[1].setup(1, gMultiUI ? &gMultiUI->lobbyPopupB : nullptr);
  layout();
  panels[1].visible = 0;
}

void CMultiplayerLobby::enter(int) {
  layout();
  setFocus(&panels[0]);
}

void CMultiplayerLobby::layout() {
  const int fontH = multiplayerFontHeight();
  panels[0].setBounds(0, 0, width, fontH + kButton3DSize);
  // The bottom strip is one text line high for a single local player, and as high as the top panel
  // when there are more.
  const int bottomHeight = gRace.localPlayerCount > 1 ? fontH + kButton3DSize : fontH;
  panels[1].setBounds(0, height - bottomHeight, width, bottomHeight);
  panels[1].visible = 0;
  bottomPanelHeight = bottomHeight;
  bottomPanelVisible = 0;
  playerList.setLabel("");
  const int top = panels[0].y + panels[0].height;
  // Leaves two lines more than there are players: with a font height of 20 and four players the
  // list is 120 high. Its bottom edge is kept in playerPanelBottom.
  playerList.setBounds(0, top, width, fontH * (gNetGame.playerCount + 2));
  playerPanelBottom = top + playerList.height;
}

void CMultiplayerLobby::update() {
  CContainer::update();
  // Repeated every update, since the number of network and local players, on which the heights
  // depend, can change while the room is open.
  layout();
}

int CMultiplayerLobby::onKey(const SKeyEvent& event) {
  // Ctrl+Tab is reported as unused without offering it to the children, so the container cannot
  // treat it as an ordinary Tab.
  if (event.type == kKeyDown && (event.code & 0xFF) == kScanTab && (event.modifiers & kModCtrl)) return 0;
  return CContainer::onKey(event);
}
