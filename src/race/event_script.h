// The event scripts of missions and levels: a small line-oriented language
// run once per drawn frame. Each line may carry a label (":name"), a
// condition ("cond ->") and a command list ("cmd(args); cmd(args)") or a
// "goto label". Conditions test named flags and built-in meta-functions
// (vehicle states, checkpoints, laps, object contact, water, chance);
// commands raise flags, show messages, move or hide scenery and drive the
// mission's objectives and rewards.
//
// CEventScript holds the loaded lines; CEventManager holds the flags, the
// condition evaluator and the command interpreter (its state is the
// module's). Both have one global object.
#pragma once

#include <cstdint>

// The module the event scripts' fatal reports name (the language and its commands).
constexpr const char* kEventErrorFile = "core/event";

class CInStream;
class CBox;

constexpr int kMaxScriptLines = 128;
constexpr int kScriptLabelSize = 8;    // at most 7 characters
constexpr int kScriptTextSize = 128;   // conditions and commands: at most 127 characters
constexpr int kScriptReadLineSize = 513;  // the line reader keeps at most 512 characters
constexpr int kMaxEventFlags = 128;
constexpr int kEventFlagNameSize = 32;  // at most 31 characters
constexpr int kEventErrorSize = 512;
constexpr int kRunStepsPerLine = 8;     // a run follows at most 8 x the line count gotos

// Flag kinds.
enum : int32_t { kFlagOnce = 0, kFlagTimed = 1, kFlagForever = 2, kFlagClear = 3 };

// One script line.
struct SScriptLine {
  char label[kScriptLabelSize];      // empty when the line has none
  char condition[kScriptTextSize];   // empty when the line has none
  char command[kScriptTextSize];     // a command list, or "goto" and a label
  int32_t gotoTarget;                // target line index, -1 when not a goto
  int32_t textLine;                  // 1-based line of the file
};

// One named flag.
struct SEventFlag {
  char name[kEventFlagNameSize];
  int32_t kind;
  float time;  // seconds (timed flags)
};

class CEventScript {
 public:
  // Reads and checks a script of the folder "scripts" (a plain file name);
  // every error is fatal.
  void load(const char* fileName);
  // Fills the lines from a stream: 0, or the file line it stopped at with
  // the error text set.
  int parse(CInStream* stream, char* error, int errorSize);
  // Resolves the gotos and checks every condition and command (check-only):
  // -1, or the index of the offending line with the error text set.
  int resolveLabels(char* error, int errorSize);
  // Index of the first line with that label (without regard to case), or -1.
  int findLabel(const char* label) const;
  // Runs the script once: null, or the error text of a failing condition or
  // command (also when a run follows too many gotos).
  const char* run();
  // Empties the script.
  void clear();

  int32_t count = 0;
  SScriptLine lines[kMaxScriptLines] = {};
  char fileName[64] = {};  // the loaded script's name, empty for none
};

class CEventManager {
 public:
  // -1 on error (error text set), else 0 or 1; check-only evaluates to 0.
  int evaluateCondition(const char* text, int checkOnly);
  // Runs a ';'-separated command list; true when every command succeeded.
  bool runCommands(const char* text, int checkOnly);
  // Runs one command (event_commands.cpp).
  bool runCommand(const char* text, int checkOnly);
  // Records a pending flag (fatal when 128 are pending or the name has 32
  // characters or more).
  void raiseFlag(const char* name, int kind, float time);
  // Whether an active flag has this name, or the name is "true" (any case).
  bool isFlagActive(const char* name) const;
  // The end-of-frame flag update.
  void updateFlags(float dt);
  // Empties both flag tables (level reset).
  void clearFlags();
  const char* getError() const;
  // The debug list of pending and active flags, drawn only while showFlags is set.
  void drawFlags();

  // Tables, for the debug list and tests.
  int pendingCount() const;
  int activeCount() const;
  const SEventFlag& pendingFlag(int i) const;
  const SEventFlag& activeFlag(int i) const;

  static int32_t showFlags;  // the debug list's switch (off; nothing in the game sets it)

  // ---- the single actions behind the commands, callable on their own
  void hideObject(CBox* object);
  void showObject(CBox* object);
  void toggleObject(CBox* object);
  void stopObject(CBox* object);
  void moveObject(CBox* object, float x, float y, float z);
  void rotateObject(CBox* object, float pitch, float bank, float heading);  // degrees
  void startObjectAnimation(CBox* object);
  void stopObjectAnimation(CBox* object);
  void toggleObjectAnimation(CBox* object);
  void setLight(int light, int on);     // 1-based; fatal "Invalid light"
  int getLight(int light);
  void toggleLight(int light);
  void setPathStopped(int path, int stopped);  // 1-based; fatal "Invalid path"
  int getPathStopped(int path);
  void togglePath(int path);
  void setWaterLevel(float level);
  void raiseWaterLevel(float feetPerMinute);
  void setWaterTideHeight(float height);
  void setWaterTidePeriod(int period);
  void showMessage(const char* text);
  void giveMoney(int amount);
  void givePart(const char* code);
  void giveTruck(const char* fileName, int value);
  void completeObjective(int objective);
  void displayObjective(int objective);
  void unlockObjective(int objective);
  void registerSecret(int secret);
  void findSecret(int secret);
  void unlockMission(const char* fileName);
  int getWinchState() const;
  void setWinchState(int state);
};

extern CEventScript gEventScript;
extern CEventManager gEventManager;
