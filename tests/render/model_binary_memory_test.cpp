// Model files when the memory for a part or a reader's list cannot be had.
// The test program's non-throwing operator new can be told to refuse the
// next request of one size; every other request is served as usual.
#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <new>

#include "render/binary_model.h"
#include "render/model_3d.h"
#include "render/model_test_support.h"
#include "support/refused_allocation.h"

namespace {

using BinaryModelMemoryDeathTest = ::testing::Test;

TEST_F(BinaryModelMemoryDeathTest, APartThatCannotBeAllocatedStopsTheLoadWithItsOwnText) {
  ModelFolder folder;
  SBinModel file;
  file.indexBase = 0;
  file.positions = {0, 0, 0, 256, 0, 0, 0, 256, 0, 256, 256, 0};
  SBinGroup group;
  group.texture = "PAINT.RAW";
  SBinPolygon quad;
  quad.corners = {0, 1, 3, 2};
  quad.u = {0, 1 << 24, 1 << 24, 0};
  quad.v = {0, 0, 1 << 24, 1 << 24};
  quad.normal[2] = -65536;
  group.polygons = {quad, quad};
  file.groups = {group};
  folder.write("part.bin", writeBinaryModel(file));

  // The file loads while memory lasts.
  {
    C3DModel model;
    model.load("part.bin");
    EXPECT_EQ(model.partCount, 1);
  }
  EXPECT_EXIT(
      {
        gRefusedAllocationSize = sizeof(CSimpleModel);
        C3DModel model;
        model.load("part.bin");
      },
      ::testing::ExitedWithCode(1), "C3DModel::loadBin - Out of mem");
}

// The key-frame reader's lists come from the same heap: a refused list ends
// the load with the reader's own "out of memory", not a run-time abort.
TEST_F(BinaryModelMemoryDeathTest, AKeyFrameModelWhoseListsCannotBeAllocatedStopsWithOutOfMemory) {
  ModelFolder folder;
  SKfmModel file;
  file.positions = {-1, 1, 0, 1, 1, 0, 1, -1, 0, -1, -1, 0, 0, 2, 0, 0, 3, 0};
  const int one = 1 << 24;
  file.polygons = {{0, {0, 1, 2, 3}, {0, one, one, 0}, {0, 0, one, one}},
                   {0, {4, 1, 0}, {0, 0, 0}, {0, 0, 0}},
                   {0, {5, 1, 0}, {0, 0, 0}, {0, 0, 0}}};
  file.partTextures = {"SQUARE.RAW"};
  folder.write("six.kfm", writeKeyFrameModel(file));
  {
    C3DModel model;
    model.load("six.kfm");
    EXPECT_EQ(model.partCount, 1);
  }
  EXPECT_EXIT(
      {
        gRefusedAllocationSize = 6 * sizeof(CVector);  // the vertex normals of the six vertices
        C3DModel model;
        model.load("six.kfm");
      },
      ::testing::ExitedWithCode(1), "out of memory\n\nFile: smodel\n");
}

}  // namespace
