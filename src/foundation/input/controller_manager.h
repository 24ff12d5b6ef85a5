// The controller manager: the one object that holds every input interface,
// binds controller elements to the game's fixed controls (four axis roles,
// one hat, 32 button functions) and, once a frame, copies the bound values
// into the shared control values from which the control records are built
// (control_records.h). Also the Control-section settings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/input/controller_settings.h"
#include "foundation/input/joystick.h"

class CIniFile;

constexpr int kButtonFunctionCount = 32;
// A button's function is the index of a key binding of the race: 0..45.
constexpr int kButtonFunctionLimit = 46;
// The dead zone setting is a fraction of full travel in 1/65536.
constexpr int kNullZoneLimit = 65536;

// Control settings (section "Control").
extern int controllerType;        // 0 none, 1 joystick or analogue gamepad, 2 digital gamepad, 3 wheel, 4 keyboard
extern int nullZone;              // joystick dead zone setting
extern int useThrottleFlag;       // a separate throttle axis is used
extern int useRSShifter;          // sequential shifter
extern int swapBrakeAndThrottle;  // kept and written back
extern float steeringResponse;    // steering sensitivity, 0..2
extern int buttonFunction[kButtonFunctionCount];     // key-binding function of each button
extern int defButtonFunction[kButtonFunctionCount];  // their defaults

namespace Joystick {

// Axis roles, in the order of their slots: X (steering), Y (accelerate and
// brake), throttle (a separate brake), rudder.
constexpr int kRoleX = 1;
constexpr int kRoleY = 2;
constexpr int kRoleThrottle = 4;
constexpr int kRoleRudder = 8;
constexpr int kAxisRoleCount = 4;

// Hat direction codes of the shared control values.
constexpr int kHatNone = 0;
constexpr int kHatUp = 1;
constexpr int kHatDown = 2;
constexpr int kHatLeft = 3;
constexpr int kHatRight = 4;

// The bindings and the shared control values.
struct SBindings {
  SAxis* axisRole[kAxisRoleCount] = {};               // role keys 1, 2, 4, 8
  SHat* hat = nullptr;
  SButton* button[kButtonFunctionCount] = {};
  uint32_t buttonSequence[kButtonFunctionCount] = {};  // when each slot was last bound
  uint32_t nextSequence = 1;
  int axisPresent[3] = {};  // X and Y together, throttle, rudder
  int hatPresent = 0;
  int separateBrake = 0;    // a throttle-role axis other than the Y axis is bound

  // Written by the manager's poll.
  int axisValue[kAxisRoleCount] = {};  // the bound axes' reported values, 0 when unbound
  uint32_t buttonMask = 0;             // bit i: the button of function i is pressed
  int hatCode = kHatNone;
};
extern SBindings gBindings;

// The slot of a role key (1, 2, 4, 8), -1 for any other.
int roleSlot(int role);

// Writes and reads the block "Begin Game Settings" .. "End Game Settings";
// nothing in the game installs one.
class CGameSettingsHandler {
 public:
  virtual ~CGameSettingsHandler() = default;
  virtual bool writeSettings(COutStream* file) = 0;
  virtual bool readSettings(CInStream* file) = 0;
};

// A binding read from the settings file for a device that is not attached;
// written back while its slot stays empty.
struct SPendingBinding {
  int kind = 0;  // 0 axis role slot, 1 hat, 2 button function
  int slot = 0;
  std::string interfaceName, deviceName, elementName;
};

class CManager {
 public:
  CManager();   // the file name "control.txt"; the DirectInput interface registered
  ~CManager();
  // A copy carries the settings (file name, auto-save, handler), not the
  // interfaces and devices, which stay with their manager.
  CManager(const CManager& other);
  CManager& operator=(const CManager& other);

  virtual int32_t getVersion() const;

  bool init();     // opens every interface, assigns, reads the settings file
  bool release();  // writes the settings file (when initialised), closes everything
  void setAutoSave(bool flag);
  bool poll();     // polls every interface and fills the shared control values
  bool isInitialised() const { return initialised != 0; }

  bool addInterface(CJoyInterface* joyInterface);
  bool removeInterface(CJoyInterface* joyInterface);
  CJoyInterface* getInterface(int index) const;

  // The i-th element or device across every interface and device, in order.
  SAxis* getAxis(int index) const;
  SButton* getButton(int index) const;
  SHat* getHat(int index) const;
  SDevice* getDevice(int index) const;
  int axisCount() const;
  int buttonCount() const;
  int hatCount() const;
  int deviceCount() const;

  void autoAssign();                          // binds the enabled elements by their default roles
  int bindAxis(int role, SAxis* axis);        // the slot, -1 for an unknown role
  int bindButton(int slot, SButton* button);  // slot -1: a free or the oldest slot
  int bindHat(int index, SHat* hat);          // index -1: automatic
  bool clearAxisRole(int role);
  bool clearButtonFunction(int slot);
  bool clearHat(int index);
  SAxis* getAxisForRole(int role) const;
  SButton* getButtonForFunction(int slot) const;
  SHat* getHatBinding(int index) const;
  int boundAxisCount() const;
  int boundButtonCount() const;
  bool hasHat() const;

  // The first element that moved (polls first); index receives its place
  // among the elements of its kind.
  SAxis* detectAxis(int* index = nullptr);
  SButton* detectButton(int* index = nullptr);
  SHat* detectHat(int* index = nullptr);
  bool learnAxis(int role);
  bool learnButton();
  bool learnHat();

  // "element" or "element (device)" when there are two devices or more.
  void getElementName(const SElement* element, char* buffer, int size) const;

  void holdAll(bool flag);
  void rescanDevices(bool deleteMissing);

  void getFileName(char* buffer, int size) const;
  void setFileName(const char* name);  // a plain file name; any other is ignored

  void setGameSettingsHandler(CGameSettingsHandler* handler);
  void clearGameSettingsHandler();

  void updateSeparateBrake();  // recomputes the separate-brake flag

  CJoyInterface* interfaces = nullptr;
  CGameSettingsHandler* gameSettingsHandler = nullptr;
  int holdNesting = 0;
  uint8_t autoSave = 1;
  uint8_t initialised = 0;
  char fileName[1024] = "control.txt";
  std::vector<SPendingBinding> pendingBindings;

 private:
  void refreshRecord();  // player 0's record header and the separate-brake flag
  void dropPending(int kind, int slot);
  CJoyInterface* ownInterface = nullptr;  // the DirectInput interface made at construction
};

}  // namespace Joystick

extern Joystick::CManager gControllerManager;  // the controller manager

// Start-up: manager init, player 0's record prepared, one updateControllers.
bool initControllers();
// Shutdown (called twice; the second finds nothing to write).
bool releaseControllers();
// Once a frame: the manager's poll.
bool pollControllers();
