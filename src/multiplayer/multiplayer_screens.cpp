/*
 * Gives the multiplayer screens their shared behaviour: they start hidden, draw an optional note
 * before their children, and let Esc lead to the screen that backScreen names.
 */
#include "multiplayer/multiplayer_screens.h"

#include "foundation/config/message_table.h"
#include "foundation/system/text_format.h"
#include "multiplayer/multiplayer_ui.h"
#include "net/net_game.h"

namespace {

const char* trScreen(const char* t) { return translateMessage(t); }

}  // namespace

// ---------------------------------------------------------------- the base

CMultiplayerScreen::CMultiplayerScreen() { visible = 0; }

CMultiplayerScreen::~CMultiplayerScreen() { removeAll(); }

// Null clears the note, and draw skips an empty one. The text is stored untranslated and
// translated at each draw.
void CMultiplayerScreen::setNote(const char* text) { copyText(note, sizeof note, text ? text : ""); }

void CMultiplayerScreen::draw() {
  if (!visible) return;
  if (note[0] && gBaseUI) {
    int sx = 0, sy = 0;
    localToScreen(sx, sy);
    gBaseUI->setTextWhite();
    gBaseUI->drawText(trScreen(note), sx + 8, sy + 8, 1.0f);
  }
  CContainer::draw();
}

// Children get the key first, so one that handles Esc keeps the screen open.
int CMultiplayerScreen::onKey(const SKeyEvent& event) {
  if (CContainer::onKey(event)) return 1;
  if (event.type == kKeyDown && (event.code & 0xFF) == kScanEsc && backScreen() > 0 && gMultiUI) {
    gMultiUI->gotoScreen(backScreen());
    return 1;
  }
  return 0;
}
