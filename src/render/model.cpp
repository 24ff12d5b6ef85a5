/*
 * Keeps one scratch vertex block, reserved by the first init or request and left in place by later
 * ones until it is freed, and formats the reasons with which model loaders refuse files.
 */
#include "render/model.h"

#include <cctype>
#include <cstdarg>

#include "foundation/system/text_format.h"
#include "render/mini3d.h"

namespace {
void* gScratch = nullptr;
}  // namespace

void initModelVertexPool() {
  if (!gScratch) gScratch = CMini3D::alloc32(kModelScratchVertices);
}

void killModelVertexPool() {
  CMini3D::free32(gScratch);
  gScratch = nullptr;
}

SVertex* modelScratchVertices() {
  initModelVertexPool();
  return static_cast<SVertex*>(gScratch);
}

bool SModelError::fail(const char* format, ...) {
  va_list args;
  va_start(args, format);
  formatTextV(text, sizeof text, format, args);
  va_end(args);
  return false;
}

