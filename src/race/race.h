// The race object: the one record of the race and career state. It holds
// the truck list found in the truck folder, the track list, the drivers of
// the current race and their results, the race settings, and beside it the
// player profiles with their trucks, tuning and money. Filled once by
// CRace::init at start-up; everything reaches it through gRace.
#pragma once

#include <cstdint>
#include <vector>

#include "race/track_list.h"
#include "sim/parts_catalogue.h"
#include "sim/vehicle.h"
#include "world/race_state.h"  // lapCount

// The module the race object's fatal reports name (its drivers, results,
// profiles, career accessors, category names and best laps).
constexpr const char* kRaceErrorFile = "core/race";
// The module the career series' and the drivers' and teams' fatal reports
// name.
constexpr const char* kSeriesErrorFile = "core/series";

class CIniFile;
class CInStream;

constexpr int kMaxTrucks = 214;
constexpr int kMaxDrivers = 8;
constexpr int kMaxProfiles = 20;
constexpr int kProfileNameSize = 20;  // at most 19 characters
constexpr int kMaxCareerTrucks = 8;
constexpr int kMaxSeries = 70;
constexpr int kMaxMissions = 32;
constexpr int kMaxRacingTeams = 16;
constexpr int kMaxSeriesEvents = 20;
constexpr int kMaxAllowedModels = 4;
constexpr int kMaxRosterDrivers = 160;
constexpr int kPortraitNameSize = 16;   // at most 15 characters
constexpr int kRosterNameSize = 20;     // at most 19 characters
constexpr int kTeamNameSize = 32;       // at most 31 characters
constexpr int kMaxTreasures = 60;     // tracks whose treasure a profile remembers: the first 60 of the list
constexpr int kTreasureFlagsSize = 201;
constexpr int kMaxLapCount = 20;      // laps a vehicle records times for
constexpr int kLapTimeLimitSeconds = 60;  // a time-limited race runs 60 s a lap

// What readProfiles could not take from the settings file.
struct SProfileReadReport {
  bool listUnreadable = false;       // profile sections, but no readable "profileCount"
  int refusedCount = 0;
  int refused[kMaxProfiles] = {};    // the numbers of the listed "Profile_%d" sections not loaded
  int seriesUnreadableCount = 0;
  int seriesUnreadable[kMaxProfiles] = {};  // the loaded "Profile_%d" sections with a series entry not wholly read
  bool any() const { return listUnreadable || refusedCount > 0 || seriesUnreadableCount > 0; }
};

// One truck model of the truck folder: its file name and the summary of its truck file.
struct STruckInfo {
  char fileName[32];
  char name[80];        // the model name, or the truck name when the model is "Custom"
  int useTag;           // 0 free for computer drivers, 1 kept from them, 2 + n local player n's
  int price;
  int truckClass;       // 0..8 (category_names.h)
  int quickClass;       // race class 0..3
  int custom;           // 1 for a custom truck (model "Custom")
  int make;             // 0..29
  int modelYear;
  float length, width, height, wheelbase, frontTrack, rearTrack;
  int engineType;
  int aspiration;       // 0 normal, 1 turbocharged, 2 supercharged
  float displacement;
  float maxHP, maxHPRPM, maxTorque, maxTorqueRPM;  // power and torque as the file holds them / 1.5
  int weight;           // dry weight and both axles, pounds
  int driveType;        // 0 2WD, 1 4WD, 2 AWD
  int transmissionType; // 0 manual, 1 automatic
  float finalDrive;
  float rearTorquePct;  // the default torque split
  float acceleration, topSpeed, handling;
  uint8_t teamRequirement;
  int colourCount;      // at least 1
  SVehicleColor colours[kMaxTruckColors];
  int stockPartCount;
  int stockParts[kMaxStockParts];
  int checksum;         // 0 until computed
};

// One vehicle slot of the race: who drives it, with what, and the result.
struct SDriverInfo {
  char name[kVehicleNameSize];
  int human, remote, localPlayer, team, grid, truck;
  int tireCut;
  float springs, shocks, transferGear;
  int autoShift;
  float handling, suspensionTravel, brakeBalance, torqueSplit;
  int colour;
  int partCount;
  int parts[kMaxParts];
  int rosterIndex;  // the roster's driver; -1 a person or a ghost, -2 a substitute driver
  char portrait[kPortraitNameSize];  // the portrait picture's file name
  // The result (clearDriverResult).
  int place;        // 1..count; -1 cleared, 0 before ranking
  int money, points;
  int lapsDone;
  float raceTime;   // 0 when not finished
  float bestLap;    // the score in scored races
  int bestLapFlag, longestJumpFlag, longestHangFlag, mostFastestLapsFlag, mostImprovedFlag;
  int trackRecord;
  float averageLap, hangTime, jumpLength, topSpeed, averageSpeed, fullBrakeShare, fullThrottleShare;
  float shortestLapDistance;
};

// One event of a career series: the track (-1 when its name was not found),
// laps, weather, time of day, the purse (after the load adjustment) and the
// values the front end reads.
struct SSeriesEvent {
  int track;
  int laps;
  int weather;
  int timeOfDay;
  int purse;
  float difficulty;
  float timeRequired;
  float distanceRequired;
};

// One career series of "series\series.vox" with its entry rules.
struct SSeriesInfo {
  char fileName[32];
  char displayName[80];     // the first line of its ".loc" file
  int type;                 // 0 training, 1 series, 2 special event, 3 performance test
  int allowedClasses;       // bit n: truck class n may enter; 0 any
  int allowedMakes;         // bit n: make n; 0 any
  int allowedModelCount;
  char allowedModels[kMaxAllowedModels][16];  // text that must occur in the truck's name
  int allowedDriveTypes;    // bit n: drive type n; 0 any
  int minPower;             // HP
  int minWeight;            // pounds
  float maxPowerToWeightRatio;  // largest pounds per HP; 0 or less no limit
  int requiredSeries[kMaxSeries];  // 1: that series must have been completed
  int purse;
  int giftKind;             // 0 none, 1 truck, 2 part, 3 a truck gift paid as money
  int gift;                 // truck index, part index, or the money paid (kind 3)
  char instructions[32];
  int eventCount;
  SSeriesEvent events[kMaxSeriesEvents];
};

// One computer driver of "data\drivers.txt".
struct SRosterDriver {
  char name[kRosterNameSize];
  int team;                 // racing team, 0 when its name was not found
  int truck;                // the driver's own truck
  int raceTruck;            // the truck driven outside series events (the truck or its class variant)
  uint8_t colour[3];        // red, green, blue
  int tireCut;              // 0..3
  float springs, shocks, transferGear, suspensionTravel, brakeBalance, torqueSplit, handling;
  char portrait[kPortraitNameSize];
  float aggressiveness, reaction, loyalty;
  int seriesPoints;         // series points since start-up
};

// One racing team of "data\teams.txt".
struct STeamInfo {
  char name[kTeamNameSize];
  int track;
  int make;                 // 0..29
  int truck1, truck2;       // not filled
  float budget;             // 0..1e9
  int points;               // the team's total in the current series
};

// One entry of a truck's part list.
struct SProfilePart {
  int part = -1;      // catalogue index
  int installed = 0;
};
constexpr int kAnyPartCategory = 11;

// One owned truck of a profile.
struct SProfileTruck {
  char fileName[32];
  SVehicleColor colour;
  double odometer;
  float dirtiness;
  int partCount;
  int parts[kMaxParts][2];  // catalogue index, installed flag
  int truckIndex;           // the truck list's index of fileName
};

// One player profile.
struct SProfile {
  char name[kProfileNameSize];
  int nameIsDefault;       // 1 while the name is the generated "Player %d"
  int identity[2];         // set once, at the first race with a completed lap
  int truckType;           // 0 stock, 1 career, 2 custom
  int currentStock, currentCareer, currentCustom;
  int stockCount, careerCount, customCount;
  SProfileTruck stockTruck;
  SProfileTruck careerTrucks[kMaxCareerTrucks];
  SProfileTruck customTruck;
  int tireCut;             // 0 shallow, 1 medium, 2 deep, 3 studded
  float springs, shocks, transferGear;
  int autoShift;
  float handling, suspensionTravel, brakeBalance, torqueSplit;
  int money;               // encoded (getMyMoney decodes it)
  int spare;
  struct SSeriesProgress {
    int eventsDone;
    int driverIndex[kMaxDrivers];
    int driverPoints[kMaxDrivers];
  } seriesProgress[kMaxSeries];
  int seriesCompleted[kMaxSeries];
  int missionCompleted[kMaxMissions];
  int missionUnlocked[kMaxMissions];
  float teamRating[kMaxRacingTeams];
  int dash;                // dashboard setting; 2 selects digital gauges
  int finder, map, overlay;  // display choices: finder arrow, minimap, timing panel (1 on)
  int views[3];            // camera mode of each of the three view slots
  int currentViewSlot;     // the slot chosen last (not stored)
  int lastView;            // the view slot used last
  // One character per track of the track list, "1" when its treasure was
  // found; only the first 60 count ("0" sixty times by default).
  char treasure[kTreasureFlagsSize];
  char email[256];
  char gameSpyPassword[32];
  int networkTutorialsOn;
  int conversionUnits;     // display units: 0 imperial, non-zero metric
  int aiDifficulty;
  int team;                // racing team index
  int raceRecord;          // last eight places, four bits each
};

// One player of a network game as the race set-up reads it.
struct SNetRacePlayer {
  char name[kVehicleNameSize];
  char truckFile[32];
  SVehicleColor colour;
  int tireCut;
  float springs, shocks, transferGear;
  int autoShift;
  float handling, suspensionTravel, brakeBalance, torqueSplit;
  int partCount;
  int parts[kMaxParts];
  int grid;
  int localIndex;        // the local player of this machine, -1 for another machine's
  int computerDriven;    // asked for the computer to drive
  int lateJoin;          // joined after the start
  int team;
  int driverSlot;        // learnt from the set-up; -1 when dropped
};

// One best lap of a track: the lap time, the day it was driven ((month << 24) |
// (day << 16) | year), the profile name and the track name.
struct SFastLapRecord {
  float time;
  uint32_t date;
  char player[kProfileNameSize];
  char track[32];
};
constexpr int kMaxFastLaps = 600;
constexpr int kBestLapsPerTrack = 5;  // a track's best laps the table keeps

class CRace {
 public:
  CRace();
  void init();  // start-up fill: tracks, parts, trucks, the default profile and player
  void kill();  // shutdown entry

  // ---------------------------------------------------------------- trucks and parts
  // Reads every "truck\*.trk" into the truck list (at most 214).
  void loadTrucks();
  void fillTruckInfo(STruckInfo& info, const CVehicle& vehicle);
  int findTruck(const char* fileName) const;  // ignoring case; -1 when none
  int findPart(const char* code) const;       // ignoring case; -1 when none
  // The CRC of the truck's file (never 0 once read), read again at most once
  // a minute; 0 when the file cannot be read. A bad index is fatal.
  int getTruckChecksum(int truck);
  int findClosestTruckColor(int truck, const SVehicleColor& colour) const;
  void markLocalPlayerTrucks();

  // ---------------------------------------------------------------- settings
  void setLapCount(int laps);
  int getLapCount() const;  // the race's laps, at least 1
  // "currentTrack" and "lapCount" of the ini's current section.
  void readRaceSettings(CIniFile& ini);
  void writeRaceSettings(CIniFile& ini);
  float getRaceTime() const;
  void setMileageFrozen(int frozen) { mileageFrozen = frozen; }
  int getMileageFrozen() const { return mileageFrozen; }

  // ---------------------------------------------------------------- tracks (track_list.cpp)
  void loadWorldTracks();
  // Adds a custom track ("customtracks\<name>.lte" or ".pod"); content type
  // -1 detects it from the extension, 1 lite level, 2 pod. 1, or 0 with the reason.
  int addCustomTrack(const char* path, int contentType, char* reason, int reasonSize);
  void removeTrack(int index);
  void setCurrentTrack(int index);
  int getCurrentTrack() const { return currentTrackIndex; }
  const STrackInfo* currentTrackInfo() const;
  int findTrack(const char* fileName) const;
  int getTrackChecksum(int index);
  // Reads the compressed lite level of that name from "customtracks" into
  // the cache (nothing when it is the one cached); fatal when the name is
  // not a lite level or the file cannot be read whole.
  void loadCurrentLiteLevelIntoMemory(const char* fileName);
  int addToTrackList(const char* fileName);
  void loadTrackList();

  // ---------------------------------------------------------------- profiles (profiles.cpp)
  // "profileCount" and "currentProfile" of the current section, then every
  // "Profile_%d" section. A listed profile whose section holds nothing of a
  // profile, or that was cut short (its token without the keys a save writes
  // first), is not loaded: the report says which, and whether the list
  // itself could not be read while profile sections are there.
  SProfileReadReport readProfiles(CIniFile& ini);
  // Every profile, written to the file at once (with the writes around it
  // when the caller holds an update open).
  void writeProfiles(CIniFile& ini);
  // -1 appends. Returns the number of its series entries that could not be wholly read.
  int readProfile(int index, CIniFile& ini);
  void writeProfile(int index, CIniFile& ini);
  // Defaults of a profile; the name is "Player %d" with the player number.
  void initProfileRecord(int playerNumber, SProfile& profile) const;
  // The profile of a local player; an invalid player or profile is fatal.
  SProfile& currentProfile(int player);
  int getLocalPlayerCount() const;
  void addLocalPlayer(int profile);
  // Removes a local player; a bad index or the only player is fatal.
  void deleteLocalPlayer(int player);
  int getLocalPlayerProfile(int player) const;
  void selectProfile(int player, int profile);
  int findLocalPlayerDriver(int player) const;
  int createProfile(const char* name);
  void resetProfile(int index, int playerNumber);
  void deleteProfile(int index);
  int getProfileCount() const { return profileCount; }
  const char* getProfileName(int index) const;
  int hasDefaultProfileName(int index) const;
  void setMyName(int player, const char* name);
  void setMyDefaultName(int player);
  static int isValidPlayerName(const char* text);
  void relinkProfileTrucks(int player);
  // The token of the "cash" key: the money and the identity words, armoured.
  void writeProfileToken(const SProfile& profile, char* out, int size) const;
  bool readProfileToken(const char* text, SProfile& profile, int& money) const;

  // The local player's current truck and its set-up.
  SProfileTruck& myTruck(int player);
  // The current truck takes a model of the truck list: its file name, the
  // model's colour nearest to the truck's; a custom truck becomes the one kept.
  void setMyTruck(int player, int truckIndex);
  // The truck list index of a truck slot of a type (slot -1: the type's
  // current truck; type 3: the current type).
  int getMyTruck(int player, int slot = -1, int type = 3);
  int getMyConversionUnits(int player);
  void setMyNetworkTutorialsOn(int player, int value);
  int getMyDash(int player);
  void setMyDash(int player, int mode);
  int getMyFinder(int player);
  void setMyFinder(int player, int on);
  int getMyMap(int player);
  void setMyMap(int player, int on);
  int getMyOverlay(int player);
  void setMyOverlay(int player, int on);
  int getMyMoney(int player);
  // What the career is worth: the money, the career trucks' prices and the
  // full prices of the parts bought for them.
  int getMyCareerValue(int player);
  void setMyMoney(int player, int amount);  // a negative amount is stored as 0
  // The camera mode of a view slot (0..2; -1 the slot used last).
  int getMyView(int player, int slot);
  // Stores a mode in a slot (-1 the current slot), which becomes the current and last one.
  void setMyView(int player, int mode, int slot);
  // The mode of the next / previous slot (wrapping 2 to 0 and 0 to 2), which becomes current.
  int nextMyView(int player);
  int prevMyView(int player);
  // Whether the local player collected the treasure of a situation (by file name).
  int getMyTreasureFound(int player, const char* situationName);
  void setMyTreasureFound(int player, const char* situationName);
  double getMyOdometer(int player);
  void setMyOdometer(int player, double miles);
  void setMyDirtiness(int player, float dirt);

  // ---------------------------------------------------------------- truck type, tuning, money (profile_accessors.cpp)
  // The truck type of the player's current truck: 0 stock, 1 career, 2 custom.
  int getMyTruckType(int player);
  void setMyTruckType(int player, int type);
  // The current truck index of a type (3: the current type) / of the current type.
  int getMyCurrentTruck(int player, int type = 3);
  void setMyCurrentTruck(int player, int index);
  // The player's trucks of a type (3: the current type); fatal for another type.
  int getMyTruckCount(int player, int type);
  void setMyTruckCount(int player, int type, int count);
  // The model colour nearest to a truck slot's colour (slot -1: the current
  // truck) / copies a colour of the model into the slot.
  int getMyVehicleColor(int player, int slot = -1);
  void setMyVehicleColor(int player, int colour, int slot = -1);
  float getMyDirtiness(int player);
  // The current truck's part list: its length, the installed entries, the
  // entries of a category, and entry n (of a category; 11 any part).
  int getMyPartCount(int player);
  void setMyPartCount(int player, int count);
  int getMyInstalledPartCount(int player);
  int countMyPartsOfCategory(int player, int category);
  SProfilePart getMyPart(int player, int n, int category = kAnyPartCategory);
  void setMyPart(int player, int n, const SProfilePart& entry);
  // Tuning of the current truck, 0..1 (tyre cut 0..3, automatic shifting a flag).
  // The springs, axle ratio, brake balance and torque split read the middle
  // (the model's torque split) unless a part that enables them is installed.
  int getMyTireCut(int player);
  void setMyTireCut(int player, int cut);
  float getMyShocks(int player);
  void setMyShocks(int player, float value);
  float getMySuspensionTravel(int player);
  void setMySuspensionTravel(int player, float value);
  int getMyAutoShift(int player);
  void setMyAutoShift(int player, int on);
  float getMyHandling(int player);
  void setMyHandling(int player, float value);
  float getMySprings(int player);
  void setMySprings(int player, float value);
  float getMyTransferGear(int player);
  void setMyTransferGear(int player, float value);
  float getMyBrakeBalance(int player);
  void setMyBrakeBalance(int player, float value);
  float getMyTorqueSplit(int player);
  void setMyTorqueSplit(int player, float value);
  // Whether the current truck has the installed part that enables a setting.
  int myTruckHasRaceSprings(int player);
  int myTruckHasRaceGearbox(int player);
  int myTruckHasBrakeBiasController(int player);
  int myTruckHasRaceTransferCase(int player);
  // Career series progress (series 0..69): events done, and the line-up's
  // drivers and points (slot 0..7; -2 and 0 before the first event).
  int getMySeriesProgress(int player, int series);
  void setMySeriesProgress(int player, int series, int events);
  int getMySeriesProgressDriverIndex(int player, int series, int slot);
  void setMySeriesProgressDriverIndex(int player, int series, int slot, int driver);
  int getMySeriesProgressDriverPoints(int player, int series, int slot);
  void setMySeriesProgressDriverPoints(int player, int series, int slot, int points);
  int getMySeriesCompleted(int player, int series);
  void setMySeriesCompleted(int player, int series, int completed);
  // Mission flags (mission 0..31).
  int getMyMissionCompleted(int player, int mission);
  void setMyMissionCompleted(int player, int mission, int completed);
  int getMyMissionUnlocked(int player, int mission);
  void setMyMissionUnlocked(int player, int mission, int unlocked);
  // The e-mail address and the online password (at most 255 / 31 characters kept).
  const char* getMyEmail(int player);
  void setMyEmail(int player, const char* text);
  const char* getMyGameSpyPassword(int player);
  void setMyGameSpyPassword(int player, const char* text);
  int getMyNetworkTutorialsOn(int player);
  void setMyConversionUnits(int player, int units);
  // Opponent difficulty 1..4.
  int getMyAIDifficulty(int player);
  void setMyAIDifficulty(int player, int level);
  // The racing team (0 none) and the player's rating with each team.
  int getMyTeam(int player);
  void setMyTeam(int player, int team);
  float getMyTeamRating(int player, int team);
  void setMyTeamRating(int player, int team, float value);

  // ---------------------------------------------------------------- career economy (profile_accessors.cpp)
  // Buys a catalogue part for the current truck (appended, not installed):
  // 0 bought, 1 not enough money, 2 the truck has 126 parts, 3 already listed.
  int buyPart(int player, int part);
  // Sells the current truck's first entry of a part at its resale value.
  void sellPart(int player, int part);
  // A new career truck of a model, with its stock parts installed and a
  // colour of the model (-1 the nearest to the current one): 0 bought,
  // 1 not enough money, 2 the garage holds eight. giveTruck does not pay:
  // 0 given, 1 the garage is full.
  int buyTruck(int player, int truck, int colour);
  int giveTruck(int player, int truck, int colour);
  // Sells a career truck with its parts at their resale value.
  void sellTruck(int player, int slot);
  int getTruckPartResaleValue(int part) const;
  int getTruckResaleValue(int player, int slot);
  int getTruckSaleValue(int truck) const;
  int playerMeetsTeamRequirementForTruck(int truck);
  // Makes a vehicle of the current truck (or career slot, for the duration)
  // with its installed parts and tuning; fills the summary when one is given.
  void applyMySetupToVehicle(int player, CVehicle* vehicle, STruckInfo* summary = nullptr, int slot = -1);
  // The player's texts for the refusals of buyPart and buyTruck.
  static const char* buyPartResultText(int code);
  static const char* buyTruckResultText(int code);

  // "$" and the amount with "," before each group of three digits ("$1,234,567").
  static void formatMoney(int amount, char* out, int outSize);

  // ---------------------------------------------------------------- career series (career_series.cpp)
  // Reads "series\series.vox" and every series it lists (a missing list
  // leaves the career without series; a damaged series file is fatal).
  void loadSeries();
  void setCurrentSeries(int index);       // clamped to the list; -1 when there is none
  void setCurrentSeriesEvent(int index);  // clamped to the current series' events; -1 without
  int countSeriesOfType(int type) const;
  int findSeriesOfType(int type, int n) const;  // the n-th (from 0) of that type; -1 none
  const SSeriesInfo& getSeriesOfType(int type, int n) const;  // fatal when there is none
  // 1 when the truck meets the series' entry rules (and local player 0
  // completed the series it requires).
  int isTruckAllowedInSeries(const SSeriesInfo& series, const STruckInfo& truck);
  int getMySeriesMoney();                 // the player's money of the current event
  int getSeriesPrize(int driver);         // the driver's share of the series' purse
  // 1 when local player 0 owns a truck of that model among its trucks of the type (3 the current).
  int ownsTruckModel(int truck, int type);
  // The current series and event, null when there is none.
  const SSeriesInfo* currentSeriesInfo() const;
  const SSeriesEvent* currentSeriesEvent() const;
  // The results and career progress of the series event just run.
  void scoreSeriesEvent();

  // ---------------------------------------------------------------- drivers and teams (drivers_teams.cpp)
  void loadDrivers();  // "data\drivers.txt" into the roster
  void loadTeams();    // "data\teams.txt" into the team list
  int findTeam(const char* name) const;   // ignoring case; -1 when none or no teams
  // Fills the qualifying pool for a series event (flag set) or another race; its size.
  int buildDriverPool(int seriesEvent);
  // Moves a random pool driver (of the team) into the slot: 1, or 0 when none is left.
  int takeTeamDriver(int driver, int team);
  int takeRandomDriver(int driver);
  void assignRosterDriver(int driver, int roster);
  void makeSubstituteDriver(int driver, int templateDriver);
  void addRosterDriverPoints(int driver, int roster);
  void sortSeriesGrid();
  void addTeamPoints(int points, int team);
  // Moves the player's standing with every team after a series event.
  void updateTeamRatings(float amount);
  // The pool's teams with more than one driver / a random one of them (-1 none).
  int countPoolTeams();
  int takePoolTeam();

  // ---------------------------------------------------------------- best laps (best_laps.cpp)
  // Adds one lap to the best-lap table / reads the table from its file /
  // writes it.
  void addFastLap(const SFastLapRecord& lap);
  // The best laps of a track (by name), fastest first: at most max into out; the count.
  int getFastLapsForTrack(const char* track, SFastLapRecord* out, int max) const;
  // "system\fastlaps.txt": true when it was read / written (written beside
  // its name and renamed, so a failed write keeps the old table).
  bool loadFastLaps();
  bool saveFastLaps();
  int fastLapCount = 0;
  SFastLapRecord fastLaps[kMaxFastLaps] = {};
  int fastLapLoads = 0;  // reads and writes of the table so far
  int fastLapSaves = 0;

  // ---------------------------------------------------------------- races (race_runners.cpp)
  void runSingleRace();
  void runQualifier(int team);
  void runSeriesEvent();
  void timeTrial();
  // The driver list and the grid: from the race loop with 0, from the replay player with 1.
  void setupTrucks(int keepVehicles = 0);
  // The drivers from a network game's player list; an entry that fails the
  // grid or late-join checks is dropped (driverSlot -1) with a debug line.
  void addNetworkDrivers(SNetRacePlayer* players, int count);
  // The drivers of the network game's players, in player order (a vehicle's
  // index is its player's).
  void addNetworkGamePlayers();
  // Places, points and team totals from the recorded results.
  void rankResults();
  void collectResults();
  void recordDriverResult(int driver, const CVehicle& vehicle);
  void rankDrivers();
  void rankByScore();
  void scoreSingleRace();
  void recordMyRaceResult(int player, int place);
  void recordRaceResult(int place);
  int getMyRaceResult(int player, int n);
  int getRaceResult(int n) const;
  // The rules of the scored race types, once per frame (race_rules.cpp).
  void updateRaceRules();
  // Bomb tag's frame (updateRaceRules in bomb tag): the host hands out the
  // first bomb, the fuse burns, the scores move, the hand-over guard runs out.
  void updateBombTag();
  // The bomb went off on the vehicle (it loses 2500 and is thrown up); the
  // next holder gets it with a new fuse. Slots that name no vehicle of the
  // race are ignored (they come from network peers).
  void explodeBomb(int vehicle, int nextHolder);
  // The vehicle gets the bomb: a new fuse of 20 to 35 s when asked; a new
  // holder gets 5 s of hand-over guard.
  void passBomb(int vehicle, bool newFuse);
  // The fuse as a red bar along the bottom of the screen (bomb tag only).
  void drawBombFuse() const;
  // The saved game: the player's truck, the track, the laps, the drivers'
  // trucks, the weather and then the situation with every vehicle's race
  // progress. The reader replaces the level in play with the file's
  // situation when readSituation is set.
  bool writeSavedGame(const char* path, char* error, int errorSize);
  bool readSavedGame(const char* path, int readSituation, char* error, int errorSize);

  // ---------------------------------------------------------------- state
  int truckCount = 0;
  STruckInfo trucks[kMaxTrucks] = {};
  int trackCount = 0;
  STrackInfo tracks[kMaxTracks] = {};
  int driverCount = 0;
  SDriverInfo drivers[kMaxDrivers] = {};
  int seriesCount = 0;
  SSeriesInfo series[kMaxSeries] = {};
  int rosterCount = 0;
  int rosterLoaded = 0;
  SRosterDriver roster[kMaxRosterDrivers] = {};
  int teamCount = 0;
  int teamsLoaded = 0;
  STeamInfo teams[kMaxRacingTeams] = {};
  int poolCount = 0;            // the qualifying pool of the race being set up
  int pool[kMaxRosterDrivers] = {};
  int poolTeamCount = 0;        // the pool's teams with more than one driver
  int poolTeams[kMaxRacingTeams] = {};
  int substituteCount = 0;      // which built-in name the next substitute driver gets
  int raceTeamCount = 0;
  float teamTotals[2] = {};
  int bombFuse = 0, bombHolder = -1, bombGuard = 0;
  CVector startPosition, startOrientation;
  int startTrack = -1, startLapCount = 0, startRaceType = 0;
  char liteLevelName[kLiteLevelNameSize] = "";
  int32_t liteLevelSize = 0;
  std::vector<uint8_t> liteLevelData;
  int currentTrackIndex = -1;
  int currentSeries = 0;        // the current series and its current event
  int currentEvent = 0;
  int seriesEventFlag = 0;
  char savedGameName[256] = "";
  int severalLocalPlayers = 0;
  int roaming = 0;              // the player roams the terrain or plays a mission
  int qualifier = 0;            // the race is a qualifier
  int qualifierTeam = 0;
  int raceRecord = 0;           // the last eight places outside profiles
  int raceTimeLimit = 300;      // seconds of a time-limited race, set by the runners
  int noCheckpoints = 0;        // when set, level set-up makes no checkpoint copies
  int mileageFrozen = 0;
  int demoMode = 0;             // the front end's demo: the player's truck is computer driven

  int profileCount = 0;
  SProfile profiles[kMaxProfiles] = {};
  int localPlayerCount = 0;
  int localPlayerProfile = -1;  // profile index of local player 0

 private:
  void clearTrucksForRace(int keepVehicles);
  // The computer drivers of a race set-up, while the level has grid places.
  void addComputerDrivers(int sections);
  void placeGrid();
};

extern CRace gRace;   // the race object
extern int newAI;     // computer drivers drive while it is above 0

// The place a lap time takes among a track's best laps (fastest first, count
// of them): 1 plus the laps faster than it; 0 when it is not above 0 or all
// the laps are faster.
int fastLapRank(float time, const SFastLapRecord* laps, int count);

class CSituation;
// Once per frame after the objects' animation (race_rules.cpp): the player's
// vehicle within ten feet of the level's treasure collects it once: $100 to
// $2500 into profile 0, a message, the profile's note of the level's
// treasure and the till's sound.
void checkTreasurePickUp(CSituation& situation);

// Career series: the type of a key name (1 when none matches), the current
// event's points and money of a driver slot, the sum of the points table,
// and the lists the series menus show ("Open" when empty, cut to the size).
int seriesTypeFromName(const char* text);
int getSeriesPoints(int driver);
int getSeriesMoney(int driver);
int sumSeriesPointsTable();
void formatNameMask(int mask, const char* (*keyName)(int), int count, char* out, int size);
void formatModelList(const SSeriesInfo& series, char* out, int size);
void formatRequiredSeries(const SSeriesInfo& series, char* out, int size);
// The make (0..29) whose key name the text begins with, ignoring case; -1 none.
int makeFromName(const char* text);

// Developer converters: a tab-separated spreadsheet export (a heading line,
// then one driver or team a line, the cells in the files' order) into the
// driver or team file "data\<name>" (".txt" added without an extension);
// empty cells take the defaults. 1 written; 0 after a warning box.
int convertDriverSpreadsheet(const char* inputPath, const char* outputName);
int convertTeamSpreadsheet(const char* inputPath, const char* outputName);

// King of the hill's state per vehicle slot (race_rules.cpp): the zone (0
// outside, 1 the outer zone, 2 the hill) of this frame and the last, the
// second accumulator and the leave guard (1/65536 s). setupTrucks clears them.
constexpr int kHillSlots = 8;
extern int32_t gHillZoneState[kHillSlots];
extern int32_t gHillPreviousZoneState[kHillSlots];
extern int32_t gHillSecondTimer[kHillSlots];
extern int32_t gHillLeaveGuard[kHillSlots];
void clearHillRules();

// Clears one driver's result fields (place -1).
void clearDriverResult(SDriverInfo& driver);
// Clears the race module's current selection after the profiles are read.
void resetRaceSelection();
// The money transform of the profiles.
int encodeMoney(int amount);
int decodeMoney(int stored);
constexpr int kStartingMoney = 20000;
constexpr int kFallbackMoney = 5000;
constexpr int kMaxTokenMoney = 100000000;
constexpr int kMinAIDifficulty = 1;  // a profile's opponent difficulty, easy
constexpr int kMaxAIDifficulty = 4;  // to hard
