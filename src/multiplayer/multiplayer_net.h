// What the multiplayer front end asks of the network game beyond the game
// protocol (net/net_game.h): the chat client (servers, rooms, users, the
// flood limit), the presence service (accounts, buddies), the track
// transfers and the web track search. Those modules register their answers
// here (setMultiplayerNetServices); until they do, every answer is that of
// a machine without chat, presence or transfers: nothing connected, nothing
// pending, requests refused with a text.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/presence_kit.h"

struct IpAddrPort;

// One track transfer as the front end shows it.
struct SMultiTransferInfo {
  int32_t id = 0;
  // 1 requesting, 2 waiting for this player's consent, 3 transferring,
  // 4 finished, 5 and 6 canceled, others failed
  int32_t state = 0;
  int32_t direction = 0;      // 1 this player sends; 2 or 3 this player receives
  int32_t size = 0;           // bytes, 0 or less unknown
  int32_t done = 0;           // bytes moved
  float elapsed = -1.0f;      // seconds, negative unknown
  float secondsLeft = -1.0f;  // seconds, negative unknown
  char fileName[64] = {};
  char otherName[32] = {};
  char text[512] = {};  // the transfer's description: what it does and how it stands
  bool sending() const { return direction == 1; }  // this player sends
};

// A pending buddy request.
struct SBuddyRequest {
  char nick[32] = {};
  char email[64] = {};
  char firstName[32] = {};
  char lastName[32] = {};
  int32_t profileId = 0;
};

// The answer of a presence service that is not there.
inline bool refusePresence(char* message, size_t size) {
  static const char kText[] = "Not logged in to GameSpy";
  if (size) {
    size_t i = 0;
    for (; i + 1 < size && kText[i]; ++i) message[i] = kText[i];
    message[i] = 0;
  }
  return false;
}

struct SMultiplayerNetServices {
  // ---- chat client
  bool (*isChatConnected)() = [] { return false; };
  // The current room's name, "" for none.
  const char* (*getChatRoomName)() = [] { return ""; };
  const char* (*getChatRoomTopic)() = [] { return ""; };
  bool (*isChatFlooding)() = [] { return false; };
  void (*sendRoomMessage)(const char* text) = [](const char*) {};
  void (*sendPrivateMessage)(const char* nick, const char* name, const char* text) = [](const char*, const char*,
                                                                                        const char*) {};
  bool (*isIrcOperator)() = [] { return false; };
  void (*ircOperLogin)(const char* name, const char* password) = [](const char*, const char*) {};
  void (*sendRawIrc)(const char* line) = [](const char*) {};
  // The local user's entry in the room's user table, -1 when not in a room.
  int (*getMyChatClientIndex)() = [] { return -1; };
  // A room user by nick, -1 when absent.
  int (*findChatClient)(const char* nick) = [](const char*) { return -1; };
  void (*setChatOperator)(int client, bool on) = [](int, bool) {};
  void (*kickChatUser)(int client, int banMinutes) = [](int, int) {};
  void (*setNickIgnored)(const char* nick, bool ignored) = [](const char*, bool) {};
  void (*setChatRoomTopic)(const char* topic) = [](const char*) {};
  void (*setChatRoomKey)(const char* key) = [](const char*) {};
  void (*joinChatRoom)(const char* room, const char* key) = [](const char*, const char*) {};
  // 0 waiting, 1 joined, 2 failed (back to the servers), 4 a key is needed, other: failed.
  int (*updateChatRoomJoin)(char* message, size_t size) = [](char* m, size_t n) {
    if (n) m[0] = 0;
    return 3;
  };
  void (*leaveChatRoom)() = [] {};
  void (*disconnectChat)() = [] {};
  int (*isRoomListPending)() = [] { return 0; };
  void (*requestRoomList)() = [] {};
  // 0 waiting, below 0 failed, above 0 logged in (text in `message`).
  int (*updateChatConnect)(char* message, size_t size) = [](char* m, size_t n) {
    if (n) m[0] = 0;
    return -1;
  };
  void (*connectChatServer)(int server) = [](int) {};
  // false with a text when the pings failed.
  bool (*updateChatServerPings)(char* message, size_t size) = [](char* m, size_t n) {
    if (n) m[0] = 0;
    return true;
  };

  // ---- presence service
  bool (*isGameSpyLoggedIn)() = [] { return false; };
  void (*gameSpyLogoff)() = [] {};
  int (*updateGameSpyNewUser)(char* message, size_t size) = [](char* m, size_t n) {
    if (n) m[0] = 0;
    return -1;
  };
  int (*updateGameSpyNickSearch)(char* message, size_t size) = [](char* m, size_t n) {
    if (n) m[0] = 0;
    return -1;
  };
  int (*updateGameSpyLogin)(char* message, size_t size) = [](char* m, size_t n) {
    if (n) m[0] = 0;
    return -1;
  };
  // The three sign-in flows' starts: false with a text, true when under way.
  bool (*startGameSpyNewUser)(char* message, size_t size) = [](char* m, size_t n) { return refusePresence(m, n); };
  bool (*startGameSpyNickSearch)(char* message, size_t size) = [](char* m, size_t n) {
    return refusePresence(m, n);
  };
  // Logs in with nick `index` of the search.
  bool (*startGameSpyLogin)(int index, char* message, size_t size) = [](int, char* m, size_t n) {
    return refusePresence(m, n);
  };
  int (*getGameSpyNickCount)() = [] { return 0; };
  const char* (*getGameSpyNick)(int index) = [](int) { return ""; };
  // The own profile: asked for, then polled (1 arrived and copied, 0 waiting,
  // -1 failed with a text), and changed (with the stored presence password
  // when `passwordChanged`).
  bool (*requestMyGameSpyProfile)(char* message, size_t size) = [](char* m, size_t n) {
    return refusePresence(m, n);
  };
  int (*pollMyGameSpyProfile)(plat::PresenceProfileInfo& profile, char* message, size_t size) =
      [](plat::PresenceProfileInfo&, char* m, size_t n) {
        refusePresence(m, n);
        return -1;
      };
  bool (*setMyGameSpyProfile)(const plat::PresenceProfileInfo& profile, bool passwordChanged, char* message,
                              size_t size) = [](const plat::PresenceProfileInfo&, bool, char* m, size_t n) {
    return refusePresence(m, n);
  };
  int (*getGameSpyBuddyCount)() = [] { return 0; };
  // A buddy's profile and status; its profile id, 0 when it cannot be read.
  int32_t (*getGameSpyBuddyInfo)(int index, plat::PresenceProfileInfo& profile, plat::PresenceBuddyStatus& status) =
      [](int, plat::PresenceProfileInfo&, plat::PresenceBuddyStatus&) { return int32_t(0); };
  bool (*getBuddyRequest)(SBuddyRequest& request) = [](SBuddyRequest&) { return false; };
  void (*answerBuddyRequest)(int profileId, bool yes) = [](int, bool) {};
  bool (*requestProfileInfo)(int profileId, char* message, size_t size) = [](int, char*, size_t) { return false; };
  bool (*sendBuddyRequest)(int profileId, char* message, size_t size) = [](int, char*, size_t) { return false; };
  bool (*removeBuddy)(int profileId, char* message, size_t size) = [](int, char*, size_t) { return false; };
  bool (*sendBuddyMessage)(int profileId, const char* text, char* message, size_t size) =
      [](int, const char*, char*, size_t) { return false; };
  bool (*deleteGameSpyProfile)(char* message, size_t size) = [](char*, size_t) { return false; };

  // ---- the game
  // Computer players leave to make room for humans waiting to join.
  void (*kickBotsForRoom)() = [] {};

  // ---- track transfers and the web track search
  void (*initTrackTransfers)() = [] {};
  void (*freeTrackTransfers)() = [] {};
  int (*getTrackTransferCount)() = [] { return 0; };
  bool (*getTrackTransferInfo)(int index, SMultiTransferInfo& info) = [](int, SMultiTransferInfo&) { return false; };
  bool (*acceptTrackTransfer)(int id, char* message, size_t size) = [](int, char*, size_t) { return false; };
  void (*cancelTrackTransfer)(int id) = [](int) {};
  // The fraction done of the transfer with a peer, -1 when there is none.
  float (*peerTransferFraction)(const IpAddrPort& peer) = [](const IpAddrPort&) { return -1.0f; };
  bool (*downloadTrackFromUrl)(const char* url, char* message, size_t size) = [](const char*, char*, size_t) {
    return false;
  };
  void (*clearTrackQuery)() = [] {};
  void (*addTrackQueryFilename)(const char* name) = [](const char*) {};

};

void setMultiplayerNetServices(const SMultiplayerNetServices& services);
// Fills the track-transfer and track-search entries with the network game's
// transfer table and catalogue query.
void addTransferServices(SMultiplayerNetServices& services);
// The current services with the transfer entries of the network game; the
// program's start-up runs it.
void registerTransferServices();
// Fills the chat entries with the network game's IRC client.
void addChatClientServices(SMultiplayerNetServices& services);
// The current services with the chat entries of the IRC client; the
// program's start-up runs it.
void registerChatClientServices();
// Fills the presence entries with the network game's presence glue.
void addPresenceServices(SMultiplayerNetServices& services);
// The current services with the presence entries of the glue; the
// program's start-up runs it.
void registerPresenceServices();
const SMultiplayerNetServices& multiplayerNet();
