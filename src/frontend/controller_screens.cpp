// The controller screens: the set-up menu, the three binding lists with
// their assign-input screens, the advanced options, force feedback, the
// device type and the calibration screens; and the menu object's key-binding
// operations (the held key, assigning a key, the default controls, key
// names, the number of game controllers).
#include "frontend/controller_screens.h"

#include "foundation/config/message_table.h"
#include "foundation/input/control_records.h"
#include "foundation/input/controller_manager.h"
#include "foundation/input/truck_force.h"
#include "foundation/system/input_state.h"
#include "foundation/system/text_format.h"
#include "frontend/controller_wrappers.h"
#include "frontend/front_end_state.h"
#include "frontend/menu_text.h"
#include "frontend/single_ui.h"
#include "frontend/state_table.h"
#include "race/key_bindings.h"
#include "ui/key_state.h"
#include "ui/overlay_rect.h"

namespace {

// This code lies above kNamedKeyLimit, so keyLabel returns "" for it and an unassigned function
// shows an empty key cell. assignKey gives it to a binding whose key another function takes over.
constexpr int kUnassignedKey = 599;
constexpr int kNamedKeyLimit = 512;
constexpr int kScanEscape = 1, kScanReturn = 28;
constexpr int kControllerHeaderBlue[3] = {112, 152, 254};

// A row of a binding list: its catalogue item and its binding variable.
struct SBindingRow {
  // chooseBindingRow compares this with the catalogue item of the selected row to find which
  // function was picked.
  int item;
  // Points at the live variable, not at a copy, so drawBindingTable shows a new key on its next
  // draw. Its address also serves as the identity of the function in bindingRowOf and
  // bindingIndexOf.
  int* binding;
};

// The order here is the order of the list rows. drawBindingTable uses the index in this table as
// the row number, so rows that are not bindings may only be added after these.
const SBindingRow kDrivingRows[] = {
    {kItemSteerLeft, &keyTurnLeft}, {kItemSteerRight, &keyTurnRight}, {kItemThrottle, &keyAccelerate},
    {kItemBrake, &keyBrake},        {kItemHorn, &keyHorn},            {kItemEmergencyBrake, &keyEBrake},
    {kItemUpshift, &keyUpShift},    {kItemDownshift, &keyDownShift},  {kItemDriveMode, &keyDriveMode},
    {kItemRescue, &keyHelicopter},  {kItemHeadlights, &keyHeadlights}, {kItemWinch, &keyWinch},
};
const SBindingRow kOverlayRows[] = {
    {kItemFinderArrow, &keyFinder}, {kItemDash, &keyDashboard},     {kItemTimingInformation, &keyPitboard},
    {kItemMapKey, &keyMap},         {kItemVehicleNames, &keyNames}, {kItemChatMessage, &keyChat},
    {kItemChangeView, &keyNextView}, {kItemNextVehicle, &keyCamera},
};
const SBindingRow kGearRows[] = {
    {kItemPark, &keyShiftToGearP},  {kItemReverse, &keyShiftToGearR}, {kItemNeutral, &keyShiftToGearN},
    {kItemGear1, &keyShiftToGear1}, {kItemGear2, &keyShiftToGear2},   {kItemGear3, &keyShiftToGear3},
    {kItemGear4, &keyShiftToGear4}, {kItemGear5, &keyShiftToGear5},   {kItemGear6, &keyShiftToGear6},
};

// The array size is deduced from the table. The result is also the row number in the list, because
// buildBindingList adds the table's rows first and in order. A null binding finds no row and gives
// -1.
template <size_t N>
int bindingRowOf(const SBindingRow (&rows)[N], const int* binding) {
  for (size_t i = 0; i < N; ++i)
    if (rows[i].binding == binding) return int(i);
  return -1;
}

// The binding index (function number) of a binding variable; -1 for none.
int bindingIndexOf(const int* binding) {
  // Entries of gKeyBindings.keys are tested for null elsewhere, so without this check a null
  // argument could match an empty entry and return its index.
  if (!binding) return -1;
  for (int i = 0; i < kKeyBindingCount; ++i)
    if (gKeyBindings.keys[i] == binding) return i;
  return -1;
}

// The binding variable being assigned, or null (the POV hat).
int* assignedBinding(const CSinglePlayerUI& ui) {
  // assignFunction comes from chooseBindingRow. Any value outside the table, such as -1, yields
  // null, which assignKey ignores and bindingRowOf answers with -1.
  const int f = ui.assignFunction;
  return f >= 0 && f < kKeyBindingCount ? gKeyBindings.keys[f] : nullptr;
}

// The index is a pointer difference, so the selected item has to be an element of ui.items. A row
// without a catalogue item gives -1.
int chosenCatalogueItem(const CSinglePlayerUI& ui) {
  const CListItem* chosen = ui.selectedItem();
  return chosen ? int(chosen - ui.items) : -1;
}

// The list of these screens: shown at placement 4 with left-aligned titles,
// the picture backdrop, the main or the small font.
void controllerList(CSinglePlayerUI& ui, bool mainFont) {
  gUIBackdrop = kBackdropPicture;
  ui.list.showWith(4, 4);
  // With mainFont false the list keeps whatever font it already has.
  if (mainFont) ui.list.font = ui.mainFont;
}

// Shared build of the three binding lists. returnState is the assign-input screen belonging to the
// list, and otherTarget the row to select when coming back from it without a binding that is in
// the table.
template <size_t N>
void buildBindingList(CSinglePlayerUI& ui, const SBindingRow (&rows)[N], int yOffset, int returnState,
                      int otherTarget) {
  controllerList(ui, true);
  ui.list.setYOffset(yOffset);
  for (const SBindingRow& row : rows) ui.list.addItemFrom(ui.item(row.item));
  // The gear table is recognised by the address of its first row. Its extra row goes after the
  // bindings so that table index and list row stay equal.
  if (&rows[0] == &kGearRows[0]) ui.list.addItemFrom(ui.item(kItemUseRSShifter));
  ui.list.addItemFrom(ui.item(kItemControllerDefaults));
  int selection = 0;
  // During a build gCurrentState still names the screen being left. Coming back from 124 after
  // picking kItemMapKey, for example, finds keyMap at index 3 and selects row 3 again; coming from
  // any other screen selects row 0. State 127 is a second assign screen that returns to the
  // driving list.
  if (gCurrentState == returnState || (returnState == 122 && gCurrentState == 127)) {
    const int row = bindingRowOf(rows, assignedBinding(ui));
    selection = row >= 0 ? row : otherTarget;
  }
  ui.list.setSelection(selection);
}

// Returns true when the choice was dealt with here, so that a caller tests its own extra items
// only after false.
template <size_t N>
bool chooseBindingRow(CSinglePlayerUI& ui, const SBindingRow (&rows)[N], int assignState) {
  const int item = chosenCatalogueItem(ui);
  for (const SBindingRow& row : rows) {
    if (row.item != item) continue;
    // Set before the state changes, because the assign screen, and later the rebuilt list, find
    // the function through this field.
    ui.assignFunction = bindingIndexOf(row.binding);
    ui.changeState(assignState);
    return true;
  }
  if (item == kItemControllerDefaults) {
    CSinglePlayerUI::resetControls();
    return true;
  }
  return false;
}

void setControllerHeading(CSinglePlayerUI& ui, const char* heading) {
  copyText(ui.screenHeading, sizeof ui.screenHeading, translateMessage(heading));
}

void shadowedText(CSinglePlayerUI& ui, const char* text, int x, int y, const int (&c)[3]) {
  ui.setTextColor(c[0], c[1], c[2]);
  ui.setTextShadow(1);
  ui.drawText(text, x, y, 1.0f);
}

// The heading block of the tables: blue titles at y 74, then the band one
// line lower, shifted down by `bandShift` (the binding tables keep a gap of 4).
void drawTableHeader(CSinglePlayerUI& ui, const char* const* titles, const int* xs, int count, int bandShift = 4) {
  int y = 74;
  for (int i = 0; i < count; ++i) shadowedText(ui, translateMessage(titles[i]), xs[i], y, kControllerHeaderBlue);
  // The titles share one line, so the band starts one font height below them. With a font height
  // of 16 and the usual shift of 4 it is drawn at 74 + 16 + 4 = 94.
  y += ui.getFontHeight();
  drawFullWidthBand(ui, y + bandShift);
}

// The key and controller columns of a binding list.
template <size_t N>
void drawBindingTable(CSinglePlayerUI& ui, const SBindingRow (&rows)[N], int joystickOffset, const char* buttonTitle) {
  const int m = ui.leftMargin;
  const int k = ui.list.getNameColumnX();
  const int j = k + joystickOffset;
  const char* titles[] = {"Function", "Key", buttonTitle};
  const int xs[] = {m, k, j};
  drawTableHeader(ui, titles, xs, 3);

  const CComponentList& list = ui.list;
  const int first = list.getFirstVisibleRow(), page = list.getPageRows();
  const int white[3] = {255, 255, 255};
  for (size_t n = 0; n < N; ++n) {
    // Converts a table row into a position on the visible page. With first 2 and page 5, row 4
    // lands in slot 2, while row 1 (slot -1) and row 7 (slot 5) are skipped.
    const int slot = int(n) - first;
    if (slot < 0 || slot >= page) continue;
    const int y = list.getRowY(slot);
    shadowedText(ui, CSinglePlayerUI::keyLabel(*rows[n].binding), k, y, white);

    const int f = bindingIndexOf(rows[n].binding);
    char joystick[128];
    getButtonNameForFunction(joystick, sizeof joystick, f);
    // A button name takes precedence. Only when the function has none is an axis looked up, and
    // only steering, throttle and brake have an axis role; both steering directions share one.
    // Role 0 means no axis here and leaves the cell empty.
    if (!joystick[0]) {
      const int role = f == kFnTurnLeft || f == kFnTurnRight ? Joystick::kRoleX
                       : f == kFnAccelerate                  ? Joystick::kRoleThrottle
                       : f == kFnBrake                       ? Joystick::kRoleY
                                                             : 0;
      if (role) getAxisNameForRole(joystick, sizeof joystick, role);
    }
    char fitted[128];
    // Limits the name to the space between its column and the right margin. With a margin of 32
    // and the column at 420, that is 640 - 420 - 32 = 188 pixels.
    ui.fitText(joystick, fitted, sizeof fitted, 640 - j - m);
    shadowedText(ui, fitted, j, y, white);
  }
}

// Returns the untranslated text, which the caller passes through translateMessage. An unknown type
// gives "".
const char* deviceName(int type) {
  switch (type) {
    case kControllerJoystick: return "Joystick/Analog Gamepad";
    case kControllerDigitalPad: return "Digital Gamepad";
    case kControllerWheel: return "Wheel";
    case kControllerKeyboard: return "Keyboard";
    default: return "";
  }
}

bool joystickPresent() { return gControllerManager.deviceCount() > 0; }

void drawAxisSwap(CSinglePlayerUI& ui, int item, int role) {
  const Joystick::SAxis* axis = gControllerManager.getAxisForRole(role);
  // A role that no axis holds reads the same as an axis that is not swapped.
  ui.item(item).setName(yesNoText(ui, axis && axis->swap ? 1 : 0));
}

// Without a game controller the step's instructions are replaced by the message that none was
// found.
void drawCalibrationPrompt(CSinglePlayerUI& ui, const char* text) {
  ui.setTextColor(255, 255, 255);
  drawWrappedText(ui, translateMessage(joystickPresent() ? text : "No joystick found."), float(ui.leftMargin),
                  576.0f, 80.0f, 0);
}

// A square of 8 x 8 pixels centred on the point.
void drawMark(int x, int y, uint32_t colour, float depth) { drawOverlayRect(x - 4, y - 4, x + 4, y + 4, colour, depth); }

}  // namespace

// ---------------------------------------------------------------- key-binding operations

// The highest key code below `limit` held down, or -1.
static int highestKeyDownBelow(int limit) {
  // Scans downwards, so with several keys held the highest code wins. Without a key object, or
  // with a limit of 0, the result is -1.
  for (int code = limit - 1; code >= 0; --code)
    if (gKey && gKey->isDown(code)) return code;
  return -1;
}

int CSinglePlayerUI::pollPressedKey() { return highestKeyDownBelow(kKeyBindingCodeLimit); }

void CSinglePlayerUI::assignKey(int* binding, int code) {
  if (!binding) return;
  *binding = code;
  // The result is dropped; the call is made for its effect on the key state. The range test admits
  // the same codes that pollPressedKey scans.
  if (gKey && code >= 0 && code < kKeyBindingCodeLimit) gKey->wasPressed(code);
  // Keeps a key on one function at a time. If the horn had code 30 and the throttle is now given
  // 30, the horn becomes 599. The binding just assigned is left out, or it would lose its new key
  // at once.
  for (int i = 0; i < kKeyBindingCount; ++i) {
    int* other = gKeyBindings.keys[i];
    if (other && other != binding && *other == code) *other = kUnassignedKey;
  }
}

// Restores keys, controller buttons and axes together. Null entries of the key table are skipped.
void CSinglePlayerUI::resetControls() {
  for (int i = 0; i < kKeyBindingCount; ++i)
    if (gKeyBindings.keys[i]) *gKeyBindings.keys[i] = gKeyBindings.defaults[i];
  for (int slot = 0; slot < kButtonFunctionCount; ++slot) {
    buttonFunction[slot] = defButtonFunction[slot];
    gControllerManager.clearButtonFunction(slot);
  }
  gControllerManager.clearAxisRole(Joystick::kRoleX);
  gControllerManager.clearAxisRole(Joystick::kRoleThrottle);
  gControllerManager.clearAxisRole(Joystick::kRoleY);
  // Has to come last: the clears above would wipe any button or axis role it had handed out before
  // them.
  gControllerManager.autoAssign();
}

const char* CSinglePlayerUI::keyLabel(int code) {
  if (code < 0 || code >= kNamedKeyLimit) return "";
  return getKeyName(code);
}

// Counts by the type stored in the control records, so keyboard players are left out.
// joystickPresent asks the controller manager instead, and the two can differ.
int CSinglePlayerUI::countGameControllers() {
  int count = 0;
  for (const SControlRecord& record : gControlRecords)
    if (record.type == kControllerJoystick || record.type == kControllerDigitalPad || record.type == kControllerWheel)
      ++count;
  return count;
}

int CSinglePlayerUI::keyToAssign() {
  // Esc and Enter never bind; a key held with them still does. Nor do the
  // mouse buttons: a click on "Cancel" or the back button leaves the
  // binding as it was.
  int code = pollPressedKey();
  // Each pass resumes below the rejected code, so the loop must end. With Enter (28) and code 17
  // held, the poll gives 28 and the next search 17; with Esc (1) alone, only code 0 is left to
  // test and the result is -1 unless that is down.
  while (code == kScanEscape || code == kScanReturn || code == kKeyMouseLeft || code == kKeyMouseRight ||
         code == kKeyMouseMiddle)
    code = highestKeyDownBelow(code);
  return code;
}

// ---------------------------------------------------------------- builds and choices

void buildControllerSetup(CSinglePlayerUI& ui) {
  controllerList(ui, false);
  for (int item : {kItemDeviceType, kItemDrivingControls, kItemOverlayControls, kItemGearShiftControls,
                   kItemAdvancedOptions})
    ui.list.addItemFrom(ui.item(item));
  // A keyboard gets no force feedback row. It is added last, so the row numbers used below hold
  // with or without it.
  if (controllerType != kControllerKeyboard) ui.list.addItemFrom(ui.item(kItemForceFeedback));
  int selection = 0;
  // gCurrentState is still the submenu being left, so the row that opened it is selected again:
  // returning from 123 selects row 2, the overlay controls.
  switch (gCurrentState) {
    case 121: selection = 1; break;
    case 123: selection = 2; break;
    case 125: selection = 3; break;
    case 128: selection = 4; break;
    case 129: selection = 5; break;
    default: break;
  }
  ui.list.setSelection(selection);
}

void chooseControllerSetup(CSinglePlayerUI& ui) {
  // Goes by catalogue item rather than row number, so the optional last row needs no special case.
  switch (chosenCatalogueItem(ui)) {
    case kItemDeviceType: ui.changeState(133); break;
    case kItemDrivingControls: ui.changeState(121); break;
    case kItemOverlayControls: ui.changeState(123); break;
    case kItemGearShiftControls: ui.changeState(125); break;
    case kItemAdvancedOptions: ui.changeState(128); break;
    case kItemForceFeedback: ui.changeState(129); break;
    default: break;
  }
}

void buildDrivingControls(CSinglePlayerUI& ui) {
  buildBindingList(ui, kDrivingRows, 25, 122, 4);
  // Thirteen rows hold the 12 bindings and the row for the defaults. The spacing of 2, half the
  // list's default, keeps them closer together.
  ui.list.setVisibleRows(13);
  ui.list.rowSpacing = 2;
}

void chooseDrivingControls(CSinglePlayerUI& ui) {
  if (chooseBindingRow(ui, kDrivingRows, 122)) return;
  if (chosenCatalogueItem(ui) == kItemPovHat) {
    ui.assignFunction = -1;
    ui.changeState(127);
  }
}

void buildOverlayControls(CSinglePlayerUI& ui) { buildBindingList(ui, kOverlayRows, 30, 124, 0); }

void chooseOverlayControls(CSinglePlayerUI& ui) { chooseBindingRow(ui, kOverlayRows, 124); }

void buildGearControls(CSinglePlayerUI& ui) { buildBindingList(ui, kGearRows, 30, 126, 0); }

void chooseGearControls(CSinglePlayerUI& ui) {
  if (chooseBindingRow(ui, kGearRows, 126)) return;
  // The screen stays open after the switch; drawControllerScreen writes the new yes or no text on
  // its next draw.
  if (chosenCatalogueItem(ui) == kItemUseRSShifter) useRSShifter = useRSShifter ? 0 : 1;
}

void buildAssignInput(CSinglePlayerUI& ui) {
  controllerList(ui, false);
  ui.assignPollTime = 0.0f;
  ui.list.setHeaderText(translateMessage("Assign input"));
  ui.list.addItem(translateMessage("Cancel"), "", "", 1, "");
  ui.list.setSelection(0);
}

void buildAdvancedControls(CSinglePlayerUI& ui) {
  controllerList(ui, true);
  ui.item(kItemSensitivity).setControl(&ui.sensitivitySlider);
  for (int item : {kItemSensitivity, kItemSwapSteeringAxis, kItemSwapThrottleAxis, kItemSwapBrakeAxis})
    ui.list.addItemFrom(ui.item(item));
  // Maps a response of 0 to 2 onto the slider's 0 to 1. A response of 1.0 puts the knob in the
  // middle, where its text reads 50.
  ui.sensitivitySlider.setFraction(steeringResponse * 0.5f);
  ui.list.setSelection(0);
}

void chooseAdvancedControls(CSinglePlayerUI& ui) {
  int role = 0;
  switch (chosenCatalogueItem(ui)) {
    case kItemSwapSteeringAxis: role = Joystick::kRoleX; break;
    case kItemSwapThrottleAxis: role = Joystick::kRoleThrottle; break;
    case kItemSwapBrakeAxis: role = Joystick::kRoleY; break;
    // The sensitivity row is worked by its slider, so choosing it does nothing here.
    default: return;
  }
  // Nothing happens when no axis holds the role.
  if (Joystick::SAxis* axis = gControllerManager.getAxisForRole(role)) axis->swap = axis->swap ? 0 : 1;
}

void buildForceFeedback(CSinglePlayerUI& ui) {
  controllerList(ui, true);
  ui.item(kItemRawForceStrength).setControl(&ui.forceStrengthSlider);
  ui.item(kItemSpringForceStrength).setControl(&ui.springStrengthSlider);
  // drawControllerScreen enables and disables rows 1 and 2 by number, so the two strength rows
  // have to keep these places.
  for (int item : {kItemEnableForces, kItemRawForceStrength, kItemSpringForceStrength})
    ui.list.addItemFrom(ui.item(item));
  ui.forceStrengthSlider.setFraction(gTruckForce.strength);
  ui.springStrengthSlider.setFraction(gTruckForce.springStrength);
  ui.list.setSelection(0);
}

void chooseForceFeedback(CSinglePlayerUI& ui) {
  if (chosenCatalogueItem(ui) == kItemEnableForces) gTruckForce.setEnabled(gTruckForce.enabled ? 0 : 1);
}

void buildSensitivityList(CSinglePlayerUI& ui) {
  controllerList(ui, true);
  ui.list.setYOffset(30);
}

void buildCalibration(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropPicture;
  for (int player = 0; player < kControlRecordCount; ++player) clearControlRecord(player);
  resetControlStates(0);
  // The buttons held while the screen fades in do not count.
  ui.calibrationTimer = ui.fadeDuration;
  ui.calibrationButtonsHeld = -1;
}

void buildCalibrationAgain(CSinglePlayerUI& ui) {
  gUIBackdrop = kBackdropPicture;
  // Step 2 reads the controls once and, unlike buildCalibration, does not clear the control
  // records.
  readControlsForMenu(0);
  ui.calibrationTimer = ui.fadeDuration;
  ui.calibrationButtonsHeld = -1;
}

// The inverse of kTypes in chooseDeviceType; both must follow the order of the names added by
// buildDeviceType. The keyboard and unknown types give row 0.
int deviceTypeRow(int type) {
  switch (type) {
    case kControllerJoystick: return 1;
    case kControllerDigitalPad: return 2;
    case kControllerWheel: return 3;
    default: return 0;
  }
}

void buildDeviceType(CSinglePlayerUI& ui) {
  controllerList(ui, true);
  for (const char* name : {"Keyboard", "Joystick/Analog Gamepad", "Digital Gamepad", "Wheel"})
    ui.list.addPlainItem(translateMessage(name), "");
  ui.list.setSelection(deviceTypeRow(controllerType));
}

void chooseDeviceType(CSinglePlayerUI& ui) {
  static const int kTypes[] = {kControllerKeyboard, kControllerJoystick, kControllerDigitalPad, kControllerWheel};
  const int row = ui.list.getSelection();
  if (row < 0 || row > 3) return;
  // The type is stored before the change to 120, because the build of the set-up menu decides by
  // it whether to offer force feedback.
  controllerType = kTypes[row];
  fillControlRecordHeader(controllerType);
  ui.changeState(120);
}

// ---------------------------------------------------------------- drawing

SCalibrationMarks calibrationMarks(float x, float y, float t, float r) {
  // The marks move in a 128-pixel square from (256, 256) to (384, 384). x, y and r run from -1 to
  // 1, t from 0 to 1: x = 0.5 gives 256 + 1.5 * 0.5 * 128 = 352, and t = 0.5 gives 320. The third
  // mark slides along the left edge, the fourth along the right.
  SCalibrationMarks marks;
  marks.stickX = int(256.0f + (x + 1.0f) * 0.5f * 128.0f);
  marks.stickY = int(256.0f + (y + 1.0f) * 0.5f * 128.0f);
  marks.thirdX = 256;
  marks.thirdY = int(256.0f + 128.0f * t);
  marks.fourthX = 384;
  marks.fourthY = int(256.0f + (r + 1.0f) * 0.5f * 128.0f);
  return marks;
}

// Besides drawing, this refreshes the row names, slider texts and enabled flags from the current
// settings on each call, so the choose functions only have to change the settings.
void drawControllerScreen(CSinglePlayerUI& ui) {
  const int s = gCurrentState;
  const int m = ui.leftMargin;
  switch (s) {
    case 120: {
      setControllerHeading(ui, "Controller Setup");
      ui.setTextColor(255, 255, 255);
      ui.setTextShadow(1);
      // Written at the name column of slot 0, beside the Device Type row that buildControllerSetup
      // adds first.
      ui.drawSmallText(translateMessage(deviceName(controllerType)), ui.list.getNameColumnX(), ui.list.getRowY(0),
                       1.0f);
      break;
    }
    case 121:
      setControllerHeading(ui, "Driving Controller Setup");
      drawBindingTable(ui, kDrivingRows, 120, "Button\\Axis");
      break;
    case 123:
      setControllerHeading(ui, "Overlay Controller Setup");
      drawBindingTable(ui, kOverlayRows, 150, "Button");
      break;
    case 125:
      setControllerHeading(ui, "Gear Controller Setup");
      ui.item(kItemUseRSShifter).setName(yesNoText(ui, useRSShifter));
      drawBindingTable(ui, kGearRows, 120, "Button");
      break;
    case 122:
    case 124:
    case 126:
      setControllerHeading(ui, "Input Assignment");
      CKey::setKeyMask(1);
      break;
    case 128: {
      setControllerHeading(ui, "Advanced Controller Options");
      char knob[32];
      // Adding 0.5 before the cut to int rounds to the nearest whole number: a response of 1.25
      // gives 62.5 + 0.5 and shows 63.
      formatText(knob, sizeof knob, "%d", int(steeringResponse * 50.0f + 0.5f));
      ui.sensitivitySlider.setValueText(knob);
      // The ends are labelled the opposite way to the force sliders: a low steeringResponse lies
      // at the MORE end.
      ui.sensitivitySlider.setMinText(translateMessage("MORE"));
      ui.sensitivitySlider.setMaxText(translateMessage("LESS"));
      ui.item(kItemSensitivity).setControl(&ui.sensitivitySlider);
      drawAxisSwap(ui, kItemSwapSteeringAxis, Joystick::kRoleX);
      drawAxisSwap(ui, kItemSwapThrottleAxis, Joystick::kRoleThrottle);
      drawAxisSwap(ui, kItemSwapBrakeAxis, Joystick::kRoleY);
      break;
    }
    case 129: {
      setControllerHeading(ui, "Force Feedback Options");
      const int enabled = gTruckForce.enabled ? 1 : 0;
      ui.item(kItemEnableForces).setName(yesNoText(ui, enabled));
      char knob[32];
      formatText(knob, sizeof knob, "%d", int(gTruckForce.strength * 100.0f + 0.5f));
      ui.forceStrengthSlider.setValueText(knob);
      formatText(knob, sizeof knob, "%d", int(gTruckForce.springStrength * 100.0f + 0.5f));
      ui.springStrengthSlider.setValueText(knob);
      for (CSlider3D* slider : {&ui.forceStrengthSlider, &ui.springStrengthSlider}) {
        slider->setMinText(translateMessage("LESS"));
        slider->setMaxText(translateMessage("MORE"));
        slider->setEnabled(enabled);
      }
      ui.item(kItemRawForceStrength).setControl(&ui.forceStrengthSlider);
      ui.item(kItemSpringForceStrength).setControl(&ui.springStrengthSlider);
      // Only the two strength rows follow the switch. Row 0 is left alone so that the forces can
      // be turned on again.
      ui.list.enableItem(1, enabled);
      ui.list.enableItem(2, enabled);
      break;
    }
    case 130: {
      setControllerHeading(ui, "Controller Sensitivity Setup");
      const char* titles[] = {"Function"};
      const int xs[] = {m};
      drawTableHeader(ui, titles, xs, 1, 0);
      ui.setTextColor(kControllerHeaderBlue[0], kControllerHeaderBlue[1], kControllerHeaderBlue[2]);
      ui.setTextShadow(1);
      // The text ends at the right margin, or at x = 560 when the scroll bar is shown.
      ui.drawTextRight(translateMessage("Sensitivity"), ui.list.scrollBar.visible ? 640 - 80 : 640 - m, 74, 1.0f);
      break;
    }
    case 131:
      setControllerHeading(ui, "Controller Calibration");
      if (joystickPresent()) readControls(0);
      drawCalibrationPrompt(ui, "Step 1\n\nCenter the joystick and press any button.");
      break;
    case 132: {
      setControllerHeading(ui, "Controller Calibration");
      drawCalibrationPrompt(ui, "Step 2\n\nRotate the joystick to all extents and press any button.");
      if (!joystickPresent()) break;
      // The controls are read before the axis values below, so that the marks show this frame's
      // position.
      readControls(0);
      drawOverlayRect(256, 256, 384, 384, 0x80000000u, 3.0f);
      // Axis 2 is the one read with a second argument of 1, and calibrationMarks maps it from 0
      // upwards instead of from -1.
      const SCalibrationMarks marks = calibrationMarks(getAxisValue(0, 0), getAxisValue(1, 0),
                                                       getAxisValue(2, 1), getAxisValue(3, 0));
      // The red marks are fixed reference points at the middle of each range, where
      // calibrationMarks puts x = y = 0, t = 0.5 and r = 0. Each white mark shows the live
      // position and is drawn after its red one.
      drawMark(320, 320, 0x80FF0000u, 2.0f);
      drawMark(marks.stickX, marks.stickY, 0x80FFFFFFu, 1.0f);
      drawMark(256, 320, 0x80FF0000u, 2.0f);
      drawMark(marks.thirdX, marks.thirdY, 0x80FFFFFFu, 1.0f);
      drawMark(384, 320, 0x80FF0000u, 2.0f);
      drawMark(marks.fourthX, marks.fourthY, 0x80FFFFFFu, 1.0f);
      break;
    }
    case 133: setControllerHeading(ui, "Device Type"); break;
    default: break;
  }
}
