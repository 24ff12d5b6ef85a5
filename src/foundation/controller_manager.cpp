/*
 * Keeps the control settings as globals with their start values, plus the single manager object,
 * which stores the controller settings file name. The ini functions carry that name between the
 * ini object and the manager through a local buffer, so neither side sees the other's storage.
 */
#include "foundation/controller_manager.h"

#include "foundation/ini_file.h"
#include "foundation/text_format.h"

Joystick::CManager gControllerManager;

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
// One macro fills both arrays, so they start out equal. A list shorter than the array would
// compile and leave the last buttons at function 0.
int buttonFunction[kButtonFunctionCount] = DC_DEFAULT_BUTTON_FUNCTIONS;
int defButtonFunction[kButtonFunctionCount] = DC_DEFAULT_BUTTON_FUNCTIONS;
#undef DC_DEFAULT_BUTTON_FUNCTIONS

namespace Joystick {

// No controller interface exists yet: nothing to open or close.
bool CManager::start() {
  initialised = true;
  return true;
}

void CManager::shutdown() { initialised = false; }

void CManager::getFileName(char* buffer, int size) const {
  if (buffer && size > 0) copyText(buffer, static_cast<size_t>(size), fileName);
}

void CManager::setFileName(const char* name) {
  if (name && name[0]) copyText(fileName, sizeof fileName, name);
}

}  // namespace Joystick

void readControllerSettings(CIniFile& ini) {
  char name[1024];
  gControllerManager.getFileName(name, sizeof name);
  // The buffer already holds the current name, so if the call leaves it alone, the same name is
  // stored back.
  ini.getString("controlSettingsFile", name, sizeof name);
  gControllerManager.setFileName(name);
}

void writeControllerSettings(CIniFile& ini) {
  char name[1024];
  gControllerManager.getFileName(name, sizeof name);
  ini.setString("controlSettingsFile", name);
}
