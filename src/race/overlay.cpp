#include "race/overlay.h"

#include "render/mini3d.h"

COverlay gOverlay;

// The gauge models come with the model loader; the vertex block is reserved now.
void COverlay::init() {
  if (!mVertices) mVertices = CMini3D::alloc32(64);
}

void COverlay::kill() {
  CMini3D::free32(mVertices);
  mVertices = nullptr;
}
