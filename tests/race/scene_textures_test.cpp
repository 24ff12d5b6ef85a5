// The scene's texture load: each effect's textures are loaded under the
// loading step that names them (the step's time is logged when the next one
// begins, so a texture's load lies between two of those lines).
#include "race/scene_textures.h"

#include <gtest/gtest.h>

#include <string>

#include "race/level_indicator.h"
#include "render/model_writer.h"
#include "render/texture_cache.h"
#include "support/temp_dir.h"
#include "world/ground.h"
#include "world/model_manager.h"
#include "world/race_state.h"
#include "world/vegetation.h"

namespace {

// The texture loader's log of one scene texture load in a folder without
// art, where every texture load is logged as it fails.
std::string sceneTextureLog() {
  TempDir dir;  // no art at all
  // The generated trees' model, which the set-up of the trees must read.
  SMeshDescription tree;
  tree.vertices = {{-2, 0, 0, 0, 0, 1, 0, 1}, {2, 0, 0, 0, 0, 1, 1, 1}, {0, 6, 0, 0, 0, 1, 0.5f, 0}};
  tree.faces = {0, 1, 2};
  dir.write("models/deftree.smf", writeMultiPartText({tree}));
  ScopedCurrentFolder here(dir.path());
  // No level is loaded: no model cache holds a model to load the textures of
  // (the object cache would take the driver figure's models from the models
  // folder, which this one lacks).
  CModelManager* const caches[3] = {gObjectModels, gWheelModels, gRunningGearModels};
  gObjectModels = gWheelModels = gRunningGearModels = nullptr;
  resetTreeSettings();  // the trees of the default settings, whatever a level set before
  initTexture(256);
  gGround->init();
  gLevelIndicator.start(20);
  ::testing::internal::CaptureStderr();
  loadSceneTextures();
  gLevelIndicator.step("");
  const std::string log = ::testing::internal::GetCapturedStderr();
  gLevelIndicator.end();
  gGround->kill();
  killTexture();
  gObjectModels = caches[0], gWheelModels = caches[1], gRunningGearModels = caches[2];
  return log;
}

TEST(SceneTextureSteps, EachEffectLoadsUnderItsOwnStep) {
  const std::string log = sceneTextureLog();
  struct Case {
    const char* texture;
    const char* step;
  } cases[] = {
      {"puff00.RAW", "Loading smoke textures"},   {"WTRSPT0000.TIF", "Loading ripple textures"},
      {"WAKE.TIF", "Loading ripple textures"},    {"PTCLCOMP.TIF", "Loading life textures"},
      {"TREAD.RAW", "Loading skidmark textures"},
  };
  const char* const order[] = {"Loading ground textures", "Loading smoke textures", "Loading ripple textures",
                               "Loading life textures", "Loading skidmark textures"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.texture);
    const size_t at = log.find(std::string("TEXTURE FAIL: ") + c.texture);
    ASSERT_NE(at, std::string::npos) << log;
    // The step before it has ended and its own step has not.
    int own = 0;
    while (std::string(order[own]) != c.step) ++own;
    const size_t before = log.find(std::string("Time for ") + order[own - 1] + " was");
    const size_t after = log.find(std::string("Time for ") + c.step + " was");
    ASSERT_NE(before, std::string::npos) << log;
    ASSERT_NE(after, std::string::npos) << log;
    EXPECT_LT(before, at) << log;
    EXPECT_LT(at, after) << log;
  }
}

// While a replay plays, the replay step loads the viewer's buttons and then
// the playback logo.
TEST(SceneTextureSteps, AReplayLoadsTheViewersButtonsAndThenTheLogo) {
  gReplayState = 1;
  const std::string log = sceneTextureLog();
  gReplayState = 0;
  const size_t step = log.find("Time for Loading overlay textures was");
  const size_t buttons = log.find("TEXTURE FAIL: VCRBUT.RAW");
  const size_t logo = log.find("TEXTURE FAIL: LOGO256.RAW");
  const size_t next = log.find("Time for Loading replay textures was");
  ASSERT_NE(step, std::string::npos) << log;
  ASSERT_NE(buttons, std::string::npos) << log;
  ASSERT_NE(logo, std::string::npos) << log;
  ASSERT_NE(next, std::string::npos) << log;
  EXPECT_LT(step, buttons);
  EXPECT_LT(buttons, logo);
  EXPECT_LT(logo, next);
  EXPECT_EQ(sceneTextureLog().find("LOGO256.RAW"), std::string::npos) << "a live race loads no logo";
}

}  // namespace
