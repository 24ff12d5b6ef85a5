/*
 * Empties key tables, mouse buttons and typed keys in one call.
 */
#include "ui/draw2d.h"

#include "foundation/input_state.h"

void init2d() {}
void kill2d() {}

void flushKeyboard() {
  clearKeyTables();
  clearMouseButtons();
  clearTypedKeys();
}
