// The input part of the platform layer: controllers over SDL joysticks and
// game controllers, force feedback over SDL haptic, virtual joysticks and the
// recording force device for tests.
#include "platform/input.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <map>

namespace plat {

namespace {

// ---------------------------------------------------------------- the SDL services

// Starts the joystick and game-controller services (reference counted by
// SDL). Controllers are read in the background, and their state is fetched
// by polling, so no joystick events are queued.
bool startJoystickService() {
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  // A true result leaves one SDL reference held, which the caller must give back with
  // stopJoystickService. A false result means there is nothing to give back.
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER) != 0) return false;
  // With joystick events ignored, SDL no longer refreshes the joysticks while events are pumped.
  // That is why listAttached and InputDevice::poll call SDL_JoystickUpdate themselves.
  SDL_JoystickEventState(SDL_IGNORE);
  SDL_GameControllerEventState(SDL_IGNORE);
  return true;
}

// Gives back one reference. The input system, an opened InputDevice, an SdlForceDevice and an
// attached virtual joystick each hold their own, so these can be destroyed in any order and the
// service runs until the last one lets go.
void stopJoystickService() { SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_GAMECONTROLLER); }

// The single pending fault. It stays until the step it names is reached, however many other calls
// come between.
InputFault gInputFault = InputFault::none;

// True once when the fault was injected for this step.
bool takeInputFault(InputFault step) {
  // A fault for a different step is left pending; a match clears it, so the next call of the same
  // step runs normally.
  if (gInputFault != step) return false;
  gInputFault = InputFault::none;
  return true;
}

// A name fit for a one-line settings entry: printable, at most 259 characters.
std::string printableName(const char* text) {
  // A null name becomes an empty string, as constructing std::string from null is not allowed.
  std::string out = text ? text : "";
  if (out.size() > 259) out.resize(259);
  // Control bytes become blanks, so a line break in a name cannot split an entry. The cast matters
  // where plain char is signed: bytes of 128 and above would be negative there, count as below 32
  // and be blanked too.
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
  return out;
}

// ---------------------------------------------------------------- virtual joysticks

struct VirtualRecord {
  // The instance id stays the same for as long as the joystick is attached, while its SDL device
  // index can shift when other devices come or go. The record therefore keeps the id, and
  // deviceIndexOf finds the index when it is needed.
  SDL_JoystickID instanceId = -1;
  SDL_Joystick* handle = nullptr;  // kept open to set values
  // The kind of each axis in order. When empty, mapJoystick uses its standard axis order.
  std::vector<InputObjectKind> axisKinds;
};
// Kept for the whole run (never destroyed, so that nothing met during exit
// finds it gone).
std::map<int, VirtualRecord>& virtuals() {
  static auto* table = new std::map<int, VirtualRecord>();
  return *table;
}
int gNextVirtualId = 1;

// Gives null both for a real joystick and for a virtual one that names no kinds. The pointer leads
// into the table entry, so it must not be kept past detachVirtualJoystick.
const std::vector<InputObjectKind>* virtualAxisKinds(SDL_JoystickID instanceId) {
  for (const auto& entry : virtuals())
    if (entry.second.instanceId == instanceId && !entry.second.axisKinds.empty())
      return &entry.second.axisKinds;
  return nullptr;
}

// Searches the current device list, since an index remembered from earlier may by now belong to
// another device. Gives -1 when the device is gone.
int deviceIndexOf(SDL_JoystickID instanceId) {
  for (int i = 0; i < SDL_NumJoysticks(); ++i)
    if (SDL_JoystickGetDeviceInstanceID(i) == instanceId) return i;
  return -1;
}

// ---------------------------------------------------------------- attached devices

struct Attached {
  // The SDL device index, good only for the list it was taken with. Take a new list before opening
  // a device rather than keeping an Attached around.
  int index = 0;
  SDL_JoystickID id = -1;
  InputInstance instance;
  std::string name;
  bool controller = false;
};

// Identity from the SDL device GUID (maker, model, version and name) and the
// position among attached devices with the same GUID.
InputInstance instanceOf(const SDL_JoystickGUID& guid, int ordinal) {
  // A 32-bit FNV-1a hash over the 16 GUID bytes, then over the ordinal as one more byte. Two equal
  // devices have ordinals 0 and 1 and so get different identities. Changing any step here changes
  // every identity, and ones stored earlier would no longer match.
  uint32_t hash = 2166136261u;
  for (uint8_t b : guid.data) hash = (hash ^ b) * 16777619u;
  hash = (hash ^ static_cast<uint8_t>(ordinal)) * 16777619u;
  InputInstance out;
  out.data1 = hash;
  // Two GUID bytes are joined with the low byte first: 0x34 followed by 0x12 gives 0x1234.
  out.data2 = static_cast<uint16_t>(guid.data[4] | guid.data[5] << 8);
  out.data3 = static_cast<uint16_t>(guid.data[8] | guid.data[9] << 8);
  for (int i = 0; i < 8; ++i) out.data4[i] = guid.data[8 + i];
  // The ordinal is mixed in a second time, so two devices with the same GUID differ here even if
  // their hashes were to agree.
  out.data4[7] = static_cast<uint8_t>(out.data4[7] ^ ordinal);
  return out;
}

std::vector<Attached> listAttached() {
  SDL_JoystickUpdate();  // notices controllers plugged in or out
  std::vector<Attached> out;
  std::vector<SDL_JoystickGUID> guids;
  int count = SDL_NumJoysticks();
  for (int i = 0; i < count; ++i) {
    SDL_JoystickGUID guid = SDL_JoystickGetDeviceGUID(i);
    // Counts the earlier devices with the same GUID: of three equal ones, the third gets 2. The
    // identity of equal devices therefore follows the order in which SDL lists them.
    int ordinal = 0;
    for (const SDL_JoystickGUID& g : guids)
      if (std::memcmp(g.data, guid.data, sizeof guid.data) == 0) ++ordinal;
    guids.push_back(guid);
    Attached a;
    a.index = i;
    a.id = SDL_JoystickGetDeviceInstanceID(i);
    a.instance = instanceOf(guid, ordinal);
    a.name = printableName(SDL_JoystickNameForIndex(i));
    a.controller = SDL_IsGameController(i) == SDL_TRUE;
    out.push_back(a);
  }
  return out;
}

const Attached* findAttached(const std::vector<Attached>& list, const InputInstance& instance) {
  // The result points into the caller's list and is valid only while that list lives unchanged.
  for (const Attached& a : list)
    if (a.instance == instance) return &a;
  return nullptr;
}

// ---------------------------------------------------------------- object layout

int axisOffsetOf(InputObjectKind kind) {
  switch (kind) {
    case InputObjectKind::xAxis: return kStateAxisX;
    case InputObjectKind::yAxis: return kStateAxisY;
    case InputObjectKind::zAxis: return kStateAxisZ;
    case InputObjectKind::rxAxis: return kStateAxisRx;
    case InputObjectKind::ryAxis: return kStateAxisRy;
    case InputObjectKind::rzAxis: return kStateAxisRz;
    // Sliders also end up here, because their offset depends on how many came before; mapJoystick
    // works it out. For kinds that are not axes, -1 makes mapJoystick skip the entry.
    default: return -1;
  }
}

const char* axisNameOf(InputObjectKind kind, bool secondSlider) {
  switch (kind) {
    case InputObjectKind::xAxis: return "X Axis";
    case InputObjectKind::yAxis: return "Y Axis";
    case InputObjectKind::zAxis: return "Z Axis";
    case InputObjectKind::rxAxis: return "X Rotation";
    case InputObjectKind::ryAxis: return "Y Rotation";
    case InputObjectKind::rzAxis: return "Z Rotation";
    default: return secondSlider ? "Dial" : "Slider";
  }
}

// Turns a hat position into hundredths of a degree, clockwise from up, so right is 9000. The
// centre and any combination not listed, such as up with down, read as centred.
uint32_t povFromHat(Uint8 hat) {
  switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return kPovCentred;
  }
}

}  // namespace

// ---------------------------------------------------------------- InputDevice

struct InputDevice::Impl {
  // Where an object's value comes from.
  enum class Source { joyAxis, joyButton, joyHat, padAxis, padTrigger, padButton, padDpad };

  // Ties an object the caller sees to the SDL input behind it. The index is an axis, button or hat
  // number in the numbering that belongs to the source, so the two must be read together.
  struct MappedObject {
    InputObject object;
    Source source = Source::joyAxis;
    int index = 0;
  };

  // Set once when the device is opened. reconnect looks for this identity to find the device after
  // it was unplugged.
  InputInstance instance;
  std::string productName;
  SDL_Joystick* joystick = nullptr;
  SDL_GameController* controller = nullptr;
  std::vector<MappedObject> objects;
  // In 1/10000 of the axis's half range, indexed by state offset / 4. Opening the device again
  // leaves it alone, so the settings outlast an unplugging.
  int deadZone[8] = {};
  int axisCount = 0, buttonCount = 0, povCount = 0;
  // Needed by state() but not by poll(). It is not reset when the device is unplugged or
  // reconnected.
  bool acquired = false;
  // True once this object holds a service reference, so that the destructor gives back only what
  // was taken, also when opening fails halfway.
  bool serviceHeld = false;
  JoystickState last;

  ~Impl() {
    // The handles must be closed while the joystick service is still held, as giving back the last
    // reference shuts SDL's joystick support down.
    closeHandles();
    if (serviceHeld) stopJoystickService();
  }

  void closeHandles() {
    // With a game controller, the joystick handle belongs to the controller and is closed along
    // with it. Closing it here as well would drop a reference this object does not own.
    if (controller) SDL_GameControllerClose(controller);
    else if (joystick) SDL_JoystickClose(joystick);
    controller = nullptr;
    joystick = nullptr;
  }

  // False too when no handle is open, so the other methods can use this as their one test before
  // touching SDL.
  bool attached() const { return joystick && SDL_JoystickGetAttached(joystick) == SDL_TRUE; }

  bool openAt(const Attached& a) {
    // The old handles go first, which lets reconnect call this on a device that was unplugged.
    closeHandles();
    if (a.controller) {
      controller = SDL_GameControllerOpen(a.index);
      joystick = controller ? SDL_GameControllerGetJoystick(controller) : nullptr;
    } else {
      joystick = SDL_JoystickOpen(a.index);
    }
    if (!joystick) {
      closeHandles();
      return false;
    }
    productName = a.name;
    // The layout is built anew on each opening, because it depends on what the open handle
    // reports. The dead zones, the acquired flag and the last state carry over.
    mapObjects(a.id);
    return true;
  }

  void add(InputObjectKind kind, int offset, const std::string& name, Source source, int index) {
    MappedObject m;
    m.object.kind = kind;
    m.object.offset = offset;
    m.object.name = printableName(name.c_str());
    m.source = source;
    m.index = index;
    objects.push_back(m);
  }

  void mapObjects(SDL_JoystickID id) {
    objects.clear();
    axisCount = buttonCount = povCount = 0;
    if (controller) {
      mapController();
    } else {
      mapJoystick(id);
    }
  }

  // A standard game controller: sticks as X/Y and rotation X/Y, the triggers
  // read like pedals (65535 released), the direction pad as one hat.
  void mapController() {
    // Each axis has a fixed place in the state, so an axis the controller lacks leaves a gap and
    // does not move the others.
    static const struct {
      SDL_GameControllerAxis axis;
      InputObjectKind kind;
      int offset;
      const char* name;
    } kAxes[] = {
        {SDL_CONTROLLER_AXIS_LEFTX, InputObjectKind::xAxis, kStateAxisX, "Left Stick X"},
        {SDL_CONTROLLER_AXIS_LEFTY, InputObjectKind::yAxis, kStateAxisY, "Left Stick Y"},
        {SDL_CONTROLLER_AXIS_TRIGGERLEFT, InputObjectKind::zAxis, kStateAxisZ, "Left Trigger"},
        {SDL_CONTROLLER_AXIS_RIGHTX, InputObjectKind::rxAxis, kStateAxisRx, "Right Stick X"},
        {SDL_CONTROLLER_AXIS_RIGHTY, InputObjectKind::ryAxis, kStateAxisRy, "Right Stick Y"},
        {SDL_CONTROLLER_AXIS_TRIGGERRIGHT, InputObjectKind::slider, kStateSlider0, "Right Trigger"},
    };
    for (const auto& a : kAxes) {
      if (SDL_GameControllerHasAxis(controller, a.axis) != SDL_TRUE) continue;
      // Triggers need their own source, since SDL reports them from 0 to 32767 while sticks run
      // from -32768 to 32767.
      bool trigger = a.axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || a.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
      add(a.kind, a.offset, a.name, trigger ? Source::padTrigger : Source::padAxis, a.axis);
      ++axisCount;
    }
    static const struct {
      SDL_GameControllerButton button;
      const char* name;
    } kButtons[] = {
        {SDL_CONTROLLER_BUTTON_A, "A"},
        {SDL_CONTROLLER_BUTTON_B, "B"},
        {SDL_CONTROLLER_BUTTON_X, "X"},
        {SDL_CONTROLLER_BUTTON_Y, "Y"},
        {SDL_CONTROLLER_BUTTON_BACK, "Back"},
        {SDL_CONTROLLER_BUTTON_GUIDE, "Guide"},
        {SDL_CONTROLLER_BUTTON_START, "Start"},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, "Left Stick"},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, "Right Stick"},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, "Left Shoulder"},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, "Right Shoulder"},
        {SDL_CONTROLLER_BUTTON_MISC1, "Misc"},
        {SDL_CONTROLLER_BUTTON_PADDLE1, "Paddle 1"},
        {SDL_CONTROLLER_BUTTON_PADDLE2, "Paddle 2"},
        {SDL_CONTROLLER_BUTTON_PADDLE3, "Paddle 3"},
        {SDL_CONTROLLER_BUTTON_PADDLE4, "Paddle 4"},
        {SDL_CONTROLLER_BUTTON_TOUCHPAD, "Touchpad"},
    };
    for (const auto& b : kButtons) {
      if (SDL_GameControllerHasButton(controller, b.button) != SDL_TRUE) continue;
      // Unlike the axes, buttons are packed without gaps. Start is normally button 6, counted from
      // 0, but becomes button 5 on a controller without a Guide button.
      add(InputObjectKind::button, kStateButton0 + buttonCount, b.name, Source::padButton, b.button);
      ++buttonCount;
    }
    // One of the two directions is enough to add the hat; povValue then reads all four.
    if (SDL_GameControllerHasButton(controller, SDL_CONTROLLER_BUTTON_DPAD_UP) == SDL_TRUE ||
        SDL_GameControllerHasButton(controller, SDL_CONTROLLER_BUTTON_DPAD_LEFT) == SDL_TRUE) {
      add(InputObjectKind::pov, kStatePov0, "D-Pad", Source::padDpad, 0);
      povCount = 1;
    }
  }

  // A plain joystick: its axes in the order X, Y, Z, rotation X, Y, Z and two
  // sliders (or the kinds a virtual joystick names), hats and buttons in
  // order.
  void mapJoystick(SDL_JoystickID id) {
    static const InputObjectKind kOrder[] = {
        InputObjectKind::xAxis,  InputObjectKind::yAxis,  InputObjectKind::zAxis,  InputObjectKind::rxAxis,
        InputObjectKind::ryAxis, InputObjectKind::rzAxis, InputObjectKind::slider, InputObjectKind::slider};
    // Non-null only for a virtual joystick that names its axis kinds. Axes past the end of that
    // list are left out, as are those past the eighth in the standard order.
    const std::vector<InputObjectKind>* kinds = virtualAxisKinds(id);
    bool used[8] = {};
    int sliders = 0;
    int axes = SDL_JoystickNumAxes(joystick);
    for (int i = 0; i < axes; ++i) {
      InputObjectKind kind;
      if (kinds) {
        if (i >= static_cast<int>(kinds->size())) break;
        kind = (*kinds)[i];
      } else {
        if (i >= 8) break;
        kind = kOrder[i];
      }
      int offset = axisOffsetOf(kind);
      bool secondSlider = false;
      if (kind == InputObjectKind::slider) {
        // The state holds two sliders. A third is passed over, but the axes after it are still
        // mapped.
        if (sliders >= 2) continue;
        secondSlider = sliders == 1;
        // The first slider goes to the first slider slot and the second to the one 4 bytes further
        // on. The counter moves on only after secondSlider was taken from it.
        offset = kStateSlider0 + 4 * sliders++;
      }
      // Drops kinds that are not axes and kinds already placed. For the kinds X, X, Y the second X
      // is skipped, and Y is still read from joystick axis 2 because the source index is i and not
      // the number of axes placed.
      if (offset < 0 || used[offset / 4]) continue;
      used[offset / 4] = true;
      add(kind, offset, axisNameOf(kind, secondSlider), Source::joyAxis, i);
      ++axisCount;
    }
    // Hats beyond what the state can hold are neither mapped nor counted.
    int hats = std::min(SDL_JoystickNumHats(joystick), kMaxInputPovs);
    for (int i = 0; i < hats; ++i) {
      std::string name = i == 0 ? "Hat Switch" : "Hat Switch " + std::to_string(i + 1);
      add(InputObjectKind::pov, kStatePov0 + 4 * i, name, Source::joyHat, i);
      ++povCount;
    }
    // A device with more buttons than the state holds reports them all, so
    // that the caller can refuse it; only the first 128 are read.
    int buttons = SDL_JoystickNumButtons(joystick);
    for (int i = 0; i < std::min(buttons, kMaxInputButtons); ++i)
      add(InputObjectKind::button, kStateButton0 + i, "Button " + std::to_string(i + 1), Source::joyButton, i);
    // SDL reports an error as a negative number, which becomes 0 here. Because of the count above
    // the limit, buttonCount may be larger than the number of button objects.
    buttonCount = std::max(buttons, 0);
  }

  const MappedObject* find(int offset) const {
    // At most one object matches, since mapping gives each object its own offset. Null means that
    // the device has nothing at this offset.
    for (const MappedObject& m : objects)
      if (m.object.offset == offset) return &m;
    return nullptr;
  }

  // Accepts null, so the result of find can be passed straight in.
  static bool isAxis(const MappedObject* m) {
    return m && m->object.kind != InputObjectKind::pov && m->object.kind != InputObjectKind::button;
  }

  int32_t axisValue(const MappedObject& m) const {
    int32_t v = 0;
    switch (m.source) {
      // Moves SDL's -32768..32767 to 0..65535. A centred stick reads 32768.
      case Source::joyAxis: v = SDL_JoystickGetAxis(joystick, m.index) + 32768; break;
      case Source::padAxis:
        v = SDL_GameControllerGetAxis(controller, static_cast<SDL_GameControllerAxis>(m.index)) + 32768;
        break;
      case Source::padTrigger: {
        int32_t t = SDL_GameControllerGetAxis(controller, static_cast<SDL_GameControllerAxis>(m.index));
        // Stretches 0..32767 to 0..65535 and turns it round: released gives 65535, fully pressed
        // 0, and 16384 gives 65535 - 32768 = 32767.
        v = 65535 - static_cast<int32_t>(int64_t(std::clamp(t, 0, 32767)) * 65535 / 32767);
        break;
      }
      default: break;
    }
    int zone = deadZone[m.object.offset / 4];
    // Doubling v compares it with the true middle, 32767.5, without fractions. With zone 1000 the
    // limit is 6553: v = 36000 is 6465 away and becomes 32767, while v = 36100 is 6665 away and
    // stays. Values outside the zone are not stretched, so the axis jumps at its edge. With 10000,
    // just the two end values get through.
    if (zone > 0 && std::abs(2 * v - 65535) < static_cast<int64_t>(zone) * 65535 / 10000) v = 32767;
    return v;
  }

  uint32_t povValue(const MappedObject& m) const {
    if (m.source == Source::joyHat) return povFromHat(SDL_JoystickGetHat(joystick, m.index));
    auto down = [this](SDL_GameControllerButton b) {
      return SDL_GameControllerGetButton(controller, b) == 1;
    };
    Uint8 hat = SDL_HAT_CENTERED;
    // Opposite directions held together cancel out, so left, right and up together read as plain
    // up.
    if (down(SDL_CONTROLLER_BUTTON_DPAD_UP) != down(SDL_CONTROLLER_BUTTON_DPAD_DOWN))
      hat |= down(SDL_CONTROLLER_BUTTON_DPAD_UP) ? SDL_HAT_UP : SDL_HAT_DOWN;
    if (down(SDL_CONTROLLER_BUTTON_DPAD_LEFT) != down(SDL_CONTROLLER_BUTTON_DPAD_RIGHT))
      hat |= down(SDL_CONTROLLER_BUTTON_DPAD_LEFT) ? SDL_HAT_LEFT : SDL_HAT_RIGHT;
    return povFromHat(hat);
  }

  void read() {
    // Starts from a fresh state, so places without a mapped object keep the defaults of
    // JoystickState rather than values from an earlier poll.
    JoystickState s;
    for (const MappedObject& m : objects) {
      int offset = m.object.offset;
      if (m.object.kind == InputObjectKind::pov) {
        s.pov[(offset - kStatePov0) / 4] = povValue(m);
      } else if (m.object.kind == InputObjectKind::button) {
        bool down = m.source == Source::joyButton
                        ? SDL_JoystickGetButton(joystick, m.index) != 0
                        : SDL_GameControllerGetButton(controller, static_cast<SDL_GameControllerButton>(m.index)) != 0;
        // A pressed button sets the high bit of its byte; 0 means released.
        s.button[offset - kStateButton0] = down ? 0x80 : 0;
      } else {
        s.axis[offset / 4] = axisValue(m);
      }
    }
    // The saved state is replaced in one go, after every object was read.
    last = s;
  }
};

namespace {

// Every opened device, so that enumeration can reconnect a controller that
// was unplugged and plugged back in.
std::vector<InputDevice::Impl*>& openDevices() {
  static auto* list = new std::vector<InputDevice::Impl*>();
  return *list;
}

void reconnect(const std::vector<Attached>& list) {
  // Devices still attached are left alone. The indices in the list are used for opening, so the
  // list must be fresh, as it is in enumerate.
  for (InputDevice::Impl* d : openDevices()) {
    if (d->attached()) continue;
    const Attached* a = findAttached(list, d->instance);
    if (a) d->openAt(*a);
    else d->closeHandles();
  }
}

}  // namespace

InputDevice::InputDevice(std::unique_ptr<Impl> impl) : mImpl(std::move(impl)) {
  // The list holds plain pointers and does not own them; the destructor has to take this one out
  // again.
  openDevices().push_back(mImpl.get());
}

InputDevice::~InputDevice() {
  // This runs before mImpl is destroyed, so reconnect cannot meet a pointer to a deleted device.
  openDevices().erase(std::remove(openDevices().begin(), openDevices().end(), mImpl.get()), openDevices().end());
}

bool InputDevice::info(InputDeviceInfo& out) {
  out.instance = mImpl->instance;
  out.type = kInputDeviceJoystick;
  // Name and counts come from the last successful opening and are still given while the device is
  // unplugged. Only the force feedback answer needs a live handle.
  out.productName = mImpl->productName;
  out.axisCount = mImpl->axisCount;
  out.buttonCount = mImpl->buttonCount;
  out.povCount = mImpl->povCount;
  out.forceFeedback = mImpl->attached() && SDL_JoystickIsHaptic(mImpl->joystick) == SDL_TRUE;
  return true;
}

bool InputDevice::objects(std::vector<InputObject>& out) {
  out.clear();
  // The list is already empty when the injected fault strikes, so a failed call leaves no old
  // objects with the caller.
  if (takeInputFault(InputFault::objects)) return false;
  for (const Impl::MappedObject& m : mImpl->objects) out.push_back(m.object);
  return true;
}

bool InputDevice::setDeadZone(int offset, int value) {
  const Impl::MappedObject* m = mImpl->find(offset);
  // Only mapped axes pass, which also keeps offset / 4 inside the dead zone table. The range is 0
  // to 10000, where 0 turns the zone off.
  if (!Impl::isAxis(m) || value < 0 || value > 10000) return false;
  mImpl->deadZone[offset / 4] = value;
  return true;
}

bool InputDevice::range(int offset, int32_t& min, int32_t& max) {
  if (!Impl::isAxis(mImpl->find(offset))) return false;
  // axisValue brings every source to this same range, so it does not depend on the device.
  min = 0;
  max = 65535;
  return true;
}

bool InputDevice::objectName(int offset, std::string& out) {
  const Impl::MappedObject* m = mImpl->find(offset);
  if (!m) return false;
  out = m->object.name;
  return true;
}

bool InputDevice::acquire() {
  // The fault is tested first, so it is used up even when the device is detached.
  if (takeInputFault(InputFault::acquire) || !mImpl->attached()) return false;
  mImpl->acquired = true;
  return true;
}

void InputDevice::unacquire() { mImpl->acquired = false; }

bool InputDevice::poll() {
  if (takeInputFault(InputFault::poll) || !mImpl->attached()) return false;
  // The update may be what notices that the device was unplugged, hence the second attachment test
  // before reading. A failed poll leaves the last state as it was.
  SDL_JoystickUpdate();
  if (!mImpl->attached()) return false;
  mImpl->read();
  return true;
}

bool InputDevice::state(JoystickState& out) {
  if (takeInputFault(InputFault::state) || !mImpl->acquired || !mImpl->attached()) return false;
  // Hands out what the last successful poll stored and reads nothing from the device. Without a
  // new poll, the same values come back.
  out = mImpl->last;
  return true;
}

// ---------------------------------------------------------------- force devices

ForceDevice::~ForceDevice() = default;

namespace {

int16_t scaleSigned(int32_t value) {  // 1/10000 to SDL's signed range
  // Values outside the range are clamped first. 10000 gives 32767, -10000 gives -32767 and 5000
  // gives 16383, as the division drops the fraction.
  int64_t v = static_cast<int64_t>(std::clamp(value, -10000, 10000)) * 32767 / 10000;
  return static_cast<int16_t>(v);
}

uint16_t scaleUnsigned(int64_t value) {  // 1/10000 to SDL's unsigned range
  // Negative values become 0, and 5000 gives 32767 of 65535.
  return static_cast<uint16_t>(std::clamp<int64_t>(value, 0, 10000) * 65535 / 10000);
}

uint32_t lengthOf(uint32_t microseconds) {
  // SDL counts in milliseconds: 1500000 becomes 1500, and a rest below one millisecond is dropped.
  // The infinite value is translated on its own, as dividing it would give a long but finite
  // length.
  return microseconds == kEffectInfinite ? SDL_HAPTIC_INFINITY : microseconds / 1000;
}

// The SDL effect of a parameter set; false when SDL has no such effect.
bool toSdlEffect(const EffectParameters& p, SDL_HapticEffect& e) {
  // Cleared first, so that fields not set below, such as delay and envelope, are zero instead of
  // whatever was in memory.
  std::memset(&e, 0, sizeof e);
  switch (p.kind) {
    case EffectKind::constantForce:
      e.constant.type = SDL_HAPTIC_CONSTANT;
      e.constant.direction.type = SDL_HAPTIC_CARTESIAN;
      e.constant.direction.dir[0] = p.direction[0];
      e.constant.direction.dir[1] = p.direction[1];
      e.constant.length = lengthOf(p.duration);
      e.constant.level = scaleSigned(p.magnitude);
      return true;
    case EffectKind::square:  // SDL has no square wave; the sine is the nearest
    case EffectKind::sine:
    case EffectKind::triangle:
    case EffectKind::sawtoothUp:
    case EffectKind::sawtoothDown:
      e.periodic.type = p.kind == EffectKind::triangle       ? SDL_HAPTIC_TRIANGLE
                        : p.kind == EffectKind::sawtoothUp   ? SDL_HAPTIC_SAWTOOTHUP
                        : p.kind == EffectKind::sawtoothDown ? SDL_HAPTIC_SAWTOOTHDOWN
                                                             : SDL_HAPTIC_SINE;
      e.periodic.direction.type = SDL_HAPTIC_CARTESIAN;
      e.periodic.direction.dir[0] = p.direction[0];
      e.periodic.direction.dir[1] = p.direction[1];
      e.periodic.length = lengthOf(p.duration);
      // Microseconds to milliseconds, held to what the 16-bit field can take: 40000 gives 40, and
      // 70 seconds gives 65535 instead of wrapping round.
      e.periodic.period = static_cast<Uint16>(std::min<uint32_t>(p.period / 1000, 65535));
      e.periodic.magnitude = scaleSigned(static_cast<int32_t>(std::min<uint32_t>(p.periodicMagnitude, 10000)));
      e.periodic.offset = scaleSigned(p.periodicOffset);
      // SDL takes the phase in hundredths of a degree, so 36000 is a full turn and counts as 0.
      e.periodic.phase = static_cast<Uint16>(p.phase % 36000);
      return true;
    case EffectKind::spring:
    case EffectKind::damper:
    case EffectKind::friction: {
      e.condition.type = p.kind == EffectKind::spring   ? SDL_HAPTIC_SPRING
                         : p.kind == EffectKind::damper ? SDL_HAPTIC_DAMPER
                                                        : SDL_HAPTIC_FRICTION;
      e.condition.direction.type = SDL_HAPTIC_CARTESIAN;
      e.condition.length = lengthOf(p.duration);
      for (int i = 0; i < p.conditionCount && i < 2; ++i) {
        // SDL's condition slots go by axis, not by the order of the parameters. A single condition
        // on Y has i = 0 but goes to slot 1, and with Y listed before X the two change places. A
        // condition without a named axis keeps slot i.
        int axis = p.axisCount > i && p.axisOffset[i] == kStateAxisY ? 1 : i;
        if (p.axisCount > i && p.axisOffset[i] == kStateAxisX) axis = 0;
        const EffectCondition& c = p.condition[i];
        e.condition.right_sat[axis] = scaleUnsigned(c.positiveSaturation);
        e.condition.left_sat[axis] = scaleUnsigned(c.negativeSaturation);
        e.condition.right_coeff[axis] = scaleSigned(c.positiveCoefficient);
        e.condition.left_coeff[axis] = scaleSigned(c.negativeCoefficient);
        e.condition.deadband[axis] = scaleUnsigned(c.deadBand);
        e.condition.center[axis] = scaleSigned(c.offset);
      }
      return true;
    }
  }
  return false;
}

class SdlForceDevice : public ForceDevice {
 public:
  // Takes over both handles, along with one reference to the joystick service and one to the
  // haptic service, which openForceDevice takes just before.
  SdlForceDevice(SDL_Joystick* joystick, SDL_Haptic* haptic)
      : mJoystick(joystick), mHaptic(haptic), mSupported(SDL_HapticQuery(haptic)) {}
  ~SdlForceDevice() override {
    // The order matters: the effects need the open haptic device, that device was opened from the
    // joystick, and both handles need their services running.
    resetEffects();
    SDL_HapticClose(mHaptic);
    SDL_JoystickClose(mJoystick);
    SDL_QuitSubSystem(SDL_INIT_HAPTIC);
    stopJoystickService();
  }

  bool acquire() override {
    if (SDL_JoystickGetAttached(mJoystick) != SDL_TRUE) return false;
    // Gain and autocentre are set only where the device supports them. Full gain and no centring
    // leave the effects as the only source of force.
    if (mSupported & SDL_HAPTIC_GAIN) SDL_HapticSetGain(mHaptic, 100);
    if (mSupported & SDL_HAPTIC_AUTOCENTER) SDL_HapticSetAutocenter(mHaptic, 0);
    return true;
  }
  void unacquire() override { SDL_HapticStopAll(mHaptic); }
  bool resetEffects() override {
    SDL_HapticStopAll(mHaptic);
    // All handles given out earlier are void after this; the caller has to create its effects
    // again.
    for (int id : mEffects) SDL_HapticDestroyEffect(mHaptic, id);
    mEffects.clear();
    return true;
  }
  int createEffect(const EffectParameters& parameters) override {
    SDL_HapticEffect e;
    // SDL uses the same bits for effect types and for the features of a device, so the type can be
    // tested directly against mSupported.
    if (!toSdlEffect(parameters, e) || !(mSupported & e.type)) return 0;
    int id = SDL_HapticNewEffect(mHaptic, &e);
    if (id < 0) return 0;
    mEffects.push_back(id);
    // SDL's ids start at 0, but 0 means failure here, so callers get the id plus one. The other
    // methods subtract it again.
    return id + 1;
  }
  bool startEffect(int effect, int iterations) override {
    // An iteration count of -1 turns into SDL_HAPTIC_INFINITY through the cast, so the effect
    // repeats until it is stopped.
    return known(effect) && SDL_HapticRunEffect(mHaptic, effect - 1, static_cast<Uint32>(iterations)) == 0;
  }
  bool stopEffect(int effect) override { return known(effect) && SDL_HapticStopEffect(mHaptic, effect - 1) == 0; }
  bool setEffectParameters(int effect, const EffectParameters& parameters, uint32_t) override {
    SDL_HapticEffect e;
    // The mask of changed parts is not used, as SDL takes the whole effect each time; the
    // parameters must therefore be complete. SDL refuses to change the type of an existing effect,
    // so the kind must stay the same.
    return known(effect) && toSdlEffect(parameters, e) && SDL_HapticUpdateEffect(mHaptic, effect - 1, &e) == 0;
  }
  int effectStatus(int effect) override {
    // 1 means playing, 0 stopped, and -1 that the state cannot be told, which is also the answer
    // for a device that does not report status.
    if (!known(effect) || !(mSupported & SDL_HAPTIC_STATUS)) return -1;
    int status = SDL_HapticGetEffectStatus(mHaptic, effect - 1);
    return status < 0 ? -1 : status;
  }
  void releaseEffect(int effect) override {
    if (!known(effect)) return;
    SDL_HapticDestroyEffect(mHaptic, effect - 1);
    mEffects.erase(std::find(mEffects.begin(), mEffects.end(), effect - 1));
  }

 private:
  // Guards every use of a handle. The failure value 0 becomes -1, which is not in the list, as
  // SDL's ids are not negative.
  bool known(int effect) const { return std::find(mEffects.begin(), mEffects.end(), effect - 1) != mEffects.end(); }

  SDL_Joystick* mJoystick;
  SDL_Haptic* mHaptic;
  unsigned mSupported;
  std::vector<int> mEffects;  // SDL effect ids
};

// ---------------------------------------------------------------- the recording force device

constexpr InputInstance kRecordingInstance = {0x52434644u, 0x4643, 0x5246, {'R', 'e', 'c', 'o', 'r', 'd', 'e', 'r'}};

// Shared by all recording devices and kept outside them, so a test can read the calls after the
// device is gone.
struct Recording {
  bool on = false;
  std::vector<ForceCall> calls;
  std::map<int, bool> effects;  // id -> playing
  // Counts on for the whole run, even after a reset, so an old id does not come to mean a new
  // effect.
  int nextEffect = 1;
  ForceFault fault = ForceFault::none;
};
Recording& recording() {
  static auto* r = new Recording();
  return *r;
}

bool takeForceFault(ForceFault step) {
  if (recording().fault != step) return false;
  recording().fault = ForceFault::none;
  return true;
}

class RecordingForceDevice : public ForceDevice {
 public:
  ~RecordingForceDevice() override { recording().effects.clear(); }

  bool acquire() override {
    // The attempt is recorded even when the injected fault makes it fail. A faulted create or
    // start, by contrast, leaves no record.
    log(ForceCall::acquire, 0);
    return !takeForceFault(ForceFault::acquire);
  }
  void unacquire() override { log(ForceCall::unacquire, 0); }
  bool resetEffects() override {
    log(ForceCall::reset, 0);
    recording().effects.clear();
    return true;
  }
  int createEffect(const EffectParameters& parameters) override {
    if (takeForceFault(ForceFault::create)) return 0;
    int id = recording().nextEffect++;
    recording().effects[id] = false;
    ForceCall call;
    call.kind = ForceCall::create;
    call.effect = id;
    call.parameters = parameters;
    recording().calls.push_back(call);
    return id;
  }
  bool startEffect(int effect, int iterations) override {
    // The effect is looked up first, so a start on an unknown effect does not use up the fault.
    if (!recording().effects.count(effect) || takeForceFault(ForceFault::start)) return false;
    ForceCall call;
    call.kind = ForceCall::start;
    call.effect = effect;
    call.iterations = iterations;
    recording().calls.push_back(call);
    // Only a flag; no time is simulated. The effect counts as playing, whatever its duration or
    // iterations, until it is stopped or setRecordedEffectPlaying changes it.
    recording().effects[effect] = true;
    return true;
  }
  bool stopEffect(int effect) override {
    if (!recording().effects.count(effect)) return false;
    log(ForceCall::stop, effect);
    recording().effects[effect] = false;
    return true;
  }
  bool setEffectParameters(int effect, const EffectParameters& parameters, uint32_t what) override {
    if (!recording().effects.count(effect)) return false;
    ForceCall call;
    call.kind = ForceCall::update;
    call.effect = effect;
    call.parameters = parameters;
    call.what = what;
    recording().calls.push_back(call);
    return true;
  }
  int effectStatus(int effect) override {
    auto it = recording().effects.find(effect);
    if (it == recording().effects.end()) return -1;
    log(ForceCall::status, effect);
    return it->second ? 1 : 0;
  }
  void releaseEffect(int effect) override {
    // Releasing an unknown effect, or the same one twice, does nothing and is not recorded.
    if (!recording().effects.erase(effect)) return;
    log(ForceCall::release, effect);
  }

 private:
  static void log(ForceCall::Kind kind, int effect) {
    ForceCall call;
    call.kind = kind;
    call.effect = effect;
    recording().calls.push_back(call);
  }
};

}  // namespace

// ---------------------------------------------------------------- InputSystem

std::unique_ptr<InputSystem> InputSystem::create() {
  if (!startJoystickService()) return nullptr;
  std::unique_ptr<InputSystem> system(new InputSystem());
  // Missing haptic support does not stop creation. Joysticks still work, and the flag makes
  // openForceDevice refuse real devices and tells the destructor whether there is a reference to
  // give back.
  system->mHaptic = SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0;
  return system;
}

InputSystem::~InputSystem() {
  if (mHaptic) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
  stopJoystickService();
}

bool InputSystem::enumerate(std::vector<InputDeviceInfo>& out, bool forceOnly) {
  out.clear();
  std::vector<Attached> list = listAttached();
  // This is where unplugged devices come back, so the caller has to enumerate again after a loss.
  // It comes before the recording branch and so happens in that mode too.
  reconnect(list);
  if (forceOnly && recording().on) {
    InputDeviceInfo info;
    info.instance = kRecordingInstance;
    info.productName = "Recording Force Device";
    info.forceFeedback = true;
    out.push_back(info);
    return true;
  }
  for (const Attached& a : list) {
    // SDL counts openings of the same joystick, so opening and closing it here does not disturb an
    // InputDevice that has it open.
    SDL_Joystick* joystick = SDL_JoystickOpen(a.index);
    if (!joystick) continue;
    InputDeviceInfo info;
    info.instance = a.instance;
    info.productName = a.name;
    // These are SDL's raw counts, which may differ from those of InputDevice::info after mapping.
    // A plain joystick with 10 axes shows 10 here and 8 once opened.
    info.axisCount = SDL_JoystickNumAxes(joystick);
    info.buttonCount = SDL_JoystickNumButtons(joystick);
    info.povCount = SDL_JoystickNumHats(joystick);
    info.forceFeedback = mHaptic && SDL_JoystickIsHaptic(joystick) == SDL_TRUE;
    SDL_JoystickClose(joystick);
    if (!forceOnly || info.forceFeedback) out.push_back(info);
  }
  return true;
}

std::unique_ptr<InputDevice> InputSystem::openDevice(const InputInstance& instance) {
  if (takeInputFault(InputFault::openDevice)) return nullptr;
  std::vector<Attached> list = listAttached();
  const Attached* a = findAttached(list, instance);
  if (!a) return nullptr;
  auto impl = std::make_unique<InputDevice::Impl>();
  impl->instance = instance;
  if (!startJoystickService()) return nullptr;
  // Set only after the service was started. If openAt then fails, destroying impl closes the
  // handles and gives the reference back.
  impl->serviceHeld = true;
  if (!impl->openAt(*a)) return nullptr;
  return std::unique_ptr<InputDevice>(new InputDevice(std::move(impl)));
}

std::unique_ptr<ForceDevice> InputSystem::openForceDevice(const InputInstance& instance) {
  if (recording().on) {
    // While recording is on, only the recording device can be opened and real hardware is not
    // touched.
    if (!(instance == kRecordingInstance)) return nullptr;
    return std::make_unique<RecordingForceDevice>();
  }
  if (!mHaptic) return nullptr;
  std::vector<Attached> list = listAttached();
  const Attached* a = findAttached(list, instance);
  if (!a) return nullptr;
  // This handle stays open for the life of the force device, separate from any InputDevice on the
  // same joystick.
  SDL_Joystick* joystick = SDL_JoystickOpen(a->index);
  if (!joystick) return nullptr;
  SDL_Haptic* haptic = SDL_HapticOpenFromJoystick(joystick);
  if (!haptic) {
    SDL_JoystickClose(joystick);
    return nullptr;
  }
  // The device holds its own references to both services.
  startJoystickService();
  // With these references the force device can outlive the InputSystem that opened it; its
  // destructor gives both back.
  SDL_InitSubSystem(SDL_INIT_HAPTIC);
  return std::make_unique<SdlForceDevice>(joystick, haptic);
}

// ---------------------------------------------------------------- test support

int attachVirtualJoystick(const VirtualJoystick& description) {
  if (!startJoystickService()) return -1;
  SDL_VirtualJoystickDesc desc;
  SDL_zero(desc);
  desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  if (description.gameController) {
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = 15;  // up to the direction pad
    desc.nhats = 1;
  } else {
    desc.type = description.wheel ? SDL_JOYSTICK_TYPE_WHEEL : SDL_JOYSTICK_TYPE_ARCADE_STICK;
    // The limits go beyond what the mapping takes, so a test can attach a joystick with too many
    // axes or buttons for the state.
    desc.naxes = static_cast<Uint16>(std::clamp(description.axes, 0, 16));
    desc.nbuttons = static_cast<Uint16>(std::clamp(description.buttons, 0, 200));
    desc.nhats = static_cast<Uint16>(std::clamp(description.hats, 0, 8));
  }
  desc.vendor_id = description.vendor;
  desc.product_id = description.product;
  desc.name = description.name.c_str();
  int index = SDL_JoystickAttachVirtualEx(&desc);
  if (index < 0) {
    // Each failure path gives back the reference taken at the top. On success it is kept until
    // detachVirtualJoystick.
    stopJoystickService();
    return -1;
  }
  VirtualRecord record;
  record.instanceId = SDL_JoystickGetDeviceInstanceID(index);
  record.handle = SDL_JoystickOpen(index);
  record.axisKinds = description.axisKinds;
  if (!record.handle) {
    SDL_JoystickDetachVirtual(index);
    stopJoystickService();
    return -1;
  }
  int id = gNextVirtualId++;
  virtuals()[id] = record;
  return id;
}

bool detachVirtualJoystick(int id) {
  auto it = virtuals().find(id);
  if (it == virtuals().end()) return false;
  SDL_JoystickClose(it->second.handle);
  // The index is looked up now, as it may have changed since the joystick was attached.
  int index = deviceIndexOf(it->second.instanceId);
  bool done = index >= 0 && SDL_JoystickDetachVirtual(index) == 0;
  // The record goes even when SDL could not detach the device, so the id is spent either way and
  // the service reference is given back just once.
  virtuals().erase(it);
  stopJoystickService();
  return done;
}

bool setVirtualAxis(int id, int axis, int16_t value) {
  auto it = virtuals().find(id);
  // SDL applies the value at its next joystick update, so a device sees it after its next poll.
  return it != virtuals().end() && SDL_JoystickSetVirtualAxis(it->second.handle, axis, value) == 0;
}

bool setVirtualButton(int id, int button, bool down) {
  auto it = virtuals().find(id);
  return it != virtuals().end() && SDL_JoystickSetVirtualButton(it->second.handle, button, down ? 1 : 0) == 0;
}

bool setVirtualHat(int id, int hat, int degrees) {
  static const Uint8 kHats[8] = {SDL_HAT_UP,   SDL_HAT_RIGHTUP,  SDL_HAT_RIGHT, SDL_HAT_RIGHTDOWN,
                                 SDL_HAT_DOWN, SDL_HAT_LEFTDOWN, SDL_HAT_LEFT,  SDL_HAT_LEFTUP};
  auto it = virtuals().find(id);
  if (it == virtuals().end()) return false;
  Uint8 value = SDL_HAT_CENTERED;
  if (degrees >= 0) {
    // Only multiples of 45 below 360 have an entry: 225 gives index 5, left and down. 360 is
    // refused, as it would be index 8, one past the end. Any negative number centres the hat.
    if (degrees % 45 != 0 || degrees >= 360) return false;
    value = kHats[degrees / 45];
  }
  return SDL_JoystickSetVirtualHat(it->second.handle, hat, value) == 0;
}

// Replaces a fault still pending; InputFault::none cancels it.
void injectInputFault(InputFault fault) { gInputFault = fault; }

void useRecordingForceDevice(bool on) {
  recording().on = on;
  if (!on) {
    // Turning recording off forgets the effects and a pending fault but keeps the recorded calls,
    // which clearRecordedForceCalls removes.
    recording().effects.clear();
    recording().fault = ForceFault::none;
  }
}

// A reference to the live list: later calls on the device add to it, and clearing empties it.
const std::vector<ForceCall>& recordedForceCalls() { return recording().calls; }

void clearRecordedForceCalls() { recording().calls.clear(); }

void setRecordedEffectPlaying(int effect, bool playing) {
  auto it = recording().effects.find(effect);
  // Lets a test end an effect as if it had run out. Unknown ids are ignored and no call is
  // recorded.
  if (it != recording().effects.end()) it->second = playing;
}

void injectForceFault(ForceFault fault) { recording().fault = fault; }

}  // namespace plat
