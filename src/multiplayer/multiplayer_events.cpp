// The multiplayer UI's per-frame work: the text entry's answer, the popup
// menu's command, the network polling for the current screen and the
// alerts (buddy requests, track transfers, a missing track).
#include <cstdlib>
#include <cstring>

#include "foundation/config/message_table.h"
#include "foundation/system/clock.h"
#include "foundation/system/text_format.h"
#include "multiplayer/multiplayer_net.h"
#include "multiplayer/multiplayer_ui.h"
#include "net/net_game.h"
#include "race/game_message.h"
#include "race/race.h"

namespace {

const char* trEvent(const char* t) { return translateMessage(t); }

constexpr int kTextSize = 1024;
constexpr int kEntryTextSize = 512;
// Upper bound on how often update() may start its pass over within one frame. Two screens that
// kept sending the player to each other would otherwise hold the frame forever; after 16 passes
// the rest waits for the next frame.
constexpr int kMaxFrameRepeats = 16;

// A text the network game returned is posted even when it is empty; the
// callers that post only a text they were given test for it themselves.
void post(uint32_t type, const char* text) {
  // A null text is dropped here, so a pointer that may be null can be passed without a test.
  if (text) gGameMessages.addMessage(type, text, nullptr);
}
void postInfo(const char* text) { post(kMessageGeneral, text); }
void postError(const char* text) { post(kMessageNetState, text); }

// The first group value and the group of the "Send Chat" values.
struct SPhraseRange {
  // groupValue is the command that opens a group's phrase menu, and the 41 values after it are
  // that group's phrases. group is the index into gChatPhraseGroups.
  int groupValue, group;
};
// The group values lie 42 apart, so the ranges touch without overlapping: 59 opens a group and 60
// to 100 are its phrases, then 101 opens the next. The last range ends at 310, which leaves 311
// free for typed chat. The group index has to be stored because it skips 2.
const SPhraseRange kPhraseRanges[6] = {{59, 0}, {101, 1}, {143, 3}, {185, 4}, {227, 5}, {269, 6}};

// The text read as a decimal number (what follows the number is passed
// over); 0 when it begins with none. strtol holds a number too large at the
// largest long, outside every range.
long readMinutes(const char* text) {
  // end stays at the start of the text when no digits were read, which is how "abc" gives 0 while
  // "20 min" gives 20.
  char* end = nullptr;
  const long n = std::strtol(text, &end, 10);
  return end == text ? 0 : n;
}

}  // namespace

// ---------------------------------------------------------------- text entry

void CMultiplayerUI::actOnTextEntry(int kind, const char* entered) {
  // update() calls this with the entry already hidden and its kind cleared, and enters the current
  // screen again afterwards. The kind is the number that was given when the entry was opened, so a
  // new kind needs both an opener and a case here.
  const SMultiplayerNetServices& net = multiplayerNet();
  char message[kTextSize];
  message[0] = 0;
  switch (kind) {
    case 1:
      if (entered[0]) net.sendPrivateMessage(gSelectedNick, gSelectedName, entered);
      break;
    case 2:
      // The tests run left to right, so nothing is sent for an empty text or a zero profile id,
      // and message is posted only after a send that returned false.
      if (entered[0] && gSelectedProfileId != 0 &&
          !net.sendBuddyMessage(gSelectedProfileId, entered, message, sizeof message))
        postInfo(message);
      // The chosen profile is dropped even when nothing was sent, so the next instant message
      // needs a new choice.
      gSelectedProfileId = 0;
      break;
    case 3:
      // pollScreen() does not poll the join while this flag is set, so it must be cleared before
      // the second attempt or the joining screen would never see its result.
      chatRooms.roomPasswordAsked = 0;
      net.joinChatRoom(gJoinRoomName, entered);
      gotoScreen(kScreenJoiningRoom);
      break;
    case 4:
      net.setChatRoomTopic(entered);
      break;
    case 5:
      net.setChatRoomKey(entered);
      break;
    case 6:
      if (CRace::isValidPlayerName(entered))
        gRace.setMyName(gNicknamePlayer, entered);
      else
        showMessage("%s", trEvent("Please enter a valid driver nick."));
      break;
    case 7:
      // The chat server is joined only under a valid name; a refused name leaves the player on the
      // same screen with the message.
      if (CRace::isValidPlayerName(entered)) {
        gRace.setMyName(0, entered);
        joinChatServer();
      } else {
        showMessage("%s", trEvent("You must enter a valid player name."));
      }
      break;
    case 8:
      gNetGame.setGamePassword(entered);
      break;
    case 9:
      // The password is stored before the join starts. If the host then answers with result 7,
      // pollScreen() reads it back to tell a wrong password from one that was not given.
      gNetGame.setGamePassword(entered);
      // A true result only means that the join has begun. The joining screen's polling learns how
      // it ends.
      if (gNetGame.beginJoinGame(gJoinAddress, message, sizeof message, gSelectedNick))
        gotoScreen(kScreenJoiningGame);
      else
        postError(message);
      break;
    case 10:
      if (entered[0]) {
        if (net.downloadTrackFromUrl(entered, message, sizeof message)) {
          char line[kTextSize];
          formatText(line, sizeof line, translateFormat("Downloading %s..."), entered);
          postInfo(line);
        } else {
          postError(message);
        }
      }
      break;
    case 11:
      if (entered[0]) {
        char name[64];
        // The login name is an underscore followed by the first local player's name, or the
        // underscore alone when there is no local player.
        formatText(name, sizeof name, "_%s", gRace.localPlayerCount > 0 ? gRace.currentProfile(0).name : "");
        net.ircOperLogin(name, entered);
      }
      break;
    case 12:
      if (entered[0]) net.sendRawIrc(entered);
      break;
    case 13:
      if (entered[0]) net.sendRoomMessage(entered);
      break;
    case 14: {
      // The user is looked up by nick only now, since they may have left the room while the
      // minutes were being typed. In that case the answer is dropped without a message.
      const int client = net.findChatClient(gSelectedNick);
      if (client < 0) break;
      const long minutes = readMinutes(entered);
      // The range is tested while the value is still a long, so the later cast to int cannot cut a
      // huge number down to an allowed one. Zero, which also stands for text without a number, is
      // refused here; command 8 passes 0 minutes itself for a plain kick.
      if (minutes < 1 || minutes > kMaxBanMinutes) {
        formatText(message, sizeof message, translateFormat("Please enter a number between 1 and %d"), kMaxBanMinutes);
        postError(message);
      } else {
        net.kickChatUser(client, int(minutes));
      }
      break;
    }
    default:
      break;
  }
}

// ---------------------------------------------------------------- commands

void CMultiplayerUI::actOnCommand(int command) {
  // update() calls this after hiding the popup and resetting its result, so a command may fill and
  // show the same popup again. The values are those given to popupMenu.add(), so a menu line and
  // its case must change together.
  const SMultiplayerNetServices& net = multiplayerNet();
  char message[kTextSize];
  message[0] = 0;
  char line[kTextSize];
  // Every value from 59 to 311 is dealt with in this block and does not reach the switch below.
  // For example, 145 passes over the ranges at 59 and 101, then matches the one at 143, so it is
  // sent as a phrase of group 3 whose first phrase value is 144.
  if (command >= 59 && command <= 311) {
    for (const SPhraseRange& r : kPhraseRanges) {
      if (command == r.groupValue) {
        showChatPhrasePopup(gChatPhraseGroups[r.group], r.groupValue + 1);
        return;
      }
      if (command > r.groupValue && command < r.groupValue + 42) {
        sendChatPhraseChoice(command, gChatPhraseGroups[r.group], r.groupValue + 1);
        return;
      }
    }
    // The value after the last phrase range asks for typed text: private when a user is chosen,
    // otherwise to the whole room.
    if (command == 311) {
      if (gSelectedName[0])
        askPrivateMessage();
      else
        askRoomMessage();
    }
    return;
  }
  switch (command) {
    case kPopupCancelled:
      // Screens 6 to 9 can have a request running that pollScreen() is waiting on, so closing
      // their popup also cancels on the screen itself. On other screens closing the popup is all
      // that happens.
      if (CMultiplayerScreen* screen = currentScreen >= 6 && currentScreen <= 9 ? screenObject(currentScreen) : nullptr)
        screen->cancel();
      break;
    case 0:
      break;
    case 1:
    case 5:
      gNetGame.leaveGame(true);
      gotoScreen(kScreenChatRoom);
      break;
    case 2:
      if (gNetGame.beginJoinGame(gJoinAddress, message, sizeof message, gSelectedNick))
        gotoScreen(kScreenJoiningGame);
      else
        postError(message);
      break;
    case 3:
      gotoScreen(kScreenGameList);
      break;
    case 4:
      hostGame();
      break;
    case 6:
    case 7: {
      // "Resign operator privileges" comes from the player's own network
      // menu, which leaves no user chosen: it takes the player's own status.
      const int client = command == 7 && !gSelectedNick[0] ? net.getMyChatClientIndex()
                                                           : net.findChatClient(gSelectedNick);
      if (client >= 0) net.setChatOperator(client, command == 6);
      break;
    }
    case 8: {
      const int client = net.findChatClient(gSelectedNick);
      if (client >= 0) net.kickChatUser(client, 0);
      break;
    }
    case 9:
      // The question is asked only if the user is still in the room. Its answer comes back as text
      // entry kind 14, which looks the user up once more and applies the ban.
      if (net.findChatClient(gSelectedNick) >= 0) {
        formatText(line, sizeof line, translateFormat("Ban %s from the room"), gSelectedName);
        openTextEntry(line, trEvent("Ban for how many minutes?"), "20", 256, 1, 14, kEditNormal);
      }
      break;
    case 10:
      gNetGame.leaveGame(true);
      net.leaveChatRoom();
      gotoScreen(kScreenChatRooms);
      break;
    case 11:
      gotoScreen(kScreenChatRoom);
      popupMenu.clear();
      popupMenu.setText(trEvent("Leave room without an operator?"));
      // An empty string makes a blank line and is not passed to the translation. The lines carry
      // the separator value; the two real choices below come back as command 10, which leaves the
      // room, or as a cancel.
      for (const char* text : {"There are no more operators in the room.",
                               "If you leave the room now, it will become impossible",
                               "for any player, including you, to obtain operator", "privledges in this room.", "",
                               "Please consider granting operator privledges to",
                               "another player before leaving the room.", "",
                               "Really leave the room without an operator?", ""})
        popupMenu.add(text[0] ? trEvent(text) : "", kPopupSeparator);
      popupMenu.add(trEvent("Yes, leave the room"), 10);
      popupMenu.add(trEvent("No, don't leave the room"), kPopupCancelled);
      showPopupMenu();
      break;
    case 12: {
      const int client = net.findChatClient(gSelectedNick);
      // The index is checked at both ends before it is used on chatClients, and a profile id of 0
      // counts as no profile, so nothing is requested for such a user.
      if (client >= 0 && client < kMaxChatClients && gNetGame.chatClients[client].profileId != 0 &&
          !net.requestProfileInfo(gNetGame.chatClients[client].profileId, message, sizeof message))
        postError(message);
      break;
    }
    case 13:
      // This must come before gotoScreen(), which changes currentScreen; afterwards the profile
      // form would be told to lead to itself.
      profileInfo.nextScreen = currentScreen;
      gotoScreen(7);
      break;
    case 14: {
      const int client = net.findChatClient(gSelectedNick);
      if (client >= 0 && client < kMaxChatClients && gNetGame.chatClients[client].profileId != 0) {
        if (net.sendBuddyRequest(gNetGame.chatClients[client].profileId, message, sizeof message)) {
          formatText(line, sizeof line, translateFormat("Sent request for permission to add %s to your buddy list."),
                     gNetGame.chatClients[client].name);
          postInfo(line);
        } else {
          postError(message);
        }
      }
      break;
    }
    case 15:
      if (gSelectedProfileId != 0) {
        if (net.removeBuddy(gSelectedProfileId, message, sizeof message)) {
          formatText(line, sizeof line, translateFormat("Removed %s from your buddy list."), gSelectedName);
          postInfo(line);
        } else {
          postError(message);
        }
      }
      break;
    case 16:
    case 17:
      // The profile id was stored by raiseAlerts() when it built the question. 16 gives permission
      // and 17 refuses it.
      net.answerBuddyRequest(gBuddyRequestProfileId, command == 16);
      break;
    case 18:
      gotoScreen(8);
      break;
    case 19:
      net.gameSpyLogoff();
      break;
    case 20:
      if (!net.deleteGameSpyProfile(message, sizeof message)) postError(message);
      break;
    case 21:
      gotoScreen(6);
      break;
    case 22:
      if (!net.acceptTrackTransfer(gSelectedTransferId, message, sizeof message)) postError(message);
      break;
    case 23:
    case 36:
      // Refusing an offered transfer and stopping one are the same call. The id is the one
      // raiseAlerts() stores when it asks about a transfer.
      net.cancelTrackTransfer(gSelectedTransferId);
      break;
    case 24:
      askNickname(0);
      break;
    case 25:
      // Without a keyboard no text can be typed, so the ready-made phrases are offered instead.
      if (hasKeyboard())
        askPrivateMessage();
      else
        showChatPhraseMenu();
      break;
    case 26:
    case 27:
      net.setNickIgnored(gSelectedNick, command == 26);
      break;
    case 28:
      formatText(line, sizeof line, translateFormat("Send instant message to %s"), gSelectedName);
      openTextEntry(line, trEvent("Enter message:"), "", 256, 4, 2, kEditNormal);
      break;
    case 29:
      // The new room password is typed hidden.
      openTextEntry(trEvent("Room password"), trEvent("Enter room password:"), "", 12, 1, 5, kEditHidden);
      break;
    case 30:
      openTextEntry(trEvent("Room description"), trEvent("Enter new description:"), net.getChatRoomTopic(), 48, 1, 4,
                    kEditNormal);
      break;
    case 31:
      askGamePassword(false);
      break;
    case 32:
      if (gSelectedProfileId != 0 && !net.requestProfileInfo(gSelectedProfileId, message, sizeof message))
        postError(message);
      gotoScreen(kScreenBuddies);
      break;
    case 33:
      gNetGame.setPlayerReady(0, false);
      break;
    case 38:
    case 39:
    case 40:
    case 41:
    case 42:
    case 43:
      // The six commands map straight onto sort orders 0 to 5, so 41 selects order 3. Their
      // sequence here must follow the order values.
      trackQuery.setSortOrder(command - 38);
      break;
    case 44:
      // The track types do not follow the order of the commands (44 gives 1, 45 gives 2, 46 gives
      // 0), so each is written out instead of computed.
      trackQuery.setTrackType(1);
      break;
    case 45:
      trackQuery.setTrackType(2);
      break;
    case 46:
      trackQuery.setTrackType(0);
      break;
    case 47:
      if (gNetGame.role == 2) {
        // The old query is cleared first so that the search is for this one file name and not
        // mixed with earlier conditions.
        net.clearTrackQuery();
        char name[256];
        copyText(name, sizeof name, gNetGame.getServerTrackName());
        const size_t n = std::strlen(name);
        // The search uses the ".pod" name for a track the host lists as ".sit". With "foo.sit", n
        // is 7 and the four characters from index 3 are replaced; the size 5 is the new ending
        // plus its terminator. The length test keeps the pointer from going before the start of a
        // short name.
        if (n >= 4 && sameTextNoCase(name + n - 4, ".sit")) copyText(name + n - 4, 5, ".pod");
        net.addTrackQueryFilename(name);
        gotoScreen(26);
        trackResults.startQuery(0);
      }
      break;
    case 49:
      showPreferences();
      break;
    case 50:
    case 51:
      // After a setting changes, the same menu is shown again, so several settings can be changed
      // in a row.
      gNetGame.postEnterLeaveMessages = command == 50 ? 1 : 0;
      showPreferences();
      break;
    case 52:
    case 53:
      // The setting belongs to local player 0, so it is changed only when there is one.
      if (gRace.localPlayerCount > 0) gRace.setMyNetworkTutorialsOn(0, command == 52 ? 1 : 0);
      showPreferences();
      break;
    case 54:
      showListLayoutMenu();
      break;
    case 55:
    case 56:
    case 57:
      // Commands 55 to 57 become list formats 0 to 2.
      gNetGame.chatClientListFormat = command - 55;
      showListLayoutMenu();
      break;
    case 58:
      showChatPhraseMenu();
      break;
    case 312:
      gotoScreen(kScreenLeave);
      break;
    default:
      break;  // 34, 35, 37, 48: refresh only
  }
}

// ---------------------------------------------------------------- screen polling

void CMultiplayerUI::lobbyCheck(bool& changed) {
  char message[kTextSize];
  message[0] = 0;
  // The part of the polling shared by the screens that just wait in the lobby. The returned code
  // decides whether the player must be moved; a text can come with any code and is posted first.
  const int code = gNetGame.updateLobby(message, sizeof message);
  if (message[0]) postError(message);
  // 0 means stay. changed is only ever set to true here, so a value the caller already set is
  // kept.
  int next = 0;
  switch (code) {
    case 2: next = kScreenDisconnected; break;
    case 1: next = kScreenChatServers; break;
    case 0: next = kScreenChatRoom; break;
    case 5: next = kScreenRace; break;
    default:
      // No move was asked for, but a game room without a game role has lost its game and falls
      // back to the chat room. Only when the player stays where they are may alerts be raised this
      // frame.
      if (currentScreen == kScreenGameRoom && gNetGame.role == 0) next = kScreenChatRoom;
      else alertsAllowed = true;
      break;
  }
  if (next) {
    gotoScreen(next);
    changed = true;
  }
}

// Does one polling step for the current screen and returns true when the screen changed, which
// makes update() run another pass so that the new screen is handled in the same frame.
bool CMultiplayerUI::pollScreen() {
  const SMultiplayerNetServices& net = multiplayerNet();
  char message[kTextSize];
  message[0] = 0;
  bool changed = false;
  // Screen changes made here go through this helper so that the result is reported. Code that
  // changes the screen in another way has to set changed itself.
  const auto go = [&](int screen) {
    gotoScreen(screen);
    changed = true;
  };
  // Alerts are forbidden anew on each poll. Only lobbyCheck() and screens 10 and 11 permit them,
  // so a popup cannot interrupt a connection or a join in progress.
  alertsAllowed = false;
  switch (currentScreen) {
    case 1:
    case 2:
      // Being on these screens is enough to be offline: the call is repeated on each poll,
      // whichever way the player got here.
      gNetGame.goOffline();
      break;
    case 3: {
      const int code = gNetGame.updateConnect(message, sizeof message);
      // 0 means still connecting and 5 means connected; every other code is a failure.
      if (code == 0) break;
      connectResult = code;
      if (code != 5) {
        // Dropping the start mode keeps a later connection from hosting or joining by itself.
        gNetGame.startMode = 0;
        postError(message);
        go(kScreenDisconnected);
        showConnectErrorHelp(code);
        break;
      }
      if (gNetGame.startMode == 1) {
        // A command-line host that now hosts stays in its game room.
        hostGame();
        if (currentScreen == kScreenGameRoom) {
          // hostGame() moved to the game room without the helper, so the change is flagged by
          // hand. If it did not get there, control goes on to the normal choice of screen below.
          changed = true;
          break;
        }
      } else if (gNetGame.startMode == 2) {
        gJoinAddress.set(gNetGame.serverAddress, gNetGame.serverPort);
        // The join goes by address alone, so a nick left over from an earlier choice must not be
        // passed along as the host.
        gSelectedNick[0] = 0;
        if (gNetGame.beginJoinGame(gJoinAddress, message, sizeof message, gSelectedNick)) {
          go(kScreenJoiningGame);
          break;
        }
        postError(message);
      }
      // Reached without a start mode, or when hosting or joining could not start. With no chat
      // servers known, screen 10 takes the place of the GameSpy prompt.
      if (!changed) go(gNetGame.chatServerCount > 0 ? kScreenGameSpyPrompt : 10);
      break;
    }
    case 4:
      break;
    case 5:
      net.gameSpyLogoff();
      break;
    case 6:
      // Without a request running, the form is an ordinary lobby screen. While one runs, 0 means
      // no answer yet; any answer closes the popup and clears pending, so the next poll goes back
      // to lobbyCheck(). Screens 8 and 9 follow the same pattern.
      if (!createAccount.pending) {
        lobbyCheck(changed);
        break;
      }
      {
        const int r = net.updateGameSpyNewUser(message, sizeof message);
        if (r == 0) break;
        closePopupMenuQuietly();
        createAccount.pending = 0;
        if (r < 0) {
          postError(message);
          break;
        }
        postInfo(trEvent("Account created OK."));
        // An empty room name means the player is in no chat room.
        const int back = net.getChatRoomName()[0] ? kScreenChatRoom : kScreenBuddies;
        profileInfo.nextScreen = back;
        go(7);
        // Entering remembered the account form as the screen to return to;
        // the new account's form returns to the room or the community.
        profileInfo.returnScreen = back;
      }
      break;
    case 7:
      // State 1 means the form is done and returns, state 2 that the profile is still being
      // fetched, and any other state that the form is being filled in.
      if (profileInfo.profileState == 1) {
        go(profileInfo.returnScreen);
      } else if (profileInfo.profileState == 2) {
        plat::PresenceProfileInfo profile{};
        const int r = net.pollMyGameSpyProfile(profile, message, sizeof message);
        if (r > 0) {
          closePopupMenuQuietly();
          profileInfo.fillFromProfile(profile);
        } else if (r < 0) {
          closePopupMenuQuietly();
          postError(message);
          // A failed fetch marks the form as done, since there is no profile to show.
          profileInfo.profileState = 1;
          go(profileInfo.returnScreen);
        }
      } else {
        lobbyCheck(changed);
      }
      break;
    case 8:
      if (!gameSpyLogin.pending) {
        lobbyCheck(changed);
        break;
      }
      {
        const int r = net.updateGameSpyNickSearch(message, sizeof message);
        if (r == 0) break;
        closePopupMenuQuietly();
        gameSpyLogin.pending = 0;
        if (r < 0) {
          postError(message);
          go(kScreenGameSpyPrompt);
        } else {
          postInfo(trEvent("Nick list retrieved OK."));
          go(9);
        }
      }
      break;
    case 9:
      if (!chooseNick.pending) {
        lobbyCheck(changed);
        break;
      }
      {
        const int r = net.updateGameSpyLogin(message, sizeof message);
        if (r == 0) break;
        closePopupMenuQuietly();
        chooseNick.pending = 0;
        if (r < 0) {
          postError(message);
          chooseNick.back();
          // back() is not called through the helper, so the change is flagged here.
          changed = true;
        } else {
          postInfo(trEvent("Logged in to GameSpy OK."));
          go(kScreenBuddies);
        }
      }
      break;
    case 10:
      alertsAllowed = true;
      gNetGame.leaveGame(false);
      net.disconnectChat();
      break;
    case 11:
      alertsAllowed = true;
      gNetGame.leaveGame(false);
      break;
    case 12:
      // The checks run from worst to mildest: no servers at all, then a failed ping update, which
      // takes the player offline, and only then the normal wait with chat disconnected.
      if (gNetGame.chatServerCount <= 0) {
        go(10);
      } else if (!net.updateChatServerPings(message, sizeof message)) {
        postError(message);
        gNetGame.goOffline();
        go(kScreenDisconnected);
      } else {
        net.disconnectChat();
        lobbyCheck(changed);
      }
      break;
    case 13: {
      const int r = net.updateChatConnect(message, sizeof message);
      if (r < 0) {
        postError(message);
        go(kScreenChatServers);
      } else if (r > 0) {
        postInfo(trEvent("Logged in to chat server OK."));
        go(14);
      }
      break;
    }
    case 14:
    case 15:
    case 16:
      if (!net.isChatConnected()) {
        go(kScreenChatServers);
      } else {
        // Standing on one of these screens means being in no room, so the room is left on each
        // poll and no route here has to do it first.
        net.leaveChatRoom();
        lobbyCheck(changed);
      }
      break;
    case 17: {
      // While the password question is open the join stands still. The flag is cleared by the
      // answer in actOnTextEntry() or by update() when the question is cancelled.
      if (chatRooms.roomPasswordAsked) break;
      const int r = net.updateChatRoomJoin(message, sizeof message);
      if (r == 0) break;
      if (r == 1) {
        chatRooms.roomPasswordAsked = 0;
        char line[kTextSize];
        formatText(line, sizeof line, translateFormat("You are now talking in %s"), net.getChatRoomName());
        post(kMessageStatus1, line);
        go(kScreenChatRoom);
      } else if (r == 2) {
        postError(message);
        go(kScreenChatServers);
      } else if (r == 4) {
        postError(message);
        // Set as the question opens, so the next poll does not ask again. The answer comes back as
        // text entry kind 3, which joins gJoinRoomName once more.
        chatRooms.roomPasswordAsked = 1;
        // The room's key is typed hidden.
        openTextEntry(trEvent("Password required to join chat room"), trEvent("Enter password:"), "", 12, 1, 3, kEditHidden);
      } else {
        postError(message);
        go(kScreenChatRooms);
      }
      break;
    }
    case 18:
      if (!net.getChatRoomName()[0])
        go(kScreenChatRooms);
      else
        lobbyCheck(changed);
      break;
    case 19: {
      const int r = gNetGame.updateJoinGame(message, sizeof message);
      // A returned text says why the join ended (the link was lost): it alone is posted.
      if (message[0]) {
        postError(message);
        go(joiningGame.returnScreen);
        break;
      }
      if (r == 0) break;
      if (r == 1) {
        // myConnection may lie outside the table, so both ends are checked before it is used as an
        // index. Kind 2 picks the message for joining during a race.
        const bool late = gNetGame.myConnection >= 0 && gNetGame.myConnection < kMaxNetConnections &&
                          gNetGame.connections[gNetGame.myConnection].kind == 2;
        postInfo(late ? trEvent("Joined network game successfully.  The race is currently in progress.  Please wait "
                           "until the race finishes.")
                      : trEvent("Joined network game successfully.  Select 'Ready' when you are ready to race.  When "
                           "everyone is ready, the race will start."));
        go(kScreenGameRoom);
        break;
      }
      const char* refusal = "Can't join this game - refused for unknown reason";
      bool askPassword = false, retry = false;
      switch (r) {
        case 3: refusal = "Can't join this game - there is not a game hosted anymore"; break;
        case 4: refusal = "Can't join this game - the game is full"; break;
        case 5: refusal = "Can't join this game - the game has already started"; break;
        case 6: refusal = "Can't join this game - game protocol mismatch"; break;
        case 7:
          askPassword = true;
          // A stored password means the host rejected it; an empty one means that none was
          // offered. This picks both the message and the way the question is asked.
          retry = gNetGame.getGamePassword()[0] != 0;
          refusal = retry ? "Can't join this game - incorrect password" : "Can't join this game - password required";
          break;
        default: break;
      }
      postError(trEvent(refusal));
      go(joiningGame.returnScreen);
      if (askPassword) askGamePassword(retry);
      break;
    }
    case 20:
    case 21:
    case 22:
    case 24:
    case 25:
    case 26:
      lobbyCheck(changed);
      break;
    case 23:
      // The search is advanced before the lobby check, because that check may already move the
      // player to another screen.
      if (gNetGame.getServerSearchKind() != 0) gNetGame.updateServerSearch();
      lobbyCheck(changed);
      break;
    default:
      break;
  }
  return changed;
}

// ---------------------------------------------------------------- alerts

void CMultiplayerUI::raiseAlerts() {
  // At most one alert is raised per call: each part clears alertsAllowed after showing its popup,
  // and the parts after it test that flag. The order is therefore the priority: buddy request,
  // transfer question, missing track.
  const SMultiplayerNetServices& net = multiplayerNet();
  char line[kTextSize];
  // A buddy request.
  SBuddyRequest request;
  // The request is fetched only when it can be shown at once, because the tests before it stop the
  // call.
  if (alertsAllowed && !popupMenu.visible && net.getBuddyRequest(request)) {
    // Kept for commands 16 and 17, which carry no id of their own.
    gBuddyRequestProfileId = request.profileId;
    popupMenu.clear();
    formatText(line, sizeof line, translateFormat("%s wants to be your buddy"), request.nick);
    popupMenu.setText(line);
    popupMenu.add("", kPopupSeparator);
    if (request.email[0]) {
      formatText(line, sizeof line, translateFormat("%s's email: %s"), request.nick, request.email);
      popupMenu.add(line, kPopupSeparator);
    }
    if (request.firstName[0] || request.lastName[0]) {
      formatText(line, sizeof line, translateFormat("%s's real name: %s %s"), request.nick, request.firstName, request.lastName);
      popupMenu.add(line, kPopupSeparator);
    }
    popupMenu.add("", kPopupSeparator);
    formatText(line, sizeof line, translateFormat("OK, give permission to be added to %s's buddy list"), request.nick);
    popupMenu.add(line, 16);
    formatText(line, sizeof line, translateFormat("No, I don't want to be on %s's buddy list"), request.nick);
    popupMenu.add(line, 17);
    showAlert();
    alertsAllowed = false;
  }

  // Track transfers.
  for (int i = 0; i < net.getTrackTransferCount();) {
    SMultiTransferInfo info;
    if (!net.getTrackTransferInfo(i, info)) {
      ++i;
      continue;
    }
    // State 2 waits for the player's answer. If another popup is open or an alert was already
    // raised, the transfer is passed over and asked about in a later frame.
    if (info.state == 2) {
      if (alertsAllowed && !popupMenu.visible) {
        popupMenu.clear();
        popupMenu.setText(info.text);
        formatText(line, sizeof line, info.sending() ? translateFormat("OK, send %s to %s") : translateFormat("OK, receive %s from %s"),
                   info.fileName, info.otherName);
        popupMenu.add(line, 22);
        popupMenu.add(info.sending() ? trEvent("No, do not send the file") : trEvent("No, do not receive the file"), 23);
        if (info.size > 0) {
          popupMenu.add("", kPopupSeparator);
          // The size is shown in thousands of bytes, so 1536 reads as 1.5k.
          formatText(line, sizeof line, translateFormat("(Size of %s is %.1fk)"), info.fileName, double(info.size) / 1000.0);
          popupMenu.add(line, kPopupSeparator);
        }
        gSelectedTransferId = info.id;
        showAlert();
        alertsAllowed = false;
      }
      ++i;
    } else if (info.state == 4 || (info.state >= 5 && info.state <= 7)) {
      // A finished transfer's text is posted only when there is one; a failed
      // transfer's always.
      if (info.state != 4 || info.text[0]) post(info.state == 4 ? kMessageGeneral : kMessageNetState, info.text);
      // The count before and after shows whether the ended transfer really went away. If it
      // stayed, the index moves on; otherwise this loop would post its text without end.
      const int before = net.getTrackTransferCount();
      net.cancelTrackTransfer(info.id);
      if (net.getTrackTransferCount() >= before) ++i;  // not removed: go on rather than loop
    } else {
      ++i;
    }
  }

  // A missing track.
  const bool client = gNetGame.role == 2 && gLanMode == 0 && gNetGame.myConnection >= 0 &&
                      gNetGame.myConnection < kMaxNetConnections &&
                      gNetGame.connections[gNetGame.myConnection].trackStatus == 1;
  if (!client) {
    // Forgetting the name when the condition ends lets the alert appear again if the same track is
    // missing later. Having the track, below, does the same.
    gMissingTrackName[0] = 0;
    return;
  }
  const char* serverTrack = gNetGame.getServerTrackName();
  if (gRace.findTrack(serverTrack) >= 0) {
    gMissingTrackName[0] = 0;
    return;
  }
  // gMissingTrackName holds the track already reported, so the player is told once per track and
  // not in each frame. A running transfer also holds the alert back, as it may be bringing the
  // file.
  if (!alertsAllowed || popupMenu.visible || currentScreen != kScreenGameRoom || net.getTrackTransferCount() > 0 ||
      sameTextNoCase(serverTrack, gMissingTrackName))
    return;
  copyText(gMissingTrackName, sizeof gMissingTrackName, serverTrack);
  popupMenu.clear();
  popupMenu.setText(trEvent("Missing track file"));
  formatText(line, sizeof line, translateFormat("You do not have the track file %s."), serverTrack);
  popupMenu.add(line, kPopupSeparator);
  for (const char* text : {"", "The host has selected this track as the current track.",
                           "Until you get a copy of the track file,", "the race cannot start.", "",
                           "What do you want to do?", ""})
    popupMenu.add(text[0] ? trEvent(text) : "", kPopupSeparator);
  // The search choice is offered only when chat servers are known. It comes back as command 47,
  // and leaving the game as command 5.
  if (gNetGame.chatServerCount > 0) popupMenu.add(trEvent("Search for the file on the Internet"), 47);
  popupMenu.add(trEvent("Leave the game"), 5);
  popupMenu.add(trEvent("Do nothing right now"), kPopupCancelled);
  showAlert();
  alertsAllowed = false;
}

// ---------------------------------------------------------------- the frame

void CMultiplayerUI::update() {
  // A pass handles the text entry, then the popup, then the screen's polling. Whatever changes the
  // screen starts a new pass with continue; a pass in which nothing happened ends the loop.
  for (int repeat = 0; repeat < kMaxFrameRepeats; ++repeat) {
    CContainer::update();
    if (textEntry.visible) {
      char entered[kEntryTextSize];
      const int result = textEntry.getResult(entered, sizeof entered);
      // -1 is a cancelled entry and 1 a confirmed one; with any other result the entry stays open
      // and the pass goes on to the popup and the polling.
      if (result == -1) {
        activeDialog = -1;
        textEntry.hide();
        textEntryKind = 0;
        // Cancelling the room password gives up the join. The flag is cleared as well, or the next
        // room join would never be polled.
        if (currentScreen == kScreenJoiningRoom) {
          chatRooms.roomPasswordAsked = 0;
          gotoScreen(kScreenChatRooms);
        } else {
          gotoScreen(currentScreen);
        }
        continue;
      }
      if (result == 1) {
        activeDialog = -1;
        textEntry.hide();
        // The kind is copied and cleared before the action runs; clearing it afterwards would wipe
        // the kind of an entry that the action opens.
        const int kind = textEntryKind;
        textEntryKind = 0;
        actOnTextEntry(kind, entered);
        gotoScreen(currentScreen);
        continue;
      }
    }
    if (popupMenu.visible) {
      // -1 means nothing is chosen yet. The key lock then runs down in seconds and stops at zero.
      if (popupMenu.result == -1) {
        popupKeyLock -= frameSeconds();
        if (popupKeyLock < 0.0f) popupKeyLock = 0.0f;
      } else {
        // The choice is copied and the popup reset first, because commands such as 11 or 58 show
        // the popup again and a later reset would undo that.
        const int command = popupMenu.result;
        activeDialog = -1;
        popupMenu.hide();
        popupMenu.result = -1;
        actOnCommand(command);
        gotoScreen(currentScreen);
        continue;
      }
    } else {
      popupKeyLock = 0.0f;
    }
    // Reached even while a popup is open without a choice, so a running request can still finish
    // and close it.
    if (pollScreen()) continue;
    break;
  }
  // Done after the loop, so that the tabs and the chat area match the screen on which the frame
  // ended.
  tabBar.refresh();
  layoutChatArea();
  // Alerts, ended transfers and the missing-track check wait for a frame
  // whose screen allows alerts.
  if (alertsAllowed && !popupMenu.visible) raiseAlerts();
}
