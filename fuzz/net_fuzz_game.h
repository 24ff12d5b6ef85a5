// The game's network side set up for the protocol fuzz targets: stand-in
// trucks, tracks and parts, this machine on loopback with the clock held,
// and a lobby either hosted (one client, one computer player) or joined.
// Nobody listens at the other machines' ports: what the game sends them is
// lost.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "app/game_hooks.h"
#include "foundation/system/clock.h"
#include "foundation/system/fatal_error.h"
#include "net/host_lookup.h"
#include "net/net_messages.h"
#include "net/net_protocol.h"
#include "net/net_services.h"

namespace netfuzz {

inline const char* gTrackNames[] = {"valley.sit", "canyon.sit"};
inline const char* gTruckNames[] = {"pickup.trk", "ranger.trk", "hauler.trk"};

inline SNetGameServices fuzzServices() {
  SNetGameServices s;
  s.localPlayerCount = [] { return 1; };
  s.localPlayerName = [](int) { return "Hostess"; };
  s.localPlayerTruck = [](int) { return 0; };
  s.truckCount = [] { return 3; };
  s.findTruck = [](const char* name) {
    for (int i = 0; i < 3; ++i)
      if (std::strcmp(gTruckNames[i], name) == 0) return i;
    return -1;
  };
  s.truckFileName = [](int t) { return t >= 0 && t < 3 ? gTruckNames[t] : ""; };
  s.truckModelName = [](int) { return "Truck"; };
  s.truckClass = [](int t) { return t + 1; };
  s.truckChecksum = [](int t) { return int32_t(0x100 * (t + 1)); };
  s.trackCount = [] { return 2; };
  s.currentTrack = [] { return 0; };
  s.findTrack = [](const char* name) {
    for (int i = 0; i < 2; ++i)
      if (std::strcmp(gTrackNames[i], name) == 0) return i;
    return -1;
  };
  s.trackFileName = [](int t) { return t >= 0 && t < 2 ? gTrackNames[t] : ""; };
  s.trackDisplayName = [](int t) { return t >= 0 && t < 2 ? gTrackNames[t] : ""; };
  s.trackChecksum = [](int t) { return int32_t(0x1111 * (t + 1)); };
  s.trackHasCourses = [](int t) { return t == 0; };
  s.partCount = [] { return 2; };
  s.partName = [](int p) { return p == 0 ? "bullbar" : "snorkel"; };
  s.findPart = [](const char* name) { return std::strcmp(name, "bullbar") == 0 ? 0 : std::strcmp(name, "snorkel") == 0 ? 1 : -1; };
  s.lapCount = [] { return 2; };
  return s;
}

inline bool localIsLoopback(char* buffer, int size) {
  std::strncpy(buffer, "127.0.0.1", size_t(size));
  return true;
}

struct SNetFuzzGame {
  // The game's handlers are those of `hooks`.
  explicit SNetFuzzGame(const SNetGameHooks& hooks) {
    resetTicks(kTicksPerSecond, 0);
    holdTicks(true);
    registerGameLibraryHooks();
    // A fatal error is a finding: the fuzzer keeps the input that led to it.
    setFatalCleanupHooks([] { std::abort(); }, nullptr);
    static SHostResolver resolver;
    resolver.localName = localIsLoopback;
    setHostResolver(&resolver);
    setNetGameServices(fuzzServices());
    setNetGameHooks(hooks);
    if (!gUdpSocket.createUdp() || !gUdpSocket.bind(0) || !gUdpSocket.setNonBlocking(0)) std::abort();
    if (!gUdpSocket.getLocalAddress(gLocalAddr)) std::abort();
    gLocalAddr.ip = IpAddr{{127, 0, 0, 1}};
    // Nobody listens at these ports: what the game sends them is lost.
    other.set(IpAddr{{127, 0, 0, 2}}, 9);
    second.set(IpAddr{{127, 0, 0, 3}}, 9);
    stranger.set(IpAddr{{127, 0, 0, 4}}, 9);
  }

  void advance(double seconds) {
    ticks += uint64_t(seconds * kTicksPerSecond);
    advanceTicksTo(ticks);
  }

  // This machine hosts with one client (the other machine) and one bot.
  void startServer() {
    gNetGame.leaveGame(false);
    gNetGame.linkState = 2;
    char message[256];
    if (!gNetGame.host(kLanGame, message, sizeof message)) std::abort();
    const int c = gNetGame.addConnection(other, 1, 8, getPartsChecksum());
    SNetPlayerState visitor;
    std::strcpy(visitor.name, "Visitor");
    std::strcpy(visitor.truckName, "ranger.trk");
    visitor.connection = uint8_t(c);
    gNetGame.addPlayer(visitor);
    gNetGame.addBot("BotRacer 1");
  }

  // This machine joined the other machine's lobby.
  void startClient() {
    gNetGame.leaveGame(false);
    gNetGame.linkState = 2;
    char message[256];
    if (!gNetGame.beginJoinGame(other, message, sizeof message, nullptr)) std::abort();
    SNetGameSettings block;
    block.serial = 1;
    std::strcpy(block.trackName, "valley.sit");
    block.trackChecksum = 0x1111;
    block.laps = 3;
    block.maxPlayers = 8;
    block.allowedVehicleClasses = 31;
    block.connectionCount = 3;
    block.connections[0].address = other;
    block.connections[1].address = gLocalAddr;
    block.connections[2].address = second;
    block.playerCount = 2;
    std::strcpy(block.players[0].name, "Server");
    std::strcpy(block.players[1].name, "Hostess");
    std::strcpy(block.players[1].truckName, "pickup.trk");
    block.players[1].connection = 1;
    SNetPacket accept;
    buildJoinAccept(accept, 1, block);
    dispatchNetPacket(gNetGame, other, accept, true, gNetClock);
    if (gNetGame.state != 3) std::abort();
  }

  // Plays the input's packet records from `at`: each is handed to the handler,
  // the clock steps, `frame` runs when the record asks for a frame and
  // `check` after every record.
  template <class Frame, class Check>
  void playRecords(const uint8_t* data, size_t size, size_t at, Frame frame, Check check) {
    SNetPacket packet;
    while (at + 4 <= size) {
      const IpAddrPort* senders[] = {&other, &second, &stranger, &gLocalAddr};
      const IpAddrPort from = *senders[data[at] & 3];
      const uint8_t flags = data[at + 1];
      size_t length = size_t(data[at + 2]) | size_t(data[at + 3]) << 8;
      at += 4;
      if (length > size - at) length = size - at;
      if (length > size_t(kMaxReceiveSize)) length = kMaxReceiveSize;
      std::memset(packet.wire, 0, sizeof packet.wire);
      std::memcpy(packet.wire, data + at, length);
      packet.length = int32_t(length) + 4;
      at += length;
      dispatchNetPacket(gNetGame, from, packet, (flags & 1) != 0, gNetClock);
      advance(double(flags >> 2) / 10.0);
      if (flags & 2) frame();
      check();
      if (gNetGame.connectionCount < 0 || gNetGame.connectionCount > kMaxNetConnections) std::abort();
      if (gNetGame.playerCount < 0 || gNetGame.playerCount > kMaxNetPlayers) std::abort();
      if (gChatOutCount < 0 || gChatOutCount > kMaxChatOut || gKickNoticeCount < 0 || gKickNoticeCount > kMaxKicks)
        std::abort();
    }
  }

  IpAddrPort other, second, stranger;
  uint64_t ticks = 0;
};

inline SNetFuzzGame& fuzzGame(const SNetGameHooks& hooks) {
  static SNetFuzzGame game(hooks);
  return game;
}

}  // namespace netfuzz
