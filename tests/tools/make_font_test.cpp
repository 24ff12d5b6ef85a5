// The font maker as a program: it writes a font the game's reader loads,
// its opacity map, metrics file and single-file form, and refuses what it
// cannot make.
#include <gtest/gtest.h>

#include <string>

#include "render/soft_frame_fixture.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "ui/bit_font.h"

namespace {

// Runs the font maker as a separate program and judges it by its exit code, its output and the
// files it leaves in a temporary folder. The first test makes one font, compares the bundle with
// the separate files, then loads the metrics through CBitFont. The second runs a table of bad
// command lines.
TEST(MakeFont, WritesAFontTheReaderLoads) {
  TempDir dir;
  // The output folder must exist beforehand: the missing/folder case below ends in "cannot write".
  dir.write("art/.keep", "");
  const SRun run = runTool("make_font", "-size 12 -width 256 -height 256 -opacity -metrics -bundle " +
                                            quoted(dir.file("font.bin")) + " 'DejaVu Sans' " +
                                            quoted(dir.file("art")) + " MENU.RAW");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  // 223 is the number of codes from 33 to 255, the same range whose widths are checked below.
  EXPECT_NE(run.output.find("MENU.RAW: 223 glyphs"), std::string::npos) << run.output;
  EXPECT_EQ(dir.read("art/MENU.RAW").size(), 256u * 256u);
  EXPECT_EQ(dir.read("art/MENU.ACT").size(), 768u);
  EXPECT_EQ(dir.read("art/MENU.OPA").size(), 256u * 256u);
  const std::string metrics = dir.read("art/MENU.FNT");
  EXPECT_EQ(metrics.rfind("Bitmap file\nMENU.RAW\nBitmap size\n256,256\nCharacters\n32,255\n", 0), 0u) << metrics;
  // The single-file form: the metrics, a zero byte, the bitmap and its palette.
  const std::string bundle = dir.read("font.bin");
  // Asserted, since the substr and index below rely on this length; the palette is checked by size
  // alone.
  ASSERT_EQ(bundle.size(), metrics.size() + 1 + 256 * 256 + 768);
  EXPECT_EQ(bundle.substr(0, metrics.size()), metrics);
  EXPECT_EQ(bundle[metrics.size()], '\0');
  EXPECT_EQ(bundle.substr(metrics.size() + 1, 256 * 256), dir.read("art/MENU.RAW"));

  SoftFrame frame(8, 8, 32);
  ScopedCurrentFolder in(dir.path());
  CBitFont font;
  font.loadMetrics("MENU.FNT");
  for (int code = 33; code <= 255; ++code) ASSERT_GT(font.getCharWidth(code), 0) << code;
  EXPECT_GT(font.getCharWidth('W'), font.getCharWidth('i'));
  EXPECT_GE(font.getHeight(), 12);
}

TEST(MakeFont, RefusesWhatItCannotMake) {
  TempDir dir;
  dir.write("art/.keep", "");
  struct Case {
    std::string arguments;
    int exitCode;
    const char* message;
  };
  // Exit code 2 goes with a usage message for a malformed command line, 1 with a well-formed
  // request that fails. In the third case 64 x 64 gives 4096 pixels, about 18 for each of 223
  // glyphs.
  const Case cases[] = {
      {"'DejaVu Sans' " + quoted(dir.file("art")), 2, "usage: make_font"},
      {"-size x 'DejaVu Sans' " + quoted(dir.file("art")) + " A.RAW", 2, "usage: make_font"},
      {"-size 20 -width 64 -height 64 'DejaVu Sans' " + quoted(dir.file("art")) + " A.RAW", 1,
       "the glyphs do not fit in 64 x 64"},
      {"-background 7 'DejaVu Sans' " + quoted(dir.file("art")) + " A.RAW", 1, "background must be colour 0 or 255"},
      {"/no/such/font.ttf " + quoted(dir.file("art")) + " A.RAW", 1, "cannot open the face"},
      {"'DejaVu Sans' " + quoted(dir.file("missing/folder")) + " A.RAW", 1, "cannot write"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const SRun run = runTool("make_font", c.arguments);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
  }
}

}  // namespace
