#include "race/overlay.h"

#include "render/mini3d.h"
#include "ui/overlay_rect.h"

COverlay gOverlay;

// The gauge models come with the model loader; the vertex block is reserved now.
void COverlay::init() {
  if (!mVertices) mVertices = CMini3D::alloc32(64);
}

void COverlay::kill() {
  CMini3D::free32(mVertices);
  mVertices = nullptr;
}

void COverlay::drawRect(int x1, int y1, int x2, int y2, uint32_t colour, float depth) {
  drawOverlayRect(x1, y1, x2, y2, colour, depth);
}
