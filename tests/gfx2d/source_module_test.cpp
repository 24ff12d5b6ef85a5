// The 2D modules' fatal reports name the module they come from by its own
// source name (the file part of "engine/2d", "cockpit/pkbitmap", ...),
// whichever C++ file raises them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gfx2d/alpha_bitmap.h"
#include "gfx2d/art_folder_fixture.h"
#include "gfx2d/cockpit_utils.h"
#include "gfx2d/draw2d.h"
#include "gfx2d/packed_bitmap.h"

namespace {

// A fault runs in its own child, and its report has to name the module that raised it, which can
// differ from the one that was called.
TEST(SourceModules, EachFatalReportNamesItsModule) {
  // The fatal report shuts the screen down: the child is a fresh copy of the program.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ArtFolder art;
  std::vector<uint8_t> badImage = solidPBM(2, 2, 5);
  // Byte 20 follows the tag, width, height, left and top, 4 bytes each.
  badImage[20] = 7;  // right is not width - 1
  art.write("bad.pbm", badImage);
  // The sound image goes first, so the header and one image are read before the fault is met.
  art.write("badimage.pbg", pbg({solidPBM(2, 2, 5), badImage}));
  // The length is given because the count is stored as 1, 0, 0, 0, and a plain C string would end
  // at the first zero.
  art.write("badhead.pbg", std::string("PBX\x1a\1\0\0\0", 8));
  art.write("odd.raw", std::string(5, '\1'));
  struct Case {
    const char* what;
    std::function<void()> fault;
    // A regular expression, hence the escaped brackets in one of them. The newline after the
    // module name keeps a longer name from matching.
    const char* report;
  } cases[] = {
      {"2D layer: map name without extension", [] { loadQuickColorMap("vga"); }, "hose!\n\nFile: 2d\n"},
      {"2D layer: frame buffer unmapped twice", [] { unmapFrameBuffer(); },
       "unmapFrameBuffer - frame buffer was not mapped!\n\nFile: 2d\n"},
      {"cockpit utilities: missing bitmap", [] { loadBitmapFile("absent.raw", nullptr, 4); },
       "Unable to open bitmap file \\(absent.raw\\).\n\nFile: ckptutil\n"},
      {"cockpit utilities: no edge lists", [] { writeEdgeLists("out.txt", nullptr, 1); },
       "Edge list array is empty!\n\nFile: ckptutil\n"},
      {"packed bitmap: missing PBM",
       [] {
         CPackedBitmap bitmap;
         bitmap.readPBM("absent.pbm", 0);
       },
       "Unable to open PBM file absent.pbm\n\nFile: pkbitmap\n"},
      {"packed bitmap: corrupt PBM",
       [] {
         CPackedBitmap bitmap;
         bitmap.readPBM("bad.pbm", 0);
       },
       "Corrupt data detected reading PBM.\n\nFile: pkbitmap\n"},
      {"packed bitmap: corrupt image inside a PBG",
       [] {
         CPackedBitmapSet set;
         // The images of a set are read as bitmaps, so the report names pkbitmap; a bad PBG
         // header, in the next case, is reported under pkbmpset.
         set.loadPBG("badimage.pbg", 0, 1);
       },
       "Corrupt data detected reading PBM.\n\nFile: pkbitmap\n"},
      {"bitmap set: corrupt PBG header",
       [] {
         CPackedBitmapSet set;
         set.loadPBG("badhead.pbg", 0, 1);
       },
       "Corrupt data detected reading PBG.\n\nFile: pkbmpset\n"},
      {"bitmap set: joined RAW of a wrong size",
       [] {
         CPackedBitmapSet set;
         set.loadJoinedRAW("odd.raw", 2, 2, 0, 0);
       },
       "must be a multiple of frame size 2x2 in CPackedBitmapSet::loadJoinedRAW\n\nFile: pkbmpset\n"},
      {"alpha bitmap: missing picture",
       [] {
         CAlphaBitmap bitmap;
         bitmap.load("absent", 4, 2);
       },
       "CAlphaBitmap::load - Can't open absent.raw\n\nFile: alphabit\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The threadsafe child runs this test again from the top, so it sets up its own folder and
    // files before it reaches the fault.
    EXPECT_EXIT(c.fault(), ::testing::ExitedWithCode(1), c.report);
  }
}

}  // namespace
