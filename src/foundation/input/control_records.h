// Control records: once a frame the bound controller values are condensed
// into one record per player (steering, accelerator, brake and rudder as
// normalised floats, a direction pad from the hat, 32 function buttons with
// their edges, and an idle timer). Only player 0's record is filled here.
#pragma once

#include <cstdint>

class COutStream;

constexpr int kControlRecordCount = 4;

// Controller types.
constexpr int kControllerNone = 0;
constexpr int kControllerJoystick = 1;  // "Joystick/Analog Gamepad"
constexpr int kControllerDigitalPad = 2;
constexpr int kControllerWheel = 3;
constexpr int kControllerKeyboard = 4;

struct SControlRecord {
  int32_t type;       // controller type; clearing a record keeps it
  int32_t ready;      // 1 once the header was filled
  int32_t buttonCount;
  int32_t xPresent, yPresent;
  int32_t throttlePresent, rudderPresent;
  int32_t reserved[2];
  int32_t hatCount;
  float steer;        // -1..1
  float accelerate;   // 0..1
  float brake;        // 0..1
  float rudder;       // -1..1
  float reservedAxis[2];
  int32_t padX, padY;  // -1, 0 or 1, when the pad last changed
  int32_t buttonValue[32];  // each function's value at its last change
  int32_t currentPadX, previousPadX, currentPadY, previousPadY;
  int32_t currentButton[32];
  int32_t previousButton[32];
  float idleTime;     // seconds since the last input
};

extern SControlRecord gControlRecords[kControlRecordCount];

// Normalised value of the axis bound to role slot 0..3; mode 0 signed -1..1,
// mode 1 the part above the centre 0..1, mode 2 the part below it 0..1.
float getAxisValue(int roleSlot, int mode);
void clearControlRecord(int player);         // zeroes it, keeping its type
void fillControlRecordHeader(int type);      // record 0: type, ready and presence from the bindings
void updateControlState(int player);         // the per-frame update of one record
void updateControllers();                    // poll, update record 0, advance the idle timers
void readControls(int player);               // poll, then update the record
void readControlsForMenu(int player);        // update the record without polling
void resetControlStates(int player);         // bound axes recalibrate from the values seen next
void advanceIdleTimers(float seconds);
void resetIdleTimers();
float getMinIdleTime();
void controllerNoop(int flag);               // called around menu and race changes; does nothing
bool writeControlRecordReport(COutStream* file);      // debug text
bool writeControlRecordReport(const char* fileName);  // the same into a file, after the interfaces' reports
