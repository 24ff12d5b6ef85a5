#include "multiplayer/multiplayer_pages.h"

#include <cmath>

#include "foundation/config/message_table.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/input_state.h"
#include "foundation/system/text_format.h"
#include "gfx2d/draw2d.h"
#include "net/net_game.h"
#include "platform/platform.h"
#include "render/driver_binding.h"
#include "render/mini3d.h"
#include "render/screen.h"
#include "ui/bit_font.h"
#include "ui/fonts.h"

namespace {

constexpr int kPageLines = 2 + kMaxNetPlayers;
constexpr int kPageLineSize = 128;
constexpr int kEscapeKey = 1;        // the Esc key's scan code
constexpr uint32_t kPageFrameMs = 10;  // a wait page is shown about 100 times a second
constexpr int kPageTextColour = 255;

bool gCancelled = false;
char gLines[kPageLines][kPageLineSize];
int gLineCount = 0;

const char* tr(const char* text) { return translateMessage(text); }

void clearLines() { gLineCount = 0; }

char* nextLine() {
  if (gLineCount >= kPageLines) return gLines[kPageLines - 1];
  char* line = gLines[gLineCount++];
  line[0] = 0;
  return line;
}

// Draws the page's lines centred on a black screen and presents it, when a
// screen exists; the window's messages are pumped either way, without the
// pause of an inactive window: the network is polled between the pages.
void showPage() {
  const int pause = gPauseWhenInactive;
  gPauseWhenInactive = 0;
  pumpMessages();
  gPauseWhenInactive = pause;
  const int w = gScreenWidth, h = gScreenHeight;
  if (w > 0 && h > 0) {
    if (gDriverActive) {
      CMini3D::beginScene();
      CMini3D::clear();
      CMini3D::endScene();
      CMini3D::toggle();
    } else if (gScreenRows && gScreenRowCount >= h && gScreenRows[h - 1]) {
      fillRect(0, 0, w - 1, h - 1, 0);
      CBitFont* font = gOSFont ? gOSFont : gEdFont;
      if (font) {
        const int step = font->getHeight() + 4;
        int y = h / 2 - gLineCount * step / 2;
        for (int i = 0; i < gLineCount; ++i, y += step) font->printCentered(w / 2, y, kPageTextColour, kFontNoShadow, gLines[i]);
      }
      CMini3D::toggle();
    }
  }
  plat::sleepMilliseconds(kPageFrameMs);
}

bool carriesOn() {
  if (gCancelled) return false;
  return !gKeyDown[kEscapeKey];
}

bool leavePage(const char* title, float secondsElapsed) {
  clearLines();
  copyText(nextLine(), kPageLineSize, tr(title));
  // Whole seconds left, counting a part of one as one.
  const int left = int(std::ceil(float(kLeaveTimeoutSeconds) - secondsElapsed));
  formatText(nextLine(), kPageLineSize, tr("Timeout in %d seconds..."), left < 0 ? 0 : left);
  showPage();
  return secondsElapsed <= float(kLeaveTimeoutSeconds) && carriesOn();
}

}  // namespace

void netFlushKeys() { flushKeyboard(); }

bool drawSyncStageScreen(int code) {
  clearLines();
  formatText(nextLine(), kPageLineSize, tr("Syncing stage %d."), code);
  const CNetGame& game = gNetGame;
  for (int i = 0; i < game.playerCount; ++i) {
    const SNetPlayerState& p = game.players[i].state;
    const int c = p.connection;
    char* line = nextLine();
    if (c >= game.connectionCount) continue;
    const SNetConnection& connection = game.connections[c];
    if (connection.kind == 1)
      formatText(line, kPageLineSize, "%s: %s", p.name, tr("Dropped"));
    else if (connection.kind == 2)
      formatText(line, kPageLineSize, "%s: %s", p.name, tr("Joined late"));
    else if (connection.syncCode >= code)
      formatText(line, kPageLineSize, "%s: %s", p.name, formatString(tr("OK, stage %d"), connection.syncCode).c_str());
    else
      formatText(line, kPageLineSize, "%s: %s", p.name,
                 formatString(tr("Waiting, stage %d"), connection.syncCode).c_str());
  }
  showPage();
  return carriesOn();
}

bool drawSyncWaitScreen(int code) {
  clearLines();
  formatText(nextLine(), kPageLineSize, tr("Waiting on sync code %d from server..."), code);
  showPage();
  return carriesOn();
}

bool drawLeaveServerScreen(float secondsElapsed) { return leavePage("Disconnecting from server.", secondsElapsed); }
bool drawLeaveClientsScreen(float secondsElapsed) { return leavePage("Disconnecting from clients.", secondsElapsed); }

bool drawResultsScreen(const char* text, const char* const* lines, int count) {
  clearLines();
  copyText(nextLine(), kPageLineSize, text);
  for (int i = 0; i < count; ++i) copyText(nextLine(), kPageLineSize, lines[i]);
  showPage();
  return carriesOn();
}

void setWaitPagesCancelled(bool cancelled) { gCancelled = cancelled; }
int lastWaitPageLineCount() { return gLineCount; }
const char* lastWaitPageLine(int index) { return index >= 0 && index < gLineCount ? gLines[index] : ""; }
