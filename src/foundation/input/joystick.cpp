/*
 * Keeps the state of game controllers and carries it to and from a line-based settings file. A raw
 * reading enters through setValue, where an axis reverses, calibrates and centres it and a hat
 * also passes it on to its direction buttons; a hold count then decides whether others see it.
 * Settings are read in three nested steps, interface, device and element, each taking its own
 * header lines before handing the same stream down. Blocks are matched to existing objects by name
 * and version, so devices must be added and opened, which makes the direction buttons, before
 * settings are read. Interfaces delete their devices, and devices their elements.
 */
#include "foundation/input/joystick.h"

#include <algorithm>
#include <cstring>

#include "foundation/input/controller_manager.h"
#include "foundation/input/controller_settings_internal.h"
#include "foundation/config/message_table.h"
#include "foundation/io/streams.h"
#include "foundation/system/text_format.h"

namespace Joystick {

namespace {

// Saturates instead of wrapping: 3000000000 becomes 2147483647.
int clampToInt(int64_t v) {
  return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Kept blocks of absent devices are bounded, whatever the file holds.
constexpr size_t kMaxKeptText = 256 * 1024;

// The name and version lines that follow a "*** Begin" marker; false when
// either is missing (the line read is then dropped).
bool readNameAndVersion(CInStream* file, std::string& name, int& version) {
  char line[kSettingsLineSize];
  if (!readSettingsLine(file, line) || !startsWith(line, "Name: ")) return false;
  // The offsets here and below are the lengths of the prefixes just checked: 6 for "Name: " and 9
  // for "Version: ".
  name = line + 6;
  if (!readSettingsLine(file, line) || !startsWith(line, "Version: ")) return false;
  version = parseInt(line + 9);
  return true;
}

}  // namespace

// ---------------------------------------------------------------- SElement

SElement::SElement(const char* elementName) : name(elementName ? elementName : "") {}

SElement::~SElement() = default;

void SElement::setName(const char* newName) { name = newName ? newName : ""; }

const char* SElement::getName() const { return name.c_str(); }

int32_t SElement::getVersion() const { return kModelVersion; }

void SElement::enable() { enabled = 1; }

void SElement::disable() { enabled = 0; }

void SElement::activate() { active = 1; }

void SElement::deactivate() { active = 0; }

// The value before the reset goes to previous, which setValue compares with while waitForChange is
// set. With min 0 and state 40000, previous becomes 40000 and state 0; another reading of 40000 is
// ignored, but 40010 is taken and ends the wait.
void SElement::reset() {
  waitForChange = 1;
  // During a hold only the frozen pair is reset, so state still has the latest reading when the
  // hold ends.
  if (holdCount > 0) {
    heldPrevious = held;
    held = min;
  } else {
    previous = state;
    state = min;
    heldPrevious = held;
    held = min;
  }
}

// Holds nest, and only the last pop releases the value. A push copies nothing, because held
// already equals state whenever no hold is on. The last pop catches up with readings that came in
// meanwhile; a pop without a push leaves the count at 0.
void SElement::hold(bool push) {
  if (push) {
    ++holdCount;
    return;
  }
  if (holdCount > 0) --holdCount;
  if (holdCount == 0) {
    held = state;
    heldPrevious = previous;
  }
}

void SElement::setValue(int value) {
  if (waitForChange && value == previous) return;
  waitForChange = 0;
  previous = state;
  state = value;
  // Keeps the held pair equal to the live pair outside a hold, which hold(true) relies on. During
  // a hold state moves on alone.
  if (holdCount <= 0) {
    held = state;
    heldPrevious = previous;
  }
}

void SElement::setMin(int value) { min = value; }

void SElement::setMax(int value) { max = value; }

void SElement::setCenter(int value) { center = value; }

void SElement::setDevice(SDevice* owner) { device = owner; }

// Each write is called before "&& ok", so a failed one does not stop the rest and the block still
// gets its closing line.
bool SElement::writeSettings(COutStream* file) {
  bool ok = streamPrintf(file, "*** Begin %s\nName: %s\nVersion: %d\n", kindName(), getName(), getVersion()) >= 0;
  ok = writeValues(file) && ok;
  return streamPrintf(file, "--- End %s (%s)\n\n", kindName(), getName()) >= 0 && ok;
}

// Starts at the first value line: SDevice::readSettings has already taken the name and version to
// find this element. The closing line is left for the device's loop, which skips it.
bool SElement::readSettings(CInStream* file) { return readValues(file); }

bool SElement::writeValues(COutStream* file) {
  return streamPrintf(file, "min: %d\nmax: %d\ncenter: %d\n", min, max, center) >= 0;
}

// One line per value; the first line that is not the expected value ends the
// reading and the values after it keep what they hold.
bool SElement::readValues(CInStream* file) {
  // The fields are written directly, not through setMin and setMax. An axis would otherwise clamp
  // the stored limits to its old zones, since minzone and maxzone come later in the block.
  int* values[] = {&min, &max, &center};
  const char* labels[] = {"min:", "max:", "center:"};
  char line[kSettingsLineSize];
  for (int i = 0; i < 3; ++i) {
    if (!readSettingsLine(file, line) || !parseIntLine(line, labels[i], *values[i])) return false;
  }
  return true;
}

bool SElement::writeReport(COutStream* file) {
  return streamPrintf(file, "    %s \"%s\": %s, value %d (previous %d), min %d, max %d, center %d%s\n", kindName(),
                      getName(), enabled ? "enabled" : "disabled", reported(), reportedPrevious(), min, max, center,
                      holdCount > 0 ? ", held" : "") >= 0;
}

// ---------------------------------------------------------------- buttons

SButton::SButton(const char* elementName) : SElement(elementName) {
  min = 0;
  max = 1;
  center = 0;
}

bool SButton::isPOVButton() const { return false; }

const char* SButton::kindName() const { return "Button"; }

// The name stays empty until the hat calls namePOVButtons.
SPOVButton::SPOVButton(SHat* owner) : SButton(""), hat(owner) {}

// Button and hat point at each other and either may be deleted first, so each destructor clears
// the other's pointer. The count is not lowered, so loops over povButtons must expect null slots.
SPOVButton::~SPOVButton() {
  if (!hat) return;
  for (int i = 0; i < hat->povButtonCount; ++i)
    if (hat->povButtons[i] == this) hat->povButtons[i] = nullptr;
}

bool SPOVButton::isPOVButton() const { return true; }

// ---------------------------------------------------------------- SAxis

SAxis::SAxis(const char* elementName, int role) : SElement(elementName), defaultRole(role) {
  // The centre is half of 65535, rounded down.
  min = 0;
  max = 65535;
  center = 32767;
}

// The order matters: calibration and null zone work on the already reversed value, and the centred
// result is what the base class compares and stores.
void SAxis::setValue(int value) {
  // With max 65535 a reading of 10000 becomes 55535. The subtraction is done in 64 bits because it
  // could overflow an int.
  if (swap) value = clampToInt(int64_t(max) - value);
  if (autoCalibrate) {
    // The setters stop at minZone and maxZone, so a stray reading cannot widen the range past
    // them. The value itself is not clamped.
    if (value < min) setMin(value);
    if (value > max) setMax(value);
  }
  double v = value;
  double c = center;
  // Each side of the centre has its own width, a fraction of the distance to that end. With the
  // defaults (0, 32767, 65535 and 0.05) the widths are about 1638, so readings from 31129 to 34405
  // become 32767.
  bool nearBelow = v < c && v > c - nullZone * (c - min);
  bool nearAbove = v >= c && v < c + (max - c) * nullZone;
  if (nearBelow || nearAbove) value = center;
  SElement::setValue(value);
}

void SAxis::setMin(int value) { min = std::max(value, minZone); }

void SAxis::setMax(int value) { max = std::min(value, maxZone); }

const char* SAxis::kindName() const { return "Axis"; }

bool SAxis::writeValues(COutStream* file) {
  return SElement::writeValues(file) &&
         streamPrintf(file, "nullzone: %f\nminzone: %d\nmaxzone: %d\nswap: %d\n", static_cast<double>(nullZone),
                      minZone, maxZone, swap ? 1 : 0) >= 0;
}

// Lines must come in the order writeValues prints them. A missing or wrong line ends the reading,
// and fields already read keep their new values.
bool SAxis::readValues(CInStream* file) {
  if (!SElement::readValues(file)) return false;
  char line[kSettingsLineSize];
  if (!readSettingsLine(file, line) || !parseFloatLine(line, "nullzone:", nullZone)) return false;
  if (!readSettingsLine(file, line) || !parseIntLine(line, "minzone:", minZone)) return false;
  if (!readSettingsLine(file, line) || !parseIntLine(line, "maxzone:", maxZone)) return false;
  // Read through an int because swap is a single byte; any value but 0 means reversed.
  int swapped = 0;
  if (!readSettingsLine(file, line) || !parseIntLine(line, "swap:", swapped)) return false;
  swap = swapped != 0;
  return true;
}

bool SAxis::writeReport(COutStream* file) {
  return SElement::writeReport(file) &&
         streamPrintf(file, "      null zone %f, zones %d..%d, self-calibrating %s, reversed %s, role %d\n",
                      static_cast<double>(nullZone), minZone, maxZone, autoCalibrate ? "yes" : "no",
                      swap ? "yes" : "no", defaultRole) >= 0;
}

// ---------------------------------------------------------------- SHat

SHat::SHat(const char* elementName) : SElement(elementName) {
  min = 0;
  max = 359;
  center = -1;
  // Centred has to be -1 because 0 is a real direction, up.
  state = previous = held = heldPrevious = -1;  // centred
}

// The direction buttons are not deleted here, as they sit in the device's button list and are
// deleted with it.
SHat::~SHat() {
  for (int i = 0; i < povButtonCount; ++i)
    if (povButtons[i]) povButtons[i]->hat = nullptr;
}

const char* SHat::kindName() const { return "Hat"; }

void SHat::setName(const char* newName) {
  SElement::setName(newName);
  namePOVButtons();
}

void SHat::setValue(int degrees) {
  if (makePOVButtons) {
    int index = -1;
    // Only exact multiples of 45 press a button: 90 gives index 2, "Right", while -1 or 100 gives
    // -1 and releases all eight. A diagonal presses its own button, not its two neighbours.
    if (degrees >= 0 && degrees < 360 && degrees % 45 == 0) index = degrees / 45;
    for (int i = 0; i < povButtonCount; ++i)
      if (povButtons[i]) povButtons[i]->setValue(i == index ? 1 : 0);
  }
  SElement::setValue(degrees);
}

void SHat::createPOVButtons() {
  // The hat must already belong to a device, which takes the new buttons into its list. The count
  // check keeps a second open() from adding another eight.
  if (!makePOVButtons || povButtonCount > 0 || !device) return;
  for (int i = 0; i < 8; ++i) {
    povButtons[i] = new SPOVButton(this);
    device->addButton(povButtons[i]);
  }
  // Must be set before the naming below, which loops up to this count.
  povButtonCount = 8;
  // Named at once, so that the settings file can tell them apart.
  namePOVButtons();
}

void SHat::namePOVButtons() {
  static const char* const kDirections[] = {"Up",   "Up Right",  "Right", "Down Right",
                                            "Down", "Down Left", "Left",  "Up Left"};
  for (int i = 0; i < povButtonCount; ++i) {
    if (!povButtons[i]) continue;
    const char* direction = translateMessage(i < 8 ? kDirections[i] : "Unknown");
    povButtons[i]->setName(formatString("%s %s", getName(), direction).c_str());
  }
}

// ---------------------------------------------------------------- SDevice

namespace {

// Walks to the tail, so the list keeps the order of insertion. The added element must not be in a
// list already: clearing its next would cut off whatever followed it there.
template <class T>
bool appendTo(T*& head, T* added) {
  if (!added) return false;
  added->next = nullptr;
  if (!head) {
    head = added;
    return true;
  }
  T* last = head;
  while (last->next) last = nextOf(last);
  last->next = added;
  return true;
}

// Links added next to existing, which must be in this list; otherwise nothing changes and the
// result is false. Like appendTo, it expects an element that is in no list.
template <class T>
bool insertInto(T*& head, T* added, T* existing, bool before) {
  if (!added || !existing) return false;
  T* prior = nullptr;
  T* e = head;
  while (e && e != existing) {
    prior = e;
    e = nextOf(e);
  }
  if (!e) return false;
  if (before) {
    added->next = existing;
    if (prior) prior->next = added;
    else head = added;
  } else {
    added->next = existing->next;
    existing->next = added;
  }
  return true;
}

// Takes the element out without deleting it and clears its next, so it can be added again. A null
// or unlisted element gives false, which lets the callers use the pointer after success.
template <class T>
bool unlinkFrom(T*& head, T* removed) {
  T* prior = nullptr;
  for (T* e = head; e; prior = e, e = nextOf(e)) {
    if (e != removed) continue;
    if (prior) prior->next = e->next;
    else head = nextOf(e);
    e->next = nullptr;
    return true;
  }
  return false;
}

template <class T>
void deleteAll(T*& head) {
  while (head) {
    T* e = head;
    // The head moves on before the delete, since next is gone with the element.
    head = nextOf(e);
    delete e;
  }
}

template <class T>
void setEnabled(T* head, bool on) {
  for (T* e = head; e; e = nextOf(e)) on ? e->enable() : e->disable();
}

}  // namespace

SDevice::SDevice(const char* deviceName) : name(deviceName ? deviceName : "") {}

SDevice::~SDevice() { SDevice::removeAll(); }

void SDevice::setName(const char* newName) { name = newName ? newName : ""; }

int32_t SDevice::getVersion() const { return kModelVersion; }

const char* SDevice::getName() const { return name.c_str(); }

void SDevice::enableAll() {
  setEnabled(axes, true);
  setEnabled(buttons, true);
  setEnabled(hats, true);
}

void SDevice::disableAll() {
  setEnabled(axes, false);
  setEnabled(buttons, false);
  setEnabled(hats, false);
}

bool SDevice::isAvailable() const { return true; }

// On success the device owns the element and will delete it. The owner and the count change only
// after linking succeeds, here and in the other add, insert and remove methods, so each count
// matches its list.
bool SDevice::addAxis(SAxis* axis) {
  if (!appendTo(axes, axis)) return false;
  axis->setDevice(this);
  ++axisCount;
  return true;
}

bool SDevice::addButton(SButton* button) {
  if (!appendTo(buttons, button)) return false;
  button->setDevice(this);
  ++buttonCount;
  return true;
}

bool SDevice::addHat(SHat* hat) {
  if (!appendTo(hats, hat)) return false;
  hat->setDevice(this);
  ++hatCount;
  return true;
}

bool SDevice::insertAxisBefore(SAxis* added, SAxis* existing) {
  if (!insertInto(axes, added, existing, true)) return false;
  added->setDevice(this);
  ++axisCount;
  return true;
}

bool SDevice::insertButtonBefore(SButton* added, SButton* existing) {
  if (!insertInto(buttons, added, existing, true)) return false;
  added->setDevice(this);
  ++buttonCount;
  return true;
}

bool SDevice::insertHatBefore(SHat* added, SHat* existing) {
  if (!insertInto(hats, added, existing, true)) return false;
  added->setDevice(this);
  ++hatCount;
  return true;
}

bool SDevice::insertAxisAfter(SAxis* added, SAxis* existing) {
  if (!insertInto(axes, added, existing, false)) return false;
  added->setDevice(this);
  ++axisCount;
  return true;
}

bool SDevice::insertButtonAfter(SButton* added, SButton* existing) {
  if (!insertInto(buttons, added, existing, false)) return false;
  added->setDevice(this);
  ++buttonCount;
  return true;
}

bool SDevice::insertHatAfter(SHat* added, SHat* existing) {
  if (!insertInto(hats, added, existing, false)) return false;
  added->setDevice(this);
  ++hatCount;
  return true;
}

bool SDevice::removeAxis(SAxis* axis) {
  if (!unlinkFrom(axes, axis)) return false;
  axis->setDevice(nullptr);
  --axisCount;
  return true;
}

// A direction button taken out this way is still in its hat's povButtons and goes on receiving
// values from the hat.
bool SDevice::removeButton(SButton* button) {
  if (!unlinkFrom(buttons, button)) return false;
  button->setDevice(nullptr);
  --buttonCount;
  return true;
}

// The hat's direction buttons stay behind in the device's button list, still tied to the hat.
bool SDevice::removeHat(SHat* hat) {
  if (!unlinkFrom(hats, hat)) return false;
  hat->setDevice(nullptr);
  --hatCount;
  return true;
}

// Buttons go first and empty their hats' slots, so the hats deleted last touch no freed button.
void SDevice::removeAll() {
  deleteAll(buttons);
  deleteAll(axes);
  deleteAll(hats);
  axisCount = buttonCount = hatCount = 0;
}

bool SDevice::open() {
  // Comes before enableAll so that the new direction buttons are covered too.
  for (SHat* h = hats; h; h = nextOf(h)) h->createPOVButtons();
  enableAll();
  return true;
}

bool SDevice::close() {
  disableAll();
  return true;
}

bool SDevice::poll() { return true; }

bool SDevice::writeSettings(COutStream* file) {
  bool ok = streamPrintf(file, "*** Begin Device\nName: %s\nVersion: %d\n\n", getName(), getVersion()) >= 0;
  for (SAxis* a = axes; a; a = nextOf(a)) ok = a->writeSettings(file) && ok;
  for (SHat* h = hats; h; h = nextOf(h)) ok = h->writeSettings(file) && ok;
  // Direction buttons are in this list as well and are written as ordinary button blocks.
  for (SButton* b = buttons; b; b = nextOf(b)) ok = b->writeSettings(file) && ok;
  return streamPrintf(file, "--- End Device (%s)\n\n", getName()) >= 0 && ok;
}

namespace {

// Returns the first match, so if two elements share a name and version, the blocks of both are
// read into the first.
template <class T>
T* findElement(T* head, const std::string& wanted, int version) {
  for (T* e = head; e; e = nextOf(e))
    if (wanted == e->getName() && e->getVersion() == version) return e;
  return nullptr;
}

}  // namespace

// Called after the device's name and version lines have been read. Lines that open no element
// block are skipped, which also passes over blank lines, closing lines and the values of unmatched
// elements. False means the file ended before the device's closing line.
bool SDevice::readSettings(CInStream* file) {
  char line[kSettingsLineSize];
  while (readSettingsLine(file, line)) {
    if (startsWith(line, "--- End Device")) return true;
    SElement* element = nullptr;
    bool isAxis = std::strcmp(line, "*** Begin Axis") == 0;
    bool isHat = std::strcmp(line, "*** Begin Hat") == 0;
    bool isButton = std::strcmp(line, "*** Begin Button") == 0;
    if (!isAxis && !isHat && !isButton) continue;
    std::string wanted;
    int version = 0;
    if (!readNameAndVersion(file, wanted, version)) continue;
    if (isAxis) element = findElement(axes, wanted, version);
    else if (isHat) element = findElement(hats, wanted, version);
    else element = findElement(buttons, wanted, version);
    // The result is ignored on purpose of the loop: after a damaged element the search simply goes
    // on to the next block.
    if (element) element->readSettings(file);
  }
  return false;
}

bool SDevice::writeReport(COutStream* file) {
  bool ok = streamPrintf(file, "  Device \"%s\" (%s): %d axes, %d buttons, %d hats\n", getName(),
                         enabled ? "enabled" : "disabled", axisCount, buttonCount, hatCount) >= 0;
  for (SAxis* a = axes; a; a = nextOf(a)) ok = a->writeReport(file) && ok;
  for (SHat* h = hats; h; h = nextOf(h)) ok = h->writeReport(file) && ok;
  for (SButton* b = buttons; b; b = nextOf(b)) ok = b->writeReport(file) && ok;
  return ok;
}

// ---------------------------------------------------------------- CJoyInterface

CJoyInterface::CJoyInterface(const char* interfaceName) : name(interfaceName ? interfaceName : "") {}

// Deletes the devices without closing them; release() is the way to close them first.
CJoyInterface::~CJoyInterface() {
  while (devices) {
    SDevice* d = devices;
    devices = d->next;
    delete d;
  }
}

bool CJoyInterface::init() {
  for (SDevice* d = devices; d; d = d->next) d->open();
  return true;
}

bool CJoyInterface::release() {
  while (devices) {
    SDevice* d = devices;
    devices = d->next;
    d->close();
    delete d;
  }
  return true;
}

bool CJoyInterface::poll() {
  bool result = true;
  for (SDevice* d = devices; d; d = d->next)
    if (d->enabled) result = d->poll();
  return result;
}

bool CJoyInterface::writeSettings(COutStream* file) {
  bool ok = streamPrintf(file, "*** Begin Interface\nName: %s\nVersion: %d\n\n", getName(), getVersion()) >= 0;
  for (SDevice* d = devices; d; d = d->next) ok = d->writeSettings(file) && ok;
  for (const SKeptBlock& kept : keptBlocks) {
    bool attached = false;
    // A listed device has just written its own block, so a kept one of the same name is left out
    // to avoid two blocks for one device.
    for (SDevice* d = devices; d; d = d->next) attached = attached || kept.deviceName == d->getName();
    if (attached) continue;
    ok = streamPrintf(file, "*** Begin Device\nName: %s\n%s", kept.deviceName.c_str(), kept.text.c_str()) >= 0 && ok;
  }
  return streamPrintf(file, "--- End Interface (%s)\n\n", getName()) >= 0 && ok;
}

// False means the file ended before the closing line of the interface or of a device block;
// whatever was read until then stays in effect.
bool CJoyInterface::readSettings(CInStream* file) {
  char line[kSettingsLineSize];
  while (readSettingsLine(file, line)) {
    if (startsWith(line, "--- End Interface")) return true;
    if (std::strcmp(line, "*** Begin Device") != 0) continue;
    if (!readSettingsLine(file, line) || !startsWith(line, "Name: ")) continue;
    std::string wanted = line + 6;
    if (!readSettingsLine(file, line) || !startsWith(line, "Version: ")) continue;
    std::string versionLine = line;
    int version = parseInt(line + 9);

    SDevice* match = nullptr;
    bool known = false;
    for (SDevice* d = devices; d; d = d->next) {
      if (wanted != d->getName()) continue;
      // Tracks the name alone, so that a block with another version is not mistaken for one of an
      // absent device and kept.
      known = true;
      if (!match && d->getVersion() == version) match = d;
    }
    if (match) {
      if (!match->readSettings(file)) return false;
      continue;
    }
    if (known) continue;  // the same device with another version: its block is not used

    // A device that is not attached: keep its block as it stands.
    SKeptBlock kept;
    kept.deviceName = wanted;
    // The version line was already read for matching, so it is put back as the first line of the
    // text. writeSettings prints only the opening and name lines before it.
    kept.text = versionLine + "\n";
    bool ended = false;
    while (readSettingsLine(file, line)) {
      kept.text += line;
      kept.text += '\n';
      if (startsWith(line, "--- End Device")) {
        ended = true;
        break;
      }
    }
    if (!ended) return false;
    // Restores the blank line that follows a device block, which the loop above did not read.
    kept.text += '\n';
    // The limit covers the text of all kept blocks together with the new one. A block that would
    // pass 262144 bytes is dropped, and of two blocks with the same name the first is kept, so
    // reading the file again adds no copies.
    size_t total = kept.text.size();
    bool duplicate = false;
    for (const SKeptBlock& k : keptBlocks) {
      total += k.text.size();
      duplicate = duplicate || k.deviceName == kept.deviceName;
    }
    if (!duplicate && total <= kMaxKeptText) keptBlocks.push_back(std::move(kept));
  }
  return false;
}

bool CJoyInterface::addDevice(SDevice* device) {
  if (!device) return false;
  // Linking a listed device again would clear its next and lose the devices after it.
  if (contains(device)) return true;
  device->next = nullptr;
  if (!devices) {
    devices = device;
  } else {
    SDevice* last = devices;
    while (last->next) last = last->next;
    last->next = device;
  }
  device->joyInterface = this;
  // Runs last, when the device is already linked and knows its interface.
  if (manager) manager->autoAssign();
  return true;
}

// A device removed without being deleted stays in the list, dormant: its
// elements are disabled and it has no interface until it is found again.
bool CJoyInterface::removeDevice(SDevice* device, bool destroy) {
  if (!device || !contains(device)) return false;
  // Must come before autoAssign, because only enabled elements are assigned.
  device->disableAll();
  if (manager) manager->autoAssign();
  device->joyInterface = nullptr;
  if (destroy) {
    // Unlinked before the delete, so the list never holds a freed device.
    SDevice* prior = nullptr;
    for (SDevice* d = devices; d; prior = d, d = d->next) {
      if (d != device) continue;
      if (prior) prior->next = d->next;
      else devices = d->next;
      break;
    }
    delete device;
  }
  return true;
}

bool CJoyInterface::enumerate(bool) { return true; }

int32_t CJoyInterface::getVersion() const { return kModelVersion; }

bool CJoyInterface::writeReport(COutStream* file) {
  bool ok = streamPrintf(file, "Interface \"%s\", version %d: %d devices\n", getName(), getVersion(),
                         deviceCount()) >= 0;
  for (SDevice* d = devices; d; d = d->next) ok = d->writeReport(file) && ok;
  return ok;
}

const char* CJoyInterface::getName() const { return name.c_str(); }

// Dormant devices are still in the list and are counted.
int CJoyInterface::deviceCount() const {
  int n = 0;
  for (SDevice* d = devices; d; d = d->next) ++n;
  return n;
}

int CJoyInterface::axisCount() const {
  int n = 0;
  for (SDevice* d = devices; d; d = d->next) n += d->axisCount;
  return n;
}

// Direction buttons count too: a device with 4 buttons and one hat gives 12 once it is open.
int CJoyInterface::buttonCount() const {
  int n = 0;
  for (SDevice* d = devices; d; d = d->next) n += d->buttonCount;
  return n;
}

int CJoyInterface::hatCount() const {
  int n = 0;
  for (SDevice* d = devices; d; d = d->next) n += d->hatCount;
  return n;
}

// Compares addresses only and does not read the device passed in; null gives false.
bool CJoyInterface::contains(const SDevice* device) const {
  for (SDevice* d = devices; d; d = d->next)
    if (d == device) return true;
  return false;
}

// The next writeSettings then drops the blocks of absent devices from the file, and the next read
// can keep new ones under the same names.
void CJoyInterface::forgetKeptBlocks() { keptBlocks.clear(); }

}  // namespace Joystick
