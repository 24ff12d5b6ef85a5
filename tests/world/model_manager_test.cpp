/*
 * Exercises the model cache by name: lookups that ignore case, slots reserved ahead of loading,
 * loading in sorted order, release, and the requests that end the program. Each test runs in a
 * temporary folder holding four one-triangle model files, whose widths show which file was loaded.
 * Reserving a name only takes a slot; getModel or loadSorted fills it later. Some tests use the
 * fixture's own cache, while those about objects and resets go through the global caches, so the
 * situation is cleared before and after each test.
 */
#include "world/model_manager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "world/race_state.h"
#include "render/model_3d.h"
#include "render/model_writer.h"
#include "world_test_support.h"

namespace {

using ::testing::ExitedWithCode;

// A one-part model whose single triangle spans x from 0 to `width`, so that
// each file can be told apart once loaded.
std::string triangleModel(float width) {
  // Only the second vertex leaves x = 0, so the x size of the bounds is the width itself:
  // triangleModel(2) measures 2.
  SMeshDescription mesh;
  mesh.vertices = {{0, 0, 0, 0, 1, 0, 0, 0}, {width, 0, 0, 0, 1, 0, 1, 0}, {0, 0, 1, 0, 1, 0, 0, 1}};
  mesh.faces = {0, 1, 2};
  return writeMultiPartText({mesh});
}

class ModelCache : public ::testing::Test {
 protected:
  ModelCache() : inDir(dir.path()) {
    CleanSituation::clear();
    // The widths follow this order: rock 1, Barrel 2, apple 3, zebra 4. Barrel keeps its capital
    // on disk so that requests in another case are put to the test.
    const char* names[] = {"rock.smf", "Barrel.smf", "apple.smf", "zebra.smf"};
    for (int i = 0; i < 4; ++i) dir.write(std::string("models/") + names[i], triangleModel(float(i + 1)));
  }
  ~ModelCache() override {
    // The race-frame test sets this flag in the parent process, where it would make later loads
    // exit.
    gRealTimeFlag = 0;
    CleanSituation::clear();
  }

  static float width(const C3DModel* model) { return model->getBoundsSize().x; }

  // Members are built in this order, so the folder exists before inDir takes its path, and they
  // are destroyed in reverse.
  TempDir dir;
  ScopedCurrentFolder inDir;
  CModelManager cache;
};

TEST_F(ModelCache, NamesThatDifferOnlyInCaseShareOneModel) {
  C3DModel* first = cache.getModel("BARREL.SMF");
  ASSERT_NE(first, nullptr);
  EXPECT_FLOAT_EQ(width(first), 2.0f);
  EXPECT_EQ(cache.getModel("barrel.smf"), first);
  EXPECT_EQ(cache.getModel("Barrel.Smf"), first);
  EXPECT_EQ(cache.count, 1);
  EXPECT_NE(cache.getModel("rock.smf"), first);
  EXPECT_EQ(cache.count, 2);
}

TEST_F(ModelCache, AReservedNameLoadsOnItsFirstRequestInItsOwnSlot) {
  cache.reserve("rock.smf");
  cache.reserve("ROCK.smf");
  EXPECT_EQ(cache.count, 1);
  // The slot is counted but holds no model until the first request.
  EXPECT_EQ(cache.models[0], nullptr);
  C3DModel* rock = cache.getModel("rock.SMF");
  EXPECT_EQ(cache.count, 1);
  EXPECT_EQ(cache.models[0], rock);
  EXPECT_FLOAT_EQ(width(rock), 1.0f);
}

TEST_F(ModelCache, LoadSortedLoadsEveryNameInCaseBlindOrder) {
  CModelManager*& objects = gObjectModels;
  // Reserved in reverse, so slots 0 to 3 hold zebra, rock, Barrel and apple, and the sorted order
  // has to be 3, 2, 1, 0. A comparison by character code would put the capital B before the small
  // a.
  for (const char* name : {"zebra.smf", "rock.smf", "Barrel.smf", "apple.smf"}) objects->reserve(name);
  objects->loadSorted();
  ASSERT_EQ(objects->count, 4);
  const char* expected[] = {"apple.smf", "Barrel.smf", "rock.smf", "zebra.smf"};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(expected[i]);
    EXPECT_STREQ(objects->names[objects->order[i]], expected[i]);
    EXPECT_NE(objects->models[i], nullptr);
  }
  EXPECT_EQ(objects->count, 4) << "loading reserved names takes no further slots";
}

TEST_F(ModelCache, ReleasingTheObjectCacheLeavesEveryObjectWithoutItsModel) {
  CBox* a = addBox<CBox>("CCollide", CVector(), 1.0f);
  CBox* b = addBox<CBox>("CTree", CVector(), 1.0f);
  a->props->model = getObjectModel("rock.smf");
  b->props->model = getObjectModel("zebra.smf");
  // The boxes hold plain pointers to the cache's models, so the release has to clear them too or
  // they would point at models that are gone.
  gObjectModels->releaseAll();
  EXPECT_EQ(a->props->model, nullptr);
  EXPECT_EQ(b->props->model, nullptr);
  EXPECT_EQ(gObjectModels->count, 0);
  for (C3DModel* model : gObjectModels->models) EXPECT_EQ(model, nullptr);

  // Another cache leaves the objects alone.
  a->props->model = cache.getModel("rock.smf");
  cache.releaseAll();
  EXPECT_NE(a->props->model, nullptr);
  a->props->model = nullptr;
}

// The release empties the names of the slots that held a model; a name
// reserved but never loaded stays in its slot (past the count, unused).
TEST_F(ModelCache, TheReleaseEmptiesTheNamesOfTheSlotsHoldingAModel) {
  cache.reserve("rock.smf");
  ASSERT_NE(cache.getModel("apple.smf"), nullptr);
  ASSERT_EQ(cache.count, 2);
  cache.releaseAll();
  EXPECT_EQ(cache.count, 0);
  for (C3DModel* model : cache.models) EXPECT_EQ(model, nullptr);
  EXPECT_STREQ(cache.names[1], "");
  EXPECT_STREQ(cache.names[0], "rock.smf");
  // Past the count the name is not found: a request loads it again.
  C3DModel* rock = cache.getModel("rock.smf");
  ASSERT_NE(rock, nullptr);
  EXPECT_FLOAT_EQ(width(rock), 1.0f);
  EXPECT_EQ(cache.count, 1);
}

TEST_F(ModelCache, AResetReleasesTheThreeCaches) {
  getObjectModel("rock.smf");
  gWheelModels->getModel("apple.smf");
  gRunningGearModels->getModel("zebra.smf");
  // The argument 1 keeps the level's objects, yet the model caches are emptied all the same.
  gSituation.reset(1);
  EXPECT_EQ(gObjectModels->count, 0);
  EXPECT_EQ(gWheelModels->count, 0);
  EXPECT_EQ(gRunningGearModels->count, 0);
}

using ModelCacheDeathTest = ModelCache;

TEST_F(ModelCacheDeathTest, TheHundredAndTwentyEighthNameStopsTheProgram) {
  // Names m0 to m126 fill 127 slots without trouble; the next new name is the one that exits.
  for (int i = 0; i < 127; ++i) cache.reserve(("m" + std::to_string(i) + ".smf").c_str());
  EXPECT_EQ(cache.count, 127);
  EXPECT_EXIT(cache.reserve("one_too_many.smf"), ExitedWithCode(1),
              "CModelManager::getModel - We have wrapped on : one_too_many.smf");
}

TEST_F(ModelCacheDeathTest, ModelsDoNotLoadDuringARaceFrame) {
  // The file exists and would load otherwise, so the exit comes from the flag alone.
  gRealTimeFlag = 1;
  EXPECT_EXIT(cache.getModel("rock.smf"), ExitedWithCode(1),
              "CModelManager::getModel - Don't call me in real time, please!");
}

TEST_F(ModelCacheDeathTest, ANameThatLeavesTheModelsFolderIsRefused) {
  // The names try a parent folder with either slash, a drive prefix and an empty name.
  for (const char* name : {"..\\system\\stone.ini", "../x.smf", "c:x.smf", ""}) {
    SCOPED_TRACE(name);
    EXPECT_EXIT(cache.getModel(name), ExitedWithCode(1), "CModelManager::getModel - Invalid model name");
  }
}

}  // namespace
