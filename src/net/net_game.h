// The network game. This is its least form: the start and shutdown entries,
// the Network settings and the fields the command line sets.
#pragma once

#include <cstdint>

class CIniFile;

// An IPv4 address, first octet first.
struct IpAddr {
  uint8_t bytes[4] = {0, 0, 0, 0};

  // Parses a dotted-decimal address: exactly four decimal numbers 0..255
  // separated by dots and nothing else. The address is unchanged on failure.
  static bool parse(IpAddr& address, const char* text);
};

// Network settings (section "Network").
extern int lanPortNumber;          // UDP port of LAN games, 1024..65535
extern int inetPortRangeLo;        // ports tried by Internet hosts, 1024..65535
extern int inetPortRangeHi;
extern int allowedVehicleClasses;  // bit set of the vehicle classes a game allows
extern int allowLateJoin;          // players may join a running game

class CNetGame {
 public:
  void init();      // start-up entry
  void shutdown();  // shutdown entry

  // In a network game, asks for the start packet (type 14) to every player;
  // nothing otherwise.
  void sendGoPacket();
  bool isActive() const { return role != 0; }  // a network game runs
  // Whether vehicles collide in a network game (1 at start).
  int getVehicleCollisions() const { return vehicleCollisions; }
  // A vehicle crossed a checkpoint: in a network game its progress waits for
  // the protocol to send it (the host the race progress, a client the
  // checkpoint); nothing otherwise.
  void checkpointReached(int vehicleIndex);
  // The host's weather or time of day changed: the settings go to the players.
  void localSettingsChanged() { settingsChanged = 1; }

  // Synchronisation point code (1..5) of a race: the failure text is
  // cleared; in a network game every connection waits for the others there.
  // The protocol is not built yet, so the point is passed at once.
  void syncPlayers(int code, char* failureText, int failureTextSize);
  // The network work of one race frame; nothing in a single-player race.
  void updateRace(char* failureText, int failureTextSize);
  // Keeps a network game alive while a level loads; each loading step calls
  // it. The protocol is not built yet, so only the calls are counted.
  void pollWhileLoading() { ++loadingPolls; }

  // The Network keys of the ini's current section; port keys outside
  // 1024..65535 are ignored.
  void readSettings(CIniFile& ini);
  void writeSettings(CIniFile& ini);

  int role = 0;                // 0 no network game, 1 host, 2 client
  int goPacketPending = 0;     // a start packet waits for the protocol to send it
  int vehicleCollisions = 1;   // the vehicle-collision setting of the game
  int checkpointPending = -1;  // the vehicle whose checkpoint waits to be sent, -1 for none
  int settingsChanged = 0;     // the host's settings wait to be sent
  int loadingPolls = 0;        // loading steps that kept the game alive
  int startMode = 0;           // from the command line: 0 none, 1 host, 2 join
  IpAddr serverAddress;        // the server to join
  uint16_t serverPort = 0;     // its port, 0 when none was given
  int postEnterLeaveMessages = 1;  // chat shows players entering and leaving
  int chatClientListFormat = 0;    // 0 by game, 1 games first, 2 users first
  bool initialised = false;
};

extern CNetGame gNetGame;  // the network game
