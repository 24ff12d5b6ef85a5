// The drawing of the parts shop's screens: their titles and the category
// list's description box; the rest is the garage's drawing.
#include "foundation/config/message_table.h"
#include "foundation/system/text_format.h"
#include "frontend/front_end_state.h"
#include "frontend/garage_screens.h"
#include "frontend/parts_screens.h"
#include "frontend/single_ui.h"
#include "race/category_names.h"

void drawPartsScreen(CSinglePlayerUI& ui) {
  const int s = gCurrentState;
  if (s == 77) {
    copyText(ui.screenHeading, sizeof ui.screenHeading, translateMessage("Parts Purchase"));
    ui.list.setArea(1, ui.list.textX, 256, 640 - ui.leftMargin, 384);
  } else if (s == 79 || s == 80 || s == 82 || s == 85 || (s >= 93 && s <= 95) || s == 97) {
    copyText(ui.screenHeading, sizeof ui.screenHeading, partCategoryDisplayName(ui.selectedPartCategory));
  }
  drawGarageScreen(ui);
}
