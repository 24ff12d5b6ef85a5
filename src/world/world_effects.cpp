#include "world/world_effects.h"

#include "render/mini3d.h"
#include "world/ripple.h"
#include "world/skid.h"
#include "world/smoke.h"

namespace {

// One reserved block per effect.
struct EffectBlock {
  int vertices;
  void* block = nullptr;
  void reserve() {
    if (!block) block = CMini3D::alloc32(vertices);
  }
  void release() {
    CMini3D::free32(block);
    block = nullptr;
  }
};

EffectBlock gMirror{200};

}  // namespace

void initSkidMarks() { CSkid::init(); }
void killSkidMarks() { CSkid::kill(); }
void initRipples() { CRipple::init(); }
void killRipples() { CRipple::kill(); }
void initMirror() { gMirror.reserve(); }
void killMirror() { gMirror.release(); }

void resetSky() {}

int worldEffectBlocksHeld() {
  return int(smokeBlockHeld()) + int(CSkid::blockHeld()) + int(CRipple::blockHeld()) + int(gMirror.block != nullptr);
}
