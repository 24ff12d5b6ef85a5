// States 120 to 133: the controller set-up menu, the driving, overlay and
// gear-shift binding lists with their assign-input screens, the advanced
// options, force feedback, the device type and the calibration screens;
// their builds, choices and drawing.
#pragma once

class CSinglePlayerUI;

void buildControllerSetup(CSinglePlayerUI& ui);  // 120
void chooseControllerSetup(CSinglePlayerUI& ui);
void buildDrivingControls(CSinglePlayerUI& ui);  // 121
void chooseDrivingControls(CSinglePlayerUI& ui);
void buildOverlayControls(CSinglePlayerUI& ui);  // 123
void chooseOverlayControls(CSinglePlayerUI& ui);
void buildGearControls(CSinglePlayerUI& ui);     // 125
void chooseGearControls(CSinglePlayerUI& ui);
void buildAssignInput(CSinglePlayerUI& ui);      // 122, 124, 126, 127
void buildAdvancedControls(CSinglePlayerUI& ui);  // 128
void chooseAdvancedControls(CSinglePlayerUI& ui);
void buildForceFeedback(CSinglePlayerUI& ui);    // 129
void chooseForceFeedback(CSinglePlayerUI& ui);
void buildSensitivityList(CSinglePlayerUI& ui);  // 130
void buildCalibration(CSinglePlayerUI& ui);      // 131
void buildCalibrationAgain(CSinglePlayerUI& ui);  // 132
void buildDeviceType(CSinglePlayerUI& ui);       // 133
void chooseDeviceType(CSinglePlayerUI& ui);

// The state's drawing (titles, values, tables, calibration marks).
void drawControllerScreen(CSinglePlayerUI& ui);  // 120 to 133

// The row of device-type list 133 that a controllerType selects.
int deviceTypeRow(int type);
// The calibration marks of state 132 for the stick (x, y, -1..1), the third
// axis (t, 0..1) and the fourth (r, -1..1): the centres of the three white
// squares, in screen coordinates.
struct SCalibrationMarks {
  int stickX, stickY, thirdX, thirdY, fourthX, fourthY;
};
SCalibrationMarks calibrationMarks(float x, float y, float t, float r);
