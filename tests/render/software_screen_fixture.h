// The software screen as start-up makes it (640 x 480 x 32, the sample
// install's palette read from a folder of the test's own), with the 3D front
// end's state reset and a small texture cache, for picture tests.
#pragma once

#include <gtest/gtest.h>

#include "foundation/system/clock.h"
#include "platform/screen.h"
#include "render/driver_binding.h"
#include "render/mini3d_internal.h"
#include "render/screen.h"
#include "render/texture_cache.h"
#include "support/temp_dir.h"
#include "gfx2d/draw2d.h"

inline void startSoftwareScreen() {
  plat::setOfferedScreenModes({});
  {
    TempDir dir;
    ASSERT_TRUE(writeDefaultPalette(dir.file("art").c_str(), "vga.act"));
    ScopedCurrentFolder inDir(dir.path());
    init2d();
  }
  ASSERT_EQ(gScreenWidth, 640);
  ASSERT_EQ(gScreenBpp, 32);
  ASSERT_EQ(gDriverActive, 0);
  detectProcessor();
  mini3d::resetModuleState();
  initTexture(16);
}
