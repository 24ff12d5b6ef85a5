/*
 * Forwards skid mark and ripple start-up and shutdown to their classes, and adds up the held
 * effect blocks, smoke included.
 */
#include "world/world_effects.h"

#include "world/ripple.h"
#include "world/skid.h"
#include "world/smoke.h"

void initSkidMarks() { CSkid::init(); }
void killSkidMarks() { CSkid::kill(); }
void initRipples() { CRipple::init(); }
void killRipples() { CRipple::kill(); }

int worldEffectBlocksHeld() {
  return int(smokeBlockHeld()) + int(CSkid::blockHeld()) + int(CRipple::blockHeld());
}
