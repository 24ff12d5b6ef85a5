// The event script language: loading and checking a script, running it
// once per frame, the flags and the condition evaluator with its
// meta-functions. The commands are in event_commands.cpp.
#include "race/event_script.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "foundation/files/file_layer.h"
#include "foundation/io/streams.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/random_number.h"
#include "foundation/system/text_format.h"
#include "race/event_script_internal.h"
#include "race/mission.h"
#include "race/race.h"
#include "sim/vehicle.h"
#include "sim/winch.h"
#include "ui/bit_font.h"
#include "ui/fonts.h"
#include "world/race_state.h"
#include "world/situation.h"
#include "world/water.h"

// Turns a script text into an array of line records, checks them once, then interprets them each
// frame. parse splits the text into label, condition and command; resolveLabels turns goto labels
// into line indices and passes every condition and other command through the evaluator and
// interpreter in check-only mode, so most mistakes surface at load. run walks the records, asking
// evaluateCondition whether a line applies and then jumping or calling runCommands. Conditions
// read the active flag table while raiseFlag fills the pending one, and updateFlags has to follow
// the run to carry flags across. Errors travel through one shared text buffer, emptied at the
// start of each evaluation or command list.
CEventScript gEventScript;
CEventManager gEventManager;
int32_t CEventManager::showFlags = 0;

namespace eventscript {

// Flags raised since the last updateFlags. Conditions do not read this table, so what a line
// raises cannot influence later lines of the same run.
SEventFlag gPending[kMaxEventFlags];
int gPendingCount = 0;
// The flags conditions see. Entries 0 to gActiveCount - 1 are in use; updateFlags packs them after
// each change, so their order and positions are not stable identities.
SEventFlag gActive[kMaxEventFlags];
int gActiveCount = 0;
// getError and run hand out pointers into this buffer, not copies. The text must be used or copied
// before the next evaluateCondition or runCommands, since both begin by emptying it.
char gError[kEventErrorSize] = "";

void setError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  formatTextV(gError, sizeof gError, format, args);
  va_end(args);
}

// The tail is cut first, so a text of blanks only is already empty when the head is scanned. For "
// ab " n drops from 5 to 4, start becomes 2, and 3 bytes move: the two letters and the terminator.
void trimInPlace(char* text) {
  size_t n = std::strlen(text);
  while (n > 0 && isScriptBlank(text[n - 1])) text[--n] = 0;
  size_t start = 0;
  while (text[start] && isScriptBlank(text[start])) ++start;
  if (start) std::memmove(text, text + start, n - start + 1);
}

void upperInPlace(char* text) {
  // The cast matters because toupper is undefined for negative values, which a plain char may hold
  // for bytes above 127.
  for (; *text; ++text) *text = char(std::toupper(static_cast<unsigned char>(*text)));
}

// Since '-' counts as a name character, a condition written tight against its arrow, as in
// "ready->", works only because parse cuts the line at "->" before names are scanned.
bool isNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// Text after the number is ignored, so "12abc" gives 12. On failure value keeps what it had, which
// lets callers preset a default.
bool scanInt(const char* text, int& value) {
  char* end = nullptr;
  const long v = std::strtol(text, &end, 10);
  if (end == text) return false;
  // strtol works in long, which may be wider than int. Clamping makes "99999999999" come out as
  // INT_MAX instead of a wrapped number.
  value = int(std::clamp<long>(v, INT_MIN, INT_MAX));
  return true;
}

bool scanFloat(const char* text, float& value) {
  char* end = nullptr;
  const float v = std::strtof(text, &end);
  if (end == text) return false;
  value = v;
  return true;
}

int readVehicleNumber(const char* argument, int& number) {
  // "VEHICLEn": the number from the eighth character on.
  if (std::strlen(argument) < 7) return 0;
  // The length test above keeps argument + 7 inside the string. "VEHICLE" alone lands on the
  // terminator and is refused by scanInt, while "VEHICLE12" gives 12. The range is left to the
  // caller.
  return scanInt(argument + 7, number) ? 1 : 0;
}

// Loading checks vehicle numbers only against kMaxVehicles, so a script can pass and still name a
// vehicle this race does not have. That is caught here, when the condition is really evaluated.
CVehicle* runTimeVehicle(int number, const char* where) {
  if (number < 1 || number > gSituation.vehicleCount)
    FATAL_ERROR_IN(kEventErrorFile, "Invalid run-time vehicle number in %s", where);
  return &gSituation.vehicles[number - 1];
}

}  // namespace eventscript

using namespace eventscript;

// ---------------------------------------------------------------- the script

void CEventScript::clear() {
  count = 0;
  fileName[0] = 0;
}

// The level's objects and checkpoints must be in place before this call, because checking the
// conditions looks up object names and compares checkpoint numbers with checkpointCount.
void CEventScript::load(const char* name) {
  clear();
  // The name comes from mission and level files: it must stay in its folder.
  if (!name || !isPlainFileName(name)) FATAL_ERROR_IN(kEventErrorFile, "Unable to open script: %s", name ? name : "(null)");
  CInStreamFile file;
  if (!file.openInDir("scripts", name, false)) FATAL_ERROR_IN(kEventErrorFile, "Unable to open script: %s", name);
  char error[kEventErrorSize] = "";
  const int textLine = parse(&file, error, sizeof error);
  file.close();
  if (textLine != 0) FATAL_ERROR_IN(kEventErrorFile, "Error reading script: %s, text line %d", error, textLine);
  // Runs only after the whole text is parsed, so a goto may name a label further down.
  const int bad = resolveLabels(error, sizeof error);
  if (bad >= 0) {
    clear();
    FATAL_ERROR_IN(kEventErrorFile, "Syntax error in script: %s, script line %d", error, bad + 1);
  }
  // The name is stored last, after both checks have passed, so that a script that failed them is
  // not recorded as the loaded one.
  copyText(fileName, sizeof fileName, name);
}

// Zero can mean success because textLine is at least 1 by the time anything can fail. After a
// failure count still covers the lines accepted before it.
int CEventScript::parse(CInStream* stream, char* error, int errorSize) {
  count = 0;
  char line[kScriptReadLineSize];
  int textLine = 0;
  auto fail = [&](const char* format, const char* what) {
    char text[kEventErrorSize];
    formatText(text, sizeof text, format, what);
    copyText(error, size_t(errorSize), text);
    // Returning the line number lets each error site report and leave parse in a single return
    // statement.
    return textLine;
  };
  for (;;) {
    const int32_t got = streamReadLine(stream, line, sizeof line);
    if (got < 0) break;
    ++textLine;
    // The cut comes before any splitting and knows nothing of arguments, so "//" inside a message
    // text also ends the line there.
    if (char* comment = std::strstr(line, "//")) *comment = 0;
    trimInPlace(line);
    // Blank and comment-only lines take no record. Script line numbers in the messages of
    // resolveLabels and run therefore differ from file line numbers; textLine keeps the latter.
    if (!line[0]) continue;
    if (count >= kMaxScriptLines) {
      formatText(error, size_t(errorSize), "Script is too long - max is %d lines", kMaxScriptLines);
      return textLine;
    }
    SScriptLine& record = lines[count];
    // The slot may still hold a line of an earlier script, and a line without label or condition
    // relies on those fields being empty.
    record = SScriptLine{};
    // Index 0 is a valid jump target, so "not a goto" needs a negative value.
    record.gotoTarget = -1;
    record.textLine = textLine;
    const char* rest = line;
    if (line[0] == ':') {
      // The label is the first word after the ':', blanks before it allowed.
      const char* word = line + 1;
      while (*word && std::isspace(static_cast<unsigned char>(*word))) ++word;
      if (!*word) return fail("%s", "Syntax error in label");
      const char* end = word;
      while (*end && !std::isspace(static_cast<unsigned char>(*end))) ++end;
      const std::string label(word, size_t(end - word));
      if (label.size() >= size_t(kScriptLabelSize)) return fail("Label name '%s' is too long", label.c_str());
      copyText(record.label, sizeof record.label, label.c_str());
      while (*end && std::isspace(static_cast<unsigned char>(*end))) ++end;
      rest = end;
    }
    char command[kScriptReadLineSize];
    // The first "->" splits the line. With nothing before it the condition is empty and the line
    // runs unconditionally, just like a line with no arrow.
    if (const char* arrow = std::strstr(rest, "->")) {
      char condition[kScriptReadLineSize];
      const size_t n = size_t(arrow - rest);
      std::memcpy(condition, rest, n);
      condition[n] = 0;
      trimInPlace(condition);
      if (std::strlen(condition) >= size_t(kScriptTextSize)) return fail("Condition '%s' is too long", condition);
      copyText(record.condition, sizeof record.condition, condition);
      copyText(command, sizeof command, arrow + 2);
    } else {
      copyText(command, sizeof command, rest);
    }
    trimInPlace(command);
    if (std::strlen(command) >= size_t(kScriptTextSize)) return fail("Command '%s' is too long", command);
    copyText(record.command, sizeof record.command, command);
    // Counted only once complete, so a line that failed halfway is not part of the script.
    ++count;
  }
  return 0;
}

int CEventScript::findLabel(const char* label) const {
  if (!label || !label[0]) return -1;
  for (int i = 0; i < count; ++i)
    if (lines[i].label[0] && sameScriptName(lines[i].label, label)) return i;
  return -1;
}

int CEventScript::resolveLabels(char* error, int errorSize) {
  for (int i = 0; i < count; ++i) {
    SScriptLine& line = lines[i];
    if (line.label[0]) {
      const int first = findLabel(line.label);
      if (first >= 0 && first < i) {
        formatText(error, size_t(errorSize), "Duplicate label '%s' on lines %d and %d", line.label, first + 1, i + 1);
        return i;
      }
    }
    if (line.condition[0] && gEventManager.evaluateCondition(line.condition, 1) < 0) {
      copyText(error, size_t(errorSize), gEventManager.getError());
      return i;
    }
    // A goto names its label in the first word after it; any further words are not looked at.
    char target[kScriptTextSize] = "";
    // Blanks in a scanf format match zero or more blanks, so "gotoend" also reads as a goto to
    // "end". The word "goto" itself is matched in lower case only, unlike labels and flag names. A
    // line with just a label falls through to runCommands, which accepts the empty text.
    if (std::sscanf(line.command, " goto %127s", target) == 1) {
      line.gotoTarget = findLabel(target);
      if (line.gotoTarget < 0) {
        formatText(error, size_t(errorSize), "No such label '%s'", target);
        return i;
      }
    } else if (!gEventManager.runCommands(line.command, 1)) {
      copyText(error, size_t(errorSize), gEventManager.getError());
      return i;
    }
  }
  return -1;
}

const char* CEventScript::run() {
  // The limit grows with the script: 5 lines allow 40 gotos in one run, and the 41st is an error.
  // Lines that are merely passed through do not count.
  const int stepLimit = kRunStepsPerLine * count;
  int gotos = 0;
  for (int i = 0; i < count;) {
    // i moves on before the line is handled, so skipping needs no extra step, a goto simply
    // overwrites it, and the message below can print it as a 1-based line number.
    const SScriptLine& line = lines[i++];
    if (line.condition[0]) {
      const int value = gEventManager.evaluateCondition(line.condition, 0);
      if (value < 0) return gEventManager.getError();
      if (value == 0) continue;
    }
    if (line.gotoTarget >= 0) {
      // A backward goto under a condition that stays true would never end the frame.
      if (++gotos > stepLimit) {
        setError("Too many gotos in one run (at most %d), script line %d", stepLimit, i);
        return gError;
      }
      i = line.gotoTarget;
    } else if (!gEventManager.runCommands(line.command, 0)) {
      // The first failure ends the run. Commands executed before it keep their effect, and the
      // lines after it are not reached this time.
      return gEventManager.getError();
    }
  }
  return nullptr;
}

// ---------------------------------------------------------------- flags

namespace {

SEventFlag* findFlag(SEventFlag* table, int tableCount, const char* name) {
  for (int i = 0; i < tableCount; ++i)
    if (sameScriptName(table[i].name, name)) return &table[i];
  return nullptr;
}

}  // namespace

// Raising a name that is already pending overwrites its kind and time, so the last raise before
// updateFlags wins. Raising with kFlagClear is how an active flag is removed.
void CEventManager::raiseFlag(const char* name, int kind, float time) {
  if (std::strlen(name) >= size_t(kEventFlagNameSize)) FATAL_ERROR_IN(kEventErrorFile, "Flag name '%s' is too long", name);
  SEventFlag* flag = findFlag(gPending, gPendingCount, name);
  if (!flag) {
    if (gPendingCount >= kMaxEventFlags) FATAL_ERROR_IN(kEventErrorFile, "Too many flags!");
    flag = &gPending[gPendingCount++];
    copyText(flag->name, sizeof flag->name, name);
  }
  flag->kind = kind;
  flag->time = time;
}

bool CEventManager::isFlagActive(const char* name) const {
  // "true" needs no table entry, so it holds even right after clearFlags.
  if (sameScriptName(name, "true")) return true;
  return findFlag(gActive, gActiveCount, name) != nullptr;
}

// Ages the active flags first and merges the pending ones afterwards, so a new flag is not aged in
// the update that activates it. A once flag is thus seen by the conditions evaluated until the
// next update, then goes unless raised again.
void CEventManager::updateFlags(float dt) {
  for (int i = 0; i < gActiveCount; ++i) {
    SEventFlag& flag = gActive[i];
    if (flag.kind == kFlagTimed) {
      flag.time -= dt;
      // Zero still counts as active. A timed flag of 1.0 with steps of 0.5 goes 1.0, 0.5, 0.0 and
      // is cleared at -0.5, after being active for three steps.
      if (flag.time < 0.0f) flag.kind = kFlagClear;
    }
    if (flag.kind == kFlagOnce) flag.kind = kFlagClear;
  }
  for (int i = 0; i < gPendingCount; ++i) {
    const SEventFlag& pending = gPending[i];
    SEventFlag* active = findFlag(gActive, gActiveCount, pending.name);
    // A pending clear for a name that is not active also takes a slot here, until the packing
    // below drops it.
    if (!active) {
      if (gActiveCount >= kMaxEventFlags) FATAL_ERROR_IN(kEventErrorFile, "Too many flags!");
      active = &gActive[gActiveCount++];
      copyText(active->name, sizeof active->name, pending.name);
    }
    active->kind = pending.kind;
    active->time = pending.time;
  }
  gPendingCount = 0;
  int kept = 0;
  // Cleared entries stay in place until this pass so the loops above can index the table
  // undisturbed. kept never exceeds i, so an entry is copied only downwards or onto itself.
  for (int i = 0; i < gActiveCount; ++i)
    if (gActive[i].kind != kFlagClear) gActive[kept++] = gActive[i];
  gActiveCount = kept;
}

void CEventManager::clearFlags() {
  gPendingCount = 0;
  gActiveCount = 0;
}

const char* CEventManager::getError() const { return gError; }
int CEventManager::pendingCount() const { return gPendingCount; }
int CEventManager::activeCount() const { return gActiveCount; }
const SEventFlag& CEventManager::pendingFlag(int i) const {
  if (i < 0 || i >= gPendingCount) FATAL_ERROR_IN(kEventErrorFile, "CEventManager::pendingFlag - invalid index");
  return gPending[i];
}
const SEventFlag& CEventManager::activeFlag(int i) const {
  if (i < 0 || i >= gActiveCount) FATAL_ERROR_IN(kEventErrorFile, "CEventManager::activeFlag - invalid index");
  return gActive[i];
}

void CEventManager::drawFlags() {
  if (!showFlags || !gOSFont) return;
  // Indexed by the flag kind, so the order must follow the kFlag values.
  static const char* const kKinds[] = {"once", "timed", "forever", "clear"};
  // y is passed by reference so the second list continues below the first: with 3 pending flags
  // the rows are at 22, 34 and 46, the next heading at 58 and its rows from 70.
  auto list = [](const SEventFlag* table, int n, int& y) {
    for (int i = 0; i < n; ++i, y += 12) {
      const SEventFlag& f = table[i];
      gOSFont->print(20, y, kFontTrueColor, 0, f.name);
      gOSFont->print(130, y, kFontTrueColor, 0, f.kind >= 0 && f.kind <= 3 ? kKinds[f.kind] : "unknown");
      gOSFont->printf(180, y, kFontTrueColor, 0, "%.2f", double(f.time));
    }
  };
  int y = 22;
  CBitFont::setTrueColor(0, 0, 255);
  gOSFont->print(10, 10, kFontTrueColor, 0, "Pending flags");
  list(gPending, gPendingCount, y);
  CBitFont::setTrueColor(0, 255, 0);
  gOSFont->print(10, y, kFontTrueColor, 0, "Active flags");
  y += 12;
  list(gActive, gActiveCount, y);
}

// ---------------------------------------------------------------- conditions

namespace {

// One evaluation of a condition text, left to right.
class CConditionParser {
 public:
  CConditionParser(const char* text, bool checkOnly) : mPos(text), mCheckOnly(checkOnly) {}

  // -1 on error.
  int evaluate() {
    const int value = expression();
    if (mFailed) return -1;
    skipBlanks();
    // expression stops at the first thing that is not an operator, so leftovers such as the second
    // name in "a b" have to be refused here.
    if (*mPos) {
      fail("Extra characters beginning with '%s'", mPos);
      return -1;
    }
    return mCheckOnly ? 0 : value;
  }

 private:
  int fail(const char* format, const char* what = "") {
    // Only the first error is kept, as it is nearest to the cause; callers further up may fail
    // again while unwinding.
    if (!mFailed) setError(format, what);
    mFailed = true;
    return 0;
  }
  void skipBlanks() {
    while (isScriptBlank(*mPos)) ++mPos;
  }

  // '&' and '|' have equal rank and group from the left: "a | b & c" means (a | b) & c, so with
  // only a active it is 0. Doubled operators mean the same as single ones.
  int expression() {
    int value = operand();
    for (;;) {
      if (mFailed) return 0;
      skipBlanks();
      bool isAnd;
      if (mPos[0] == '&') {
        isAnd = true;
        mPos += mPos[1] == '&' ? 2 : 1;
      } else if (mPos[0] == '|') {
        isAnd = false;
        mPos += mPos[1] == '|' ? 2 : 1;
      } else {
        return value;
      }
      // Parsing and evaluating are one pass, so the right side must be read even when the result
      // is settled, or mPos would not get past it. As a consequence "true | chance(50)" still
      // draws a random number.
      const int right = operand();  // no short cut: every operand is evaluated
      value = isAnd ? (value && right) : (value || right);
    }
  }

  int operand() {
    skipBlanks();
    if (*mPos == '.') ++mPos;
    if (!*mPos) return fail("Unexpected end of string");
    if (*mPos == '(') {
      ++mPos;
      const int value = expression();
      if (mFailed) return 0;
      skipBlanks();
      if (*mPos != ')') return fail("Matching ')' is missing");
      ++mPos;
      return value;
    }
    if (*mPos == '!') {
      ++mPos;
      // Taking one operand, not an expression, makes '!' bind tightest: "!a & b" is (!a) & b.
      const int value = operand();
      return mFailed ? 0 : !value;
    }
    if (!isNameChar(*mPos)) return fail("Syntax error");
    const char* start = mPos;
    while (isNameChar(*mPos)) ++mPos;
    const size_t n = size_t(mPos - start);
    if (n >= size_t(kEventFlagNameSize)) return fail("Flag name too long");
    char name[kEventFlagNameSize];
    std::memcpy(name, start, n);
    name[n] = 0;
    // The bracket must follow the name directly. "chance (50)" is looked up as a flag named
    // chance, and evaluate then rejects "(50)" as extra characters.
    if (*mPos == '(') return metaFunction(name);
    return gEventManager.isFlagActive(name) ? 1 : 0;
  }

  // The arguments after a meta-function's name: count 0 for "()". The text
  // is read as the formats " ( )", " (%127[^)])", " (%127[^,], %127[^)] )"
  // and " (%127[^,], %127[^,], %127[^)] )" read it (every field at least one
  // character, at most 127), without the cost of a scan per call.
  bool arguments(int count, char (*out)[kScriptTextSize]) {
    const char* p = mPos;
    auto blanks = [&p] {
      while (isScriptBlank(*p)) ++p;
    };
    auto field = [&p](char stop, char* to) {
      const char* start = p;
      while (*p && *p != stop) ++p;
      const size_t n = size_t(p - start);
      if (n == 0 || n >= size_t(kScriptTextSize)) return false;
      std::memcpy(to, start, n);
      to[n] = 0;
      return true;
    };
    blanks();
    if (*p != '(') return false;
    ++p;
    if (count == 0) {
      blanks();
    } else {
      for (int i = 0; i < count; ++i) {
        const bool last = i == count - 1;
        if (!field(last ? ')' : ',', out[i])) return false;
        if (!last) {
          if (*p != ',') return false;
          ++p;
          blanks();
        } else if (count > 1) {
          blanks();
        }
      }
    }
    // field also stops at the end of the text, so a missing ')' is noticed only here.
    if (*p != ')') return false;
    mPos = p + 1;
    for (int i = 0; i < count; ++i) trimInPlace(out[i]);
    return true;
  }

  // A VEHICLEn argument: false with the error set.
  bool vehicleArgument(const char* argument, const char* function, int& number) {
    if (!readVehicleNumber(argument, number)) {
      fail("Error parsing %s vehicle parameter", function);
      return false;
    }
    // The race's actual vehicle count is deliberately not used, as this also runs in check-only
    // mode; runTimeVehicle compares against it later.
    if (number < 1 || number > kMaxVehicles) {
      fail("Invalid vehicle number in %s", function);
      return false;
    }
    return true;
  }

  bool floatArgument(const char* argument, const char* function, const char* what, float& value) {
    if (scanFloat(argument, value)) return true;
    char text[kEventErrorSize];
    formatText(text, sizeof text, "Error parsing %s %s parameter", function, what);
    fail("%s", text);
    return false;
  }

  int metaFunction(const char* name) {
    char arg[3][kScriptTextSize];
    arg[0][0] = arg[1][0] = arg[2][0] = 0;
    // The texts name the function as it is defined, however the script spells it.
    auto parseFail = [&](const char* function, const char* what) {
      char text[kEventErrorSize];
      formatText(text, sizeof text, "Error parsing %s %s", function, what);
      return fail("%s", text);
    };
    auto is = [&](const char* n) { return sameScriptName(name, n); };

    if (is("objectsIntersect")) {
      if (!arguments(2, arg)) return fail("Error parsing objectsIntersect parameters");
      CBox* objects[2] = {};
      int vehicles[2] = {};
      for (int i = 0; i < 2; ++i) {
        // strstr is case-sensitive, so upper-casing lets a script write "vehicle1". Object names
        // reach the lookup in upper case too.
        upperInPlace(arg[i]);
        if (std::strstr(arg[i], "VEHICLE")) {
          if (!readVehicleNumber(arg[i], vehicles[i])) return fail("Error parsing objectsIntersect vehicle parameter");
          if (vehicles[i] < 1 || vehicles[i] > kMaxVehicles) return fail("Invalid vehicle number in objectsIntersect");
        } else {
          // Done in check-only mode as well, so a misspelt object name stops the script at load.
          objects[i] = gSituation.findObjectByName(arg[i]);
          if (!objects[i]) return fail("Invalid object name in objectsIntersect: %s", arg[i]);
        }
      }
      if (mCheckOnly) return 0;
      // A zero in vehicles marks an argument that was an object, whose pointer is already set.
      for (int i = 0; i < 2; ++i)
        if (vehicles[i]) objects[i] = runTimeVehicle(vehicles[i], "objectsIntersect");
      // Only the second argument's kind is passed on: a vehicle there is tested by its hull
      // points, while one in first place serves as a plain box.
      return eventObjectsIntersect(objects[0], objects[1], vehicles[1] != 0) ? 1 : 0;
    }
    if (is("chance")) {
      if (!arguments(1, arg)) return fail("Error parsing chance parameter");
      float percent = 0.0f;
      if (!scanFloat(arg[0], percent)) return fail("Error parsing chance percent parameter");
      if (mCheckOnly) return 0;
      // Drawn anew at every evaluation, so the percentage applies to each run of the line. For
      // chance(25) a draw of 8000 gives about 0.244, below 0.25, and the result is 1.
      return float(randomNumber()) / 32767.0f < percent * 0.01f ? 1 : 0;
    }
    if (is("reachedCheckpoint")) {
      if (!arguments(2, arg)) return parseFail("reachedCheckpoint", "parameters");
      int vehicle = 0, checkpoint = 0;
      if (!vehicleArgument(arg[0], "reachedCheckpoint", vehicle)) return 0;
      if (!scanInt(arg[1], checkpoint)) return parseFail("reachedCheckpoint", "checkpoint parameter");
      if (checkpoint < 1 || checkpoint > checkpointCount) return fail("Invalid checkpoint number in reachedCheckpoint");
      if (mCheckOnly) return 0;
      // Checkpoint 3 counts as reached once nextcheckpoint is 3 or more.
      return runTimeVehicle(vehicle, "reachedCheckpoint")->nextcheckpoint > checkpoint - 1 ? 1 : 0;
    }
    if (is("odometerInRange") || is("mileageSinceStartInRange")) {
      const bool sinceStart = is("mileageSinceStartInRange");
      const char* function = sinceStart ? "mileageSinceStartInRange" : "odometerInRange";
      if (!arguments(3, arg)) return parseFail(function, "parameters");
      int vehicle = 0;
      float low = 0.0f, high = 0.0f;
      if (!vehicleArgument(arg[0], function, vehicle)) return 0;
      if (!floatArgument(arg[1], function, "low", low) || !floatArgument(arg[2], function, "high", high)) return 0;
      if (mCheckOnly) return 0;
      runTimeVehicle(vehicle, function);
      double miles = gRace.getMyOdometer(0);
      // With startOdometer at 100.0 and a reading of 105.5 the distance is 5.5. Both ends of the
      // range are inclusive here, unlike in waterLevelInRange.
      if (sinceStart) miles -= gMissionManager.startOdometer;
      return low <= miles && miles <= high ? 1 : 0;
    }
    if (is("waterLevelInRange")) {
      if (!arguments(2, arg)) return parseFail("waterLevelInRange", "parameters");
      float low = 0.0f, high = 0.0f;
      if (!floatArgument(arg[0], "waterLevelInRange", "low", low) ||
          !floatArgument(arg[1], "waterLevelInRange", "high", high))
        return 0;
      if (mCheckOnly) return 0;
      // The height is held in 1/256 steps, so 640 becomes 2.5. The upper bound is exclusive, which
      // lets adjoining ranges such as 0 to 5 and 5 to 10 share a limit without both matching.
      const float level = float(getWaterHeight()) / 256.0f;
      return low <= level && level < high ? 1 : 0;
    }
    if (is("fourWheelsOffGroundXTimes")) {
      if (!arguments(1, arg)) return parseFail("fourWheelsOffGroundXTimes", "parameter");
      float times = 0.0f;
      if (!scanFloat(arg[0], times)) return parseFail("fourWheelsOffGroundXTimes", "numberOfTimes parameter");
      if (mCheckOnly) return 0;
      return double(gMissionManager.groundContactFrames) <= double(int64_t(times)) ? 1 : 0;
    }
    if (is("reachedLap")) {
      if (!arguments(2, arg)) return parseFail("reachedLap", "parameters");
      int vehicle = 0, lap = 0;
      if (!vehicleArgument(arg[0], "reachedLap", vehicle)) return 0;
      if (!scanInt(arg[1], lap)) return parseFail("reachedLap", "lap parameter");
      if (lap < 1) return fail("Invalid lap number in reachedLap");
      if (mCheckOnly) return 0;
      // Lap 1 holds from laps 0 on, and lap 3 once laps is 2.
      return runTimeVehicle(vehicle, "reachedLap")->laps >= lap - 1 ? 1 : 0;
    }
    static const struct {
      const char* name;
      int mode;
    } kDriveModes[] = {{"vehicleIn4WDHigh", 1}, {"vehicleIn4WDLow", 2}, {"vehicleIn2WD", 0}};
    for (const auto& d : kDriveModes) {
      if (!is(d.name)) continue;
      if (!arguments(1, arg)) return parseFail(d.name, "parameter");
      int vehicle = 0;
      if (!vehicleArgument(arg[0], d.name, vehicle)) return 0;
      if (mCheckOnly) return 0;
      return runTimeVehicle(vehicle, d.name)->driveMode == d.mode ? 1 : 0;
    }
    static const struct {
      const char* name;
      int state;  // -1: the winch fitted at the level's start
    } kWinch[] = {{"hasWinch", -1}, {"winchInactive", 0}, {"winchTargeting", 1}, {"winchActive", 2}};
    for (const auto& w : kWinch) {
      if (!is(w.name)) continue;
      // The empty brackets are required; without them operand would have taken the name for a
      // flag.
      if (!arguments(0, arg)) {
        char text[kEventErrorSize];
        formatText(text, sizeof text, "Error parsing %s condition.", w.name);
        return fail("%s", text);
      }
      if (mCheckOnly) return 0;
      if (w.state < 0) return gMissionManager.hasWinch ? 1 : 0;
      return gEventManager.getWinchState() == w.state ? 1 : 0;
    }
    return fail("Invalid meta-function");
  }

  // Points into the caller's text, which must outlive the parser.
  const char* mPos;
  bool mCheckOnly;
  bool mFailed = false;
};

}  // namespace

// A null text is treated as empty, and an empty text is an error, not a true condition. Callers
// must test for a negative value first, because -1 would otherwise pass as true.
int CEventManager::evaluateCondition(const char* text, int checkOnly) {
  gError[0] = 0;
  CConditionParser parser(text ? text : "", checkOnly != 0);
  return parser.evaluate();
}

// Splits at every ';', whatever surrounds it, so command arguments cannot contain one. Commands
// run in order and the first failure ends the list without undoing earlier ones.
bool CEventManager::runCommands(const char* text, int checkOnly) {
  gError[0] = 0;
  if (!text) return true;
  const char* start = text;
  for (;;) {
    const char* end = std::strchr(start, ';');
    const size_t n = end ? size_t(end - start) : std::strlen(start);
    char piece[kScriptTextSize];
    // A piece is cut to 127 characters to fit. Commands from a parsed script are already within
    // that, so it concerns only other callers.
    const size_t kept = n < sizeof piece ? n : sizeof piece - 1;
    std::memcpy(piece, start, kept);
    piece[kept] = 0;
    trimInPlace(piece);
    // A piece of white space only is skipped at the end of the list.
    if (!piece[0] && !end) return true;
    if (!runCommand(piece, checkOnly)) return false;
    if (!end) return true;
    start = end + 1;
  }
}

// ---------------------------------------------------------------- object contact

bool eventscript::eventObjectsIntersect(CBox* a, CBox* b, bool bIsVehicle) {
  if (!a || !b || !a->props || !b->props) return false;
  const float reach = a->props->boundRadius + b->props->boundRadius;
  // Cheap rejection before the point tests, on x and z only: with radii 2 and 3, a distance of 6
  // along either axis rules out contact. Height is left to containsPoint.
  if (std::fabs(a->wPos.z - b->wPos.z) > reach || std::fabs(a->wPos.x - b->wPos.x) > reach) return false;
  if (bIsVehicle) {
    if (!b->props->scrapePoints) return false;
    // The hull points used are entries 1 to 12; entry 0 is not tested. Each is turned by B's
    // orientation and then shifted to its position, in that order, because the points are relative
    // to B.
    for (int i = 1; i <= 12; ++i)
      if (a->containsPoint(b->wPos + b->orientation.multiply(b->props->scrapePoints[i]))) return true;
    return false;
  }
  const CVector lo = b->props->minCorner, hi = b->props->maxCorner;
  for (int i = 0; i < 8; ++i) {
    // The three low bits of i choose the low or high side per axis, giving all 8 corners: i = 5 is
    // high x, low y, high z.
    const CVector corner(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
    if (a->containsPoint(b->wPos + b->orientation.multiply(corner))) return true;
  }
  return false;
}
