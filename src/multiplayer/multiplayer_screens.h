// The multiplayer screens that CMultiplayerUI owns, with the state the UI
// object's switching and per-frame polling read. The list-menu base and the
// connection screens (1-4, 10, 11, 19, 27), the presence screens (5-9) and the chat screens (12-18) are
// complete; the other screens' own rows, lists and panels come with their screens' work, and until then
// each is the least form below: a container that the UI lays out and shows,
// with its flags, an entry operation and a cancel operation, and Esc
// leading back.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/config/message_table.h"
#include "multiplayer/multiplayer_client_list.h"
#include "multiplayer/multiplayer_net.h"
#include "net/socket.h"
#include "net/track_query.h"
#include "platform/presence_kit.h"
#include "ui/component.h"
#include "ui/help_page.h"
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

// The base of the screens that show one vertical list of text rows: a
// highlighted selection moved by the arrows, Home, End or the pointer,
// Enter or a single left click acting on it, Esc leaving. The concrete
// screen sets rowCount (and where needed selection, headerRows,
// footerRows), calls layout, and draws row i when asked. One row is one
// line of the UI's main font.
class CMultiplayerMenuScreen : public CMultiplayerScreen {
 public:
  CMultiplayerMenuScreen();
  ~CMultiplayerMenuScreen() override;
  void draw() override;
  void onMouse(const SMouseEvent& event) override;
  int onKey(const SKeyEvent& event) override;
  // Follows the scroll bar; the message goes no further.
  void onChildMessage(const SComponentMessage& message) override;

  // Lines above the list (top and bottom on screen); nothing by default.
  virtual void drawHeader(int /*top*/, int /*bottom*/) {}
  // Lines below the list; nothing by default.
  virtual void drawDetails(int /*top*/, int /*bottom*/) {}
  // Draws row `index` with its top at screen y.
  virtual void drawItem(int index, int y) = 0;
  // Acts on the selected row (concrete screens check the index).
  virtual void activateItem() = 0;
  // Leaves the screen; the shared form asks "Exit multiplayer?".
  virtual void back() = 0;
  virtual bool isSelectable(int /*index*/) const { return true; }

  // After the bounds and rowCount are set: selection, scroll bar, geometry.
  void layout();
  // The next selectable row in the direction of the step; unchanged when none.
  void moveSelection(int step);
  void clampSelection();
  // Scrolls just far enough that the selection is in view.
  void syncScrollBar();
  // The first visible row and the number of visible rows.
  int firstVisibleRow() const { return scrollBar.position; }
  int visibleRowCount() const { return scrollBar.page; }
  // A row's text as every list screen draws it: translated, white, at the
  // screen's left edge, with a shadow on the selected row.
  void drawRowText(int index, int y, const char* text);

  CScrollBar3D scrollBar;
  int32_t rowCount = 0;
  int32_t selection = -1;
  int32_t headerRows = 0;
  int32_t footerRows = 0;
};

// Screen 1: connect to the Internet or configure the connection (built but
// never shown).
class CConnectOrConfigureIspScreen : public CMultiplayerMenuScreen {
 public:
  void setup() override;
  void drawItem(int index, int y) override;
  void activateItem() override;
  void back() override { CMultiplayerMenuScreen::back(); }
};

// Screen 2: the dial-up configuration (built but never shown or filled);
// either button leads back to screen 1.
class CConfigureIspScreen : public CMultiplayerScreen {
 public:
  static constexpr int kPairs = 7;
  ~CConfigureIspScreen() override;
  void setup() override;
  void onChildMessage(const SComponentMessage& message) override;

  CComponentLabel3D labels[kPairs];
  CTextField3D fields[kPairs];
  CTextButton3D okButton;
  CTextButton3D cancelButton;
};

// Screen 3: the wait while the Internet connection and the master list are
// set up; Esc cancels and takes the connection down.
class CConnectingToIspScreen : public CMultiplayerScreen {
 public:
  void draw() override;
  int onKey(const SKeyEvent& event) override;
};

// Screen 4, the first screen: an Internet or a LAN game; Esc asks whether
// to leave multiplayer.
class CLanInternetSelect : public CMultiplayerMenuScreen {
 public:
  void setup() override;
  void enter(int previous) override;
  void drawItem(int index, int y) override;
  void activateItem() override;
  void back() override;
};

// Screen 5: log in to the presence service, create an account, or go on
// without it.
class CGameSpyPromptScreen : public CMultiplayerMenuScreen {
 public:
  void setup() override;
  void draw() override;
  void drawItem(int index, int y) override;
  void activateItem() override;
  void back() override;
  int backScreen() const override { return kBackToChatRoom; }
  static constexpr int kBackToChatRoom = 18;
};
// The presence account forms (6-8) and the nick list (9): each starts a
// request of the presence service, marks itself pending and shows the
// "Please wait" popup; the UI's per-frame polling moves on.
//
// Screen 6: a new account's e-mail, nickname and password.
class CCreateGameSpyAccountScreen : public CMultiplayerScreen {
 public:
  ~CCreateGameSpyAccountScreen() override;
  void enter(int /*previous*/) override { layout(); }
  // Adds the children on the first call, places and fills them.
  void layout();
  void draw() override;
  void onChildMessage(const SComponentMessage& message) override;
  // The "Please wait" popup cancelled: back to the room or the prompt.
  void cancel() override;
  int backScreen() const override { return 5; }
  void submit();

  int32_t pending = 0;
  CTextField3D emailField;
  CComponentLabel3D emailLabel;
  CTextField3D nickField;
  CComponentLabel3D nickLabel;
  CTextField3D passwordField;
  CComponentLabel3D passwordLabel;
  CTextButton3D okButton;
  CTextButton3D cancelButton;
};
// Screen 7: the player's own profile, asked for on entry and sent back by OK.
class CGameSpyProfileInfoScreen : public CMultiplayerScreen {
 public:
  static constexpr int kRows = 7;
  ~CGameSpyProfileInfoScreen() override;
  void enter(int /*previous*/) override { layout(); }
  void layout();
  void draw() override;
  int onKey(const SKeyEvent& event) override;
  void onChildMessage(const SComponentMessage& message) override;
  void cancel() override { back(); }
  int backScreen() const override { return returnScreen; }
  // The service's answer into the fields.
  void fillFromProfile(const plat::PresenceProfileInfo& profile);
  void back();
  void submit();

  int32_t returnScreen = 22;
  int32_t nextScreen = 22;
  int32_t profileState = 0;  // 1 the request failed, 2 under way
  // E-mail, nick, password, first name, last name, home page, sex.
  CComponentLabel3D labels[kRows];
  CTextField3D fields[kRows];
  CTextButton3D okButton;
  CTextButton3D cancelButton;
};
// Screen 8: the account's e-mail and password; Login asks for its nicks.
class CGameSpyLoginScreen : public CMultiplayerScreen {
 public:
  ~CGameSpyLoginScreen() override;
  void setup() override { layout(); }
  void enter(int /*previous*/) override { layout(); }
  void layout();
  void draw() override;
  int dispatchKey(const SKeyEvent& event) override;
  void onChildMessage(const SComponentMessage& message) override;
  void cancel() override { back(); }
  int backScreen() const override { return 5; }
  void back();
  void submit();

  int32_t pending = 0;
  CTextField3D emailField;
  CComponentLabel3D emailLabel;
  CTextField3D passwordField;
  CComponentLabel3D passwordLabel;
  CTextButton3D loginButton;
  CTextButton3D backButton;
};
// Screen 9: the nicks (profiles) of the account; one is chosen to log in.
class CGameSpyChooseNickScreen : public CMultiplayerMenuScreen {
 public:
  void setup() override;
  void enter(int /*previous*/) override { setup(); }
  int dispatchKey(const SKeyEvent& event) override;
  void drawItem(int index, int y) override;
  void activateItem() override;
  void back() override;
  void cancel() override { back(); }
  int backScreen() const override { return 8; }

  int32_t pending = 0;
};

// Screen 12: the chat servers of the master list with their ping and
// player counts; a server that answered can be chosen.
class CSelectChatServerScreen : public CMultiplayerMenuScreen {
 public:
  void enter(int previous) override;
  void draw() override;
  void drawHeader(int top, int bottom) override;
  void drawItem(int index, int y) override;
  void activateItem() override;
  void back() override { CMultiplayerMenuScreen::back(); }
  int backScreen() const override { return 4; }

  char pingTitle[64] = {};
  char playersTitle[64] = {};
  int32_t pingX = 0;
};
// What a chat server's ping column shows: a round trip, or why there is none.
struct SChatServerPingLook {
  char text[kMaxMessageLength + 48] = {};  // a translation of any length, with its number
  uint32_t colour = 0;  // 0xRRGGBB
};
// answered: the server has answered a ping; found: 0 not found, 1 being
// looked up, 2 known.
void describeChatServerPing(bool answered, int found, float seconds, SChatServerPingLook& look);

// Screen 16: a new room's name and description.
class CCreateChatRoomScreen : public CMultiplayerScreen {
 public:
  ~CCreateChatRoomScreen() override;
  void setup() override { layout(); }
  void layout();
  // Each entry: the name field focused and open for editing.
  void enter(int previous) override;
  void onChildMessage(const SComponentMessage& message) override;
  int onKey(const SKeyEvent& event) override;
  int backScreen() const override { return 15; }
  // OK: checks the name and creates the room.
  void submit();

  CComponentLabel3D nameLabel;
  CTextField3D nameField;
  CComponentLabel3D descriptionLabel;
  CTextField3D descriptionField;
  CTextButton3D okButton;
  CTextButton3D cancelButton;
};
// Screen 13: the wait while the chat server logs the player on.
class CJoiningChatServerScreen : public CMultiplayerScreen {
 public:
  void draw() override;
  int onKey(const SKeyEvent& event) override;
};
// Screen 14: the chat server's message of the day, laid out as help mark-up
// and scrolled smoothly by keys, hats and axes.
class CChatServerMOTDScreen : public CMultiplayerScreen {
 public:
  ~CChatServerMOTDScreen() override;
  void setup() override { layout(); }
  void layout();
  // The text rectangle again and an empty page.
  void resetText();
  void draw() override;
  void update() override;
  int onKey(const SKeyEvent&) override { return 0; }
  void onChildMessage(const SComponentMessage& message) override;
  int backScreen() const override { return 15; }

  CHelpPage motdPage;
  CScrollBar3D scrollBar;
  CTextButton3D okButton;
  int32_t textLeft = 0, textTop = 0, textRight = 0, textBottom = 0;
  int32_t shownLineCount = -1;
};
// Screen 15: the chat server's rooms, below two command rows.
class CSelectChatRoomScreen : public CMultiplayerMenuScreen {
 public:
  void setup() override;
  void draw() override;
  void drawHeader(int top, int bottom) override;
  void drawItem(int index, int y) override;
  void activateItem() override;
  int onKey(const SKeyEvent& event) override;
  void back() override;
  int backScreen() const override { return 12; }

  char playersTitle[64] = {};
  int32_t descriptionX = 0;
  int32_t countX = 0;
  int32_t roomPasswordAsked = 0;
};
// Screen 17: the wait while a room is joined.
class CJoiningChatRoomScreen : public CMultiplayerScreen {
 public:
  void draw() override;
  int onKey(const SKeyEvent& event) override;
};
// Screen 18: the chat room: its topic, Host, Join and Options, and the
// room's user list; the chat runs in the UI's chat area beside it.
class CChatRoomScreen : public CMultiplayerScreen {
 public:
  ~CChatRoomScreen() override;
  void setup() override { layout(); }
  void layout();
  void draw() override;
  void onMouse(const SMouseEvent&) override {}
  int onKey(const SKeyEvent& event) override;
  void onChildMessage(const SComponentMessage& message) override;
  int backScreen() const override { return 15; }
  // The left edge of the room's user list (local x); the chat region ends one pixel left of it.
  int userListLeft() const { return userList.x; }

  CClientListPane userList;
  CTextButton3D hostButton;
  CTextButton3D joinButton;
  CTextButton3D optionsButton;

 private:
  bool mChildrenAdded = false;
};
// Screen 19: the wait while a join request is answered; Esc abandons it.
class CJoiningGameScreen : public CMultiplayerScreen {
 public:
  void draw() override;
  int onKey(const SKeyEvent& event) override;
  // The screen it was entered from: where a failed or refused join returns.
  int32_t returnScreen = 23;
};
// Screen 20, the game room: multiplayer_lobby.h.
// Screen 21, the race statistics: multiplayer_statistics.h.
// Screen 27: after the connection was lost; Esc leaves multiplayer at once.
class CDisconnectedScreen : public CMultiplayerMenuScreen {
 public:
  void setup() override;
  void drawItem(int index, int y) override;
  void activateItem() override;
  void back() override;
};

// Screen 10: the master server could not be reached.
class CNoMasterServerScreen : public CMultiplayerMenuScreen {
 public:
  void setup() override;
  void drawItem(int index, int y) override;
  void activateItem() override;
  void back() override { CMultiplayerMenuScreen::back(); }
};

// Reads a typed "a.b.c.d" or "a.b.c.d:port" (port 7647 when none is given):
// four numbers 0..255 and a port 1..65535, nothing else. False (the
// address unchanged) for anything else.
bool parseDirectJoinAddress(const char* text, IpAddrPort& address);
constexpr uint16_t kDirectJoinDefaultPort = 7647;

// Screen 11: a join by typed address.
class CDirectIpJoinScreen : public CMultiplayerScreen {
 public:
  ~CDirectIpJoinScreen() override;
  // Adds the children on the first call and places them.
  void layout();
  // Once, with the front end: laid out.
  void setup() override { layout(); }
  // Each entry: the address field focused and open for editing.
  void enter(int previous) override;
  void onChildMessage(const SComponentMessage& message) override;
  int backScreen() const override { return 23; }
  // OK: reads the address and starts the join.
  void join();

  CComponentLabel3D addressLabel;
  CComponentLabel3D hintLabel;
  CTextField3D addressField;
  CTextButton3D okButton;
  CTextButton3D cancelButton;

 private:
  bool mChildrenAdded = false;
};
// Screen 22, "GameSpy Community": the presence account's commands and the
// player's buddies with their status; a buddy's row opens its popup.
class CBuddyStatusScreen : public CMultiplayerMenuScreen {
 public:
  static constexpr int kMaxRows = 100;
  // The values of the rows that are not buddies.
  enum : int32_t {
    kRowContinue = -2,
    kRowEditProfile = -3,
    kRowLogoff = -4,
    kRowBlank = -5,
    kRowHeading = -6,
    kRowDeleteProfile = -7,
  };
  void setup() override;
  // The rows from the buddy table (every frame).
  void buildRows();
  // The text of a command, blank or heading row ("" for a buddy row).
  const char* rowText(int index, char* buffer, size_t size) const;
  void draw() override;
  void drawDetails(int top, int bottom) override;
  void drawItem(int index, int y) override;
  void activateItem() override;
  void back() override;
  bool isSelectable(int index) const override;
  int backScreen() const override { return returnScreen; }

  int32_t fromAccountScreens = 0;  // entered from screens 5-9: "Continue..." first
  int32_t rows[kMaxRows] = {};
  int32_t returnScreen = 4;
};
// The plain icon and tint of a buddy's status (the location says whether
// the buddy plays this game).
void buddyStatusIcon(int32_t status, const char* location, int& icon, uint32_t& argb);
// The "World Ranking" page at the component's place (nothing shows it).
void drawWorldRankingPage(const CComponent& page);
// One game of the game list, from a LAN search answer or from a chat user
// who hosts a game.
struct SGameListEntry {
  char name[48] = {};   // the host's name
  char track[32] = {};  // the track's file name
  char nick[13] = {};   // the host's chat nick; "" on a LAN
  int32_t raceType = 0;
  int32_t lapCount = 0;
  int32_t currentLap = -1;  // negative while the game is in its lobby
  int32_t players = 0;
  int32_t maxPlayers = 0;
  int32_t teamMode = 0;
  int32_t passwordSet = 0;
  IpAddrPort address;
  float ping = -1.0f;  // seconds; negative when not measured
};

// What a game row shows: texts, colours (0xRRGGBB) and plain icon numbers.
struct SGameRowLook {
  int32_t statusIcon = 4;  // 4 in the lobby, 5 racing
  char laps[24] = {};
  char ping[24] = {};
  uint32_t pingColour = 0;
  int32_t flags[4] = {};  // right to left
  int32_t flagCount = 0;
  char players[24] = {};
  uint32_t playersColour = 0xFFFFFF;
};
void describeGameRow(const SGameListEntry& game, SGameRowLook& look);
// The track column: the track's own name when this machine knows the file,
// else the file name.
const char* gameListTrackName(const char* fileName);

constexpr int kGameListRows = 210;
constexpr int kGameListHostRow = -1;
constexpr int kGameListDirectJoinRow = -2;

// Screen 23, "Host/Join Game": host a game, join one by address, or join
// one of the games found (LAN search answers or the chat room's hosts).
class CJoinGameDetailsScreen : public CMultiplayerMenuScreen {
 public:
  // Each time the screen is shown: titles, columns, rows.
  void prepare();
  void enter(int previous) override;
  // The rows from the current source (none while in a game).
  void buildRows();
  // The game behind a row value; false when it is gone.
  static bool gameOfRow(int value, SGameListEntry& game);
  void draw() override;
  void drawHeader(int top, int bottom) override;
  void drawItem(int index, int y) override;
  void activateItem() override;
  void back() override;

  char pingTitle[64] = {};
  char playersTitle[64] = {};
  char lapsTitle[64] = {};
  char trackTitle[64] = {};
  int32_t pingRight = 0;
  int32_t trackX = 0;
  int32_t lapsRight = 0;
  int32_t lapsLeft = 0;
  int32_t iconsRight = 0;
  int32_t rows[kGameListRows] = {};
};
// Screen 24, "File Transfer": the running track transfers with their
// progress (the selected one in detail below the list), a transfer's
// cancel question, and while none is listed the two ways to fetch a track
// from the web.
class CFileTransferScreen : public CMultiplayerMenuScreen {
 public:
  static constexpr int kMaxRows = 30;
  // The values of the web rows; a value of 0 or more is a transfer's id.
  enum : int32_t {
    kRowWebAddress = -1,
    kRowWebSearch = -2,
  };
  void setup() override;
  // The rows from the transfer table (on set-up and every frame).
  void buildRows();
  void draw() override;
  void drawDetails(int top, int bottom) override;
  void drawItem(int index, int y) override;
  void activateItem() override;
  void back() override;
  bool isSelectable(int index) const override { return index >= 0 && index < rowCount; }
  // The game room in a LAN game or in a game, else the chat room.
  int backScreen() const override;

  // The transfer with this id; false when it is no longer in the table.
  static bool findTransfer(int32_t id, SMultiTransferInfo& info);
  // A transfer's status column ("Requesting", "Received 50%", "Error"...).
  static void statusText(const SMultiTransferInfo& info, char* out, size_t size);
  // The detail line of a running transfer: bytes, total, elapsed, remaining.
  static void progressText(const SMultiTransferInfo& info, char* out, size_t size);
  // "???" for 0 or less, bytes below 1024, then "%.1fK" and "%.1fM".
  static void sizeText(int32_t bytes, char* out, size_t size);
  // "???" when unknown (negative or not finite), else "h:mm:ss" from one
  // hour on and "%2d:%02d" below.
  static void timeText(float seconds, char* out, size_t size);

  int32_t rowValues[kMaxRows] = {};
  int32_t nameX = 0;
  int32_t statusX = 0;
};
// Screen 25, the web track search's form: two quick searches, and an
// advanced search by track name, author, track type and sort order.
class CTrackQueryScreen : public CMultiplayerScreen {
 public:
  ~CTrackQueryScreen() override;
  // Adds the children on the first call, places and fills them.
  void setup() override;
  void draw() override;
  void onChildMessage(const SComponentMessage& message) override;
  int backScreen() const override { return returnScreen; }
  // The choice and its button's label; an order outside 0..5 shows "???".
  void setSortOrder(int order);
  void setTrackType(int type);
  // The choice text of a track type (untranslated).
  static const char* trackTypeText(int type);

  int32_t returnScreen = 20;
  CComponentLabel3D quickSearchLabel;
  CTextButton3D mostDownloadedButton;
  CTextButton3D newestButton;
  CComponentLabel3D advancedSearchLabel;
  CComponentLabel3D nameLabel;
  CTextField3D nameField;
  CComponentLabel3D authorLabel;
  CTextField3D authorField;
  CComponentLabel3D trackTypeLabel;
  CTextButton3D trackTypeButton;
  CComponentLabel3D sortLabel;
  CTextButton3D sortButton;
  CTextButton3D submitButton;
  CTextButton3D backButton;
  int32_t upperSeparatorY = 0;
  int32_t lowerSeparatorY = 0;
  int32_t trackType = 0;  // 0 all, 1 lite, 2 full custom tracks
  int32_t sortOrder = 0;  // 0..5

 private:
  // A quick search: every field but the sort order emptied.
  void quickSearch(int order);
};
// The characters a search text may not hold: & ? / = % + ; . \ ' " and
// Tab, CR and LF.
void forbidQueryCharacters(CTextField& field);

constexpr int kTrackQueryPageMax = 25;

// Screen 26: one page of the search's matches, with rows to the previous
// and the next page; a chosen match is downloaded.
class CTrackQueryResultsScreen : public CMultiplayerMenuScreen {
 public:
  void setup() override;
  // Starts the request for the page that begins at match `first`.
  void startQuery(int first);
  void update() override;
  void draw() override;
  void drawHeader(int top, int bottom) override;
  void drawDetails(int top, int bottom) override;
  void drawItem(int index, int y) override;
  void activateItem() override;
  void back() override;
  int backScreen() const override { return 25; }
  // The match a row shows: below 0 the previous-page row, resultCount or
  // more the next-page row.
  int matchOfRow(int row) const;
  bool hasPreviousRow() const { return firstResult > 0; }
  bool hasNextRow() const { return firstResult + resultCount < totalMatches; }
  // The range a paging row names, "Tracks %d...%d".
  void pagingText(bool previous, char* out, size_t size) const;

  int32_t busy = 0;
  int32_t firstResult = 0;
  int32_t resultCount = 0;
  int32_t totalMatches = 0;
  int32_t pageSize = kTrackQueryPageMax;
  int32_t filenameX = 0;
  int32_t nameX = 0;
  int32_t sizeRight = 0;
  int32_t downloadsRight = 0;
  char statusText[256] = {};
  STrackSearchResult results[kTrackQueryPageMax] = {};
};
// A track's size as the list shows it: "%d" bytes, "%.1fK" or "%.1fM".
void formatTrackSize(int32_t bytes, char* out, size_t size);
// A count with "," before every group of three digits from the right.
void formatThousands(int32_t count, char* out, size_t size);

// The state of the network game's Internet link pictured in the top right
// corner: on a change, or while connecting, it grows to a large square in
// the upper middle of the display, then shrinks back. The multiplayer UI
// builds one but never adds it to its children.
class COnlineIndicator : public CComponent {
 public:
  COnlineIndicator();
  ~COnlineIndicator() override;
  void draw() override;

  // The picture's rectangle on a W x H display at the current zoom.
  void rectangle(int displayWidth, int displayHeight, float& left, float& top, float& right, float& bottom) const;

  // The plain icon of a link state at the animation's current phase.
  static int picture(int linkState);

  int32_t lastState = 0;  // the link state seen at the last frame
  float zoom = 0.0f;      // 0 small in the corner .. 1 large
  float holdTime = 0.0f;  // seconds the picture stays zoomed in
};
// The frame phase of the connecting animation (0 up to 5), shared by every
// indicator.
extern float gOnlineAnimPhase;

// The four tabs at the top right of the Internet screens: the chat room,
// the game room, the presence community and the file transfers.
struct STab {
  char label[64] = {};
  int32_t enabled = 0;
  int32_t left = 0, right = 0;  // screen x
};
class CTabBar : public CComponent {
 public:
  CTabBar() { focusable = 0; }
  void paint() override {}
  void draw() override;
  void onMouse(const SMouseEvent& event) override;
  int onKey(const SKeyEvent& event) override;

  // Labels and tab spans from the bar's bounds; then sync.
  void layout();
  void setup() { layout(); }
  // Enabled tabs, the current tab and the bar's visibility for the screen.
  void sync();
  void refresh() { sync(); }
  void selectTab(int index);
  // The next enabled tab in the direction of the step (wrapping), selected.
  void nextTab(int step);
  // The screen a tab leads to.
  static int tabScreen(int index);

  STab tabs[4];
  int32_t currentTab = -1;
};
