#include "race/level_indicator.h"

#include "foundation/system/entry_point.h"
#include "foundation/system/text_format.h"

CLevelIndicator gLevelIndicator;

void CLevelIndicator::start(int total) {
  stepsDone = 0;
  totalSteps = total;
  barColour = 252;
  active = 1;
  copyText(lastStepName, sizeof lastStepName, "Start level indicator");
}

void CLevelIndicator::step(const char* name) {
  if (!active) return;
  if (stepsDone < totalSteps) ++stepsDone;
  if (!name) return;
  debugPrintf("} %s\n%s {\n", lastStepName, name);
  copyText(lastStepName, sizeof lastStepName, name);
}

void CLevelIndicator::end() {
  if (active) debugPrintf("} %s\n", lastStepName);
  active = 0;
}
