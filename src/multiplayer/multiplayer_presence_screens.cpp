// The presence service's screens: the prompt (5).
#include "foundation/config/message_table.h"
#include "multiplayer/multiplayer_net.h"
#include "multiplayer/multiplayer_screens.h"
#include "multiplayer/multiplayer_text.h"
#include "multiplayer/multiplayer_ui.h"
#include "net/net_game.h"

// ---------------------------------------------------------------- screen 5

void CGameSpyPromptScreen::setup() {
  rowCount = 4;
  selection = 0;
  layout();
}

void CGameSpyPromptScreen::draw() {
  if (!visible) return;
  CMultiplayerMenuScreen::draw();
  drawPresenceLogo();
}

void CGameSpyPromptScreen::drawItem(int index, int y) {
  static const char* const kPromptRows[] = {"I already have a GameSpy account.", "Create a new GameSpy account and login",
                                            "Don't login to GameSpy right now.", "What's GameSpy?"};
  if (index >= 0 && index < 4) drawRowText(index, y, kPromptRows[index]);
}

void CGameSpyPromptScreen::activateItem() {
  if (!gMultiUI) return;
  switch (selection) {
    case 0:
      gMultiUI->gotoScreen(8);
      break;
    case 1:
      gMultiUI->gotoScreen(6);
      break;
    case 2:
      multiplayerNet().gameSpyLogoff();
      gMultiUI->gotoScreen(gNetGame.role != 0 ? kScreenChatServers : kScreenChatRoom);
      break;
    case 3:
      gMultiUI->showHelp(nullptr);
      break;
    default:
      break;
  }
}

void CGameSpyPromptScreen::back() {
  if (gMultiUI) gMultiUI->gotoScreen(kScreenChatRoom);
}
