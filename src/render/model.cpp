#include "render/model.h"

#include "render/mini3d.h"

namespace {
constexpr int kScratchVertices = 5000;
void* gScratch = nullptr;
}  // namespace

void initModelVertexPool() {
  if (!gScratch) gScratch = CMini3D::alloc32(kScratchVertices);
}

void killModelVertexPool() {
  CMini3D::free32(gScratch);
  gScratch = nullptr;
}
