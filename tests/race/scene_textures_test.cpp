// The scene's texture load: each effect's textures are loaded under the
// loading step that names them (the step's time is logged when the next one
// begins, so a texture's load lies between two of those lines; a texture
// that cannot be loaded stops the program there).
#include "race/scene_textures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/system/text_format.h"
#include "race/level_indicator.h"
#include "render/model_writer.h"
#include "render/texture_cache.h"
#include "support/fixture_art.h"
#include "support/temp_dir.h"
#include "world/ground.h"
#include "world/model_manager.h"
#include "world/race_state.h"
#include "world/vegetation.h"

namespace {

// The textures each loading step of a scene without a level loads, step by
// step in their order (the ground's overview texture is named after the
// level, here none).
struct SStepTextures {
  const char* step;
  std::vector<std::string> textures;
};

std::vector<SStepTextures> stepTextures() {
  std::vector<std::string> puffs, spots;
  for (int k = 0; k < 16; ++k) puffs.push_back(formatString("puff%02d.RAW", 2 * k));
  for (int k = 0; k < 15; ++k) spots.push_back(formatString("WTRSPT%04d.TIF", k));
  spots.push_back("WAKE.TIF");
  return {{"Loading vehicle textures", {"CLOUDENV.RAW"}},
          {"Loading ground textures", {"DETAIL.RAW", "big_.raw", "deftree4.raw", "BBWHITE.RAW", "defscrub.raw"}},
          {"Loading smoke textures", puffs},
          {"Loading ripple textures", spots},
          {"Loading life textures", {"PTCLCOMP.TIF"}},
          {"Loading skidmark textures", {"TREAD.RAW"}},
          // No truck: the first tachometer of the table, in miles.
          {"Loading overlay textures", {"t-5501.tif", "drvind.tif", "transmph.tif"}}};
}

// The scene's textures load under their steps: with every texture of the
// steps before it and the others of its own step in the art folder, a
// texture that is missing stops the load after the step before its own has
// ended and before its own ends.
TEST(SceneTextureStepsDeathTest, EachEffectLoadsUnderItsOwnStep) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::vector<SStepTextures> steps = stepTextures();
  struct Case {
    const char* texture;
    const char* step;
  } cases[] = {
      {"puff00.RAW", "Loading smoke textures"},   {"WTRSPT0000.TIF", "Loading ripple textures"},
      {"WAKE.TIF", "Loading ripple textures"},    {"PTCLCOMP.TIF", "Loading life textures"},
      {"TREAD.RAW", "Loading skidmark textures"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.texture);
    TempDir dir;
    // The generated trees' model, which the set-up of the trees must read.
    SMeshDescription tree;
    tree.vertices = {{-2, 0, 0, 0, 0, 1, 0, 1}, {2, 0, 0, 0, 0, 1, 1, 1}, {0, 6, 0, 0, 0, 1, 0.5f, 0}};
    tree.faces = {0, 1, 2};
    dir.write("models/deftree.smf", writeMultiPartText({tree}));
    // Every texture up to and with the case's step but the case's own.
    const char* before = nullptr;
    for (size_t i = 1; i < steps.size() && !before; ++i) {
      for (const std::string& name : steps[i - 1].textures)
        ASSERT_NO_FATAL_FAILURE(writeFlatPicture(dir.file("art/" + name), 64, 0x808080));
      if (std::string(steps[i].step) != c.step) continue;
      before = steps[i - 1].step;
      for (const std::string& name : steps[i].textures) {
        if (name == c.texture) continue;
        ASSERT_NO_FATAL_FAILURE(writeFlatPicture(dir.file("art/" + name), 64, 0x808080));
      }
    }
    ASSERT_NE(before, nullptr);
    ScopedCurrentFolder here(dir.path());
    const std::string missing = std::string("Can't load texture ") + c.texture + ": File not found";
    EXPECT_EXIT(
        {
          // No level is loaded: no model cache holds a model to load the
          // textures of (the object cache would take the driver figure's
          // models from the models folder, which this one lacks).
          gObjectModels = gWheelModels = gRunningGearModels = nullptr;
          resetTreeSettings();  // the trees of the default settings, whatever a level set before
          initTexture(256);
          gGround->init();
          gLevelIndicator.start(20);
          loadSceneTextures();
        },
        testing::ExitedWithCode(1),
        testing::AllOf(testing::ContainsRegex(std::string("Time for ") + before + " was.*TEXTURE FAIL: " + c.texture),
                       testing::HasSubstr(missing),
                       testing::Not(testing::HasSubstr(std::string("Time for ") + c.step + " was"))));
  }
}

// While a replay plays, the replay step loads the viewer's buttons and then
// the playback logo; a live race loads no logo. With every texture of the
// steps before it in the art folder, the first texture that cannot be loaded
// names the one the replay step loads first.
TEST(SceneTextureStepsDeathTest, AReplayLoadsTheViewersButtonsAndThenTheLogo) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    int replayState;
    bool buttons;  // VCRBUT.RAW in the art folder
    const char* firstMissing;
  } cases[] = {{1, false, "VCRBUT.RAW"}, {1, true, "LOGO256.RAW"}, {0, true, nullptr}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.firstMissing ? c.firstMissing : "live race");
    TempDir dir;
    SMeshDescription tree;
    tree.vertices = {{-2, 0, 0, 0, 0, 1, 0, 1}, {2, 0, 0, 0, 0, 1, 1, 1}, {0, 6, 0, 0, 0, 1, 0.5f, 0}};
    tree.faces = {0, 1, 2};
    dir.write("models/deftree.smf", writeMultiPartText({tree}));
    for (const SStepTextures& step : stepTextures())
      for (const std::string& name : step.textures)
        ASSERT_NO_FATAL_FAILURE(writeFlatPicture(dir.file("art/" + name), 64, 0x808080));
    if (c.buttons) {
      ASSERT_NO_FATAL_FAILURE(writeFlatPicture(dir.file("art/VCRBUT.RAW"), 256, 0x808080));
    }
    ScopedCurrentFolder here(dir.path());
    const auto load = [&] {
      gObjectModels = gWheelModels = gRunningGearModels = nullptr;
      resetTreeSettings();
      gReplayState = c.replayState;
      initTexture(256);
      gGround->init();
      gLevelIndicator.start(20);
      loadSceneTextures();
    };
    if (c.firstMissing) {
      EXPECT_EXIT(load(), testing::ExitedWithCode(1),
                  testing::AllOf(testing::ContainsRegex(std::string("Time for Loading overlay textures was.*TEXTURE FAIL: ") +
                                                        c.firstMissing),
                                 testing::HasSubstr(std::string("Can't load texture ") + c.firstMissing),
                                 testing::Not(testing::HasSubstr("Time for Loading replay textures was"))));
    } else {
      // The live race goes past the replay step without the logo; it stops
      // later, on the first texture of a later step this folder lacks.
      EXPECT_EXIT(load(), testing::ExitedWithCode(1),
                  testing::AllOf(testing::HasSubstr("Time for Loading replay textures was"),
                                 testing::Not(testing::HasSubstr("LOGO256.RAW"))));
    }
  }
}

}  // namespace
