/*
 * Implements the screens around getting online and joining a game: the menus for connecting, the
 * waiting screens, and the form for joining by address. In the menus, drawItem and activateItem
 * use the same row number, so the text list and the switch must stay in step with rowCount. Most
 * moves between screens pass through goToScreen and connectAgain, which do nothing when there is
 * no gMultiUI. The waiting screens only draw and watch for Esc; they do not themselves notice when
 * the connection or the join succeeds.
 */
#include <cstring>

#include "foundation/config/message_table.h"
#include "foundation/system/text_format.h"
#include "multiplayer/multiplayer_screens.h"
#include "multiplayer/multiplayer_text.h"
#include "multiplayer/multiplayer_ui.h"
#include "multiplayer/multiplayer_widgets.h"
#include "net/net_game.h"
#include "race/game_message.h"
#include "ui/base_ui.h"

namespace {

constexpr int kDirectJoinMessageSize = 256;

const char* trConnection(const char* t) { return translateMessage(t); }

// Draws a translated line, white, centred on the screen's middle.
void drawConnectionLine(int centreX, int y, const char* text) {
  if (!gBaseUI) return;
  gBaseUI->setTextWhite();
  gBaseUI->drawTextCentered(text, centreX, y, 1.0f);
}

void goToScreen(int screen) {
  if (gMultiUI) gMultiUI->gotoScreen(screen);
}

void connectAgain() {
  if (gMultiUI) gMultiUI->connectToInternet();
}

// A decimal number as "%d" reads it: blanks, a sign, then digits (a value
// past any port is held at one past the largest); false when no digit
// follows.
bool readDirectJoinNumber(const char* p, int& value) {
  while (*p == ' ' || *p == '\t') ++p;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  if (*p < '0' || *p > '9') return false;
  int v = 0;
  // The cap keeps the sum from overflowing however many digits follow. For "700001" the value
  // reaches 70000 and the next digit turns it into 65536, still too large for a port, so the
  // caller refuses it.
  for (; *p >= '0' && *p <= '9'; ++p) v = v > 65535 ? 65536 : v * 10 + (*p - '0');
  value = negative ? -v : v;
  return true;
}

}  // namespace

// ---------------------------------------------------------------- screen 1

void CConnectOrConfigureIspScreen::setup() {
  // The troubleshooting row is the fourth and is left out when the connect result is 5 or there is
  // no UI to ask.
  rowCount = gMultiUI && gMultiUI->connectResult != 5 ? 4 : 3;
  layout();
}

void CConnectOrConfigureIspScreen::drawItem(int index, int y) {
  static const char* const rows[] = {"Connect to the Internet", "Configure Internet connection",
                                     "Back to the main menu", "Troubleshooting"};
  if (index >= 0 && index < 4) drawRowText(index, y, rows[index]);
}

void CConnectOrConfigureIspScreen::activateItem() {
  switch (selection) {
    case 0:
      connectAgain();
      break;
    case 1:
      goToScreen(2);
      break;
    case 2:
      back();
      break;
    case 3:
      // Row 3 acts only while it is shown, matching the count chosen in setup.
      if (rowCount > 3) showConnectErrorHelp(gMultiUI ? gMultiUI->connectResult : 0);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- screen 2

CConfigureIspScreen::~CConfigureIspScreen() { removeAll(); }

void CConfigureIspScreen::setup() {
  // Lets setup run again without adding the same children twice.
  if (count > 0) return;
  for (int i = 0; i < kPairs; ++i) {
    labels[i].setTarget(&fields[i]);
    add(&labels[i]);
    add(&fields[i]);
  }
  add(&okButton);
  add(&cancelButton);
}

// Either button returns to screen 1, and the fields are not read here.
void CConfigureIspScreen::onChildMessage(const SComponentMessage& message) {
  if (message.code == kMsgActivated && (message.sender == &okButton || message.sender == &cancelButton))
    goToScreen(1);
}

// ---------------------------------------------------------------- screen 3

void CConnectingToIspScreen::draw() {
  if (!visible) return;
  const int lineH = multiplayerFontHeight();
  int sx = 0, sy = 0;
  localToScreen(sx, sy);
  const int centreX = sx + width / 2;
  const int top = sy + height / 4;
  drawConnectionLine(centreX, top, trConnection("Please wait while your computer connects to the Internet"));
  char line[256];
  formatText(line, sizeof line, translateFormat("Press %s to cancel"), CBaseUI::getEscKeyName());
  drawConnectionLine(centreX, top + 3 * lineH / 2, line);
  char status[256], detail[256];
  // Both texts start empty, so a line stays blank if the network game has nothing to report for
  // it.
  status[0] = detail[0] = 0;
  gNetGame.getConnectStatusText(status, sizeof status, detail, sizeof detail);
  const int bottom = sy + height;
  // The two lines are placed from the bottom edge: with a line height of 20 they start 50 and 30
  // pixels above it.
  drawConnectionLine(centreX, bottom - 5 * lineH / 2, status);
  // The detail is translated here, while the status is drawn just as it was received.
  drawConnectionLine(centreX, bottom - 3 * lineH / 2, translateMessage(detail));
}

// Esc ends the attempt: the network game goes offline before the screen changes. Other keys return
// 0 as not handled.
int CConnectingToIspScreen::onKey(const SKeyEvent& event) {
  if (event.type != kKeyDown || (event.code & 0xFF) != kScanEsc) return 0;
  gGameMessages.addMessage(kMessageGeneral, trConnection("Connection canceled."), nullptr);
  gNetGame.goOffline();
  goToScreen(kScreenLanInternet);
  return 1;
}

// ---------------------------------------------------------------- screen 4

void CLanInternetSelect::setup() {
  rowCount = 2;
  selection = 0;
  layout();
}

// Runs setup again on every entry, so the first row is selected each time and the parameter is not
// needed.
void CLanInternetSelect::enter(int) { setup(); }

void CLanInternetSelect::drawItem(int index, int y) {
  static const char* const rows[] = {"Internet game", "LAN game"};
  if (index >= 0 && index < 2) drawRowText(index, y, rows[index]);
}

void CLanInternetSelect::activateItem() {
  if (selection == 0) {
    // The mode is set before leaving this screen, so whatever runs next already sees it.
    gLanMode = 0;
    connectAgain();
  } else if (selection == 1) {
    gLanMode = 1;
    goToScreen(kScreenGameList);
  }
}

// Clears the LAN mode, so that a LAN choice made earlier does not last after the player backs out.
void CLanInternetSelect::back() {
  gLanMode = 0;
  CMultiplayerMenuScreen::back();
}

// ---------------------------------------------------------------- screen 10

void CNoMasterServerScreen::setup() {
  rowCount = 4;
  layout();
  selection = 0;
}

void CNoMasterServerScreen::drawItem(int index, int y) {
  static const char* const rows[] = {"Try to contact the master server again",
                                     "Continue anyway.  (You will not be able to connect to a chat server.)",
                                     "Back to main menu", "Troubleshooting"};
  if (index >= 0 && index < 4) drawRowText(index, y, rows[index]);
}

void CNoMasterServerScreen::activateItem() {
  switch (selection) {
    case 0:
      connectAgain();
      break;
    case 1:
      goToScreen(kScreenGameRoom);
      break;
    case 2:
      back();
      break;
    case 3:
      if (gMultiUI) gMultiUI->showHelp(nullptr);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------- screen 11

bool parseDirectJoinAddress(const char* text, IpAddrPort& address) {
  if (!text) return false;
  // The port: the number after the first colon, read as ":%d" reads it (the
  // text after the number passed over); a colon without a number is no port.
  int port = kDirectJoinDefaultPort;
  const char* colon = std::strchr(text, ':');
  if (colon && (!readDirectJoinNumber(colon + 1, port) || port < 1 || port > 65535)) return false;
  // The address: the dotted numbers at the front (the dotted read stops at
  // the colon).
  IpAddr ip;
  if (!ip.parse(text)) return false;
  // Written only after both parts were accepted, so a failed call leaves the caller's address
  // unchanged. The range test above makes the cast to 16 bits lossless.
  address.set(ip, uint16_t(port));
  return true;
}

// Takes the child widgets out while they still exist; as members they are destroyed before the
// base class.
CDirectIpJoinScreen::~CDirectIpJoinScreen() { removeAll(); }

// Adds and configures the children on the first call only, so a later call places them again
// without erasing a typed address. Each widget is placed from the bounds of the one before it, so
// the order of the setBounds calls matters.
void CDirectIpJoinScreen::layout() {
  if (!mChildrenAdded) {
    add(&addressLabel);
    add(&addressField);
    add(&hintLabel);
    add(&okButton);
    add(&cancelButton);
    mChildrenAdded = true;
    // The longest dotted address with a five-digit port; digits, dots and
    // the colon only.
    addressField.setTextAndLimit("", 22);
    // Everything is forbidden first and the wanted characters are then allowed one by one; the
    // reverse order would shut the digits out too.
    addressField.setCharRangeAllowed(0, 255, 0);
    addressField.setCharRangeAllowed('0', '9', 1);
    addressField.setCharAllowed('.', 1);
    addressField.setCharAllowed(':', 1);
  }
  const int W = width, H = height;
  const int lineH = multiplayerFontHeight();
  addressLabel.setText(trConnection("Enter IP address to join:"));
  addressLabel.setTarget(&addressField);
  addressLabel.setBounds(W / 4, H / 5, W / 2, lineH);
  addressField.setBounds(addressLabel.x, addressLabel.y + lineH, addressLabel.width, lineH);
  hintLabel.setText(trConnection("xxx.xxx.xxx.xxx:port"));
  hintLabel.setTarget(&addressField);
  hintLabel.setBounds(addressField.x, addressField.y + lineH, addressField.width, lineH);
  // Leaves three line heights between the buttons. For a field 200 wide and a line height of 20,
  // each button is 70 wide and the second starts 130 to the right of the first.
  const int buttonWidth = (addressField.width - 3 * lineH) / 2;
  const int buttonHeight = 3 * lineH / 2;
  const int buttonY = hintLabel.y + lineH + lineH;
  okButton.setLabel(trConnection("OK"));
  okButton.setHotKey(kScanEnter);
  okButton.isDefault = 1;
  okButton.setBounds(addressField.x, buttonY, buttonWidth, buttonHeight);
  cancelButton.setLabel(trConnection("Cancel"));
  cancelButton.setHotKey(kScanEsc);
  cancelButton.setBounds(addressField.x + addressField.width - buttonWidth, buttonY, buttonWidth, buttonHeight);
}

// Puts the field in editing mode at once, so the player can type without selecting it first.
void CDirectIpJoinScreen::enter(int) {
  setFocus(&addressField);
  addressField.beginEditing();
}

// Checks the text before touching any global, so a bad address leaves the earlier join target in
// place. When the join cannot begin, the reason goes to the game messages and this screen stays
// open for another try.
void CDirectIpJoinScreen::join() {
  IpAddrPort address;
  if (!parseDirectJoinAddress(addressField.getFieldText(), address)) {
    if (gMultiUI) gMultiUI->showMessage("%s", trConnection("Enter a valid IP:port, please"));
    return;
  }
  gJoinAddress = address;
  // No chat user was picked for this join, so a nick left from the client list must not go along
  // with it.
  gSelectedNick[0] = 0;
  char message[kDirectJoinMessageSize];
  // Starts as an empty string, so that the failure branch has valid text even if nothing was
  // written to it.
  message[0] = 0;
  if (gNetGame.beginJoinGame(address, message, sizeof message, gSelectedNick))
    goToScreen(kScreenJoiningGame);
  else
    gGameMessages.addMessage(kMessageNetState, message, nullptr);
}

void CDirectIpJoinScreen::onChildMessage(const SComponentMessage& message) {
  if (message.code == kMsgActivated && message.sender == &okButton) join();
  else if (message.code == kMsgActivated && message.sender == &cancelButton) goToScreen(kScreenGameList);
  // The base class sees every message, including the button presses already acted on above.
  CMultiplayerScreen::onChildMessage(message);
}

// ---------------------------------------------------------------- screen 19

void CJoiningGameScreen::draw() {
  if (!visible) return;
  const int lineH = multiplayerFontHeight();
  int sx = 0, sy = 0;
  localToScreen(sx, sy);
  const int centreX = sx + width / 2;
  const int top = sy + height / 4;
  drawConnectionLine(centreX, top, trConnection("Attempting to join game.  Please Wait."));
  char line[256];
  formatText(line, sizeof line, translateFormat("Press %s to cancel."), CBaseUI::getEscKeyName());
  drawConnectionLine(centreX, top + 2 * lineH, line);
}

// Esc leaves the pending game before going to the chat room, so the attempt does not go on behind
// that screen. Other keys are passed over with 0.
int CJoiningGameScreen::onKey(const SKeyEvent& event) {
  if (event.type != kKeyDown || (event.code & 0xFF) != kScanEsc) return 0;
  gGameMessages.addMessage(kMessageGeneral, trConnection("Canceled attempt to join game."), nullptr);
  gNetGame.leaveGame(true);
  goToScreen(kScreenChatRoom);
  return 1;
}

// ---------------------------------------------------------------- screen 27

void CDisconnectedScreen::setup() {
  rowCount = 2;
  selection = 0;
  layout();
}

void CDisconnectedScreen::drawItem(int index, int y) {
  static const char* const rows[] = {"Try to connect to the Internet again", "Back to main menu"};
  if (index >= 0 && index < 2) drawRowText(index, y, rows[index]);
}

// The last row is the way back, found through rowCount rather than a fixed number; with two rows,
// row 1 goes back and row 0 connects again.
void CDisconnectedScreen::activateItem() {
  if (selection == rowCount - 1)
    back();
  else if (selection == 0)
    connectAgain();
}

// Replaces the menu's usual way back with a direct move to the leave screen, which the last row
// also reaches through this method.
void CDisconnectedScreen::back() { goToScreen(kScreenLeave); }
