// The network game: the one object that owns this machine's role in a game,
// the game's state, the Internet link and the tables of connections, players
// and chat, with the module values around it: the game socket and its
// addresses, the network clock, the traffic counters and the Network settings.
// pollNetwork runs it once per frame.
#pragma once

#include <cstddef>
#include <cstdint>

#include "net/net_messages.h"
#include "net/net_records.h"
#include "net/packet.h"
#include "net/socket.h"

// The module the network game's fatal reports name (its packets, messages,
// lobby, connections, players, settings, race exchange and server search).
constexpr const char* kNetGameErrorFile = "core/netgame";

class CIniFile;
namespace plat {
struct PresenceProfileInfo;
struct PresenceBuddyStatus;
}
struct SServerSearchInfo;
struct STrackSearchResult;
struct STrackTransferInfo;

// Network settings (section "Network").
extern float networkReliability;   // percentage of small packets really sent
extern int enableLog;              // netLog lines go to "netlog.txt"
extern int showTestServers;        // the master list's test chat servers are used too
extern int lanPortNumber;          // UDP port of LAN games, 1024..65535
extern int inetPortRangeLo;        // ports tried by Internet hosts, 1024..65535
extern int inetPortRangeHi;
extern int allowedVehicleClasses;  // bit set of the vehicle classes a game allows
extern int allowLateJoin;          // players may join a running game

constexpr int kLanGame = 1;  // gGameKind of a LAN game
extern int gGameKind;        // 1 LAN, another value Internet; 0 without a game

// The game socket and its addresses.
extern Socket gUdpSocket;
extern IpAddrPort gLocalAddr;      // this machine's LAN address and the bound port
extern IpAddrPort gPublicAddr;     // this machine as a chat server saw it; port 0 unknown
extern IpAddrPort gBroadcastDest;  // gBroadcastAddr with lanPortNumber (or gBroadcastPort)
// The port LAN broadcasts go to; 0 (the default) is lanPortNumber. Tools
// that run two installs on one machine set the other install's port.
extern uint16_t gBroadcastPort;

extern SNetPacket gRxPacket;  // the one received datagram

// Traffic counters.
enum : int {
  kStatBytesSent,
  kStatPacketsSent,
  kStatBytesReceived,
  kStatPacketsReceived,
  kStatOverlayA,  // two counters of the statistics overlay
  kStatOverlayB,
  kNetStatCount
};
extern int32_t gNetStats[kNetStatCount];
void resetNetStats();

constexpr int kNetTextSize = 256;
extern char gDisconnectText[kNetTextSize];  // why the Internet link was lost, "" when nothing waits
extern char gKickText[kNetTextSize];        // why the server dropped this client, "" when nothing waits

// ---------------------------------------------------------------- network clock

// The network clock counts 1/65536 s (the system clock divided by 18). It
// moves at most 2 s per reading and never backwards, and wraps at 2^32
// without harm: compare times only through the differences below.
constexpr int32_t kNetClockSecond = 65536;
extern int32_t gNetClock;
extern int32_t gNetClockLastTicks;  // the system clock reading counted so far
void resetNetClock();               // 120 s
int32_t updateNetClock();           // the units added
// Seconds from `from` to `to`: 0 when `to` is earlier, at most 600.
float netClockDiff(int32_t from, int32_t to);
// Seconds from `from` to `to`, -600..600.
float netClockSignedDiff(int32_t from, int32_t to);
// The network clock `seconds` ago.
int32_t netClockAgo(float seconds);

// ---------------------------------------------------------------- what the protocol fills in

// Work of the modules built over this one (the protocol's handlers, chat,
// presence, server search, track transfers, the race exchange). A null
// entry does nothing, or answers as noted.
struct SNetGameHooks {
  // pollNetwork, in frame order.
  void (*checkConnections)(CNetGame& game) = nullptr;
  void (*handlePacket)(CNetGame& game, const IpAddrPort& from, SNetPacket& packet, bool fromWire,
                       int32_t time) = nullptr;
  void (*resendChatOut)(CNetGame& game) = nullptr;
  void (*pollIrc)(CNetGame& game) = nullptr;
  void (*pollGameSpy)(CNetGame& game) = nullptr;
  void (*updateTrackTransfers)() = nullptr;
  void (*pingChatUsers)(CNetGame& game) = nullptr;
  // The game's life.
  void (*clearChat)(CNetGame& game) = nullptr;     // start-up: the chat history and outgoing chat
  void (*leftGame)(CNetGame& game) = nullptr;      // a game was left: the rest of the idle state
  void (*goingOffline)(CNetGame& game) = nullptr;  // chat, presence, searches and transfers stop
  void (*cancelTrackTransfers)() = nullptr;        // the game socket closes

  // ---- asked by the game protocol's own handlers and operations
  // The messages the protocol leaves to other modules (the race exchange,
  // the server search, chat-server replies, transfers): every type but
  // 1..13, 16..18, 34, 37..45 and 47..51. `connection` is the sender's
  // connection or -1.
  void (*otherPacket)(CNetGame& game, const IpAddrPort& from, SNetPacket& packet, bool fromWire, int32_t time,
                      int connection) = nullptr;
  // Type 18 from a connection; nothing sends it.
  void (*reservedNotice)(CNetGame& game, int connection) = nullptr;
  // A ping reply from any sender: the chat room's users and the server
  // search's entries take the round trip (seconds) and the time.
  void (*pingReplied)(CNetGame& game, const IpAddrPort& from, float ping, int32_t time) = nullptr;
  // The chat status changed (a game, its settings or its host nick): the
  // chat client refreshes and broadcasts it. `force` announces it at once,
  // however recently the last status went out (an accepted join, a race
  // start); otherwise a status less than a second old waits.
  void (*chatStatusChanged)(CNetGame& game, bool force) = nullptr;
  // The host nick of the chat status ("" none); with `knock`, the chat
  // client tells that host to expect this machine.
  void (*setChatHostNick)(CNetGame& game, const char* nick, bool knock) = nullptr;
  // The presence location is published again.
  void (*publishPresence)(CNetGame& game) = nullptr;
  // A game chat line of that many characters was sent (the flood limit).
  void (*recordChatLine)(int length) = nullptr;
  // The chat client's error text, when it has one.
  bool (*chatError)(CNetGame& game, char* message, size_t size) = nullptr;
  // The server's information to an address (type 20), with the echo value.
  void (*sendServerInfo)(CNetGame& game, const IpAddrPort& to, int32_t echo) = nullptr;
  void (*stopServerSearch)(CNetGame& game) = nullptr;
  // The race exchange's per-race values start over (a game was left, or the
  // machines meet before a race).
  void (*resetRaceTimers)(CNetGame& game) = nullptr;
  // A meeting point began: the vehicle states are due at once.
  void (*syncStarted)(CNetGame& game) = nullptr;
  // A vehicle this machine drives passed a checkpoint in a network game.
  void (*checkpointReached)(CNetGame& game, int vehicle) = nullptr;
  // A track transfer is running.
  bool (*trackTransferRunning)() = nullptr;
  // The master-server list: its download stops; its status text.
  void (*stopMasterDownload)() = nullptr;
  void (*masterStatusText)(char* text, size_t size) = nullptr;
  // A track transfer request (type 46) from the sender.
  void (*receiveTrackTransferRequest)(CNetGame& game, const SNetPacket& packet, const IpAddrPort& from) = nullptr;
};
void setNetGameHooks(const SNetGameHooks& hooks);
const SNetGameHooks& netGameHooks();

// ---------------------------------------------------------------- the game object

// One entry of the kick menu: 0 a local player of this machine (index: its
// local number), 1 a remote connection (its index), 2 a player of the server
// (its index; the bots).
struct SNetKickEntry {
  int32_t type = 0;
  int32_t index = 0;
};

// The longest game password the network game keeps (and its entries take).
constexpr int kGamePasswordChars = 11;

class CNetGame {
 public:
  CNetGame() = default;

  void init();      // start-up: sockets, lookups, clock, an idle game
  void shutdown();  // shutdown: offline, lookups ended, sockets ended

  // The Network keys of the ini's current section; port keys outside
  // 1024..65535 keep the old value.
  void readSettings(CIniFile& ini);
  void writeSettings(CIniFile& ini);

  // Opens and binds the game socket (six tries); on failure `message` holds
  // the reason and the socket is closed.
  bool createUdp(char* message, size_t size);
  // Brings the network up for hosting or a LAN search: the socket, then
  // linkState 2; on failure the game goes offline and `message` says why.
  bool startLink(char* message, size_t size);
  // Sends to a connection, or with -1 to every connection but this
  // machine's own and the dropped ones.
  void send(int connection, const SNetPacket& packet);
  // Stops every network activity and closes the socket.
  void goOffline();
  // Every chat server's ping state starts over.
  void resetChatServerPings();
  // "Connecting to Internet...", "Contacting the master server..." (with the
  // list's own status as detail) or "Connecting...", by connectStep.
  void getConnectStatusText(char* status, size_t statusSize, char* detail, size_t detailSize);

  // ---------------------------------------------------------------- the Internet link (net_master.cpp)
  // Going online: the message list cleared, any game left without notice,
  // linkState 1 and the connection steps from the start.
  void startConnect(char* message, size_t size);
  // Each frame while going online: 0 still working, 1 failed (the reason in
  // `message`), 5 connected (with or without the master-server list).
  int updateConnect(char* message, size_t size);

  // ---------------------------------------------------------------- the server search (net_search.cpp)
  // Opens a search of the kind (1 LAN: the network is brought up); false
  // with the reason in `message`. The first request goes at the next update.
  bool openServerSearch(int kind, char* message, size_t size);
  // Starts the broadcasts over and updates at once; fatal without a search.
  void refreshServerSearch();
  // Each frame of the search screen: the poll, the broadcasts (at once, 4.5 s
  // later, then every 5 s), direct requests and pings to silent servers,
  // and the removal of servers silent for 20 s.
  void updateServerSearch();
  void closeServerSearch();
  int getServerSearchKind() const;  // 0 closed, 1 LAN
  int getServerSearchCount() const;
  // Info, address and ping of an entry; an index outside the list is fatal.
  void getServerSearchInfo(int index, SServerSearchInfo& out) const;
  // The server information (type 20) to an address, with the echo value.
  void sendServerInfo(const IpAddrPort& to, int32_t echo);

  // ---------------------------------------------------------------- hosting, joining, the lobby
  // Hosts a game of the kind (1 LAN); false with the reason in `message`.
  bool host(int kind, char* message, size_t size);
  // Starts joining the server (port 0: lanPortNumber); a host nick is given
  // for an Internet game. False with the reason in `message`.
  bool beginJoinGame(const IpAddrPort& server, char* message, size_t size, const char* hostNick);
  // Each frame while joining: 0 waiting, 1 accepted (in the lobby), 2 the
  // link was lost, 3..7 the server's refusal.
  int updateJoinGame(char* message, size_t size);
  // Into the lobby after hosting, an accepted join and each race.
  void enterLobby();
  // Each lobby frame: 0 a kick text, 1 a chat error, 2 the link is lost
  // (each with its text in `message`), 4 stay, 5 start the race.
  int updateLobby(char* message, size_t size);
  bool isReadyBlocked(int local);
  bool isPlayerReady(int local);
  void setPlayerReady(int local, bool ready);
  // A lobby setting, the local players, their trucks or the track changed.
  void localSettingsChanged();
  // Leaves the game; with notice the other machines are told and waited
  // for (at most 10 s). Every field goes back to its idle value.
  void leaveGame(bool notify);
  bool canAddBot();
  bool canAddHuman();
  // Removes the last computer player; false when there is none.
  bool kickLastBot();

  // ---------------------------------------------------------------- connections and players
  int findConnection(const IpAddrPort& address) const;
  int findPlayer(int connection, int localIndex) const;
  int addConnection(const IpAddrPort& address, int platform, int maxPlayers, int32_t partsChecksum);
  void removeConnection(int index);
  // The server drops a client: with a reason of 0 or more it is told (and
  // told again from the disconnect retry list); the message format gets the
  // connection's name and goes to every player.
  void disconnectClientConnection(int index, int reason, const char* messageFormat);
  // The names of the connection's human players joined by " & ".
  void getConnectionName(int index, char* out, size_t size) const;
  void updatePing(int index, float interval);
  void updatePings(float interval);
  int addPlayer(const SNetPlayerState& state);
  void removePlayer(int index);
  void addBot(const char* name);
  bool hasFreeSlot() const;
  int getEffectiveMaxPlayers() const;
  int getConnectionsMaxPlayers() const;
  int getMaxPlayers() const;
  void setMaxPlayers(int players);
  // Without a game: this machine's own connection and its local players.
  void buildLocalPlayerList();
  bool isVehicleMine(int player) const;
  // The kick menu.
  int getPlayerList(SNetKickEntry* entries, int capacity) const;
  void getKickName(const SNetKickEntry& entry, char* out, size_t size) const;
  void kick(const SNetKickEntry& entry);
  void kickPlayer(int connection);
  void removeFromGame(int player);
  void disconnectPlayer(int player, const char* messageFormat);
  // The per-frame test of the connections (time-outs, notices, lost server).
  void checkConnections();

  // ---------------------------------------------------------------- lobby settings
  void gameSettingsChanged();
  void sendGameSettingsPacket(int connection);
  // During a race: the settings again to every connection that has not
  // acknowledged them.
  void resendRaceSettings();
  bool applyNewGameSettings(const SNetGameSettings& settings, bool showChanges);
  bool applyLateGameSettings(const SNetLateSettings& settings);
  void sendMyStateChanged();
  bool isLateJoiner() const;
  void localPlayerJoin(int profile);
  void localPlayerQuit(int local);
  void setVehicleCollisions(int value);
  int getAllowedVehicleClasses() const;
  void setAllowedVehicleClasses(int bits);
  int getAllowLateJoin() const;
  void setAllowLateJoin(int value);
  const char* getServerTrackName() const;
  void setGamePassword(const char* text);
  const char* getGamePassword() const;
  // Sender -1 this machine, another negative value none, else that
  // player; connection -1 every connection.
  void addChatOut(int sender, const char* text, int connection, int messageType);
  void resendChatOut();

  // ---------------------------------------------------------------- the chat client (net_irc.cpp)
  // Starts the connection to that chat server (the first line, "USRIP", is queued).
  void connectChatServer(int server);
  // Each frame while registering: 0 under way, 1 registered, -1 failed
  // (`message` says why; the connection is closed).
  int updateChatConnect(char* message, size_t size);
  // Leaves the room, says "QUIT", flushes, closes and resets.
  void disconnectChat();
  bool isChatConnected() const;
  int isIrcOperator() const;
  int getMotdLineCount() const;
  const char* getMotdLine(int index) const;  // null outside the kept lines
  void ircOperLogin(const char* name, const char* password);
  void sendRawIrc(const char* line);

  // ---------------------------------------------------------------- chat rooms and users (net_chat_rooms.cpp)
  void requestRoomList();
  int isRoomListPending() const;
  // False while the room's PART still waits in a leave slot.
  bool canJoinChatRoom(const char* name) const;
  void joinChatRoom(const char* name, const char* key);
  void createChatRoom(const char* name, const char* topic);
  // Each frame while joining: 0 waiting, 1 joined, 2 the connection was
  // lost, 3 full, 4 key missing or wrong, 5 banned, 6 refused.
  int updateChatRoomJoin(char* message, size_t size);
  void leaveChatRoom();
  const char* getChatRoomName() const;
  const char* getChatRoomTopic() const;
  void setChatRoomTopic(const char* topic);
  void setChatRoomKey(const char* key);
  void requestWho();
  int getWhoState() const;
  int getMyChatClientIndex() const;
  int findChatClient(const char* nick) const;
  void setChatOperator(int index, bool on);
  void kickChatUser(int index, int banMinutes);
  void sendRoomMessage(const char* text);
  void sendPrivateMessage(const char* text, const char* nick, const char* name);
  void buildStatusString(char* out, size_t size);
  // Adds or updates one user from a prefix (or nick) and its status: 0 not
  // listed (or dropped), 1 updated, 2 added.
  int parseStatusString(const char* prefix, const char* status, const char* modeFlags, int* indexOut,
                        bool announce);
  void broadcastChatStatus(bool force);
  // Each frame of the chat-server screen: one ping at most; false when the
  // Internet link was lost (`message` says why).
  bool updateChatServerPings(char* message, size_t size);

  // ---------------------------------------------------------------- the presence service (net_presence.cpp)
  // The three sign-in flows: a start, then an update each frame until it
  // gives 1 (done) or -1 (failed, the reason in `message`, logged off); 0
  // while waiting. Each first resolves the service's host name.
  bool startGameSpyNewUser(char* message, size_t size);
  int updateGameSpyNewUser(char* message, size_t size);
  bool startGameSpyNickSearch(char* message, size_t size);
  int updateGameSpyNickSearch(char* message, size_t size);
  int getGameSpyNickCount() const;
  const char* getGameSpyNick(int index) const;  // "" outside the list
  // Logs in with a nick the search found (the local profile takes its name);
  // a connection that is logged in is kept.
  bool startGameSpyLogin(int nickIndex, char* message, size_t size);
  int updateGameSpyLogin(char* message, size_t size);
  bool isGameSpyLoggedIn() const;
  int32_t getGameSpyProfileId() const;  // 0 when not logged in
  bool gameSpyDisconnect(char* message, size_t size);
  // Ends the connection and forgets every presence table.
  void gameSpyLogoff();
  // Publishes the status and location when they changed.
  void updatePresence();
  // The kit's process step each frame; a log-off the kit asked for.
  void pollGameSpy();
  // Asks for a profile; the answer arrives through the kit's process step.
  bool requestProfileInfo(int32_t profileId, char* message, size_t size);
  bool requestMyProfileInfo(char* message, size_t size);
  // 1 the own profile arrived (copied to `out`), 0 waiting, -1 failed.
  int pollMyProfileInfo(plat::PresenceProfileInfo& out, char* message, size_t size);
  // Sends the items of `info` that changed; with `sendPassword` the stored
  // presence password too.
  bool updateMyProfile(const plat::PresenceProfileInfo& info, bool sendPassword, char* message, size_t size);
  bool sendBuddyRequest(int32_t profileId, char* message, size_t size);
  bool deleteBuddy(int32_t profileId, char* message, size_t size);
  void answerBuddyRequest(int32_t profileId, bool accept);
  // The first pending request whose profile arrived; false when none is ready.
  bool getPendingBuddyRequest(plat::PresenceProfileInfo& info, int32_t* profileId, char* reason, size_t reasonSize);
  int getBuddyCount() const;
  // A buddy's profile and status; its profile id, or 0 on failure.
  int32_t getBuddyInfo(int index, plat::PresenceProfileInfo& info, plat::PresenceBuddyStatus& status);
  bool isBuddy(int32_t profileId) const;
  bool sendBuddyMessage(int32_t profileId, const char* text, char* message, size_t size);

  // ---------------------------------------------------------------- chat safety (net_chat_safety.cpp)
  bool isNickIgnored(const char* nick);
  void setNickIgnored(const char* nick, bool on);
  bool isChatFlooding();

  // ---------------------------------------------------------------- teams and the grid (net_teams.cpp)
  int getTeamMode() const;
  // Server: teams on (dealt at random) or off.
  void setTeamMode(int on);
  // Server in the lobby with teams on: every player gets a random team.
  void pickRandomTeams();
  // Client: a local player's team choice (not while the server decides).
  void setMyTeam(int local, int team);
  // Server with teams on: the server decides the teams.
  void setServerControlledTeams(int on);
  // Server: a player's team (another machine's only while the server decides).
  void setPlayerTeam(int player, int team);
  // The grid rule: 0 finish position, 1 inverted, 2 random.
  void setGridOrder(int rule);

  // ---------------------------------------------------------------- the race's calls
  // In a network game, sends the start packet (type 14) to every player;
  // nothing otherwise.
  void sendGoPacket();
  bool isActive() const { return role != 0; }  // a network game runs
  // Whether vehicles collide in a network game (1 at start).
  int getVehicleCollisions() const { return vehicleCollisions; }
  // A vehicle crossed a checkpoint: in a network game, when this machine
  // drives it, the race exchange reports it (the server raises its progress,
  // a client tells the server); nothing otherwise.
  void checkpointReached(int vehicleIndex);
  // Meeting point `code` (1..5) of a race: 1 and 2 before the level loads
  // (2 runs the garage exchange), 3 after loading, 4 and 5 at the end of the
  // first frame. False when the race cannot go on: `message` says why, or is
  // empty when the player gave up waiting and the game was left
  // (net_garage.cpp).
  bool syncPlayers(int code, char* message, int size);
  // The network work of one race frame (game_net/race_exchange.cpp): true
  // without a game; false when the race must end, `message` saying why.
  bool updateRace(char* message, int size);
  // Keeps a network game alive while a level loads; each loading step calls it.
  void pollWhileLoading();
  // The connections the host may kick: every connection but this machine's
  // own and the dropped ones, in table order, at most max; their count.
  int kickableConnections(int* out, int max) const;

  // ---------------------------------------------------------------- the web track search (track_query.cpp)
  // Empties every search field but the sort order.
  void clearTrackQuery();
  // Starts the query for `count` results from the `first`.
  void startTrackQuery(int first, int count);
  // Each frame while the query runs: the download's state (1..4 running, 5
  // done, -1 an invalid answer or a service error, 0 or below a failed
  // request) and its status text. Once done, `results` (room for *count)
  // holds the records read, *count their number and *first and *second the
  // answer's paging numbers.
  int pollTrackQuery(char* status, size_t statusSize, STrackSearchResult* results, int* first, int* second,
                     int* count);
  void closeTrackQuery();

  // ---------------------------------------------------------------- track transfers (track_transfer.cpp)
  // The table of transfers: made at start-up (init), freed at shutdown.
  void initTrackTransfers();
  void freeTrackTransfers();
  // A client asks its server for the current track; false with the reason.
  bool requestServerTrack(char* message, size_t size);
  // Downloads a track from a web address into "customtracks"; false with the reason.
  bool downloadTrackFromUrl(const char* address, char* message, size_t size);
  // Offers the current custom track to a peer (sending is not available).
  bool offerCurrentTrack(const IpAddrPort& peer, const char* peerName, char* message, size_t size);
  int getTrackTransferCount() const;
  // The front end's copy of the index-th transfer of the active list.
  bool getTrackTransferInfo(int index, STrackTransferInfo& out) const;
  // Index in the transfer table, -1 when none.
  int findTrackTransfer(int32_t id) const;
  int findTrackTransferByAddress(const IpAddrPort& peer) const;

  int32_t role = 0;              // 0 none, 1 server, 2 client
  int32_t linkState = 0;         // 0 offline, 1 connecting, 2 network up
  int32_t chatState = 0;         // 0 no chat connection .. 4 in a room
  int32_t state = 0;             // 0 no game, 1 joining, 3 lobby, 4 synchronising, 5 racing, 6 scores, 7 results
  int32_t connectStep = 0;       // bringing the Internet link up: 0 starting, 4 up, 5 master list
  int32_t serverConnection = -1; // the server's entry in connections, -1 none
  int32_t myConnection = -1;     // this machine's entry in connections, -1 none
  int32_t commandLineMode = 0;   // 1 while a server started from the command line is pending
  int32_t connectionCount = 0;
  SNetConnection connections[kMaxNetConnections];
  int32_t playerCount = 0;
  SNetPlayer players[kMaxNetPlayers];
  int32_t garageSyncCount = 0;   // players whose garage the server hands out at sync point 2
  int32_t chatServerCount = 0;
  SNetChatServer chatServers[kMaxChatServers];
  int32_t chatClientCount = 0;
  SNetChatClient chatClients[kMaxChatClients] = {};
  int32_t chatRoomCount = 0;           // the room list
  SNetChatRoom chatRooms[kMaxChatRooms] = {};
  int32_t postEnterLeaveMessages = 1;  // chat shows players entering and leaving
  int32_t chatClientListFormat = 0;    // 0 by game, 1 games first, 2 users first
  int32_t gridOrder = 2;               // the starting-grid rule

  int goPacketPending = 0;     // a start packet waits for the protocol to send it
  int vehicleCollisions = 1;   // the vehicle-collision setting of the game
  int checkpointPending = -1;  // the vehicle whose checkpoint waits to be sent, -1 for none
  int loadingPolls = 0;        // loading steps that kept the game alive
  int startMode = 0;           // from the command line: 0 none, 1 host, 2 join
  IpAddr serverAddress;        // the server to join
  uint16_t serverPort = 0;     // its port, 0 when none was given
  bool initialised = false;
};

extern CNetGame gNetGame;  // the network game

// Closes the game socket ("killUDP {" and "} killUDP" on the debug output)
// and cancels the track transfers.
void killUDP();
// Discards every datagram waiting on the socket.
void drainUdp(CNetGame& game);
// The per-frame poll: clock, connections, every waiting datagram, chat,
// presence, transfers, chat pings, the chunk queue.
void pollNetwork(CNetGame& game);

// "Red" or "Blue" (translated).
const char* teamName(int team);
// "Finish position", "Inverted finish position", "Random", "???".
const char* gridOrderName(int rule);
// Each player's grid slot by the grid rule; a result that is not a
// permutation is fatal ("Bad grid order.").
void computeGridOrder(CNetGame& game);

// gPublicAddr once a chat server told it, else gLocalAddr.
IpAddrPort getMyAddress();
// True while the link is up; otherwise goes offline and hands the reason
// ("Disconnected from Internet" when none was recorded) to `message` once.
bool checkInternetConnection(CNetGame& game, char* message, size_t size);
// True when a loss of the link was recorded and is reported now.
bool isLinkLost(CNetGame& game, char* message, size_t size);
// True with the reason when the server dropped this client.
bool takeKickText(CNetGame& game, char* message, size_t size);

// The CRC-32 of "parts\parts.txt" (never 0), read again at most once a
// minute; 0 when it cannot be read.
int32_t getPartsChecksum();
// An identifier of this machine: the file-system id of the program's
// folder, scrambled by a fixed value; 0 when none can be read.
int32_t getMachineId();

// Platform codes of the peers: 1 Intel (this program), 2 Mac, 3 Dreamcast,
// 4 PX2, 5 XBox, anything else unknown.
constexpr int kThisPlatform = 1;
const char* platformName(int code);
const char* platformCode(int code);
const char* platformDisplayName(int code);
int parsePlatformCode(const char* text);

// printf-style trace lines to "netlog.txt" while enableLog is set (the first
// line of a run starts the file again); 0 when nothing was written.
int netLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
