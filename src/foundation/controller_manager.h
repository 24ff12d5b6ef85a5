// The controller manager and the Control settings. This is its least form:
// the settings that the settings file reads and writes and the start and
// shutdown entries; no controller device is opened yet.
#pragma once

class CIniFile;

constexpr int kButtonFunctionCount = 32;

// Control settings (section "Control").
extern int controllerType;        // 0 none, 1 joystick or analogue gamepad, 2 digital gamepad, 3 wheel, 4 keyboard
extern int nullZone;              // joystick dead zone in 1/65536 of full travel
extern int useThrottleFlag;       // a separate throttle axis is used
extern int useRSShifter;          // sequential shifter
extern int swapBrakeAndThrottle;  // kept and written back
extern float steeringResponse;    // steering sensitivity, 0..2
extern int buttonFunction[kButtonFunctionCount];     // key-binding function of each button
extern int defButtonFunction[kButtonFunctionCount];  // their defaults

namespace Joystick {

// The manager of every game controller.
class CManager {
 public:
  bool start();     // start-up entry: opens the controllers
  void shutdown();  // shutdown entry: closes them
  bool isInitialised() const { return initialised; }

  // The controller settings file name; an empty or missing name is ignored.
  void getFileName(char* buffer, int size) const;
  void setFileName(const char* name);

 private:
  char fileName[1024] = "control.txt";
  bool initialised = false;
};

}  // namespace Joystick

extern Joystick::CManager gControllerManager;  // the controller manager

// Reads / writes the key controlSettingsFile of the ini's current section.
void readControllerSettings(CIniFile& ini);
void writeControllerSettings(CIniFile& ini);
