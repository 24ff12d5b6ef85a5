/*
 * Checks the legacy renderer by feeding it hand-built streams of 32-bit words and looking at what
 * comes out. A stream places vertices in numbered slots, sets colours, textures and lights, and
 * then names those slots in polygon and line records, so vertex records have to come before the
 * shapes that use them. Results are read from the software frame's pixels and depths, from the
 * vertex slots and from global span and renderer state, which persists from one render call to the
 * next within a test. The later tests call single record handlers and line functions directly, on
 * slots filled beforehand. The fixture resets that state around each test.
 */
#include "render/legacy/legacy_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "render/legacy/legacy_fixture.h"
#include "render/texture_cache.h"

namespace {

// A record stream built from words, with texture names written in place.
class Stream {
 public:
  // Values are 64-bit so that negative numbers and unsigned patterns such as 0x800000FF can stand
  // in one list without narrowing. Only the low 32 bits are stored, lowest byte first, and the
  // stream is returned so that calls can be chained.
  Stream& words(std::initializer_list<int64_t> list) {
    for (int64_t w : list)
      for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(uint64_t(w) >> (8 * i)));
    return *this;
  }
  // Writes exactly size bytes: shorter text is padded with zeros and longer text is cut without a
  // terminator. The size has to match the width of the record's name field, 16 for opcode 13 and
  // 32 for opcode 29, or the words after it would be read out of place.
  Stream& name(const std::string& text, size_t size) {
    for (size_t i = 0; i < size; ++i) bytes.push_back(i < text.size() ? uint8_t(text[i]) : 0);
    return *this;
  }
  // Reads back a word the renderer may have changed. The index counts words from the start of the
  // stream, and the copy avoids reading an integer through a byte pointer.
  int32_t wordAt(size_t index) const {
    int32_t w;
    std::memcpy(&w, bytes.data() + index * 4, 4);
    return w;
  }
  // Passes the stream's own bytes, not a copy. Texture and animation records write their state
  // back into them, so rendering the same Stream twice continues from the first run.
  void render() { renderModelStream(bytes.data(), bytes.size()); }

  std::vector<uint8_t> bytes;
};

// The corners of the square |x|, |y| <= 500 at depth 1000 in slots 0 .. 3;
// on the 64 x 64 screen it covers columns and rows 16 .. 46.
Stream& squareVertices(Stream& s) {
  // Opcode 2 takes a first slot, a count and then x, y, z per point. With scale 31 and centre 32
  // the edges fall at 32 - 31 x 500 / 1000 = 16.5 and 47.5, which fills 31 columns and 31 rows:
  // the 31 * 31 expected below.
  return s.words({2, 0, 4, -500, -500, 1000, 500, -500, 1000, 500, 500, 1000, -500, 500, 1000});
}
// A plane polygon over slots 0 .. 3 facing the eye (d below n . E = 0).
Stream& squarePolygon(Stream& s, int op, int32_t d = -1) {
  // After the opcode come the corner count, the plane normal (0, 0, -1), its distance d and one
  // slot per corner. The fixture's eye is at the origin, so n . E is 0 and the sign of d alone
  // decides whether the polygon faces the viewer.
  return s.words({op, 4, 0, 0, -kFixedOne, d, 0, 1, 2, 3});
}

// True for opcodes whose records hold three words per corner (slot, u, v) instead of a slot alone.
// A record built in the wrong layout would make the walk read the next opcode from the wrong
// place. Opcode 66 is left out because it has the longer size but keeps its slots together at the
// front.
bool polygonIsMapped(int op) {
  for (int mapped : {14, 17, 24, 30, 34, 41, 51, 52, 56, 62, 65})
    if (op == mapped) return true;
  return false;
}

// Extends the shared frame fixture with what these tests may add to it: renderer hooks and a
// texture cache.
class LegacyRenderer : public LegacyFrame {
 protected:
  void TearDown() override {
    setLegacyRendererHooks(SLegacyRendererHooks());
    // The cache is destroyed only if this test created it; one that existed before is left in
    // place.
    if (ownCache) killTexture();
    LegacyFrame::TearDown();
  }
  // Creates a 32 x 32 texture of one colour under the name.
  void solidTexture(const char* name, uint8_t r, uint8_t g, uint8_t b) {
    if (!gTextureCache) {
      initTexture(16);
      ownCache = true;
    }
    // The reference starts zeroed and at most size - 1 characters are copied, so the name stays
    // terminated.
    STextureRef ref = {kTextureRefKind, 0, {}};
    std::strncpy(ref.name, name, sizeof ref.name - 1);
    uint8_t* palette = new uint8_t[768]();
    // Bytes 3 to 5 are palette entry 1, and the pixels below are filled with index 1, so the whole
    // texture has this one colour.
    palette[3] = r, palette[4] = g, palette[5] = b;
    uint8_t* pixels = new uint8_t[32 * 32];
    std::memset(pixels, 1, 32 * 32);
    createTexture(ref, 32, pixels, palette, nullptr);
  }
  bool ownCache = false;
};

TEST_F(LegacyRenderer, ASmallModelDrawsItsSquareInTheLitColour) {
  Stream s;
  // Opcode 1 sets the origin and opcode 10 the colour. Colour 0 selects palette index 255, the
  // white that the lighting then halves.
  s.words({1, 0, 0, 0}).words({10, 0});
  squareVertices(s);
  squarePolygon(s, 5);
  s.words({0});
  s.render();
  // No light: the flat intensity is the ambient level, shade index 2304,
  // which halves each channel of the white of a flat-lit untextured polygon.
  EXPECT_EQ(gLegacyIntensity, 2304);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const bool inside = x >= 16 && x <= 46 && y >= 16 && y <= 46;
      ASSERT_EQ(frame.pixel(x, y), inside ? 0x007F7F7Fu : 0u) << x << "," << y;
    }
  EXPECT_EQ(legacyRendererState().polygonTests, 1);
  EXPECT_EQ(gClippingNeeded, 1);  // set again at the end of every stream
}

TEST_F(LegacyRenderer, APolygonFacingAwayIsNotDrawnUnlessTheWindingCullsInstead) {
  Stream s;
  squareVertices(s);
  squarePolygon(s, 5, 1);  // d above n . E
  s.words({0});
  s.render();
  EXPECT_EQ(litPixels(), 0);
  // The plane test is counted even though it rejected the polygon.
  EXPECT_EQ(legacyRendererState().polygonTests, 1);
  // A zero plane always passes.
  Stream zero;
  squareVertices(zero);
  zero.words({5, 4, 0, 0, 0, 0, 0, 1, 2, 3, 0});
  zero.render();
  EXPECT_EQ(litPixels(), 31 * 31);
  // With a winding mode the plane test passes and the screen winding decides.
  frame.fill(0);
  // The same stream, whose plane failed above, is drawn again under both winding modes. Its
  // corners run one way round on the screen, so exactly one mode must show the full square and the
  // other nothing.
  setCullWinding(1);
  s.render();
  const int oneWay = litPixels();
  frame.fill(0);
  setCullWinding(2);
  s.render();
  const int otherWay = litPixels();
  EXPECT_EQ(std::min(oneWay, otherWay), 0);
  EXPECT_EQ(std::max(oneWay, otherWay), 31 * 31);
}

TEST_F(LegacyRenderer, APolygonAcrossTheViewIsClippedToIt) {
  Stream s;
  // The two left corners lie at x = -2000 with z = 1000, outside the visible range |x| <= z, so
  // the left edge has to be cut while the right one stays at 500.
  s.words({2, 0, 4, -2000, -500, 1000, 500, -500, 1000, 500, 500, 1000, -2000, 500, 1000});
  squarePolygon(s, 5);
  s.words({0});
  s.render();
  // Cut at x = -z: the screen's column 1 (32 - 31) to the right edge 47.5.
  int left = kSize, right = -1;
  for (int x = 0; x < kSize; ++x)
    if (frame.pixel(x, 32) != 0) left = std::min(left, x), right = std::max(right, x);
  EXPECT_EQ(left, 1);
  EXPECT_EQ(right, 46);
}

TEST_F(LegacyRenderer, StreamColoursBecomeTheCurrentColour) {
  // The quick colour map is indexed by five bits per channel with red on top, so 31 * 1024 is pure
  // full red.
  const int red = gQuickColorMap[31 * 1024];
  const struct {
    int64_t value;
    int index;
  } cases[] = {{0, 255}, {3, 4}, {11, 251}, {16, 0}, {-7, 7}, {-200, 200}, {0x800000FF, red}, {17, 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    gCurrentColor = 9;
    frame.fill(0);
    Stream s;
    // Opcode 2 puts two points at y = 0 into slots 10 and 11, and opcode 22 joins them with a line
    // along row 32, where the pixel at column 30 is checked.
    s.words({10, c.value}).words({2, 10, 2, -500, 0, 1000, 500, 0, 1000}).words({22, 2, 10, 11, 0});
    s.render();
    EXPECT_EQ(gCurrentColor, c.index);
    EXPECT_EQ(frame.pixel(30, 32), gColorTable32[c.index]);
    // A 24-bit colour is kept in the screen's layout.
    if (c.value == 0x800000FF) {
      EXPECT_EQ(legacyRendererState().streamColour, 0x00FF0000);
      EXPECT_EQ(legacyRendererState().streamColourIsRgb, 1);
    }
  }
  for (int number = 0; number < kLegacyColourMapSize; ++number) EXPECT_GE(legacyColourIndex(number), 0);
  EXPECT_EQ(legacyColourIndex(17), -1);
}

TEST_F(LegacyRenderer, FlatLitUntexturedPolygonsAreGreyOrWhite) {
  const struct {
    int64_t value;
    int grey;
  } cases[] = {{-100, 100}, {-255, 255}, {5, 255}, {0x800000FF, 255}};
  // A negative colour gives a grey of its magnitude; the other values give white. For -100 the
  // five-bit level is 100 >> 3 = 12, and multiplying by 1024 + 32 + 1 puts it in the three
  // channels at once.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    Stream s;
    s.words({10, c.value});
    squareVertices(s);
    squarePolygon(s, 54);
    s.words({0});
    s.render();
    EXPECT_EQ(gCurrentColor, gQuickColorMap[(c.grey >> 3) * (1024 + 32 + 1)]);
  }
}

TEST_F(LegacyRenderer, TheAlphaLevelIsTheHighByteOfTheValue) {
  const struct {
    int32_t value, level;
  } cases[] = {{0x8000, 128}, {0x0100, 1}, {0x00FF, 0}, {-5, 0}, {0x1FFFF, 255}, {0xFF00, 255}};
  // The level is the value shifted down by eight and held within 0 .. 255: 0x8000 gives 128,
  // 0x00FF gives 0, and 0x1FFFF would give 511 and is held at 255.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    setLegacyAlphaLevel(c.value);
    EXPECT_EQ(gLegacyAlphaLevel, c.level);
    EXPECT_EQ(legacyRendererState().greyLevel, c.level * 0x010101);
    EXPECT_EQ(legacyRendererState().inverseGrey, (c.level * 0x010101) ^ 0xFFFFFF);
    Stream s;
    s.words({61, c.value, 0});
    // Sets the level to 64 first, so that the value checked after rendering can only come from the
    // opcode 61 record.
    setLegacyAlphaLevel(0x4000);
    s.render();
    EXPECT_EQ(gLegacyAlphaLevel, c.level);
  }
  // The opacity is taken as the level itself, without the shift.
  setLegacyOpacity(77);
  EXPECT_EQ(gLegacyAlphaLevel, 77);
}

TEST_F(LegacyRenderer, EachPolygonOpcodeDrawsWithItsFlagsAndShadingType) {
  struct Case {
    int op;
    uint32_t flags;
    int type;
    bool flatLight;
    int alpha = 255;  // the alpha level before the record
  };
  // For opcodes 17, 55, 56 and 62 a second row with alpha 100 expects the same flags plus 0x20, so
  // that bit depends on the alpha level and not on the opcode alone.
  const Case cases[] = {
      {5, 0x10, 0, true},    {6, 0x04, 0, false},   {7, 0x01, 0, true},    {8, 0x05, 4, false},
      {14, 0x01, 2, true},   {15, 0x03, 0, false},  {17, 0x13, 0, true},   {17, 0x33, 0, true, 100},
      {21, 0x01, 2, false},  {24, 0xD9, 1, true},   {25, 0xD0, 1, true},   {26, 0xD9, 1, true},
      {27, 0xC4, 1, false},  {30, 0x01, 0, true},   {33, 0x23, 0, false},  {34, 0xD1, 3, true},
      {35, 0xD1, 3, true},   {36, 0x0D, 4, false},  {37, 0x0D, 5, false},  {39, 0x05, 5, false},
      {41, 0xC5, 1, false},  {42, 0xC5, 1, false},  {43, 0x81, 1, false},  {44, 0x85, 1, false},
      {45, 0x01, 0, false},  {46, 0x01, 0, false},  {47, 0x81, 1, false},  {48, 0xC3, 1, true},
      {49, 0xC1, 1, true},   {50, 0x01, 2, false},  {51, 0xC3, 1, false},  {52, 0xC1, 1, false},
      {54, 0x10, 0, true},   {55, 0xC3, 1, true},   {55, 0xE3, 1, true, 100}, {56, 0xD3, 1, true},
      {56, 0xF3, 1, true, 100}, {57, 0x1F3, 1, true}, {58, 0x0D, 4, false}, {59, 0x0D, 5, false},
      {60, 0x163, 1, true},  {62, 0x13, 0, true},   {62, 0x33, 0, true, 100}, {63, 0x67, 1, true},
      {65, 0x1E7, 1, false}, {66, 0x1E7, 1, false},
  };
  // A light that gives the plane's normal a shade other than the ambient one.
  setLightVector(0, 0, kFixedOne);
  // Without the highlight, the normal facing the light gives 0xFFFE / 16 + 256 = 4351 against 2304
  // for the ambient level, so an intensity that was never computed from the plane shows up.
  setSpecular(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "opcode " << c.op << " alpha " << c.alpha);
    // The setter keeps the high byte, so the wanted level is shifted up: 100 becomes 25600 and
    // comes back as 100.
    setLegacyAlphaLevel(c.alpha << 8);
    // These three start at values that show whether the record set them. Zero works as a mark for
    // the intensity because lighting adds 256 to its result and so does not return 0 here.
    gLegacyIntensity = 0;
    gSpanFlags = 0;
    gSpanShadingType = -1;
    Stream s;
    squareVertices(s);
    const bool mapped = polygonIsMapped(c.op);
    if (mapped)
      s.words({c.op, 4, 0, 0, -kFixedOne, -1, 0, 0, 0, 1, 0x800000, 0, 2, 0x800000, 0x800000, 3, 0, 0x800000});
    else if (c.op == 66)  // slots in the first words of a mapped-size record
      s.words({66, 4, 0, 0, -kFixedOne, -1, 0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0});
    else
      squarePolygon(s, c.op);
    s.words({0});
    s.render();
    EXPECT_EQ(gSpanFlags, c.flags);
    EXPECT_EQ(gSpanShadingType, c.type);
    EXPECT_EQ(gLegacyIntensity != 0, c.flatLight);
    if (c.flatLight) {
      EXPECT_EQ(gLegacyIntensity, lightVertex(0, 0, -kFixedOne));
    }
  }
}

TEST_F(LegacyRenderer, TheColourPathIsTakenWhileTheIntensityModeIsOff) {
  const struct {
    int op;
    uint32_t flags;
    int type;
  } cases[] = {{6, 0x204, 0}, {36, 0x20D, 0}, {37, 0x20D, 5}, {58, 0x20D, 0}, {59, 0x20D, 5}, {63, 0x267, 1}};
  // With the intensity mode off the same opcodes gain flag 0x200, and those with shading type 4
  // (36 and 58) fall back to type 0, while types 1 and 5 stay as they are.
  setLegacyIntensityMode(0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.op);
    Stream s;
    squareVertices(s);
    squarePolygon(s, c.op);
    s.words({0});
    s.render();
    EXPECT_EQ(gSpanFlags, c.flags);
    EXPECT_EQ(gSpanShadingType, c.type);
  }
}

TEST_F(LegacyRenderer, MappedRecordsStoreTheirTextureCoordinatesWithinTheirLimits) {
  const struct {
    int op;
    int32_t low, high;
  } cases[] = {{14, -5, 0x7000000}, {17, 0x10000, 0xFEFFFF}, {51, 0x40000, 0xFBFFFF}, {56, 0x40000, 0xFBFFFF}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.op);
    Stream s;
    squareVertices(s);
    // Corner 0 carries a u below the lower limits and a v above the upper ones, so one record
    // tests both ends. Opcode 14 has no limits and must store both values unchanged.
    s.words({c.op, 4, 0, 0, -kFixedOne, -1, 0, -5, 0x7000000, 1, 7, 7, 2, 7, 7, 3, 7, 7, 0});
    s.render();
    EXPECT_EQ(gFixedVertices[0].u, c.low);
    EXPECT_EQ(gFixedVertices[0].v, c.high);
  }
}

TEST_F(LegacyRenderer, VertexRecordsFillTheirSlots) {
  gCameraFixedPos = {100, 200, 300};
  setLightVector(0, 0, kFixedOne);
  setSpecular(0);
  Stream s;
  s.words({1, 10, 20, 30});                      // E = P - origin = (90, 180, 270)
  s.words({20, 2 * kFixedOne});                  // E doubled
  s.words({2, 5, 2, 0, 0, 2000, 1, 2, 3000});    // camera = point - E
  s.words({3, 5, 1, 0, 0, -kFixedOne});          // slot 5 lit from its normal
  s.words({4, 6, 1, 0x1234, 0x5678});            // slot 6 texture coordinates
  s.words({31, 5, 2, 3, -1});                    // u from whole numbers
  s.words({0});
  s.render();
  EXPECT_EQ(gFixedEye, (SFixedVector{180, 360, 540}));
  EXPECT_EQ(legacyRendererState().origin, (SFixedVector{10, 20, 30}));
  // The slot holds the point minus the doubled eye offset: 0 - 180 for x here and 2000 - 540 =
  // 1460 for z below.
  EXPECT_EQ(gFixedVertices[5].x, -180);
  EXPECT_EQ(gFixedVertices[5].z, 2000 - 540);
  EXPECT_EQ(gFixedVertices[6].y, 2 - 360);
  EXPECT_EQ(gFixedVertices[5].colour, 0);
  EXPECT_EQ(gFixedVertices[5].red, lightVertex(0, 0, -kFixedOne));
  EXPECT_EQ(gFixedVertices[6].v, 0x5678);
  // Opcode 31 shifts whole numbers up by 16 and touches only u, so slot 6 loses the u given by
  // opcode 4 but keeps its v of 0x5678.
  EXPECT_EQ(gFixedVertices[5].u, 3 << 16);
  EXPECT_EQ(gFixedVertices[6].u, -1 << 16);
  // The difference is kept to a signed 21-bit value.
  gCameraFixedPos = {0x80000, 0, 0};
  Stream far;
  // 0x80000 - (-0x80000) is 0x100000, which is the sign bit of a 21-bit number, so the eye offset
  // wraps to -0x100000.
  far.words({1, -0x80000, 0, 0, 0});
  far.render();
  EXPECT_EQ(gFixedEye.x, -0x100000);
}

TEST_F(LegacyRenderer, SlotsOutsideTheListAreNotUsed) {
  const SFixedVertex scratch = gFixedVertices[98];
  Stream s;
  s.words({2, 96, 4, 0, 0, 1000, 1, 1, 1000, 2, 2, 1000, 3, 3, 1000});  // slots 96 .. 99: two exist
  // The plane is zero and would pass the test, so only the slot number can stop this polygon. It
  // is refused before the plane test, which is why one test is counted at the end, for the square.
  s.words({5, 3, 0, 0, 0, 0, 0, 1, 98});  // a polygon through a scratch slot: not drawn
  squareVertices(s);
  squarePolygon(s, 5);  // the walk goes on
  s.words({0});
  s.render();
  EXPECT_EQ(gFixedVertices[97].z, 1000);
  EXPECT_EQ(std::memcmp(&gFixedVertices[98], &scratch, sizeof scratch), 0);
  EXPECT_EQ(litPixels(), 31 * 31);
  EXPECT_EQ(legacyRendererState().polygonTests, 1);
}

TEST_F(LegacyRenderer, ARecordRunningPastTheStreamEndsTheWalk) {
  Stream s;
  s.words({10, 3}).words({2, 0, 100, 1, 2, 3});  // a hundred points promised, one given
  const SFixedVertex before = gFixedVertices[0];
  s.render();
  EXPECT_EQ(legacyRendererState().streamColour, 3);
  // The count is checked against the remaining bytes before anything is stored, so not even the
  // one complete point reaches slot 0.
  EXPECT_EQ(std::memcmp(&gFixedVertices[0], &before, sizeof before), 0);
  EXPECT_EQ(gClippingNeeded, 1);
  // Opcodes outside 0 .. 66 end it too, and a null stream does nothing.
  Stream end;
  // The colour record behind the bad opcode would set 5 if the walk went on; the colour staying at
  // 3 shows that it stopped.
  end.words({67, 10, 5});
  end.render();
  EXPECT_EQ(legacyRendererState().streamColour, 3);
  renderModelStream(nullptr, 100);
  // Negative counts end it.
  Stream negative;
  negative.words({22, -4, 0}).words({10, 9});
  negative.render();
  EXPECT_EQ(legacyRendererState().streamColour, 3);
}

TEST_F(LegacyRenderer, ReservedOpcodesKeyScriptsAndOldOriginsAreFatal) {
  // The fatal report shuts the screen down: the child is a fresh copy of the program.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (int op : {9, 11, 12, 16, 18, 19, 23, 28, 32, 40, 53, 64}) {
    SCOPED_TRACE(op);
    Stream s;
    s.words({op, 0, 0, 0, 0, 0, 0});
    // The exit happens in a child process, so the loop carries on with the next opcode in this
    // one.
    EXPECT_EXIT(s.render(), ::testing::ExitedWithCode(1), "Bad QVTL struct");
  }
  Stream key;
  key.words({38, 0, 0, 0});
  EXPECT_EXIT(key.render(), ::testing::ExitedWithCode(1), "QVTL_KEYSCRIPT not supported");
  Stream origin;
  origin.words({1, 0, 0, 0, 0});
  origin.render();  // fine outside a race
  SLegacyRendererHooks hooks;
  // An origin record is fatal only while this hook reports a running race; the same stream has
  // just been rendered without it.
  hooks.raceLoopActive = [] { return 1; };
  setLegacyRendererHooks(hooks);
  EXPECT_EXIT(origin.render(), ::testing::ExitedWithCode(1), "DON'T FREAKING USE OLD CODE!");
}

TEST_F(LegacyRenderer, TranslucentPolygonsAreDeferredAndDrawnFarthestFirst) {
  solidTexture("NEARTEX", 0, 0, 255);
  solidTexture("FARTEX", 255, 0, 0);
  setLightVector(0, 0, kFixedOne);
  setSpecular(0);
  beginDeferredPolygons();
  Stream s;
  // The near square at z 1000 and a larger far one at z 2000, both lit full.
  s.words({2, 0, 4, -500, -500, 1000, 500, -500, 1000, 500, 500, 1000, -500, 500, 1000});
  // At 1500 / 2000 the far square reaches from 32 - 23.25 to 32 + 23.25. Column 10 therefore lies
  // in it alone, while the near square begins at column 16.
  s.words({2, 4, 4, -1500, -1500, 2000, 1500, -1500, 2000, 1500, 1500, 2000, -1500, 1500, 2000});
  s.words({3, 0, 8}).words({0, 0, -kFixedOne, 0, 0, -kFixedOne, 0, 0, -kFixedOne, 0, 0, -kFixedOne,
                             0, 0, -kFixedOne, 0, 0, -kFixedOne, 0, 0, -kFixedOne, 0, 0, -kFixedOne});
  s.words({13, 0}).name("NEARTEX", 16);
  // The near polygon is submitted first, so the farthest-first order must come from the sorting in
  // the flush and not from the order in the stream.
  s.words({66, 4, 0, 0, -kFixedOne, -1, 0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0, 0});
  s.words({13, 0}).name("FARTEX", 16);
  s.words({66, 4, 0, 0, -kFixedOne, -1, 4, 5, 6, 7, 0, 0, 0, 0, 0, 0, 0, 0});
  s.words({0});
  s.render();
  EXPECT_EQ(getDeferredPolygonCount(), 2);
  EXPECT_EQ(litPixels(), 0);
  setLegacyBlendType(0);
  flushDeferredPolygons();
  EXPECT_EQ(getDeferredPolygonCount(), 0);
  EXPECT_EQ(legacyRendererState().deferring, 0);
  EXPECT_EQ(gSpanBlendType, 0);
  // The near square, drawn last, shows in the middle; the far one around it.
  const uint32_t middle = frame.pixel(32, 32), edge = frame.pixel(10, 32);
  EXPECT_NE(middle, 0u);
  EXPECT_NE(edge, 0u);
  EXPECT_EQ(middle & 0x00FFFF00, 0u);  // blue only
  EXPECT_EQ(edge & 0x0000FFFF, 0u);    // red only
  // A flush without deferral changes nothing.
  frame.fill(0);
  // The first flush also ended the deferral, so this one has nothing to draw.
  flushDeferredPolygons();
  EXPECT_EQ(litPixels(), 0);
}

TEST_F(LegacyRenderer, TranslucentPolygonsAreDrawnAtOnceWhenTheyCannotWait) {
  solidTexture("GLASS", 200, 200, 200);
  setLightVector(0, 0, kFixedOne);
  setSpecular(0);
  Stream s;
  squareVertices(s);
  s.words({3, 0, 4, 0, 0, -kFixedOne, 0, 0, -kFixedOne, 0, 0, -kFixedOne, 0, 0, -kFixedOne});
  s.words({13, 0}).name("GLASS", 16);
  s.words({65, 4, 0, 0, -kFixedOne, -1, 0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0, 0});
  s.render();  // no deferral
  EXPECT_GT(litPixels(), 0);  // drawn with the inverted colour values, as after waiting
  EXPECT_EQ(getDeferredPolygonCount(), 0);
  EXPECT_EQ(gFixedVertices[0].colour, 0);  // and the slots keep theirs
  // Five corners never wait.
  frame.fill(0);
  // The depths are cleared along with the colours so that the first square cannot hide the second.
  frame.fillDepth(0);
  beginDeferredPolygons();
  Stream five;
  squareVertices(five);
  five.words({3, 0, 4, 0, 0, -kFixedOne, 0, 0, -kFixedOne, 0, 0, -kFixedOne, 0, 0, -kFixedOne});
  // The fifth corner repeats slot 3. Five corners of three words make 15: the five slots and ten
  // zeros of padding, with the last zero as the end opcode.
  five.words({66, 5, 0, 0, -kFixedOne, -1, 0, 1, 2, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  five.render();
  EXPECT_GT(litPixels(), 0);
  EXPECT_EQ(getDeferredPolygonCount(), 0);
  // Nothing was queued, but the flush is what turns the deferral off again.
  flushDeferredPolygons();
}

TEST_F(LegacyRenderer, AnimatedTexturesStepWithTheFrameTime) {
  for (const char* name : {"FRAME_A", "FRAME_B", "FRAME_C"}) solidTexture(name, 1, 2, 3);
  SLegacyRendererHooks hooks;
  hooks.frameTime = [] { return int32_t(0x18000); };
  setLegacyRendererHooks(hooks);
  Stream s;
  // Word 2 is the number of frames, word 3 the current frame, word 4 the period and word 5 the
  // time gathered so far. The three names follow at 32 bytes each.
  s.words({29, 0, 3, 0, 0x10000, 0, 0}).name("FRAME_A", 32).name("FRAME_B", 32).name("FRAME_C", 32).words({0});
  s.render();
  EXPECT_EQ(s.wordAt(5), 0x18000);  // the accumulated time
  EXPECT_EQ(s.wordAt(3), 1);        // 1.5 periods: frame 1
  EXPECT_EQ(s.wordAt(1), 1);
  EXPECT_STREQ(getCurrentTexture(0).name, "FRAME_B");
  // The time is kept in the stream, so a second run adds another 0x18000 to reach 0x30000, three
  // whole periods.
  s.render();
  EXPECT_EQ(s.wordAt(3), 0);  // 3 periods: frame 3 mod 3
  EXPECT_STREQ(getCurrentTexture(0).name, "FRAME_A");
}

TEST_F(LegacyRenderer, TextureRecordsSelectTheirTextureAndKeepItsSlot) {
  solidTexture("DECAL", 9, 9, 9);
  Stream s;
  s.words({13, 0}).name("DECAL", 16).words({0});
  s.render();
  EXPECT_STREQ(getCurrentTexture(0).name, "DECAL");
  // The texture's handle is written into word 1 of the record, which was 0 when the stream was
  // built.
  EXPECT_EQ(s.wordAt(1), getCurrentTexture(0).handle);
}

TEST_F(LegacyRenderer, FlaggedPolygonsTakeTheirShadingTypeFromTheFlags) {
  Stream s;
  squareVertices(s);
  // This stream has no end opcode; the walk stops when the bytes run out, with the corners left in
  // their slots for the calls below.
  s.render();
  Stream record;
  squarePolygon(record, 5);
  const struct {
    uint32_t flags;
    int perspective, type;
  } cases[] = {{0x01, 0, 0}, {0x41, 0, 1}, {0x81, 0, 1}, {0x01, 1, 5}, {0x11, 0, 0}};
  setLightVector(0, 0, kFixedOne);
  for (const auto& c : cases) {
    gLegacyIntensity = 0;
    // The flags come from the caller, not from the record's opcode. Bits 0x40 and 0x80 each give
    // type 1, the perspective argument gives type 5, and otherwise the type is 0; bit 0x10 asks
    // for the flat intensity.
    drawFlaggedPolygon(record.bytes.data(), record.bytes.size(), c.flags, c.perspective);
    EXPECT_EQ(gSpanShadingType, c.type) << c.flags;
    EXPECT_EQ(gSpanFlags, c.flags);
    EXPECT_EQ(gLegacyIntensity != 0, (c.flags & 0x10) != 0);
  }
  Stream mapped;
  mapped.words({14, 4, 0, 0, -kFixedOne, -1, 0, 11, 12, 1, 0, 0, 2, 0, 0, 3, 0, 0});
  drawFlaggedPolygonUV(mapped.bytes.data(), mapped.bytes.size(), 0x01, 0);
  EXPECT_EQ(gFixedVertices[0].u, 11);
  EXPECT_EQ(gFixedVertices[0].v, 12);
  // A record cut short is not read.
  drawFlaggedPolygon(record.bytes.data(), 20, 0x01, 0);
}

TEST_F(LegacyRenderer, TheHandlersNoOpcodeSelectsDrawTheirRecords) {
  solidTexture("PLAIN", 0, 200, 0);
  struct Case {
    ELegacyHandler handler;
    uint32_t flags;
    int type;
    bool flatLight, mapped;
  };
  // These handlers are called by name, so their records carry 0 where an opcode would stand. The
  // last two columns tell whether the plane is lit and whether corners carry u and v.
  const Case cases[] = {
      {ELegacyHandler::kPlaneFogType3, 0x09, 3, false, false},
      {ELegacyHandler::kPlaneType3, 0x01, 3, false, false},
      {ELegacyHandler::kPlaneFogType2, 0x09, 2, false, false},
      {ELegacyHandler::kPlaneFlatType0, 0x01, 0, true, false},
      {ELegacyHandler::kPlaneFlatType2, 0x01, 2, true, false},
      {ELegacyHandler::kPlaneFogFlatType2, 0x09, 2, true, false},
      {ELegacyHandler::kMappedFlatUnculled, 0x01, 0, true, true},
  };
  setLightVector(0, 0, kFixedOne);
  setSpecular(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.handler));
    frame.fill(0);
    frame.fillDepth(0);
    Stream setUp;
    squareVertices(setUp);
    setUp.words({3, 0, 4, 0, 0, -kFixedOne, 0, 0, -kFixedOne, 0, 0, -kFixedOne, 0, 0, -kFixedOne});
    setUp.words({13, 0}).name("PLAIN", 16).words({0});
    setUp.render();
    gLegacyIntensity = 0;
    gSpanFlags = 0;
    gSpanShadingType = -1;
    // The counter is remembered so that the check below looks at this handler's share alone.
    const int tests = legacyRendererState().polygonTests;
    Stream record;
    if (c.mapped)
      record.words({0, 4, 0, 0, -kFixedOne, -1, 0, 5, 6, 1, 0x800000, 0, 2, 0x800000, 0x800000, 3, 0, 0x800000});
    else
      squarePolygon(record, 0);
    record.words({0});  // what follows the record is not read
    const size_t size = record.bytes.size() - 4;
    // A handler returns the bytes its record takes up, without the extra word appended above; 0
    // means that the record was incomplete.
    EXPECT_EQ(runLegacyHandler(c.handler, record.bytes.data(), record.bytes.size()), size);
    EXPECT_EQ(gSpanFlags, c.flags);
    EXPECT_EQ(gSpanShadingType, c.type);
    EXPECT_EQ(gLegacyIntensity, c.flatLight ? lightVertex(0, 0, -kFixedOne) : 0);
    // The square in the texture's green.
    EXPECT_EQ(litPixels(), 31 * 31);
    EXPECT_EQ(frame.pixel(32, 32) & 0x00FF00FFu, 0u);
    EXPECT_NE(frame.pixel(32, 32) & 0x0000FF00u, 0u);
    // Plane polygons are tested against the eye; the mapped one is not, and keeps its u and v.
    EXPECT_EQ(legacyRendererState().polygonTests, tests + (c.mapped ? 0 : 1));
    if (c.mapped) {
      EXPECT_EQ(gFixedVertices[0].u, 5);
      EXPECT_EQ(gFixedVertices[0].v, 6);
    }
    frame.fill(0);
    Stream away;
    if (c.mapped)
      away.words({0, 4, 0, 0, -kFixedOne, 1, 0, 0, 0, 1, 0, 0, 2, 0, 0, 3, 0, 0});
    else
      squarePolygon(away, 0, 1);
    // A plane turned away stops the plane handlers, but the mapped one makes no plane test and
    // still fills the square.
    runLegacyHandler(c.handler, away.bytes.data(), away.bytes.size());
    EXPECT_EQ(litPixels(), c.mapped ? 31 * 31 : 0);
    // A record cut short is not drawn and ends nothing.
    frame.fill(0);
    EXPECT_EQ(runLegacyHandler(c.handler, record.bytes.data(), size - 4), 0u);
    EXPECT_EQ(litPixels(), 0);
  }
}

TEST_F(LegacyRenderer, TheDepthTestedPolylineJoinsItsSlotsBehindNearerPixels) {
  putVertex(0, -500, 0, 1000);
  putVertex(1, 500, 0, 1000);
  putVertex(2, 500, 500, 1000);
  // A nearer surface (a larger depth value) over the left half of the first segment.
  for (int x = 0; x < 32; ++x) frame.depths[size_t(32) * kSize + x] = 5000;
  Stream colour;
  colour.words({10, 3, 0});
  colour.render();
  // The current colour is overwritten so that the handler has to take the stream colour again by
  // itself.
  gCurrentColor = 0;
  Stream polyline;
  polyline.words({0, 3, 0, 1, 2, 0});
  // Opcode, count and three slots are five words, so 20 bytes are consumed and the trailing word
  // is left.
  EXPECT_EQ(runLegacyHandler(ELegacyHandler::kPolylineZ, polyline.bytes.data(), polyline.bytes.size()), 20u);
  EXPECT_EQ(gCurrentColor, legacyColourIndex(3));  // the stream colour
  EXPECT_EQ(frame.pixel(40, 32), gColorTable32[legacyColourIndex(3)]);
  EXPECT_EQ(frame.depth(40, 32), 1000);
  EXPECT_EQ(frame.pixel(20, 32), 0u) << "hidden by the nearer surface";
  EXPECT_EQ(frame.depth(20, 32), 5000);
  // Slot 2 projects to row 32 - 15.5 = 16.5 because y points up, so row 24 lies on the way from
  // slot 1.
  EXPECT_EQ(frame.pixel(47, 24), gColorTable32[legacyColourIndex(3)]) << "the second segment, upward";
  // A count beyond the record, or negative, draws nothing.
  frame.fill(0);
  Stream cut;
  cut.words({0, 9, 0, 1});
  EXPECT_EQ(runLegacyHandler(ELegacyHandler::kPolylineZ, cut.bytes.data(), cut.bytes.size()), 0u);
  // Bytes 4 to 7 are the count word; filled with 0xFF they make it -1.
  cut.bytes[4] = 0xFF, cut.bytes[5] = 0xFF, cut.bytes[6] = 0xFF, cut.bytes[7] = 0xFF;
  EXPECT_EQ(runLegacyHandler(ELegacyHandler::kPolylineZ, cut.bytes.data(), cut.bytes.size()), 0u);
  EXPECT_EQ(litPixels(), 0);
}

TEST_F(LegacyRenderer, LinesAreClippedToTheViewAndDropWhenBothEndsAreBeyondOneSide) {
  gCurrentColor = 251;
  putVertex(0, -5000, 0, 1000);  // far beyond x = -z
  putVertex(1, 500, 0, 1000);
  drawStreamLine(0, 1);
  int left = kSize, right = -1;
  for (int x = 0; x < kSize; ++x)
    if (frame.pixel(x, 32) != 0) left = std::min(left, x), right = std::max(right, x);
  EXPECT_EQ(left, 1);
  // The end at 47.5 includes column 47 for a line, whereas the filled square with the same edge
  // stops at 46.
  EXPECT_EQ(right, 47);
  frame.fill(0);
  // Both ends now lie left of x = -z, so the line is dropped whole, without cutting.
  putVertex(2, -5000, 500, 1000);
  drawStreamLine(0, 2);
  EXPECT_EQ(litPixels(), 0);
  // Slot 120 is outside the vertex list, so nothing is drawn.
  drawStreamLine(0, 120);
  EXPECT_EQ(litPixels(), 0);
  // The depth-tested line writes the camera z of its ends.
  putVertex(3, -500, 0, 1000);
  drawStreamLineZ(3, 1);
  EXPECT_EQ(frame.depth(30, 32), 1000);
}

}  // namespace
