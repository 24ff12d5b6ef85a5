// The screens before the chat room: the chat servers (12), the wait while
// logging on (13), the message of the day (14), the room list (15), a new
// room (16) and the wait while a room is joined (17).
#include <cmath>
#include <cstring>

#include "foundation/config/message_table.h"
#include "foundation/input/control_records.h"
#include "foundation/system/clock.h"
#include "foundation/system/text_format.h"
#include "multiplayer/multiplayer_net.h"
#include "multiplayer/multiplayer_screens.h"
#include "multiplayer/multiplayer_ui.h"
#include "multiplayer/multiplayer_widgets.h"
#include "net/net_game.h"
#include "race/game_message.h"
#include "ui/base_ui.h"
#include "ui/key_state.h"

namespace {

// Leads the player from choosing a chat server, through the logon wait and the message of the day,
// to picking or creating a room and waiting to enter it. The lists are read from gNetGame on each
// visible draw, so they follow network updates without being told. Choices travel between screens
// in the globals gSelectedChatServer and gJoinRoomName, which are filled before the step that uses
// them. Requests go through the network services or gNetGame, and Esc on a waiting screen cancels
// the attempt and returns to the list before it.
const char* trChat(const char* t) { return translateMessage(t); }

constexpr int kScanF5Key = 63;
constexpr uint32_t kChatServerGrey = 0x808080u;

void chatGoTo(int screen) {
  if (gMultiUI) gMultiUI->gotoScreen(screen);
}

void chatPostInfo(const char* text) { gGameMessages.addMessage(kMessageGeneral, text, nullptr); }

// Splits a packed colour into red, green and blue from the high byte down: 0x14B414 becomes 20,
// 180, 20.
void chatSetColour(uint32_t rgb) {
  if (gBaseUI) gBaseUI->setTextColor(int(rgb >> 16 & 0xFF), int(rgb >> 8 & 0xFF), int(rgb & 0xFF));
}

int chatTextWidth(const char* text) { return gBaseUI ? gBaseUI->getTextWidth(text) : 0; }

// A server's lookup state from its placeholder address: 0 not found, 1
// being looked up, 2 known.
int chatServerFound(const SNetChatServer& server) {
  const uint8_t* b = server.address.bytes;
  if (b[0] == 0 && b[1] == 0 && b[2] == 0) {
    if (b[3] == 2) return 0;
    if (b[3] == 0 || b[3] == 1) return 1;
  }
  return 2;
}

// A nonzero public port is the sign of an answer; until then the list shows a lookup state instead
// of a ping, and the server cannot be chosen.
bool chatServerAnswered(const SNetChatServer& server) { return server.publicAddress.port != 0; }

// A text field of a network record, which may fill its array without an end.
template <size_t N, size_t M>
void copyChatRecordText(char (&out)[N], const char (&in)[M]) {
  // The length is limited by both arrays, with one byte of the output kept for the terminator. A
  // full 64 byte field without an end gives 63 characters in a 64 byte buffer and all 64 in a 65
  // byte one.
  const size_t n = strnlen(in, M < N - 1 ? M : N - 1);
  std::memcpy(out, in, n);
  out[n] = 0;
}

}  // namespace

// ---------------------------------------------------------------- screen 12

void describeChatServerPing(bool answered, int found, float seconds, SChatServerPingLook& look) {
  // The look is reset first, so nothing from an earlier server remains. The lookup state matters
  // only before an answer; afterwards the time alone decides text and colour.
  look = SChatServerPingLook();
  if (!answered) {
    look.colour = kChatServerGrey;
    const char* state = found == 0 ? "Cannot find server" : found == 1 ? "Finding..." : "Contacting...";
    copyText(look.text, sizeof look.text, trChat(state));
    return;
  }
  // Tested before any arithmetic, because a NaN or infinite time has no whole number of
  // milliseconds to print.
  if (!std::isfinite(seconds) || seconds < 0.0f) {
    copyText(look.text, sizeof look.text, trChat("??ms"));
    look.colour = 0x8C1414u;  // (140, 20, 20)
    return;
  }
  // Whole milliseconds, cut (not rounded); a round trip too long for an int
  // is printed from the double.
  const float ms = seconds * 1000.0f;
  // A time of 0.0459 seconds gives 45.9 and prints as 45ms. The size is checked before the cast,
  // since converting a double outside the range of int is undefined.
  const double cut = std::trunc(double(ms));
  if (cut <= 2147483647.0)
    formatText(look.text, sizeof look.text, translateFormat("%dms"), int(cut));
  else
    formatText(look.text, sizeof look.text, translateFormat("%.0fms"), cut);
  // The limits apply to the time itself, not to the printed number: below one second is green,
  // from 1.0 up to 2.0 is yellow, and 2.0 or more is red.
  if (seconds < 1.0f)
    look.colour = 0x14B414u;  // (20, 180, 20)
  else if (seconds < 2.0f)
    look.colour = 0xA0A01Eu;  // (160, 160, 30)
  else
    look.colour = 0xB41E1Eu;  // (180, 30, 30)
}

// The header and row counts are set before layout runs. The column titles are translated and
// stored here because their widths fix where the ping column starts.
void CSelectChatServerScreen::enter(int) {
  selection = 0;
  headerRows = 1;
  rowCount = gNetGame.chatServerCount < kMaxChatServers ? gNetGame.chatServerCount : kMaxChatServers;
  layout();
  copyText(playersTitle, sizeof playersTitle, trChat("Players"));
  copyText(pingTitle, sizeof pingTitle, trChat("Ping"));
  int sx = 0, sy = 0;
  localToScreen(sx, sy);
  // Measured back from the right edge in screen coordinates: with sx 20, width 600 and titles of
  // 60 and 40 pixels, the ping column starts at 500.
  pingX = sx + width - chatTextWidth(playersTitle) - chatTextWidth(pingTitle) - 20;
}

void CSelectChatServerScreen::draw() {
  if (!visible) return;
  // The count is limited to the array's size and to zero or more, and is taken again for each
  // visible draw because servers can come and go while the list is open.
  rowCount = gNetGame.chatServerCount < kMaxChatServers ? gNetGame.chatServerCount : kMaxChatServers;
  if (rowCount < 0) rowCount = 0;
  CMultiplayerMenuScreen::draw();
}

void CSelectChatServerScreen::drawHeader(int top, int) {
  if (!gBaseUI) return;
  int sx = 0, sy = 0;
  localToScreen(sx, sy);
  gBaseUI->setTextWhite();
  gBaseUI->drawText(trChat("Server"), sx, top, 1.0f);
  gBaseUI->setTextWhite();
  gBaseUI->drawText(pingTitle, pingX, top, 1.0f);
  gBaseUI->setTextWhite();
  gBaseUI->drawTextRight(playersTitle, sx + width, top, 1.0f);
}

void CSelectChatServerScreen::drawItem(int index, int y) {
  if (!gBaseUI || index < 0 || index >= gNetGame.chatServerCount || index >= kMaxChatServers) return;
  const SNetChatServer& server = gNetGame.chatServers[index];
  const int shadow = index == selection ? 1 : 0;
  int sx = 0, sy = 0;
  localToScreen(sx, sy);
  // One byte more than the record's text, so a name that fills its field completely is still shown
  // whole.
  char name[kChatServerTextSize + 1];
  // The host name stands in when the server has no display name.
  if (server.displayName[0])
    copyChatRecordText(name, server.displayName);
  else
    copyChatRecordText(name, server.hostName);
  gBaseUI->setTextWhite();
  gBaseUI->drawText(name, sx, y, 1.0f);
  const bool answered = chatServerAnswered(server);
  // Before an answer there is no player count to show, so that column stays blank. A negative
  // count after an answer is shown as a question mark.
  if (answered) {
    char players[kMaxMessageLength + 16];  // a translation of any length, with the count
    if (server.reportedValue < 0)
      copyText(players, sizeof players, translateMessage("?"));
    else
      formatText(players, sizeof players, translateFormat("%d"), server.reportedValue);
    gBaseUI->setTextWhite();
    gBaseUI->setTextShadow(shadow);
    gBaseUI->drawTextRight(players, sx + scrollBar.x - 3, y, 1.0f);
  }
  SChatServerPingLook look;
  describeChatServerPing(answered, chatServerFound(server), server.ping, look);
  chatSetColour(look.colour);
  gBaseUI->setTextShadow(shadow);
  gBaseUI->drawText(look.text, pingX, y, 1.0f);
}

// A server that has not answered cannot be entered, so activating it does nothing. The choice is
// stored before either path starts: a player already logged in joins directly, while others are
// asked for a nickname first.
void CSelectChatServerScreen::activateItem() {
  if (selection < 0 || selection >= gNetGame.chatServerCount || selection >= kMaxChatServers) return;
  if (!chatServerAnswered(gNetGame.chatServers[selection])) return;
  gSelectedChatServer = selection;
  if (!gMultiUI) return;
  if (multiplayerNet().isGameSpyLoggedIn()) {
    gMultiUI->joinChatServer();
  } else {
    gMultiUI->askNickname(0);
    // Set after askNickname, so this kind is the one in force whatever that call leaves there.
    gMultiUI->textEntryKind = 7;
  }
}

// ---------------------------------------------------------------- screen 13

void CJoiningChatServerScreen::draw() {
  if (!visible || !gBaseUI) return;
  const int lineH = multiplayerFontHeight();
  int sx = 0, sy = 0;
  localToScreen(sx, sy);
  const int centreX = sx + width / 2;
  const int top = sy + height / 4;
  gBaseUI->setTextWhite();
  gBaseUI->drawTextCentered(trChat("Please wait.  Logging on to chat server..."), centreX, top, 1.0f);
  char line[256];
  formatText(line, sizeof line, translateFormat("Press %s to cancel."), CBaseUI::getEscKeyName());
  gBaseUI->setTextWhite();
  gBaseUI->drawTextCentered(line, centreX, top + 3 * lineH / 2, 1.0f);
  CContainer::draw();
}

// Any key but Esc is left unhandled. Cancelling drops the chat connection before the server list
// returns, so the logon does not go on behind it.
int CJoiningChatServerScreen::onKey(const SKeyEvent& event) {
  if (event.type != kKeyDown || (event.code & 0xFF) != kScanEsc) return 0;
  chatPostInfo(trChat("Canceled attempt to join chat server."));
  multiplayerNet().disconnectChat();
  chatGoTo(kScreenChatServers);
  return 1;
}

// ---------------------------------------------------------------- screen 14

CChatServerMOTDScreen::~CChatServerMOTDScreen() { removeAll(); }

// The children are added only while the container is empty, so repeated layouts do not add them
// twice. The button is placed first because the scroll bar takes its right edge and height from
// it, and resetText comes last because it measures the bar.
void CChatServerMOTDScreen::layout() {
  if (count == 0) {
    add(&okButton);
    add(&scrollBar);
  }
  const int lineH = multiplayerFontHeight();
  const int okWidth = width / 8, okHeight = 3 * lineH / 2;
  okButton.setLabel("OK");
  okButton.setHotKey(kScanEsc);
  okButton.setBounds(width - okWidth - lineH, height - okHeight, okWidth, okHeight);
  const int barWidth = (2 * lineH) / 3;
  // The bar ends one line above the button. In a very low window this could become zero or
  // negative, so it is kept at 1 or more.
  int barHeight = okButton.y - lineH;
  if (barHeight < 1) barHeight = 1;
  scrollBar.setShowArrows(0);
  scrollBar.setBounds(okButton.x + okButton.width - barWidth, 0, barWidth, barHeight);
  resetText();
}

// Places the text area between the screen's left edge and 3 pixels before the scroll bar, in
// screen coordinates. The page is emptied and given the new width, so lines have to be parsed
// again to wrap correctly.
void CChatServerMOTDScreen::resetText() {
  int sx = 0, sy = 0;
  localToScreen(sx, sy);
  int bx = scrollBar.x, by = scrollBar.y;
  localToScreen(bx, by);
  textLeft = sx;
  textTop = by;
  textRight = bx - 3;
  textBottom = by + scrollBar.height;
  // No real line count equals -1, so the next visible draw parses the whole message again, even
  // when it has no lines.
  shownLineCount = -1;
  motdPage.clear();
  motdPage.reset(textRight - textLeft);
}

void CChatServerMOTDScreen::draw() {
  if (!visible) return;
  const int lines = gNetGame.getMotdLineCount();
  // The number of lines is the only sign of new text. While it stays the same, the parsed page is
  // reused and only the scroll position changes what is drawn.
  if (lines != shownLineCount) {
    resetText();
    shownLineCount = lines;
    for (int i = 0; i < lines; ++i) {
      const char* line = gNetGame.getMotdLine(i);
      if (line) motdPage.parseLine(line);
    }
    // Text still waiting in the page must be placed before its height is measured, or the scroll
    // range would miss the end.
    motdPage.flushPendingText();
    const int textHeight = lines > 0 ? motdPage.contentHeight() : 0;
    scrollBar.setShowArrows(0);
    // The bar counts in hundredths of a pixel, so a text of 350 pixels has a total of 35000. The
    // page size uses the same unit, and drawing divides the position by 100.
    scrollBar.setTotal(textHeight * 100);
    scrollBar.setPageSize((textBottom - textTop) * 100);
    scrollBar.setPosition(scrollBar.position);
  }
  motdPage.draw(scrollBar.position / 100, textLeft, textTop, textRight, textBottom);
  CContainer::draw();
}

void CChatServerMOTDScreen::update() {
  // While hidden, the page is reset at every update, so it is parsed afresh when the screen is
  // shown again.
  if (!visible) {
    resetText();
    CContainer::update();
    return;
  }
  // Collects a scroll speed in units of 100 pixels per second. Keys, pads and sticks add up, so
  // opposite inputs cancel and several devices scroll faster together.
  float v = 0.0f;
  if (gKey) {
    if (gKey->isDown(kScanDown)) v += 1.0f;
    if (gKey->isDown(kScanUp)) v -= 1.0f;
    if (gKey->isDown(kScanPageDown)) v += 4.0f;
    if (gKey->isDown(kScanPageUp)) v -= 4.0f;
  }
  for (const SControlRecord& record : gControlRecords) {
    v += float(record.currentPadY);
    const float axis = record.steer;
    // Small stick movements up to 0.02 are ignored so that a resting stick does not make the text
    // drift. A non-finite reading is skipped, as it would spoil the whole sum.
    if (std::isfinite(axis) && std::fabs(axis) > 0.02f) v += 3.0f * axis;
  }
  const double p = double(scrollBar.position) / 100.0;
  // Works in pixels and rounds to the nearest hundredth: position 5000 is pixel 50, and speed 1
  // for 0.02 seconds moves it to 52, giving 5200. The fine unit keeps slow movement at high frame
  // rates from being rounded away.
  const double moved = std::floor((p + double(v) * 100.0 * double(frameSeconds())) * 100.0 + 0.5);
  // The bar is left alone when nothing moved. Otherwise the value is limited to two thousand
  // million either way before it is turned into an int, which could not hold a larger one.
  if (moved != double(scrollBar.position))
    scrollBar.setPosition(moved > 2.0e9 ? 2000000000 : moved < -2.0e9 ? -2000000000 : int(moved));
  CContainer::update();
}

void CChatServerMOTDScreen::onChildMessage(const SComponentMessage& message) {
  if (message.code == kMsgActivated && message.sender == &okButton) {
    chatGoTo(kScreenChatRooms);
    resetText();
  }
}

// ---------------------------------------------------------------- screen 15

void CSelectChatRoomScreen::setup() {
  selection = 0;
  headerRows = 1;
  rowCount = gNetGame.chatRoomCount + 1;
  layout();
  copyText(playersTitle, sizeof playersTitle, trChat("Players"));
  int sx = 0, sy = 0;
  localToScreen(sx, sy);
  // Reserves the width of four digits at the right edge and starts the description halfway between
  // there and the left edge. With sx 20, width 600 and digits 40 wide, countX is 580 and
  // descriptionX is 300.
  countX = sx + width - chatTextWidth("8888");
  descriptionX = (sx + countX) / 2;
}

void CSelectChatRoomScreen::draw() {
  if (!visible) return;
  const int rooms = gNetGame.chatRoomCount < 0            ? 0
                    : gNetGame.chatRoomCount > kMaxChatRooms ? kMaxChatRooms
                                                             : gNetGame.chatRoomCount;
  // Both command rows are always there.
  rowCount = rooms + 2;
  CMultiplayerMenuScreen::draw();
  // States 1 and 2 add a progress line at the bottom of the screen, over the list drawn just
  // before; other values add nothing.
  const int pending = multiplayerNet().isRoomListPending();
  if ((pending == 1 || pending == 2) && gBaseUI) {
    int sx = 0, sy = 0;
    localToScreen(sx, sy);
    gBaseUI->setTextWhite();
    gBaseUI->drawTextCentered(trChat(pending == 1 ? "Requesting list of rooms..." : "Receiving list of rooms..."),
                              sx + width / 2, sy + height - multiplayerFontHeight(), 1.0f);
  }
}

void CSelectChatRoomScreen::drawHeader(int top, int) {
  if (!gBaseUI) return;
  int sx = 0, sy = 0;
  localToScreen(sx, sy);
  gBaseUI->setTextWhite();
  gBaseUI->drawText(trChat("Room"), sx, top, 1.0f);
  gBaseUI->setTextWhite();
  gBaseUI->drawText(trChat("Description"), descriptionX, top, 1.0f);
  gBaseUI->setTextWhite();
  gBaseUI->drawTextRight(playersTitle, sx + width, top, 1.0f);
}

void CSelectChatRoomScreen::drawItem(int index, int y) {
  if (!gBaseUI || index < 0) return;
  if (index == 0) {
    drawRowText(index, y, "<Create a new room>");
    return;
  }
  if (index == 1) {
    drawRowText(index, y, "<Refresh room list>");
    return;
  }
  // The two command rows come first, so list row 2 is room 0. The same offset is used when a row
  // is activated.
  const int room = index - 2;
  if (room >= gNetGame.chatRoomCount || room >= kMaxChatRooms) return;
  const SNetChatRoom& r = gNetGame.chatRooms[room];
  const int shadow = index == selection ? 1 : 0;
  int sx = 0, sy = 0;
  localToScreen(sx, sy);
  char text[64];
  char fitted[256];
  copyChatRecordText(text, r.topic);
  // Remembered now because the same buffer is reused for the room's name. A room without a topic
  // lets its name run on to the count column instead of stopping at the description.
  const bool described = text[0] != 0;
  if (described) {
    gBaseUI->fitText(text, fitted, sizeof fitted, countX - descriptionX);
    gBaseUI->setTextWhite();
    gBaseUI->setTextShadow(shadow);
    gBaseUI->drawText(fitted, descriptionX, y, 1.0f);
  }
  copyChatRecordText(text, r.name);
  gBaseUI->fitText(text, fitted, sizeof fitted, (described ? descriptionX : countX) - sx);
  gBaseUI->setTextWhite();
  gBaseUI->setTextShadow(shadow);
  gBaseUI->drawText(fitted, sx, y, 1.0f);
  char count[kMaxMessageLength + 16];  // a translation of any length, with the count
  formatText(count, sizeof count, translateFormat("%d"), r.userCount);
  gBaseUI->setTextWhite();
  gBaseUI->setTextShadow(shadow);
  gBaseUI->drawTextRight(count, sx + scrollBar.x - 3, y, 1.0f);
}

// The room count is limited to the array's size, so the last valid selection is the number of
// rooms plus one. Rows 0 and 1 are the commands to create a room and refresh the list.
void CSelectChatRoomScreen::activateItem() {
  const int rooms = gNetGame.chatRoomCount < kMaxChatRooms ? gNetGame.chatRoomCount : kMaxChatRooms;
  if (selection < 0 || selection >= rooms + 2) return;
  const SMultiplayerNetServices& net = multiplayerNet();
  if (selection == 0) {
    chatGoTo(16);
    return;
  }
  if (selection == 1) {
    // A second request is not sent while one is pending.
    if (!net.isRoomListPending()) net.requestRoomList();
    return;
  }
  copyChatRecordText(gJoinRoomName, gNetGame.chatRooms[selection - 2].name);
  // A refusal ends here, with the room list still showing and no message posted by this method.
  if (!gNetGame.canJoinChatRoom(gJoinRoomName)) return;
  // The waiting screen opens before the join is requested, so a screen change made during that
  // request is not overwritten by this one.
  chatGoTo(kScreenJoiningRoom);
  char line[256];
  formatText(line, sizeof line, translateFormat("Joining room %s..."), gJoinRoomName);
  chatPostInfo(line);
  net.joinChatRoom(gJoinRoomName, nullptr);
}

// F5 refreshes from any row. It counts as handled even when a request is already pending and none
// is sent.
int CSelectChatRoomScreen::onKey(const SKeyEvent& event) {
  if (event.type == kKeyDown && (event.code & 0xFF) == kScanF5Key) {
    if (!multiplayerNet().isRoomListPending()) multiplayerNet().requestRoomList();
    return 1;
  }
  return CMultiplayerMenuScreen::onKey(event);
}

void CSelectChatRoomScreen::back() {
  chatGoTo(kScreenChatServers);
  multiplayerNet().disconnectChat();
}

// ---------------------------------------------------------------- screen 16

CCreateChatRoomScreen::~CCreateChatRoomScreen() { removeAll(); }

void CCreateChatRoomScreen::layout() {
  const int W = width, H = height;
  const int lineH = multiplayerFontHeight();
  // Runs on the first layout only. Setting the field texts again later would wipe what the player
  // has typed.
  if (count == 0) {
    add(&nameLabel);
    add(&nameField);
    add(&descriptionLabel);
    add(&descriptionField);
    add(&okButton);
    add(&cancelButton);
    nameField.setTextAndLimit("", 16);
    // Everything is forbidden first and the permitted characters are then let in one group at a
    // time, so this order matters. submit tests against the same set.
    nameField.setCharRangeAllowed(0, 255, 0);
    nameField.setCharRangeAllowed('a', 'z', 1);
    nameField.setCharRangeAllowed('A', 'Z', 1);
    nameField.setCharRangeAllowed('0', '9', 1);
    for (char c : {'_', '-', '(', ')', ' '}) nameField.setCharAllowed(c, 1);
    descriptionField.setTextAndLimit("", 48);
    // The description takes any character a player types: the Latin-1
    // letters too (the control codes stay out: a Backspace would insert one).
    descriptionField.setCharRangeAllowed(160, 255, 1);
  }
  // The other controls are placed from this field, so its bounds come first. With a height of 500
  // and lines of 20, the name is at 100, the description label at 140, its field at 160 and the
  // buttons at 200.
  nameField.setBounds(W / 4, H / 5, W / 2, lineH);
  nameLabel.setText(trChat("Enter name of room to create:"));
  nameLabel.setTarget(&nameField);
  nameLabel.setBounds(nameField.x, nameField.y - lineH, nameField.width, lineH);
  descriptionField.setBounds(nameField.x, nameField.y + nameField.height + 2 * lineH, nameField.width, lineH);
  descriptionLabel.setText(trChat("Enter description of room:"));
  descriptionLabel.setTarget(&descriptionField);
  descriptionLabel.setBounds(descriptionField.x, descriptionField.y - lineH, descriptionField.width, lineH);
  // Leaves three line heights between the two buttons: a field 300 wide with lines of 20 gives two
  // buttons of 120. Cancel is aligned to the field's right edge.
  const int buttonWidth = (nameField.width - 3 * lineH) / 2;
  const int buttonHeight = 3 * lineH / 2;
  const int buttonY = descriptionField.y + descriptionField.height + lineH;
  okButton.setLabel(trChat("OK"));
  okButton.setHotKey(kScanEnter);
  okButton.isDefault = 1;
  okButton.setBounds(descriptionField.x, buttonY, buttonWidth, buttonHeight);
  cancelButton.setLabel(trChat("Cancel"));
  cancelButton.setHotKey(kScanEsc);
  cancelButton.setBounds(nameField.x + nameField.width - buttonWidth, buttonY, buttonWidth, buttonHeight);
}

void CCreateChatRoomScreen::enter(int) {
  setFocus(&nameField);
  nameField.beginEditing();
}

int CCreateChatRoomScreen::onKey(const SKeyEvent& event) { return CContainer::onKey(event); }

void CCreateChatRoomScreen::submit() {
  const char* name = nameField.getFieldText();
  const size_t n = std::strlen(name);
  // Only the characters the field lets a player type: a pasted name may hold
  // others (a comma or "#" would make the join ask for other rooms).
  bool typeable = true;
  // The cast keeps letters above 127 from becoming negative where char is signed.
  for (size_t i = 0; i < n; ++i) typeable = typeable && nameField.isCharAllowed(static_cast<unsigned char>(name[i]));
  // The empty name is tested first, because name[n - 1] would otherwise read before the text.
  // Spaces are accepted inside a name but not at either end.
  if (n == 0 || name[0] == ' ' || name[n - 1] == ' ' || !typeable) {
    setFocus(&nameField);
    if (gMultiUI) gMultiUI->showMessage("%s", trChat("Please enter a valid room name."));
    return;
  }
  char line[256];
  formatText(line, sizeof line, translateFormat("Entering room %s..."), name);
  chatPostInfo(line);
  // The name is copied to the global before the screen changes, and the room is created from that
  // copy.
  copyText(gJoinRoomName, sizeof gJoinRoomName, name);
  chatGoTo(kScreenJoiningRoom);
  gNetGame.createChatRoom(gJoinRoomName, descriptionField.getFieldText());
}

// Cancel shows the room list first and then leaves the room, while OK goes through the checks in
// submit and may stay on this screen.
void CCreateChatRoomScreen::onChildMessage(const SComponentMessage& message) {
  if (message.code != kMsgActivated) return;
  if (message.sender == &okButton) {
    submit();
  } else if (message.sender == &cancelButton) {
    chatGoTo(kScreenChatRooms);
    multiplayerNet().leaveChatRoom();
  }
}

// ---------------------------------------------------------------- screen 17

void CJoiningChatRoomScreen::draw() {
  if (!visible || !gBaseUI) return;
  int sx = 0, sy = 0;
  localToScreen(sx, sy);
  gBaseUI->setTextWhite();
  gBaseUI->drawTextCentered(trChat("Please wait..."), sx + width / 2, sy + height / 4, 1.0f);
  CContainer::draw();
}

// Esc gives up the join and returns to the room list. It leaves the room rather than dropping the
// connection, so the player stays on the chat server.
int CJoiningChatRoomScreen::onKey(const SKeyEvent& event) {
  if (event.type != kKeyDown || (event.code & 0xFF) != kScanEsc) return 0;
  chatPostInfo(trChat("Canceled attempt to join chat room."));
  multiplayerNet().leaveChatRoom();
  chatGoTo(kScreenChatRooms);
  return 1;
}
