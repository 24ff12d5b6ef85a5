#include "ui/overlay_rect.h"

#include "render/mini3d.h"

void drawOverlayRect(int x1, int y1, int x2, int y2, uint32_t colour, float depth) {
  if (depth <= 0.0f) depth = CMini3D::next2DDepth();
  const SD3DTLVertex corner = {0.0f, 0.0f, depth, 1.0f / depth, colour, 0, 0.5f, 0.5f};
  SD3DTLVertex quad[4] = {corner, corner, corner, corner};
  quad[0].sx = float(x1), quad[0].sy = float(y1);
  quad[1].sx = float(x2), quad[1].sy = float(y1);
  quad[2].sx = float(x2), quad[2].sy = float(y2);
  quad[3].sx = float(x1), quad[3].sy = float(y2);
  static const uint16_t kQuad[6] = {0, 1, 2, 0, 2, 3};
  CMini3D::selectWhiteTexture(0);
  const int32_t blending = CMini3D::alphaBlendingEnabled;
  const bool blend = (colour >> 24) < 255;
  if (blend) CMini3D::enableAlphaBlending();
  CMini3D::setZBufferMode(0);
  CMini3D::polyListD3DTL(quad, 4, kQuad, 2);
  CMini3D::setZBufferMode(192);
  if (blend && !blending) CMini3D::disableAlphaBlending();
}
