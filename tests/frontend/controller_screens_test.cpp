// The controller screens (120 to 133) and the key-binding operations: rows
// by device type, keys assigned on the assign-input screens and taken from
// other bindings, the rows selected on return, the default controls, the
// device type, axis swaps, a virtual joystick's axis and button learnt, the
// key names, the count of game controllers, the greyed force sliders and the
// driving-controls table drawn.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/input/control_records.h"
#include "foundation/input/controller_manager.h"
#include "foundation/input/truck_force.h"
#include "frontend/controller_screens.h"
#include "frontend/controller_wrappers.h"
#include "frontend/frontend_support.h"
#include "race/key_bindings.h"
#include "support/virtual_joystick.h"
#include "ui/font_fixture.h"

namespace {

// The menus on the bench with every binding, button function and control
// setting kept and put back after the test.
class ControllerScreens : public FrontEndBench {
 protected:
  // The tests write straight into global bindings and settings, so everything they may change is
  // copied here and written back in TearDown(). A test that touches a further global has to add it
  // to both.
  void SetUp() override {
    FrontEndBench::SetUp();
    std::remove(sFixture->file("control.txt").c_str());  // no bindings of an earlier case's stick
    // The table holds pointers to the key variables, so one loop covers the bindings of all lists.
    for (int i = 0; i < kKeyBindingCount; ++i) savedKeys[i] = *gKeyBindings.keys[i];
    std::memcpy(savedFunctions, buttonFunction, sizeof savedFunctions);
    savedType = controllerType;
    savedShifter = useRSShifter;
    savedResponse = steeringResponse;
    savedEnabled = gTruckForce.enabled;
    std::memcpy(savedRecords, gControlRecords, sizeof savedRecords);
  }
  void TearDown() override {
    releaseControllers();
    // The file is removed after the controllers are released, so that one written during the
    // release would not reach the next case either.
    std::remove(sFixture->file("control.txt").c_str());
    gControllerManager.pendingBindings.clear();
    Joystick::gBindings = Joystick::SBindings();
    for (int i = 0; i < kKeyBindingCount; ++i) *gKeyBindings.keys[i] = savedKeys[i];
    std::memcpy(buttonFunction, savedFunctions, sizeof savedFunctions);
    controllerType = savedType;
    useRSShifter = savedShifter;
    steeringResponse = savedResponse;
    gTruckForce.enabled = savedEnabled;
    std::memcpy(gControlRecords, savedRecords, sizeof savedRecords);
    // A test that stopped early may have left a key down; the next one would read it as pressed.
    clearKeyTables();
    FrontEndBench::TearDown();
  }
  // The menus open on a state built from `from`.
  void openOn(int from, int state) {
    // `from` matters as much as `state`: the row selected on the new screen depends on where the
    // player came from.
    openMenus();
    buildFrom(from, state);
    settle();
  }
  // Frames until the screen is `state` and settled.
  void settleOn(int state) {
    // The limit of 100 frames turns a screen that never comes into a failed check instead of an
    // endless loop.
    for (int i = 0; i < 100 && gCurrentState != state; ++i) frame();
    settle();
    ASSERT_EQ(gCurrentState, state);
  }

  int savedKeys[kKeyBindingCount] = {};
  int savedFunctions[kButtonFunctionCount] = {};
  int savedType = 4, savedShifter = 0, savedEnabled = 1;
  float savedResponse = 1.0f;
  SControlRecord savedRecords[kControlRecordCount] = {};
};

// ---------------------------------------------------------------- key operations

TEST_F(ControllerScreens, PollPressedKeyGivesTheHighestCodeHeld) {
  clearKeyTables();
  EXPECT_EQ(CSinglePlayerUI::pollPressedKey(), -1);
  // Two keys are down at once, 30 and 200, and the higher code is the answer.
  gKeyDown[30] = 1;
  gKeyDown[200] = 1;
  EXPECT_EQ(CSinglePlayerUI::pollPressedKey(), 200);
  // 599 is still polled like a key, though it is also the value that an unassigned binding holds.
  gKeyDown[599] = 1;
  EXPECT_EQ(CSinglePlayerUI::pollPressedKey(), 599);
  // Esc and Enter are never assigned; the next key down is.
  clearKeyTables();
  gKeyDown[28] = 1;
  EXPECT_EQ(CSinglePlayerUI::keyToAssign(), -1);
  gKeyDown[1] = 1;
  gKeyDown[28] = 0;
  EXPECT_EQ(CSinglePlayerUI::keyToAssign(), -1);
}

TEST_F(ControllerScreens, AssigningAKeyTakesItFromEveryOtherBinding) {
  keyBrake = 0x1F;
  keyShiftToGear3 = 0x1F;  // a binding of another list holding the same key
  gKeyDown[0x1F] = 1;
  // Assigning looks through the bindings of all lists, not just the one on screen, because one key
  // may serve only one function. The gear binding loses the key just as the brake does.
  CSinglePlayerUI::assignKey(&keyAccelerate, 0x1F);
  EXPECT_EQ(keyAccelerate, 0x1F);
  EXPECT_EQ(keyBrake, 599);
  EXPECT_EQ(keyShiftToGear3, 599);
  // If the key stayed down in the table, the same press could be read again by whatever polls
  // next.
  EXPECT_EQ(gKeyDown[0x1F], 0) << "the press is consumed";
  EXPECT_STREQ(CSinglePlayerUI::keyLabel(keyBrake), "");
}

TEST_F(ControllerScreens, KeyLabelsNameCodesBelow512Only) {
  // 511 is the last code with a name. The unassigned value 599 lies above the limit, so its cell
  // in the tables stays empty.
  EXPECT_STRNE(CSinglePlayerUI::keyLabel(511), "");
  EXPECT_STRNE(CSinglePlayerUI::keyLabel(0x23), "");
  EXPECT_STREQ(CSinglePlayerUI::keyLabel(512), "");
  EXPECT_STREQ(CSinglePlayerUI::keyLabel(599), "");
}

// Types 1, 2 and 3 count as game controllers, 0 and 4 do not: {1, 2, 3, 4} gives 3 and {0, 4, 0,
// 4} gives 0.
TEST_F(ControllerScreens, CountsTheRecordsOfGameControllers) {
  const struct {
    int types[4];
    int count;
  } cases[] = {{{3, 4, 4, 4}, 1}, {{1, 2, 3, 4}, 3}, {{0, 4, 0, 4}, 0}, {{1, 1, 1, 1}, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    for (int i = 0; i < 4; ++i) gControlRecords[i].type = c.types[i];
    EXPECT_EQ(CSinglePlayerUI::countGameControllers(), c.count);
  }
}

TEST_F(ControllerScreens, DefaultSettingsRestoreEveryBindingAndButtonFunction) {
  // The row is chosen on the overlay list, while the changed keys belong to the driving, overlay
  // and gear lists: the reset covers all of them, whichever screen it is called from.
  openOn(120, 123);  // the overlay list
  keyAccelerate = 0x10;
  keyFinder = 0x11;
  keyShiftToGear6 = 0x12;
  buttonFunction[0] = kFnWinch;
  buttonFunction[31] = kFnHorn;
  choose("Default Settings");
  for (int i = 0; i < kKeyBindingCount; ++i) {
    SCOPED_TRACE(gKeyBindings.names[i]);
    EXPECT_EQ(*gKeyBindings.keys[i], gKeyBindings.defaults[i]);
  }
  for (int slot = 0; slot < kButtonFunctionCount; ++slot) EXPECT_EQ(buttonFunction[slot], defButtonFunction[slot]);
}

TEST_F(ControllerScreens, DefaultSettingsUnbindTheAxisRolesBeforeAssigningAgain) {
  ScopedVirtualJoystick joystick(stick("Reset Stick", 3, 4, 0));
  ASSERT_TRUE(initControllers());
  // The axis that initControllers() gave to steering is remembered, as it is the one the reset has
  // to find again.
  Joystick::SAxis* steering = gControllerManager.getAxisForRole(Joystick::kRoleX);
  ASSERT_NE(steering, nullptr);
  // The steering role moved to the third axis; the default puts back the first.
  Joystick::SAxis* third = gControllerManager.getAxis(2);
  ASSERT_NE(third, nullptr);
  gControllerManager.bindAxis(Joystick::kRoleX, third);
  ASSERT_EQ(gControllerManager.getAxisForRole(Joystick::kRoleX), third);
  // The role sits on the third axis at this point. The reset has to take it off there, or the role
  // would not be free to go back to the first.
  CSinglePlayerUI::resetControls();
  EXPECT_EQ(gControllerManager.getAxisForRole(Joystick::kRoleX), steering);
}

// ---------------------------------------------------------------- the set-up menu and its lists

TEST_F(ControllerScreens, TheSetUpMenuOffersForceFeedbackOnlyOffTheKeyboard) {
  // The type is set before the screen is built, because the rows are chosen while building.
  controllerType = kControllerKeyboard;
  openOn(112, 120);
  EXPECT_EQ(rowTitles(), (std::vector<std::string>{"Device Type", "Driving Controls", "Overlay Controls",
                                                   "GearShift Controls", "Advanced Options"}));
  controllerType = kControllerWheel;
  buildFrom(112, 120);
  // The extra row comes last, so the indexes of the other five are the same with and without it.
  EXPECT_EQ(rowOf("Force Feedback"), 5);
  // The row of the list left is selected on the way back.
  const struct {
    // Row 5 exists only because the wheel is still the device type here. 133 leads back to "Device
    // Type", and 112, which is none of the lists, also gives row 0.
    int from, row;
  } back[] = {{121, 1}, {123, 2}, {125, 3}, {128, 4}, {129, 5}, {133, 0}, {112, 0}};
  for (const auto& b : back) {
    SCOPED_TRACE(b.from);
    buildFrom(b.from, 120);
    EXPECT_EQ(ui().list.getSelection(), b.row);
  }
}

TEST_F(ControllerScreens, EveryListHasItsRowsAndFont) {
  openOn(120, 121);
  EXPECT_EQ(rowTitles(), (std::vector<std::string>{"Steer Left", "Steer Right", "Throttle", "Brake", "Horn",
                                                   "Emergency Brake", "Upshift", "Downshift", "Drive Mode",
                                                   "Rescue", "Headlights", "Winch", "Default Settings"}));
  EXPECT_EQ(ui().list.font, ui().mainFont);
  // The driving list has 13 rows with "Default Settings", so all of them are visible without
  // scrolling.
  EXPECT_EQ(ui().list.visibleRows, 13);
  buildFrom(120, 123);
  EXPECT_EQ(rowTitles(), (std::vector<std::string>{"Finder Arrow", "Dash", "Timing Information", "Map",
                                                   "Vehicle Names", "Chat Message", "Change View", "Next Vehicle",
                                                   "Default Settings"}));
  buildFrom(120, 125);
  EXPECT_EQ(rowTitles(), (std::vector<std::string>{"Park", "Reverse", "Neutral", "1st Gear", "2nd Gear",
                                                   "3rd Gear", "4th Gear", "5th Gear", "6th Gear",
                                                   "Use RS Shifter", "Default Settings"}));
  // The set-up menu goes back to the small font after a list with the main font; a build must
  // therefore set the font itself and not keep the last one.
  buildFrom(120, 120);
  EXPECT_EQ(ui().list.font, ui().smallFont);
}

TEST_F(ControllerScreens, AKeyAssignedToHornMovesFromRescueAndSelectsTheRow) {
  // The rescue function holds the key first, so the assignment has something to take it from.
  keyHelicopter = 0x23;  // H
  openOn(120, 121);
  choose("Horn");
  settleOn(122);
  EXPECT_STREQ(ui().list.headerText, "Assign input");
  EXPECT_EQ(rowTitles(), std::vector<std::string>{"Cancel"});
  keyPress(0x23);
  // The assign screen sees the press in this frame and asks for the list; settleOn() then waits
  // out the change of screen.
  frame();
  settleOn(121);
  EXPECT_EQ(keyHorn, 0x23);
  EXPECT_EQ(keyHelicopter, 599);
  EXPECT_EQ(ui().list.getSelection(), 4);
}

TEST_F(ControllerScreens, AKeyHeldWithEnterOrEscBindsTheHighestOtherKey) {
  // Enter, the key that opened the screen, is still down when W is pressed.
  openOn(120, 121);
  ui().list.setSelection(rowOf("Horn"));
  // Enter is pressed by hand in place of choose(), so that it is still down when the assign screen
  // starts to poll.
  keyDown(kScanEnter);
  settleOn(122);
  keyDown(0x11);  // W
  frame();
  settleOn(121);
  EXPECT_EQ(keyHorn, 0x11);
  // Both keys go up before the next part, so that their release is not mixed with the table
  // written directly below.
  keyUp(0x11);
  keyUp(kScanEnter);
  settle();
  // Esc, Enter and a lower key held at once: the lower key binds.
  clearKeyTables();
  gKeyDown[kScanEsc] = 1;
  gKeyDown[kScanEnter] = 1;
  // Enter (28) is higher than 0x10 (16), so taking just the highest code would give Enter and then
  // nothing. The search has to pass over Enter and Esc and go on to the lower codes.
  gKeyDown[0x10] = 1;
  EXPECT_EQ(CSinglePlayerUI::keyToAssign(), 0x10);
}

TEST_F(ControllerScreens, TheRowOfTheTargetIsSelectedOnReturn) {
  openOn(120, 121);
  const struct {
    // The target function decides the row: winch is row 11 and throttle row 2. With target -1 the
    // driving list comes back on row 4, and a function that the overlay list does not have gives
    // row 0.
    int from, target, state, row;
  } cases[] = {{122, kFnWinch, 121, 11}, {127, -1, 121, 4}, {122, kFnAccelerate, 121, 2},
               {124, 44 /* not an overlay binding */, 123, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    ui().assignFunction = c.target;
    buildFrom(c.from, c.state);
    EXPECT_EQ(ui().list.getSelection(), c.row);
  }
  // The gear list: the sixth gear's row.
  ui().assignFunction = kFnShiftToGear6;
  buildFrom(126, 125);
  EXPECT_EQ(ui().list.getSelection(), 8);
}

TEST_F(ControllerScreens, EnterOrEscOnTheAssignScreenChangesNothing) {
  // Compared after each of the three ways out, so none of them may clear the binding or replace
  // it.
  const int horn = keyHorn;
  openOn(120, 121);
  choose("Horn");
  settleOn(122);
  pressAndSettle(kScanEnter);
  EXPECT_EQ(gCurrentState, 121);
  EXPECT_EQ(keyHorn, horn);
  choose("Horn");
  settleOn(122);
  pressAndSettle(kScanEsc);
  EXPECT_EQ(gCurrentState, 121);
  EXPECT_EQ(keyHorn, horn);
  // A click on "Cancel" leaves the binding as it was: the mouse button it
  // holds is no key to bind.
  choose("Horn");
  settleOn(122);
  const int cancel = rowOf("Cancel");
  // Without a "Cancel" row there would be no centre to click on, so the test stops here.
  ASSERT_GE(cancel, 0);
  int x = 0, y = 0;
  rowCentre(cancel, x, y);
  click(x, y);
  // The click needs frames to take effect, so the loop waits until screen 122 is left, for 100
  // frames at most.
  for (int i = 0; i < 100 && gCurrentState == 122; ++i) frame();
  settle();
  EXPECT_EQ(gCurrentState, 121);
  EXPECT_EQ(keyHorn, horn);
}

TEST_F(ControllerScreens, AMovedAxisDuringSteerLeftBindsSteeringAndFreesItsButtons) {
  ScopedVirtualJoystick joystick(stick("Learn Stick", 3, 4, 0));
  ASSERT_TRUE(initControllers());
  // The role is emptied first, so an axis found in it at the end can only have been learnt on the
  // screen.
  gControllerManager.clearAxisRole(Joystick::kRoleX);
  // A button already steers left. Once an axis steers, that button has to lose the function, or
  // two inputs would serve it.
  buttonFunction[0] = kFnTurnLeft;
  openOn(120, 121);
  choose("Steer Left");
  settleOn(122);
  // One frame passes with the axis at rest, so the move happens while the screen is already
  // watching.
  frame();
  joystick.axis(0, 32000);
  // Frames of a tenth of a second, 20 at most, give the screen up to two seconds to notice the
  // move.
  for (int i = 0; i < 20 && gCurrentState == 122; ++i) frame(0.1);
  settleOn(121);
  EXPECT_NE(gControllerManager.getAxisForRole(Joystick::kRoleX), nullptr);
  EXPECT_NE(buttonFunction[0], kFnTurnLeft);
}

TEST_F(ControllerScreens, APressedButtonDuringHornTakesTheFunction) {
  ScopedVirtualJoystick joystick(stick("Button Stick", 2, 4, 0));
  ASSERT_TRUE(initControllers());
  openOn(120, 121);
  choose("Horn");
  settleOn(122);
  frame();
  joystick.button(2, true);
  for (int i = 0; i < 20 && gCurrentState == 122; ++i) frame(0.1);
  // The button is let go before the list settles, so it is not still held when the next screen
  // reads the stick.
  joystick.button(2, false);
  settleOn(121);
  // A slot counts only if a real button is attached to it. The function table can name the horn in
  // a slot for which this stick has no button.
  int slots = 0;
  for (int slot = 0; slot < kButtonFunctionCount; ++slot)
    if (buttonFunction[slot] == kFnHorn && gControllerManager.getButtonForFunction(slot)) ++slots;
  EXPECT_EQ(slots, 1);
  char name[64];
  // The name is looked up by function and not by slot, the way a table row asks for it.
  getButtonNameForFunction(name, sizeof name, kFnHorn);
  EXPECT_STRNE(name, "");
}

// A second button learned for the throttle joins the first; a second
// button learned for any other function (the horn) takes it from the first.
TEST_F(ControllerScreens, TheThrottleKeepsEveryButtonLearnedForItOtherFunctionsOnlyTheLast) {
  // The throttle is expected in two slots and the horn in one, after the same two presses of
  // buttons 1 and 3.
  const struct {
    const char* row;
    int function;
    int buttons;  // holding the function after two were learned
  } cases[] = {{"Throttle", kFnAccelerate, 2}, {"Horn", kFnHorn, 1}};
  ScopedVirtualJoystick joystick(stick("Two Button Stick", 2, 4, 0));
  ASSERT_TRUE(initControllers());
  openOn(120, 121);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.row);
    for (const int pressed : {1, 3}) {
      choose(c.row);
      settleOn(122);
      frame();
      joystick.button(pressed, true);
      for (int i = 0; i < 20 && gCurrentState == 122; ++i) frame(0.1);
      joystick.button(pressed, false);
      settleOn(121);
    }
    int slots = 0;
    for (int slot = 0; slot < kButtonFunctionCount; ++slot)
      if (buttonFunction[slot] == c.function && gControllerManager.getButtonForFunction(slot)) ++slots;
    EXPECT_EQ(slots, c.buttons);
    // The slots just learned are emptied, so the buttons are free again before the horn's turn.
    for (int slot = 0; slot < kButtonFunctionCount; ++slot)
      if (buttonFunction[slot] == c.function) buttonFunction[slot] = kKeyBindingCount - 1;  // none
  }
}

TEST_F(ControllerScreens, SwappingAnAxisFlipsItsFlagAndWithoutOneDoesNothing) {
  ScopedVirtualJoystick joystick(stick("Swap Stick", 2, 2, 0));
  ASSERT_TRUE(initControllers());
  openOn(120, 128);
  Joystick::SAxis* steering = gControllerManager.getAxisForRole(Joystick::kRoleX);
  ASSERT_NE(steering, nullptr);
  // The starting flag is read and not assumed, and both expectations below are worked out from it.
  const int before = steering->swap;
  choose("Swap Steering Axis");
  EXPECT_EQ(steering->swap, before ? 0 : 1);
  // The choice flips the flag at once; the "Yes" or "No" on the row follows with the next frame.
  frame();
  EXPECT_STREQ(ui().item(kItemSwapSteeringAxis).name, before ? "No" : "Yes");
  // The pointer for the role is now null, so both the swap and the text of the row have to manage
  // without an axis.
  gControllerManager.clearAxisRole(Joystick::kRoleThrottle);
  choose("Swap Throttle Axis");  // no throttle axis: nothing to flip, nothing fails
  frame();
  EXPECT_STREQ(ui().item(kItemSwapThrottleAxis).name, "No");
}

TEST_F(ControllerScreens, DeviceTypeListSelectsAndSetsTheType) {
  // Types 1, 2 and 3 have the row of the same number and type 4 has row 0. Values without a row of
  // their own, such as 0 and 7, also give row 0.
  const struct {
    int type, row;
  } rows[] = {{4, 0}, {1, 1}, {2, 2}, {3, 3}, {0, 0}, {7, 0}};
  openMenus();
  for (const auto& r : rows) {
    SCOPED_TRACE(r.type);
    EXPECT_EQ(deviceTypeRow(r.type), r.row);
    controllerType = r.type;
    buildFrom(120, 133);
    EXPECT_EQ(ui().list.getSelection(), r.row);
  }
  // The way back from row to type: row 0 stands for type 4, so a row number cannot be used as the
  // type directly.
  const int types[] = {4, 1, 2, 3};
  for (int row = 0; row < 4; ++row) {
    buildFrom(120, 133);
    ui().list.setSelection(row);
    ui().select();
    EXPECT_EQ(controllerType, types[row]);
    // No frame has run since select(), so the return to 120 is only requested at this point, while
    // the type is already set.
    EXPECT_EQ(ui().requestedState, 120);
  }
}

TEST_F(ControllerScreens, RsShifterFlipsAndShowsOnItsRow) {
  useRSShifter = 0;
  openOn(120, 125);
  choose("Use RS Shifter");
  EXPECT_EQ(useRSShifter, 1);
  frame();
  EXPECT_STREQ(ui().item(kItemUseRSShifter).name, "Yes");
}

TEST_F(ControllerScreens, ForcesOffGreyTheStrengthSlidersAndRows) {
  controllerType = kControllerWheel;
  // Forces start switched on, so the single choice below has to switch them off.
  gTruckForce.enabled = 1;
  openOn(120, 129);
  frame();
  EXPECT_EQ(ui().forceStrengthSlider.enabled, 1);
  EXPECT_EQ(ui().list.rows[1].enabled, 1);
  choose("Enable Forces");
  EXPECT_EQ(gTruckForce.enabled, 0);
  // The choice changes only the setting. The frame after it carries the setting to the sliders and
  // to rows 1 and 2.
  frame();
  EXPECT_EQ(ui().forceStrengthSlider.enabled, 0);
  EXPECT_EQ(ui().springStrengthSlider.enabled, 0);
  EXPECT_EQ(ui().list.rows[1].enabled, 0);
  EXPECT_EQ(ui().list.rows[2].enabled, 0);
  EXPECT_STREQ(ui().item(kItemEnableForces).name, "No");
}

TEST_F(ControllerScreens, SensitivitySliderShowsTheResponse) {
  steeringResponse = 1.5f;
  openOn(120, 128);
  // A response of 1.5 stands at three quarters of the slider's range and is shown as 75, which
  // fits a full scale of 2.
  EXPECT_NEAR(ui().sensitivitySlider.value / (ui().sensitivitySlider.maximum - ui().sensitivitySlider.minimum), 0.75f,
              0.01f);
  frame();
  EXPECT_STREQ(ui().sensitivitySlider.valueText, "75");
}

// The sensitivity table's two headers both stand on a drop shadow: a black
// copy two pixels down and right.
TEST_F(ControllerScreens, TheSensitivityTableHeadersAreDrawnWithTheirShadows) {
  openOn(120, 130);
  auto* queue = new RecordingQueue;
  // This time the recorder goes into the ui's own main font, which the screen draws its headers
  // with.
  ui().mainFont->setDelegate(queue);
  ui().mainFont->useDelegate = 1;
  drawControllerScreen(ui());
  // The texts are looked up only after the flush, which sends on what the screen has queued.
  ui().flushText();
  for (const char* header : {"Function", "Sensitivity"}) {
    SCOPED_TRACE(header);
    const RecordingQueue::Drawn* text = queue->coloured(header);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->y, 74);
    bool shadow = false;
    // The shadow has to be the same text in black at exactly +2 and +2, so the two headers cannot
    // pass with each other's shadow.
    for (const RecordingQueue::Drawn& d : queue->drawn)
      shadow = shadow || (d.text == header && (d.colour & 0xFFFFFF) == 0 && d.x == text->x + 2 && d.y == text->y + 2);
    EXPECT_TRUE(shadow);
  }
  // The font stops using the delegate before it is taken away, so no draw in between can go
  // through a null one. The queue and the texts found in it are not to be read after this.
  ui().mainFont->useDelegate = 0;
  ui().mainFont->setDelegate(nullptr);
}

TEST_F(ControllerScreens, CalibrationStepsOnButtonsPressedAfterTheFade) {
  ScopedVirtualJoystick joystick(stick("Calibration Stick", 2, 4, 0));
  ASSERT_TRUE(initControllers());
  openOn(120, 131);
  // With no button down, step 1 neither ends by itself nor asks for another state.
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_EQ(gCurrentState, 131);
  EXPECT_EQ(ui().requestedState, 131);
  joystick.button(1, true);
  // Button 1 stays down through the change of screen, which is the case step 2 has to tell from a
  // new press.
  settleOn(132);
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_EQ(ui().requestedState, 132) << "the button of step 1 is still held";
  joystick.button(1, false);
  // One frame with every button up is needed. If the next press came in the same frame, step 2
  // would never see the release.
  frame();
  // A different button from step 1 ends step 2: the press counts, not which button it is.
  joystick.button(2, true);
  settleOn(120);
  joystick.button(2, false);
}


// Step 1 takes a button that is held once its fade is over, even one held
// from before; step 2 then waits for a press of its own.
TEST_F(ControllerScreens, CalibrationStepOneTakesAButtonHeldWhenItsFadeEnds) {
  ScopedVirtualJoystick joystick(stick("Calibration Stick", 2, 4, 0));
  ASSERT_TRUE(initControllers());
  // The button is down before the screen opens. Step 1 reads whether a button is held, whereas
  // step 2 needs a change from up to down.
  joystick.button(0, true);
  openOn(120, 131);
  settleOn(132);
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_EQ(ui().requestedState, 132) << "the button of step 1 is still held";
  joystick.button(0, false);
  frame();
  // The same button is good for both steps, provided it was let go in between.
  joystick.button(0, true);
  settleOn(120);
  joystick.button(0, false);
}

// Step 2 takes a button only after every button was up: a second button
// pressed while the one of step 1 is still held does not end it.
TEST_F(ControllerScreens, CalibrationStepTwoWaitsForEveryButtonToBeReleased) {
  ScopedVirtualJoystick joystick(stick("Calibration Stick", 2, 4, 0));
  ASSERT_TRUE(initControllers());
  joystick.button(0, true);
  openOn(120, 131);
  settleOn(132);
  for (int i = 0; i < 5; ++i) frame();
  // This is a new press, but button 0 is still down, so step 2 has not yet seen all buttons up.
  joystick.button(1, true);
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_EQ(ui().requestedState, 132) << "button 0 was never let go";
  // Letting go of button 0 leaves button 1 held. At no moment so far were all buttons up, so step
  // 2 goes on waiting.
  joystick.button(0, false);
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_EQ(ui().requestedState, 132) << "button 1 is still the one held since before";
  joystick.button(1, false);
  // The first frame in which nothing is held; from here on a press ends the step.
  frame();
  joystick.button(3, true);
  settleOn(120);
  joystick.button(3, false);
}

TEST_F(ControllerScreens, CalibrationMarksFollowTheAxes) {
  // The stick mark moves 64 pixels around 320 on both axes: x = 0.5 gives 352 and y = -0.5 gives
  // 288. The third value runs from 0 to 1, as 256 + 128 x t, so 0.5 gives 320. The fourth runs
  // from -1 to 1 around 320: 0.999 gives 383.9, cut to 383.
  const struct {
    float x, y, t, r;
    SCalibrationMarks marks;
  } cases[] = {
      {0.0f, 0.0f, 0.0f, 0.0f, {320, 320, 256, 256, 384, 320}},
      {-1.0f, 1.0f, 1.0f, -1.0f, {256, 384, 256, 384, 384, 256}},
      {0.5f, -0.5f, 0.5f, 0.999f, {352, 288, 256, 320, 384, 383}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    const SCalibrationMarks m = calibrationMarks(c.x, c.y, c.t, c.r);
    EXPECT_EQ(m.stickX, c.marks.stickX);
    EXPECT_EQ(m.stickY, c.marks.stickY);
    EXPECT_EQ(m.thirdX, c.marks.thirdX);
    EXPECT_EQ(m.thirdY, c.marks.thirdY);
    EXPECT_EQ(m.fourthX, c.marks.fourthX);
    EXPECT_EQ(m.fourthY, c.marks.fourthY);
  }
}

// ---------------------------------------------------------------- pictures

// The driving-controls table through the software renderer and the OpenGL
// driver: the key names in the column at the list's name x, nothing in the
// cell of an unassigned key, the button column 120 further, the blue header.
class ControllerPictures : public FrontEndBench {
 protected:
  // The base SetUp() is not called: drivingTable() starts a screen of its own for each renderer.
  // Only the key bindings are changed, so only they are kept.
  void SetUp() override {
    for (int i = 0; i < kKeyBindingCount; ++i) savedKeys[i] = *gKeyBindings.keys[i];
  }
  void TearDown() override {
    // drivingTable() stops its own screen at its end; this covers one that is still open when the
    // test is over.
    if (folder) stopScreen();
    for (int i = 0; i < kKeyBindingCount; ++i) *gKeyBindings.keys[i] = savedKeys[i];
  }
  // The places are stored beside the picture because the ui they are read from is gone once the
  // screen is stopped.
  struct SDrivingTable {
    SPicture picture;
    int k = 0, firstRow = 0, fifthRow = 0, h = 0;
  };
  SDrivingTable drivingTable(const char* renderer) {
    SDrivingTable t;
    startScreen(640, 480, renderer);
    // A fatal check inside startScreen() leaves only that function, so the failure has to be asked
    // for here. The caller then gets an empty table.
    if (HasFatalFailure()) return t;
    keyTurnLeft = 0x1E;  // A
    keyHorn = 599;       // unassigned
    gResumeState = kStateMainMenu;
    createSingleUI();
    // The mouse is put in the corner, away from the rows, so that hovering cannot change the
    // selection in one of the pictures.
    gMouseX = gMouseY = 0;
    gCurrentState = 120;
    ui().rebuildPending = 1;
    ui().changeState(121);
    // The fade is ended by hand and the frame time is 0, so the one update() below shows the
    // finished screen with no time passing.
    ui().fadeTime = 0.0f;
    ui().fadeActive = ui().fadeOut = 0;
    gFrameTime = 0;
    ui().update();
    // Set after update(), so the selected row has the same full brightness in both pictures.
    ui().list.pulse = 1.0f;
    t.picture = drawnPicture();
    t.k = ui().list.getNameColumnX();
    t.firstRow = ui().list.getRowY(0);
    t.fifthRow = ui().list.getRowY(4);
    t.h = ui().getFontHeight();
    // The pictures are also written to disk when this variable names a folder; without it the test
    // leaves no files.
    if (const char* folderName = std::getenv("DC_PICTURE_FOLDER"))
      savePicture(t.picture, (std::string(folderName) + "/driving_controls_" + (renderer ? "opengl" : "software") +
                              ".tga").c_str());
    // The screen is closed before the function returns, so the next renderer starts from nothing.
    stopScreen();
    return t;
  }
  // Counts in the rectangle from x0, y0 up to but not including x1, y1. All three channels must be
  // above 200, which leaves out the darker blended edges of letters.
  static int whitePixels(const SPicture& p, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const Rgb c = p.at(x, y);
        n += c.r > 200 && c.g > 200 && c.b > 200;
      }
    return n;
  }
  static int bluePixels(const SPicture& p, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        const Rgb c = p.at(x, y);
        // Red and green may be up to 39 away from 112 and 152, so the two renderers need not give
        // identical shades.
        n += std::abs(c.r - 112) < 40 && std::abs(c.g - 152) < 40 && c.b > 200;
      }
    return n;
  }
  static void expectTable(const SDrivingTable& t, const char* renderer) {
    SCOPED_TRACE(renderer);
    // The key is a single letter, so 40 pixels are wide enough, and more than 3 white pixels are
    // asked for so that a stray one is not taken for text.
    EXPECT_GT(whitePixels(t.picture, t.k, t.firstRow, t.k + 40, t.firstRow + t.h), 3) << "no key on row 0";
    // Row 4 is the horn, unassigned for the picture, so not one white pixel is allowed. The 100
    // pixels searched end before the button column at + 120.
    EXPECT_EQ(whitePixels(t.picture, t.k, t.fifthRow, t.k + 100, t.fifthRow + t.h), 0)
        << "an unassigned key shows a name";
    // The headers are at y = 74 whatever the rows do. The key and button columns follow the list's
    // name column, while "Function" is searched for from the fixed x of 32.
    EXPECT_GT(bluePixels(t.picture, t.k, 74, t.k + 40, 74 + t.h), 3) << "no \"Key\" header at the name column";
    EXPECT_GT(bluePixels(t.picture, t.k + 120, 74, t.k + 200, 74 + t.h), 3) << "no \"Button\\Axis\" header";
    EXPECT_GT(bluePixels(t.picture, 32, 74, 100, 74 + t.h), 3) << "no \"Function\" header";
  }
  int savedKeys[kKeyBindingCount] = {};
};

TEST_F(ControllerPictures, TheDrivingTableThroughBothRenderers) {
  // A null name gives the software renderer. Each call opens the menus anew and closes them again,
  // so the two pictures share no state besides the key bindings.
  const SDrivingTable software = drivingTable(nullptr);
  const SDrivingTable gl = drivingTable("fwrgl.dll");
  // Checked before the pictures are used, because a renderer that failed to start returned an
  // empty one.
  ASSERT_FALSE(HasFatalFailure());
  expectTable(software, "software");
  expectTable(gl, "fwrgl");
  const SPictureDifference d = comparePictures(software.picture, gl.picture, 24, 12);
  // The average difference is checked for red, green and blue separately, so a fault in one
  // channel cannot be evened out by the other two.
  for (int c = 0; c < 3; ++c) EXPECT_LT(d.meanDifference[c], 4.0) << "channel " << c;
  EXPECT_GE(d.shareClose, 0.95);  // the table is mostly text, whose edges the rasterisers draw apart
}

}  // namespace
