/*
 * Draws the text pages shown while a network game waits on other machines. Each page empties one
 * shared line buffer, fills it and hands it to presentPage(), which draws it and keeps the
 * window's messages moving. The result tells the caller whether to go on waiting: the sync, score
 * and results pages stop on Esc or an outside cancel, the disconnect pages on a timeout. The
 * buffer keeps its lines until the next page, so the last page's text can be read back.
 */
#include "multiplayer/multiplayer_pages.h"

#include "foundation/config/message_table.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/input_state.h"
#include "foundation/system/text_format.h"
#include "gfx2d/draw2d.h"
#include "net/net_game.h"
#include "race/race_loop.h"
#include "render/driver_binding.h"
#include "render/mini3d.h"
#include "render/screen.h"
#include "ui/base_ui.h"
#include "ui/bit_font.h"
#include "ui/fonts.h"
#include "ui/key_state.h"

namespace {

constexpr int kPageLines = 4 + kMaxNetPlayers + kMaxNetConnections;
constexpr int kPageLineSize = 128;
constexpr int kEscapeKey = 1;  // the Esc key's scan code
constexpr int kPageTextColour = 255;
constexpr int kNoShadow = -1;
constexpr int kPlayerStateX = 400;
constexpr int kListX = 36;
constexpr int kTitleX = 16;
constexpr int kScoreTitleY = 52;

enum EAlign { kLeft, kCentred };

struct SPageLine {
  int x, y;
  EAlign align;
  char text[kPageLineSize];
};

// Set from outside through setWaitPagesCancelled(); while true, escapeTest() ends the wait without
// a key.
bool gCancelled = false;
SPageLine gLines[kPageLines];
int gLineCount = 0;

CBitFont* pageFont() {
  if (gOSFont) return gOSFont;
  if (gBaseUI && gBaseUI->mainFont) return gBaseUI->mainFont;
  return nullptr;
}

int lineHeight() {
  const CBitFont* font = pageFont();
  return font ? font->getHeight() : 0;
}

void clearLines() { gLineCount = 0; }

// Returns the line's empty text buffer of kPageLineSize bytes for the caller to fill. When the
// page is full, the last slot is reused, so further lines overwrite it instead of running past the
// array.
char* addLine(int x, int y, EAlign align = kLeft) {
  SPageLine& line = gLines[gLineCount < kPageLines ? gLineCount++ : kPageLines - 1];
  line.x = x, line.y = y, line.align = align;
  line.text[0] = 0;
  return line.text;
}

// Draws the lines on a cleared frame and presents it (which pumps the
// window's messages, without the pause of an inactive window).
void presentPage(bool flushBefore) {
  CBitFont* font = pageFont();
  const int w = gScreenWidth, h = gScreenHeight;
  // A driver that lends its frame takes the software drawing below.
  const bool lent = font && w > 0 && h > 0 && gDriverActive && CMini3D::lockFrame();
  if (font && w > 0 && h > 0 && gDriverActive && !lent) {
    // A driver that lends no frame (OpenGL's has none to lend): the lines go
    // as textured glyphs on a cleared frame, in white.
    const int accelerated = font->accelerated;
    // The font is shared with other screens, so its acceleration setting is saved above and put
    // back after drawing; the software branch does the same.
    font->setAcceleration(1);
    CMini3D::beginScene();
    CMini3D::clear();
    CMini3D::clearZBuffer();
    CMini3D::setViewport(0.0f, 0.0f, float(w - 1), float(h - 1));
    CMini3D::setOpacity(1.0f);
    CBitFont::setTrueColor(255, 255, 255);
    for (int i = 0; i < gLineCount; ++i) {
      const SPageLine& l = gLines[i];
      font->setScale(CMini3D::next2DDepth());
      if (l.align == kCentred)
        font->printCentered(l.x, l.y, kFontTrueColor, kNoShadow, l.text);
      else
        font->print(l.x, l.y, kFontTrueColor, kNoShadow, l.text);
    }
    font->flush();
    CMini3D::endScene();
    font->setAcceleration(accelerated);
  } else if (font && w > 0 && h > 0 && gScreenRows && gScreenRowCount >= h) {
    // The software frame: the font's software path.
    const int accelerated = font->accelerated;
    font->setAcceleration(0);
    fillRect(0, 0, w - 1, h - 1, 0);
    for (int i = 0; i < gLineCount; ++i) {
      const SPageLine& l = gLines[i];
      if (l.align == kCentred)
        font->printCentered(l.x, l.y, kPageTextColour, kNoShadow, l.text);
      else
        font->print(l.x, l.y, kPageTextColour, kNoShadow, l.text);
    }
    font->setAcceleration(accelerated);
  }
  // A lent frame has to be given back before toggle() presents it.
  if (lent) CMini3D::unlockFrame();
  // The disconnect pages discard keys here. Pages that call escapeTest() afterwards pass false,
  // since a flush at this point would lose the Esc press they look for.
  if (flushBefore) flushKeyboard();
  // The setting is global, so it is switched off just for the call that pumps messages and then
  // restored.
  const int pause = gPauseWhenInactive;
  gPauseWhenInactive = 0;
  if (font && w > 0 && h > 0)
    CMini3D::toggle();
  else
    pumpMessages();
  gPauseWhenInactive = pause;
}

// Esc pressed since the last test ends the wait (the keys are flushed).
bool escapeTest() {
  if (gCancelled) return false;
  if (gKey && gKey->wasPressed(kEscapeKey)) {
    // Without this flush the same press could also end the next wait.
    flushKeyboard();
    return false;
  }
  return true;
}

// Chooses the wording of the pages and nothing else.
bool normalEnd() { return gRaceEndCode >= 0 && gRaceEndCode <= 2; }

bool disconnectPage(const char* titleText, float elapsed, bool listConnections) {
  clearLines();
  // The lines are already cleared here, so a timed-out page reads back as empty. An elapsed time
  // exactly at the limit still draws.
  if (elapsed > float(kLeaveTimeoutSeconds)) return false;
  const int h = gScreenHeight, lh = lineHeight();
  copyText(addLine(kTitleX, h / 3), kPageLineSize, titleText);
  // Rounds up: 2.3 seconds left shows as 3, and the last moment shows 1 rather than 0.
  formatText(addLine(kTitleX, h / 3 + lh), kPageLineSize, "Timeout in %d seconds...",
             int(float(kLeaveTimeoutSeconds) - elapsed) + 1);
  if (listConnections) {
    copyText(addLine(kTitleX, h / 3 + 3 * lh), kPageLineSize, "Waiting on:");
    int y = h / 3 + 4 * lh;
    const CNetGame& game = gNetGame;
    for (int c = 0; c < game.connectionCount && c < kMaxNetConnections; ++c) {
      // Leaves out this machine's own connection and those of kind 1, which the sync page labels
      // "Dropped". `y` moves on for listed connections alone, so no gaps appear.
      if (c == game.myConnection || game.connections[c].kind == 1) continue;
      game.getConnectionName(c, addLine(kListX, y), kPageLineSize);
      y += lh;
    }
  }
  if (pageFont()) presentPage(true);
  return true;
}

}  // namespace

void netFlushKeys() { flushKeyboard(); }

bool drawSyncStageScreen(int stage) {
  clearLines();
  // With no font there is nothing to draw, and the page reports that the wait goes on without
  // testing Esc or the cancel flag.
  if (!pageFont()) return true;
  const int w = gScreenWidth, h = gScreenHeight, lh = lineHeight();
  formatText(addLine(w / 5, h / 4), kPageLineSize, "Syncing stage %d.", stage);
  const CNetGame& game = gNetGame;
  int y = h / 4 + 2 * lh;
  // `y` advances in the loop header so that the `continue` below still moves to the next line.
  for (int i = 0; i < game.playerCount && i < kMaxNetPlayers; ++i, y += lh) {
    const SNetPlayerState& p = game.players[i].state;
    copyText(addLine(w / 5, y), kPageLineSize, p.name);
    const int c = p.connection;
    // A player whose connection index is past the table gets a name but no state.
    if (c >= game.connectionCount || c >= kMaxNetConnections) continue;
    const SNetConnection& connection = game.connections[c];
    char* state = addLine(kPlayerStateX, y);
    // The kind is tested before the sync code, so a dropped or late connection is not shown as
    // waiting. For stage 3, a connection at 4 reads "OK, stage 4" and one at 2 reads "Waiting,
    // stage 2".
    if (connection.kind == 1)
      copyText(state, kPageLineSize, "Dropped");
    else if (connection.kind == 2)
      copyText(state, kPageLineSize, "Joined late");
    else if (connection.syncCode >= stage)
      formatText(state, kPageLineSize, "OK, stage %d", connection.syncCode);
    else
      formatText(state, kPageLineSize, "Waiting, stage %d", connection.syncCode);
  }
  presentPage(false);
  return escapeTest();
}

bool drawSyncCodeWaitScreen(int code) {
  clearLines();
  if (!pageFont()) return true;
  formatText(addLine(gScreenWidth / 2, gScreenHeight / 3, kCentred), kPageLineSize,
             "Waiting on sync code %d from server...", code);
  presentPage(false);
  return escapeTest();
}

namespace {
int (*gNetResultsPagesHook)() = nullptr;
}  // namespace

void setNetResultsPagesHook(int (*hook)()) { gNetResultsPagesHook = hook; }

void beginNetResultsPages() {
  // Keys left over from before must not count as giving up on the first results page. The hook is
  // optional and its result is ignored.
  flushKeyboard();
  if (gNetResultsPagesHook) (void)gNetResultsPagesHook();
}

// A score page: its title, then the players it still waits on.
template <typename Waiting>
bool drawWaitingPlayersPage(const char* title, Waiting waitingOn) {
  // `waitingOn` decides which players are listed; the page itself does not end the wait when the
  // list becomes empty, so the caller has to notice that.
  clearLines();
  if (!pageFont()) return true;
  const int lh = lineHeight();
  copyText(addLine(kTitleX, kScoreTitleY), kPageLineSize, title);
  copyText(addLine(kTitleX, kScoreTitleY + 2 * lh), kPageLineSize, "Waiting on these players:");
  int y = kScoreTitleY + 3 * lh;
  const CNetGame& game = gNetGame;
  for (int i = 0; i < game.playerCount && i < kMaxNetPlayers; ++i) {
    const SNetPlayer& p = game.players[i];
    if (!waitingOn(game, p)) continue;
    copyText(addLine(kListX, y), kPageLineSize, p.state.name);
    y += lh;
  }
  presentPage(false);
  return escapeTest();
}

bool drawCollectScoresScreen() {
  return drawWaitingPlayersPage(normalEnd() ? "Collecting scores." : "Notifying clients.",
                                [](const CNetGame& game, const SNetPlayer& p) {
                                  // A connection index past the table does not count as dropped
                                  // here, so such a player stays listed while scoreStatus is 0.
                                  const int c = p.state.connection;
                                  const bool dropped = c < game.connectionCount && c < kMaxNetConnections &&
                                                       game.connections[c].kind == 1;
                                  return !dropped && p.scoreStatus == 0;
                                });
}

bool drawDistributeScoresScreen() {
  return drawWaitingPlayersPage(normalEnd() ? "Distributing scores." : "Notifying clients.",
                                [](const CNetGame& game, const SNetPlayer& p) {
                                  const int c = p.state.connection;
                                  // Unlike when collecting, a player without a valid connection is
                                  // not waited on, as there is no acknowledgement to expect.
                                  // Players sharing a connection all leave the list together once
                                  // it has acknowledged the results.
                                  if (c >= game.connectionCount || c >= kMaxNetConnections) return false;
                                  const SNetConnection& connection = game.connections[c];
                                  return connection.kind == 0 && !connection.resultsAcked;
                                });
}

bool drawWaitResultsScreen() {
  clearLines();
  if (!pageFont()) return true;
  // A normal end is tested first; otherwise a host that ended the race gets its own text, and
  // other codes get the neutral one.
  const char* text = normalEnd()                      ? "Waiting on results from server."
                     : gRaceEndCode == kRaceHostEnded ? "Server terminated game early.  Returning to lobby."
                                                      : "Please wait.";
  formatText(addLine(gScreenWidth / 2, gScreenHeight / 3, kCentred), kPageLineSize, "%s  Press ESC to give up",
             text);
  presentPage(false);
  return escapeTest();
}

bool drawDisconnectClientsScreen(float elapsed) {
  // `elapsed` is in seconds and comes from the caller, as the page keeps no clock of its own.
  return disconnectPage(translateMessage("Disconnecting from clients."), elapsed, true);
}

bool drawDisconnectServerScreen(float elapsed) {
  return disconnectPage("Disconnecting from server.", elapsed, false);
}

void setWaitPagesCancelled(bool cancelled) { gCancelled = cancelled; }
int lastWaitPageLineCount() { return gLineCount; }
// The pointer leads into the shared buffer, so the next page may overwrite its text; an index out
// of range gives an empty string.
const char* lastWaitPageLine(int index) { return index >= 0 && index < gLineCount ? gLines[index].text : ""; }
