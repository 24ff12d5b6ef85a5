/*
 * Saves and restores, as lines of text, which physical element serves each control slot. A slot is
 * written as the names of its interface, device and element; reading looks these up among the open
 * devices and keeps the names as a pending binding when the device is absent, so that the next
 * write preserves them. Both directions work directly on gControllerManager and gBindings. Reading
 * belongs after automatic assignment, because it overrides only the slots the file lists.
 */
#include "foundation/input/controller_settings.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "foundation/input/controller_manager.h"
#include "foundation/input/controller_settings_internal.h"
#include "foundation/config/ini_file.h"
#include "foundation/io/streams.h"
#include "foundation/system/text_format.h"

using Joystick::gBindings;
using Joystick::kSettingsLineSize;
using Joystick::startsWith;

// ---------------------------------------------------------------- line helpers

namespace Joystick {

// Only a negative result ends the reading; a result of 0 still counts as a line, so callers go on
// past it.
bool readSettingsLine(CInStream* file, char (&line)[kSettingsLineSize]) {
  return streamReadLine(file, line, kSettingsLineSize) >= 0;
}

// Clamps instead of wrapping: "5000000000" gives 2147483647. Text without a leading number gives
// 0, so a caller that must tell the two apart has to check for digits first, as entryOf does.
int parseInt(const char* text) {
  errno = 0;
  long long v = std::strtoll(text, nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int>(v);
}

namespace {

// The text after the label and any blanks, where a number must start; null
// when the line does not begin with the label.
const char* numberAfter(const char* line, const char* label) {
  if (!startsWith(line, label)) return nullptr;
  const char* p = line + std::strlen(label);
  while (*p == ' ' || *p == '\t') ++p;
  return p;
}

}  // namespace

// On failure value is left untouched, so a default set beforehand survives. Text after the number
// is ignored: "12 abc" gives 12.
bool parseIntLine(const char* line, const char* label, int& value) {
  const char* p = numberAfter(line, label);
  if (!p) return false;
  char* end = nullptr;
  long long v = std::strtoll(p, &end, 10);
  if (end == p) return false;
  value = static_cast<int>(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
  return true;
}

bool parseFloatLine(const char* line, const char* label, float& value) {
  const char* p = numberAfter(line, label);
  if (!p) return false;
  char* end = nullptr;
  float v = std::strtof(p, &end);
  // No character consumed means no number followed the label; value then keeps what it had.
  if (end == p) return false;
  value = v;
  return true;
}

}  // namespace Joystick

// ---------------------------------------------------------------- writing

namespace {

// These numbers are also the kinds stored in SPendingBinding and passed to dropPending as plain 0,
// 1 and 2, so they must change together.
enum BindingKind { kAxisBinding = 0, kHatBinding = 1, kButtonBinding = 2 };

// The labels, including their two leading blanks, must match the ones readEntry and readBinding
// compare with.
bool writeTriple(COutStream* file, const char* interfaceName, const char* deviceName, const char* elementName) {
  return streamPrintf(file, "  Interface: %s\n  Device: %s\n  Element: %s\n", interfaceName, deviceName,
                      elementName) >= 0;
}

// One slot: the bound element, else a binding kept for an absent device,
// else "undefined".
bool writeSlot(COutStream* file, int kind, int slot, const Joystick::SElement* element) {
  // Pending bindings are consulted only for an empty slot. An element that lacks a device or
  // interface is written as "undefined".
  if (element && element->device && element->device->joyInterface)
    return writeTriple(file, element->device->joyInterface->getName(), element->device->getName(),
                       element->getName());
  if (!element) {
    for (const Joystick::SPendingBinding& p : gControllerManager.pendingBindings)
      if (p.kind == kind && p.slot == slot)
        return writeTriple(file, p.interfaceName.c_str(), p.deviceName.c_str(), p.elementName.c_str());
  }
  return writeTriple(file, "undefined", "undefined", "undefined");
}

}  // namespace

bool writeControllerSettingsFile() {
  Joystick::CManager& m = gControllerManager;
  // Before init has finished, the bindings do not yet reflect the file, and writing would replace
  // it with an incomplete state.
  if (!m.isInitialised()) return false;
  COutStreamFile file;
  // Opening with "wt" empties an existing file at once.
  if (!file.open(m.fileName, "wt")) return false;

  bool ok = streamPrintf(&file, "Begin Controller Settings\nVersion: %d\n\n", m.getVersion()) >= 0;
  // From here on each call stands before "&& ok", so the remaining parts are still written after a
  // failure and the result remembers it.
  for (Joystick::CJoyInterface* i = m.interfaces; i; i = i->next) ok = i->writeSettings(&file) && ok;
  if (m.gameSettingsHandler) {
    ok = streamPrintf(&file, "\nBegin Game Settings\n") >= 0 && ok;
    ok = m.gameSettingsHandler->writeSettings(&file) && ok;
    ok = streamPrintf(&file, "End Game Settings\n") >= 0 && ok;
  }
  ok = streamPrintf(&file, "\nBegin Compatibility Settings\n") >= 0 && ok;
  for (int s = 0; s < Joystick::kAxisRoleCount; ++s) {
    ok = streamPrintf(&file, "Axis %d\n", s) >= 0 && ok;
    ok = writeSlot(&file, kAxisBinding, s, gBindings.axisRole[s]) && ok;
  }
  ok = streamPrintf(&file, "Hat %d\n", 0) >= 0 && ok;
  ok = writeSlot(&file, kHatBinding, 0, gBindings.hat) && ok;
  for (int s = 0; s < kButtonFunctionCount; ++s) {
    ok = streamPrintf(&file, "Button %d\n", s) >= 0 && ok;
    ok = writeSlot(&file, kButtonBinding, s, gBindings.button[s]) && ok;
  }
  ok = streamPrintf(&file, "End Compatibility Settings\nEnd Controller Settings\n") >= 0 && ok;
  // close comes first so that it runs even after an earlier failure, and its own failure counts
  // too.
  return file.close() && ok;
}

// ---------------------------------------------------------------- reading

namespace {

// "Axis 2", "Hat 0", "Button 17": the kind and number of a compatibility entry.
bool entryOf(const char* line, int& kind, int& number) {
  // The blank at the end of each prefix is part of the match: "Axis 2" is an entry, "Axis2" is
  // not.
  static const struct {
    const char* prefix;
    int kind;
  } kEntries[] = {{"Axis ", kAxisBinding}, {"Hat ", kHatBinding}, {"Button ", kButtonBinding}};
  for (const auto& e : kEntries) {
    if (!startsWith(line, e.prefix)) continue;
    const char* p = line + std::strlen(e.prefix);
    // A digit must follow the optional sign, because parseInt would turn "Axis x" into slot 0.
    // "Axis -1" does pass here and is turned down by the range check in readEntry.
    const char* digits = (*p == '-' || *p == '+') ? p + 1 : p;
    if (!std::isdigit(static_cast<unsigned char>(*digits))) return false;
    kind = e.kind;
    number = Joystick::parseInt(p);
    return true;
  }
  return false;
}

// Compares names exactly, including case; of several elements with the same name the first one
// wins.
template <class T>
T* findNamed(T* head, const char* wanted) {
  for (T* e = head; e; e = Joystick::nextOf(e))
    if (std::strcmp(e->getName(), wanted) == 0) return e;
  return nullptr;
}

// One compatibility entry after its "Axis n" line.
void readEntry(CInStream* file, int kind, int number) {
  static const char* const kLabels[3] = {"  Interface: ", "  Device: ", "  Element: "};
  char names[3][kSettingsLineSize];
  // The three lines are consumed before the slot number is checked, so an entry with a bad number
  // is skipped whole and the caller continues at the next one. A missing or wrong label ends the
  // entry before any binding changes.
  for (int i = 0; i < 3; ++i) {
    char line[kSettingsLineSize];
    if (!Joystick::readSettingsLine(file, line) || !startsWith(line, kLabels[i])) return;
    copyText(names[i], sizeof names[i], line + std::strlen(kLabels[i]));
  }
  int limit = kind == kAxisBinding ? Joystick::kAxisRoleCount : kind == kHatBinding ? 1 : kButtonFunctionCount;
  if (number < 0 || number >= limit) return;  // not a slot of the tables

  Joystick::CManager& m = gControllerManager;
  // The last entry for a slot counts. One removal is enough, since a new entry is added below only
  // after this search.
  for (size_t i = 0; i < m.pendingBindings.size(); ++i) {
    if (m.pendingBindings[i].kind == kind && m.pendingBindings[i].slot == number) {
      m.pendingBindings.erase(m.pendingBindings.begin() + static_cast<long>(i));
      break;
    }
  }
  // Emptied before the lookup, so that "undefined" in the file also removes what automatic
  // assignment had put there.
  if (kind == kAxisBinding) gBindings.axisRole[number] = nullptr;
  else if (kind == kHatBinding) gBindings.hat = nullptr;
  else gBindings.button[number] = nullptr;

  Joystick::CJoyInterface* joyInterface = nullptr;
  for (Joystick::CJoyInterface* i = m.interfaces; i && !joyInterface; i = i->next)
    if (std::strcmp(i->getName(), names[0]) == 0) joyInterface = i;
  Joystick::SDevice* device = nullptr;
  for (Joystick::SDevice* d = joyInterface ? joyInterface->devices : nullptr; d && !device; d = d->next)
    if (std::strcmp(d->getName(), names[1]) == 0) device = d;
  if (!device) {
    // The device is not attached: the binding is kept for it.
    if (std::strcmp(names[0], "undefined") != 0 && names[0][0]) {
      Joystick::SPendingBinding pending;
      pending.kind = kind;
      pending.slot = number;
      pending.interfaceName = names[0];
      pending.deviceName = names[1];
      pending.elementName = names[2];
      m.pendingBindings.push_back(pending);
    }
    return;
  }
  // When the device is present but has no element of that name, the slot stays empty and nothing
  // is kept as pending.
  if (kind == kAxisBinding) {
    gBindings.axisRole[number] = findNamed(device->axes, names[2]);
  } else if (kind == kHatBinding) {
    gBindings.hat = findNamed(device->hats, names[2]);
  } else if (Joystick::SButton* button = findNamed(device->buttons, names[2])) {
    gBindings.button[number] = button;
    // Buttons are numbered in file order, so after loading the oldest slot for bindButton is the
    // one listed first.
    gBindings.buttonSequence[number] = gBindings.nextSequence++;
  }
}

}  // namespace

// Answers true only when a header with the expected version was read. If the file cannot be
// opened, the automatic assignment and the pending bindings stay as they are.
bool readControllerSettingsFile() {
  Joystick::CManager& m = gControllerManager;
  CInStreamFile file;
  if (!file.open(m.fileName, false)) return false;
  // The file now says which absent devices and bindings are kept.
  for (Joystick::CJoyInterface* i = m.interfaces; i; i = i->next) i->forgetKeptBlocks();
  m.pendingBindings.clear();

  bool versionAccepted = false;
  bool compatibility = false;
  char line[kSettingsLineSize];
  while (Joystick::readSettingsLine(&file, line)) {
    if (startsWith(line, "End Controller Settings")) break;
    if (startsWith(line, "Begin Controller Settings")) {
      if (!Joystick::readSettingsLine(&file, line)) break;
      if (!startsWith(line, "Version: ")) continue;
      // The 9 is the length of "Version: ". Another version ends the reading here, so the blocks
      // that follow do not touch the bindings.
      if (Joystick::parseInt(line + 9) != m.getVersion()) break;
      versionAccepted = true;
    } else if (startsWith(line, "Begin Game Settings")) {
      if (m.gameSettingsHandler) m.gameSettingsHandler->readSettings(&file);
    } else if (startsWith(line, "End Game Settings")) {
      // nothing
    } else if (startsWith(line, "Begin Compatibility Settings")) {
      compatibility = true;
    } else if (startsWith(line, "End Compatibility Settings")) {
      compatibility = false;
    } else if (versionAccepted && std::strcmp(line, "*** Begin Interface") == 0) {
      if (!Joystick::readSettingsLine(&file, line) || !startsWith(line, "Name: ")) continue;
      // Copied because the next read overwrites line; the 6 skips "Name: ".
      std::string name = line + 6;
      if (!Joystick::readSettingsLine(&file, line) || !startsWith(line, "Version: ")) continue;
      int version = Joystick::parseInt(line + 9);
      // The block goes to an interface only if both name and version fit. Otherwise its lines are
      // left to this loop.
      for (Joystick::CJoyInterface* i = m.interfaces; i; i = i->next)
        if (name == i->getName() && version == i->getVersion()) i->readSettings(&file);
    } else if (compatibility) {
      int kind = 0, number = 0;
      if (entryOf(line, kind, number)) readEntry(&file, kind, number);
    }
  }
  file.close();
  // The slots were set directly and not through bindAxis, so the flag has to be recomputed here.
  m.updateSeparateBrake();
  return versionAccepted;
}

// ---------------------------------------------------------------- the settings keys

void readControllerSettings(CIniFile& ini) {
  char name[1024];
  gControllerManager.getFileName(name, sizeof name);
  ini.getString("controlSettingsFile", name, sizeof name);
  // setFileName ignores anything that is not a plain file name, in which case the name in use
  // stays.
  gControllerManager.setFileName(name);
}

void writeControllerSettings(CIniFile& ini) {
  char name[1024];
  gControllerManager.getFileName(name, sizeof name);
  ini.setString("controlSettingsFile", name);
  // Writes the bindings regardless of the auto-save flag, though still only once the manager is
  // initialised. The result is not passed on.
  writeControllerSettingsFile();
}

// Missing parts become empty strings here, unlike the "undefined" that writeSlot puts down.
bool writeBinding(COutStream* file, const Joystick::SElement* element) {
  const Joystick::SDevice* device = element ? element->device : nullptr;
  const Joystick::CJoyInterface* joyInterface = device ? device->joyInterface : nullptr;
  return writeTriple(file, joyInterface ? joyInterface->getName() : "", device ? device->getName() : "",
                     element ? element->getName() : "");
}

// Each target may be null: its line is still read and checked, but not stored. size applies to
// each buffer separately, and after a false result the earlier targets may already be filled.
bool readBinding(CInStream* file, char* interfaceName, char* deviceName, char* elementName, int size) {
  static const char* const kLabels[3] = {"  Interface: ", "  Device: ", "  Element: "};
  char* targets[3] = {interfaceName, deviceName, elementName};
  for (int i = 0; i < 3; ++i) {
    char line[kSettingsLineSize];
    if (!Joystick::readSettingsLine(file, line) || !startsWith(line, kLabels[i])) return false;
    if (targets[i] && size > 0) copyText(targets[i], static_cast<size_t>(size), line + std::strlen(kLabels[i]));
  }
  return true;
}
