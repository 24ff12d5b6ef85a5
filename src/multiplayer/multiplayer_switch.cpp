// Screen switching of the multiplayer UI (titles, help files, tutorials and
// the redirects that keep the player on a screen that fits the network
// state), the chat pane's layout and the routing of keys.
#include <cstring>

#include "foundation/config/message_table.h"
#include "foundation/system/text_format.h"
#include "multiplayer/multiplayer_net.h"
#include "multiplayer/multiplayer_ui.h"
#include "net/net_game.h"
#include "race/game_message.h"
#include "race/race.h"

namespace {

// Moves the multiplayer UI from one screen to another and fits the chat pane and the keys to the
// screen that results. gotoScreen repeats its pass while the network state redirects it, shows the
// last target and ends by refreshing the tab bar and calling layoutChatArea. That layout decides
// whether chatLine is enabled, which dispatchKey and onKey read to tell typed chat from keys meant
// for the screen. currentScreen is the state they share.
const char* trSwitch(const char* t) { return translateMessage(t); }

constexpr int kScanF1 = 59;
constexpr int kScanO = 24;
constexpr int kScanR = 19;
constexpr int kStaffPrefixLength = 4;  // "KLM_"

// A null title or help leaves that text of the UI empty, and a null tutorial means none is
// offered.
struct SScreenInfo {
  const char* title;  // null: none
  const char* help;
  const char* tutorial;
};

// Indexed by screen number, so the empty rows must stay to keep the others in place. Rows 1, 2, 28
// and 29 are not read, as gotoScreen stops before the lookup for them.
const SScreenInfo kScreenInfo[30] = {
    {nullptr, nullptr, nullptr},  // 0
    {nullptr, nullptr, nullptr},  // 1: set no title or help
    {nullptr, nullptr, nullptr},  // 2
    {"Connecting to the Internet", nullptr, nullptr},
    {"Multiplayer", "multiui_laninternetselect.txt", "multiui_laninternetselect_tutorial.txt"},
    {"GameSpy Login", "multiui_gamespyprompt.txt", "multiui_gamespyprompt_tutorial.txt"},
    {"Create GameSpy Profile", "multiui_creategamespyaccount.txt", nullptr},
    {"Edit Your GameSpy Profile", "multiui_gamespyprofileinfo.txt", nullptr},
    {"Login to GameSpy Account", "multiui_gamespylogin.txt", nullptr},
    {"Select GameSpy Profile", "multiui_gamespyselectnick.txt", nullptr},
    {"Cannot Connect to Master Server", "multiui_nomasterserver.txt", nullptr},
    {"Join Game Manually", "multiui_joinmanual.txt", nullptr},
    {"Select Chat Server", "multiui_selectchatserver.txt", "multiui_selectchatserver_tutorial.txt"},
    {"Joining Chat Server", nullptr, nullptr},
    {"Welcome to the Chat Server", "multiui_chatmotd.txt", nullptr},
    {"Select Chat Room", "multiui_selectchatroom.txt", "multiui_selectchatroom_tutorial.txt"},
    {"Create Chat Room", "multiui_createchatroom.txt", nullptr},
    {"Joining Chat Room", "multiui_joiningchatroom.txt", nullptr},
    {nullptr, "multiui_chatroom.txt", "multiui_chatroom_tutorial.txt"},  // the room's name
    {"Joining Game", nullptr, nullptr},
    {"Game Room", "multiui_gameroom.txt", "multiui_gameroom_tutorial.txt"},
    {nullptr, "multiui_stats.txt", nullptr},
    {"GameSpy Community", "multiui_gamespycommunity.txt", nullptr},
    {"Host/Join Game", "multiui_joinGameDetails.txt", nullptr},
    {"File Transfer", "multiui_fileTransfer.txt", "multiui_fileTransfer_tutorial.txt"},
    {"Search for tracks to download", "multiui_trackQuery.txt", nullptr},
    {"Track search results", "multiui_trackQueryResults.txt", nullptr},
    {"Disconnected", "multiui_disconnected.txt", nullptr},
    {nullptr, nullptr, nullptr},  // 28
    {nullptr, nullptr, nullptr},  // 29
};

// One flag per screen number, set when its tutorial is opened and kept until
// resetMultiplayerTutorials.
bool gTutorialOffered[30] = {};

void notReady() { gNetGame.setPlayerReady(0, false); }

// Asks local player 0, and only after checking that there is one.
bool tutorialsOn() { return gRace.localPlayerCount > 0 && gRace.getMyNetworkTutorialsOn(0) != 0; }

}  // namespace

// Compares without regard to ASCII case, so "klm_x" passes. A shorter name fails at its
// terminating zero, which matches no prefix character, and nothing beyond it is read. The name
// must not be null.
bool hasStaffPrefix(const char* name) {
  static const char kPrefix[] = "KLM_";
  for (int i = 0; i < kStaffPrefixLength; ++i) {
    char c = name[i];
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (c != kPrefix[i]) return false;
  }
  return true;
}

void resetMultiplayerTutorials() {
  for (bool& offered : gTutorialOffered) offered = false;
}

// Opens the given file or, for null or an empty name, the help of the current screen. While the
// window is open the call does nothing, so a tutorial does not replace a help text being read.
void CMultiplayerUI::showHelp(const char* fileName) {
  const char* file = fileName && fileName[0] ? fileName : helpFile;
  if (!file || !file[0] || helpWindow.visible) return;
  helpWindow.open(file);
}

// Calling it with the current screen refreshes that screen. previous keeps the screen from before
// the call through all passes, so the return screens set below never name one that was merely
// redirected from.
void CMultiplayerUI::gotoScreen(int screen) {
  const int previous = currentScreen;
  currentScreen = screen;
  bool redirected = false;
  // Another pass follows only after a redirect. Screen 15 without a chat connection changes
  // currentScreen to kScreenChatServers, and the second pass sets that one up. The limit of 32
  // ends redirects that lead in a circle.
  for (int pass = 0; pass < 32; ++pass) {
    const int s = currentScreen;
    for (int n = 1; n <= 27; ++n) screenObject(n)->visible = 0;
    lobbyPopupA.hide();
    lobbyPopupB.hide();
    chatArea.visible = 1;
    // A plain refresh leaves an open menu or help window alone.
    if (s != previous || redirected) {
      if (popupMenu.visible) closePopupMenu();  // its refresh of the screen is a pass of its own
      helpWindow.hide();
    }
    title[0] = 0;
    helpFile[0] = 0;

    // The redirects and what entering a screen does.
    int redirect = 0;
    switch (s) {
      case 4:
        if (gNetGame.startMode != 0) {
          gLanMode = 0;
          connectToInternet();
          // Returns instead of breaking, so the steps at the end of this call are not run for
          // screen 4 after the connection has been started.
          return;
        }
        notReady();
        break;
      case 5:
        if (gLanMode) redirect = kScreenGameRoom;
        else multiplayerNet().gameSpyLogoff();
        break;
      case 10:
      case 12:
        if (gLanMode) redirect = kScreenGameRoom;
        else if (s == 10) notReady();
        break;
      case 15:
        if (!multiplayerNet().isChatConnected()) redirect = kScreenChatServers;
        else if (s != previous && !multiplayerNet().isRoomListPending()) multiplayerNet().requestRoomList();
        break;
      case 18:
        if (!multiplayerNet().getChatRoomName()[0]) redirect = kScreenChatRooms;
        break;
      case 20:
        if (gNetGame.role == 0) redirect = kScreenGameList;
        break;
      case 22:
        // Coming from screens 5 to 9, the way back is the chat room, not a login step. Another
        // screen is remembered as it is, and a refresh from 22 itself changes nothing.
        if (!multiplayerNet().isGameSpyLoggedIn()) {
          redirect = kScreenGameSpyPrompt;
        } else if (previous >= 5 && previous <= 9) {
          buddies.returnScreen = kScreenChatRoom;
          buddies.fromAccountScreens = 1;
        } else if (previous != 22) {
          buddies.returnScreen = previous;
          buddies.fromAccountScreens = 0;
        }
        break;
      case 3:
      case 6:
      case 8:
      case 9:
      case 11:
      case 13:
      case 14:
      case 16:
      case 17:
      case 26:
      case 27:
        notReady();
        break;
      case 7:
        notReady();
        // Set on a real change only, or a refresh would make the screen its own way back.
        if (s != previous) profileInfo.returnScreen = previous;
        break;
      case 19:
        notReady();
        if (s != previous) joiningGame.returnScreen = previous;
        break;
      case 25:
        notReady();
        // Screen 26 is left out as well: going 20, 25, 26 and back to 25 keeps 20 as the way out.
        if (previous != 25 && previous != 26) trackQuery.returnScreen = previous;
        break;
      case 28:
        gNetGame.goOffline();
        break;
      default:
        break;
    }
    // Starts over before anything is shown or focused, so the screen redirected from never
    // appears.
    if (redirect) {
      currentScreen = redirect;
      redirected = true;
      continue;
    }
    // Leaving the game list ends its server search.
    if (previous == kScreenGameList && s != kScreenGameList && gNetGame.getServerSearchKind() != 0)
      gNetGame.closeServerSearch();
    if (s == 14 || s == 28 || s == 29) chatArea.visible = 0;
    // These numbers show no screen object, and title and helpFile stay empty; the tab bar and the
    // chat pane are still updated after the loop.
    if (s == 1 || s == 2 || s < 1 || s > 27) break;

    CMultiplayerScreen* shown = screenObject(s);
    // Comes before the chat line's request for the focus below, which would otherwise be undone.
    setFocus(shown);
    shown->visible = 1;
    const SScreenInfo& info = kScreenInfo[s];
    if (s == kScreenChatRoom)
      copyText(title, sizeof title, multiplayerNet().getChatRoomName());
    else if (info.title)
      copyText(title, sizeof title, trSwitch(info.title));
    if (info.help) copyText(helpFile, sizeof helpFile, info.help);
    // False for a refresh and also when a redirect leads back to the previous screen. Screens 6,
    // 7, 8 and 12 then skip enter, which the others listed below run each time.
    const bool entered = s != previous;
    // The game room and the statistics take typed chat at once.
    if (s == kScreenGameRoom || s == kScreenStatistics) chatLine.requestFocus();
    // Entry operations.
    if (s == 4 || s == 9 || s == 20 || s == 23 || ((s == 6 || s == 8 || s == 12 || s == 7) && entered) ||
        s == 11 || s == 16)
      shown->enter(previous);
    if (s == kScreenGameList && gLanMode && gNetGame.getServerSearchKind() != kLanGame) {
      char message[256];
      // Emptied first, so that a failure that writes no text still hands on a terminated string.
      message[0] = 0;
      if (!gNetGame.openServerSearch(kLanGame, message, sizeof message))
        gGameMessages.addMessage(kMessageNetState, message, nullptr);
    }
    // The chat rooms offer their tutorial on entry only, the other screens on a refresh too, if it
    // has not been offered yet.
    const bool tutorialHere = info.tutorial && (s != kScreenChatRooms || entered);
    if (tutorialHere && !gTutorialOffered[s] && tutorialsOn()) {
      gTutorialOffered[s] = true;
      showHelp(info.tutorial);
    }
    break;
  }
  tabBar.refresh();
  layoutChatArea();
}

// Unlike closePopupMenu this does not refresh the screen. activeDialog at -1 is what lets the
// statistics screen light its focused button again.
void CMultiplayerUI::closePopupMenuQuietly() {
  popupMenu.hide();
  popupMenu.clear();
  activeDialog = -1;
}

// Starts from the space below the current screen's object with a margin of 8, then narrows it for
// the three screens with a chat region of their own. The line's height is taken off bottom before
// the pane gets its bounds, so the two do not overlap.
void CMultiplayerUI::layoutChatArea() {
  const int fh = getFontHeight();
  const int s = currentScreen;
  // The screens with a chat region of their own take typed chat.
  const bool lineEnabled = s == kScreenChatRoom || s == kScreenGameRoom || s == kScreenStatistics;
  chatLine.visible = 0;
  int left = 8, right = width - 8, bottom = height - 8, top = 8;
  if (s >= 1 && s <= 27 && s != 14) {
    const CMultiplayerScreen* screen = screenObject(s);
    top = screen->y + screen->height;
  }
  if (s == kScreenChatRoom) {
    left = chatRoom.x;
    right = chatRoom.x + chatRoom.userListLeft() - 1;
    top = chatRoom.y + fh;
    bottom = chatRoom.y + chatRoom.height;
  } else if (s == kScreenGameRoom) {
    left = lobby.x;
    right = lobby.x + lobby.width;
    top = lobby.y + lobby.playerPanelBottom;
    bottom = lobby.y + lobby.height - (lobby.bottomPanelVisible ? lobby.bottomPanelHeight : 0);
  } else if (s == kScreenStatistics) {
    left = 8;
    // Eleven lines leave room for the heading and the ten bests. With a font height of 16 and a UI
    // height of 600, the pane ends at 600 - 48 - 16 - 8 = 528.
    top = statistics.y + 11 * fh;
    bottom = height - 48 - fh - 8;
  }
  if (lineEnabled && hasKeyboard() && chatLine.length > 0) {
    chatLine.visible = 1;
    bottom -= fh;
  }
  chatArea.setBounds(left, top, right - left, bottom - top);
  if (chatLine.visible) {
    // With the fallback of 17 the line starts at 29 and is width - 37 wide, so it ends 8 short of
    // the right edge.
    const int iconWidth = gMultiIcons ? gMultiIcons->plain[18].width : 17;
    chatLine.setBounds(iconWidth + 12, bottom, width - iconWidth - 20, fh);
  }
  chatLine.enabled = lineEnabled;
}

int CMultiplayerUI::onKey(const SKeyEvent& event) {
  if (event.type != kKeyDown) return 0;
  const int code = event.code & 0xFF;
  if (code == kScanF1) {
    showHelp(nullptr);
    return 1;
  }
  const SMultiplayerNetServices& net = multiplayerNet();
  if (code == kScanEnter && chatLine.enabled && chatLine.length > 0) {
    // The key is taken but the text stays, so the player can send it again later.
    if (net.isChatFlooding()) return 1;
    if (currentScreen == kScreenGameRoom || currentScreen == kScreenStatistics) {
      // Without a player of this machine in the host's list the line goes out
      // under the machine's own name.
      gNetGame.addChatOut(gNetGame.findPlayer(gNetGame.myConnection, 0), chatLine.getFieldText(), -1,
                          kMessageRaceChat);
    } else {
      // Of the three screens that enable the line, the chat room is the one left here.
      net.sendRoomMessage(chatLine.getFieldText());
    }
    chatLine.clear();
    return 1;
  }
  if (!net.isChatConnected()) return 0;
  const bool ctrl = (event.modifiers & kModCtrl) != 0;
  if (ctrl && code == kScanO) {
    // The operator password is typed hidden.
    openTextEntry(trSwitch("IRC operator login"), trSwitch("Enter operator password:"), "", 20, 1, 11, kEditHidden);
    return 1;
  }
  // The player count is tested before the profile of player 0 is read.
  if (ctrl && code == kScanR && net.isIrcOperator() && gRace.localPlayerCount > 0 &&
      hasStaffPrefix(gRace.currentProfile(0).name)) {
    openTextEntry(trSwitch("Raw IRC command"), trSwitch("Enter command:"), "", 256, 1, 12, kEditNormal);
    return 1;
  }
  return 0;
}

// Lets one keyboard serve both the chat line and the screen: an empty line is switched off for key
// presses, so arrows and Enter reach the screen, and the first character typed brings it up.
int CMultiplayerUI::dispatchKey(const SKeyEvent& event) {
  if (popupKeyLock > 0.0f) return 1;
  const int wasEnabled = chatLine.enabled;
  if (wasEnabled) {
    if (event.type == kKeyDown) {
      if (chatLine.length > 0) {
        // Esc clears a typed text first; the next Esc finds the line empty and goes to the screen.
        if ((event.code & 0xFF) == kScanEsc && chatLine.hasFocus()) {
          chatLine.clear();
          return 1;
        }
      } else {
        chatLine.enabled = 0;
      }
    } else if (event.type == kKeyChar) {
      // Done before the event is passed on, so the character that opens the line can also land in
      // it. The layout had hidden the line while it was empty.
      chatLine.visible = 1;
      setFocus(&chatLine);
      chatLine.requestFocus();
      chatLine.beginEditing();
    }
  }
  const int handled = CContainer::dispatchKey(event);
  // The next layout (every update) enables it as the screen shown then asks.
  chatLine.enabled = wasEnabled;
  return handled;
}
