// The multiplayer screens that CMultiplayerUI owns, with the state the UI
// object's switching and per-frame polling read. The screens' own rows,
// lists and panels come with their screens' work; until then each is the
// least form below: a container that the UI lays out and shows, with its
// flags, an entry operation and a cancel operation, and Esc leading back
// (the LAN/Internet choice offers its two rows; Esc there asks to leave).
#pragma once

#include <cstdint>

#include "ui/component.h"
#include "ui/widgets_3d.h"

class CMultiplayerScreen : public CContainer {
 public:
  CMultiplayerScreen();
  ~CMultiplayerScreen() override;
  void draw() override;
  int onKey(const SKeyEvent& event) override;
  // Once per UI set-up, after the geometry is set.
  virtual void setup() {}
  // The screen's preparation when it is entered (from `previous`).
  virtual void enter(int /*previous*/) {}
  // The screen's own cancel operation (a popup answered -2).
  virtual void cancel() {}
  // Where Esc leads; 0 does nothing.
  virtual int backScreen() const { return 0; }
  // A line of text under the title (least forms say what they wait for).
  void setNote(const char* text);

  char note[128] = {};
};

class CConnectOrConfigureIspScreen : public CMultiplayerScreen {};
class CConfigureIspScreen : public CMultiplayerScreen {};
class CConnectingToIspScreen : public CMultiplayerScreen {
 public:
  void enter(int previous) override;
  int backScreen() const override { return 4; }
};
class CGameSpyPromptScreen : public CMultiplayerScreen {
 public:
  int backScreen() const override { return 4; }
};
class CCreateGameSpyAccountScreen : public CMultiplayerScreen {
 public:
  void cancel() override { pending = 0; }
  int backScreen() const override { return 5; }
  int32_t pending = 0;
};
class CGameSpyProfileInfoScreen : public CMultiplayerScreen {
 public:
  int backScreen() const override { return returnScreen; }
  int32_t profileState = 0;  // 1 the request failed, 2 under way
  int32_t returnScreen = 22;
  int32_t nextScreen = 22;
};
class CGameSpyLoginScreen : public CMultiplayerScreen {
 public:
  void cancel() override { pending = 0; }
  int backScreen() const override { return 5; }
  int32_t pending = 0;
};
class CGameSpyChooseNickScreen : public CMultiplayerScreen {
 public:
  void cancel() override { pending = 0; }
  int backScreen() const override { return 8; }
  // A failed login goes back to the login screen.
  void failure();
  int32_t pending = 0;
};

// The LAN/Internet choice: "LAN" leads to the game list, "Internet" starts
// the Internet connection; Esc asks whether to leave multiplayer.
class CLanInternetSelect : public CMultiplayerScreen {
 public:
  CLanInternetSelect();
  ~CLanInternetSelect() override;
  void setup() override;
  void enter(int previous) override;
  int onKey(const SKeyEvent& event) override;
  void onChildMessage(const SComponentMessage& message) override;
  void chooseLan();
  void chooseInternet();

  CTextButton3D lanButton;
  CTextButton3D internetButton;
};

class CSelectChatServerScreen : public CMultiplayerScreen {
 public:
  int backScreen() const override { return 4; }
};
class CCreateChatRoomScreen : public CMultiplayerScreen {
 public:
  int backScreen() const override { return 15; }
};
class CJoiningChatServerScreen : public CMultiplayerScreen {};
class CChatServerMOTDScreen : public CMultiplayerScreen {
 public:
  int backScreen() const override { return 15; }
};
class CSelectChatRoomScreen : public CMultiplayerScreen {
 public:
  int backScreen() const override { return 12; }
  int32_t roomPasswordAsked = 0;
};
class CJoiningChatRoomScreen : public CMultiplayerScreen {};
class CChatRoomScreen : public CMultiplayerScreen {
 public:
  int backScreen() const override { return 15; }
  // The left edge of the room's user list (local x); the chat region ends one pixel left of it.
  int userListLeft() const { return width * 2 / 3; }
};
class CJoiningGameScreen : public CMultiplayerScreen {
 public:
  int32_t returnScreen = 23;
};
class CMultiplayerLobby : public CMultiplayerScreen {
 public:
  void enter(int previous) override;
  int backScreen() const override { return 23; }
  // The bottom of the player panel (local y) and the bottom panel.
  int32_t playerPanelBottom = 0;
  int32_t bottomPanelHeight = 0;
  int32_t bottomPanelVisible = 0;
};
class CMultiplayerStatistics : public CMultiplayerScreen {
 public:
  int backScreen() const override { return 20; }
};
class CDisconnectedScreen : public CMultiplayerScreen {
 public:
  int backScreen() const override { return 4; }
};
class CNoMasterServerScreen : public CMultiplayerScreen {
 public:
  int backScreen() const override { return 4; }
};
class CDirectIpJoinScreen : public CMultiplayerScreen {
 public:
  void enter(int previous) override;
  int backScreen() const override { return 23; }
  CTextField3D addressField;
};
class CBuddyStatusScreen : public CMultiplayerScreen {
 public:
  int backScreen() const override { return returnScreen; }
  int32_t returnScreen = 4;
  int32_t returnFlag = 0;
};
class CJoinGameDetailsScreen : public CMultiplayerScreen {
 public:
  int backScreen() const override { return 4; }
};
class CFileTransferScreen : public CMultiplayerScreen {
 public:
  int backScreen() const override { return 20; }
};
class CTrackQueryScreen : public CMultiplayerScreen {
 public:
  int backScreen() const override { return returnScreen; }
  int32_t returnScreen = 24;
  int32_t sortChoice = 0;  // 0..5
  int32_t typeFilter = 0;  // 0 all, 1 lite, 2 full
};
class CTrackQueryResultsScreen : public CMultiplayerScreen {
 public:
  int backScreen() const override { return 25; }
  // Starts the search from the record.
  void startSearch(int firstRecord) { searchStart = firstRecord; }
  int32_t searchStart = -1;
};

// The online indicator (never shown by the UI object).
class COnlineIndicator : public CComponent {};

// The tabs at the top right.
class CTabBar : public CComponent {
 public:
  CTabBar() { focusable = 0; }
  void setup() {}
  void refresh() {}
};
