// The picture of the desktop as a UI frame draws it: every component drawn
// once more through the 3D front end into the 640 x 480 menu space, the
// queued texts flushed, then read back from the renderer (presented first
// when a driver draws).
#pragma once

#include "render/driver_binding.h"
#include "render/mini3d.h"
#include "render/screen.h"
#include "support/picture.h"
#include "ui/base_ui.h"
#include "ui/desktop.h"

inline SPicture drawDesktopPicture() {
  CMini3D::beginScene();
  CMini3D::clear();
  CMini3D::clearZBuffer();
  CMini3D::setViewport(0.0f, 0.0f, 639.0f, 479.0f);
  gDesktop.draw();
  if (gBaseUI) gBaseUI->flushText();
  CMini3D::endScene();
  return gDriverActive ? presentAndReadDriverPicture(gScreenWidth, gScreenHeight)
                       : readSoftwarePicture(gScreenWidth, gScreenHeight);
}
