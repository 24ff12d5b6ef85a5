// The game room (screen 20): one command panel per local player and the
// list of every player of the network game. A panel is a tree of pages
// (0-46): the main page, readiness, canned chat, player set-up, each
// player's vehicle set-up and the host's game set-up. It rebuilds its icon
// buttons every frame from its page and the current settings of the race
// object, the weather and the network game, so what it shows always follows
// changes that arrive from the network. The player list draws an
// information line that cycles through the game's problems, the column
// titles and one row per player.
#pragma once

#include <cstdint>

#include "foundation/config/message_table.h"
#include "multiplayer/multiplayer_screens.h"
#include "multiplayer/multiplayer_text.h"
#include "multiplayer/multiplayer_widgets.h"

// ---------------------------------------------------------------- the sorted track list

constexpr int kLobbyTracks = 200;
constexpr int kLobbyTrackNameSize = 80;
extern int gLobbyTrackCount;
extern int gLobbyTrackIndex[kLobbyTracks];  // index into the race object's track list
extern char gLobbyTrackNames[kLobbyTracks][kLobbyTrackNameSize];
// Every track that is not a mission, sorted by name in byte order; a mission
// as the current track gives way to the first listed track.
void buildLobbyTrackList();

// The trucks of the race object's list that match a class mask (bit 1, 2, 4:
// race classes 1-3; bit 16: custom trucks), in list order, into `out` (room
// for kMaxTrucks, or null to count); the count.
int listTrucksOfClass(int mask, int* out);

// ---------------------------------------------------------------- the panel

constexpr int kLobbyButtons = 15;
constexpr int kLobbyPages = 47;

class CMultiplayerPlayerBar : public CContainer {
 public:
  CMultiplayerPlayerBar();
  ~CMultiplayerPlayerBar() override;
  void draw() override;
  void update() override;
  void onMouse(const SMouseEvent& event) override;
  int onKey(const SKeyEvent& event) override;
  void onChildMessage(const SComponentMessage& message) override;

  // Once: the local player, the panel's popup menu; the children and the track list.
  void setup(int localPlayer, CPopupMenu3D* panelPopup);
  // Goes to a page (selected button: row, or 1 when negative) and prepares it.
  void openSettingPopup(int newPage, int row);
  // To the parent page.
  void back();
  // Acts on the command of button i on the current page.
  void handleCommand(int index);
  void showPopup();
  void hidePopup();
  // Queues a canned line as this panel's player's chat.
  void sendChatPhrase(const char* phrase);
  // The icon entry a button shows (-1 when it shows none).
  int buttonIcon(int index) const;
  // Page 36: the allowed-class mask after choosing an icon 84..93 with mask c.
  static int classMaskAfter(int icon, int c);
  // One frame's page work (layout, the page's buttons and title) without drawing.
  void buildPage();

  int32_t player = -1;
  int32_t inputDevice = 0;
  CPopupMenu3D* popup = nullptr;
  int32_t page = 1;
  int32_t selectedButton = 0;
  int32_t visibleButtons = 0;
  CMultiplayerTextArea title;
  CButton3D buttons[kLobbyButtons];
  CSlider3D slider;
  int32_t vehicleClassFilter = 1;

 private:
  // The page cases; each returns true when it changed the page.
  bool runPage();
  bool runMainPages();
  bool runVehiclePages();
  bool runGameSetupPages();
  void addButton(int icon, bool enabled = true);
  // Composes an icon's label and adds it.
  void addLabelledButton(int icon, bool enabled, const char* format, ...) __attribute__((format(printf, 4, 5)));
  void setVehicleClassButton(int icon, const char* name, int mask);
  void setTitleText(const char* text) { mTitleText = text; }
  void commandMain(int icon, int index);
  void commandVehicle(int icon, int index);
  void commandGameSetup(int icon, int index);
  // Slider pages: the tuning value from the slider.
  void applyTuning();
  // The preparations of the vehicle and game set-up pages.
  void openVehicleOrGamePopup(int newPage);
  void goPage(int newPage, int button);
  // Reads the popup: -1 waiting, otherwise the result (the popup hidden when `hide`).
  int popupResult() const;

  int mAdded = 0;
  const char* mTitleText = nullptr;
  bool mTitleShown = true;
  bool mChildrenAdded = false;
  char mCentreText[128] = {};
};

// ---------------------------------------------------------------- the player list

// One problem of the game as the list shows it.
struct SLobbyProblem {
  char text[256];
  int32_t warning;     // 1 a warning (green), 0 it blocks the race
  int32_t player;      // -1 none
  int32_t connection;  // -1 none
};
constexpr int kLobbyProblems = 8;
constexpr int32_t kLobbyMessagePeriod = 262144;  // 4 s in 1/65536 s

extern int32_t gLobbyMessageTimer;
extern int32_t gLobbyMessageIndex;
extern uint16_t gLobbyPulsePhase;

// The problems of the network game now (at most eight); their count.
int collectLobbyProblems(SLobbyProblem* out);
// One frame of the information line's cycle (frame time in 1/65536 s).
void stepLobbyMessage(int32_t frameTime, int problemCount);

// What a player's row shows (the name and vehicle before they are cut).
struct SLobbyRowLook {
  char name[64] = {};
  char vehicle[96] = {};
  char classText[kMaxMessageLength] = {};  // a translated mark, whole
  char ping[kMaxMessageLength] = {};       // "" when the column is empty
  int32_t platformIcon = -1;   // plain icon, -1 none
  float transferFraction = -1; // a track transfer's bar, -1 none
  int32_t statusIcon = 0;      // shown when there is no bar and the row has a connection
  uint32_t colour = 0xFFFFFF;  // 0xRRGGBB before the pulse
  int32_t pulse = 0;           // the row belongs to the problem shown
};
// The row of a player, with the problems and the one shown (index, -1 none).
void describeLobbyRow(int player, const SLobbyProblem* problems, int problemCount, int shown, SLobbyRowLook& look);
// The pulse colour of a row colour (0xRRGGBB) at a phase.
uint32_t lobbyPulseColour(uint32_t rgb, uint16_t phase);
// The status icon of a player: plain icon and colour; false when it is not
// drawn this frame (the blink).
bool playerStatusIcon(int player, int& icon, uint32_t& argb);
// The status icon with its top-left corner at (x, y).
void drawPlayerStatusIcon(int x, int y, int player);
// The class text of a mask: "1", "2", "3", the first letter of "Career" in the
// loaded language, "X", or "".
const char* vehicleClassText(int mask, char* out, int size);

class CMultiplayerPlayerArea : public CButton3D {
 public:
  void paint() override {}
  void draw() override;
};

// ---------------------------------------------------------------- the game room

class CMultiplayerLobby : public CMultiplayerScreen {
 public:
  ~CMultiplayerLobby() override;
  void setup() override;
  void enter(int previous) override;
  void update() override;
  void onMouse(const SMouseEvent&) override {}
  int onKey(const SKeyEvent& event) override;
  int backScreen() const override { return 0; }
  void layout();

  CMultiplayerPlayerBar panels[2];
  CMultiplayerPlayerArea playerList;
  // The bottom of the player list (local y) and the second panel.
  int32_t playerPanelBottom = 0;
  int32_t bottomPanelHeight = 0;
  int32_t bottomPanelVisible = 0;

 private:
  bool mChildrenAdded = false;
};
