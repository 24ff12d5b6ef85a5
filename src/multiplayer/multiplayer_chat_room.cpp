// The chat room screen (18) and the tab bar of the Internet screens.
#include <cstring>

#include "foundation/config/message_table.h"
#include "foundation/system/text_format.h"
#include "multiplayer/multiplayer_net.h"
#include "multiplayer/multiplayer_screens.h"
#include "multiplayer/multiplayer_text.h"
#include "multiplayer/multiplayer_ui.h"
#include "multiplayer/multiplayer_widgets.h"
#include "net/net_game.h"
#include "race/game_message.h"
#include "render/mini3d.h"
#include "ui/base_ui.h"
#include "ui/desktop.h"
#include "ui/overlay_rect.h"

namespace {

// Lays out and runs the chat room with its user list and game buttons, and the tab bar that
// switches between groups of screens. The room shares the chat line, chat area and popup menu with
// the global multiplayer UI, so its drawing and key handling adapt to their current state. The
// role in gNetGame decides which buttons work and which question Esc asks. The tab bar derives its
// highlighted tab and visibility from the current screen in sync, and both mouse and keyboard
// switching end in selectTab. Plain Tab belongs to the room and Ctrl+Tab to the bar.
const char* trRoom(const char* t) { return translateMessage(t); }

constexpr int kChatRoomMinColumn = 220;

int roomLineHeight() {
  const int h = multiplayerFontHeight();
  return h > 0 ? h : 1;
}

}  // namespace

// ---------------------------------------------------------------- screen 18

CChatRoomScreen::~CChatRoomScreen() { removeAll(); }

// The children are added on the first call only, guarded by mChildrenAdded, so the layout can be
// run again after a size change.
void CChatRoomScreen::layout() {
  if (!mChildrenAdded) {
    add(&userList);
    add(&hostButton);
    add(&joinButton);
    add(&optionsButton);
    mChildrenAdded = true;
  }
  const int W = width, H = height;
  const int lineH = roomLineHeight();
  // The right column takes a third of the width but at least 220 pixels: 960 gives 320, while 600
  // would give 200 and is raised to 220.
  int c = W / 3;
  if (c < kChatRoomMinColumn) c = kChatRoomMinColumn;
  const char* hostText = trRoom("Host");
  const char* joinText = trRoom("Join");
  const char* optionsText = trRoom("Options");
  auto textWidth = [](const char* t) { return gBaseUI ? gBaseUI->getTextWidth(t) : 0; };
  const int wh = textWidth(hostText), wj = textWidth(joinText), wo = textWidth(optionsText);
  // Shares the space left by the three texts and two 4 pixel gaps equally between the buttons. A
  // 320 pixel column with texts of 40, 30 and 62 leaves 180, so each button is its text plus 60.
  // Options is placed from the right edge, so a division remainder only widens the gap before it.
  const int h = (c - wh - wj - wo - 8) / 3;
  const int b = (5 * lineH) / 4;
  hostButton.setLabel(hostText);
  hostButton.setBounds(W - c, 0, wh + h, b);
  joinButton.setLabel(joinText);
  joinButton.setBounds(W - c + wh + h + 4, 0, wj + h, b);
  optionsButton.setLabel(optionsText);
  optionsButton.setBounds(W - wo - h, 0, wo + h, b);
  // The buttons stay out of the focus order, leaving the keyboard to the user list and the chat
  // line.
  for (CTextButton3D* button : {&hostButton, &joinButton, &optionsButton}) button->focusable = 0;
  userList.setBounds(W - c, b + 4, c, H - lineH - b - 4);
  userList.reset();
}

void CChatRoomScreen::draw() {
  if (!visible) return;
  // A sent or cleared chat line hides while it still holds the input focus:
  // the user list takes it back, so that the arrows move its selection.
  if (isFocusHidden()) userList.requestFocus();
  if (gMultiUI) {
    const CTextField3D& line = gMultiUI->chatLine;
    int sx = 0, sy = 0;
    localToScreen(sx, sy);
    int listBottom = sy + height;
    if (line.visible) {
      int lx = 0, ly = 0;
      line.localToScreen(lx, ly);
      listBottom = ly;
    }
    // The list's y is relative to this screen, while the chat line's top is in screen coordinates,
    // so it is converted before the two are subtracted.
    int listTop = userList.y;
    int unused = 0;
    localToScreen(unused, listTop);
    const int h = listBottom - listTop;
    // The list reaches down to the chat line, or to the screen's bottom edge when that line is
    // hidden. Its bounds are set only when the height differs, and a negative height becomes 0.
    if (h != userList.height) userList.setBounds(userList.x, userList.y, userList.width, h > 0 ? h : 0);
  }
  const int inGame = gNetGame.role != 0 ? 1 : 0;
  hostButton.enabled = inGame ? 0 : 1;
  joinButton.enabled = inGame ? 0 : 1;
  if (gBaseUI) {
    int sx = 0, sy = 0;
    localToScreen(sx, sy);
    const int chatWidth = gMultiUI ? gMultiUI->chatArea.width : userList.x;
    char fitted[256];
    gBaseUI->fitText(trRoom(multiplayerNet().getChatRoomTopic()), fitted, sizeof fitted, chatWidth);
    gBaseUI->setTextWhite();
    gBaseUI->drawText(fitted, sx, sy, 1.0f);
  }
  CContainer::draw();
}

int CChatRoomScreen::onKey(const SKeyEvent& event) {
  if (event.type != kKeyDown || !visible || !gMultiUI || getModalComponent() != &gDesktop) return 0;
  const int code = event.code & 0xFF;
  CMultiplayerUI& ui = *gMultiUI;
  if (code == kScanEsc) {
    CPopupMenu3D& menu = ui.popupMenu;
    menu.clear();
    // Code 11 is used when this player is the only operator and at least two clients are in the
    // room; otherwise it is 10. A sole operator alone in the room therefore gets 10.
    const int value = isOnlyOperator() && gNetGame.chatClientCount >= 2 ? 11 : 10;
    if (gNetGame.role == 1) {
      menu.setText(trRoom("You are hosting a game"));
      menu.add(trRoom("Terminate game and leave the room"), value);
      menu.add(trRoom("Cancel"), kPopupCancelled);
    } else if (gNetGame.role == 2) {
      menu.setText(trRoom("You are joined in a game"));
      menu.add(trRoom("Quit game and leave the room"), value);
      menu.add(trRoom("Cancel"), kPopupCancelled);
    } else {
      menu.setText(trRoom("Leave the room?"));
      menu.add(trRoom("Yes"), value);
      menu.add(trRoom("No"), kPopupCancelled);
    }
    ui.showPopupMenu();
    return 1;
  }
  const bool ctrl = (event.modifiers & kModCtrl) != 0;
  if ((code == kScanTab || code == kScanLeft || code == kScanRight) && !ctrl && ui.chatLine.visible) {
    CTextField3D& line = ui.chatLine;
    // A focused chat line keeps these keys while it holds text or is not being edited. Only an
    // empty line in editing lets them move the focus to the user list.
    if (line.hasFocus() && (!line.editing || line.length > 0)) return 0;
    if (line.hasFocus()) {
      ui.setFocus(this);
      setFocus(&userList);
      userList.requestFocus();
    } else {
      ui.setFocus(&line);
      line.requestFocus();
      line.beginEditing();
    }
    return 1;
  }
  return 0;
}

void CChatRoomScreen::onChildMessage(const SComponentMessage& message) {
  if (message.code != kMsgActivated || !gMultiUI) return;
  if (message.sender == &hostButton) {
    char text[1024];
    // Emptied first, so the message below is an empty string if host fails without writing a
    // reason.
    text[0] = 0;
    if (gNetGame.host(2, text, sizeof text))
      gMultiUI->gotoScreen(kScreenGameRoom);
    else
      gGameMessages.addMessage(kMessageNetState, text, nullptr);
  } else if (message.sender == &joinButton) {
    gMultiUI->gotoScreen(kScreenGameList);
  } else if (message.sender == &optionsButton) {
    CPopupMenu3D& menu = gMultiUI->popupMenu;
    menu.clear();
    fillNetworkMenu();
    // Cancel is added after this test, so it cannot by itself make an otherwise empty menu open.
    if (menu.count > 0) {
      menu.add(trRoom("Cancel"), kPopupCancelled);
      gMultiUI->showPopupMenu();
    }
  }
}

// ---------------------------------------------------------------- the tab bar

int CTabBar::tabScreen(int index) {
  static const int kScreens[4] = {kScreenChatRoom, kScreenGameRoom, kScreenBuddies, 24};
  return index >= 0 && index < 4 ? kScreens[index] : 0;
}

// Edges are stored in screen coordinates, so the layout must run again if the bar moves. Adding 4
// to the width and taking 4 from each right edge gives equal gaps and ends the last tab at the
// bar's edge: a width of 396 gives 0 to 96, 100 to 196, 200 to 296 and 300 to 396.
void CTabBar::layout() {
  static const char* const kLabels[4] = {"Chat", "Race", "GSpy", "File"};
  int sx = 0, sy = 0;
  localToScreen(sx, sy);
  for (int i = 0; i < 4; ++i) {
    copyText(tabs[i].label, sizeof tabs[i].label, trRoom(kLabels[i]));
    tabs[i].left = sx + (i * (width + 4)) / 4;
    tabs[i].right = sx + ((i + 1) * (width + 4)) / 4 - 4;
  }
  sync();
}

void CTabBar::sync() {
  // In LAN mode only the Race tab is enabled, and the bar is hidden altogether at the end of this
  // method.
  for (int i = 0; i < 4; ++i) tabs[i].enabled = i == 1 || !gLanMode ? 1 : 0;
  const int screen = gMultiUI ? gMultiUI->currentScreen : 0;
  switch (screen) {
    case 10:
    case 12:
    case 15:
    case 18:
      currentTab = 0;
      break;
    case 20:
    case 21:
    case 23:
      currentTab = 1;
      break;
    case 5:
    case 22:
      currentTab = 2;
      break;
    case 24:
      currentTab = 3;
      break;
    default:
      currentTab = -1;
      break;
  }
  visible = currentTab >= 0 && !gLanMode ? 1 : 0;
}

void CTabBar::draw() {
  if (!visible || !gBaseUI) return;
  const int lineH = roomLineHeight();
  int sx = 0, sy = 0;
  localToScreen(sx, sy);
  const int bottom = sy + height - lineH / 3;
  for (int i = 0; i < 4; ++i) {
    const STab& tab = tabs[i];
    const bool current = i == currentTab;
    const uint32_t fill = current ? 0xC83C3C96u : tab.enabled ? 0xC8232D5Au : 0xC81E1E32u;
    drawOverlayRect(tab.left, sy, tab.right, bottom, fill, CMini3D::next2DDepth());
    if (current) {
      gBaseUI->setTextColor(200, 200, 150);
      gBaseUI->setTextShadow(1);
    } else {
      // No shadow: the current tab's is not left over when its label is empty.
      gBaseUI->setTextShadow(0);
      if (tab.enabled) gBaseUI->setTextColor(160, 160, 160);
      else gBaseUI->setTextColor(60, 60, 60);
    }
    gBaseUI->drawTextCentered(tab.label, (tab.left + tab.right) / 2, (bottom + sy - lineH) / 2, 1.0f);
  }
  gBaseUI->setTextShadow(0);  // nor on the next text drawn, after an empty last label
}

void CTabBar::onMouse(const SMouseEvent& event) {
  if (!visible || event.target != this || !isLeftButtonDown(event)) return;
  int x = event.x, y = event.y;
  parentToLocal(x, y);
  int sx = 0, sy = 0;
  localToScreen(sx, sy);
  // The tab edges are screen coordinates, so the bar's own screen position is added back to the
  // local x. Height needs no test because the event already targets the bar, and a click in the
  // gap between two tabs selects nothing.
  x += sx;
  for (int i = 0; i < 4; ++i) {
    if (tabs[i].enabled && tabs[i].left <= x && x < tabs[i].right) {
      selectTab(i);
      return;
    }
  }
}

// Returns 0 even after a switch, so the key is not reported as handled. A modal component or an
// open lobby popup blocks the switch.
int CTabBar::onKey(const SKeyEvent& event) {
  if (event.type != kKeyDown || (event.code & 0xFF) != kScanTab || !(event.modifiers & kModCtrl)) return 0;
  if (getModalComponent() != &gDesktop || !gMultiUI || gMultiUI->lobbyPopupA.visible ||
      gMultiUI->lobbyPopupB.visible)
    return 0;
  nextTab((event.modifiers & kModShift) ? -1 : 1);
  return 0;
}

void CTabBar::selectTab(int index) {
  if (index < 0 || index >= 4) return;
  currentTab = index;
  if (gMultiUI) gMultiUI->gotoScreen(tabScreen(index));
}

// Steps with wrap-around past disabled tabs, for at most four tries, so it ends even if none is
// enabled. From tab 3 a step of 1 leads to 0; from -1, when no tab is current, a step of -1 wraps
// to 3.
void CTabBar::nextTab(int step) {
  int tab = currentTab;
  for (int n = 0; n < 4; ++n) {
    tab += step;
    if (tab > 3) tab = 0;
    if (tab < 0) tab = 3;
    if (tabs[tab].enabled) {
      selectTab(tab);
      return;
    }
  }
}
