/*
 * Keeps the chain of input interfaces and the table that ties their axes, buttons and hat to fixed
 * control slots. init closes what was open, opens the interfaces, assigns defaults and lets the
 * settings file override them; after that, poll copies the bound elements' values into gBindings,
 * from which the control records are built. gBindings is one shared global that holds raw pointers
 * into the devices, so release clears it before the interfaces let go. Binding an element also
 * drops the pending entry of its slot and refreshes record 0.
 */
#include "foundation/input/controller_manager.h"

#include <cstdint>
#include <cstdlib>

#include "foundation/files/file_layer.h"
#include "foundation/input/control_records.h"
#include "foundation/input/direct_input.h"
#include "foundation/config/message_table.h"
#include "foundation/system/text_format.h"

// Starts as the keyboard. initControllers copies this into record 0, and later refreshes reuse the
// type found in the record.
int controllerType = 4;
int nullZone = 0;
int useThrottleFlag = 0;
int useRSShifter = 0;
int swapBrakeAndThrottle = 0;
float steeringResponse = 1.0f;

// Buttons 0..7: down shift, up shift, next view, drive mode, e-brake,
// helicopter, headlights, names; the rest: winch.
#define DC_DEFAULT_BUTTON_FUNCTIONS                                                           \
  {9, 8, 11, 33, 32, 23, 31, 16, 43, 43, 43, 43, 43, 43, 43, 43, 43, 43, 43, 43, 43, 43, 43, \
   43, 43, 43, 43, 43, 43, 43, 43, 43}
// The table in use and its defaults expand the same macro, so they start out equal.
int buttonFunction[kButtonFunctionCount] = DC_DEFAULT_BUTTON_FUNCTIONS;
int defButtonFunction[kButtonFunctionCount] = DC_DEFAULT_BUTTON_FUNCTIONS;
#undef DC_DEFAULT_BUTTON_FUNCTIONS

// Constructed before main runs; its interfaces are opened only when init is called.
Joystick::CManager gControllerManager;

namespace Joystick {

SBindings gBindings;

namespace {

// The index is the slot and the value is the role key, so role 4 (throttle) lives in slot 2, not
// slot 4.
constexpr int kRoleKeys[kAxisRoleCount] = {kRoleX, kRoleY, kRoleThrottle, kRoleRudder};

// The presence counter of an axis role slot: X and Y share the first.
int& presentCounter(int slot) { return gBindings.axisPresent[slot <= 1 ? 0 : slot - 1]; }

// Stops at 0 because bindAxis with a null axis decrements even when the slot was already empty.
void decrement(int& counter) {
  if (counter > 0) --counter;
}

// The default settings file name: the translation of "control.txt", unless
// that would leave the program's folder.
void storeDefaultFileName(char (&fileName)[1024]) {
  const char* name = translateMessage("control.txt");
  copyText(fileName, sizeof fileName, isPlainFileName(name) ? name : "control.txt");
}

// Diagonals fold into up or down: 45 gives up and 225 gives down, so left and right need exactly
// 270 and 90. Nothing is rounded; an angle such as 50 gives kHatNone.
int hatCodeOf(int degrees) {
  switch (degrees) {
    case 315: case 0: case 45: return kHatUp;
    case 90: return kHatRight;
    case 135: case 180: case 225: return kHatDown;
    case 270: return kHatLeft;
    default: return kHatNone;
  }
}

// Calls f on every device of every interface, in order, until it answers true.
template <class F>
void forEachDevice(CJoyInterface* interfaces, F f) {
  // The return inside leaves both loops, so a true answer also skips the remaining interfaces.
  for (CJoyInterface* i = interfaces; i; i = i->next)
    for (SDevice* d = i->devices; d; d = d->next)
      if (f(d)) return;
}

// Maps an element type to its list in the device, so one traversal serves axes, buttons and hats.
// A further element type needs its own specialisation.
template <class T>
T* headOf(SDevice* d);
template <>
SAxis* headOf<SAxis>(SDevice* d) { return d->axes; }
template <>
SButton* headOf<SButton>(SDevice* d) { return d->buttons; }
template <>
SHat* headOf<SHat>(SDevice* d) { return d->hats; }

// Calls f on every element of a kind across the model until it answers true.
template <class T, class F>
void forEachElement(CJoyInterface* interfaces, F f) {
  // The inner answer is passed on to forEachDevice: true ends the whole walk, false moves on to
  // the next device.
  forEachDevice(interfaces, [&](SDevice* d) {
    for (T* e = headOf<T>(d); e; e = nextOf(e))
      if (f(e)) return true;
    return false;
  });
}

// Counts straight across device borders: with three axes on the first device and two on the
// second, index 4 is the second device's last axis. A negative or too large index matches nothing
// and gives null.
template <class T>
T* elementAt(CJoyInterface* interfaces, int index) {
  T* found = nullptr;
  int n = 0;
  forEachElement<T>(interfaces, [&](T* e) {
    if (n++ != index) return false;
    found = e;
    return true;
  });
  return found;
}

template <class T>
int countOf(CJoyInterface* interfaces) {
  int n = 0;
  // Answering false each time keeps the walk going to the last element.
  forEachElement<T>(interfaces, [&](T*) {
    ++n;
    return false;
  });
  return n;
}

}  // namespace

// Only a single role key matches; a combination such as 3 gives -1, which callers must check
// before indexing.
int roleSlot(int role) {
  for (int i = 0; i < kAxisRoleCount; ++i)
    if (kRoleKeys[i] == role) return i;
  return -1;
}

// ---------------------------------------------------------------- construction

CManager::CManager() {
  storeDefaultFileName(fileName);
  // The manager owns this interface and deletes it in the destructor. Interfaces passed to
  // addInterface are linked but not deleted here.
  ownInterface = new CDIInterface();
  addInterface(ownInterface);
}

CManager::~CManager() {
  // Interfaces added from outside can outlive the manager, so their back pointers are cleared
  // first.
  for (CJoyInterface* i = interfaces; i; i = i->next) i->manager = nullptr;
  delete ownInterface;
}

// Delegating to the default constructor gives the copy a DirectInput interface of its own before
// the settings are taken over.
CManager::CManager(const CManager& other) : CManager() { *this = other; }

// The interface chain, the pending bindings and the hold count of the target stay as they are.
CManager& CManager::operator=(const CManager& other) {
  if (this == &other) return *this;
  copyText(fileName, sizeof fileName, other.fileName);
  autoSave = other.autoSave;
  gameSettingsHandler = other.gameSettingsHandler;
  return *this;
}

int32_t CManager::getVersion() const { return kModelVersion; }

// ---------------------------------------------------------------- life cycle

bool CManager::init() {
  // On a second init this saves the current bindings, if auto-save is on, before they are rebuilt.
  release();
  gBindings.axisPresent[0] = gBindings.axisPresent[1] = gBindings.axisPresent[2] = 0;
  gBindings.hatPresent = 0;
  for (SAxis*& a : gBindings.axisRole) a = nullptr;
  for (SButton*& b : gBindings.button) b = nullptr;
  gBindings.hat = nullptr;
  bool ok = true;
  // The first interface that fails stops the later ones from being opened. Assignment and the
  // settings file still run, with whatever devices there are, and the failure is only reported in
  // the result.
  for (CJoyInterface* i = interfaces; i && ok; i = i->next) ok = i->init();
  // The order matters: the file replaces single slots of the automatic assignment, and run the
  // other way round the assignment would discard the axes and hat read from the file. The
  // initialised flag comes last, as it permits writing the file.
  autoAssign();
  readControllerSettingsFile();
  initialised = 1;
  return ok;
}

bool CManager::release() {
  // Must come before the bindings are cleared, since the file is written from them. A second
  // release finds initialised at 0 and writes nothing.
  if (initialised && autoSave) writeControllerSettingsFile();
  // The bindings point into the devices about to go.
  for (SAxis*& a : gBindings.axisRole) a = nullptr;
  for (SButton*& b : gBindings.button) b = nullptr;
  gBindings.hat = nullptr;
  gBindings.separateBrake = 0;
  for (int& v : gBindings.axisValue) v = 0;
  gBindings.buttonMask = 0;
  gBindings.hatCode = kHatNone;
  bool ok = true;
  // The call stands before "&& ok" so that every interface is released even after one has failed.
  for (CJoyInterface* i = interfaces; i; i = i->next) ok = i->release() && ok;
  initialised = 0;
  return ok;
}

void CManager::setAutoSave(bool flag) { autoSave = flag ? 1 : 0; }

// Polls every interface, even after a failure, before any bound value is copied, so the shared
// values come from one pass.
bool CManager::poll() {
  bool ok = true;
  for (CJoyInterface* i = interfaces; i; i = i->next) ok = i->poll() && ok;
  for (int s = 0; s < kAxisRoleCount; ++s)
    gBindings.axisValue[s] = gBindings.axisRole[s] ? gBindings.axisRole[s]->reported() : 0;
  // Slot s becomes bit s: with the buttons of slots 0 and 3 pressed the mask is 1 + 8 = 9. Any
  // value other than 0 counts as pressed.
  uint32_t mask = 0;
  for (int s = 0; s < kButtonFunctionCount; ++s)
    if (gBindings.button[s] && gBindings.button[s]->reported() != 0) mask |= 1u << s;
  gBindings.buttonMask = mask;
  gBindings.hatCode = gBindings.hat ? hatCodeOf(gBindings.hat->reported()) : kHatNone;
  return ok;
}

// ---------------------------------------------------------------- interfaces and elements

bool CManager::addInterface(CJoyInterface* joyInterface) {
  if (!joyInterface) return false;
  // Walking the links rather than the nodes makes an empty chain an ordinary case. New interfaces
  // go to the end, which leaves the indices of existing elements unchanged; one already in the
  // chain is accepted without being linked twice.
  CJoyInterface** link = &interfaces;
  while (*link) {
    if (*link == joyInterface) return true;
    link = &(*link)->next;
  }
  joyInterface->next = nullptr;
  *link = joyInterface;
  joyInterface->manager = this;
  return true;
}

bool CManager::removeInterface(CJoyInterface* joyInterface) {
  for (CJoyInterface** link = &interfaces; *link; link = &(*link)->next) {
    if (*link != joyInterface) continue;
    *link = joyInterface->next;
    // The interface is only unlinked, not released or deleted.
    joyInterface->next = nullptr;
    joyInterface->manager = nullptr;
    return true;
  }
  return false;
}

CJoyInterface* CManager::getInterface(int index) const {
  int n = 0;
  for (CJoyInterface* i = interfaces; i; i = i->next)
    if (n++ == index) return i;
  return nullptr;
}

SAxis* CManager::getAxis(int index) const { return elementAt<SAxis>(interfaces, index); }
SButton* CManager::getButton(int index) const { return elementAt<SButton>(interfaces, index); }
SHat* CManager::getHat(int index) const { return elementAt<SHat>(interfaces, index); }

SDevice* CManager::getDevice(int index) const {
  SDevice* found = nullptr;
  int n = 0;
  forEachDevice(interfaces, [&](SDevice* d) {
    if (n++ != index) return false;
    found = d;
    return true;
  });
  return found;
}

int CManager::axisCount() const { return countOf<SAxis>(interfaces); }
int CManager::buttonCount() const { return countOf<SButton>(interfaces); }
int CManager::hatCount() const { return countOf<SHat>(interfaces); }

int CManager::deviceCount() const {
  int n = 0;
  for (CJoyInterface* i = interfaces; i; i = i->next) n += i->deviceCount();
  return n;
}

// ---------------------------------------------------------------- bindings

void CManager::refreshRecord() {
  // Hands the record its own type back, so the refresh does not change the controller type.
  fillControlRecordHeader(gControlRecords[0].type);
  updateSeparateBrake();
}

void CManager::updateSeparateBrake() {
  // The same axis in both the Y and the throttle slot does not count as a separate brake, nor does
  // an empty throttle slot.
  SAxis* throttle = gBindings.axisRole[roleSlot(kRoleThrottle)];
  gBindings.separateBrake = throttle && throttle != gBindings.axisRole[roleSlot(kRoleY)] ? 1 : 0;
}

// A slot that is bound or cleared by hand must lose its entry for an absent device; otherwise
// writeSlot would put the old binding back into the file whenever the slot is empty.
void CManager::dropPending(int kind, int slot) {
  for (size_t i = 0; i < pendingBindings.size();) {
    if (pendingBindings[i].kind == kind && pendingBindings[i].slot == slot) {
      pendingBindings.erase(pendingBindings.begin() + static_cast<long>(i));
    } else {
      // Advances only when nothing was erased, because erasing moves the next entry to this index.
      ++i;
    }
  }
}

// Axes and the hat are assigned from scratch, whereas enabled buttons keep their slots and the
// others fill the gaps.
void CManager::autoAssign() {
  // Every binding is made again below, so the presence counts start again too.
  for (SAxis*& a : gBindings.axisRole) a = nullptr;
  gBindings.axisPresent[0] = gBindings.axisPresent[1] = gBindings.axisPresent[2] = 0;
  gBindings.hat = nullptr;
  gBindings.hatPresent = 0;
  for (SButton*& b : gBindings.button)
    if (b && !b->enabled) b = nullptr;

  forEachElement<SAxis>(interfaces, [](SAxis* axis) {
    if (!axis->enabled) return false;
    for (SAxis* bound : gBindings.axisRole)
      if (bound == axis) return false;
    int slot = roleSlot(axis->defaultRole);
    if (slot < 0 || gBindings.axisRole[slot]) return true;  // no free slot: the assignment ends
    gBindings.axisRole[slot] = axis;
    ++presentCounter(slot);
    return false;
  });

  forEachElement<SHat>(interfaces, [](SHat* hat) {
    if (!hat->enabled || hat == gBindings.hat) return false;
    if (gBindings.hat) return true;
    gBindings.hat = hat;
    ++gBindings.hatPresent;
    return false;
  });

  forEachElement<SButton>(interfaces, [](SButton* button) {
    // POV buttons stand for a hat, which is assigned as a hat above; they are bound only through
    // bindButton or the settings file.
    if (!button->enabled || button->isPOVButton()) return false;
    for (SButton* bound : gBindings.button)
      if (bound == button) return false;
    for (int s = 0; s < kButtonFunctionCount; ++s) {
      if (gBindings.button[s]) continue;
      gBindings.button[s] = button;
      // The running number records the order of binding, from which bindButton finds the oldest
      // slot.
      gBindings.buttonSequence[s] = gBindings.nextSequence++;
      return false;
    }
    return true;  // every slot taken
  });

  refreshRecord();
}

// A null axis empties the slot and still returns its number; only an unknown role gives -1.
int CManager::bindAxis(int role, SAxis* axis) {
  int slot = roleSlot(role);
  if (slot < 0) return -1;
  gBindings.axisRole[slot] = axis;
  if (axis) ++presentCounter(slot);
  else decrement(presentCounter(slot));
  dropPending(0, slot);
  refreshRecord();
  return slot;
}

int CManager::bindButton(int slot, SButton* button) {
  // Automatic choice in three steps: the slot that already holds this button, then the first free
  // one, then the one bound longest ago. If the first three slots carry 7, 3 and 5 and all others
  // higher numbers, slot 1 is replaced.
  if (slot == -1) {
    for (int s = 0; s < kButtonFunctionCount; ++s)
      if (button && gBindings.button[s] == button) return s;
    for (int s = 0; s < kButtonFunctionCount && slot < 0; ++s)
      if (!gBindings.button[s]) slot = s;
    if (slot < 0) {
      slot = 0;
      for (int s = 1; s < kButtonFunctionCount; ++s)
        if (gBindings.buttonSequence[s] < gBindings.buttonSequence[slot]) slot = s;
    }
  }
  if (slot < 0 || slot >= kButtonFunctionCount) return -1;
  // A hat serves either as a hat or through its POV buttons, so binding one of its buttons
  // releases it. bindHat keeps the same rule from the other side.
  if (button && button->isPOVButton() && gBindings.hat &&
      static_cast<SPOVButton*>(button)->hat == gBindings.hat) {
    gBindings.hat = nullptr;
    decrement(gBindings.hatPresent);
  }
  gBindings.button[slot] = button;
  gBindings.buttonSequence[slot] = gBindings.nextSequence++;
  dropPending(2, slot);
  refreshRecord();
  return slot;
}

int CManager::bindHat(int index, SHat* hat) {
  // Automatic mode does not replace a different hat that is already bound: index stays -1 and the
  // call fails. Index 0 does replace it.
  if (index == -1) {
    if (hat && gBindings.hat == hat) return 0;
    if (!gBindings.hat) index = 0;
  }
  if (index != 0) return -1;
  for (SButton*& b : gBindings.button)
    if (b && b->isPOVButton() && static_cast<SPOVButton*>(b)->hat == hat) b = nullptr;
  gBindings.hat = hat;
  ++gBindings.hatPresent;
  dropPending(1, 0);
  refreshRecord();
  return 0;
}

bool CManager::clearAxisRole(int role) {
  int slot = roleSlot(role);
  if (slot < 0) return false;
  // Done even when the slot is empty, since an empty slot is exactly where a pending binding would
  // be written back.
  dropPending(0, slot);
  if (!gBindings.axisRole[slot]) return true;
  gBindings.axisRole[slot] = nullptr;
  decrement(presentCounter(slot));
  refreshRecord();
  return true;
}

bool CManager::clearButtonFunction(int slot) {
  if (slot < 0 || slot >= kButtonFunctionCount) return false;
  gBindings.button[slot] = nullptr;
  dropPending(2, slot);
  return true;
}

bool CManager::clearHat(int index) {
  if (index != 0) return false;
  dropPending(1, 0);
  if (gBindings.hat) {
    gBindings.hat = nullptr;
    decrement(gBindings.hatPresent);
  }
  return true;
}

SAxis* CManager::getAxisForRole(int role) const {
  int slot = roleSlot(role);
  return slot < 0 ? nullptr : gBindings.axisRole[slot];
}

SButton* CManager::getButtonForFunction(int slot) const {
  return slot < 0 || slot >= kButtonFunctionCount ? nullptr : gBindings.button[slot];
}

SHat* CManager::getHatBinding(int index) const { return index == 0 ? gBindings.hat : nullptr; }

int CManager::boundAxisCount() const {
  int n = 0;
  for (SAxis* a : gBindings.axisRole) n += a != nullptr;
  return n;
}

int CManager::boundButtonCount() const {
  int n = 0;
  for (SButton* b : gBindings.button) n += b != nullptr;
  return n;
}

bool CManager::hasHat() const { return gBindings.hat != nullptr; }

// ---------------------------------------------------------------- learning

SAxis* CManager::detectAxis(int* index) {
  poll();
  SAxis* found = nullptr;
  int n = 0;
  forEachElement<SAxis>(interfaces, [&](SAxis* a) {
    // Disabled axes are counted too, so the index fits getAxis.
    int at = n++;
    if (!a->enabled) return false;
    // The axis must have moved at least a quarter of its range between the last two polls: over
    // -1000..1000, 500 is enough and 499 is not. The 64-bit arithmetic keeps wide ranges from
    // overflowing.
    int64_t moved = std::llabs(int64_t(a->reported()) - a->reportedPrevious());
    if (moved * 4 < int64_t(a->max) - a->min) return false;
    found = a;
    if (index) *index = at;
    return true;
  });
  return found;
}

SButton* CManager::detectButton(int* index) {
  poll();
  SButton* found = nullptr;
  int n = 0;
  forEachElement<SButton>(interfaces, [&](SButton* b) {
    int at = n++;
    // A button counts as pressed as soon as it differs from its own minimum, not from 0.
    if (!b->enabled || b->reported() == b->min) return false;
    found = b;
    if (index) *index = at;
    return true;
  });
  if (found) found->reset();
  return found;
}

SHat* CManager::detectHat(int* index) {
  poll();
  SHat* found = nullptr;
  int n = 0;
  forEachElement<SHat>(interfaces, [&](SHat* h) {
    int at = n++;
    if (!h->enabled || h->reported() == h->center) return false;
    found = h;
    if (index) *index = at;
    return true;
  });
  if (found) found->reset();
  return found;
}

bool CManager::learnAxis(int role) {
  // Detection polls first, whatever the role; an unknown role then fails to bind.
  SAxis* axis = detectAxis();
  return axis && bindAxis(role, axis) >= 0;
}

bool CManager::learnButton() {
  SButton* button = detectButton();
  // With -1, a button that already has a slot keeps it, and a new one may displace the oldest.
  return button && bindButton(-1, button) >= 0;
}

bool CManager::learnHat() {
  SHat* hat = detectHat();
  return hat && bindHat(0, hat) >= 0;
}

void CManager::getElementName(const SElement* element, char* buffer, int size) const {
  if (!buffer || size <= 0) return;
  // A null element is allowed: it gives "undefined", followed by "(unknown)" when there are two or
  // more devices.
  const char* elementName = element && element->name[0] ? element->getName() : translateMessage("undefined");
  const char* deviceName = translateMessage("unknown");
  if (element && element->device)
    deviceName = element->device->name[0] ? element->device->name.c_str() : translateMessage("undefined");
  if (deviceCount() < 2) formatText(buffer, static_cast<size_t>(size), "%s", elementName);
  else formatText(buffer, static_cast<size_t>(size), "%s (%s)", elementName, deviceName);
}

void CManager::holdAll(bool flag) {
  forEachElement<SAxis>(interfaces, [&](SAxis* e) { e->hold(flag); return false; });
  forEachElement<SButton>(interfaces, [&](SButton* e) { e->hold(flag); return false; });
  forEachElement<SHat>(interfaces, [&](SHat* e) { e->hold(flag); return false; });
  // Counts nested holds; a release without a matching hold leaves the count at 0.
  if (flag) ++holdNesting;
  else if (holdNesting > 0) --holdNesting;
}

void CManager::rescanDevices(bool deleteMissing) {
  for (CJoyInterface* i = interfaces; i; i = i->next) i->enumerate(deleteMissing);
}

// ---------------------------------------------------------------- settings

void CManager::getFileName(char* buffer, int size) const {
  if (buffer && size > 0) copyText(buffer, static_cast<size_t>(size), fileName);
}

void CManager::setFileName(const char* name) {
  // Only a file of the program's folder: any other name (empty, or one that
  // holds a folder or drive) is ignored and the name in use stays.
  if (isPlainFileName(name)) copyText(fileName, sizeof fileName, name);
}

void CManager::setGameSettingsHandler(CGameSettingsHandler* handler) { gameSettingsHandler = handler; }

void CManager::clearGameSettingsHandler() { gameSettingsHandler = nullptr; }

}  // namespace Joystick

// ---------------------------------------------------------------- entry points

bool initControllers() {
  bool ok = gControllerManager.init();
  // Reading the settings file changes bindings without refreshing record 0, so the header is
  // filled again here, now with controllerType instead of the type the record held.
  fillControlRecordHeader(controllerType);
  gControllerManager.updateSeparateBrake();
  // Gives record 0 its first values before the first frame asks for them.
  updateControllers();
  return ok;
}

bool releaseControllers() { return gControllerManager.release(); }

bool pollControllers() { return gControllerManager.poll(); }
