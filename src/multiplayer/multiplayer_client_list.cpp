/*
 * Turns the chat room's user table into display rows, draws them under a status line, and acts on
 * keys and clicks. Each draw rebuilds the rows from gNetGame, and hit testing, scrolling and the
 * popup menu then use the rows left by the last build. Rows hold an index into the user table
 * rather than a copy of the record, so code that reads a user through a row first checks the index
 * against the current count. The selection is a row number that the rebuild moves along with the
 * nick it stood on. Row positions and the scroll position are both in pixels, counted from below
 * the status line.
 */
#include "multiplayer/multiplayer_client_list.h"

#include <cmath>
#include <cstring>

#include "foundation/config/message_table.h"
#include "foundation/system/text_format.h"
#include "multiplayer/multiplayer_net.h"
#include "multiplayer/multiplayer_text.h"
#include "multiplayer/multiplayer_ui.h"
#include "multiplayer/multiplayer_widgets.h"
#include "net/net_chat_rooms.h"
#include "net/net_game.h"
#include "race/race.h"
#include "render/mini3d.h"
#include "ui/base_ui.h"
#include "ui/overlay_rect.h"

namespace {

const char* trList(const char* t) { return translateMessage(t); }

constexpr uint32_t kListSeparator = 0xB23C5587u;
constexpr uint32_t kListSelection = 0xB45FC8FAu;
constexpr uint32_t kListIconTint = 0xC8FFFFFFu;
constexpr uint32_t kListIgnoredTint = 0xC8AAAA1Eu;
constexpr uint32_t kListBuddyLogo = 0xF00AE650u;
constexpr uint32_t kListOtherLogo = 0xF0A0A0A0u;
constexpr uint32_t kListMeterBack = 0xFF646464u;
constexpr uint32_t kListTransfer = 0xFF000000u;
constexpr uint32_t kListUnlit = 0xFF404040u;
constexpr int kScanF5List = 63;
// 4320 minutes are 72 hours, or three days.
constexpr int kStaffBanMinutes = 4320;

// Keeps the height at 1 or more when the font reports none. With a height of 0 no point could ever
// lie inside a row in rowAt.
int listLineHeight() {
  const int h = multiplayerFontHeight();
  return h > 0 ? h : 1;
}

// Holds the count within 0..kMaxChatClients, since it bounds the loops over the user table and the
// checks of stored indices.
int listUserCount() {
  const int n = gNetGame.chatClientCount;
  return n < 0 ? 0 : n > kMaxChatClients ? kMaxChatClients : n;
}

// A user's game index as a valid host index, -1 when in no (known) game.
int listGameOf(const SNetChatClient& c) {
  return c.hostIndex >= 0 && c.hostIndex < listUserCount() ? c.hostIndex : -1;
}

// A text field of a network record, which may fill its array without an end.
template <size_t N, size_t M>
void copyListText(char (&out)[N], const char (&in)[M]) {
  // Reads at most the smaller of the source array and the room left beside the terminator. With a
  // source of 4 full characters and an output of 16, it reads 4 and puts the end mark at out[4].
  const size_t n = strnlen(in, M < N - 1 ? M : N - 1);
  std::memcpy(out, in, n);
  out[n] = 0;
}

const SMultiIcon* listIcon(int index) {
  // An index of -1 is a normal argument here: draw uses it for "no icon" and skips the null
  // result.
  if (!gMultiIcons || index < 0 || index >= kPlainIcons) return nullptr;
  return &gMultiIcons->plain[index];
}

void listRect(int x1, int y1, int x2, int y2, uint32_t argb) {
  drawOverlayRect(x1, y1, x2, y2, argb, CMini3D::next2DDepth());
}

void listColour(int r, int g, int b) {
  if (gBaseUI) gBaseUI->setTextColor(r, g, b);
}

}  // namespace

// Converts to whole milliseconds and picks a band. The limits are exclusive: 0.25 s is 250 ms and
// lights three segments, while 0.5 s is exactly 500 ms and still lights two. An unknown time keeps
// the default of no lit segment.
SPingMeter pingMeterFor(float seconds) {
  SPingMeter m;
  if (!std::isfinite(seconds) || seconds < 0.0f) return m;
  const float msReal = seconds * 1000.0f;
  // The cap comes before the cast because converting a float beyond the range of int is undefined.
  const int ms = msReal > 1.0e9f ? 1000000000 : int(msReal);
  if (ms > 500) {
    m.lit = 1;
    m.colour = 0xFFCC0000u;
  } else if (ms > 300) {
    m.lit = 2;
    m.colour = 0xFFFFCC00u;
  } else if (ms > 150) {
    m.lit = 3;
    m.colour = 0xFF32CC00u;
  } else {
    m.lit = 4;
    m.colour = 0xFF32FF33u;
  }
  return m;
}

CClientListPane::CClientListPane() {
  scrollBar.focusable = 0;
  scrollBar.setShowArrows(0);
}

// Detaches the scroll bar while it still exists: as a member it is destroyed before the base
// container's destructor runs.
CClientListPane::~CClientListPane() { removeAll(); }

// Reserves the top line for the status text, so the bar starts one line down and its page is the
// height that remains. With a line height of 18 and a pane 300 wide, the bar is 12 wide and starts
// at x 288. The page is kept at 1 or more even when the pane is lower than one line.
void CClientListPane::setBounds(int x, int y, int w, int h) {
  CContainer::setBounds(x, y, w, h);
  const int lineH = listLineHeight();
  const int barWidth = (2 * lineH) / 3;
  const int barHeight = h - lineH > 0 ? h - lineH : 0;
  scrollBar.setShowArrows(0);
  scrollBar.visible = 1;
  scrollBar.setBounds(w - barWidth, lineH, barWidth, barHeight);
  scrollBar.setPageSize(barHeight > 0 ? barHeight : 1);
}

void CClientListPane::reset() {
  // Guards against adding the same scroll bar twice, as reset may run more than once.
  if (!mChildAdded) {
    add(&scrollBar);
    mChildAdded = true;
  }
  selection = 0;
  buildRows();
}

// Lays out the list by the chosen style. Style 0 shows each game with its users below it, then the
// users left over; style 2 shows the users first and then the games; other values show the games
// and then the users. The running y gives each row its place and ends as the total height for the
// scroll bar.
void CClientListPane::buildRows() {
  // The selection follows its user or game by the user's nick: a new WHO
  // reply may reorder the table under it.
  int keptKind = -1;
  // The nick is copied out first, because the rows it comes from are overwritten below.
  char keptNick[16] = {};
  if (selection >= 0 && selection < rowCount) {
    keptKind = rows[selection].kind;
    copyListText(keptNick, rows[selection].nick);
  }
  rowCount = 0;
  gameCount = 0;
  playerCount = 0;
  const int lineH = listLineHeight();
  const int style = gNetGame.chatClientListFormat;
  const int users = listUserCount();
  int y = 0;
  // Appends one row, or returns null once the array is full. It reads the nick from the user
  // table, so the user index must already be valid.
  auto addRow = [&](int kind, int user, int rowY, int gap) -> SClientListRow* {
    if (rowCount >= kClientListRows) return nullptr;
    SClientListRow& r = rows[rowCount++];
    r.kind = kind;
    r.user = user;
    r.groupSize = kind == 0 ? 1 : 0;
    r.y = rowY;
    r.gap = gap;
    copyListText(r.nick, gNetGame.chatClients[user].nick);
    return &r;
  };
  auto isAdmin = [](int i) { return (gNetGame.chatClients[i].flags & kChatUserAdmin) != 0; };

  if (style == 2) {
    y += lineH / 3;
    for (int i = 0; i < users; ++i) {
      addRow(1, i, y, i == 0 ? 1 : 0);
      y += lineH;
      // Administrators get a row but are left out of the player count here.
      if (!isAdmin(i)) ++playerCount;
    }
  }
  bool firstGame = true;
  for (int i = 0; i < users; ++i) {
    // A user hosts a game when the host index in the record is the user's own index.
    if (gNetGame.chatClients[i].hostIndex != i) continue;
    // Style 0 separates every game from what precedes it, while style 2 needs one separator only,
    // between the users and the first game.
    const int gap = style == 0 || (style == 2 && firstGame) ? 1 : 0;
    firstGame = false;
    if (gap) y += lineH / 3;
    SClientListRow* game = addRow(0, i, y, gap);
    if (!game) continue;
    ++gameCount;
    y += lineH;
    if (style == 0) {
      // The host appears a second time as a user, a quarter line below the game row. With a line
      // height of 16, the first game is at y 5, its host at 25 and the next user at 41.
      addRow(1, i, y + lineH / 4, 0);
      y += lineH / 4 + lineH;
      ++playerCount;
      for (int j = 0; j < users; ++j) {
        // The host already has a user row, so it is passed over here.
        if (j == i || gNetGame.chatClients[j].hostIndex != i) continue;
        if (!addRow(1, j, y, 0)) break;
        y += lineH;
        ++playerCount;
        // The pointer from addRow stays good while more rows are added, since the rows live in a
        // fixed array.
        ++game->groupSize;
      }
    }
  }
  if (style != 2) {
    bool first = true;
    for (int i = 0; i < users; ++i) {
      // In the grouped style a user in an advertised game is listed under it.
      const int game = listGameOf(gNetGame.chatClients[i]);
      // Only users whose game really has a row above are skipped. One whose host index points to
      // somebody who is not hosting is still listed here, so nobody drops out of the list.
      if (style == 0 && game >= 0 && gNetGame.chatClients[game].hostIndex == game) continue;
      if (first) y += lineH / 3;
      if (!addRow(1, i, y, first ? 1 : 0)) break;
      first = false;
      y += lineH;
      if (!isAdmin(i)) ++playerCount;
    }
  }
  // Both kind and nick must match, because a host can have a game row and a user row with the same
  // nick. When no row matches, the old number stays and may lie past the end, which is why users
  // of the selection check its range.
  if (keptKind >= 0) {
    for (int r = 0; r < rowCount; ++r) {
      if (rows[r].kind == keptKind && std::strcmp(rows[r].nick, keptNick) == 0) {
        selection = r;
        break;
      }
    }
  }
  scrollBar.setTotal(y);
}

// Turns a screen point into a list position by taking off the pane's origin and the status line
// and adding the scroll position. With a line height of 16, a pane top at 100 and a scroll of 32,
// the point y 140 becomes 56. A point in the gap between two rows belongs to neither and gives -1.
int CClientListPane::rowAt(int px, int py) const {
  int sx = 0, sy = 0;
  localToScreen(sx, sy);
  if (px < sx || px >= sx + width) return -1;
  const int lineH = listLineHeight();
  const int yy = py - sy + scrollBar.position - lineH;
  for (int i = 0; i < rowCount; ++i)
    if (rows[i].y <= yy && yy < rows[i].y + lineH) return i;
  return -1;
}

// The order matters for an empty list: the first test gives -1 and the second brings it back to 0.
void CClientListPane::clampSelection() {
  if (selection >= rowCount) selection = rowCount - 1;
  if (selection < 0) selection = 0;
}

// Moves the view only as far as needed to show the whole row. With a page of 160 and a line height
// of 16, a row at y 200 needs a scroll position of at least 56.
void CClientListPane::scrollToSelection() {
  if (selection < 0 || selection >= rowCount) return;
  const int lineH = listLineHeight();
  const int rowY = rows[selection].y;
  if (rowY < scrollBar.position) scrollBar.setPosition(rowY);
  if (scrollBar.position < rowY + lineH - scrollBar.page) scrollBar.setPosition(rowY + lineH - scrollBar.page);
}

void CClientListPane::draw() {
  if (!visible) return;
  // Runs even without a base UI, so the rows and the scroll range still follow the user table.
  buildRows();
  if (!gBaseUI) return;
  const int lineH = listLineHeight();
  int left = 0, top = 0;
  localToScreen(left, top);
  if (rowCount == 0) {
    gBaseUI->setTextWhite();
    gBaseUI->drawText(trList("Retrieving list..."), left, top, 1.0f);
    return;
  }
  char text[256];
  // While a WHO request is under way, its progress text takes the place of the counts.
  const int who = gNetGame.getWhoState();
  if (who == 1 || who == 2)
    copyText(text, sizeof text, trList(who == 1 ? "Requesting player list..." : "Receiving player list..."));
  else
    formatText(text, sizeof text, translateFormat("%d players,  %d games"), playerCount, gameCount);
  gBaseUI->setTextWhite();
  gBaseUI->drawText(text, left, top, 1.0f);

  const int listTop = top + lineH;
  int barX = scrollBar.x, barY = scrollBar.y;
  localToScreen(barX, barY);
  const int right = barX - 1;
  const int bottom = top + height;
  // The width of "WW" is the column left of the names that holds the meter. At a width of 30,
  // meterQ is 4: the background runs from left + 3 to left + 24, and the four segments start at
  // left + 4 with one pixel between them.
  int wWidth = gBaseUI->getTextWidth("WW");
  const int meterQ = (wWidth - 14) / 4 > 1 ? (wWidth - 14) / 4 : 1;
  char fitted[256];
  char name[32];
  for (int i = 0; i < rowCount; ++i) {
    const SClientListRow& row = rows[i];
    const int rowY = listTop + row.y - scrollBar.position;
    // Rows are drawn whole or not at all. One cut off at the top is skipped, and the first that
    // would cross the bottom ends the loop, since the rows run downwards in order.
    if (rowY < listTop) continue;
    if (rowY + lineH > bottom) break;
    if (row.user < 0 || row.user >= listUserCount()) continue;
    const SNetChatClient& c = gNetGame.chatClients[row.user];
    const int shadow = i == selection ? 1 : 0;
    if (row.gap) listRect(left, rowY - 5, right, rowY - 1, kListSeparator);
    if (i == selection) drawWaveBar(left, rowY, right, rowY + lineH, kListSelection, hasFocus() ? 1 : 0);
    copyListText(name, c.name);
    if (row.kind == 0) {
      formatText(text, sizeof text, translateFormat("%d/%d"), c.playerCount, c.maxPlayers);
      listColour(100, 255, 255);
      gBaseUI->setTextShadow(shadow);
      gBaseUI->drawTextRight(text, right, rowY, 1.0f);
      int iconRight = right - gBaseUI->getTextWidth(text);
      // Each slot holds an icon number or -1 for none. The icons are placed from right to left
      // beside the player count, and leftmost then marks where the game's name has to end.
      const int flags[4] = {c.passworded ? 0 : -1, c.raceType == 4 ? 2 : -1, c.raceType == 5 ? 3 : -1,
                            c.teamMode ? 1 : -1};
      int leftmost = iconRight;
      for (int f : flags) {
        const SMultiIcon* icon = listIcon(f);
        if (!icon) continue;
        iconRight -= icon->width;
        drawIcon(*icon, iconRight, rowY + 2, kListIconTint);
        leftmost = iconRight;
      }
      int nameLeft = left + 1;
      if (const SMultiIcon* status = listIcon(c.raceProgress < 0 ? 4 : 5)) {
        drawIcon(*status, left + 1, rowY + 2, kListIconTint);
        nameLeft = left + 1 + status->width;
      }
      nameLeft += 2;
      char label[kMaxMessageLength + 32];  // a translation of any length: only the width cuts it
      formatText(label, sizeof label, translateFormat("%s's game"), name);
      gBaseUI->fitText(label, fitted, sizeof fitted, leftmost - 2 - nameLeft);
      listColour(100, 255, 255);
      gBaseUI->setTextShadow(shadow);
      gBaseUI->drawText(fitted, nameLeft, rowY, 1.0f);
      continue;
    }
    int nameRight = right;
    char nick[16];
    copyListText(nick, c.nick);
    // Being ignored goes before the profile logo: an ignored user shows only the ignore icon.
    if (gNetGame.isNickIgnored(nick)) {
      if (const SMultiIcon* icon = listIcon(19)) drawIcon(*icon, right - icon->width - 2, rowY + 2, kListIgnoredTint);
    } else if (c.profileId != 0) {
      const int side = lineH - 4 > 0 ? lineH - 4 : 1;
      spriteStruct s{};
      s.x = float(right - side - 2);
      s.y = float(rowY + 3);
      s.width = s.height = float(side);
      s.uRight = s.vBottom = 128.0f;
      s.textureSize = 128.0f;
      s.texture = &gMultiTextures.presenceLogo;
      s.colour = (c.flags & (kChatUserMe | kChatUserBuddy)) ? kListBuddyLogo : kListOtherLogo;
      drawSprite(s);
      nameRight = right - side - 2;
    }
    // The first match decides the colour, so an administrator who is also the player gets the
    // administrator's colour.
    if (c.flags & kChatUserAdmin)
      listColour(160, 80, 100);
    else if (c.flags & kChatUserMe)
      listColour(255, 255, 80);
    else
      listColour(255, 255, 255);
    // Angle brackets mark administrators and IRC operators, square brackets the room's operators.
    // Someone who is both kinds of operator gets the angle brackets.
    if (c.flags & (kChatUserAdmin | kChatUserIrcOperator))
      formatText(text, sizeof text, translateFormat("<%s>"), name);
    else if (c.flags & kChatUserOperator)
      formatText(text, sizeof text, translateFormat("[%s]"), name);
    else
      copyText(text, sizeof text, name);
    gBaseUI->fitText(text, fitted, sizeof fitted, nameRight - (left + wWidth));
    gBaseUI->setTextShadow(shadow);
    gBaseUI->drawText(fitted, left + wWidth, rowY, 1.0f);
    if (c.flags & kChatUserAdmin) continue;
    const int meterLeft = left + wWidth - 4 * meterQ - 11;
    const int meterRight = left + wWidth - 6;
    listRect(meterLeft, rowY + 3, meterRight, rowY + lineH - 3, kListMeterBack);
    const int bx = meterLeft + 1;
    const float fraction = getPeerTransferFraction(c.address);
    // A negative fraction means there is no transfer to show, and NaN also fails this test, so
    // both fall through to the ping meter. An infinite value is drawn as an empty bar, and one
    // above 1 as a full bar.
    if (fraction >= 0.0f) {
      const float f = std::isfinite(fraction) ? (fraction > 1.0f ? 1.0f : fraction) : 0.0f;
      const int wide = int(f * float(meterRight - bx - 1));
      if (wide > 0) listRect(bx, rowY + 4, bx + wide, rowY + lineH - 4, kListTransfer);
    } else {
      const SPingMeter meter = pingMeterFor(c.ping);
      for (int s = 0; s < 4; ++s) {
        const int x1 = bx + s * (meterQ + 1);
        listRect(x1, rowY + 4, x1 + meterQ, rowY + lineH - 4, s < meter.lit ? meter.colour : kListUnlit);
      }
    }
  }
  CContainer::draw();
}

// Works only with the focus. Enter alone returns 1; the movement keys return 0 even though they
// change the selection.
int CClientListPane::onKey(const SKeyEvent& event) {
  if (event.type != kKeyDown || !hasFocus()) return 0;
  switch (event.code & 0xFF) {
    case kScanDown:
      // The steps may leave the list at either end, and End gives -1 when it is empty;
      // clampSelection after the switch puts that right before the scrolling.
      ++selection;
      break;
    case kScanUp:
      --selection;
      break;
    case kScanHome:
      selection = 0;
      break;
    case kScanEnd:
      selection = rowCount - 1;
      break;
    case kScanEnter:
      openRowMenu();
      return 1;
    case kScanF5List:
      // Asks for a new list only when no request is running.
      if (gNetGame.getWhoState() == 0) gNetGame.requestWho();
      return 0;
    default:
      return 0;
  }
  clampSelection();
  scrollToSelection();
  return 0;
}

// Selects the row under the pointer, on a mere move as well, but only the other actions take the
// focus. A click outside the rows changes no selection and opens no menu.
void CClientListPane::onMouse(const SMouseEvent& event) {
  if (!focusable || !enabled || !visible || event.target != this) return;
  const bool move = isMouseMove(event) != 0;
  const bool click = isLeftClick(event) != 0;
  const bool rightDrag = isRightDrag(event) != 0;
  const bool doubleClick = isLeftDoubleClick(event) != 0;
  if (!move && !click && !rightDrag && !doubleClick) return;
  int lx = event.x, ly = event.y;
  parentToLocal(lx, ly);
  int sx = 0, sy = 0;
  localToScreen(sx, sy);
  if (!move && isInside(lx, ly) && !hasFocus()) requestFocus();
  // rowAt expects screen coordinates, so the pane's origin is added back to the local point.
  const int row = rowAt(lx + sx, ly + sy);
  if (row < 0) return;
  selection = row;
  // A right drag kicks and bans at once, without a menu. It needs both IRC operator rights and a
  // staff prefix on the first local player's profile name.
  if (rightDrag && gNetGame.isIrcOperator() && gRace.localPlayerCount > 0 &&
      hasStaffPrefix(gRace.currentProfile(0).name)) {
    const int user = rows[row].user;
    if (user >= 0 && user < listUserCount()) {
      char nick[16];
      copyListText(nick, gNetGame.chatClients[user].nick);
      copyText(gSelectedNick, sizeof gSelectedNick, nick);
      // Looks the nick up again, so that the kick uses the index the network game gives for it at
      // this moment.
      const int found = gNetGame.findChatClient(gSelectedNick);
      if (found >= 0) gNetGame.kickChatUser(found, kStaffBanMinutes);
    }
    return;
  }
  // A double click selects the row but leaves the menu closed.
  if (click && !doubleClick) openRowMenu();
}

// Menu entries carry only a number, so the nick, name and address of the row's user are put in
// globals before the menu opens. A return before the last line leaves the menu cleared or partly
// filled and does not open it.
void CClientListPane::openRowMenu() {
  if (selection < 0 || selection >= rowCount || !gMultiUI) return;
  const SClientListRow& row = rows[selection];
  if (row.user < 0 || row.user >= listUserCount()) return;
  CPopupMenu3D& menu = gMultiUI->popupMenu;
  menu.clear();
  const SNetChatClient& c = gNetGame.chatClients[row.user];
  char nick[16], name[32];
  copyListText(nick, c.nick);
  copyListText(name, c.name);
  copyText(gSelectedNick, sizeof gSelectedNick, nick);
  copyText(gSelectedName, sizeof gSelectedName, name);
  gJoinAddress = c.address;
  char line[256];
  const int me = gNetGame.getMyChatClientIndex();
  const bool meValid = me >= 0 && me < listUserCount();
  if (row.kind == 1) {
    if (c.flags & kChatUserAdmin) {
      formatText(line, sizeof line, translateFormat("%s is an Administrator"), name);
      menu.setText(line);
      menu.add(trList("Private message"), 25);
      menu.add(trList("Cancel"), kPopupCancelled);
    } else if (c.flags & kChatUserMe) {
      // The network menu is about the player's own game and account: it
      // leaves no user chosen.
      fillNetworkMenu();
      menu.add(trList("Cancel"), kPopupCancelled);
    } else {
      menu.setText(name);
      menu.add(trList("Send private message"), 25);
      if (gNetGame.isNickIgnored(nick))
        menu.add(trList("Stop ignoring"), 27);
      else
        menu.add(trList("Ignore"), 26);
      // The entries below depend on the player's own record, which cannot be read without a valid
      // index.
      if (!meValid) return;
      const SNetChatClient& mine = gNetGame.chatClients[me];
      // The buddy entries need a profile on both sides, and gSelectedProfileId is set only in that
      // case.
      if (mine.profileId != 0 && c.profileId != 0) {
        menu.add("", kPopupSeparator);
        gSelectedProfileId = c.profileId;
        formatText(line, sizeof line, translateFormat("Look at %s's GameSpy profile"), name);
        menu.add(line, 12);
        if (c.flags & kChatUserBuddy) {
          formatText(line, sizeof line, translateFormat("Remove %s from my buddy list"), name);
          menu.add(line, 15);
        } else {
          formatText(line, sizeof line, translateFormat("Request permission to add %s to my buddy list"), name);
          menu.add(line, 14);
        }
      }
      // The player's own rights decide whether these entries appear; the other user's operator
      // flag only chooses between grant and revoke.
      if (mine.flags & (kChatUserOperator | kChatUserIrcOperator)) {
        menu.add("", kPopupSeparator);
        if (c.flags & kChatUserOperator)
          menu.add(trList("Revoke operator priviledges"), 7);
        else
          menu.add(trList("Grant operator priviledges"), 6);
        menu.add(trList("Kick from the room"), 8);
        menu.add(trList("Kick and ban from the room"), 9);
      }
      menu.add(trList("Cancel"), kPopupCancelled);
    }
  } else {
    // The user of a game row is its host, so a match means the player's own game. This comes
    // before the role test, which would otherwise answer a hosting player with the refusal to
    // join.
    if (row.user == me) {
      menu.setText(trList("You are hosting a game"));
      menu.add(trList("Terminate my game"), 1);
      menu.add(trList("Cancel"), kPopupCancelled);
    } else if (gNetGame.role != 0) {
      gMultiUI->showMessage("%s", trList("Can't join - you're already in a game"));
      return;
    } else {
      formatText(line, sizeof line, translateFormat("Join %s's game?"), name);
      menu.setText(line);
      // A game with a password gets a different entry number, so that the choice can be handled
      // apart from a plain join.
      menu.add(trList("Yes"), c.passworded ? 31 : 2);
      menu.add(trList("No"), kPopupCancelled);
    }
  }
  gMultiUI->showPopupMenu();
}
