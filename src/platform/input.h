// The input part of the platform layer: game controllers shaped the way the
// controller modules expect DirectInput devices to be, over SDL joysticks
// and game controllers, and force feedback over SDL haptic.
//
// A device is found by enumeration, opened by its instance identity, and read
// as one joystick state whose fields sit at fixed offsets: eight axes from
// offset 0 (X, Y, Z, rotation X, Y, Z, two sliders, four bytes each), four
// point-of-view values from offset 32 and 128 button bytes from offset 48.
// Axes read 0..65535; a point of view reads hundredths of a degree clockwise
// from up, or 0xFFFFFFFF when centred. Devices plugged in while the program
// runs appear at the next enumeration.
//
// For tests the part also makes virtual joysticks and a recording force
// device, which logs every effect call instead of driving a motor.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat {

// ---------------------------------------------------------------- devices

// Identity of one attached controller, stable between runs while the same
// controllers stay attached: 16 bytes laid out like a GUID.
struct InputInstance {
  uint32_t data1 = 0;
  uint16_t data2 = 0;
  uint16_t data3 = 0;
  uint8_t data4[8] = {};
  bool operator==(const InputInstance&) const = default;
};

constexpr int kInputDeviceJoystick = 4;  // the device type of every controller here
constexpr int kMaxInputButtons = 128;
constexpr int kMaxInputPovs = 4;

struct InputDeviceInfo {
  InputInstance instance;
  int type = kInputDeviceJoystick;
  std::string productName;  // printable, at most 259 characters
  int axisCount = 0;
  int buttonCount = 0;
  int povCount = 0;
  bool forceFeedback = false;
};

// The kinds of object a device has, and the offset of each in the state.
enum class InputObjectKind { xAxis, yAxis, zAxis, rxAxis, ryAxis, rzAxis, slider, pov, button };
constexpr int kStateAxisX = 0;
constexpr int kStateAxisY = 4;
constexpr int kStateAxisZ = 8;
constexpr int kStateAxisRx = 12;
constexpr int kStateAxisRy = 16;
constexpr int kStateAxisRz = 20;
constexpr int kStateSlider0 = 24;
constexpr int kStateSlider1 = 28;
constexpr int kStatePov0 = 32;
constexpr int kStateButton0 = 48;
constexpr uint32_t kPovCentred = 0xFFFFFFFFu;

struct InputObject {
  InputObjectKind kind = InputObjectKind::button;
  int offset = 0;    // in the joystick state
  std::string name;  // the device's own name for it
};

// One reading of a device.
struct JoystickState {
  int32_t axis[8] = {};                  // offsets 0..28
  uint32_t pov[kMaxInputPovs] = {kPovCentred, kPovCentred, kPovCentred, kPovCentred};  // offset 32
  uint8_t button[kMaxInputButtons] = {};  // offset 48; non-zero while pressed
};

// One opened controller. Every call fails harmlessly once the controller is
// unplugged; it works again when it is plugged back in and enumerated.
class InputDevice {
 public:
  ~InputDevice();
  InputDevice(const InputDevice&) = delete;
  InputDevice& operator=(const InputDevice&) = delete;

  bool info(InputDeviceInfo& out);                 // type, name, counts
  bool objects(std::vector<InputObject>& out);     // every object, axes first
  bool setDeadZone(int offset, int value);          // 0..10000 of the half range; false: no such axis
  bool range(int offset, int32_t& min, int32_t& max);  // false: no such axis
  bool objectName(int offset, std::string& out);   // false: no such object
  bool acquire();                                  // true also when already acquired
  void unacquire();
  bool poll();                                     // reads the hardware; false when unplugged
  bool state(JoystickState& out);                  // the last poll; false when not acquired

  struct Impl;

 private:
  explicit InputDevice(std::unique_ptr<Impl> impl);
  friend class InputSystem;
  std::unique_ptr<Impl> mImpl;
};

// ---------------------------------------------------------------- force feedback

enum class EffectKind { constantForce, square, sine, triangle, sawtoothUp, sawtoothDown, spring, damper, friction };

constexpr uint32_t kEffectInfinite = 0xFFFFFFFFu;
// What a parameter change touches.
constexpr uint32_t kEffectParamDirection = 0x40;
constexpr uint32_t kEffectParamTypeSpecific = 0x100;

// One axis of a spring, damper or friction; values in 1/10000.
struct EffectCondition {
  int32_t offset = 0;
  int32_t positiveCoefficient = 0;
  int32_t negativeCoefficient = 0;
  uint32_t positiveSaturation = 0;
  uint32_t negativeSaturation = 0;
  int32_t deadBand = 0;
  bool operator==(const EffectCondition&) const = default;
};

// An effect; magnitudes, gains and directions in 1/10000, times in
// microseconds.
struct EffectParameters {
  EffectKind kind = EffectKind::constantForce;
  uint32_t duration = kEffectInfinite;
  uint32_t samplePeriod = 0;
  uint32_t gain = 10000;
  int triggerButton = -1;  // none
  uint32_t triggerRepeatInterval = 0;
  int axisCount = 0;
  int axisOffset[2] = {};  // state offsets of the axes it acts on
  int32_t direction[2] = {};  // Cartesian
  int32_t magnitude = 0;      // constant force
  uint32_t periodicMagnitude = 0;
  int32_t periodicOffset = 0;
  uint32_t phase = 0;   // hundredths of a degree
  uint32_t period = 0;  // microseconds
  int conditionCount = 0;
  EffectCondition condition[2];
  bool operator==(const EffectParameters&) const = default;
};

// A force-feedback controller. Effects are numbered from 1; 0 is none.
class ForceDevice {
 public:
  virtual ~ForceDevice();
  virtual bool acquire() = 0;
  virtual void unacquire() = 0;
  virtual bool resetEffects() = 0;  // stops and forgets every effect
  virtual int createEffect(const EffectParameters& parameters) = 0;
  virtual bool startEffect(int effect, int iterations) = 0;
  virtual bool stopEffect(int effect) = 0;
  virtual bool setEffectParameters(int effect, const EffectParameters& parameters, uint32_t what) = 0;
  virtual int effectStatus(int effect) = 0;  // 1 playing, 0 not, -1 unknown
  virtual void releaseEffect(int effect) = 0;
};

// ---------------------------------------------------------------- the input system

// The controller service; each object holds the joystick and haptic services
// open while it lives.
class InputSystem {
 public:
  // Null when the joystick service cannot be started.
  static std::unique_ptr<InputSystem> create();
  ~InputSystem();
  InputSystem(const InputSystem&) = delete;
  InputSystem& operator=(const InputSystem&) = delete;

  // Attached controllers (with forceOnly, those with force feedback).
  bool enumerate(std::vector<InputDeviceInfo>& out, bool forceOnly = false);
  // Null when no attached controller has that identity.
  std::unique_ptr<InputDevice> openDevice(const InputInstance& instance);
  std::unique_ptr<ForceDevice> openForceDevice(const InputInstance& instance);

 private:
  InputSystem() = default;
  bool mHaptic = false;
};

// ---------------------------------------------------------------- test support

// A virtual joystick. With gameController set it is a standard game
// controller (six axes, 15 buttons, one hat); otherwise it has the given
// counts, and axisKinds may name the kind of each axis (default: X, Y, Z,
// rotation X, Y, Z, slider, slider in order).
struct VirtualJoystick {
  std::string name = "Virtual Joystick";
  bool gameController = false;
  bool wheel = false;
  int axes = 2;
  int buttons = 4;
  int hats = 0;
  uint16_t vendor = 0;
  uint16_t product = 0;
  std::vector<InputObjectKind> axisKinds;
};
int attachVirtualJoystick(const VirtualJoystick& description);  // an id, -1 on failure
bool detachVirtualJoystick(int id);
bool setVirtualAxis(int id, int axis, int16_t value);  // SDL range -32768..32767
bool setVirtualButton(int id, int button, bool down);
bool setVirtualHat(int id, int hat, int degrees);      // -1 centred, else a multiple of 45

// Makes the next call of one step fail once.
enum class InputFault { none, openDevice, objects, acquire, poll, state };
void injectInputFault(InputFault fault);

// The recording force device: while on, the only force-feedback controller
// found is one recording device, whose calls are logged here.
struct ForceCall {
  enum Kind { acquire, unacquire, reset, create, start, stop, update, status, release } kind = reset;
  int effect = 0;
  EffectParameters parameters;  // create and update
  uint32_t what = 0;            // update
  int iterations = 0;           // start
};
void useRecordingForceDevice(bool on);
const std::vector<ForceCall>& recordedForceCalls();
void clearRecordedForceCalls();
// Effects play from their start until stopped or marked finished here.
void setRecordedEffectPlaying(int effect, bool playing);
// Makes the recording device refuse the next acquire / create / start.
enum class ForceFault { none, acquire, create, start };
void injectForceFault(ForceFault fault);

}  // namespace plat
