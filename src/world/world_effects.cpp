#include "world/world_effects.h"

#include "render/mini3d.h"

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

EffectBlock gSmoke{800};
EffectBlock gSkidMarks{100};
EffectBlock gRipples{8192};

}  // namespace

void initSmoke() { gSmoke.reserve(); }
void killSmoke() { gSmoke.release(); }
void initSkidMarks() { gSkidMarks.reserve(); }
void killSkidMarks() { gSkidMarks.release(); }
void initRipples() { gRipples.reserve(); }
void killRipples() { gRipples.release(); }
int worldEffectBlocksHeld() {
  int n = 0;
  for (const EffectBlock* b : {&gSmoke, &gSkidMarks, &gRipples})
    n += b->block != nullptr;
  return n;
}
