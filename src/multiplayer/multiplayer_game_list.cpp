/*
 * Builds, draws and acts on the list of network games a player can join. Each row holds either a
 * special value (host a game, join by address) or an index into a live list: the server search
 * results in LAN mode, the chat clients otherwise. Both sources are turned into one SGameListEntry
 * by gameOfRow, which describeGameRow then turns into texts, colours and icons for drawing. The
 * rows are rebuilt on every draw, so an index is checked again whenever it is used.
 */
#include <cmath>
#include <cstring>

#include "foundation/config/message_table.h"
#include "foundation/system/text_format.h"
#include "multiplayer/multiplayer_screens.h"
#include "multiplayer/multiplayer_ui.h"
#include "multiplayer/multiplayer_widgets.h"
#include "net/net_game.h"
#include "net/net_search.h"
#include "race/game_message.h"
#include "race/race.h"
#include "ui/base_ui.h"

namespace {

const char* trGameList(const char* t) { return translateMessage(t); }

constexpr uint32_t kGameListIconTint = 0xC8FFFFFFu;
constexpr uint32_t kGameListWhite = 0xFFFFFFu;
constexpr uint32_t kGameListFull = 0xB41E1Eu;  // (180, 30, 30)

// A text field of a network record, which may fill its array without an end.
template <size_t N, size_t M>
void copyRecordText(char (&out)[N], const char (&in)[M]) {
  // The scan stops at the end of the source array or one short of the output size, whichever is
  // smaller, so the terminator fits. With M = 16 and N = 32 at most 16 bytes are read; with M = 64
  // and N = 32 at most 31 are copied.
  const size_t n = strnlen(in, M < N - 1 ? M : N - 1);
  std::memcpy(out, in, n);
  out[n] = 0;
}

void setGameListColour(uint32_t rgb) {
  if (gBaseUI) gBaseUI->setTextColor(int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF));
}

const SMultiIcon* gameListIcon(int index) {
  if (!gMultiIcons || index < 0 || index >= kPlainIcons) return nullptr;
  return &gMultiIcons->plain[index];
}

int gameListIconWidth(int index) {
  const SMultiIcon* icon = gameListIcon(index);
  return icon ? icon->width : 0;
}

}  // namespace

// Fills the display form of one game without drawing it. A negative currentLap means the game is
// still in its lobby: lap 3 of 10 gives "3/10" with icon 5, while a waiting game of 10 laps gives
// just "10" with icon 4.
void describeGameRow(const SGameListEntry& game, SGameRowLook& look) {
  look = SGameRowLook();
  const bool racing = game.currentLap >= 0;
  look.statusIcon = racing ? 5 : 4;
  if (racing)
    formatText(look.laps, sizeof look.laps, translateFormat("%d/%d"), game.currentLap, game.lapCount);
  else
    formatText(look.laps, sizeof look.laps, translateFormat("%d"), game.lapCount);
  const float ping = game.ping;
  // Infinite, NaN and negative pings all count as unknown. They must be caught here, before the
  // conversion to whole milliseconds below.
  if (!std::isfinite(ping) || ping < 0.0f) {
    copyText(look.ping, sizeof look.ping, trGameList("??ms"));
    look.pingColour = 0x8C1414u;  // (140, 20, 20)
  } else {
    // Whole milliseconds, cut (not rounded); a round trip too long for an int
    // is printed from the double.
    const double cut = std::trunc(double(ping * 1000.0f));
    if (cut <= 2147483647.0)
      formatText(look.ping, sizeof look.ping, translateFormat("%dms"), int(cut));
    else
      formatText(look.ping, sizeof look.ping, translateFormat("%.0fms"), cut);
    // The limits are in seconds and tested in rising order. A ping of 0.25 prints "250ms", fails
    // the first test and takes the second colour; exactly 0.4 or more takes the last.
    if (ping < 0.2f)
      look.pingColour = 0x1EE61Eu;  // (30, 230, 30)
    else if (ping < 0.3f)
      look.pingColour = 0x14B414u;  // (20, 180, 20)
    else if (ping < 0.4f)
      look.pingColour = 0xA0A01Eu;  // (160, 160, 30)
    else
      look.pingColour = 0xB41E1Eu;  // (180, 30, 30)
  }
  // The order matters: drawItem places the flags from right to left, so the password icon, when
  // present, is the rightmost.
  if (game.passwordSet) look.flags[look.flagCount++] = 0;
  if (game.raceType == 4) look.flags[look.flagCount++] = 2;
  if (game.raceType == 5) look.flags[look.flagCount++] = 3;
  if (game.teamMode) look.flags[look.flagCount++] = 1;
  formatText(look.players, sizeof look.players, translateFormat("%d/%d"), game.players, game.maxPlayers);
  look.playersColour = game.players < game.maxPlayers ? kGameListWhite : kGameListFull;
}

// A track that is not installed here has no display name, so its file name is shown as received.
// Null and empty names give an empty string.
const char* gameListTrackName(const char* fileName) {
  if (!fileName || !fileName[0]) return "";
  const int known = gRace.findTrack(fileName);
  return known >= 0 && known < gRace.trackCount ? gRace.tracks[known].displayName : fileName;
}

// Resets the entry, then fills it from the list that the current mode uses. It returns false for
// the special rows, whose values are not list indexes, and for an index beyond the list's present
// end; callers must then ignore the entry.
bool CJoinGameDetailsScreen::gameOfRow(int value, SGameListEntry& game) {
  game = SGameListEntry();
  if (value < 0) return false;
  if (gLanMode) {
    if (value >= gNetGame.getServerSearchCount()) return false;
    SServerSearchInfo found;
    gNetGame.getServerSearchInfo(value, found);
    copyRecordText(game.name, found.info.hostName);
    copyRecordText(game.track, found.info.trackName);
    game.raceType = found.info.raceType;
    game.lapCount = found.info.laps;
    // The progress byte carries -1 (in the lobby) as 255.
    game.currentLap = int8_t(found.info.progress);
    game.players = found.info.players;
    game.maxPlayers = found.info.maxPlayers;
    game.teamMode = found.info.teamMode;
    game.passwordSet = found.info.hasPassword;
    game.address = found.address;
    game.ping = found.ping;
    return true;
  }
  if (value >= gNetGame.chatClientCount || value >= kMaxChatClients) return false;
  const SNetChatClient& c = gNetGame.chatClients[value];
  copyRecordText(game.name, c.name);
  copyRecordText(game.track, c.trackName);
  copyRecordText(game.nick, c.nick);
  game.raceType = c.raceType;
  game.lapCount = c.raceLength;
  game.currentLap = c.raceProgress;
  game.players = c.playerCount;
  game.maxPlayers = c.maxPlayers;
  game.teamMode = c.teamMode;
  game.passwordSet = c.passworded;
  game.address = c.address;
  game.ping = c.ping;
  return true;
}

// Works out the columns from right to left, in screen coordinates, using sample texts for the
// widths. With sb = 600, "8/8" 30 wide, icons 16, "8888ms" 60 and "88/88" 50: iconsRight is 562,
// pingRight 509, lapsRight 444, lapsLeft 394 and trackX 197. Three icon widths are kept for the
// flags.
void CJoinGameDetailsScreen::prepare() {
  rowCount = 0;
  selection = 0;
  headerRows = 1;
  layout();
  copyText(pingTitle, sizeof pingTitle, trGameList("Ping"));
  copyText(playersTitle, sizeof playersTitle, trGameList("Players"));
  copyText(lapsTitle, sizeof lapsTitle, trGameList("Laps"));
  copyText(trackTitle, sizeof trackTitle, trGameList("Track"));
  int sb = width - (2 * multiplayerFontHeight()) / 3, unused = 0;
  localToScreen(sb, unused);
  auto textWidth = [](const char* t) { return gBaseUI ? gBaseUI->getTextWidth(t) : 0; };
  iconsRight = sb - 3 - textWidth("8/8") - 5;
  const int p = iconsRight - 3 * gameListIconWidth(1);
  pingRight = p - 5;
  const int q = pingRight - textWidth("8888ms");
  lapsRight = q - 5;
  lapsLeft = lapsRight - textWidth("88/88");
  trackX = lapsLeft / 2;
  selection = 0;
  buildRows();
}

void CJoinGameDetailsScreen::enter(int) { prepare(); }

void CJoinGameDetailsScreen::buildRows() {
  rowCount = 0;
  // Rows exist only while no network game is active for this machine (role 0). The two special
  // rows come first, so they are there even when no game has been found.
  if (gNetGame.role == 0) {
    rows[rowCount++] = kGameListHostRow;
    rows[rowCount++] = kGameListDirectJoinRow;
    if (gLanMode) {
      const int found = gNetGame.getServerSearchCount();
      for (int i = 0; i < found && rowCount < kGameListRows; ++i) rows[rowCount++] = i;
    } else {
      const int users = gNetGame.chatClientCount < kMaxChatClients ? gNetGame.chatClientCount : kMaxChatClients;
      for (int i = 0; i < users && rowCount < kGameListRows; ++i)
        if (gNetGame.chatClients[i].hostIndex == i) rows[rowCount++] = i;
    }
  }
  // The order of these two tests matters: an empty list first gives -1, which the second test
  // raises to 0. Code using the selection must still compare it with rowCount.
  if (selection >= rowCount) selection = rowCount - 1;
  if (selection < 0) selection = 0;
  clampSelection();
  syncScrollBar();
}

void CJoinGameDetailsScreen::draw() {
  if (!visible) return;
  buildRows();
  CMultiplayerMenuScreen::draw();
}

// The Track, Laps and Ping positions are already in screen coordinates from prepare, so only the
// Host and Players titles need sx.
void CJoinGameDetailsScreen::drawHeader(int top, int) {
  if (!gBaseUI) return;
  int sx = 0, sy = 0;
  localToScreen(sx, sy);
  gBaseUI->setTextWhite();
  gBaseUI->drawText(trGameList("Host"), sx, top, 1.0f);
  gBaseUI->setTextWhite();
  gBaseUI->drawText(trGameList("Track"), trackX, top, 1.0f);
  gBaseUI->setTextWhite();
  gBaseUI->drawTextRight(lapsTitle, lapsRight, top, 1.0f);
  gBaseUI->setTextWhite();
  gBaseUI->drawTextRight(pingTitle, pingRight, top, 1.0f);
  gBaseUI->setTextWhite();
  gBaseUI->drawTextRight(playersTitle, sx + width, top, 1.0f);
}

void CJoinGameDetailsScreen::drawItem(int index, int y) {
  if (!gBaseUI || index < 0 || index >= rowCount) return;
  const int value = rows[index];
  const int shadow = index == selection ? 1 : 0;
  int sx = 0, sy = 0;
  localToScreen(sx, sy);
  if (value == kGameListHostRow || value == kGameListDirectJoinRow) {
    drawRowText(index, y, value == kGameListHostRow ? "<Host game>" : "<Direct IP join>");
    return;
  }
  SGameListEntry game;
  if (!gameOfRow(value, game)) return;
  SGameRowLook look;
  describeGameRow(game, look);
  const int lineH = multiplayerFontHeight();
  char fitted[256];
  // Status icon and the host's name.
  int nameX = sx;
  if (const SMultiIcon* icon = gameListIcon(look.statusIcon)) {
    drawIcon(*icon, sx, y + (lineH - icon->height) / 2, kGameListIconTint);
    nameX += icon->width + 5;
  }
  // The name is cut to end 3 pixels before the track column. An icon moves nameX to the right and
  // so leaves less room for the name.
  gBaseUI->fitText(game.name, fitted, sizeof fitted, trackX - nameX - 3);
  gBaseUI->setTextWhite();
  gBaseUI->setTextShadow(shadow);
  gBaseUI->drawText(fitted, nameX, y, 1.0f);
  gBaseUI->fitText(gameListTrackName(game.track), fitted, sizeof fitted, lapsLeft - trackX - 3);
  gBaseUI->setTextWhite();
  gBaseUI->setTextShadow(shadow);
  gBaseUI->drawText(fitted, trackX, y, 1.0f);
  gBaseUI->setTextWhite();
  gBaseUI->setTextShadow(shadow);
  gBaseUI->drawTextRight(look.laps, lapsRight, y, 1.0f);
  setGameListColour(look.pingColour);
  gBaseUI->setTextShadow(shadow);
  gBaseUI->drawTextRight(look.ping, pingRight, y, 1.0f);
  // Flags from right to left.
  int right = iconsRight;
  // Each icon's width is taken off before it is drawn, so right is its left edge and the next flag
  // joins on to it. A missing icon takes no space.
  for (int i = 0; i < look.flagCount; ++i) {
    const SMultiIcon* icon = gameListIcon(look.flags[i]);
    if (!icon) continue;
    right -= icon->width;
    drawIcon(*icon, right, y + 2, kGameListIconTint);
  }
  setGameListColour(look.playersColour);
  gBaseUI->setTextShadow(shadow);
  gBaseUI->drawTextRight(look.players, sx + scrollBar.x - 3, y, 1.0f);
}

// Carries out the selected row. For a found game the address is stored in gJoinAddress and the
// join is started; success opens the joining screen, while failure stays on this list and shows
// the text that beginJoinGame left in message.
void CJoinGameDetailsScreen::activateItem() {
  if (selection < 0 || selection >= rowCount) return;
  const int value = rows[selection];
  if (value == kGameListHostRow) {
    if (gMultiUI) gMultiUI->hostGame();
    return;
  }
  if (value == kGameListDirectJoinRow) {
    if (gMultiUI) gMultiUI->gotoScreen(11);
    return;
  }
  SGameListEntry game;
  if (!gameOfRow(value, game) || gNetGame.role != 0) return;
  gJoinAddress = game.address;
  // LAN games carry no nick. Clearing the globals drops one left from an earlier choice, so that
  // beginJoinGame below is given null.
  if (gLanMode) {
    gSelectedNick[0] = 0;
    gSelectedName[0] = 0;
  } else {
    copyText(gSelectedNick, sizeof gSelectedNick, game.nick);
    copyText(gSelectedName, sizeof gSelectedName, game.name);
  }
  char message[256];
  message[0] = 0;
  if (gNetGame.beginJoinGame(gJoinAddress, message, sizeof message, gSelectedNick[0] ? gSelectedNick : nullptr)) {
    if (gMultiUI) gMultiUI->gotoScreen(kScreenJoiningGame);
  } else {
    gGameMessages.addMessage(kMessageNetState, message, nullptr);
  }
}

// Outside LAN mode the list was built from the chat clients, and leaving it returns to the chat
// room rather than to the base class's target.
void CJoinGameDetailsScreen::back() {
  if (gLanMode)
    CMultiplayerMenuScreen::back();
  else if (gMultiUI)
    gMultiUI->gotoScreen(kScreenChatRoom);
}
