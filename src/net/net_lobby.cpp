// Hosting a game, joining one, the lobby's frame and its ready flags, and
// leaving a game with or without telling the others; the records that
// describe the game and a player to the other machines and the checks that
// decide whether a player may be ready.
#include <strings.h>

#include <cstring>

#include "foundation/config/message_table.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "net/net_garage.h"
#include "net/net_protocol.h"
#include "net/net_services.h"

// Carries a network game from host or beginJoinGame, through the lobby, to leaveGame, which brings
// the tables back to the offline state that both starts rely on. A joining client calls
// updateJoinGame until gJoinResult leaves 0; in the lobby updateLobby runs once per frame, polls
// the network first and then acts on what arrived. The server repeats its settings until each
// connection has acknowledged the current gSettingsSerial, while a client repeats its own state as
// long as gStateUnconfirmed is set. The record builders below turn the tables and the local
// choices into the blocks that these exchanges send.
int32_t gJoinResult = 0;
int32_t gSyncRequestAcked = 0;

namespace {

// Seconds between repeats of the join request. Each send stretches the wait by 1.3: 0.25, 0.325,
// 0.42 and so on, reaching the cap of 4 at the eleventh step.
constexpr float kJoinFirstInterval = 0.25f;
constexpr float kJoinGrowth = 1.3f;
constexpr float kJoinMaxInterval = 4.0f;
constexpr float kStateFirstInterval = 0.3f;
constexpr float kStateGrowth = 1.3f;
constexpr float kStateMaxInterval = 4.0f;
constexpr float kLeaveFirstInterval = 0.25f;
constexpr float kLeaveGrowth = 1.3f;
constexpr float kLeaveMaxInterval = 4.0f;
// Seconds. The resend wait for settings is twice the measured ping, held between the minimum and
// maximum below.
constexpr float kLobbyPingInterval = 2.0f;
constexpr float kLobbyResendPerPing = 2.0f;
constexpr float kLobbyResendMin = 0.2f;
constexpr float kLobbyResendMax = 5.0f;
constexpr int kBotTruckClassBit = 4;  // what a bot must drive when career trucks are allowed

int32_t gJoinLastRequest = 0;
float gJoinInterval = kJoinFirstInterval;
// Current wait between repeats of this client's state; localSettingsChanged puts it back to the
// first interval so that a new change goes out quickly again.
float gStateInterval = kStateFirstInterval;


float grow(float interval, float factor, float cap) {
  const float next = interval * factor;
  return next > cap ? cap : next;
}

}  // namespace

// Part of leaveGame's cleanup. The serial starts again from 0 here, so acknowledgements counted in
// one game mean nothing in the next.
void resetProtocolState() {
  gSyncRequestAcked = 0;
  gSettingsSerial = 0;
  gTeamMode = 0;
  gServerTeams = 0;
  gKickNoticeCount = 0;
  gStateUnconfirmed = 0;
}

// ---------------------------------------------------------------- the link

bool CNetGame::startLink(char* message, size_t size) {
  if (message && size) message[0] = 0;
  if (!createUdp(message, size)) {
    // The reason outlives going offline.
    char reason[kNetTextSize];
    copyText(reason, sizeof reason, message ? message : "");
    goOffline();
    copyText(message, size, reason);
    return false;
  }
  linkState = 2;
  return true;
}

// ---------------------------------------------------------------- hosting and joining

bool CNetGame::host(int kind, char* message, size_t size) {
  if (role != 0) FATAL_ERROR_IN(kNetGameErrorFile, "CNetGame::host - already in a game!");
  const SNetGameServices& s = netServices();
  if (message && size) message[0] = 0;
  commandLineMode = 0;
  // Called although role is 0: it empties the connection and player tables and zeroes gGameKind,
  // which is why the new kind is stored only further down. Passing false skips the farewell
  // exchange.
  leaveGame(false);
  while (s.localPlayerCount() > 1) s.removeLocalPlayer(s.localPlayerCount() - 1);
  buildLocalPlayerList();
  if (netGameHooks().stopServerSearch) netGameHooks().stopServerSearch(*this);
  gKickText[0] = 0;
  // With no track selected, the first installed one is taken, so the lobby starts without a track
  // only when none is installed.
  if (s.currentTrack() < 0 && s.trackCount() > 0) s.setCurrentTrack(0);

  serverConnection = myConnection;
  gGameKind = kind;
  // Only a LAN game opens the socket here; for the other kinds the connection check below decides
  // alone.
  if (kind == kLanGame && !startLink(message, size)) return false;
  if (!checkInternetConnection(*this, message, size)) return false;

  // Both must be set before enterLobby, whose grid order, bot removal and settings broadcast
  // depend on being the server in state 3.
  role = 1;
  state = 3;
  char address[kIpPortTextSize];
  formatIpPort(getMyAddress(), address, sizeof address);
  char text[kNetChatTextSize];
  formatText(text, sizeof text, translateFormat("Hosted game on %s OK"), address);
  s.postMessage(1, "", nullptr);
  s.postMessage(1, "", nullptr);
  s.postMessage(1, text, nullptr);
  netLog("%s", text);
  if (netGameHooks().setChatHostNick) netGameHooks().setChatHostNick(*this, nullptr, false);
  setGamePassword(nullptr);
  enterLobby();
  return true;
}

// Prepares the join and returns without sending anything; the requests go out from updateJoinGame.
// False leaves role at 0 with the reason in message.
bool CNetGame::beginJoinGame(const IpAddrPort& server, char* message, size_t size, const char* hostNick) {
  if (role != 0) FATAL_ERROR_IN(kNetGameErrorFile, "CNetGame::beginJoinGame - already in a game!");
  const SNetGameServices& s = netServices();
  if (message && size) message[0] = 0;
  commandLineMode = 0;
  leaveGame(false);
  while (s.localPlayerCount() > 1) s.removeLocalPlayer(s.localPlayerCount() - 1);
  buildLocalPlayerList();
  if (netGameHooks().stopServerSearch) netGameHooks().stopServerSearch(*this);
  if (!checkInternetConnection(*this, message, size)) return false;

  gKickText[0] = 0;
  IpAddrPort address = server;
  // An address without a port means the configured LAN port. This has to happen before the lookup
  // below, which compares complete addresses.
  if (address.port == 0) address.port = uint16_t(lanPortNumber);
  if (findConnection(address) >= 0) {
    // The address typed is this machine's own game socket.
    copyText(message, size, translateMessage("Can't join this machine's own game"));
    return false;
  }
  serverConnection = addConnection(address, 0, kNetMaxPlayersPerGame, 0);
  role = 2;
  // State 1 is "asked, not yet accepted". leaveGame reads it to skip the disconnect exchange with
  // a server that never took this client in.
  state = 1;
  commandLineMode = 0;
  gJoinResult = 0;
  gJoinInterval = kJoinFirstInterval;
  // Five seconds back is more than the longest interval of 4, so the first updateJoinGame sends a
  // request at once.
  gJoinLastRequest = netClockAgo(5.0f);
  if (netGameHooks().setChatHostNick)
    netGameHooks().setChatHostNick(*this, hostNick && hostNick[0] ? hostNick : nullptr, hostNick && hostNick[0]);
  char text[kIpPortTextSize];
  formatIpPort(address, text, sizeof text);
  netLog("Joining %s", text);
  return true;
}

// One step of the join, called repeatedly: 0 means still waiting, 1 joined, and other values are
// failures, after which the game has already been left. The answer arrives through gJoinResult,
// which packet handling sets during pollNetwork.
int CNetGame::updateJoinGame(char* message, size_t size) {
  if (message && size) message[0] = 0;
  pollNetwork(*this);
  if (!checkInternetConnection(*this, message, size)) {
    gJoinResult = 2;
    leaveGame(false);
    return 2;
  }
  if (gJoinResult == 1) return 1;
  if (gJoinResult != 0) {
    const int result = gJoinResult;
    leaveGame(false);
    return result;
  }
  // The server's entry can disappear during the poll. Without this check the request below would
  // index the table with a stale number.
  if (role != 2 || serverConnection < 0 || serverConnection >= connectionCount) {
    leaveGame(false);
    gJoinResult = 2;
    return 2;
  }
  // The request is built anew for each repeat, so a changed truck, name or password is in the next
  // one.
  if (netClockDiff(gJoinLastRequest, gNetClock) > gJoinInterval) {
    const SNetGameServices& s = netServices();
    SNetJoinRequest request;
    request.server = connections[serverConnection].address;
    request.platform = kNetThisPlatform;
    request.protocol = kNetProtocolNumber;
    request.passwordCheck = currentGamePasswordCheck();
    request.maxPlayers = kNetMaxPlayersPerGame;
    request.partsChecksum = getPartsChecksum();
    // Until the server answers, the table may hold only this machine's players; a foreign one
    // means the state is corrupt.
    for (int i = 0; i < playerCount; ++i)
      if (players[i].state.connection != myConnection)
        FATAL_ERROR_IN(kNetGameErrorFile, "Waiting to join server, but I've got a player on a diferent connection?");
    const int locals = s.localPlayerCount();
    request.playerCount = locals < kNetMaxLocalPlayers ? locals : kNetMaxLocalPlayers;
    for (int l = 0; l < request.playerCount; ++l) getLocalNetPlayerState(request.players[l], l);
    SNetPacket packet;
    buildJoinRequest(packet, request);
    send(serverConnection, packet);
    gJoinLastRequest = gNetClock;
    gJoinInterval = grow(gJoinInterval, kJoinGrowth, kJoinMaxInterval);
  }
  return gJoinResult;
}

// ---------------------------------------------------------------- the lobby

void CNetGame::enterLobby() {
  gSyncRequestAcked = 0;
  gLocalChoices[0] = SNetLocalChoice();
  updateNetClock();
  state = 3;
  // The index stays put after a removal, so the entry that then occupies the slot is examined as
  // well. This machine's entry and those of kind 2 become kind 0; what is still non-zero after
  // that is dropped.
  for (int i = 0; i < connectionCount;) {
    SNetConnection& c = connections[i];
    if (i == myConnection || c.kind == 2) c.kind = 0;
    if (c.kind != 0) {
      removeConnection(i);
      continue;
    }
    // Negative means not measured yet. updateLobby doubles it to -2 and raises that to the
    // minimum, so such a connection gets its settings again after 0.2 seconds.
    c.ping = -1.0f;
    c.syncCode = 0;
    c.lastReceived = gNetClock;
    // Thirty seconds is longer than any lobby interval, so pings and settings are due in the first
    // frame.
    c.lastPingSent = c.lastPingReply = c.lastSettingsSent = c.lastStateSent = netClockAgo(30.0f);
    // One behind the current serial, so the connection counts as unconfirmed until it acknowledges
    // the settings.
    c.settingsAcked = gSettingsSerial - 1;
    ++i;
  }
  // A computer player is always ready (the lobby frame sets it again), so
  // it stays ready here: the settings this sends out show it as the
  // server's own list does, on every machine.
  for (int i = 0; i < playerCount; ++i)
    if (!players[i].state.isBot) players[i].state.ready = 0;
  if (role == 1) {
    computeGridOrder(*this);
    // Bots give way until the smallest table fits. If none is left to remove, the humans alone
    // exceed the limit and the program stops.
    while (playerCount > getConnectionsMaxPlayers())
      if (!kickLastBot()) FATAL_ERROR_IN(kNetGameErrorFile, "Can't kick bot to make room for players.");
  }
  localSettingsChanged();
}

// The lobby's frame. It returns 4 to stay, 5 to go on to the garage, 2 when the link is lost, 0
// after a kick and 1 on a chat error. The network is polled first so that all checks see this
// frame's packets.
int CNetGame::updateLobby(char* message, size_t size) {
  const SNetGameServices& s = netServices();
  if (message && size) message[0] = 0;
  pollNetwork(*this);
  if (isLinkLost(*this, message, size)) return 2;
  if (takeKickText(*this, message, size)) return 0;
  if (netGameHooks().chatError && netGameHooks().chatError(*this, message, size)) return 1;
  // A client moves on through state 4; the server decides for itself further down.
  if (state == 4) {
    garageSyncCount = playerCount;
    return 5;
  }
  if (role == 0 || state != 3) return 4;

  if (role == 1) {
    const int track = s.currentTrack();
    if (track < 0 || !s.trackHasCourses(track)) {
      bool removed = false;
      // Counts downwards so that a removal cannot shift players that are still to be checked. The
      // change is announced once after the loop instead of once per bot.
      for (int i = playerCount - 1; i >= 0; --i)
        if (players[i].state.isBot) {
          removePlayer(i);
          removed = true;
        }
      if (removed) gameSettingsChanged();
    }
    const int type = s.raceType();
    // Applied again in each frame, so a different choice does not last while one of these race
    // types is selected.
    if (type == 4 || type == 5) {
      setVehicleCollisions(1);
      setGridOrder(2);
    }
    // The server sends no settings to itself, so its own entry is marked as up to date; otherwise
    // it would hold back the start forever.
    if (myConnection >= 0 && myConnection < connectionCount) connections[myConnection].settingsAcked = gSettingsSerial;
    int humans = 0;
    bool allReady = true, trackProblem = false, allAcked = true;
    for (int i = 0; i < playerCount; ++i) {
      SNetPlayerState& p = players[i].state;
      if (p.isBot) {
        p.ready = 1;
        continue;
      }
      ++humans;
      if (p.connection >= connectionCount) continue;
      SNetConnection& c = connections[p.connection];
      // Not yet at the current serial: an acknowledgement beyond it counts as reached.
      if (c.settingsAcked < gSettingsSerial) {
        allAcked = false;
        // A ping of 0.3 gives a wait of 0.6 seconds, a ping of 4 would give 8 and is cut to 5.
        float wait = c.ping * kLobbyResendPerPing;
        wait = wait < kLobbyResendMin ? kLobbyResendMin : wait > kLobbyResendMax ? kLobbyResendMax : wait;
        if (p.connection != myConnection && c.kind != 1 && netClockDiff(c.lastSettingsSent, gNetClock) > wait)
          sendGameSettingsPacket(p.connection);
      }
      // The flag is cleared in each frame while the connection reports a track problem, so being
      // ready cannot outlast it.
      if (c.trackStatus != 0) {
        p.ready = 0;
        trackProblem = true;
      }
      if (!p.ready) allReady = false;
    }
    if (allReady && !trackProblem && allAcked) {
      garageSyncCount = playerCount;
      // A host who is alone, or alone with bots, stays in the lobby even when everything is ready.
      if (humans > 1) return 5;
    }
  }

  if (role == 2) {
    // Local players that the server's list does not contain are dropped once no slot is free for
    // them. Going downwards keeps the lower indices valid after a removal.
    for (int l = s.localPlayerCount() - 1; l >= 0; --l) {
      if (findPlayer(myConnection, l) >= 0) continue;
      // The race object always keeps one local player.
      if ((state > 3 || !hasFreeSlot()) && s.localPlayerCount() > 1) s.removeLocalPlayer(l);
    }
  }

  // Bits 1, 2 and 4 are the truck classes. A local player whose class is not allowed is moved to
  // the same model in the highest allowed class: with a mask of 3, a truck of class bit 4 becomes
  // the bit 2 version, or the bit 1 version if there is no other.
  if (allowedVehicleClasses & 7) {
    for (int i = 0; i < playerCount; ++i) {
      const SNetPlayerState p = players[i].state;
      if (p.connection != myConnection || p.isBot || !(p.problems & 1)) continue;
      const int classBit = vehicleClassBit(p);
      // Other values come from a truckType other than 0 or from a truck not installed here; there
      // is no sister model to look for.
      if (classBit != 1 && classBit != 2 && classBit != 4) continue;
      const int l = p.localIndex;
      if (l >= s.localPlayerCount()) continue;
      const int current = s.localPlayerTruck(l);
      if (current < 0) continue;
      char model[128];
      copyText(model, sizeof model, s.truckModelName(current));
      int best = -1, bestBit = 0;
      for (int t = 0; t < s.truckCount(); ++t) {
        const int bit = truckClassBit(t);
        if (!(bit & allowedVehicleClasses) || bit <= bestBit || strcmp(s.truckModelName(t), model) != 0) continue;
        best = t;
        bestBit = bit;
      }
      // Without an allowed version the player keeps the truck, and the problem bit stays set.
      if (best < 0 || best == current) continue;
      char oldClass[64];
      copyText(oldClass, sizeof oldClass, s.truckClassName(s.truckClass(current)));
      s.setLocalPlayerTruck(l, best);
      char text[kNetChatTextSize];
      formatText(text, sizeof text, translateFormat("%s: %s vehicle not allowed, changing to %s"), p.name, oldClass,
                 s.truckClassName(s.truckClass(best)));
      s.postMessage(2, text, nullptr);
      localSettingsChanged();
    }
  }

  // Repeats this client's state until it is confirmed, waiting 0.39, then 0.51 seconds and so on
  // up to 4 after the first 0.3.
  if (role == 2 && gStateUnconfirmed && myConnection >= 0 && myConnection < connectionCount &&
      netClockDiff(connections[myConnection].lastStateSent, gNetClock) > gStateInterval) {
    gStateInterval = grow(gStateInterval, kStateGrowth, kStateMaxInterval);
    sendMyStateChanged();
  }
  for (int i = 0; i < connectionCount; ++i) updatePing(i, kLobbyPingInterval);
  return 4;
}

bool CNetGame::isReadyBlocked(int local) {
  if (state != 3 || myConnection < 0 || myConnection >= connectionCount || connections[myConnection].kind != 0)
    return true;
  // One blocking problem on any human of this machine holds back all its local players, not just
  // the one asked about.
  for (int i = 0; i < playerCount; ++i)
    if (players[i].state.connection == myConnection && !players[i].state.isBot && (players[i].state.problems & 0x80))
      return true;
  // The track is shared by the machine, so only the first local player is held back by it: no
  // track, a transfer still running, or a copy that differs from the server's.
  if (local == 0) {
    const SNetGameServices& s = netServices();
    const int track = s.currentTrack();
    if (track < 0) return true;
    if (netGameHooks().trackTransferRunning && netGameHooks().trackTransferRunning()) return true;
    if (role == 2 && (gMissingServerTrack || s.trackChecksum(track) != gServerTrackChecksum)) return true;
  }
  return false;
}

// Asking also changes the stored choice: a blocked player's flag is cleared and stays off after
// the cause is gone, until setPlayerReady sets it again.
bool CNetGame::isPlayerReady(int local) {
  if (local < 0 || local >= kNetMaxLocalPlayers) return false;
  if (isReadyBlocked(local)) gLocalChoices[local].ready = 0;
  return gLocalChoices[local].ready != 0;
}

void CNetGame::setPlayerReady(int local, bool ready) {
  if (local < 0 || local >= kNetMaxLocalPlayers) return;
  const int value = !isReadyBlocked(local) && ready ? 1 : 0;
  // An unchanged value sends nothing, so this can be called repeatedly without causing traffic.
  if (value == gLocalChoices[local].ready) return;
  gLocalChoices[local].ready = value;
  localSettingsChanged();
}

// Announces a change of the local players. A client only marks its state as unconfirmed, and
// updateLobby does the sending; otherwise the game settings themselves change. While joining
// (state 1) nothing is needed, because each request carries the current state.
void CNetGame::localSettingsChanged() {
  if (state == 0 || state == 2 || state == 3) {
    if (role == 2) {
      gStateUnconfirmed = 1;
      gStateInterval = kStateFirstInterval;
    } else {
      gameSettingsChanged();
    }
  }
  notifyChatAndPresence(*this);
}

bool CNetGame::canAddBot() {
  if (role != 1 || state != 3) return false;
  const int track = netServices().currentTrack();
  if (track < 0 || !netServices().trackHasCourses(track)) return false;
  // The bot has to fit on every machine: with 6 players, a single connection limited to 6 is
  // enough to refuse it.
  for (int i = 0; i < connectionCount; ++i)
    if (playerCount >= connections[i].maxPlayers) return false;
  return true;
}

bool CNetGame::canAddHuman() { return netServices().localPlayerCount() == 0 && hasFreeSlot(); }

// ---------------------------------------------------------------- leaving

void CNetGame::leaveGame(bool notify) {
  const SNetGameServices& s = netServices();
  const int oldState = state;
  // Cleared before the waiting loops, so the packets polled there no longer find a running lobby.
  // The old value is kept for the test below.
  state = 0;
  if (notify && role == 2 && oldState != 1) {
    s.postMessage(1, translateMessage("Disconnecting from server..."), nullptr);
    s.flushKeys();
    updateNetClock();
    const int32_t start = gNetClock;
    // Sixty seconds back makes the first notice due at once. Notices are repeated because UDP may
    // lose them.
    int32_t lastSent = netClockAgo(60.0f);
    float interval = kLeaveFirstInterval;
    // pollNetwork ends this loop by changing role or the server's entry when the reply is handled.
    while (role == 2 && serverConnection >= 0 && serverConnection < connectionCount) {
      updateNetClock();
      if (!s.leaveServerPage(netClockDiff(start, gNetClock))) break;
      if (netClockDiff(lastSent, gNetClock) > interval) {
        SNetPacket packet;
        buildValuePacket(packet, kNetDisconnect, kDisconnectLeaving);
        send(serverConnection, packet);
        lastSent = gNetClock;
        interval = grow(interval, kLeaveGrowth, kLeaveMaxInterval);
      }
      pollNetwork(*this);
    }
    s.flushKeys();
    s.postMessage(1, translateMessage("You have disconnected from the game."), nullptr);
  } else if (notify && role == 1) {
    s.postMessage(1, translateMessage("Disconnecting from clients..."), nullptr);
    SNetPacket closing;
    closing.start(kNetServerClosing);
    closing.length = kNetServerClosingLength;
    // The broadcast is separate from the disconnect notices that each client gets in the loop
    // below.
    sendNetPacket(*this, gBroadcastDest, closing);
    s.flushKeys();
    if (myConnection >= 0) {
      updateNetClock();
      const int32_t start = gNetClock;
      int32_t lastSent = netClockAgo(60.0f);
      float interval = kLeaveFirstInterval;
      // Done when only this machine's own connection is left.
      while (myConnection >= 0 && connectionCount > 1) {
        updateNetClock();
        if (!s.leaveClientsPage(netClockDiff(start, gNetClock))) break;
        // Decided once per pass, so all clients get their notice in the same round instead of only
        // the first one.
        bool resend = false;
        if (netClockDiff(lastSent, gNetClock) > interval) {
          resend = true;
          lastSent = gNetClock;
          interval = grow(interval, kLeaveGrowth, kLeaveMaxInterval);
        }
        for (int i = 0; i < connectionCount;) {
          if (i == myConnection) {
            ++i;
            continue;
          }
          // Entries of kind 1 are dropped without a notice; nothing has to be waited for.
          if (connections[i].kind == 1) {
            removeConnection(i);
            continue;
          }
          if (resend) {
            SNetPacket packet;
            buildValuePacket(packet, kNetDisconnect, kDisconnectLeaving);
            send(i, packet);
          }
          ++i;
        }
        pollNetwork(*this);
      }
    }
    s.flushKeys();
    s.postMessage(1, translateMessage("Network game terminated."), nullptr);
  }
  // Set again because the polling above may have changed it.
  state = 0;
  role = 0;
  myConnection = -1;
  serverConnection = -1;
  clearChatHistory();
  clearChatOut();
  resetProtocolState();
  playerCount = 0;
  gGameKind = 0;
  connectionCount = 0;
  vehicleCollisions = 1;
  garageSyncCount = 0;
  goPacketPending = 0;
  checkpointPending = -1;
  resetRaceState(*this);
  // Needs the emptied tables, and the hooks after it then see a machine that is offline.
  buildLocalPlayerList();
  if (netGameHooks().setChatHostNick) netGameHooks().setChatHostNick(*this, nullptr, false);
  if (netGameHooks().publishPresence) netGameHooks().publishPresence(*this);
  if (netGameHooks().stopMasterDownload) netGameHooks().stopMasterDownload();
  if (netGameHooks().leftGame) netGameHooks().leftGame(*this);
}

// ---------------------------------------------------------------- the records

void getGameSettings(SNetGameSettings& block) {
  CNetGame& game = gNetGame;
  const SNetGameServices& s = netServices();
  block = SNetGameSettings();
  block.serial = gSettingsSerial;
  int track = s.currentTrack();
  if (track < 0 && s.trackCount() > 0) track = 0;
  if (track >= 0) {
    copyText(block.trackName, sizeof block.trackName, s.trackFileName(track));
    block.trackChecksum = s.trackChecksum(track);
  }
  block.laps = uint16_t(s.lapCount() < 1 ? 1 : s.lapCount() > 0xFFFF ? 0xFFFF : s.lapCount());
  block.raceType = uint8_t(s.raceType());
  block.weather = uint8_t(s.weather());
  block.timeOfDay = uint8_t(s.timeOfDay());
  // Maps a table index to its place in the block, -1 for a skipped entry. If entry 1 of three is
  // skipped, the map is 0, -1, 1, and a player on connection 2 is sent with connection 1.
  int listIndex[kMaxNetConnections];
  int count = 0;
  for (int i = 0; i < game.connectionCount; ++i) {
    const SNetConnection& c = game.connections[i];
    listIndex[i] = -1;
    if (c.kind == 1) continue;
    SNetAddressEntry& e = block.connections[count];
    e.address = c.address;
    e.kind = c.kind;
    e.trackStatus = c.trackStatus;
    e.platform = c.platform;
    e.maxPlayers = c.maxPlayers;
    listIndex[i] = count++;
  }
  block.connectionCount = uint8_t(count);
  int players = 0;
  for (int i = 0; i < game.playerCount; ++i) {
    const SNetPlayerState& p = game.players[i].state;
    // Bots are listed only during the lobby.
    if (game.state != 3 && p.isBot) continue;
    if (p.connection >= game.connectionCount || listIndex[p.connection] < 0) continue;
    if (players >= kNetMaxPlayersPerGame) FATAL_ERROR_IN(kNetGameErrorFile, "getGameSettings - playerlist overflow.");
    block.players[players] = p;
    block.players[players].connection = uint8_t(listIndex[p.connection]);
    ++players;
  }
  block.playerCount = uint8_t(players);
  block.maxPlayers = uint8_t(game.getMaxPlayers());
  // Remembers the limit that was last put into a block.
  gDistributedMaxPlayers = game.getMaxPlayers();
  block.vehicleCollisions = uint8_t(game.vehicleCollisions);
  block.allowedVehicleClasses = uint8_t(allowedVehicleClasses);
  // 0 without teams, otherwise 2 when gServerTeams is set and 1 when it is not.
  block.teamMode = uint8_t(gTeamMode == 0 ? 0 : gServerTeams ? 2 : 1);
}

void getLocalNetPlayerState(SNetPlayerState& state, int local) {
  const SNetGameServices& s = netServices();
  if (local < 0 || local >= s.localPlayerCount() || local >= kNetMaxLocalPlayers)
    FATAL_ERROR_IN(kNetGameErrorFile, "getLocalNetPlayerState - invalid local player index");
  state = SNetPlayerState();
  // The field is an unsigned byte; an offline -1 would turn into 255, so 0 is used.
  state.connection = uint8_t(gNetGame.myConnection < 0 ? 0 : gNetGame.myConnection);
  state.localIndex = uint8_t(local);
  copyText(state.name, sizeof state.name, s.localPlayerName(local));
  const int truck = s.localPlayerTruck(local);
  if (truck >= 0) {
    copyText(state.truckName, sizeof state.truckName, s.truckFileName(truck));
    state.truckChecksum = s.truckChecksum(truck);
  }
  state.truckType = uint8_t(s.localPlayerTruckType(local));
  state.ready = uint8_t(gLocalChoices[local].ready ? 1 : 0);
  state.team = uint8_t(gLocalChoices[local].team ? 1 : 0);
}

// Copies the tables entry for entry, kind 1 included, so the players' connection numbers hold
// without the renumbering that getGameSettings does.
void fillLateSettings(SNetLateSettings& record) {
  const CNetGame& game = gNetGame;
  record = SNetLateSettings();
  record.serial = gSettingsSerial;
  record.connectionCount = uint8_t(game.connectionCount);
  for (int i = 0; i < game.connectionCount; ++i) {
    record.connections[i].address = game.connections[i].address;
    record.connections[i].kind = game.connections[i].kind;
  }
  record.playerCount = uint8_t(game.playerCount);
  for (int i = 0; i < game.playerCount; ++i) {
    copyText(record.players[i].name, sizeof record.players[i].name, game.players[i].state.name);
    record.players[i].connection = game.players[i].state.connection;
    record.players[i].localIndex = game.players[i].state.localIndex;
  }
}

int truckClassBit(int truck) {
  if (truck < 0) return 0;
  switch (netServices().truckClass(truck)) {
    case 1: return 1;
    case 2: return 2;
    case 3: return 4;
    default: return 0;
  }
}

// Gives one bit to compare with allowedVehicleClasses. For truckType 0 it depends on the trucks
// installed here; an unknown name gives 0, which no mask allows.
int vehicleClassBit(const SNetPlayerState& player) {
  if (player.truckType == 1) return 8;
  if (player.truckType == 2) return 16;
  if (player.truckType != 0) return 0;
  return truckClassBit(netServices().findTruck(player.truckName));
}

// Collects problem bits: 1 class not allowed, 2 truck not installed, 4 truck data differs, 8 parts
// differ, and 0x80 when these keep the player from being ready. With a mask of 3, a truck of class
// bit 4 gives 4 & 3 = 0, so the result is 0x81 if nothing else is wrong.
uint8_t computePlayerProblems(const SNetPlayerState& player) {
  const SNetGameServices& s = netServices();
  const CNetGame& game = gNetGame;
  uint8_t problems = 0;
  const int truck = s.findTruck(player.truckName);
  if (truck < 0)
    problems |= 2;
  else if (!player.isBot && s.truckChecksum(truck) != player.truckChecksum)
    problems |= 4;
  const int classBit = vehicleClassBit(player);
  // With bit 8 allowed, a bot is held to its fixed class whatever the other bits say.
  if (player.isBot && (allowedVehicleClasses & 8)) {
    if (!(classBit & kBotTruckClassBit)) problems |= 1;
  } else if (!(classBit & allowedVehicleClasses)) {
    problems |= 1;
  }
  if (player.connection < game.connectionCount && game.connections[player.connection].partsChecksum != getPartsChecksum())
    problems |= 8;
  // Bit 16 in the mask lets players be ready despite problems; the other bits are still reported.
  if (problems && !(allowedVehicleClasses & 16)) problems |= 0x80;
  return problems;
}

// Takes the lowest free number, ignoring case: with bots 1 and 3 present the new one gets 2. It
// ends because the player list is finite.
void makeBotName(CNetGame& game, char* name, size_t size) {
  for (int n = 1;; ++n) {
    formatText(name, size, translateFormat("BotRacer %d", int(size) - 1), n);
    bool used = false;
    for (int i = 0; i < game.playerCount && !used; ++i) used = strcasecmp(game.players[i].state.name, name) == 0;
    if (!used) return;
  }
}

// 0 when the track matches, 1 when there is none to use, 2 when the checksum differs from the
// server's. The server's own copy is the reference, so it only needs to have one selected.
int computeTrackStatus(CNetGame& game) {
  const SNetGameServices& s = netServices();
  const int track = s.currentTrack();
  if (track < 0) return 1;
  if (game.role != 2) return 0;
  if (gMissingServerTrack) return 1;
  return s.trackChecksum(track) == gServerTrackChecksum ? 0 : 2;
}
