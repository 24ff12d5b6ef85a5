/*
 * Passes the start and stop of skid marks and ripples to their classes, and adds up the blocks
 * held, smoke's included.
 */
#include "scene/world_effects.h"

#include "scene/ripple.h"
#include "scene/skid.h"
#include "scene/smoke.h"

void initSkidMarks() { CSkid::init(); }
void killSkidMarks() { CSkid::kill(); }
void initRipples() { CRipple::init(); }
void killRipples() { CRipple::kill(); }

int worldEffectBlocksHeld() {
  return int(smokeBlockHeld()) + int(CSkid::vertexBlock() != nullptr) + int(CRipple::blockHeld());
}
