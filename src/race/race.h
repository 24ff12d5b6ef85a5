// The race object. This is its least form: the race settings and the player
// profiles as far as the settings file reads and writes them, and the
// per-player accessors that the foundation calls.
#pragma once

#include <cstdint>
#include <vector>

class CIniFile;

constexpr int kMaxProfiles = 20;
constexpr int kProfileNameSize = 20;  // at most 19 characters
constexpr int kMaxTreasures = 60;     // situations whose treasure a profile remembers
constexpr int kTreasureNameSize = 40;
constexpr int kMaxLiteLevelSize = 100352;  // bytes of a compressed light level
constexpr int kLiteLevelNameSize = 32;

// One player profile.
struct SProfile {
  char name[kProfileNameSize];
  int nameIsDefault;       // 1 while the name is the generated "Player %d"
  int dash;                // dashboard setting; 2 selects digital gauges
  int finder, map, overlay;  // display choices: finder arrow, minimap, timing panel (1 on)
  int networkTutorialsOn;  // network tutorials shown
  int conversionUnits;     // display units: 0 imperial, non-zero metric
  int money;               // the player's money
  int treasureCount;       // situations whose treasure was found
  char treasureFound[kMaxTreasures][kTreasureNameSize];
  int views[3];         // camera mode of each of the three view slots
  int currentViewSlot;  // the slot chosen last (not stored)
  int lastView;         // the view slot used last
};

class CRace {
 public:
  void init();  // start-up: the default profile and the local player
  void kill();  // shutdown entry

  // "currentTrack" and "lapCount" of the ini's current section.
  void readRaceSettings(CIniFile& ini);
  void writeRaceSettings(CIniFile& ini);
  // "profileCount" and "currentProfile" of the current section, then every
  // "Profile_%d" section.
  void readProfiles(CIniFile& ini);
  void writeProfiles(CIniFile& ini);

  // The laps of the race: the lap count setting, at least 1.
  int getLapCount() const;
  int getMyConversionUnits(int player);                 // the local player's display units
  void setMyNetworkTutorialsOn(int player, int value);  // the local player's tutorials flag
  int getMyDash(int player);                            // the local player's dashboard setting
  void setMyDash(int player, int mode);
  // The local player's display choices (0 off, 1 on).
  int getMyFinder(int player);
  void setMyFinder(int player, int on);
  int getMyMap(int player);
  void setMyMap(int player, int on);
  int getMyOverlay(int player);
  void setMyOverlay(int player, int on);
  int getMyMoney(int player);                           // the local player's money
  // The camera mode of a view slot (0..2; -1 the slot used last).
  int getMyView(int player, int slot);
  // Stores a mode in a slot (-1 the current slot), which becomes the current and last one.
  void setMyView(int player, int mode, int slot);
  // The mode of the next / previous slot (wrapping 2 to 0 and 0 to 2), which becomes current.
  int nextMyView(int player);
  int prevMyView(int player);
  void setMyMoney(int player, int amount);              // a negative amount is stored as 0
  // Whether the local player collected the treasure of a situation (by file name).
  int getMyTreasureFound(int player, const char* situationName);
  void setMyTreasureFound(int player, const char* situationName);

  // The race loop's entries (race_runners.cpp, race_rules.cpp): places the
  // situation's trucks for the race, and applies the rules of the race type
  // once per frame.
  void setupTrucks();
  void updateRaceRules();
  // The player's mileage stops counting while frozen.
  void setMileageFrozen(int frozen) { mileageFrozen = frozen; }
  int getMileageFrozen() const { return mileageFrozen; }

  // Reads the compressed light level of that name from "customtracks" into
  // the cache (nothing when it is the one cached); fatal when the name is
  // not a light level or the file cannot be read whole.
  void loadCurrentLiteLevelIntoMemory(const char* fileName);

  // Defaults of a profile; the name is "Player %d" with the player number.
  static void initProfileRecord(int playerNumber, SProfile& profile);
  // The profile of a local player; an invalid player or profile is fatal.
  SProfile& currentProfile(int player);

  char currentTrack[100] = "";  // file name of the selected track, empty when none
  int currentSeries = 0;        // selection of the single-player menus
  int currentEvent = 0;

  int profileCount = 0;
  SProfile profiles[kMaxProfiles] = {};
  int localPlayerCount = 0;
  int localPlayerProfile = -1;  // profile index of local player 0
  int noCheckpoints = 0;        // when set, level set-up makes no checkpoint copies
  int roaming = 0;              // the player roams the terrain or plays a mission
  int qualifier = 0;            // the race is a qualifier
  int mileageFrozen = 0;

  // The light-level cache.
  char liteLevelName[kLiteLevelNameSize] = "";
  int32_t liteLevelSize = 0;
  std::vector<uint8_t> liteLevelData;
};

extern CRace gRace;  // the race object
extern int lapCount;  // lap count of the next race
extern int newAI;     // computer drivers drive while it is above 0

// Clears the race module's current selection after the profiles are read.
void resetRaceSelection();
