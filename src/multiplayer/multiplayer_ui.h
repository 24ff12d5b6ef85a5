// The multiplayer front end object: it owns every multiplayer screen as a
// member (screens 1-27), the message pane and chat line below them, the
// shared popup menu and text entry through which every question is asked,
// the help window and the tab bar. One instance exists at a time, reached
// through gMultiUI; multiplayerGame (multiplayer_game.h) builds it, runs its
// frames and destroys it around every race.
#pragma once

#include <cstddef>
#include <cstdint>

#include "multiplayer/multiplayer_lobby.h"
#include "multiplayer/multiplayer_screens.h"
#include "multiplayer/multiplayer_statistics.h"
#include "multiplayer/multiplayer_text.h"
#include "multiplayer/multiplayer_widgets.h"
#include "net/socket.h"
#include "render/texture_cache.h"
#include "ui/base_ui.h"
#include "ui/popup.h"

// Screen numbers with a meaning of their own.
enum : int32_t {
  kScreenConnecting = 3,
  kScreenLanInternet = 4,
  kScreenGameSpyPrompt = 5,
  kScreenChatServers = 12,
  kScreenChatRooms = 15,
  kScreenJoiningRoom = 17,
  kScreenChatRoom = 18,
  kScreenJoiningGame = 19,
  kScreenGameRoom = 20,
  kScreenStatistics = 21,
  kScreenBuddies = 22,
  kScreenGameList = 23,
  kScreenDisconnected = 27,
  kScreenLeave = 28,  // asks multiplayerGame to leave
  kScreenRace = 29,   // asks multiplayerGame to run the race
};

constexpr int kLabelledIcons = 94;
constexpr int kPlainIcons = 28;
constexpr int kMaxBanMinutes = 4320;

// The icon table: 94 labelled icons, then 28 plain ones.
struct SMultiIconTable {
  SMultiIconEntry entries[kLabelledIcons];
  SMultiIcon plain[kPlainIcons];
};
extern SMultiIconTable* gMultiIcons;

// The textures of the multiplayer front end (cached by setup).
struct SMultiTextures {
  STextureRef cursor;  // "cursor.RAW"
  STextureRef iconA, iconB, iconC, iconD;
  STextureRef presenceLogo;  // "gspy128.RAW"
};
extern SMultiTextures gMultiTextures;

// A question with a typed answer: a prompt, a field (hidden for secrets),
// OK and Cancel.
class CPopupText3D : public CPopupThingy {
 public:
  CPopupText3D();
  ~CPopupText3D() override;
  void draw() override;
  void onChildMessage(const SComponentMessage& message) override;

  // Result -1, no title, no prompt, empty one-line field shown as typed.
  void reset();
  void setPrompt(const char* promptText);
  void setLineCount(int lines);
  // The field's limit (at most 300) and text, cursor at the end.
  void setText(int maximumLength, const char* initialText);
  // How the field shows its text: kEditNormal, kEditHidden, kEditHiddenUntilEdited.
  void setEditMode(int mode);
  // Lays the dialog out and shows it modally with the field being edited.
  void open();
  // The field's text (at most size - 1 characters, the rest zero) and the result.
  int getResult(char* buffer, size_t size);

  CComponentLabel3D prompt;
  CTextField3D field;
  CTextButton3D okButton;
  CTextButton3D cancelButton;
  int32_t result = -1;  // -1 cancelled or reset, 0 open, 1 OK

 private:
  bool mChildrenAdded = false;
};

class CMultiplayerUI : public CBaseUI {
 public:
  CMultiplayerUI();
  ~CMultiplayerUI() override;
  void paint() override {}
  void draw() override;
  void update() override;
  void onMouse(const SMouseEvent&) override {}
  int onKey(const SKeyEvent& event) override;
  int dispatchKey(const SKeyEvent& event) override;

  // Fonts, children, textures, the icon table, the phrases, the geometry.
  void setup();
  // Releases what setup acquired.
  void reset();

  // ---- screens (multiplayer_switch.cpp)
  void gotoScreen(int screen);
  void layoutChatArea();
  // Opens the help window with the file ("" or null: the screen's help file).
  void showHelp(const char* fileName);
  // The screen object of a number 1-27, null for others.
  CMultiplayerScreen* screenObject(int screen);

  // ---- popups and the text entry (multiplayer_popups.cpp)
  void showMessage(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void showPopupMenu();
  void showAlert();
  void closePopupMenu();
  // Hides and clears the popup menu without refreshing the screen.
  void closePopupMenuQuietly();
  void showPleaseWait(const char* waitText);
  void confirmExit();
  void showChatPhraseMenu();
  void showPreferences();
  void showListLayoutMenu();
  void askNickname(int local);
  void askTrackUrl();
  void askPrivateMessage();
  void askRoomMessage();
  void askGamePassword(bool retry);
  // Opens the text entry: title, prompt, text, limit, lines, kind; secrets hidden.
  void openTextEntry(const char* entryTitle, const char* promptText, const char* initialText, int maximumLength,
                     int lines, int kind, int editMode);
  void hostGame();
  void connectToInternet();
  void joinChatServer();

  // ---- per-frame events (multiplayer_events.cpp)
  void actOnTextEntry(int kind, const char* entered);
  void actOnCommand(int command);
  // Polls the network for the current screen; true when the screen changed.
  bool pollScreen();
  void raiseAlerts();
  void lobbyCheck(bool& changed);

  char title[256] = {};
  char helpFile[64] = {};
  CConnectOrConfigureIspScreen connectOrConfigure;  // 1
  CConfigureIspScreen configureIsp;                 // 2
  CConnectingToIspScreen connecting;                // 3
  CGameSpyPromptScreen gameSpyPrompt;               // 5
  CCreateGameSpyAccountScreen createAccount;        // 6
  CGameSpyProfileInfoScreen profileInfo;            // 7
  CGameSpyLoginScreen gameSpyLogin;                 // 8
  CGameSpyChooseNickScreen chooseNick;              // 9
  CLanInternetSelect lanInternet;                   // 4
  CSelectChatServerScreen chatServers;              // 12
  CCreateChatRoomScreen createRoom;                 // 16
  CJoiningChatServerScreen joiningChatServer;       // 13
  CChatServerMOTDScreen motd;                       // 14
  CSelectChatRoomScreen chatRooms;                  // 15
  CJoiningChatRoomScreen joiningRoom;               // 17
  CChatRoomScreen chatRoom;                         // 18
  CJoiningGameScreen joiningGame;                   // 19
  CMultiplayerLobby lobby;                          // 20
  CMultiplayerStatistics statistics;                // 21
  CDisconnectedScreen disconnected;                 // 27
  CNoMasterServerScreen noMasterServer;             // 10
  CDirectIpJoinScreen directJoin;                   // 11
  CBuddyStatusScreen buddies;                       // 22
  CJoinGameDetailsScreen gameList;                  // 23
  CFileTransferScreen fileTransfers;                // 24
  CTrackQueryScreen trackQuery;                     // 25
  CTrackQueryResultsScreen trackResults;            // 26
  CMultiplayerChatArea chatArea;
  CTextField3D chatLine;
  CPopupMenu3D lobbyPopupA;
  CPopupMenu3D lobbyPopupB;
  COnlineIndicator onlineIndicator;
  CPopupMenu3D popupMenu;
  CPopupText3D textEntry;
  CPopupHelpWindow helpWindow;
  CTabBar tabBar;
  int32_t connectResult = 5;
  int32_t textEntryKind = 0;
  int32_t currentScreen = 3;
  float popupKeyLock = 0.0f;
  // Set by the screen polling when alerts may open this frame.
  bool alertsAllowed = false;

 private:
  bool mSmallFontDelegate = false;
};

extern CMultiplayerUI* gMultiUI;
extern int gLanMode;  // 1 while the player chose a LAN game

// Selection globals: what the screens chose before they opened a question.
extern char gSelectedNick[32];
extern char gSelectedName[32];
extern int gSelectedProfileId;
extern IpAddrPort gJoinAddress;
extern int gSelectedTransferId;
extern int gSelectedChatServer;
extern char gJoinRoomName[64];
extern int gNicknamePlayer;
extern int gBuddyRequestProfileId;
extern char gMissingTrackName[256];

// The current screen number, 0 without a multiplayer UI.
int multiplayerScreen();
// The screen with a tutorial has offered it (tests reset them).
void resetMultiplayerTutorials();
