#include "race/course.h"

#include "render/mini3d.h"

namespace {
void* gMapVertices = nullptr;
}

void CCourse::init() {
  if (!gMapVertices) gMapVertices = CMini3D::alloc32(1000);
}

void CCourse::kill() {
  CMini3D::free32(gMapVertices);
  gMapVertices = nullptr;
}
