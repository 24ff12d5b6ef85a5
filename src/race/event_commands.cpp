// The commands of event scripts: flags, scenery objects and their
// animation, lights, path objects, water, on-screen messages and the
// mission's objectives, secrets and rewards. Each runs in check-only mode
// while a script loads (syntax, ranges and object names are tested, nothing
// changes) and for real while it runs.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/config/message_table.h"
#include "foundation/math/vector.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "race/event_script.h"
#include "race/event_script_internal.h"
#include "race/game_message.h"
#include "race/mission.h"
#include "race/race.h"
#include "race/race_loop.h"
#include "sim/vehicle.h"
#include "sim/winch.h"
#include "world/box_properties.h"
#include "world/env_light.h"
#include "world/object_path.h"
#include "world/situation.h"
#include "world/water.h"

using namespace eventscript;

namespace {

constexpr float kHideDrop = 4094.0f;     // feet an object drops out of sight
// Half of kHideDrop, so one threshold tells both states apart for objects placed from -2047 up to
// just under 2047 feet. An object at 100 drops to -3994 and counts as hidden; shown again, it
// returns to 100.
constexpr float kHiddenBelow = -2047.0f; // toggling: below this an object counts as hidden
constexpr float kMaxWaterLevel = 2047.0f;
constexpr float kMaxWaterRate = 10.0f;   // feet per minute
constexpr float kMaxTideHeight = 10.0f;
constexpr int kMaxTidePeriod = 600;

// A command's argument text as it is being interpreted.
struct SScriptCommand {
  // Points into runCommand's local buffer at first, then at the table's own spelling once an entry
  // matches. The command does not own the text.
  const char* name;   // as written
  // The text between the outer parentheses, trimmed. It is a writable copy because the handlers
  // trim and upper-case it in place.
  char args[kScriptTextSize];
  // When set, a handler stops after testing its arguments. cmdFoundSecret is the exception: it
  // registers the secret in this mode.
  bool checkOnly;
};

// The result is false in every case, so a handler can set the error and leave in a single return
// statement.
bool commandFail(const char* format, const char* a = "", const char* b = "") {
  setError(format, a, b);
  return false;
}

// An object argument: the object of that name. False with the error set.
bool objectArgument(const SScriptCommand& c, const char* argument, CBox*& object) {
  object = gSituation.findObjectByName(argument);
  if (!object) {
    char format[kEventErrorSize];
    // The message is built in two passes: %%s survives this one as %s, and commandFail then fills
    // it with the argument. The command name has to go in first, since only the remaining %s is
    // left for the second pass.
    formatText(format, sizeof format, "Invalid object name in '%s' command: %%s", c.name);
    return commandFail(format, argument);
  }
  return true;
}

// An object or VEHICLEn argument (upper-cased). vehicle is n, or 0 for an object.
bool objectOrVehicleArgument(const SScriptCommand& c, char* argument, CBox*& object, int& vehicle) {
  // This changes the caller's text, so the object lookup below also gets the upper-cased name.
  upperInPlace(argument);
  vehicle = 0;
  object = nullptr;
  char format[kEventErrorSize];
  // The word may stand anywhere in the argument, so an object name that contains it is read as a
  // vehicle too and must yield a valid number.
  if (std::strstr(argument, "VEHICLE")) {
    if (!readVehicleNumber(argument, vehicle)) {
      formatText(format, sizeof format, "Error parsing vehicle parameter in '%s' command: %%s", c.name);
      return commandFail(format, argument);
    }
    if (vehicle < 1 || vehicle > kMaxVehicles) {
      formatText(format, sizeof format, "Invalid vehicle number in '%s' command: %%s", c.name);
      return commandFail(format, argument);
    }
    // The object stays null here. Only the number is kept, and runTimeObject turns it into the
    // vehicle when the command really runs.
    return true;
  }
  return objectArgument(c, argument, object);
}

// The object at run time: a vehicle of the race, or a valid object.
CBox* runTimeObject(const SScriptCommand& c, CBox* object, int vehicle) {
  if (vehicle) return runTimeVehicle(vehicle, c.name);
  // The index range has to be tested before the array is read with it. The last test then requires
  // the pointer to be the very box in that slot, so a pointer that no longer matches its slot ends
  // in a fatal error.
  if (!object || object->objectIndex < 0 || object->objectIndex >= gSituation.boxCount ||
      gSituation.boxes[object->objectIndex] != object)
    FATAL_ERROR_IN(kEventErrorFile, "Invalid object");
  return object;
}

bool commandIntArgument(const SScriptCommand& c, int& value) {
  // Reading stops at the first character that does not fit, so "12 abc" yields 12, while empty or
  // non-numeric text fails.
  if (std::sscanf(c.args, "%d", &value) == 1) return true;
  char format[kEventErrorSize];
  formatText(format, sizeof format, "Syntax error in '%s' command", c.name);
  // The finished message is passed as an argument to "%s" so that it is not itself interpreted as
  // a format.
  return commandFail("%s", format);
}

bool commandFloatArgument(const SScriptCommand& c, float& value) {
  // %f also accepts words such as "nan" and "inf", which is why the water setters test for finite
  // values before they clamp.
  if (std::sscanf(c.args, "%f", &value) == 1) return true;
  char format[kEventErrorSize];
  formatText(format, sizeof format, "Syntax error in '%s' command", c.name);
  return commandFail("%s", format);
}

// Scripts count objectives from 1, so objective 1 is objectives[0]. A number outside the mission's
// list is fatal, and this happens only at run time: the check while loading does not compare it
// with the list.
SMissionObjective& objectiveOf(int n) {
  SMissionInfo& m = gMissionManager.getCurrentMission();
  if (n < 1 || n > m.objectiveCount) FATAL_ERROR_IN(kEventErrorFile, "Invalid objective");
  return m.objectives[n - 1];
}

// ---------------------------------------------------------------- the commands

bool cmdRaise(SScriptCommand& c) {
  // The width 127 in the scan below needs room for 127 characters and a terminator, so
  // kScriptTextSize must not fall below 128.
  char name[kScriptTextSize] = "", duration[kScriptTextSize] = "";
  if (std::sscanf(c.args, "%127[^ ,] , %127s", name, duration) != 2) return commandFail("Syntax error in 'raise' command");
  const size_t n = std::strlen(name);
  // Accepts lengths from 1 to kEventFlagNameSize - 1; the loop then stops at the first character
  // that isNameChar rejects.
  bool valid = n >= 1 && n < size_t(kEventFlagNameSize);
  for (size_t i = 0; valid && i < n; ++i) valid = isNameChar(name[i]);
  if (!valid) return commandFail("In 'raise' command: Invalid flag name '%s'", name);
  int kind = kFlagTimed;
  // Stays -1 for the three word durations; only a numeric duration replaces it. "gate, 2.5" raises
  // flag "gate" as kFlagTimed with time 2.5, "gate, once" as kFlagOnce with time -1.
  float time = -1.0f;
  if (sameScriptName(duration, "once")) kind = kFlagOnce;
  else if (sameScriptName(duration, "forever")) kind = kFlagForever;
  else if (sameScriptName(duration, "clear")) kind = kFlagClear;
  else if (std::sscanf(duration, "%f", &time) != 1) return commandFail("In 'raise' command: Invalid duration type '%s'", duration);
  if (!c.checkOnly) gEventManager.raiseFlag(name, kind, time);
  return true;
}

// The commands that take one object name.
bool cmdObject(SScriptCommand& c, void (CEventManager::*action)(CBox*)) {
  CBox* object = nullptr;
  if (!objectArgument(c, c.args, object)) return false;
  // Vehicle 0 selects the object branch of runTimeObject: the commands built on this helper take
  // object names only, not VEHICLEn.
  if (!c.checkOnly) (gEventManager.*action)(runTimeObject(c, object, 0));
  return true;
}

bool cmdStopObject(SScriptCommand& c) {
  CBox* object = nullptr;
  int vehicle = 0;
  if (!objectOrVehicleArgument(c, c.args, object, vehicle)) return false;
  if (!c.checkOnly) gEventManager.stopObject(runTimeObject(c, object, vehicle));
  return true;
}

// moveObject and rotateObject: an object or vehicle and three numbers.
bool cmdPlaceObject(SScriptCommand& c, bool rotate) {
  char who[kScriptTextSize] = "", a[kScriptTextSize] = "", b[kScriptTextSize] = "", d[kScriptTextSize] = "";
  char format[kEventErrorSize];
  // The first three fields end at a comma and the last at the line's end, so a name may contain
  // blanks, as in "crate 1, 10, 0, -5". An empty field stops the scan early and the count falls
  // short of 4.
  if (std::sscanf(c.args, " %127[^,] , %127[^,] , %127[^,] , %127[^\n]", who, a, b, d) != 4) {
    formatText(format, sizeof format, "Error parsing parameters in '%s' command: %%s", c.name);
    return commandFail(format, c.args);
  }
  trimInPlace(who);
  CBox* object = nullptr;
  int vehicle = 0;
  if (!objectOrVehicleArgument(c, who, object, vehicle)) return false;
  // These letters only name the bad number in the error text, but their order must match that of
  // the values passed on below: x, y, z or pitch, bank, heading.
  const char* names = rotate ? "pbh" : "xyz";
  char* texts[3] = {a, b, d};
  float values[3] = {};
  for (int i = 0; i < 3; ++i) {
    trimInPlace(texts[i]);
    if (std::sscanf(texts[i], "%f", &values[i]) != 1) {
      formatText(format, sizeof format, "Error parsing %c parameter in '%s' command: %%s", names[i], c.name);
      return commandFail(format, texts[i]);
    }
  }
  // Everything that can fail with a script error lies above this line, so a check-only run reports
  // the same errors as a real one.
  if (c.checkOnly) return true;
  CBox* target = runTimeObject(c, object, vehicle);
  if (rotate) gEventManager.rotateObject(target, values[0], values[1], values[2]);
  else gEventManager.moveObject(target, values[0], values[1], values[2]);
  return true;
}

// Loading tests only that a number is given. Its range is tested by lightOf at run time, where a
// bad one is fatal.
bool cmdLight(SScriptCommand& c, int mode) {  // 1 show, 0 hide, -1 toggle
  int light = 0;
  if (!commandIntArgument(c, light)) return false;
  if (c.checkOnly) return true;
  if (mode < 0) gEventManager.toggleLight(light);
  else gEventManager.setLight(light, mode);
  return true;
}

// The mode goes straight into the path's stop flag, so 0 means moving and 1 stopped, the reverse
// of the on/off sense in cmdLight. The path's range is tested only at run time, by pathOf.
bool cmdPath(SScriptCommand& c, int mode) {  // 0 start, 1 stop, -1 toggle
  int path = 0;
  if (!commandIntArgument(c, path)) return false;
  if (c.checkOnly) return true;
  if (mode < 0) gEventManager.togglePath(path);
  else gEventManager.setPathStopped(path, mode);
  return true;
}

// Passes the number on as read; the actions bring it into range themselves, so a level of 5000 is
// no script error but ends as 2047.
bool cmdWater(SScriptCommand& c, void (CEventManager::*action)(float)) {
  float value = 0.0f;
  if (!commandFloatArgument(c, value)) return false;
  if (!c.checkOnly) (gEventManager.*action)(value);
  return true;
}

bool cmdTidePeriod(SScriptCommand& c) {
  int period = 0;
  if (!commandIntArgument(c, period)) return false;
  if (!c.checkOnly) gEventManager.setWaterTidePeriod(period);
  return true;
}

bool cmdMessage(SScriptCommand& c) {
  const size_t n = std::strlen(c.args);
  if (n == 0 || c.args[0] != '"') return commandFail("Missing beginning double quote in 'Message' command");
  // The length test catches a lone quote, which would otherwise serve as both the opening and the
  // closing one and make n - 2 wrap around.
  if (n < 2 || c.args[n - 1] != '"') return commandFail("Missing ending double quote in 'Message' command");
  char text[kScriptTextSize];
  // Drops the two outer quotes: "Go" with its quotes has n = 4, so 2 characters are copied. Quotes
  // inside the text are kept.
  const size_t len = std::min(n - 2, sizeof text - 1);
  std::memcpy(text, c.args + 1, len);
  text[len] = 0;
  if (!c.checkOnly) gEventManager.showMessage(text);
  return true;
}

bool cmdGiveMoney(SScriptCommand& c) {
  int amount = 0;
  if (!commandIntArgument(c, amount)) return false;
  if (!c.checkOnly) gEventManager.giveMoney(amount);
  return true;
}

// The part code is not looked up while loading; an unknown one shows up only at run time, as a
// fatal error.
bool cmdGivePart(SScriptCommand& c) {
  if (!c.checkOnly) gEventManager.givePart(c.args);
  return true;
}

bool cmdGiveTruck(SScriptCommand& c) {
  char file[kScriptTextSize] = "", valueText[kScriptTextSize] = "";
  int value = 0;
  // The value is first taken as text and then read as a number, so both a missing and a
  // non-numeric value end in the same syntax error.
  if (std::sscanf(c.args, "%127[^ ,] , %127s", file, valueText) != 2 || std::sscanf(valueText, "%d", &value) != 1)
    return commandFail("Syntax error in 'giveTruck' command");
  if (!c.checkOnly) gEventManager.giveTruck(file, value);
  return true;
}

bool cmdObjective(SScriptCommand& c, void (CEventManager::*action)(int), bool completes) {
  int n = 0;
  if (!commandIntArgument(c, n)) return false;
  if (c.checkOnly) {
    // The returned mission is not used and n is not compared with its objective count here;
    // objectiveOf does that at run time.
    if (completes && n >= 1) gMissionManager.getCurrentMission();  // a current mission is required
    return true;
  }
  (gEventManager.*action)(n);
  return true;
}

bool cmdFoundSecret(SScriptCommand& c) {
  int n = 0;
  if (!commandIntArgument(c, n)) return false;
  // Registering during the load pass builds secretTotal, which findSecret later uses as its upper
  // limit. Skipping the check-only run of a script would therefore make its secrets invalid.
  if (c.checkOnly) gEventManager.registerSecret(n);
  else gEventManager.findSecret(n);
  return true;
}

bool cmdUnlockMission(SScriptCommand& c) {
  if (!c.checkOnly) gEventManager.unlockMission(c.args);
  return true;
}

// Accepts whatever stands between the parentheses, so scripts that use these commands still load
// and run.
bool cmdNothing(SScriptCommand&) { return true; }

// run is a plain function pointer, so the lambdas in the table must not capture anything.
struct SScriptCommandEntry {
  const char* name;
  bool (*run)(SScriptCommand&);
};

// Searched from the top, and the first matching name wins. Message is not listed because
// runCommand handles it before the search.
const SScriptCommandEntry kScriptCommands[] = {
    {"raise", cmdRaise},
    {"showObject", [](SScriptCommand& c) { return cmdObject(c, &CEventManager::showObject); }},
    {"hideObject", [](SScriptCommand& c) { return cmdObject(c, &CEventManager::hideObject); }},
    {"toggleObject", [](SScriptCommand& c) { return cmdObject(c, &CEventManager::toggleObject); }},
    {"stopObject", cmdStopObject},
    {"moveObject", [](SScriptCommand& c) { return cmdPlaceObject(c, false); }},
    {"rotateObject", [](SScriptCommand& c) { return cmdPlaceObject(c, true); }},
    {"startObjectAnimation", [](SScriptCommand& c) { return cmdObject(c, &CEventManager::startObjectAnimation); }},
    {"stopObjectAnimation", [](SScriptCommand& c) { return cmdObject(c, &CEventManager::stopObjectAnimation); }},
    {"toggleObjectAnimation", [](SScriptCommand& c) { return cmdObject(c, &CEventManager::toggleObjectAnimation); }},
    {"showLight", [](SScriptCommand& c) { return cmdLight(c, 1); }},
    {"hideLight", [](SScriptCommand& c) { return cmdLight(c, 0); }},
    {"toggleLight", [](SScriptCommand& c) { return cmdLight(c, -1); }},
    {"startPathObject", [](SScriptCommand& c) { return cmdPath(c, 0); }},
    {"stopPathObject", [](SScriptCommand& c) { return cmdPath(c, 1); }},
    {"togglePathObject", [](SScriptCommand& c) { return cmdPath(c, -1); }},
    {"setWaterLevel", [](SScriptCommand& c) { return cmdWater(c, &CEventManager::setWaterLevel); }},
    {"raiseWaterLevel", [](SScriptCommand& c) { return cmdWater(c, &CEventManager::raiseWaterLevel); }},
    {"setWaterTideHeight", [](SScriptCommand& c) { return cmdWater(c, &CEventManager::setWaterTideHeight); }},
    {"setWaterTidePeriod", cmdTidePeriod},
    {"inputForce", cmdNothing},
    {"endGame", cmdNothing},
    {"giveMoney", cmdGiveMoney},
    {"givePart", cmdGivePart},
    {"giveTruck", cmdGiveTruck},
    {"completedObjective", [](SScriptCommand& c) { return cmdObjective(c, &CEventManager::completeObjective, true); }},
    {"displayObjective", [](SScriptCommand& c) { return cmdObjective(c, &CEventManager::displayObjective, false); }},
    {"unlockObjective", [](SScriptCommand& c) { return cmdObjective(c, &CEventManager::unlockObjective, false); }},
    {"foundSecret", cmdFoundSecret},
    {"unlockMission", cmdUnlockMission},
};

}  // namespace

// Splits the text into a name, which ends at a blank or '(', and the argument up to the final ')',
// then hands both to the matching handler. "raise ( gate , once )" becomes the name "raise" and
// the argument "gate , once". False means that the error text has been set.
bool CEventManager::runCommand(const char* text, int checkOnly) {
  gError[0] = 0;
  if (!text) text = "";
  const char* p = text;
  while (*p && !std::isspace(static_cast<unsigned char>(*p)) && *p != '(') ++p;
  char name[kScriptTextSize];
  const size_t n = std::min(size_t(p - text), sizeof name - 1);
  std::memcpy(name, text, n);
  name[n] = 0;
  while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
  if (*p != '(') return commandFail("Expected '(', but found '%s'", p);
  SScriptCommand c{name, "", checkOnly != 0};
  copyText(c.args, sizeof c.args, p + 1);
  // Trailing blanks must go before the last character can be tested for ')'. The second trim below
  // then removes the blanks that stood just inside the parentheses.
  trimInPlace(c.args);
  const size_t len = std::strlen(c.args);
  // Only the last character is tested, so a ')' inside a message text does not end the command.
  if (len == 0 || c.args[len - 1] != ')') return commandFail("Missing matching ')'");
  c.args[len - 1] = 0;
  trimInPlace(c.args);
  // Compared exactly, unlike the other names, which go through sameScriptName.
  if (std::strcmp(name, "Message") == 0) return cmdMessage(c);
  for (const SScriptCommandEntry& entry : kScriptCommands)
    if (sameScriptName(name, entry.name)) {
      c.name = entry.name;
      return entry.run(c);
    }
  return commandFail("Unknown command '%s'", name);
}

// ---------------------------------------------------------------- the single actions

void CEventManager::hideObject(CBox* object) { object->wPos.y -= kHideDrop; }
// Adds back exactly what hideObject takes off. No hidden mark is kept, so calls must be paired: an
// object hidden twice lies 8188 feet down and needs two shows to return.
void CEventManager::showObject(CBox* object) { object->wPos.y += kHideDrop; }
void CEventManager::toggleObject(CBox* object) {
  // The height is the only sign of being hidden, so an object placed below the threshold for
  // another reason is raised instead of hidden.
  if (object->wPos.y >= kHiddenBelow) hideObject(object);
  else showObject(object);
}

void CEventManager::stopObject(CBox* object) {
  simDataStruct* s = object->simData;
  if (!s || s == gBoxProperties.idleRecord()) return;  // no motion state of its own
  // Accelerations, force and torque are cleared together with the velocities, so that nothing left
  // over from before the stop is carried into later motion.
  s->wvel = s->bvel = s->rates = s->bacc = s->rateDot = s->extForce = s->extTorque = CVector();
}

// Replaces the position outright and leaves the motion state alone. A hidden object moved to an
// ordinary height counts as shown from then on.
void CEventManager::moveObject(CBox* object, float x, float y, float z) { object->wPos = CVector(x, y, z); }

void CEventManager::rotateObject(CBox* object, float pitch, float bank, float heading) {
  // The script gives degrees and the object stores radians: a heading of 90 becomes about 1.571.
  // Bank goes to z and heading to y, so the order of the arguments is not that of the fields.
  constexpr float kDegrees = kPi / 180.0f;
  object->wOrient.x = pitch * kDegrees;
  object->wOrient.z = bank * kDegrees;
  object->wOrient.y = heading * kDegrees;
  // The object is drawn by its matrix, which the simulation rebuilds only for
  // the objects it visits: a far or static object would stay drawn unturned.
  object->orientation.setAngles(object->wOrient);
}

void CEventManager::startObjectAnimation(CBox* object) { object->setStopped(0); }
void CEventManager::stopObjectAnimation(CBox* object) { object->setStopped(1); }
void CEventManager::toggleObjectAnimation(CBox* object) { object->setStopped(object->isStopped() ? 0 : 1); }

namespace {
envLightStruct& lightOf(int light) {
  // Script numbers start at 1, so light 1 is lights[0]. Both the current count and the array's
  // size are tested before the element is returned.
  if (light < 1 || light > gEnvLight.count || light > kMaxEnvLights) FATAL_ERROR_IN(kEventErrorFile, "Invalid light");
  return gEnvLight.lights[light - 1];
}
objPathStruct& pathOf(int path) {
  // Same numbering and limits as lightOf: path 1 is paths[0], and a number outside the list is
  // fatal.
  if (path < 1 || path > gObjectPaths.pathCount || path > kMaxObjectPaths) FATAL_ERROR_IN(kEventErrorFile, "Invalid path");
  return gObjectPaths.paths[path - 1];
}
}  // namespace

void CEventManager::setLight(int light, int on) { lightOf(light).isOn = on; }
int CEventManager::getLight(int light) { return lightOf(light).isOn; }
void CEventManager::toggleLight(int light) { lightOf(light).isOn = !lightOf(light).isOn; }
void CEventManager::setPathStopped(int path, int stopped) { pathOf(path).stopFlag = stopped; }
int CEventManager::getPathStopped(int path) { return pathOf(path).stopFlag; }
// Flips only the lowest bit, which swaps the 0 and 1 that the path commands store.
void CEventManager::togglePath(int path) { pathOf(path).stopFlag ^= 1; }

void CEventManager::setWaterLevel(float level) {
  ::setWaterLevel(std::clamp(std::isfinite(level) ? level : 0.0f, 0.0f, kMaxWaterLevel), true);
}

void CEventManager::raiseWaterLevel(float feetPerMinute) {
  // The clamp alone would let a NaN through, because comparisons with it are false; it becomes 0
  // first, and so does an infinity. The rate counts only for the frame in which the command runs,
  // so a steady rise needs it repeated each frame. At 6 feet per minute, frames adding up to one
  // second (65536) raise the water by 0.1 foot; a negative rate lowers it.
  const float rate = std::clamp(std::isfinite(feetPerMinute) ? feetPerMinute : 0.0f, -kMaxWaterRate, kMaxWaterRate);
  ::setWaterLevel(getWaterLevel() + float(gFrameTime) / 65536.0f * rate / 60.0f, true);
}

void CEventManager::setWaterTideHeight(float height) {
  ::setWaterTideHeight(std::clamp(std::isfinite(height) ? height : 0.0f, 0.0f, kMaxTideHeight));
}

// The lower limit of 1 keeps a zero or negative period from reaching the water code.
void CEventManager::setWaterTidePeriod(int period) { ::setWaterTidePeriod(std::clamp(period, 1, kMaxTidePeriod)); }

void CEventManager::showMessage(const char* text) {
  char shown[kScriptTextSize];
  copyText(shown, sizeof shown, translateMessage(text));
  gGameMessages.addMessage(1, shown, nullptr);
}

void CEventManager::giveMoney(int amount) {
  // A true condition repeats the command every frame: the sum saturates.
  const int64_t sum = int64_t(gMissionManager.rewardMoney) + amount;
  // The 64-bit sum cannot overflow before it is clamped: 2147483600 plus 100 ends as 2147483647. A
  // negative amount takes money away.
  gMissionManager.rewardMoney = int32_t(std::clamp<int64_t>(sum, INT_MIN, INT_MAX));
}

void CEventManager::givePart(const char* code) {
  char name[kScriptTextSize];
  copyText(name, sizeof name, code);
  const int part = gRace.findPart(name);
  if (part < 0) FATAL_ERROR_IN(kEventErrorFile, "Invalid part code");
  CMissionManager& m = gMissionManager;
  // A part already on the list is not added again, so a repeated command has no further effect.
  // Once the list is full, new parts are dropped without an error.
  for (int i = 0; i < m.rewardPartCount; ++i)
    if (m.rewardParts[i] == part) return;
  if (m.rewardPartCount < kMaxMissionRewards) m.rewardParts[m.rewardPartCount++] = part;
}

void CEventManager::giveTruck(const char* fileName, int value) {
  const int truck = gRace.findTruck(fileName);
  if (truck < 0) FATAL_ERROR_IN(kEventErrorFile, "Invalid truck filename");
  CMissionManager& m = gMissionManager;
  // Only the truck index is compared, so the value given with the first award stays even if a
  // later command names another.
  for (int i = 0; i < m.rewardTruckCount; ++i)
    if (m.rewardTrucks[i][0] == truck) return;
  if (m.rewardTruckCount >= kMaxMissionRewards) return;
  m.rewardTrucks[m.rewardTruckCount][0] = truck;
  m.rewardTrucks[m.rewardTruckCount][1] = value;
  ++m.rewardTruckCount;
}

void CEventManager::completeObjective(int n) {
  SMissionObjective& objective = objectiveOf(n);
  // An objective that is not yet shown cannot be completed. The completed mark also keeps a
  // repeated command from posting the messages and restarting the completion delay.
  if (!objective.shown || objective.completed) return;
  // Set before allObjectivesMet is asked below, so that this objective counts in the answer.
  objective.completed = 1;
  gGameMessages.addMessage(1, translateMessage("Completed Objective:"), nullptr);
  gGameMessages.addMessage(1, objective.text, nullptr);
  gGameMessages.addMessage(1, "\n", nullptr);
  if (!gMissionManager.allObjectivesMet()) return;
  gGameMessages.addMessage(1, translateMessage("All objectives completed"), nullptr);
  gGameMessages.addMessage(1, "\n", nullptr);
  gRaceEndTimer = 0;  // the time limit stops counting
  gMissionManager.completionDelay = kMissionCompletionDelay;
}

void CEventManager::displayObjective(int n) {
  SMissionObjective& objective = objectiveOf(n);
  // Brings up the objectives only on the change from hidden to shown, not on every repeat.
  if (objective.shown) return;
  objective.shown = 1;
  gMissionManager.showObjectives();
}

// Sets the same mark as displayObjective without bringing up the list; the objective can be
// completed from then on, and a later displayObjective does nothing.
void CEventManager::unlockObjective(int n) { objectiveOf(n).shown = 1; }

void CEventManager::registerSecret(int n) {
  CMissionManager& m = gMissionManager;
  // A number used by several scripts counts once. One out of range is ignored here, whereas
  // findSecret treats it as fatal.
  if (n < 1 || n > kMaxMissionSecrets || m.secretRegistered[n - 1]) return;
  m.secretRegistered[n - 1] = 1;
  ++m.secretTotal;
}

void CEventManager::findSecret(int n) {
  CMissionManager& m = gMissionManager;
  // secretTotal is a count of different numbers, so secrets must be numbered from 1 without gaps:
  // with only 1 and 3 registered the total is 2, and finding 3 is fatal.
  if (n < 1 || n > m.secretTotal || n > kMaxMissionSecrets) FATAL_ERROR_IN(kEventErrorFile, "Invalid secret");
  if (m.secretFound[n - 1]) return;
  m.secretFound[n - 1] = 1;
  ++m.secretsFound;
}

void CEventManager::unlockMission(const char* fileName) {
  char full[kScriptTextSize];
  copyText(full, sizeof full, fileName);
  if (gMissionManager.findMission(full) < 0) FATAL_ERROR_IN(kEventErrorFile, "Invalid mission filename");
  // The mission is looked up by the full text, but the list holds names of kMissionFileNameSize.
  // The same shortened form is used for the comparison, so that a repeated unlock matches its
  // stored entry.
  char name[kMissionFileNameSize];
  copyText(name, sizeof name, full);
  CMissionManager& m = gMissionManager;
  for (int i = 0; i < m.unlockCount; ++i)
    if (sameScriptName(m.unlockNames[i], name)) return;
  if (m.unlockCount < kMaxMissionRewards) copyText(m.unlockNames[m.unlockCount++], kMissionFileNameSize, name);
}

int CEventManager::getWinchState() const { return gWinch.state; }
// Writes the same field that the keyboard and controller code compares with kWinchEngaged, so a
// script that changes it also changes whether the shift keys act while held or once per press.
void CEventManager::setWinchState(int state) { gWinch.state = state; }
