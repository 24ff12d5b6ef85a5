// The connections and players of a game, the server's kicks, the disconnect
// retry list, the pings and the per-frame watch over the connections.
#include <strings.h>

#include <cstring>

#include "foundation/config/message_table.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "net/net_garage.h"
#include "net/net_protocol.h"
#include "net/net_services.h"

// Keeps CNetGame's connection and player arrays packed and consistent with each other, and runs
// the traffic that hangs on them: pings, timeouts and repeated kick notices. Players name their
// connection by index, so removing one shifts the array and then renumbers the players,
// myConnection, serverConnection and the chat delivery marks. A kick goes through
// disconnectClientConnection, which puts the address into gKickNotices and sends the first notice;
// checkConnections sends the rest until the entry is dropped. addPlayer, removePlayer and
// removeConnection do not announce the change themselves: their callers follow up with
// gameSettingsChanged.
SKick gKickNotices[kMaxKicks];
int gKickNoticeCount = 0;

namespace {

constexpr float kDisconnectFirstInterval = 0.3f;
constexpr float kDisconnectGrowth = 1.3f;
constexpr float kDisconnectMaxInterval = 5.0f;
constexpr int kDisconnectNotices = 10;
constexpr float kPingSpacing = 0.4f;        // the least time between two ping requests
constexpr float kPingForgetAge = 8.0f;      // an older reply makes the ping unknown
constexpr float kSilentConnection = 30.0f;  // seconds without a packet: the peer is gone
constexpr float kConnectionPingInterval = 15.0f;
constexpr int kMaxMaxPlayers = 8;
constexpr int kMinMaxPlayers = 2;

int gMaxPlayersSetting = kMaxMaxPlayers;


}  // namespace

// ---------------------------------------------------------------- the disconnect retry list

int findKick(const IpAddrPort& address) {
  for (int i = 0; i < gKickNoticeCount; ++i)
    if (gKickNotices[i].address == address) return i;
  return -1;
}

void removeKick(int index) {
  // An index out of range is ignored, so findKick's -1 may be passed straight in, as onDisconnect
  // does.
  if (index < 0 || index >= gKickNoticeCount) return;
  // Shifting keeps the order of adding, which addKick relies on when it drops entry 0 as the
  // oldest.
  for (int i = index; i < gKickNoticeCount - 1; ++i) gKickNotices[i] = gKickNotices[i + 1];
  --gKickNoticeCount;
}

// Puts an address on the retry list or restarts the entry it already has. A repeated kick keeps
// its place in the list but gets the full number of notices again.
void addKick(const IpAddrPort& address) {
  int index = findKick(address);
  if (index < 0) {
    if (gKickNoticeCount >= kMaxKicks) removeKick(0);
    index = gKickNoticeCount++;
    gKickNotices[index].address = address;
  }
  gKickNotices[index].sendCount = 0;
  // Five seconds back is longer than the first interval of 0.3 seconds, so a fresh entry is due at
  // once unless sendDisconnectPacket stamps it first.
  gKickNotices[index].lastSent = netClockAgo(5.0f);
  gKickNotices[index].interval = kDisconnectFirstInterval;
}

// Sends one notice and, when the address is on the retry list, moves its entry on. The reason
// plays no part in that: a "get lost" sent to a listed address also uses up one of its notices.
// The entry may be removed here, so indices into the list must be checked again after the call.
void sendDisconnectPacket(CNetGame& game, const IpAddrPort& address, int reason) {
  SNetPacket packet;
  buildValuePacket(packet, kNetDisconnect, reason);
  sendNetPacket(game, address, packet);
  const int index = findKick(address);
  if (index < 0) return;
  SKick& kick = gKickNotices[index];
  ++kick.sendCount;
  kick.lastSent = gNetClock;
  // The tenth notice is the last. The return is needed because removal shifts the list, and the
  // reference would then point at another entry or past the end.
  if (kick.sendCount >= kDisconnectNotices) {
    removeKick(index);
    return;
  }
  // The first send already stretches the wait from 0.3 to 0.39 seconds, the second to 0.507, and
  // the ninth to about 3.18. Ten unanswered notices therefore spread over some 12.5 seconds.
  kick.interval *= kDisconnectGrowth;
  if (kick.interval > kDisconnectMaxInterval) kick.interval = kDisconnectMaxInterval;
}

// ---------------------------------------------------------------- connections

int CNetGame::findConnection(const IpAddrPort& address) const {
  for (int i = 0; i < connectionCount; ++i)
    if (connections[i].address == address) return i;
  return -1;
}

int CNetGame::findPlayer(int connection, int localIndex) const {
  for (int i = 0; i < playerCount; ++i)
    if (players[i].state.connection == connection && players[i].state.localIndex == localIndex) return i;
  return -1;
}

int CNetGame::addConnection(const IpAddrPort& address, int platform, int maxPlayers, int32_t partsChecksum) {
  // Both conditions stop the program, so a caller acting on a packet has to rule them out first,
  // as onJoinRequest does.
  if (connectionCount >= kMaxNetConnections) FATAL_ERROR_IN(kNetGameErrorFile, "CNetGame::addConnection - too many!");
  if (findConnection(address) >= 0) FATAL_ERROR_IN(kNetGameErrorFile, "CNetGame::addConnection - duplicate!");
  const int index = connectionCount++;
  SNetConnection& c = connections[index];
  c = SNetConnection();
  c.address = address;
  c.kind = 0;
  c.platform = uint8_t(platform);
  c.maxPlayers = uint8_t(maxPlayers);
  c.partsChecksum = partsChecksum;
  c.syncCode = 0;
  c.ping = -1.0f;
  // Silence is counted from now, so a newcomer has the full 30 seconds before checkConnections
  // drops it.
  c.lastReceived = gNetClock;
  // Far enough in the past that no spacing test holds back the first ping.
  c.lastPingSent = c.lastPingReply = c.lastSettingsSent = c.lastStateSent = netClockAgo(30.0f);
  // One below the current serial, so the present settings count as not yet acknowledged until
  // onSettingsAck raises it.
  c.settingsAcked = gSettingsSerial - 1;
  // A newcomer never gets chat said before it came.
  for (int line = 0; line < gChatOutCount; ++line)
    for (int k = index; k < kMaxNetConnections; ++k) gChatOut[line].delivered[k] = 1;
  return index;
}

void CNetGame::removeConnection(int index) {
  if (index < 0 || index >= connectionCount) FATAL_ERROR_IN(kNetGameErrorFile, "CNetGame::removeConnection - invalid index");
  if (index == myConnection) FATAL_ERROR_IN(kNetGameErrorFile, "CNetGame::removeConnection - removing local connection!");
  // Must run while the players still carry the old index. It goes downwards because removePlayer
  // closes the gap with later entries, which have then already been looked at.
  for (int i = playerCount - 1; i >= 0; --i)
    if (players[i].state.connection == index) removePlayer(i);
  for (int i = index; i < connectionCount - 1; ++i) connections[i] = connections[i + 1];
  --connectionCount;
  connections[connectionCount] = SNetConnection();
  // Players behind the gap follow their connection: when index 2 goes, a player on connection 3 is
  // now on 2. No player on the removed index is left at this point.
  for (int i = 0; i < playerCount; ++i)
    if (players[i].state.connection > index) --players[i].state.connection;
  if (myConnection > index) --myConnection;
  if (serverConnection == index)
    serverConnection = -1;
  else if (serverConnection > index)
    --serverConnection;
  // The delivery marks follow their connections; the freed slots count as delivered.
  for (int line = 0; line < gChatOutCount; ++line) {
    SChatOut& out = gChatOut[line];
    for (int k = index; k < kMaxNetConnections - 1; ++k) {
      out.delivered[k] = out.delivered[k + 1];
      out.lastSent[k] = out.lastSent[k + 1];
    }
    for (int k = connectionCount; k < kMaxNetConnections; ++k) out.delivered[k] = 1;
  }
}

// Drops a client, with a notice to it and a chat line to the others as wanted. A negative reason
// sends nothing, for a peer that went silent or said goodbye itself. After the call the index may
// belong to another connection, so callers must not go on using it unchecked.
void CNetGame::disconnectClientConnection(int index, int reason, const char* messageFormat) {
  if (index < 0 || index >= connectionCount) FATAL_ERROR_IN(kNetGameErrorFile, "CNetGame::disconnectClientConnection - invalid index");
  if (index == myConnection) FATAL_ERROR_IN(kNetGameErrorFile, "CNetGame::disconnectClientConnection - removing local connection!");
  // Copied before the record can be removed or overwritten by its successor.
  const IpAddrPort address = connections[index].address;
  if (reason >= 0) {
    addKick(address);
    sendDisconnectPacket(*this, address, reason);
  }
  char message[kNetChatTextSize] = "";
  if (messageFormat && state != 0) {
    char name[kNetChatTextSize];
    // The name has to be read now, since it is put together from the players that removeConnection
    // deletes.
    getConnectionName(index, name, sizeof name);
    formatText(message, sizeof message, messageFormat, name);
  }
  // In the lobby, or for a late joiner of kind 2, the record goes at once. Otherwise it stays as
  // kind 1, so indices and players keep their places during the game and isVehicleMine hands its
  // vehicles to the server.
  if (state == 3 || connections[index].kind == 2)
    removeConnection(index);
  else
    connections[index].kind = 1;
  gameSettingsChanged();
  if (message[0]) addChatOut(-2, message, -1, 1024);
}

// Joins the names of the connection's human players, for example "Ann & Bob" for two on one
// machine. Computer players are left out, because they sit on the server's own connection. Without
// human players the result is empty.
void CNetGame::getConnectionName(int index, char* out, size_t size) const {
  if (index < 0 || index >= connectionCount) FATAL_ERROR_IN(kNetGameErrorFile, "CNetGame::getConnectionName - invalid index");
  if (!out || size == 0) return;
  out[0] = 0;
  bool first = true;
  for (int i = 0; i < playerCount; ++i) {
    const SNetPlayerState& p = players[i].state;
    if (p.connection != index || p.isBot) continue;
    if (!first) appendText(out, size, " & ");
    appendText(out, size, p.name);
    first = false;
  }
}

// Asks for a new ping when the last reply is at least the interval old or the ping is unknown. The
// answer comes back through onPingReply, which sets ping and lastPingReply.
void CNetGame::updatePing(int index, float interval) {
  if (index < 0 || index >= connectionCount) FATAL_ERROR_IN(kNetGameErrorFile, "CNetGame::updatePing - invalid connection index: %d", index);
  SNetConnection& c = connections[index];
  if (index == myConnection) {
    c.ping = 0.0f;
    c.lastPingSent = c.lastPingReply = gNetClock;
    return;
  }
  if (c.kind == 1) {
    c.ping = -1.0f;
    return;
  }
  // This limit comes first, so a peer that does not answer is asked no more than once in 0.4
  // seconds, however often the function is called.
  if (netClockDiff(c.lastPingSent, gNetClock) < kPingSpacing) return;
  if (c.ping >= 0.0f) {
    // A reply older than eight seconds leaves the ping unknown, whatever the
    // interval: the next call asks again at once.
    const float age = netClockDiff(c.lastPingReply, gNetClock);
    if (age > kPingForgetAge) c.ping = -1.0f;
    if (age < interval) return;
  }
  SNetPacket packet;
  // The request carries this machine's clock and the peer echoes it, so the round trip is measured
  // without the two clocks having to agree.
  buildValuePacket(packet, kNetGamePing, gNetClock);
  sendNetPacket(*this, c.address, packet);
  c.lastPingSent = gNetClock;
}

void CNetGame::updatePings(float interval) {
  if (role == 0) return;
  for (int i = 0; i < connectionCount; ++i) updatePing(i, interval);
}

void CNetGame::pollWhileLoading() {
  ++loadingPolls;
  if (role == 0) return;
  pollNetwork(*this);
  // Four seconds is well below the eight after which a reply is forgotten, so a peer that answers
  // keeps a known ping during loading.
  updatePings(4.0f);
}

// ---------------------------------------------------------------- players

int CNetGame::addPlayer(const SNetPlayerState& s) {
  if (playerCount >= kMaxNetPlayers) FATAL_ERROR_IN(kNetGameErrorFile, "CNetGame::addPlayer - too many players!");
  const int index = playerCount++;
  SNetPlayer& p = players[index];
  p = SNetPlayer();
  p.state = s;
  clearGarageRecord(p);
  // Computer players are ready from the start; a human starts as not ready, whatever the given
  // state says.
  p.state.ready = s.isBot;
  // A starting value: the slot equals the place in the array until a grid order is computed, which
  // the server does below while in the lobby.
  p.state.gridSlot = uint8_t(index);
  p.driverIndex = -1;
  if (role == 1 && state == 3) computeGridOrder(*this);
  p.state.problems = computePlayerProblems(p.state);
  return index;
}

void CNetGame::removePlayer(int index) {
  if (index < 0 || index >= playerCount) FATAL_ERROR_IN(kNetGameErrorFile, "CNetGame::removePlayer - invalid player index");
  // A copy, because the shift below overwrites the entry.
  const SNetPlayerState gone = players[index].state;
  if (gone.connection == myConnection && !gone.isBot) {
    // Local numbers stay 0, 1, ... without gaps; each takes its choices along.
    for (int i = 0; i < playerCount; ++i) {
      SNetPlayerState& p = players[i].state;
      // With local players 0, 1 and 2, removing 1 turns 2 into 1, and the loop below moves
      // gLocalChoices[2] to place 1 to match.
      if (i != index && p.connection == myConnection && !p.isBot && p.localIndex > gone.localIndex) --p.localIndex;
    }
    for (int k = gone.localIndex; k < kNetMaxLocalPlayers - 1; ++k) gLocalChoices[k] = gLocalChoices[k + 1];
    if (gone.localIndex < kNetMaxLocalPlayers) gLocalChoices[kNetMaxLocalPlayers - 1] = SNetLocalChoice();
  }
  for (int i = index; i < playerCount - 1; ++i) players[i] = players[i + 1];
  --playerCount;
  players[playerCount] = SNetPlayer();
  if (role == 1 && state == 3) computeGridOrder(*this);
}

// Orders humans before computer players, and humans by connection and then local number. Computer
// players all compare equal. Two humans with the same pair stop the program, so an entry must not
// be compared with itself either.
int playerCmpFunc(const SNetPlayerState& a, const SNetPlayerState& b) {
  if (!a.isBot && b.isBot) return -1;
  if (a.isBot && !b.isBot) return 1;
  if (a.isBot && b.isBot) return 0;
  if (a.connection != b.connection) return a.connection < b.connection ? -1 : 1;
  if (a.localIndex != b.localIndex) return a.localIndex < b.localIndex ? -1 : 1;
  FATAL_ERROR_IN(kNetGameErrorFile, "playerCmpFunc - duplicate connection player index");
}

void CNetGame::addBot(const char* name) {
  if (role != 1) FATAL_ERROR_IN(kNetGameErrorFile, "CNetGame::addBot - only the server can do this.");
  if (state != 3) FATAL_ERROR_IN(kNetGameErrorFile, "CNetGame::addBot - can only do this in the lobby.");
  SNetPlayerState s;
  // The computer player starts as a copy of local player 0; the lines below replace the name and
  // the local number and clear the truck.
  getLocalNetPlayerState(s, 0);
  copyText(s.name, sizeof s.name, name);
  std::memset(s.truckName, 0, sizeof s.truckName);
  s.truckChecksum = 0;
  s.truckType = 0;
  // Lies outside the local numbers of humans, so findPlayer does not return a computer player for
  // a client's local number.
  s.localIndex = 255;
  s.isBot = 1;
  if (gTeamMode) {
    int teams[2] = {0, 0};
    for (int i = 0; i < playerCount; ++i) ++teams[players[i].state.team & 1];
    // The smaller team gets the newcomer: 3 against 2 gives team 1, and a tie gives team 0.
    s.team = teams[0] > teams[1] ? 1 : 0;
  }
  addPlayer(s);
  gameSettingsChanged();
  char text[kNetChatTextSize];
  formatText(text, sizeof text, translateFormat("Added %s"), s.name);
  addChatOut(-2, text, -1, 512);
}

// Counts humans only, since a computer player can be removed to make room. With a limit of 8,
// seven humans leave a slot and eight do not.
bool CNetGame::hasFreeSlot() const {
  int humans = 0;
  for (int i = 0; i < playerCount; ++i)
    if (!players[i].state.isBot) ++humans;
  return 1 + humans <= getEffectiveMaxPlayers();
}

// The lowest limit wins: one machine that takes 4 players holds the whole game to 4, even when 8
// are announced.
int CNetGame::getEffectiveMaxPlayers() const {
  int most = gDistributedMaxPlayers;
  for (int i = 0; i < connectionCount; ++i)
    if (connections[i].maxPlayers < most) most = connections[i].maxPlayers;
  return most;
}

int CNetGame::getConnectionsMaxPlayers() const {
  if (connectionCount == 0) return kMaxMaxPlayers;
  // The largest value the one-byte field can hold, so any lower limit replaces it.
  int most = 255;
  for (int i = 0; i < connectionCount; ++i)
    if (connections[i].maxPlayers < most) most = connections[i].maxPlayers;
  return most;
}

int CNetGame::getMaxPlayers() const { return gMaxPlayersSetting; }

void CNetGame::setMaxPlayers(int players) {
  const int value = players < kMinMaxPlayers ? kMinMaxPlayers : players > kMaxMaxPlayers ? kMaxMaxPlayers : players;
  // An unchanged value returns early, so the settings are not announced again for nothing.
  if (value == gMaxPlayersSetting) return;
  gMaxPlayersSetting = value;
  if (role == 1) gameSettingsChanged();
}

void CNetGame::buildLocalPlayerList() {
  // The counts go to zero first; otherwise addConnection could find this machine's own address
  // still listed and stop the program as a duplicate.
  connectionCount = 0;
  playerCount = 0;
  myConnection = -1;
  myConnection = addConnection(getMyAddress(), kNetThisPlatform, kMaxMaxPlayers, getPartsChecksum());
  const int locals = netServices().localPlayerCount();
  for (int l = 0; l < locals && l < kNetMaxLocalPlayers; ++l) {
    SNetPlayerState s;
    getLocalNetPlayerState(s, l);
    addPlayer(s);
  }
}

// Tells whether this machine drives the vehicle. Besides its own players, the server drives the
// computer players and those whose connection was dropped during the game and kept as kind 1.
bool CNetGame::isVehicleMine(int player) const {
  if (player < 0 || player >= playerCount) return false;
  const SNetPlayerState& p = players[player].state;
  if (p.connection == myConnection) return true;
  if (role != 1) return false;
  return p.isBot || (p.connection < connectionCount && connections[p.connection].kind == 1);
}

// ---------------------------------------------------------------- kicks

int CNetGame::getPlayerList(SNetKickEntry* entries, int capacity) const {
  int count = 0;
  auto add = [&](int type, int index) {
    if (count < capacity) entries[count++] = SNetKickEntry{type, index};
  };
  if (state == 1) return 0;
  if (state <= 3) {
    const int locals = netServices().localPlayerCount();
    // Starts at 1, so the first local player is not offered for removal.
    for (int l = 1; l < locals; ++l) add(0, l);
  }
  if (role == 1) {
    for (int i = 0; i < connectionCount; ++i)
      if (i != myConnection && connections[i].kind != 1) add(1, i);
    if (state == 3)
      for (int i = 0; i < playerCount; ++i)
        if (players[i].state.isBot) add(2, i);
  }
  return count;
}

// Entries hold only until the lists change. A connection index that has gone out of range stops
// the program in getConnectionName, while a stale player index gives an empty name.
void CNetGame::getKickName(const SNetKickEntry& entry, char* out, size_t size) const {
  switch (entry.type) {
    case 0:
      copyText(out, size, netServices().localPlayerName(entry.index));
      return;
    case 1:
      getConnectionName(entry.index, out, size);
      return;
    case 2:
      copyText(out, size, entry.index >= 0 && entry.index < playerCount ? players[entry.index].state.name : "");
      return;
    default:
      FATAL_ERROR_IN(kNetGameErrorFile, "Invalid kick type");
  }
}

void CNetGame::kick(const SNetKickEntry& entry) {
  switch (entry.type) {
    case 0:
      localPlayerQuit(entry.index);
      return;
    case 1:
      kickPlayer(entry.index);
      return;
    case 2:
      removeFromGame(entry.index);
      return;
    default:
      FATAL_ERROR_IN(kNetGameErrorFile, "Invalid kick type");
  }
}

void CNetGame::kickPlayer(int connection) {
  disconnectClientConnection(connection, kDisconnectKicked, "Kicked %s from the game.");
}

void CNetGame::removeFromGame(int player) {
  const bool bot = player >= 0 && player < playerCount && players[player].state.isBot;
  disconnectPlayer(player, bot ? translateFormat("Removed %s from the game") : translateFormat("Kicked %s from the game"));
}

void CNetGame::disconnectPlayer(int player, const char* messageFormat) {
  if (role != 1) FATAL_ERROR_IN(kNetGameErrorFile, "CNetGame::disconnectClient - we must be in server mode to do this.");
  if (player < 0 || player >= playerCount) FATAL_ERROR_IN(kNetGameErrorFile, "CNetGame::disconnectPlayer - invalid index");
  char message[kNetChatTextSize] = "";
  // Formatted before removePlayer, which overwrites this entry.
  if (messageFormat) formatText(message, sizeof message, messageFormat, players[player].state.name);
  if (state != 3) FATAL_ERROR_IN(kNetGameErrorFile, "CNetGame::disconnectClientPlayer - can't do this unless we are in the lobby!");
  const int connection = players[player].state.connection;
  removePlayer(player);
  bool left = false;
  for (int i = 0; i < playerCount; ++i)
    if (players[i].state.connection == connection) left = true;
  // A bot plays on this machine's own connection, which stays.
  if (!left && connection != myConnection && connection < connectionCount)
    disconnectClientConnection(connection, kDisconnectKicked, nullptr);
  gameSettingsChanged();
  if (message[0]) addChatOut(-2, message, -1, 64);
}

// Removes the computer player with the highest index and returns false when there is none, so
// callers can repeat it until there is room. It works only on the server in the lobby, as
// disconnectPlayer demands.
bool CNetGame::kickLastBot() {
  for (int i = playerCount - 1; i >= 0; --i)
    if (players[i].state.isBot) {
      removeFromGame(i);
      return true;
    }
  return false;
}

// ---------------------------------------------------------------- the per-frame watch

void CNetGame::checkConnections() {
  if (linkState <= 0) return;
  if (role == 1) {
    for (int i = 0; i < connectionCount;) {
      if (i == myConnection || connections[i].kind == 1) {
        ++i;
        continue;
      }
      updatePing(i, kConnectionPingInterval);
      if (netClockDiff(connections[i].lastReceived, gNetClock) >= kSilentConnection) {
        netLog("Dropped connection with connection %d", i);
        const int before = connectionCount;
        // Reason -1 sends no notice and starts no retries, as the peer has been silent for 30
        // seconds.
        disconnectClientConnection(i, -1, translateFormat("Lost connection with %s."));
        // A removed connection's successor has moved into its place.
        if (connectionCount < before) continue;
      }
      ++i;
    }
    for (int i = 0; i < gKickNoticeCount;) {
      const int before = gKickNoticeCount;
      if (netClockDiff(gKickNotices[i].lastSent, gNetClock) >= gKickNotices[i].interval)
        sendDisconnectPacket(*this, gKickNotices[i].address, kDisconnectKicked);
      // The tenth notice removes the entry and the next one moves into place i, so the index
      // advances only if the count stayed the same.
      if (gKickNoticeCount == before) ++i;
    }
  }
  // A client watches only its server, and only from the lobby on.
  if (role == 2 && serverConnection >= 0 && serverConnection < connectionCount && state >= 3) {
    updatePing(serverConnection, kConnectionPingInterval);
    if (netClockDiff(connections[serverConnection].lastReceived, gNetClock) > kSilentConnection) {
      copyText(gKickText, sizeof gKickText, translateMessage("You have lost connection with the game server."));
      netLog("Lost the server");
      leaveGame(false);
    }
  }
}

void CNetGame::getConnectStatusText(char* status, size_t statusSize, char* detail, size_t detailSize) {
  if (status && statusSize) status[0] = 0;
  if (detail && detailSize) detail[0] = 0;
  if (connectStep == 5) {
    copyText(status, statusSize, translateMessage("Contacting the master server..."));
    if (netGameHooks().masterStatusText && detail && detailSize) netGameHooks().masterStatusText(detail, detailSize);
  } else if (connectStep >= 0 && connectStep <= 4) {
    copyText(status, statusSize, translateMessage("Connecting to Internet..."));
  } else {
    copyText(status, statusSize, translateMessage("Connecting..."));
  }
}
