/*
 * Connects the bindings of gControllerManager with the game's functions through the buttonFunction
 * table, where the entry of a button slot holds the function index that slot serves. One function
 * may hold several slots. Name lookup and clearing walk the table and hand the manager a slot, not
 * a function; learning goes the other way, taking a slot from the manager and writing the function
 * into it.
 */
#include "frontend/controller_wrappers.h"

#include "foundation/input/controller_manager.h"
#include "foundation/system/text_format.h"
#include "race/key_bindings.h"

namespace {

constexpr int kNoFunction = kKeyBindingCount - 1;  // keyNone's index

// The none index passes this test too, because it is the last of the bindings.
bool isFunction(int function) { return function >= 0 && function < kKeyBindingCount; }

}  // namespace

void getAxisNameForRole(char* out, int outSize, int role) {
  if (!out || outSize <= 0) return;
  out[0] = 0;
  if (const Joystick::SAxis* axis = gControllerManager.getAxisForRole(role))
    gControllerManager.getElementName(axis, out, outSize);
}

void getButtonNameForFunction(char* out, int outSize, int function) {
  if (!out || outSize <= 0) return;
  out[0] = 0;
  if (!isFunction(function)) return;
  for (int slot = 0; slot < kButtonFunctionCount; ++slot) {
    if (buttonFunction[slot] != function) continue;
    // A slot may carry the function while the manager has no button for it, so the search then
    // goes on to the next slot.
    if (const Joystick::SButton* button = gControllerManager.getButtonForFunction(slot)) {
      gControllerManager.getElementName(button, out, outSize);
      return;
    }
  }
}

int learnAxisForRole(int role) { return gControllerManager.learnAxis(role) ? 1 : 0; }

int learnHat() { return gControllerManager.learnHat() ? 1 : 0; }

void clearButtonsForFunction(int function) {
  if (!isFunction(function)) return;
  for (int slot = 0; slot < kButtonFunctionCount; ++slot) {
    if (buttonFunction[slot] != function) continue;
    buttonFunction[slot] = kNoFunction;
    gControllerManager.clearButtonFunction(slot);
  }
}

int learnButtonForFunction(int function, bool onlyButton) {
  if (!isFunction(function)) return 0;
  Joystick::SButton* button = gControllerManager.detectButton();
  if (!button) return 0;
  if (onlyButton)
    for (int slot = 0; slot < kButtonFunctionCount; ++slot)
      if (buttonFunction[slot] == function) buttonFunction[slot] = kNoFunction;
  // The table entry is written after this call because the slot is known from its result; a
  // negative slot counts as nothing learned.
  const int slot = gControllerManager.bindButton(-1, button);
  if (slot < 0) return 0;
  buttonFunction[slot] = function;
  return 1;
}
