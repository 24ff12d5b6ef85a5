// A font whose accelerated drawing cannot have its vertex memory stops the
// program with its report. The test program's non-throwing operator new can
// be told to refuse the next request of one size.
#include <gtest/gtest.h>

#include <memory>

#include "render/mini3d.h"
#include "render/soft_frame_fixture.h"
#include "support/refused_allocation.h"
#include "support/temp_dir.h"
#include "ui/bit_font.h"
#include "ui/font_fixture.h"

namespace {

constexpr std::size_t kVertexBlockBytes = 32032;  // 1,000 vertices of 32 bytes and room to align them

TEST(BitFontMemoryDeathTest, AcceleratingWithoutVertexMemoryStopsWithTheReport) {
  TempDir dir;
  writeHandFont(dir, "HAND.RAW", false);
  ScopedCurrentFolder in(dir.path());
  EXPECT_EXIT(
      {
        SoftFrame f(64, 8, 32);
        CBitFont font;
        font.load("HAND.RAW", 32, 8, 0);
        gRefusedAllocationSize = kVertexBlockBytes;
        font.setAcceleration(1);
      },
      ::testing::ExitedWithCode(1), "Out of memory loading opacity mapped font : \n");
}

}  // namespace
