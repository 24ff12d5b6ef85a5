/*
 * Checks the cockpit helpers against small memory frames and temporary art folders: the text gauge
 * line, the span and palette conversions, raw bitmap reading, edge lists and anti-aliased lines.
 * The gauge tests feed readings in through hooks and catch the printed line in a global record,
 * while the drawing tests read pixels back from the frame. Screen depth, colour shifts and the
 * viewport are global state, so a test makes its SoftFrame first and then sets those it needs.
 * Fatal paths run in a child process, whose exit code and message are compared.
 */
#include "gfx2d/cockpit_utils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gfx2d/art_folder_fixture.h"
#include "gfx2d/draw2d.h"
#include "render/screen.h"
#include "render/soft_frame_fixture.h"
#include "render/texture_cache.h"

namespace {

// ---------------------------------------------------------------- the gauge line

struct PrintedLine {
  std::string text;
  // The call count tells a line printed once from none or several; the other fields hold only the
  // last print.
  int x = 0, y = 0, colour = 0, calls = 0;
};
PrintedLine gPrinted;
// The hook lambdas capture nothing and read these globals when called, so a test can change the
// dash, the truck or the readings after SetUp has installed the hooks.
int gDash = 2;
bool gHasTruck = true;
SGaugeReadings gReadings;

// Starts each test from a state that lets the line be drawn: dash 2, a truck present and a printer
// that records what it is given.
class GaugeLine : public ::testing::Test {
 protected:
  void SetUp() override {
    gPrinted = {};
    gDash = 2;
    gHasTruck = true;
    gReadings = {3500.5f, 44.0f, 5};
    SCockpitHooks hooks;
    hooks.dashSetting = [] { return gDash; };
    hooks.playerGauges = [](SGaugeReadings& out) {
      out = gReadings;
      return gHasTruck;
    };
    hooks.printCentered = [](const char* text, int x, int y, int colour) {
      // The braced value is built before it is assigned, so calls + 1 still reads the old count.
      gPrinted = {text, x, y, colour, gPrinted.calls + 1};
    };
    hooks.fontHeight = [] { return 14; };
    setCockpitHooks(hooks);
  }
  // The hooks are global and would outlive the fixture; default ones go back so that later tests
  // don't print into gPrinted.
  void TearDown() override { setCockpitHooks(SCockpitHooks()); }
};

TEST_F(GaugeLine, ShowsEngineSpeedMilesPerHourAndGearCentredNearTheBottom) {
  SoftFrame frame(400, 300, 32);
  drawTextGauges();
  ASSERT_EQ(gPrinted.calls, 1);
  // 44 feet per second is 30 miles per hour; gear index 5 shows 2.
  EXPECT_EQ(gPrinted.text, "03500.5 rpm   030.0 mph   2 gear");
  // Centred on half the width of 400, and two font heights of 14 above the bottom: 300 - 28 = 272.
  EXPECT_EQ(gPrinted.x, 200);
  EXPECT_EQ(gPrinted.y, 300 - 2 * 14);
  EXPECT_EQ(gPrinted.colour, 7);
}

TEST_F(GaugeLine, ShowsTheSpeedWithoutItsSignAndNeutralAsGearZero) {
  SoftFrame frame(320, 200, 32);
  // -22 feet per second is 15 miles per hour once the sign is dropped. The gear shown is the index
  // less 3, so 3 gives 0 here as 5 gave 2 above.
  gReadings = {800.0f, -22.0f, 3};
  drawTextGauges();
  EXPECT_EQ(gPrinted.text, "00800.0 rpm   015.0 mph   0 gear");
}

TEST_F(GaugeLine, DrawsNothingOnTallScreensOtherDashboardsOrWithoutATruck) {
  struct Case {
    int height, dash;
    bool truck;
  };
  // 480 lines is already too tall. The cases with 479 stay just under that limit, so only the dash
  // or the missing truck can be what stops the line.
  const Case cases[] = {{480, 2, true}, {600, 2, true}, {479, 1, true}, {479, 0, true}, {479, 2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.height << " lines, dash " << c.dash);
    SoftFrame frame(64, c.height, 32);
    gDash = c.dash;
    gHasTruck = c.truck;
    // SetUp runs once for the whole test, not once a case, so the count is cleared here.
    gPrinted.calls = 0;
    drawTextGauges();
    EXPECT_EQ(gPrinted.calls, 0);
  }
}

// The line is the bitmap font's: with no font to print it, nothing at all is
// drawn, in any depth.
TEST_F(GaugeLine, WithoutTheBitmapFontNothingIsDrawn) {
  // This set replaces the one from SetUp entirely, leaving printCentered and fontHeight unset.
  // Dash, truck and height would all allow the line, so only the missing font can keep the frame
  // empty.
  SCockpitHooks hooks;
  hooks.dashSetting = [] { return 2; };
  hooks.playerGauges = [](SGaugeReadings& out) {
    out = gReadings;
    return true;
  };
  setCockpitHooks(hooks);
  for (int depth : {8, 16, 32}) {
    SCOPED_TRACE(depth);
    SoftFrame frame(320, 200, depth);
    frame.fill(0);
    drawTextGauges();
    int inked = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 320; ++x) inked += frame.pixel(x, y) != 0;
    EXPECT_EQ(inked, 0);
  }
}

// ---------------------------------------------------------------- span converters

TEST(CockpitSpans, ConvertersWriteIndicesOrTheirTextureColours) {
  const uint8_t indices[3] = {1, 200, 7};
  gTextureColors16[1] = 0x1234, gTextureColors16[200] = 0xBEEF, gTextureColors16[7] = 0x0F0F;
  gTextureColors32[1] = 0x00112233, gTextureColors32[200] = 0x00ABCDEF, gTextureColors32[7] = 0x00010203;
  // Each output has one element more than is converted; it must keep its 9, which shows that the
  // converters stop at the count.
  uint8_t out8[4] = {9, 9, 9, 9};
  uint16_t out16[4] = {9, 9, 9, 9};
  uint32_t out32[4] = {9, 9, 9, 9};
  convertSpan8(out8, indices, 3);
  convertSpan16(out16, indices, 3);
  convertSpan32(out32, indices, 3);
  EXPECT_EQ(std::vector<uint8_t>(out8, out8 + 4), (std::vector<uint8_t>{1, 200, 7, 9}));
  EXPECT_EQ(std::vector<uint16_t>(out16, out16 + 4), (std::vector<uint16_t>{0x1234, 0xBEEF, 0x0F0F, 9}));
  EXPECT_EQ(std::vector<uint32_t>(out32, out32 + 4), (std::vector<uint32_t>{0x00112233, 0x00ABCDEF, 0x00010203, 9}));
}

TEST(CockpitSpans, TheConverterFollowsTheScreenDepth) {
  const struct {
    int bpp;
    SpanConverter want;
  } cases[] = {{8, convertSpan8}, {16, convertSpan16}, {32, convertSpan32}, {24, nullptr}};
  for (const auto& c : cases) {
    SoftFrame frame(4, 1, c.bpp == 24 ? 32 : c.bpp);
    // The depth is overwritten after the frame is made, so the 24-bit case can use a 32-bit frame
    // and still ask for a depth that has no converter.
    gScreenBpp = c.bpp;
    EXPECT_EQ(selectSpanConverter(), c.want) << c.bpp;
  }
}

TEST(CockpitSpans, PaletteColoursFollowTheScreenFormat) {
  uint8_t palette[768] = {};
  palette[3 * 5] = 0xF8, palette[3 * 5 + 1] = 0xFC, palette[3 * 5 + 2] = 0x08;  // entry 5
  uint32_t c32[256];
  uint16_t c16[256];
  {
    SoftFrame frame(4, 1, 32);
    gRedShift = 0, gGreenShift = 8, gBlueShift = 16;  // a blue-first 32-bit screen
    paletteToPixels32(palette, c32);
    // Red 0xF8 stays in the low byte, green 0xFC moves up 8 bits and blue 0x08 moves up 16.
    EXPECT_EQ(c32[5], 0x0008FCF8u);
  }
  {
    SoftFrame frame(4, 1, 16);  // 5-6-5
    paletteToPixels32(palette, c32);
    paletteToPixels16(palette, c16);
    EXPECT_EQ(c32[5], 0x00F8FC08u);  // 0x00RRGGBB below 32 bits
    // 5-6-5 keeps the high bits of each component: 0xF8 >> 3 is 0x1F, 0xFC >> 2 is 0x3F and 0x08
    // >> 3 is 1.
    EXPECT_EQ(c16[5], uint16_t(0x1F << 11 | 0x3F << 5 | 0x01));
    fillTextureColors16(palette);
    EXPECT_EQ(gTextureColors16[5], c16[5]);
  }
}

// ---------------------------------------------------------------- bitmap files

TEST(CockpitFiles, BitmapFilesAreReadIntoAGivenOrANewBuffer) {
  ArtFolder art;
  art.write("dial.raw", std::string("\x01\x02\x03\x04\x05", 5));
  uint8_t given[4] = {};
  // The file holds five bytes and four are asked for: a longer file is no error, and the caller's
  // own buffer comes back.
  EXPECT_EQ(loadBitmapFile("dial.raw", given, 4), given);
  EXPECT_EQ(given[3], 4);
  uint8_t* made = loadBitmapFile("dial.raw", nullptr, 5);
  EXPECT_EQ(made[4], 5);
  // A buffer made by the loader belongs to the caller and is released with free, not delete[].
  std::free(made);
  // The tag is the first four bytes read as a little-endian word, so 01 02 03 04 is 0x04030201. A
  // missing file just gives false here, where loadBitmapFile would exit.
  EXPECT_TRUE(hasFileTag("dial.raw", 0x04030201u));
  EXPECT_FALSE(hasFileTag("dial.raw", 0x01020304u));
  EXPECT_FALSE(hasFileTag("absent.raw", 0x04030201u));
}

TEST(CockpitFiles, MissingOrShortBitmapFilesAreFatal) {
  // The fatal report shuts the screen down: the child is a fresh copy of the program.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ArtFolder art;
  art.write("short.raw", std::string(3, 'x'));
  EXPECT_EXIT(loadBitmapFile("absent.raw", nullptr, 4), ::testing::ExitedWithCode(1),
              "Unable to open bitmap file \\(absent.raw\\).");
  EXPECT_EXIT(loadBitmapFile("short.raw", nullptr, 4), ::testing::ExitedWithCode(1),
              "Unable to read bitmap file \\(short.raw\\).");
}

// ---------------------------------------------------------------- edge lists

std::vector<uint8_t> edgeFile(std::initializer_list<std::vector<int16_t>> lists) {
  std::vector<uint8_t> out;
  // Layout: a 32-bit list count, then for each list a 32-bit edge count and four 16-bit words an
  // edge, all little-endian. One list of one edge takes 4 + 4 + 8 = 16 bytes.
  appendWords(out, {int64_t(lists.size())});
  for (const auto& list : lists) {
    appendWords(out, {int64_t(list.size() / 4)});
    for (int16_t w : list) {
      out.push_back(uint8_t(uint16_t(w)));
      out.push_back(uint8_t(uint16_t(w) >> 8));
    }
  }
  return out;
}

TEST(CockpitEdges, TheLastWordHoldsTheFlagAndA15BitY) {
  const struct {
    uint16_t word;
    int y2, flag;
  } cases[] = {{0x0005, 5, 0}, {0x8005, 5, 1}, {0x7FFF, -1, 0}, {0xC000, -16384, 1}, {0x3FFF, 16383, 0}};
  for (const auto& c : cases) {
    SEdge e;
    // The top bit is the flag and the low 15 bits are a signed y. 0xC000 has the flag set and
    // leaves 0x4000, which is 16384 - 32768 = -16384.
    e.y2Flag = c.word;
    EXPECT_EQ(e.y2(), c.y2) << c.word;
    EXPECT_EQ(e.flag(), c.flag) << c.word;
    EXPECT_EQ(SEdge::packY2(c.y2, c.flag), c.word);
  }
}

TEST(CockpitEdges, ListsAreReadFromTheBinaryFileAndWrittenAsText) {
  ArtFolder art;
  art.write("gauge.edg", edgeFile({{1, 2, 3, int16_t(0x8004)}, {10, 20, 30, 40, -5, 6, 7, 8}}));
  SEdgeList lists[2];
  lists[1].edges.resize(9);  // replaced by what the file holds
  readEdgeLists("gauge.edg", lists, 2);
  ASSERT_EQ(lists[0].edges.size(), 1u);
  ASSERT_EQ(lists[1].edges.size(), 2u);
  EXPECT_EQ(lists[0].edges[0].y2(), 4);
  EXPECT_EQ(lists[0].edges[0].flag(), 1);
  EXPECT_EQ(lists[1].edges[1].x1, -5);

  writeEdgeLists("gauge.txt", lists, 2);
  // The text has the list count, then each list's edge count and its edges, with the packed last
  // word split into y and flag: 0x8004 is written as 4 and 1.
  EXPECT_EQ(art.read("gauge.txt"),
            "2\n1\n  1   2   3   4 1\n2\n 10  20  30  40 0\n -5   6   7   8 0\n");

  art.write("one.edg", edgeFile({{4, 5, 6, 7}}));
  const std::vector<SEdge> single = readEdgeList("one.edg");
  ASSERT_EQ(single.size(), 1u);
  EXPECT_EQ(single[0].x2, 6);
}

TEST(CockpitEdges, BadEdgeFilesAreRefused) {
  // The fatal report shuts the screen down: the child is a fresh copy of the program.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ArtFolder art;
  art.write("two.edg", edgeFile({{1, 2, 3, 4}, {5, 6, 7, 8}}));
  std::vector<uint8_t> overlong = edgeFile({{1, 2, 3, 4}});
  overlong[4] = 50;  // fifty edges in a file that holds one
  art.write("overlong.edg", overlong);
  std::vector<uint8_t> negative = edgeFile({{1, 2, 3, 4}});
  // Byte 7 is the top byte of the first list's edge count, so 1 becomes 0x80000001, a negative
  // number as a signed word.
  negative[7] = 0x80;
  art.write("negative.edg", negative);
  art.write("empty.edg", std::string());
  // Holds a list count of 1 and then ends before that list's edge count.
  art.write("nocount.edg", std::string("\x01\x00\x00\x00", 4));
  SEdgeList lists[2];
  const struct {
    const char* file;
    int count;
    const char* message;
  } cases[] = {
      {"absent.edg", 1, "Unable to open edge list file \\(absent.edg\\)."},
      {"two.edg", 1, "Invalid number of edge lists in file \\(two.edg\\)."},
      {"empty.edg", 1, "Unable to read number of edge lists \\(empty.edg\\)."},
      {"nocount.edg", 1, "Unable to read number of edges \\(nocount.edg\\)."},
      {"overlong.edg", 1, "Unable to read edge list \\(overlong.edg\\)."},
      {"negative.edg", 1, "Unable to read edge list \\(negative.edg\\)."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    EXPECT_EXIT(readEdgeLists(c.file, lists, c.count), ::testing::ExitedWithCode(1), c.message);
  }
  EXPECT_EXIT(writeEdgeLists("out.txt", nullptr, 1), ::testing::ExitedWithCode(1), "Edge list array is empty!");
}

TEST(CockpitEdges, MarkingSetsBothEndsAndRefusesEndsOutsideTheBuffer) {
  // The fatal report shuts the screen down: the child is a fresh copy of the program.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  SEdgeList list;
  // The edges run from (1, 0) to (3, 2) and from (0, 3) to (2, 1). Only the ends are marked, at
  // index x + 4 y; the pixels between them stay 0.
  list.edges = {{1, 0, 3, SEdge::packY2(2, 0)}, {0, 3, 2, SEdge::packY2(1, 1)}};
  std::vector<uint8_t> buffer(4 * 4, 0);
  markEdgeList(list, buffer.data(), 4, 4);
  std::vector<uint8_t> want(16, 0);
  for (int at : {0 * 4 + 1, 2 * 4 + 3, 3 * 4 + 0, 1 * 4 + 2}) want[size_t(at)] = 251;
  EXPECT_EQ(buffer, want);
  // x 4 is one past the last column of a 4-wide buffer; the message counts edges from 0, so this
  // third one is edge 2.
  list.edges.push_back({0, 0, 4, SEdge::packY2(0, 0)});
  EXPECT_EXIT(markEdgeList(list, buffer.data(), 4, 4), ::testing::ExitedWithCode(1), "Edge out of range: edge 2");
}

TEST(CockpitEdges, DrawnEdgesHaveTheirEndsClampedIntoTheClipWindow) {
  SoftFrame frame(10, 6, 8);
  frame.fill(0);
  setViewport(2, 1, 7, 4);
  SEdgeList list;
  // The offset is added before the clamping: the left end at -3 moves to the window's edge at 2,
  // while 6 already lies inside.
  list.edges = {{-5, 0, 4, SEdge::packY2(0, 0)}};  // row 0 moved to row 2, from x -3 to 6
  drawEdgeList(list, 2, 2);
  for (int x = 0; x < 10; ++x) EXPECT_EQ(frame.pixel(x, 2), x >= 2 && x <= 6 ? 251u : 0u) << x;
  EXPECT_EQ(frame.pixel(3, 1), 0u);
}

// ---------------------------------------------------------------- anti-aliased lines

TEST(CockpitLines, EachStepSharesItsWeightBetweenTwoPixels) {
  SoftFrame frame(8, 4, 32);
  frame.fill(0);
  gPalette[9][0] = gPalette[9][1] = gPalette[9][2] = 255;
  // Slope 1/2: the accumulator's fraction is 0 at even x and 0x8000 at odd x.
  drawAntialiasedLine(0, 0, 4, 2, 9);
  auto grey = [](uint32_t level) { return level << 16 | level << 8 | level; };
  // The two weights in a column add up to 256, and over black a level is 255 * weight / 256
  // rounded down: 255 gives 254, 127 gives 126, 129 gives 128 and 1 gives 0.
  const struct {
    int x, y;
    uint32_t level;
  } cases[] = {
      {0, 0, 254}, {0, 1, 0},   // weights 255 and 1
      {1, 0, 126}, {1, 1, 128},  // weights 127 and 129
      {2, 1, 254}, {2, 2, 0},  {3, 1, 126}, {3, 2, 128}, {4, 2, 254},
  };
  for (const auto& c : cases) EXPECT_EQ(frame.pixel(c.x, c.y), grey(c.level)) << c.x << "," << c.y;
}

TEST(CockpitLines, PixelsKeepOffTheWindowsLastColumnAndRow) {
  SoftFrame frame(8, 4, 32);
  frame.fill(0);
  gPalette[9][0] = gPalette[9][1] = gPalette[9][2] = 255;
  setViewport(0, 0, 3, 1);
  drawAntialiasedLine(0, 0, 6, 0, 9);
  // The viewport's right edge is column 3, which is inside for other drawing but takes no
  // anti-aliased pixel, so the line ends at column 2.
  for (int x = 0; x < 8; ++x) EXPECT_EQ(frame.pixel(x, 0) != 0, x < 3) << x;
  // The window's last row (1) takes nothing either.
  for (int x = 0; x < 8; ++x) EXPECT_EQ(frame.pixel(x, 1), 0u) << x;
}

TEST(CockpitLines, WeightedPixelsMixChannelsAtEveryDepth) {
  gPalette[20][0] = 200, gPalette[20][1] = 100, gPalette[20][2] = 0;
  {
    SoftFrame frame(2, 1, 32);
    frame.fill(0x00000080);
    blendCockpitPixel(0, 0, 200, 100, 0, 128);
    // Weight 128 of 256 mixes halves: red 200 / 2 = 100, green 100 / 2 = 50, and blue is half of
    // the frame's 0x80, 64.
    EXPECT_EQ(frame.pixel(0, 0), uint32_t(100 << 16 | 50 << 8 | 64));
  }
  {
    SoftFrame frame(2, 1, 16);
    frame.fill(0);
    // Weight 256 replaces the frame's colour altogether; 248 and 252 fill their 5 and 6 bits,
    // giving 0xFFFF.
    blendCockpitPixel(0, 0, 248, 252, 248, 256);
    EXPECT_EQ(frame.pixel(0, 0), 0xFFFFu);
  }
  {
    SoftFrame frame(2, 1, 8);
    makeDefaultPalette(gPalette);
    // The map is built from gPalette, so the palette has to be filled first. The 8-bit blend looks
    // its result up by 5 bits a channel, and white is the last entry, 32767.
    buildQuickColorMap();
    frame.fill(0);  // black
    blendCockpitPixel(0, 0, 255, 255, 255, 256);
    EXPECT_EQ(frame.pixel(0, 0), gQuickColorMap[31 * 1024 + 31 * 32 + 31]);
  }
}

TEST(CockpitLines, EdgesTakeTheirColoursFromThePictureAtTheirEnds) {
  SoftFrame frame(8, 2, 32);
  frame.fill(0);
  gPalette[1][0] = 255, gPalette[1][1] = 0, gPalette[1][2] = 0;
  gPalette[2][0] = 0, gPalette[2][1] = 0, gPalette[2][2] = 255;
  std::vector<uint8_t> picture(8 * 2, 0);
  picture[0] = 1;  // (0, 0)
  picture[4] = 2;  // (4, 0)
  drawAntialiasedEdge(0, 0, 4, 0, picture.data(), 8, 2);
  EXPECT_EQ(frame.pixel(0, 0), uint32_t(254) << 16);                   // red at the first end
  EXPECT_EQ(frame.pixel(4, 0), 254u);                                  // blue at the second
  EXPECT_EQ(frame.pixel(2, 0), uint32_t(126 << 16 | 126));  // half way: 127 each, weighted 255/256
  frame.fill(0);
  // Column 9 lies outside the 8-wide picture, so there is no colour to take for that end, and even
  // the first end, inside the picture, is left undrawn.
  drawAntialiasedEdge(0, 0, 9, 0, picture.data(), 8, 2);  // an end outside the picture
  EXPECT_EQ(frame.pixel(0, 0), 0u);
}

}  // namespace
