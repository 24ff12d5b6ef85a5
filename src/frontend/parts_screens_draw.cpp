// The drawing of the part screens: the shop's titles and its category
// list's description box, and the conflict question's rows kept below the
// box of part names; the rest is the garage's drawing.
#include "foundation/config/message_table.h"
#include "foundation/system/text_format.h"
#include "frontend/front_end_state.h"
#include "frontend/garage_screens.h"
#include "frontend/parts_screens.h"
#include "frontend/single_ui.h"
#include "race/category_names.h"
#include "ui/base_ui.h"

namespace {

// The conflict question's header ends with the question over the answers;
// its blank lines leave room for the box of names at y 180. Where the
// header ends higher, the list moves down so that the question's line comes
// below the box (the list lays itself out again in the next frame).
void keepQuestionBelowNames(CSinglePlayerUI& ui) {
  const CScrollingTextBox& box = ui.infoBox;
  if (!box.visible) return;
  const int h = CBaseUI::fontHeight(ui.list.font);
  const int needed = box.y + box.height + 2 * h;
  if (ui.list.originY < needed) ui.list.setYOffset(ui.list.yOffset + needed - ui.list.originY);
}

}  // namespace

void drawPartsScreen(CSinglePlayerUI& ui) {
  const int s = gCurrentState;
  if (s == 77) {
    copyText(ui.screenHeading, sizeof ui.screenHeading, translateMessage("Parts Purchase"));
    ui.list.setArea(1, ui.list.textX, 256, 640 - ui.leftMargin, 384);
  } else if (s == 59 || s == 60) {
    keepQuestionBelowNames(ui);
  } else if (s == 79 || s == 80 || s == 82 || s == 85 || (s >= 93 && s <= 95) || s == 97) {
    copyText(ui.screenHeading, sizeof ui.screenHeading, partCategoryDisplayName(ui.selectedPartCategory));
    if (s == 82) keepQuestionBelowNames(ui);
  }
  drawGarageScreen(ui);
}
