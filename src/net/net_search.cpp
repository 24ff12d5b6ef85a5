/*
 * Finds games on the local network and answers the searches of other machines. Opening a search
 * clears the list and makes a broadcast due; repeated updates then send requests and pings, while
 * the receive handlers fill the same file-level list and refresh its times. An entry lives as long
 * as its server keeps being heard. Requests carry the sender's clock and answers return it, so a
 * round trip needs no table of requests under way. The chat servers' ping answers are also taken
 * in here.
 */
#include "net/net_search.h"

#include <cstdlib>
#include <cstring>

#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "net/net_game.h"
#include "net/net_messages.h"
#include "net/net_protocol.h"
#include "net/net_services.h"

namespace {

int gSearchKind = 0;  // 0 closed, 1 LAN
SServerSearchEntry* gSearchList = nullptr;
int gSearchCount = 0;
float gBroadcastInterval = 3.0f;
int32_t gLastBroadcast = 0;

constexpr float kFirstBroadcastInterval = 3.0f;
constexpr float kBroadcastBackOff = 1.5f;
constexpr float kMostBroadcastInterval = 5.0f;
constexpr float kBroadcastOpenedAgo = 10.0f;
constexpr float kSearchEntryStartAge = 300.0f;
constexpr float kSilentServer = 10.0f;    // direct requests from here on
constexpr float kLostServer = 20.0f;      // removed after this
constexpr float kDirectRequestGap = 2.0f;  // between direct requests, and between pings
constexpr float kPingAge = 10.0f;

// Saturates instead of wrapping: 300 becomes 255, where a plain cast would give 44.
uint8_t clampByte(int value) { return uint8_t(value < 0 ? 0 : value > 255 ? 255 : value); }

void sendSearchRequest(CNetGame& game, const IpAddrPort& to) {
  SNetPacket packet;
  buildValuePacket(packet, kNetServerSearch, gNetClock);
  sendNetPacket(game, to, packet);
}

// The last broadcast is set 10 s back, beyond the 3 s interval, so the next update broadcasts at
// once.
void resetBroadcast() {
  gBroadcastInterval = kFirstBroadcastInterval;
  gLastBroadcast = netClockAgo(kBroadcastOpenedAgo);
}

// Assigns the whole entry, since the grown list's memory starts out raw. The times lie 300 s back
// so that a ping is due immediately; lastSeen does too, so a caller must set it or the next update
// drops the entry as lost.
void initEntry(SServerSearchEntry& entry) {
  entry = SServerSearchEntry();
  entry.ping = -1.0f;
  entry.source = 1;
  const int32_t past = netClockAgo(kSearchEntryStartAge);
  entry.lastDirectSearch = past;
  entry.lastSeen = past;
  entry.lastPing = past;
  entry.lastPingReply = past;
}

}  // namespace

// ---------------------------------------------------------------- records

void writeServerInfo(const SServerInfo& info, uint8_t* out) {
  // Clears the block first, so bytes behind a short text go out as zeros rather than leftovers.
  // The texts take offsets 0..47 and 48..79, the single bytes 80..87.
  std::memset(out, 0, kServerInfoSize);
  copyText(reinterpret_cast<char*>(out), sizeof info.hostName, info.hostName);
  copyText(reinterpret_cast<char*>(out + 48), sizeof info.trackName, info.trackName);
  out[80] = info.platform;
  out[81] = info.raceType;
  out[82] = info.laps;
  out[83] = info.progress;
  out[84] = info.players;
  out[85] = info.maxPlayers;
  out[86] = info.teamMode;
  out[87] = info.hasPassword;
}

SServerInfo readServerInfo(const uint8_t* in) {
  SServerInfo info;
  std::memcpy(info.hostName, in, sizeof info.hostName);
  // A peer may fill all 48 bytes without a terminator, so the last one is forced to zero.
  info.hostName[sizeof info.hostName - 1] = 0;
  std::memcpy(info.trackName, in + 48, sizeof info.trackName);
  info.trackName[sizeof info.trackName - 1] = 0;
  info.platform = in[80];
  info.raceType = in[81];
  info.laps = in[82];
  info.progress = in[83];
  info.players = in[84];
  info.maxPlayers = in[85];
  info.teamMode = in[86];
  info.hasPassword = in[87];
  return info;
}

void getRaceProgressInfo(int& laps, int& progress) {
  const SNetGameServices& s = netServices();
  laps = s.lapCount();
  progress = -1;
  if (gNetGame.state < 4 || laps <= 0) return;
  // For timed races the progress is whole minutes elapsed: a limit of 600 s with 420 s remaining
  // gives 3.
  if (s.isTimeLimitedRaceType(s.raceType()))
    progress = int((s.raceTimeLimit() - s.raceTimeRemaining()) / 60.0f);
  else
    progress = s.highestLapReached();
  if (progress < 0) progress = 0;
  if (progress > laps) progress = laps;
}

void getServerInfo(CNetGame& game, SServerInfo& info) {
  const SNetGameServices& s = netServices();
  info = SServerInfo();
  if (s.localPlayerCount() > 0) copyText(info.hostName, sizeof info.hostName, s.localPlayerName(0));
  const int track = s.currentTrack();
  if (track >= 0) copyText(info.trackName, sizeof info.trackName, s.trackFileName(track));
  info.platform = 1;
  info.raceType = clampByte(s.raceType());
  int laps = 0;
  int progress = -1;
  getRaceProgressInfo(laps, progress);
  info.laps = uint8_t(laps);
  // A progress of -1, meaning the race has not started, travels as 255.
  info.progress = uint8_t(progress);
  int humans = 0;
  for (int i = 0; i < game.playerCount; ++i) {
    const SNetPlayerState& p = game.players[i].state;
    // The connection index is checked before it is used on the table; bots and players with an
    // index outside it are not counted.
    if (p.isBot || p.connection >= game.connectionCount) continue;
    if (game.connections[p.connection].kind != 1) ++humans;
  }
  info.players = clampByte(humans);
  info.maxPlayers = clampByte(game.getEffectiveMaxPlayers());
  info.teamMode = gTeamMode ? 1 : 0;
  info.hasPassword = currentGamePasswordCheck() != 0 ? 1 : 0;
}

// ---------------------------------------------------------------- the list

int addServerSearchEntry() {
  if (gSearchCount >= kMaxServerSearchEntries) return -1;
  // Growing may move the list, so pointers and references to entries do not outlive an add; keep
  // indices instead.
  void* grown = std::realloc(gSearchList, size_t(gSearchCount + 1) * sizeof(SServerSearchEntry));
  if (!grown) FATAL_ERROR_IN(kNetGameErrorFile, "Out of memory!");
  gSearchList = static_cast<SServerSearchEntry*>(grown);
  initEntry(gSearchList[gSearchCount]);
  return gSearchCount++;
}

int findServerSearchEntry(const IpAddrPort& address) {
  for (int i = 0; i < gSearchCount; ++i)
    if (gSearchList[i].address == address) return i;
  return -1;
}

void removeServerSearchEntry(int index) {
  if (index < 0 || index >= gSearchCount) return;
  // Closes the gap and keeps the order, so every later entry's index falls by one. The memory is
  // not shrunk.
  for (int i = index; i < gSearchCount - 1; ++i) gSearchList[i] = gSearchList[i + 1];
  --gSearchCount;
}

SServerSearchEntry* serverSearchEntry(int index) {
  return index >= 0 && index < gSearchCount ? &gSearchList[index] : nullptr;
}

// ---------------------------------------------------------------- the handlers

// A request cut short is answered too: the bytes that did not come read as 0.
void receiveServerSearch(CNetGame& game, const IpAddrPort& from, const SNetPacket& packet) {
  if (game.role == 1 && gGameKind == kLanGame) game.sendServerInfo(from, packet.i32(8));
}

void receiveServerInfo(CNetGame&, const IpAddrPort& from, const SNetPacket& packet, int32_t time) {
  // The length check guarantees the 12 bytes before the record and the 88 of the record itself.
  if (gSearchKind == 0 || packet.length < kNetServerInfoLength) return;
  int index = findServerSearchEntry(from);
  if (index < 0) index = addServerSearchEntry();
  if (index < 0) return;  // the list is full
  SServerSearchEntry& entry = gSearchList[index];
  // A known server's entry is reset as well, so a repeated answer replaces the old information
  // instead of adding a duplicate.
  initEntry(entry);
  entry.address = from;
  entry.source = 1;
  entry.info = readServerInfo(packet.at(12, kServerInfoSize));
  const int32_t echo = packet.i32(8);
  // An echo of 0 gives no time to measure from: the ping stays -1 and the next update sends a ping
  // request.
  if (echo != 0) {
    entry.ping = netClockDiff(echo, time);
    entry.lastPingReply = time;
  }
  entry.lastSeen = time;
}

void receiveServerClosing(CNetGame&, const IpAddrPort& from) {
  const int index = findServerSearchEntry(from);
  if (index >= 0 && gSearchList[index].source == 1) removeServerSearchEntry(index);
}

void receiveChatServerAnswer(CNetGame& game, const IpAddrPort& from, const SNetPacket& packet, int32_t time) {
  if (packet.length < kNetChatServerAnswerLength) return;
  const int32_t echo = packet.i32(8);
  IpAddrPort reported;
  std::memcpy(reported.ip.bytes, packet.at(12, 4), 4);
  // Port and value arrive high byte first: the port bytes 0x1A, 0x0B make 6667.
  const uint8_t* port = packet.at(16, 2);
  reported.port = uint16_t((port[0] << 8) | port[1]);
  const uint8_t* v = packet.at(20, 4);
  const int32_t value = int32_t((uint32_t(v[0]) << 24) | (uint32_t(v[1]) << 16) | (uint32_t(v[2]) << 8) | v[3]);
  bool fromChatServer = false;
  for (int i = 0; i < game.chatServerCount && i < kMaxChatServers; ++i) {
    SNetChatServer& server = game.chatServers[i];
    // Matches by IP alone and does not stop at the first hit, so list entries that share an
    // address are all updated.
    if (!(server.address == from.ip)) continue;
    fromChatServer = true;
    server.lastReply = time;
    server.ping = netClockDiff(echo, time);
    server.publicAddress = reported;
    server.reportedValue = value;
  }
  // Only a listed chat server may tell this machine its public address.
  if (fromChatServer && gPublicAddr.port == 0) gPublicAddr = reported;
}

void serverSearchPingReplied(const IpAddrPort& from, float ping, int32_t time) {
  for (int i = 0; i < gSearchCount; ++i) {
    if (!(gSearchList[i].address == from)) continue;
    gSearchList[i].ping = ping;
    gSearchList[i].lastPingReply = time;
    // A ping reply counts as a sign of life too, so it also postpones the removal of a silent
    // server.
    gSearchList[i].lastSeen = time;
  }
}

void ignoreTransferPacket(const SNetPacket&) {}

// ---------------------------------------------------------------- the search

bool CNetGame::openServerSearch(int kind, char* message, size_t size) {
  if (message && size) message[0] = 0;
  // Any earlier search ends first, which empties the list and sets the kind to 0; the new kind
  // must therefore be set afterwards.
  closeServerSearch();
  gSearchKind = kind;
  gGameKind = kind;
  if (kind == kLanGame && !startLink(message, size)) {
    gSearchKind = 0;
    return false;
  }
  resetBroadcast();
  return true;
}

// Keeps the servers already found and only restarts the broadcast timing; calling it without an
// open search is fatal.
void CNetGame::refreshServerSearch() {
  if (gSearchKind == 0) FATAL_ERROR_IN(kNetGameErrorFile, "CNetGame::refreshServerSearch - search is not open");
  resetBroadcast();
  updateServerSearch();
}

void CNetGame::updateServerSearch() {
  // Polling comes before the ageing below, so an answer handled here counts before its server is
  // judged silent. No entry reference may be held across it, as the list can grow.
  pollNetwork(*this);
  updateNetClock();
  const int32_t now = gNetClock;
  if (gSearchKind == kLanGame && netClockDiff(gLastBroadcast, now) > gBroadcastInterval) {
    sendSearchRequest(*this, gBroadcastDest);
    gLastBroadcast = now;
    // The gaps widen from 3 s to 4.5 s, then 6.75 s is cut to 5 s, where they stay.
    gBroadcastInterval *= kBroadcastBackOff;
    if (gBroadcastInterval > kMostBroadcastInterval) gBroadcastInterval = kMostBroadcastInterval;
    // The broadcast reaches the listed servers as well, so it counts as their direct request and
    // holds those back for 2 s.
    for (int i = 0; i < gSearchCount; ++i) gSearchList[i].lastDirectSearch = now;
  }
  // The index advances only at the loop's end: after a removal the next entry has moved into this
  // slot and must still be looked at.
  for (int i = 0; i < gSearchCount;) {
    SServerSearchEntry& entry = gSearchList[i];
    if (entry.source != 1) FATAL_ERROR_IN(kNetGameErrorFile, "Invalid server search source!");
    const float silent = netClockDiff(entry.lastSeen, now);
    if (silent > kLostServer) {
      removeServerSearchEntry(i);
      continue;
    }
    // Between 10 and 20 s of silence the server is asked directly. For example, at 12 s with the
    // last request 3 s ago another goes out; with it 1 s ago none does.
    if (silent > kSilentServer && netClockDiff(entry.lastDirectSearch, now) > kDirectRequestGap) {
      sendSearchRequest(*this, entry.address);
      entry.lastDirectSearch = now;
    }
    // Pings while the round trip is unknown or its last reply is over 10 s old. The gap since
    // lastPing keeps an unanswered ping from being repeated on every update.
    if ((entry.ping < 0.0f || netClockDiff(entry.lastPingReply, now) > kPingAge) &&
        netClockDiff(entry.lastPing, now) > kDirectRequestGap) {
      SNetPacket ping;
      buildValuePacket(ping, kNetPingRequest, now);
      sendNetPacket(*this, entry.address, ping);
      entry.lastPing = now;
    }
    ++i;
  }
}

// Ends the life of every pointer serverSearchEntry gave out. A second call changes nothing, since
// free accepts null.
void CNetGame::closeServerSearch() {
  std::free(gSearchList);
  gSearchList = nullptr;
  gSearchCount = 0;
  gSearchKind = 0;
}

int CNetGame::getServerSearchKind() const { return gSearchKind; }
int CNetGame::getServerSearchCount() const { return gSearchCount; }

// Copies the values out, so the result survives later list changes. A bad index is fatal here,
// whereas serverSearchEntry returns null for it.
void CNetGame::getServerSearchInfo(int index, SServerSearchInfo& out) const {
  if (index < 0 || index >= gSearchCount) FATAL_ERROR_IN(kNetGameErrorFile, "CNetGame::getServerSearchInfo - invalid index!");
  out.info = gSearchList[index].info;
  out.address = gSearchList[index].address;
  out.ping = gSearchList[index].ping;
}

void CNetGame::sendServerInfo(const IpAddrPort& to, int32_t echo) {
  SNetPacket packet;
  packet.start(kNetServerInfo);
  packet.length = kNetServerInfoLength;
  // The searcher's own clock value goes back unchanged, so the two machines' clocks need not
  // agree.
  packet.put32(8, echo);
  SServerInfo info;
  getServerInfo(*this, info);
  writeServerInfo(info, packet.at(12, kServerInfoSize));
  sendNetPacket(*this, to, packet);
}
