// The game protocol's tests: the real network game (gNetGame) on a loopback
// socket with its handlers, a small made-up game around it (tracks, trucks,
// local players, weather, the messages it shows), and scripted peers that
// send records and read what the game sends them, big packets put together.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "foundation/io/byte_order.h"
#include "net/net_garage.h"
#include "net/net_messages.h"
#include "net/net_protocol.h"
#include "net/net_services.h"
#include "net_test_support.h"

namespace nettest {

struct SFakeTrack {
  std::string file, display;
  int32_t checksum = 0;
  bool courses = true;
};
struct SFakeTruck {
  std::string file, model;
  int raceClass = 1;
  int32_t checksum = 0;
};
struct SPosted {
  uint32_t type = 0;
  std::string text, sender;
};

// The made-up game the protocol asks.
struct SFakeGame {
  std::vector<SFakeTrack> tracks;
  std::vector<SFakeTruck> trucks;
  int current = 0;
  int laps = 3;
  int raceType = 2;
  int weather = 0;
  int timeOfDay = 0;
  std::vector<std::string> localNames;
  std::vector<int> localTrucks;
  int truckType = 0;
  std::vector<SPosted> posted;
  HeldClock* clock = nullptr;  // the leave pages move it on 0.1 s each
  std::vector<std::string> parts;                       // the master part list
  std::vector<std::vector<std::array<float, 3>>> colours;  // each truck's paint colours (rgb)
  std::function<bool(int)> syncPage;  // the meeting points' pages; none ends the wait
  std::vector<int> places;            // each driver's place in the last race
  int pageCalls = 0;
  float lastPageSeconds = -1;

  void reset() { *this = SFakeGame(); }
  // The messages posted whose text contains the part.
  int postedCount(const std::string& part) const {
    int n = 0;
    for (const SPosted& p : posted)
      if (p.text.find(part) != std::string::npos) ++n;
    return n;
  }
};

inline SFakeGame& fake() {
  static SFakeGame game;
  return game;
}

inline SNetGameServices fakeServices() {
  SNetGameServices s;
  s.localPlayerCount = [] { return int(fake().localNames.size()); };
  s.localPlayerName = [](int l) { return fake().localNames.at(size_t(l)).c_str(); };
  s.localPlayerTruck = [](int l) { return fake().localTrucks.at(size_t(l)); };
  s.localPlayerTruckType = [](int) { return fake().truckType; };
  s.setLocalPlayerTruck = [](int l, int t) { fake().localTrucks.at(size_t(l)) = t; };
  s.addLocalPlayer = [](int) {
    fake().localNames.push_back("Second");
    fake().localTrucks.push_back(0);
  };
  s.removeLocalPlayer = [](int l) {
    fake().localNames.erase(fake().localNames.begin() + l);
    fake().localTrucks.erase(fake().localTrucks.begin() + l);
  };
  s.truckCount = [] { return int(fake().trucks.size()); };
  s.findTruck = [](const char* name) {
    for (size_t i = 0; i < fake().trucks.size(); ++i)
      if (strcasecmp(fake().trucks[i].file.c_str(), name) == 0) return int(i);
    return -1;
  };
  s.truckFileName = [](int t) { return fake().trucks.at(size_t(t)).file.c_str(); };
  s.truckModelName = [](int t) { return fake().trucks.at(size_t(t)).model.c_str(); };
  s.truckClass = [](int t) { return fake().trucks.at(size_t(t)).raceClass; };
  s.truckClassName = [](int c) {
    static const char* names[] = {"N/A", "Class 1", "Class 2", "Class 3"};
    return c >= 0 && c <= 3 ? names[c] : "N/A";
  };
  s.truckChecksum = [](int t) { return fake().trucks.at(size_t(t)).checksum; };
  s.trackCount = [] { return int(fake().tracks.size()); };
  s.currentTrack = [] { return fake().current; };
  s.setCurrentTrack = [](int t) { fake().current = t; };
  s.findTrack = [](const char* name) {
    for (size_t i = 0; i < fake().tracks.size(); ++i)
      if (strcasecmp(fake().tracks[i].file.c_str(), name) == 0) return int(i);
    return -1;
  };
  s.trackFileName = [](int t) { return fake().tracks.at(size_t(t)).file.c_str(); };
  s.trackDisplayName = [](int t) { return fake().tracks.at(size_t(t)).display.c_str(); };
  s.trackChecksum = [](int t) { return fake().tracks.at(size_t(t)).checksum; };
  s.trackHasCourses = [](int t) { return fake().tracks.at(size_t(t)).courses; };
  s.lapCount = [] { return fake().laps; };
  s.setLapCount = [](int laps) { fake().laps = laps; };
  s.raceType = [] { return fake().raceType; };
  s.isTimeLimitedRaceType = [](int type) { return type == 4 || type == 5; };
  s.weather = [] { return fake().weather; };
  s.timeOfDay = [] { return fake().timeOfDay; };
  s.setWeather = [](int w) { fake().weather = w; };
  s.setTimeOfDay = [](int t) { fake().timeOfDay = t; };
  s.weatherName = [](int w) {
    static const char* names[] = {"Clear", "Foggy", "Dense Fog", "Rain"};
    return names[w & 3];
  };
  s.timeOfDayName = [](int t) { return t ? "Dusk" : "Midday"; };
  s.postMessage = [](uint32_t type, const char* text, const char* sender) {
    fake().posted.push_back(SPosted{type, text ? text : "", sender ? sender : ""});
  };
  s.flushKeys = [] {};
  auto page = [](float seconds) {
    SFakeGame& g = fake();
    ++g.pageCalls;
    g.lastPageSeconds = seconds;
    if (g.clock) g.clock->addSeconds(0.1);
    return seconds <= 10.0f;
  };
  s.leaveServerPage = page;
  s.leaveClientsPage = page;
  s.syncStagePage = [](int code) { return fake().syncPage ? fake().syncPage(code) : false; };
  s.syncWaitPage = [](int code) { return fake().syncPage ? fake().syncPage(code) : false; };
  s.driverPlace = [](int d) { return size_t(d) < fake().places.size() ? fake().places[size_t(d)] : 0; };
  s.partCount = [] { return int(fake().parts.size()); };
  s.partName = [](int part) { return fake().parts.at(size_t(part)).c_str(); };
  s.findPart = [](const char* name) {
    for (size_t i = 0; i < fake().parts.size(); ++i)
      if (strcasecmp(fake().parts[i].c_str(), name) == 0) return int(i);
    return -1;
  };
  s.truckColourCount = [](int t) {
    return size_t(t) < fake().colours.size() ? int(fake().colours[size_t(t)].size()) : 0;
  };
  s.truckColour = [](int t, int i, SNetColourEntry& entry) {
    const std::array<float, 3>& rgb = fake().colours.at(size_t(t)).at(size_t(i));
    for (int k = 0; k < 3; ++k) entry.rgb[k] = rgb[size_t(k)];
  };
  return s;
}

// A record as the game sends it, put together when it came in chunks.
struct SReceived {
  SNetPacket packet;
  std::vector<int> chunkSizes;  // the chunks' data sizes, empty when it came whole
  uint64_t ticks = 0;           // the held clock when it was taken
};

// A scripted machine on a loopback socket of its own.
class ScriptedPeer {
 public:
  explicit ScriptedPeer(const IpAddrPort& gameAddress) : game(gameAddress) {}

  const IpAddrPort& address() const { return peer.address; }

  void send(const SNetPacket& packet) {
    peer.sendTo(game, std::vector<uint8_t>(packet.wire, packet.wire + (packet.length - 4)));
  }
  // A stream packet as the game's writers make it.
  template <typename Writer>
  void sendStream(uint8_t type, Writer write) {
    SNetPacket packet;
    COutStreamMemory stream;
    openStreamPacket(packet, type, stream);
    write(stream);
    packet.length = stream.tell() + 8;
    stream.close();
    send(packet);
  }
  void sendValue(uint8_t type, int32_t value) {
    SNetPacket packet;
    buildValuePacket(packet, type, value);
    send(packet);
  }

  // Takes every datagram waiting into the inbox (chunks are put together).
  void collect(uint64_t ticks = 0) {
    for (const std::vector<uint8_t>& bytes : peer.takeAll()) {
      if (bytes.empty()) continue;
      if (bytes[0] == kChunkType && bytes.size() >= kChunkHeaderSize - 4) {
        // Wire offsets: the record's less 4.
        const int32_t id = int32_t(readLE32(bytes.data() + 4));
        const int offset = readLE16(bytes.data() + 8);
        const int sizeField = readLE16(bytes.data() + 10);
        const int size = sizeField & 0xFFF;
        if (bytes.size() < size_t(kChunkHeaderSize - 4 + size)) continue;
        SPartial& partial = partials[id];
        partial.sizes.push_back(size);
        if (partial.data.size() < size_t(offset + size)) partial.data.resize(size_t(offset + size));
        std::memcpy(partial.data.data() + offset, bytes.data() + (kChunkHeaderSize - 4), size_t(size));
        if (sizeField & kChunkLastBit) {
          SReceived r;
          r.packet.length = int32_t(partial.data.size()) + 4;
          std::memcpy(r.packet.wire, partial.data.data(), partial.data.size());
          r.chunkSizes = partial.sizes;
          r.ticks = ticks;
          inbox.push_back(r);
          partials.erase(id);
        }
        continue;
      }
      SReceived r;
      r.packet.length = int32_t(bytes.size()) + 4;
      std::memcpy(r.packet.wire, bytes.data(), bytes.size() < sizeof r.packet.wire ? bytes.size() : sizeof r.packet.wire);
      r.ticks = ticks;
      inbox.push_back(r);
    }
  }
  // The received records of a type, taken out of the inbox.
  std::vector<SReceived> take(uint8_t type) {
    std::vector<SReceived> out, rest;
    for (SReceived& r : inbox) (r.packet.type() == type ? out : rest).push_back(r);
    inbox = rest;
    return out;
  }
  void clear() {
    peer.takeAll();
    inbox.clear();
    partials.clear();
  }

  std::vector<SReceived> inbox;

 private:
  struct SPartial {
    std::vector<uint8_t> data;
    std::vector<int> sizes;
  };
  IpAddrPort game;
  Peer peer;
  std::map<int32_t, SPartial> partials;
};

// The chat status announcements the network game asks for, each with its
// force flag, recorded in place of the chat client once `recordChatStatus`
// ran (the fixture's SetUp puts the real hooks back).
inline std::vector<bool>& chatStatusCalls() {
  static std::vector<bool> calls;
  return calls;
}
inline void recordChatStatus() {
  chatStatusCalls().clear();
  SNetGameHooks hooks = netGameHooks();
  hooks.chatStatusChanged = [](CNetGame&, bool force) { chatStatusCalls().push_back(force); };
  setNetGameHooks(hooks);
}

// A player as a peer describes it.
inline SNetPlayerState peerPlayer(const char* name, const char* truck, int32_t checksum, int local = 0) {
  SNetPlayerState p;
  std::strncpy(p.name, name, sizeof p.name - 1);
  std::strncpy(p.truckName, truck, sizeof p.truckName - 1);
  p.truckChecksum = checksum;
  p.localIndex = uint8_t(local);
  return p;
}

// The network game on loopback with its handlers and the made-up game: one
// local player "Hostess" driving "pickup.trk", two tracks ("valley.sit" with
// courses, "canyon.sit" without), three trucks of classes 1, 2 and 3.
class NetProtocolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SHostResolver resolver;
    resolver.localName = localIsLoopback;
    setHostResolver(&resolver);
    SFakeGame& g = fake();
    g.reset();
    g.tracks = {{"valley.sit", "Valley", 0x1111, true}, {"canyon.sit", "Canyon", 0x2222, false}};
    g.trucks = {{"pickup.trk", "Pickup", 1, 0x100}, {"ranger.trk", "Ranger", 2, 0x200}, {"hauler.trk", "Hauler", 3, 0x300}};
    g.localNames = {"Hostess"};
    g.localTrucks = {0};
    g.clock = &clock;
    setNetGameServices(fakeServices());
    setNetGameHooks(netProtocolHooks());
    saved[0] = allowedVehicleClasses;
    saved[1] = allowLateJoin;
    saved[2] = lanPortNumber;
    allowedVehicleClasses = 31;
    allowLateJoin = 1;
    gChunkCount = 0;
    networkReliability = 100.0f;
    resetNetStats();
    resetNetClock();
    gNetGame.commandLineMode = 0;
    gNetGame.leaveGame(false);
    gNetGame.setGamePassword(nullptr);
    gNetGame.setMaxPlayers(8);
    gDistributedMaxPlayers = 8;
    gChatLineCounter = 0;
    for (SNetLocalChoice& c : gLocalChoices) c = SNetLocalChoice();
    ASSERT_TRUE(gUdpSocket.createUdp());
    ASSERT_TRUE(gUdpSocket.bind(0));
    ASSERT_TRUE(gUdpSocket.setNonBlocking(0));
    IpAddrPort local;
    ASSERT_TRUE(gUdpSocket.getLocalAddress(local));
    game.set(loopback(), local.port);
    gLocalAddr = game;
    gNetGame.linkState = 2;
  }
  void TearDown() override {
    gNetGame.leaveGame(false);
    gNetGame.linkState = 0;
    gNetGame.commandLineMode = 0;
    gNetGame.setGamePassword(nullptr);
    gUdpSocket.close();
    gChunkCount = 0;
    allowedVehicleClasses = saved[0];
    allowLateJoin = saved[1];
    lanPortNumber = saved[2];
    gLocalAddr = IpAddrPort{IpAddr{}, 7647};
    setNetGameHooks(SNetGameHooks());
    setNetGameServices(SNetGameServices());
    setHostResolver(nullptr);
    fake().reset();
  }

  // Frames of `step` seconds: the network poll each.
  void poll(double seconds, double step = 0.05) {
    if (step > seconds) step = seconds;
    for (double t = 0; t < seconds - 1e-9; t += step) {
      clock.addSeconds(step);
      pollNetwork(gNetGame);
    }
  }
  // Lobby frames of `step` seconds.
  int lobby(double seconds, double step = 0.05) {
    if (step > seconds) step = seconds;
    int result = 4;
    char message[256];
    for (double t = 0; t < seconds - 1e-9; t += step) {
      clock.addSeconds(step);
      result = gNetGame.updateLobby(message, sizeof message);
      lastMessage = message;
    }
    return result;
  }

  // This machine hosts a LAN game.
  void host() {
    char message[256];
    ASSERT_TRUE(gNetGame.host(kLanGame, message, sizeof message)) << message;
    ASSERT_EQ(gNetGame.role, 1);
    ASSERT_EQ(gNetGame.state, 3);
  }

  // A join request of one player from the peer.
  static SNetPacket joinRequest(const IpAddrPort& server, const char* name = "Visitor", int32_t maxPlayers = 8,
                                int32_t password = 0, int32_t protocol = kNetProtocolNumber) {
    SNetJoinRequest r;
    r.server = server;
    r.protocol = protocol;
    r.passwordCheck = password;
    r.maxPlayers = maxPlayers;
    r.partsChecksum = getPartsChecksum();
    r.playerCount = 1;
    r.players[0] = peerPlayer(name, "ranger.trk", 0x200);
    SNetPacket packet;
    buildJoinRequest(packet, r);
    return packet;
  }

  // The hosting game takes a client from the peer; the peer's records are cleared.
  void acceptClient(ScriptedPeer& peer, const char* name = "Visitor") {
    peer.send(joinRequest(game, name));
    poll(0.3);
    peer.collect();
    ASSERT_EQ(peer.take(kNetJoinAccept).size(), 1u) << name;
    peer.clear();
  }

  // This machine joins the peer as its server, which accepts it with a block
  // of two connections (the server first) and the two players.
  SNetGameSettings joinPeer(ScriptedPeer& server) {
    char message[256];
    EXPECT_TRUE(gNetGame.beginJoinGame(server.address(), message, sizeof message, nullptr)) << message;
    SNetGameSettings block = serverBlock(server, 1);
    SNetPacket accept;
    buildJoinAccept(accept, 1, block);
    server.send(accept);
    clock.addSeconds(0.01);
    EXPECT_EQ(gNetGame.updateJoinGame(message, sizeof message), 1);
    server.clear();
    return block;
  }

  // The block a server at the peer sends: itself and this machine, its
  // player "Hostess" on valley.sit and this machine's player as it holds it.
  SNetGameSettings serverBlock(ScriptedPeer& server, int32_t serial) {
    SNetGameSettings b;
    b.serial = serial;
    std::strcpy(b.trackName, "valley.sit");
    b.trackChecksum = 0x1111;
    b.laps = 3;
    b.raceType = 2;
    b.maxPlayers = 8;
    b.vehicleCollisions = 1;
    b.allowedVehicleClasses = 31;
    b.connectionCount = 2;
    b.connections[0].address = server.address();
    b.connections[0].maxPlayers = 8;
    b.connections[0].platform = 1;
    b.connections[1].address = game;
    b.connections[1].maxPlayers = 8;
    b.connections[1].platform = 1;
    b.playerCount = 2;
    b.players[0] = peerPlayer("Server", "hauler.trk", 0x300);
    b.players[1] = peerPlayer("Hostess", "pickup.trk", 0x100);
    b.players[1].connection = 1;
    return b;
  }

  HeldClock clock;
  IpAddrPort game;  // where the game socket listens
  std::string lastMessage;
  int saved[3] = {};
};

}  // namespace nettest
