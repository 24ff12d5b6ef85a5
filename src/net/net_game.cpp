/*
 * Keeps the network game running around one UDP socket, one receive buffer and a clock of its own.
 * createUdp opens and binds the socket, discards what was waiting and restarts the clock. From
 * then on pollNetwork advances the clock, hands each waiting datagram to the dispatcher and then
 * runs the periodic work through a table of hooks, where a null entry is skipped. goOffline undoes
 * all this, and start-up, shutdown and the link checks build on it. The hooks belong in place
 * before init, which already calls one.
 */
#include "net/net_game.h"

#include <strings.h>

#include <cstring>
#include <ctime>
#include <string>

#include "foundation/config/ini_file.h"
#include "foundation/config/message_table.h"
#include "foundation/io/codecs.h"
#include "foundation/system/clock.h"
#include "foundation/system/entry_point.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/random_number.h"
#include "foundation/system/text_format.h"
#include "net/host_lookup.h"
#include "net/net_protocol.h"
#include "platform/platform.h"

CNetGame gNetGame;

float networkReliability = 100.0f;
int enableLog = 0;
int showTestServers = 0;
int lanPortNumber = 7647;
int inetPortRangeLo = 6000;
int inetPortRangeHi = 9999;
// 31 is binary 11111, so the five lowest class bits start switched on.
int allowedVehicleClasses = 31;
int allowLateJoin = 1;
int gGameKind = 0;

Socket gUdpSocket;
IpAddrPort gLocalAddr = {IpAddr{}, 7647};
IpAddrPort gPublicAddr;
IpAddrPort gBroadcastDest;
uint16_t gBroadcastPort = 0;
SNetPacket gRxPacket;
int32_t gNetStats[kNetStatCount];
char gDisconnectText[kNetTextSize];
char gKickText[kNetTextSize];

int32_t gNetClock = 0;
int32_t gNetClockLastTicks = 0;

namespace {

SNetGameHooks gHooks;

// The tick reading the network clock has counted up to (the ticks of a
// part of a unit stay for the next reading).
uint32_t gCountedTicks = 0;

constexpr int32_t kNetClockStart = 0x780000;  // 120 s
constexpr int32_t kMaxClockStep = 0x20000;    // 2 s
// One second is 65536 units of 18 ticks, which makes 1,179,648 ticks.
constexpr uint32_t kTicksPerUnit = 18;
constexpr float kMaxClockSeconds = 600.0f;

constexpr int kUdpTries = 6;
constexpr int kDrainBatch = 20;

int32_t gPartsChecksum = 0;
int64_t gPartsChecksumTime = 0;
// 0 means not looked up yet, 1 means looked up without a result, and any other value is the
// identifier.
int32_t gMachineId = 0;
constexpr uint32_t kMachineIdScramble = 0x5D3C7A19u;

// Takes the key's value only when it is a usable port.
void readPortKey(CIniFile& ini, const char* key, int& port) {
  // Starting from the current port means that a value getInt leaves alone is simply stored back.
  int value = port;
  ini.getInt(key, value);
  if (value >= 1024 && value <= 65535) port = value;
}

}  // namespace

// Replaces the whole table, so an entry the new table leaves unset becomes null even if the old
// one had it.
void setNetGameHooks(const SNetGameHooks& hooks) { gHooks = hooks; }
const SNetGameHooks& netGameHooks() { return gHooks; }

void resetNetStats() { std::memset(gNetStats, 0, sizeof gNetStats); }

// ---------------------------------------------------------------- network clock

void resetNetClock() {
  gNetClock = kNetClockStart;
  // Counting starts at the present reading, so time before the reset is never added to the clock.
  gCountedTicks = uint32_t(getTicks());
  gNetClockLastTicks = int32_t(gCountedTicks / kTicksPerUnit);
}

int32_t updateNetClock() {
  const uint32_t ticks = uint32_t(getTicks());
  // The system clock is a 32-bit count that wraps: the difference is taken
  // modulo 2^32, and a reading behind the last one adds nothing.
  const int32_t elapsed = int32_t(ticks - gCountedTicks);
  int32_t units = 0;
  // A gap of 2^31 ticks or more, about 30 minutes, also looks negative here and adds nothing.
  if (elapsed < 0) {
    gCountedTicks = ticks;
  } else {
    units = int32_t(uint32_t(elapsed) / kTicksPerUnit);
    // After a long stall the excess is dropped for good: the count jumps to the present reading,
    // so later calls do not catch up on it.
    if (units > kMaxClockStep) {
      units = kMaxClockStep;
      gCountedTicks = ticks;
    } else {
      // Only whole units are counted. With 40 ticks elapsed, 2 units are added and the count moves
      // by 36; the other 4 ticks stay for the next call, so frequent polling loses no time.
      gCountedTicks += uint32_t(units) * kTicksPerUnit;
    }
  }
  gNetClockLastTicks = int32_t(gCountedTicks / kTicksPerUnit);
  gNetClock = int32_t(uint32_t(gNetClock) + uint32_t(units));
  return units;
}

float netClockDiff(int32_t from, int32_t to) {
  // Unsigned subtraction keeps the result right across the wrap: from 0x7FFF0000 to 0x80010000
  // gives 0x20000, which is 2 s. It holds for times less than 32768 s apart; beyond that the sign
  // flips.
  const int32_t d = int32_t(uint32_t(to) - uint32_t(from));
  if (d <= 0) return 0.0f;
  const float seconds = float(d) * (1.0f / kNetClockSecond);
  return seconds > kMaxClockSeconds ? kMaxClockSeconds : seconds;
}

float netClockSignedDiff(int32_t from, int32_t to) {
  const int32_t d = int32_t(uint32_t(to) - uint32_t(from));
  const float seconds = float(d) / float(kNetClockSecond);
  if (seconds > kMaxClockSeconds) return kMaxClockSeconds;
  if (seconds < -kMaxClockSeconds) return -kMaxClockSeconds;
  return seconds;
}

int32_t netClockAgo(float seconds) {
  // The result may be negative and still compare correctly. Just after a reset, 600 s ago is
  // 7,864,320 - 39,321,600 = -31,457,280, and netClockDiff from there to now gives 600.
  return int32_t(uint32_t(gNetClock) - uint32_t(int32_t(seconds * float(kNetClockSecond))));
}

// ---------------------------------------------------------------- start-up and shutdown

void CNetGame::init() {
  netLog("CNetGame::init");
  initSockets();
  createDnsMutex();
  resetNetClock();
  clearChatHistory();
  clearChatOut();
  if (gHooks.clearChat) gHooks.clearChat(*this);
  leaveGame(false);
  initTrackTransfers();
  initialised = true;
}

void CNetGame::shutdown() {
  // The game socket and the activities using it must end before killSockets takes the socket layer
  // down.
  goOffline();
  freeTrackTransfers();
  shutdownDns();
  debugPrint("killSockets\n");
  killSockets();
  initialised = false;
}

void CNetGame::goOffline() {
  leaveGame(false);
  // The chat quits, then the presence service logs off.
  if (gHooks.goingOffline) gHooks.goingOffline(*this);
  resetChatServerPings();
  closeServerSearch();
  closeTrackQuery();
  // Transfers are cancelled while the socket is still open. killUDP calls the same hook if it
  // closes a socket, so the hook must tolerate two or three calls in a row.
  if (gHooks.cancelTrackTransfers) gHooks.cancelTrackTransfers();
  killUDP();
  if (gHooks.cancelTrackTransfers) gHooks.cancelTrackTransfers();
  gLocalAddr.ip = gAnyAddr;
  gPublicAddr.ip = gAnyAddr;
  gPublicAddr.port = 0;
  linkState = 0;
  // Unread kick and disconnect texts are lost here, so a caller that wants to show one must copy
  // it first.
  gKickText[0] = 0;
  gDisconnectText[0] = 0;
}

void CNetGame::resetChatServerPings() {
  for (SNetChatServer& server : chatServers) {
    server.ping = -1.0f;
    server.pingInterval = 1.0f;
    server.publicAddress.port = 0;
    // 600 s is the largest age netClockDiff reports, so a server starts out as long silent. The
    // stamps are relative to gNetClock and must be set again after a clock reset.
    server.lastReply = netClockAgo(600.0f);
    server.lastPing = netClockAgo(600.0f);
  }
}

// ---------------------------------------------------------------- settings

void CNetGame::readSettings(CIniFile& ini) {
  ini.getFloat("networkReliability", networkReliability);
  ini.getInt("enableLog", enableLog);
  ini.getInt("postEnterLeaveMessages", postEnterLeaveMessages);
  ini.getInt("chatClientListFormat", chatClientListFormat);
  ini.getInt("allowedVehicleClasses", allowedVehicleClasses);
  ini.getInt("allowLateJoin", allowLateJoin);
  ini.getInt("showTestServers", showTestServers);
  readPortKey(ini, "lanPortNumber", lanPortNumber);
  readPortKey(ini, "inetPortRangeLo", inetPortRangeLo);
  readPortKey(ini, "inetPortRangeHi", inetPortRangeHi);
  // createUdp takes a remainder by high - low + 1, which must stay positive. If the file sets only
  // the low port, to 12000, the kept high port 9999 would lie below it; the swap gives
  // 9999..12000.
  if (inetPortRangeHi < inetPortRangeLo) {
    const int low = inetPortRangeHi;
    inetPortRangeHi = inetPortRangeLo;
    inetPortRangeLo = low;
  }
}

void CNetGame::writeSettings(CIniFile& ini) {
  ini.setInt("lanPortNumber", lanPortNumber);
  ini.setInt("inetPortRangeLo", inetPortRangeLo);
  ini.setInt("inetPortRangeHi", inetPortRangeHi);
  ini.setInt("postEnterLeaveMessages", postEnterLeaveMessages);
  ini.setInt("chatClientListFormat", chatClientListFormat);
  ini.setInt("allowedVehicleClasses", allowedVehicleClasses);
  ini.setInt("allowLateJoin", allowLateJoin);
}

// ---------------------------------------------------------------- the game socket

bool CNetGame::createUdp(char* message, size_t size) {
  debugPrint("CNetGame::createUdp {\n");
  if (message && size) message[0] = 0;
  // The state stays at 1 on success as well as on failure; moving it on to 2, or back to 0, is
  // left to the caller.
  linkState = 1;
  // A socket that is already open keeps its port, but the addresses, clock and ping state below
  // are still renewed.
  if (!gUdpSocket.isOpen()) {
    bool created = false;
    for (int attempt = 0; attempt < kUdpTries && !created; ++attempt) {
      int port = lanPortNumber;
      // A LAN game or a pending command-line server needs the fixed port, so its tries repeat the
      // same one. Otherwise each try draws a new port, which gets past ports already in use.
      if (gGameKind != kLanGame && commandLineMode != 1)
        port = inetPortRangeLo + randomNumber() % (inetPortRangeHi - inetPortRangeLo + 1);
      // A try that failed after creating its socket leaves it open, so each new try closes it
      // first.
      gUdpSocket.close();
      if (!gUdpSocket.createUdp()) {
        copyText(message, size, translateMessage("Can't create datagram socket"));
        continue;
      }
      gUdpSocket.setBroadcast(1);
      if (!gUdpSocket.setNonBlocking(0)) {
        copyText(message, size, translateMessage("Can't turn off blocking mode for socket"));
        continue;
      }
      if (!gUdpSocket.bind(uint16_t(port))) {
        formatText(message, size, translateFormat("Can't bind UDP socket to port %d"), port);
        continue;
      }
      gLocalAddr.port = uint16_t(port);
      netLog("created UDP on port %d", port);
      // The message can still hold the reason of an earlier failed try, so callers must go by the
      // return value.
      created = true;
    }
    if (!created) {
      killUDP();
      return false;
    }
  }
  SHostEntry local;
  if (getLocalHostInfo(local) && local.addressCount > 0) gLocalAddr.ip = local.addresses[0];
  gBroadcastDest.set(gBroadcastAddr, gBroadcastPort ? gBroadcastPort : uint16_t(lanPortNumber));
  if (myConnection >= 0 && myConnection < kMaxNetConnections) connections[myConnection].address = getMyAddress();
  // Old datagrams are thrown away before the clock restarts, so none of them reaches the handlers
  // with a new time.
  drainUdp(*this);
  resetNetClock();
  // Must follow resetNetClock, because the ping stamps are computed from the new clock value.
  resetChatServerPings();
  debugPrint("} CNetGame::createUdp\n");
  return true;
}

void killUDP() {
  if (!gUdpSocket.isOpen()) return;
  debugPrint("killUDP {\n");
  gUdpSocket.close();
  if (gHooks.cancelTrackTransfers) gHooks.cancelTrackTransfers();
  debugPrint("} killUDP\n");
}

void drainUdp(CNetGame&) {
  if (!gUdpSocket.isOpen()) return;
  const int pause = gPauseWhenInactive;
  gPauseWhenInactive = 0;
  // Messages are pumped before each batch of 20. With 45 datagrams waiting, the batches take 20,
  // 20 and 5, and the next receive finds nothing and ends both loops. The data lands in gRxPacket,
  // so a handler still reading that packet must not cause a drain.
  for (bool more = true; more;) {
    pumpMessages();
    IpAddrPort from;
    for (int i = 0; i < kDrainBatch && more; ++i)
      more = gUdpSocket.receive(gRxPacket.wire, kMaxReceiveSize, &from) > 0;
  }
  gPauseWhenInactive = pause;
}

// ---------------------------------------------------------------- the frame's poll

void pollNetwork(CNetGame& game) {
  updateNetClock();
  if (gHooks.checkConnections) gHooks.checkConnections(game);
  // The socket is tested on every pass because a handler may have closed it while dealing with the
  // last packet.
  while (gUdpSocket.isOpen()) {
    gRxPacket.length = 0;
    IpAddrPort from;
    const int n = gUdpSocket.receive(gRxPacket.wire, kMaxReceiveSize, &from);
    if (n <= 0) break;
    // The handlers find zeros past what arrived, not the last datagram's bytes.
    std::memset(gRxPacket.wire + n, 0, sizeof gRxPacket.wire - size_t(n));
    gNetStats[kStatBytesReceived] += n;
    gNetStats[kStatPacketsReceived] += 1;
    // The length is four more than the bytes received: a 20-byte datagram gets length 24.
    gRxPacket.length = n + 4;
    // A fresh reading for each datagram stamps it with the time it was taken up, not the start of
    // the frame, which matters for round-trip times.
    updateNetClock();
    dispatchNetPacket(game, from, gRxPacket, true, gNetClock);
  }
  if (gHooks.resendChatOut) gHooks.resendChatOut(game);
  if (gHooks.pollIrc) gHooks.pollIrc(game);
  if (gHooks.pollGameSpy) gHooks.pollGameSpy(game);
  if (gHooks.updateTrackTransfers) gHooks.updateTrackTransfers();
  if (gHooks.pingChatUsers) gHooks.pingChatUsers(game);
  processChunkQueue();
}

// ---------------------------------------------------------------- link state

IpAddrPort getMyAddress() { return gPublicAddr.ip == gAnyAddr ? gLocalAddr : gPublicAddr; }

bool checkInternetConnection(CNetGame& game, char* message, size_t size) {
  if (game.linkState == 2) return true;
  // Going offline forgets the recorded reason, so it is kept aside.
  char reason[kNetTextSize];
  copyText(reason, sizeof reason, gDisconnectText);
  game.goOffline();
  if (!reason[0]) copyText(reason, sizeof reason, "Disconnected from Internet");
  copyText(message, size, reason);
  gDisconnectText[0] = 0;
  return false;
}

bool isLinkLost(CNetGame& game, char* message, size_t size) {
  // A recorded reason is not enough: while linkState is still 2 the answer is false and the text
  // stays. When the answer is true, the game has already gone offline.
  return gDisconnectText[0] != 0 && !checkInternetConnection(game, message, size);
}

bool takeKickText(CNetGame& game, char* message, size_t size) {
  // With a game running and a server entry above 0, a waiting text is out of date and is dropped,
  // so it cannot appear later.
  if (game.role != 0 && game.serverConnection > 0) {
    gKickText[0] = 0;
    return false;
  }
  if (!gKickText[0]) return false;
  copyText(message, size, gKickText);
  gKickText[0] = 0;
  return true;
}

// ---------------------------------------------------------------- the race's calls

void CNetGame::sendGoPacket() {
  // Any role but 0 passes, a client's too, so the caller decides which machine sends the start.
  if (role == 0) return;
  goPacketPending = 1;
  netLog("Sending GO packet!");
  SNetPacket packet;
  packet.start(14);
  send(-1, packet);
}

void CNetGame::checkpointReached(int vehicleIndex) {
  if (role == 0) return;
  // Recorded before the ownership test, so it also names vehicles driven by other machines.
  checkpointPending = vehicleIndex;
  if (!isVehicleMine(vehicleIndex)) return;
  if (role != 1 && role != 2) FATAL_ERROR_IN(kNetGameErrorFile, "Hell froze");
  if (gHooks.checkpointReached) gHooks.checkpointReached(*this, vehicleIndex);
}

// ---------------------------------------------------------------- checks and identity

int32_t getPartsChecksum() {
  const int64_t now = int64_t(std::time(nullptr));
  // With no checksum kept yet the age does not matter, so a failed first read is tried again at
  // the next call.
  if (gPartsChecksum != 0 && now - gPartsChecksumTime < 60) return gPartsChecksum;
  gPartsChecksumTime = now;
  CCrc crc;
  if (!crc.addNamedFile("parts", "parts.txt")) return 0;
  // 0 is reserved for a file that could not be read, so a real checksum of 0 becomes 1.
  gPartsChecksum = crc.value == 0 ? 1 : int32_t(crc.value);
  return gPartsChecksum;
}

int32_t getMachineId() {
  if (gMachineId == 0) {
    const char* folder = getProgramFolder();
    std::string hostFolder = folder && *folder ? plat::hostPath(folder) : std::string();
    if (hostFolder.empty()) {
      hostFolder = plat::executablePath();
      const size_t slash = hostFolder.rfind('/');
      // Keeps the path up to and including the last slash: "/opt/game/bin" gives "/opt/game/", and
      // a bare name gives the current folder.
      hostFolder = slash == std::string::npos ? std::string(".") : hostFolder.substr(0, slash + 1);
    }
    uint32_t id = plat::fileSystemId(hostFolder.c_str());
    // A failed lookup must stay 0; scrambling it would turn it into a value that looks like a real
    // identifier.
    if (id != 0) id ^= kMachineIdScramble;
    gMachineId = id == 0 ? 1 : int32_t(id);
  }
  // The stored 1 prevents repeated lookups after a failure, and callers see it as 0.
  return gMachineId == 1 ? 0 : gMachineId;
}

namespace {

struct SPlatformNames {
  const char* name;
  const char* code;
  const char* display;
  bool translated;
};
// A row's position is its platform code, so the order must not change; platformOf and
// parsePlatformCode have their own limits to adjust when rows are added.
const SPlatformNames kPlatforms[] = {
    {"Unknown", "UN", "Unknown", true}, {"Intel", "PC", "PC", true},    {"Mac", "MC", "Mac", true},
    {"Dreamcast", "DC", "DC", true},    {"PX2", "PX", "PX2", false},   {"XBox", "XB", "XBox", false},
};

// Codes outside 1..5, such as -1 or 7, fall back to the "Unknown" row, so the index stays inside
// the table.
const SPlatformNames& platformOf(int code) { return kPlatforms[code >= 1 && code <= 5 ? code : 0]; }

}  // namespace

const char* platformName(int code) { return platformOf(code).name; }
const char* platformCode(int code) { return platformOf(code).code; }

const char* platformDisplayName(int code) {
  const SPlatformNames& p = platformOf(code);
  return p.translated ? translateMessage(p.display) : p.display;
}

int parsePlatformCode(const char* text) {
  if (!text) return 0;
  // Only codes 1 to 3 are recognised, in either letter case: "mc" gives 2, while "PX" and "XB"
  // give 0 like unknown text.
  for (int code = 1; code <= 3; ++code)
    if (strcasecmp(text, kPlatforms[code].code) == 0) return code;
  return 0;
}
