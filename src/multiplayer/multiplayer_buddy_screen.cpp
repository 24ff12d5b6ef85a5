// Screen 22, the presence community: the account's commands and the buddy
// list with each buddy's status, its details and its popup.
#include <cstring>

#include "foundation/config/message_table.h"
#include "foundation/system/text_format.h"
#include "multiplayer/multiplayer_net.h"
#include "multiplayer/multiplayer_screens.h"
#include "multiplayer/multiplayer_text.h"
#include "multiplayer/multiplayer_ui.h"
#include "multiplayer/multiplayer_widgets.h"
#include "race/game_message.h"
#include "race/race.h"
#include "ui/base_ui.h"

namespace {

// Draws a list of account commands followed by the player's buddies, and runs whichever row is
// activated. A row table filled by buildRows ties this together: a negative entry is a command,
// blank or heading, and an entry from 0 up is the index used to ask the network services for a
// buddy. Each visible draw rebuilds the table first, so a row's position can shift between frames
// and its meaning has to be looked up in the table. Activating a buddy leaves its id and name in
// globals for the popup's commands.
const char* trBuddy(const char* t) { return translateMessage(t); }

constexpr size_t kBuddyNameLength = 19;  // the most of a nick the popup's commands keep
constexpr char kOwnGameLocation[] = "dunecrest";

// Rows are placed by multiples of this height, so a font height of zero or less becomes 1 to keep
// them apart.
int buddyLineHeight() {
  const int h = multiplayerFontHeight();
  return h > 0 ? h : 1;
}

// A text of a row, white, with the shadow when the row is selected.
void drawBuddyText(const char* text, int x, int y, bool selected) {
  gBaseUI->setTextWhite();
  gBaseUI->setTextShadow(selected ? 1 : 0);
  gBaseUI->drawText(text, x, y, 1.0f);
}

}  // namespace

// The pair starts as icon 12 in full white, so an unlisted status still gets a valid result and
// each case changes only what differs. Status 5 keeps icon 12 but dims it to 0xAA, while status 0
// takes icon 11 at 0x64. The top byte stays 0xC8 throughout.
void buddyStatusIcon(int32_t status, const char* location, int& icon, uint32_t& argb) {
  icon = 12;
  argb = 0xC8FFFFFFu;
  switch (status) {
    case 0:
      icon = 11;
      argb = 0xC8646464u;
      break;
    case 2:
    case 3:
      // The comparison covers the 9 letters without the terminator, so a location that continues
      // after them still gets icon 9. A null or different location keeps icon 12.
      if (location && std::strncmp(location, kOwnGameLocation, sizeof kOwnGameLocation - 1) == 0) icon = 9;
      break;
    case 4:
      icon = 10;
      break;
    case 5:
      argb = 0xC8AAAAAAu;
      break;
    default:
      break;
  }
}

void drawWorldRankingPage(const CComponent& page) {
  if (!gBaseUI) return;
  int sx = 0, sy = 0;
  page.localToScreen(sx, sy);
  gBaseUI->setTextYellow();
  gBaseUI->drawText(trBuddy("World Ranking"), sx, sy, 1.0f);
  gBaseUI->drawText(trBuddy("Under Construction"), sx, sy + 7 * buddyLineHeight(), 1.0f);
}

// The flag is cleared before buildRows reads it, so the table starts without the Continue row. If
// the flag is set later, the row appears at the next visible draw.
void CBuddyStatusScreen::setup() {
  fromAccountScreens = 0;
  buildRows();
  footerRows = 2;
  layout();
}

// With two nicks, three buddies and no Continue row the table holds edit, logoff, delete, blank,
// heading, blank, 0, 1, 2: nine rows. Up to seven rows come before the first buddy and are written
// without a bound check, so kMaxRows must not drop below seven.
void CBuddyStatusScreen::buildRows() {
  const SMultiplayerNetServices& net = multiplayerNet();
  rowCount = 0;
  if (fromAccountScreens) rows[rowCount++] = kRowContinue;
  rows[rowCount++] = kRowEditProfile;
  rows[rowCount++] = kRowLogoff;
  if (net.getGameSpyNickCount() > 1) rows[rowCount++] = kRowDeleteProfile;
  rows[rowCount++] = kRowBlank;
  rows[rowCount++] = kRowHeading;
  const int buddies = net.getGameSpyBuddyCount();
  for (int n = 0; n < buddies; ++n) {
    if (n == 0) rows[rowCount++] = kRowBlank;
    // Buddies that no longer fit in the table are left out of the list.
    if (rowCount >= kMaxRows) break;
    rows[rowCount++] = n;
  }
}

// Only the delete row writes to the buffer. The result may therefore point into the caller's
// buffer and must not be used after that buffer is gone.
const char* CBuddyStatusScreen::rowText(int index, char* buffer, size_t size) const {
  if (index < 0 || index >= rowCount) return "";
  switch (rows[index]) {
    case kRowContinue:
      return trBuddy("Continue...");
    case kRowEditProfile:
      return trBuddy("Edit GameSpy profile");
    case kRowLogoff:
      return trBuddy("Logoff gamespy");
    case kRowDeleteProfile:
      formatText(buffer, size, translateFormat("Delete current profile '%s'"),
                 gRace.localPlayerCount > 0 ? gRace.currentProfile(0).name : "");
      return buffer;
    case kRowHeading:
      return multiplayerNet().getGameSpyBuddyCount() > 0 ? trBuddy("Your buddy list:  (Select a buddy for options)")
                                                         : trBuddy("Your buddy list is empty");
    default:
      return "";
  }
}

bool CBuddyStatusScreen::isSelectable(int index) const {
  if (index < 0 || index >= rowCount) return false;
  return rows[index] != kRowBlank && rows[index] != kRowHeading;
}

void CBuddyStatusScreen::draw() {
  if (!visible) return;
  buildRows();
  CMultiplayerMenuScreen::draw();
  drawPresenceLogo();
}

void CBuddyStatusScreen::drawItem(int index, int y) {
  if (!gBaseUI || index < 0 || index >= rowCount) return;
  int sx = 0, sy = 0;
  localToScreen(sx, sy);
  const bool selected = index == selection;
  const int value = rows[index];
  char line[256];
  if (value < 0) {
    const char* text = rowText(index, line, sizeof line);
    if (text[0]) drawBuddyText(text, sx, y, selected);
    return;
  }
  plat::PresenceProfileInfo info;
  plat::PresenceBuddyStatus status;
  if (multiplayerNet().getGameSpyBuddyInfo(value, info, status) == 0) return;  // unreadable: an empty row
  const int lineH = buddyLineHeight();
  const int nameX = sx + gBaseUI->getTextWidth("WW");
  const int midX = multiplayerScreenWidth() / 2;
  // The name must end 10 pixels before the middle of the screen, where the status text begins:
  // with nameX at 40 and the middle at 320 it gets 270 pixels.
  gBaseUI->fitText(info.nick, line, sizeof line, midX - nameX - 10);
  drawBuddyText(line, nameX, y, selected);
  if (gMultiIcons) {
    int icon = 12;
    uint32_t argb = 0;
    buddyStatusIcon(status.status, status.location, icon, argb);
    const SMultiIcon& plain = gMultiIcons->plain[icon];
    // Centres the icon on the text line: a 16 pixel icon in a 20 pixel line moves down by 2.
    drawIcon(plain, sx, y + (lineH - plain.height) / 2, argb);
  }
  gBaseUI->fitText(status.statusText, line, sizeof line, sx + scrollBar.x - midX - 10);
  drawBuddyText(line, midX, y, selected);
}

void CBuddyStatusScreen::drawDetails(int top, int) {
  if (!gBaseUI || selection < 0 || selection >= rowCount || rows[selection] < 0) return;
  plat::PresenceProfileInfo info;
  plat::PresenceBuddyStatus status;
  if (multiplayerNet().getGameSpyBuddyInfo(rows[selection], info, status) == 0) return;
  int sx = 0, sy = 0;
  localToScreen(sx, sy);
  gBaseUI->setTextWhite();
  gBaseUI->drawText(status.statusText, sx, top, 1.0f);
  gBaseUI->drawText(status.location, sx, top + buddyLineHeight(), 1.0f);
}

void CBuddyStatusScreen::activateItem() {
  if (!gMultiUI || selection < 0 || selection >= rowCount) return;
  const int value = rows[selection];
  CPopupMenu3D& menu = gMultiUI->popupMenu;
  char line[256];
  switch (value) {
    case kRowContinue:
      back();
      return;
    case kRowEditProfile:
      // Stored before the switch, while currentScreen still names the screen to come back to.
      gMultiUI->profileInfo.nextScreen = gMultiUI->currentScreen;
      gMultiUI->gotoScreen(7);
      return;
    case kRowLogoff:
      multiplayerNet().gameSpyLogoff();
      gGameMessages.addMessage(kMessageGeneral, trBuddy("Logged off GameSpy"), nullptr);
      back();
      return;
    case kRowDeleteProfile:
      menu.clear();
      menu.setText(trBuddy("Really delete this GameSpy profile?"));
      menu.add(trBuddy("Yes"), 20);
      // The entry just added is selected, so the popup opens on No and confirming at once deletes
      // nothing.
      menu.select(menu.add(trBuddy("No"), kPopupCancelled));
      gMultiUI->showPopupMenu();
      return;
    case kRowBlank:
    case kRowHeading:
      return;
    default:
      break;
  }
  plat::PresenceProfileInfo info;
  plat::PresenceBuddyStatus status;
  const int32_t profileId = multiplayerNet().getGameSpyBuddyInfo(value, info, status);
  if (profileId == 0) return;
  // The popup's entries carry only a command code, so the buddy they apply to is kept in globals.
  // A buddy that could not be read has already returned above, leaving the earlier choice
  // untouched.
  gSelectedProfileId = profileId;
  menu.clear();
  menu.setText(info.nick);
  // The size includes the terminator: 20 bytes for 19 characters, or the whole global if that is
  // smaller.
  copyText(gSelectedName, kBuddyNameLength + 1 < sizeof gSelectedName ? kBuddyNameLength + 1 : sizeof gSelectedName,
           info.nick);
  formatText(line, sizeof line, translateFormat("Send instant message to %s"), info.nick);
  menu.add(line, 28);
  formatText(line, sizeof line, translateFormat("Show %s's profile"), info.nick);
  menu.add(line, 32);
  formatText(line, sizeof line, translateFormat("Remove %s from my buddy list"), info.nick);
  menu.add(line, 15);
  menu.add(trBuddy("Cancel"), kPopupCancelled);
  gMultiUI->showPopupMenu();
}

void CBuddyStatusScreen::back() {
  if (gMultiUI) gMultiUI->gotoScreen(returnScreen);
}
