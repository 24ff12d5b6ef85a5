// Models: the scratch vertices shared by model drawing (interpolated frames
// and the vertices of the gloss and highlight passes), and the reason record
// of the model loaders.
//
// Every model file reader comes in two forms: `load`, which stops the program
// with a fatal error on a malformed or missing file, and `read`, which returns
// false with the same message in an SModelError (used by `load`, by tools and
// by checks of files from custom tracks).
#pragma once

#include "drivers/common/driver_interface.h"
#include "render/source_modules.h"

constexpr int kModelScratchVertices = 5000;

// Reserves / returns the scratch vertex block of model drawing.
void initModelVertexPool();
void killModelVertexPool();
// The scratch block (reserved on first use when start-up has not done it).
SVertex* modelScratchVertices();

// Why a model file was refused.
struct SModelError {
  char text[256] = {};
  // The source name that a fatal report of this reason gives as its file:
  // the model module for the file reader itself, else the simple model's.
  const char* module = kSimpleModelModule;
  // Formats the reason; always false, for `return error.fail(...)`.
  bool fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
};
