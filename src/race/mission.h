// The missions: single-player tasks on one track, each a set of numbered
// objectives that its event script shows and completes, optional secrets,
// an optional time limit, prerequisites (other missions and career series)
// and rewards (money, trucks, unlocked missions). The manager loads every
// mission of the folder "missions" at start-up (a ".msn" data file and its
// ".loc" text file), answers whether a mission may be played, runs the
// selected one through the race loop, keeps the per-level state the script
// commands change and pays the rewards. Completion and unlocking are kept in
// the player's profile.
#pragma once

#include <cstdint>

// The module the missions' fatal reports name.
constexpr const char* kMissionErrorFile = "core/mission";

class CInStream;

constexpr int kMaxMissionCount = 32;
constexpr int kMaxMissionObjectives = 10;
constexpr int kMissionObjectiveSize = 160;
constexpr int kMissionTitleSize = 128;
constexpr int kMissionDescriptionSize = 1024;
constexpr int kMissionCompletionSize = 512;
constexpr int kMissionFileNameSize = 32;
constexpr int kMissionNameSize = 16;      // weather and time-of-day names
constexpr int kMissionSeriesFlags = 72;   // 70 used
constexpr int kMaxMissionSecrets = 25;
constexpr int kMaxMissionRewards = 10;
constexpr int kMissionDataVersion = 2;
constexpr int kMissionTextVersion = 1;
constexpr int32_t kMissionCompletionDelay = 10 * 65536;  // 1/65536 s

// One objective of a mission.
struct SMissionObjective {
  char text[kMissionObjectiveSize];
  int32_t completed;
  int32_t shown;
};

// One mission.
struct SMissionInfo {
  char fileName[kMissionFileNameSize];  // the ".msn" file's name, the key missions are found by
  int32_t track;                        // track list index, -1 when its track is not listed
  char weather[kMissionNameSize];       // "Random" allowed
  char timeOfDay[kMissionNameSize];     // "Random" allowed
  char title[kMissionTitleSize];
  char description[kMissionDescriptionSize];
  char completionText[kMissionCompletionSize];
  uint8_t requiredMissions[kMaxMissionCount];
  uint8_t requiredSeries[kMissionSeriesFlags];
  int32_t initiallyUnlocked;
  int32_t objectiveCount;  // 1..10
  SMissionObjective objectives[kMaxMissionObjectives];
  int32_t timeLimit;       // minutes, 0 for none
};

class CMissionManager {
 public:
  // Loads every mission of "missions" (or of the list given, file names in
  // that folder). Fatal on a 33rd mission and on bad files.
  void loadMissions(const char* const* files = nullptr, int fileCount = 0);
  // Reads one mission's data and text files into a record whose file name
  // is set: false with the loader's error text when they are refused.
  bool readMission(SMissionInfo& mission, CInStream* data, CInStream* text, char* error, int errorSize) const;
  // Index of a mission by file name (without regard to case), or -1.
  int findMission(const char* fileName) const;
  // 1 when local player 0 may play the mission now.
  int isMissionAvailable(const SMissionInfo& mission);
  // The current mission; fatal "Invalid mission index" outside the list.
  SMissionInfo& getCurrentMission();
  // Selects a mission (clamped to the list).
  void setCurrentMission(int index);
  int getCurrentMissionIndex() const { return currentMission; }
  // The current mission's time limit in minutes (0 none); fatal as getCurrentMission.
  int getTimeLimit();
  // Plays the current mission through the race loop; 0 when refused
  // because its track is not listed.
  int runMission();
  // Once per race frame while a mission is active.
  void update();
  // The shown, uncompleted objectives as on-screen messages.
  void showObjectives();
  // When every objective of the current mission is completed: the missions
  // that this completion makes available (index order); count 0 otherwise.
  // The stored completion is left as it was.
  void checkCompletion(int* list, int& count);
  // Pays the current mission's rewards to local player 0 and marks it completed.
  void grantRewards();
  // The per-level state to its start (the situation's level reset).
  void resetLevelState();

  // The mission pages read these.
  int getMissionCount() const { return missionCount; }
  const SMissionInfo& getMission(int index) const;
  // Whether every objective of the current mission is completed (0 without a mission).
  int allObjectivesMet() const;
  // The current mission's detailed description ("" without a mission).
  const char* getDescription() const;
  // The current mission while one is active, else null.
  const SMissionInfo* runningMission() const;
  // The script of a mission: its file name with ".sc" for ".msn".
  static void scriptNameOf(const char* missionFile, char* out, int outSize);

  int32_t missionCount = 0;
  SMissionInfo missions[kMaxMissionCount] = {};
  int32_t currentMission = 0;
  int32_t active = 0;  // set only while a mission's race runs

  // ---- per-level state (resetLevelState)
  int32_t secretTotal = 0;
  uint8_t secretRegistered[kMaxMissionSecrets] = {};
  int32_t secretsFound = 0;
  uint8_t secretFound[kMaxMissionSecrets] = {};
  int32_t rewardMoney = 0;
  int32_t rewardTruckCount = 0;
  int32_t rewardTrucks[kMaxMissionRewards][2] = {};  // truck index, value
  int32_t rewardPartCount = 0;
  int32_t rewardParts[kMaxMissionRewards] = {};
  int32_t unlockCount = 0;
  char unlockNames[kMaxMissionRewards][kMissionFileNameSize] = {};
  double startOdometer = 0.0;
  int32_t groundContactFrames = 0;
  uint8_t hasWinch = 0;
  int32_t completionDelay = 0;
  int32_t previousDelay = 0;
};
extern CMissionManager gMissionManager;

// The weather (0..4) and time of day (0..3) a mission names; "Random" (any
// case) draws a weather of 0..3 (never snow) and a time of day of 0..1.
int missionWeatherIndex(const char* name);
int missionTimeOfDayIndex(const char* name);
