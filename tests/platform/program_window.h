// The test program's one main window. The platform layer keeps a single
// window per process, so every suite that needs one shares it: the first
// asks for it, the rest get the same handle whatever order they run in.
#pragma once

#include "platform/platform.h"

inline plat::WindowHandle programWindow() {
  static plat::WindowHandle window =
      plat::startWindowSystem() ? plat::createWindow("platform test", plat::defaultWindowProcedure) : nullptr;
  return window;
}
