// The winch's textures are loaded with the scene's, whatever the truck.
#include <gtest/gtest.h>

#include <cstdio>

#include "render/texture_cache.h"
#include "sim/vehicle.h"
#include "sim/winch.h"
#include "support/fixture_art.h"
#include "support/temp_dir.h"
#include "world/situation.h"
#include "world/world_test_support.h"

namespace {

// Loads the winch's textures for a one-truck situation, once with winchType -1 and once with 0,
// then looks both pictures up by name between that pass's own initTexture and killTexture.
TEST(WinchTextures, AreLoadedForATruckWithOrWithoutAWinch) {
  TempDir dir;
  // A fatal failure inside the helper only returns from the helper; the macro ends the test here
  // too.
  for (const char* name : {"art/WinchTarget.tif", "art/PUFF00.RAW"})
    ASSERT_NO_FATAL_FAILURE(writeFlatPicture(dir.file(name), 64, 0x808080));
  // Declared after dir, so it is destroyed first.
  ScopedCurrentFolder here(dir.path());
  for (int winchType : {-1, 0}) {
    SCOPED_TRACE(winchType);
    CleanSituation clean;
    initTexture(64);
    gSituation.vehicleCount = 1;
    gSituation.vehicles[0].winchType = winchType;
    gWinch.loadTextures();
    for (const char* name : {"WinchTarget.tif", "PUFF00.RAW"}) {
      STextureRef ref{kTextureRefKind, -1, {}};
      std::snprintf(ref.name, sizeof ref.name, "%s", name);
      EXPECT_EQ(isTextureCached(ref), 1) << name;
    }
    killTexture();
  }
}

}  // namespace
