// What the game protocol asks of the game around it: the race object's local
// players, trucks, tracks and race settings, the weather, the on-screen
// message list, and the multiplayer front end's wait pages. The network
// library knows none of them: the program registers one table of answers
// (setNetGameServices); without one, every answer is the empty game's (no
// local player, no truck, no track, nothing shown, pages that end at once).
#pragma once

#include <cstdint>

struct SNetGarage;
struct SNetColourEntry;

struct SNetGameServices {
  // ---- the race object's local players (profiles)
  int (*localPlayerCount)() = [] { return 0; };
  // The profile name of a local player (at most 19 characters).
  const char* (*localPlayerName)(int local) = [](int) { return ""; };
  // The truck-list index of a local player's current truck, -1 for none.
  int (*localPlayerTruck)(int local) = [](int) { return -1; };
  // 0 stock, 1 career, 2 custom.
  int (*localPlayerTruckType)(int local) = [](int) { return 0; };
  void (*setLocalPlayerTruck)(int local, int truck) = [](int, int) {};
  // Adds a local player with the profile (-1 the first unused one).
  void (*addLocalPlayer)(int profile) = [](int) {};
  void (*removeLocalPlayer)(int local) = [](int) {};
  // Local player 0's e-mail and stored presence password (the password goes
  // only to the presence kit).
  const char* (*localPlayerEmail)() = [] { return ""; };
  const char* (*localPlayerPresencePassword)() = [] { return ""; };
  // Local player 0's profile takes the name (a presence nick).
  void (*setLocalPlayerName)(const char* name) = [](const char*) {};
  // The chat server refused the profile name: local player 0 takes the default one.
  void (*resetLocalPlayerName)() = [] {};

  // ---- the truck list
  int (*truckCount)() = [] { return 0; };
  int (*findTruck)(const char* fileName) = [](const char*) { return -1; };
  const char* (*truckFileName)(int truck) = [](int) { return ""; };
  const char* (*truckModelName)(int truck) = [](int) { return ""; };
  // The race class 1..3, 0 for none.
  int (*truckClass)(int truck) = [](int) { return 0; };
  const char* (*truckClassName)(int truckClass) = [](int) { return ""; };
  // A 32-bit check value of the truck's file, never 0 when it was read.
  int32_t (*truckChecksum)(int truck) = [](int) { return int32_t(0); };

  // The colour entries of a truck: their count and one of them.
  int (*truckColourCount)(int truck) = [](int) { return 0; };
  void (*truckColour)(int truck, int index, SNetColourEntry& entry) = [](int, int, SNetColourEntry&) {};
  // A local player's garage: tuning, its truck's paint, tyre cut and
  // installed parts; false leaves the record as it was.
  bool (*localGarage)(int local, SNetGarage& garage) = [](int, SNetGarage&) { return false; };

  // The place of a driver of the last race (1..), 0 or less for none.
  int (*driverPlace)(int driver) = [](int) { return 0; };

  // ---- the master part list
  int (*partCount)() = [] { return 0; };
  const char* (*partName)(int part) = [](int) { return ""; };
  int (*findPart)(const char* name) = [](const char*) { return -1; };

  // ---- the track list and the race settings
  int (*trackCount)() = [] { return 0; };
  int (*currentTrack)() = [] { return -1; };
  void (*setCurrentTrack)(int track) = [](int) {};
  int (*findTrack)(const char* fileName) = [](const char*) { return -1; };
  const char* (*trackFileName)(int track) = [](int) { return ""; };
  const char* (*trackDisplayName)(int track) = [](int) { return ""; };
  int32_t (*trackChecksum)(int track) = [](int) { return int32_t(0); };
  // The track has courses for computer drivers.
  bool (*trackHasCourses)(int track) = [](int) { return false; };
  // The track was added from "customtracks".
  bool (*trackIsCustom)(int track) = [](int) { return false; };
  // Registers a downloaded track file ("customtracks\<name>", content 1 lite
  // level, 2 pod): 1, or 0 with the reason.
  int (*addCustomTrack)(const char* path, int content, char* reason, int reasonSize) =
      [](const char*, int, char*, int) { return 0; };
  // Adds the file name to the selected custom track list: 1, or 0 when it failed.
  int (*addToTrackList)(const char* fileName) = [](const char*) { return 0; };
  // The race types' key names ("circuit" ...): the type of a name, 0 for none.
  int (*raceTypeFromName)(const char* name) = [](const char*) { return 0; };
  const char* (*raceTypeName)(int type) = [](int) { return "none"; };
  int (*lapCount)() = [] { return 1; };
  void (*setLapCount)(int laps) = [](int) {};
  int (*raceType)() = [] { return 0; };
  bool (*isTimeLimitedRaceType)(int type) = [](int) { return false; };
  // The running race: the time limit of a time-limited race and the time
  // left (seconds), and the highest lap any vehicle of the level has reached.
  float (*raceTimeLimit)() = [] { return 0.0f; };
  float (*raceTimeRemaining)() = [] { return 0.0f; };
  int (*highestLapReached)() = [] { return 0; };

  // ---- the weather
  int (*weather)() = [] { return 0; };
  int (*timeOfDay)() = [] { return 0; };
  void (*setWeather)(int type) = [](int) {};
  void (*setTimeOfDay)(int time) = [](int) {};
  const char* (*weatherName)(int type) = [](int) { return ""; };
  const char* (*timeOfDayName)(int time) = [](int) { return ""; };

  // ---- the on-screen message list: a type bit, the text, the sender or null
  void (*postMessage)(uint32_t type, const char* text, const char* sender) = [](uint32_t, const char*,
                                                                               const char*) {};
  // Empties the list (going online starts with a clean one).
  void (*clearMessages)() = [] {};

  // ---- the multiplayer front end's pages while a game is left
  void (*flushKeys)() = [] {};
  // Shows the page with the seconds waited so far; false ends the wait.
  bool (*leaveServerPage)(float seconds) = [](float) { return false; };
  bool (*leaveClientsPage)(float seconds) = [](float) { return false; };
  // The meeting points' pages: the server's "Syncing stage %d." and the
  // client's wait for the server's request; false ends the wait.
  bool (*syncStagePage)(int code) = [](int) { return false; };
  bool (*syncWaitPage)(int code) = [](int) { return false; };
};

void setNetGameServices(const SNetGameServices& services);
const SNetGameServices& netServices();
