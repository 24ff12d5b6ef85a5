#include "multiplayer/multiplayer_screens.h"

#include "foundation/config/message_table.h"
#include "foundation/system/text_format.h"
#include "multiplayer/multiplayer_ui.h"
#include "net/net_game.h"

namespace {

const char* trScreen(const char* t) { return translateMessage(t); }

constexpr int kRowGap = 8;

}  // namespace

// ---------------------------------------------------------------- the base

CMultiplayerScreen::CMultiplayerScreen() { visible = 0; }

CMultiplayerScreen::~CMultiplayerScreen() { removeAll(); }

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

int CMultiplayerScreen::onKey(const SKeyEvent& event) {
  if (CContainer::onKey(event)) return 1;
  if (event.type == kKeyDown && (event.code & 0xFF) == kScanEsc && backScreen() > 0 && gMultiUI) {
    gMultiUI->gotoScreen(backScreen());
    return 1;
  }
  return 0;
}

// ---------------------------------------------------------------- least forms

void CConnectingToIspScreen::enter(int) {}

void CGameSpyChooseNickScreen::failure() {
  if (gMultiUI) gMultiUI->gotoScreen(8);
}

void CMultiplayerLobby::enter(int) {}

void CDirectIpJoinScreen::enter(int) {
  if (addressField.getParent() != this) add(&addressField);
  const int fh = gBaseUI ? gBaseUI->getFontHeight() : 16;
  addressField.setBounds(8, 8 + 2 * fh, width / 2, fh);
  setFocus(&addressField);
  addressField.beginEditing();
}

// ---------------------------------------------------------------- LAN or Internet

CLanInternetSelect::CLanInternetSelect() {}

CLanInternetSelect::~CLanInternetSelect() { removeAll(); }

void CLanInternetSelect::setup() {
  if (lanButton.getParent() != this) {
    add(&lanButton);
    add(&internetButton);
  }
  const int fh = gBaseUI ? gBaseUI->getFontHeight() : 16;
  const int rowHeight = fh * 3 / 2;
  lanButton.setLabel(trScreen("LAN"));
  internetButton.setLabel(trScreen("Internet"));
  lanButton.setBounds(16, 16, width / 2, rowHeight);
  internetButton.setBounds(16, 16 + rowHeight + kRowGap, width / 2, rowHeight);
}

void CLanInternetSelect::enter(int) {
  if (!focus) setFocus(&lanButton);
}

void CLanInternetSelect::chooseLan() {
  gLanMode = 1;
  if (gMultiUI) gMultiUI->gotoScreen(kScreenGameSpyPrompt);
}

void CLanInternetSelect::chooseInternet() {
  gLanMode = 0;
  if (gMultiUI) gMultiUI->connectToInternet();
}

int CLanInternetSelect::onKey(const SKeyEvent& event) {
  if (event.type == kKeyDown && (event.code & 0xFF) == kScanEsc) {
    if (gMultiUI) gMultiUI->confirmExit();
    return 1;
  }
  // Enter chooses the row that has the focus (the LAN row when none has).
  if (event.type == kKeyDown && (event.code & 0xFF) == kScanEnter) {
    if (focus == &internetButton)
      chooseInternet();
    else
      chooseLan();
    return 1;
  }
  return CMultiplayerScreen::onKey(event);
}

void CLanInternetSelect::onChildMessage(const SComponentMessage& message) {
  if (message.code != kMsgActivated) return;
  if (message.sender == &lanButton) chooseLan();
  if (message.sender == &internetButton) chooseInternet();
}
