// The single-player front end's loop: it keeps one menu object alive while
// the player moves through the menus, runs it a UI frame at a time and,
// when a screen has reached an action state, destroys it, runs the action
// (a race, a series event, a qualifier, a mission, a hot lap, a replay, the
// multiplayer front end) and builds it again in the state the screens
// chose to resume in. State 8 and the program's quit end the loop.
#pragma once

// What the actions ask of the race object and of the multiplayer front end.
// The game's own runner calls the race; tests put recording ones in its place.
struct SFrontEndRunner {
  void (*runSingleRace)() = nullptr;
  void (*runQualifier)(int team) = nullptr;
  void (*runSeriesEvent)() = nullptr;
  void (*runMission)() = nullptr;
  void (*timeTrial)() = nullptr;
  void (*playReplay)() = nullptr;    // the replay recorder's viewer over the loaded replay
  void (*playHotLap)() = nullptr;    // the loaded hot lap under the replay controls
  void (*multiplayerGame)() = nullptr;  // the multiplayer front end (registered by the game)
};
// The runner that calls the race object.
SFrontEndRunner raceFrontEndRunner();
void setFrontEndRunner(const SFrontEndRunner& runner);
const SFrontEndRunner& frontEndRunner();

// Runs the front end until the player leaves it or the program quits.
void singlePlayerUI();
// Builds the menu object in the resume state / destroys it.
void createSingleUI();
void destroySingleUI();
// One pass of the loop: builds the menu object when none exists, runs a
// frame and acts on the state reached; false once the loop ends.
bool runFrontEndPass();
// Whether the state is an action of the loop (with the present game mode
// and hot-lap choice).
bool isFrontEndAction(int state);
// Adds the best lap of a local player in the race just run to the best-lap
// table (nothing when the player set no lap time).
void recordBestLap(int player);
// The best-lap table's date of a day: month << 24 | day << 16 | year.
unsigned bestLapDate(int year, int month, int day);
// Where recordBestLap takes today's date (local time by default; tests hold a day).
using TodaySource = void (*)(int& year, int& month, int& day);
void setTodaySource(TodaySource source);
// Forgets that the best-lap table was read (the next menu object reads it again).
void resetBestLapTableRead();
