// The device layer drawing with OpenGL (Mesa under the offscreen video
// driver): pixels land where Direct3D puts them (centres on whole
// coordinates, the top-left rule, rows from the top, depth 0..1, winding as
// seen on the screen), textures read as stored, buffers keep what was drawn,
// and the fixed-function light, fog and stage combiner give Direct3D's
// colours. Pictures are read back through the locked back buffer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/d3d8/d3d8.h"
#include "platform/gl_context.h"
#include "platform/platform.h"
#include "platform/program_window.h"

using namespace plat::d3d8;

namespace {

// The back buffer and the client size reported by the host are both built from these two numbers,
// and picture() and span() use them to index pixels.
constexpr uint32_t kWidth = 160;
constexpr uint32_t kHeight = 120;
// Describes TLVertex, and the pair must change together: four floats of position and rhw, two
// colours and one coordinate pair make 16 + 8 + 8 = 32 bytes.
constexpr uint32_t kTLFormat = kFvfXyzRhw | kFvfDiffuse | kFvfSpecular | (1u << kFvfTexCountShift);
// Describes LitVertex: position, normal and one coordinate pair, 12 + 12 + 8 = 32 bytes. It has no
// colour, so without lighting these vertices come out white.
constexpr uint32_t kLitFormat = kFvfXyz | kFvfNormal | (1u << kFvfTexCountShift);

// Already in screen coordinates: x and y are pixels from the top left. The order of the members is
// the order in which Direct3D lays out the parts of a vertex format, so it must not be rearranged.
struct TLVertex {
  float x, y, z, rhw;
  uint32_t diffuse, specular;
  float u, v;
};

struct LitVertex {
  float x, y, z, nx, ny, nz, u, v;
};

struct Rgb {
  int r, g, b;
};

// Leaves the simulation unset and connects the device layer to the real context functions. The
// layer knows contexts as void pointers, so the callbacks cast them back to GLContext.
DeviceHost openGLHost() {
  DeviceHost host;
  host.glAvailable = [] { return plat::glAvailable(); };
  host.createContext = [](void* window, int w, int h, int bits, bool full) -> void* {
    plat::GLContextStep step = plat::GLContextStep::none;
    return plat::createGLContext(window, w, h, bits, full, step);
  };
  host.makeCurrent = [](void* c) { return plat::makeGLContextCurrent(static_cast<plat::GLContext*>(c)); };
  host.swap = [](void* c) { plat::swapGLContext(static_cast<plat::GLContext*>(c)); };
  host.destroyContext = [](void* c) { plat::destroyGLContext(static_cast<plat::GLContext*>(c)); };
  host.clientSize = [](void*, int* w, int* h) {
    *w = int(kWidth);
    *h = int(kHeight);
  };
  return host;
}

// Starts each test inside an open scene on a black back buffer, with lighting, culling and the
// depth test off and stage 0 passing the vertex colour through. Tests switch on what they examine
// and need not restore states, as the next one gets a new device.
class OpenGLDevice : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Fetched once for the whole suite; the devices of the separate tests are created on this one
    // window.
    sWindow = programWindow();
  }

  void SetUp() override { open(kFormatX8R8G8B8); }

  // Creates the device in the given format and sets the neutral states. A test may call it again
  // after close(). An ASSERT that fails inside leaves this function and not the test that called
  // it.
  void open(Format format) {
    ASSERT_NE(sWindow, nullptr);
    ASSERT_TRUE(plat::glAvailable());
    mD3D = createDirect3D8(kSdkVersion, openGLHost());
    ASSERT_NE(mD3D, nullptr);
    PresentParameters p;
    p.backBufferWidth = kWidth;
    p.backBufferHeight = kHeight;
    p.backBufferFormat = format;
    p.windowed = true;
    p.swapEffect = kSwapCopy;
    p.enableAutoDepthStencil = true;
    p.autoDepthStencilFormat = kFormatD24S8;
    p.flags = kPresentFlagLockableBackBuffer;
    // Remembered because picture() must know how to decode the locked pixels.
    mFormat = format;
    ASSERT_EQ(mD3D->createDevice(0, kDeviceHardware, sWindow, kCreateHardwareVertexProcessing, p, &mDevice), kOk);
    d().setRenderState(kRsLighting, 0);
    d().setRenderState(kRsCullMode, kCullNone);
    // With the depth test off, a later quad covers an earlier one even though both use the default
    // depth of 0.5.
    d().setRenderState(kRsZEnable, kZBufferOff);
    d().setTextureStageState(0, kTssColorOp, kTopSelectArg1);
    d().setTextureStageState(0, kTssColorArg1, kTaDiffuse);
    d().setTextureStageState(0, kTssAlphaOp, kTopSelectArg1);
    d().setTextureStageState(0, kTssAlphaArg1, kTaDiffuse);
    ASSERT_EQ(d().clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF000000, 1.0f, 0), kOk);
    // The scene stays open for the test. A test that presents or resets ends it first and begins
    // another, which close() then ends.
    ASSERT_EQ(d().beginScene(), kOk);
  }

  // Sets both pointers to null so that a second call does nothing. One test closes and reopens the
  // device itself, and TearDown closes it again. The count of 0 shows that the test left no
  // reference to the device.
  void close() {
    if (mDevice) {
      d().endScene();
      EXPECT_EQ(mDevice->release(), 0u);
    }
    if (mD3D) mD3D->release();
    mDevice = nullptr;
    mD3D = nullptr;
  }

  void TearDown() override { close(); }

  Device& d() { return *mDevice; }

  // A screen-space rectangle x0..x1, y0..y1 in one colour.
  void quad(float x0, float y0, float x1, float y1, uint32_t colour, float z = 0.5f, float u1 = 1.0f, float v1 = 1.0f) {
    // The corners run clockwise as seen on the screen, so a quad survives counter-clockwise
    // culling. The specular alpha of 0xFF means no fog, since screen vertices carry their fog
    // factor there.
    const TLVertex v[4] = {{x0, y0, z, 1.0f, colour, 0xFF000000, 0.0f, 0.0f},
                           {x1, y0, z, 1.0f, colour, 0xFF000000, u1, 0.0f},
                           {x1, y1, z, 1.0f, colour, 0xFF000000, u1, v1},
                           {x0, y1, z, 1.0f, colour, 0xFF000000, 0.0f, v1}};
    // Replaces whatever vertex format or shader the test had set. A test that draws lit vertices
    // after a quad has to set its format again.
    ASSERT_EQ(d().setVertexShader(kTLFormat), kOk);
    ASSERT_EQ(d().drawPrimitiveUP(kPrimitiveTriangleFan, 2, v, sizeof(TLVertex)), kOk);
  }

  // The back buffer as 0x00RRGGBB words, top row first.
  std::vector<uint32_t> picture() {
    // Locks the back buffer for reading and converts it to one layout for both formats, so the
    // tests compare colours without caring how they are stored. It works in the middle of a scene
    // and leaves the buffer unlocked, so it can be called after each draw.
    Surface* back = nullptr;
    EXPECT_EQ(d().getBackBuffer(0, &back), kOk);
    LockedRect l;
    EXPECT_EQ(back->lockRect(l, nullptr, kLockReadOnly), kOk);
    std::vector<uint32_t> out(size_t(kWidth) * kHeight);
    for (uint32_t y = 0; y < kHeight; ++y)
      for (uint32_t x = 0; x < kWidth; ++x) {
        // Rows are found through the pitch, which is given in bytes and need not equal the width
        // times the pixel size.
        const uint8_t* row = static_cast<const uint8_t*>(l.bits) + size_t(y) * size_t(l.pitch);
        uint32_t p = 0;
        if (mFormat == kFormatR5G6B5) {
          uint16_t w;
          std::memcpy(&w, row + x * 2, 2);
          // Spreads the 5-bit and 6-bit fields over 0 to 255, multiplying before dividing: 31
          // gives 255, and 16 gives 16 * 255 / 31 = 131.
          p = uint32_t((w >> 11) * 255 / 31) << 16 | uint32_t((w >> 5 & 63) * 255 / 63) << 8 | uint32_t((w & 31) * 255 / 31);
        } else {
          std::memcpy(&p, row + x * 4, 4);
        }
        // Drops the top byte, which carries no colour in X8R8G8B8, so that a black pixel compares
        // equal to zero in span().
        out[size_t(y) * kWidth + x] = p & 0xFFFFFF;
      }
    EXPECT_EQ(back->unlockRect(), kOk);
    back->release();
    return out;
  }

  static Rgb at(const std::vector<uint32_t>& p, uint32_t x, uint32_t y) {
    const uint32_t c = p[size_t(y) * kWidth + x];
    return Rgb{int(c >> 16 & 0xFF), int(c >> 8 & 0xFF), int(c & 0xFF)};
  }

  // A 32 x 32 texture of one texel value, uploaded through a staging surface.
  Texture* solidTexture(Format format, uint32_t texel, uint32_t levels = 1) {
    // Returns a texture that the caller must release. It lives in the default pool, whose levels
    // refuse locks, so the texels go through fillLevel().
    Texture* t = nullptr;
    EXPECT_EQ(d().createTexture(32, 32, levels, 0, format, kPoolDefault, &t), kOk);
    for (uint32_t level = 0; level < levels; ++level) fillLevel(t, level, format, texel);
    return t;
  }

  void fillLevel(Texture* t, uint32_t level, Format format, uint32_t texel) {
    // Level 0 is 32 texels wide and level 1 is 16, matching the 32 x 32 textures made by
    // solidTexture(). The staging surface must have the level's size and format for the copy to
    // cover it.
    const uint32_t side = 32 >> level;
    Surface* staging = nullptr;
    ASSERT_EQ(d().createImageSurface(side, side, format, &staging), kOk);
    LockedRect l;
    ASSERT_EQ(staging->lockRect(l, nullptr, 0), kOk);
    // The texel is copied by its first bytes in memory, so a 16-bit format takes the low half of
    // the word: 0xF800 is stored as given.
    const int bytes = formatBytes(format);
    for (uint32_t y = 0; y < side; ++y)
      for (uint32_t x = 0; x < side; ++x)
        std::memcpy(static_cast<uint8_t*>(l.bits) + size_t(y) * size_t(l.pitch) + x * size_t(bytes), &texel, size_t(bytes));
    ASSERT_EQ(staging->unlockRect(), kOk);
    Surface* target = nullptr;
    ASSERT_EQ(t->getSurfaceLevel(level, &target), kOk);
    ASSERT_EQ(d().copyRects(staging, nullptr, 0, target, nullptr), kOk);
    // The level surface holds a reference to the texture, so it has to go before the caller's own
    // release can free the texture.
    target->release();
    staging->release();
  }

  void stage0(uint32_t colorOp, uint32_t arg1, uint32_t arg2, uint32_t alphaOp = kTopSelectArg1,
              uint32_t alphaArg1 = kTaDiffuse) {
    // Sets the colour operation with both arguments, but for alpha only the operation and the
    // first argument. By default alpha is the vertex alpha, which keeps blending and the alpha
    // test independent of the texture.
    d().setTextureStageState(0, kTssColorOp, colorOp);
    d().setTextureStageState(0, kTssColorArg1, arg1);
    d().setTextureStageState(0, kTssColorArg2, arg2);
    d().setTextureStageState(0, kTssAlphaOp, alphaOp);
    d().setTextureStageState(0, kTssAlphaArg1, alphaArg1);
  }

  static plat::WindowHandle sWindow;
  Direct3D* mD3D = nullptr;
  Device* mDevice = nullptr;
  Format mFormat = kFormatX8R8G8B8;
};

plat::WindowHandle OpenGLDevice::sWindow = nullptr;

// Evaluates the pixel expression once, which matters because many callers pass picture() and so
// read the whole buffer. As a macro it reports a failure at the caller's line, and the loop form
// lets it stand as one statement.
#define EXPECT_RGB_NEAR(actual, er, eg, eb, tolerance)                \
  do {                                                                 \
    const Rgb c_ = (actual);                                           \
    EXPECT_NEAR(c_.r, er, tolerance) << #actual;                       \
    EXPECT_NEAR(c_.g, eg, tolerance) << #actual;                       \
    EXPECT_NEAR(c_.b, eb, tolerance) << #actual;                       \
  } while (0)

// The columns (or rows) a filled span covers along one line.
std::pair<int, int> span(const std::vector<uint32_t>& p, bool across, int line, int length) {
  // Returns the first and the last pixel that is not black, or -1 for both when the line is empty.
  // Gaps between the two go unnoticed, and the background must have been cleared to black. With
  // across set, line is a row; otherwise it is a column.
  int first = -1, last = -1;
  for (int i = 0; i < length; ++i) {
    const uint32_t c = across ? p[size_t(line) * kWidth + size_t(i)] : p[size_t(i) * kWidth + size_t(line)];
    if (c) {
      if (first < 0) first = i;
      last = i;
    }
  }
  return {first, last};
}

// A pixel is covered when its whole coordinate lies in the half-open range from x0 to x1, and the
// same for rows. From 10 to 30 that gives 10 to 29, and from 40.25 to 50.25 it gives 41 to 50.
TEST_F(OpenGLDevice, ScreenVerticesCoverThePixelsWhoseCentresTheyEnclose) {
  struct Case {
    float x0, y0, x1, y1;
    int firstColumn, lastColumn, firstRow, lastRow;
  } cases[] = {
      {10, 20, 30, 40, 10, 29, 20, 39},                  // whole coordinates: left and top edges are inside
      {40.25f, 60.5f, 50.25f, 70.5f, 41, 50, 61, 70},     // centres on whole coordinates
      {100.75f, 5.75f, 102.25f, 7.25f, 101, 102, 6, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " .. " << c.x1 << "," << c.y1);
    ASSERT_EQ(d().clear(0, nullptr, kClearTarget, 0, 1.0f, 0), kOk);
    quad(c.x0, c.y0, c.x1, c.y1, 0xFFFFFFFF);
    const std::vector<uint32_t> p = picture();
    // The spans are measured through the middle of the expected area, so both lines cross the quad
    // even if an edge is off by a pixel.
    const int midRow = (c.firstRow + c.lastRow) / 2, midColumn = (c.firstColumn + c.lastColumn) / 2;
    EXPECT_EQ(span(p, true, midRow, int(kWidth)), std::make_pair(c.firstColumn, c.lastColumn));
    EXPECT_EQ(span(p, false, midColumn, int(kHeight)), std::make_pair(c.firstRow, c.lastRow));
  }
}

TEST_F(OpenGLDevice, TransformedVerticesLandWhereTheViewportPutsThem) {
  // The matrices pass x and y through: the viewport alone places the quad.
  struct Case {
    Viewport viewport;
    // Chosen off the whole coordinates, so that the result does not hang on how an edge falling
    // exactly on a pixel centre is rounded.
    float screenLeft, screenTop, screenRight, screenBottom;  // where the quad's corners must land
    int firstColumn, lastColumn, firstRow, lastRow;
  } cases[] = {
      {{0, 0, kWidth, kHeight, 0, 1}, 40.25f, 30.25f, 100.25f, 90.25f, 41, 100, 31, 90},
      {{20, 10, 100, 80, 0, 1}, 40.25f, 30.25f, 100.25f, 70.25f, 41, 100, 31, 70},
  };
  // Set once before the loop, which works because nothing in the loop calls quad() and changes the
  // format.
  d().setVertexShader(kLitFormat);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "viewport " << c.viewport.x << "," << c.viewport.y);
    // Cleared before the viewport is set, because a Direct3D clear is limited to the viewport. The
    // first one covers the whole buffer, so the second pass still removes all of the previous
    // picture.
    ASSERT_EQ(d().clear(0, nullptr, kClearTarget, 0, 1.0f, 0), kOk);
    ASSERT_EQ(d().setViewport(c.viewport), kOk);
    const Viewport& v = c.viewport;
    // Inverts the viewport's mapping from clip space to pixels: in the second case x = 100.25
    // gives (100.25 - 20) / 100 * 2 - 1 = 0.605. The row formula has the opposite sign because
    // clip space runs upward and the screen downward.
    auto ndcX = [&v](float sx) { return (sx - float(v.x)) / float(v.width) * 2.0f - 1.0f; };
    auto ndcY = [&v](float sy) { return 1.0f - (sy - float(v.y)) / float(v.height) * 2.0f; };
    const float l = ndcX(c.screenLeft), r = ndcX(c.screenRight), t = ndcY(c.screenTop), b = ndcY(c.screenBottom);
    const LitVertex q[4] = {{l, t, 0.5f, 0, 0, -1, 0, 0}, {r, t, 0.5f, 0, 0, -1, 0, 0},
                            {r, b, 0.5f, 0, 0, -1, 0, 0}, {l, b, 0.5f, 0, 0, -1, 0, 0}};
    ASSERT_EQ(d().drawPrimitiveUP(kPrimitiveTriangleFan, 2, q, sizeof(LitVertex)), kOk);
    const std::vector<uint32_t> p = picture();
    EXPECT_EQ(span(p, true, (c.firstRow + c.lastRow) / 2, int(kWidth)), std::make_pair(c.firstColumn, c.lastColumn));
    EXPECT_EQ(span(p, false, (c.firstColumn + c.lastColumn) / 2, int(kHeight)), std::make_pair(c.firstRow, c.lastRow));
  }
}

TEST_F(OpenGLDevice, RowsRunFromTheTopInTheLockedBackBufferAndOnTheScreen) {
  for (Format format : {kFormatX8R8G8B8, kFormatR5G6B5}) {
    SCOPED_TRACE(formatName(format));
    // Reopens the device with the format under test, the first pass included, so that both formats
    // start from the same state.
    close();
    open(format);
    quad(0, 0, 10, 5, 0xFFFF0000);
    // The scene has to end before the picture is presented further down.
    d().endScene();
    Surface* back = nullptr;
    ASSERT_EQ(d().getBackBuffer(0, &back), kOk);
    LockedRect l;
    ASSERT_EQ(back->lockRect(l, nullptr, 0), kOk);
    // The test writes one pixel at column 100 of row 7 through the lock. The check after
    // presenting then covers the way from processor memory to the screen as well as the drawn
    // quad.
    uint8_t* row7 = static_cast<uint8_t*>(l.bits) + 7 * size_t(l.pitch);
    // The first pixel in memory must be the top left one and pure red, which is 0xF800 in 5-6-5
    // order. If the rows ran from the bottom, this corner would be black.
    if (format == kFormatR5G6B5) {
      uint16_t red;
      std::memcpy(&red, l.bits, 2);
      EXPECT_EQ(red, 0xF800);
      const uint16_t green = 0x07E0;
      std::memcpy(row7 + 100 * 2, &green, 2);
    } else {
      uint32_t red;
      std::memcpy(&red, l.bits, 4);
      EXPECT_EQ(red & 0xFFFFFF, 0xFF0000u);
      const uint32_t green = 0xFF00FF00;
      std::memcpy(row7 + 100 * 4, &green, 4);
    }
    // Unlocking hands the changed pixels back to the device, so it must come before the present
    // that shows them.
    ASSERT_EQ(back->unlockRect(), kOk);
    back->release();
    ASSERT_EQ(d().present(nullptr, nullptr, nullptr, nullptr), kOk);
    std::vector<uint32_t> shown;
    int w = 0, h = 0;
    // Reads what was shown, not the back buffer of the device layer, so a flip between the two
    // would be seen here.
    ASSERT_TRUE(plat::readGLFrame(shown, w, h));
    ASSERT_EQ(w, int(kWidth));
    EXPECT_RGB_NEAR(at(shown, 100, 7), 0, 255, 0, 4);
    EXPECT_RGB_NEAR(at(shown, 2, 2), 255, 0, 0, 4);
    EXPECT_RGB_NEAR(at(shown, 2, 7), 0, 0, 0, 4);
    // Row 112 is row 7 counted from the bottom (119 - 7). Were the picture upside down, the green
    // pixel would appear here.
    EXPECT_RGB_NEAR(at(shown, 100, 112), 0, 0, 0, 4);
    // Opens a scene again for close() to end, either in the next pass or in TearDown.
    ASSERT_EQ(d().beginScene(), kOk);
  }
}

TEST_F(OpenGLDevice, DepthRunsFromZeroToOne) {
  // Clears depth to the middle of the range and leaves the colour alone, so quads at 0.4 and 0.6
  // fall on opposite sides of it.
  ASSERT_EQ(d().clear(0, nullptr, kClearZBuffer, 0, 0.5f, 0), kOk);
  d().setRenderState(kRsZEnable, kZBufferOn);
  d().setRenderState(kRsZFunc, kCmpLessEqual);
  quad(10, 10, 50, 50, 0xFF00FF00, 0.4f);  // nearer than the cleared depth
  quad(60, 10, 100, 50, 0xFFFF0000, 0.6f);  // farther
  // Turns off depth writes while the test stays on. The blue quad at 0.45 loses to the 0.4 already
  // stored at (40, 40) but passes against the cleared 0.5 at (60, 60).
  d().setRenderState(kRsZWriteEnable, 0);
  quad(30, 30, 70, 70, 0xFF0000FF, 0.45f);  // behind the first, in front of the cleared depth
  const std::vector<uint32_t> p = picture();
  EXPECT_RGB_NEAR(at(p, 20, 20), 0, 255, 0, 2);
  EXPECT_RGB_NEAR(at(p, 80, 20), 0, 0, 0, 2);
  EXPECT_RGB_NEAR(at(p, 40, 40), 0, 255, 0, 2);
  EXPECT_RGB_NEAR(at(p, 60, 60), 0, 0, 255, 2);
}

TEST_F(OpenGLDevice, CullingFollowsTheWindingSeenOnTheScreen) {
  // Clockwise as seen (y runs down), and the same triangle the other way round.
  const TLVertex clockwise[3] = {{20, 20, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0},
                                 {80, 20, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0},
                                 {20, 80, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0}};
  // Swapping the last two vertices reverses the winding and leaves the covered area the same, so a
  // difference between the cases comes from culling alone.
  const TLVertex counter[3] = {clockwise[0], clockwise[2], clockwise[1]};
  struct Case {
    // The mode names the faces that are removed, not those that are kept: counter-clockwise
    // culling leaves the clockwise triangle.
    uint32_t cull;
    const TLVertex* vertices;
    bool drawn;
  } cases[] = {{kCullNone, clockwise, true},        {kCullNone, counter, true},
               {kCullCounterClockwise, clockwise, true}, {kCullCounterClockwise, counter, false},
               {kCullClockwise, clockwise, false},   {kCullClockwise, counter, true}};
  d().setVertexShader(kTLFormat);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "cull " << c.cull << (c.vertices == clockwise ? " clockwise" : " counter"));
    ASSERT_EQ(d().clear(0, nullptr, kClearTarget, 0, 1.0f, 0), kOk);
    d().setRenderState(kRsCullMode, c.cull);
    ASSERT_EQ(d().drawPrimitiveUP(kPrimitiveTriangleList, 1, c.vertices, sizeof(TLVertex)), kOk);
    // The pixel lies well inside the triangle in both windings. Looking at red is enough, as the
    // triangle is white and the background black.
    EXPECT_EQ(at(picture(), 30, 30).r, c.drawn ? 255 : 0);
  }
}

TEST_F(OpenGLDevice, TexturesReadAsTheirFormatStoresThem) {
  struct Case {
    Format format;
    // The raw value as stored, split by the format: 0x8410 in 5-6-5 is 16, 32 and 16, and 0x8F84
    // in 4-4-4-4 is alpha 8, red 15, green 8 and blue 4. Dividing by the largest value of each
    // field gives the fractions beside it.
    uint32_t texel;
    float r, g, b, a;  // what the texel stores, 0..1
  } cases[] = {
      {kFormatR5G6B5, 0xF800, 1, 0, 0, 1},
      {kFormatR5G6B5, 0x8410, 16 / 31.0f, 32 / 63.0f, 16 / 31.0f, 1},
      {kFormatA4R4G4B4, 0x8F84, 1, 8 / 15.0f, 4 / 15.0f, 8 / 15.0f},
      {kFormatA8R8G8B8, 0x80FF8040, 1, 0x80 / 255.0f, 0x40 / 255.0f, 0x80 / 255.0f},
  };
  // Texture over a white frame, blended by the texture's alpha.
  stage0(kTopSelectArg1, kTaTexture, kTaDiffuse, kTopSelectArg1, kTaTexture);
  // Blending over white makes the texture's alpha visible, which the back buffer does not store. A
  // format without alpha must read as 1 and then hides the white completely.
  d().setRenderState(kRsAlphaBlendEnable, 1);
  d().setRenderState(kRsSrcBlend, kBlendSrcAlpha);
  d().setRenderState(kRsDestBlend, kBlendInvSrcAlpha);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << formatName(c.format) << " 0x" << std::hex << c.texel);
    Texture* t = solidTexture(c.format, c.texel);
    ASSERT_EQ(d().setTexture(0, t), kOk);
    ASSERT_EQ(d().clear(0, nullptr, kClearTarget, 0xFFFFFFFF, 1.0f, 0), kOk);
    quad(10, 10, 42, 42, 0xFFFFFFFF);
    // The expected blend over white. For 0x80FF8040 the green channel is 0.502 * 0.502 * 255 + 255
    // * 0.498, about 191.
    auto over = [&c](float v) { return v * c.a * 255.0f + 255.0f * (1.0f - c.a); };
    EXPECT_RGB_NEAR(at(picture(), 25, 25), over(c.r), over(c.g), over(c.b), 3);
    // The stage holds a reference to the texture, so it is cleared before the test releases its
    // own.
    d().setTexture(0, nullptr);
    t->release();
  }
}

TEST_F(OpenGLDevice, SmallerDrawsReadSmallerLevelsAndCubeMapsTheirFaces) {
  Texture* t = solidTexture(kFormatR5G6B5, 0xF800, 2);  // both levels red,
  fillLevel(t, 1, kFormatR5G6B5, 0x001F);               // then level 1 blue
  stage0(kTopSelectArg1, kTaTexture, kTaDiffuse);
  d().setTexture(0, t);
  // Point filtering on all three settings picks single texels and a single level, so red and blue
  // cannot mix at the boundary between levels.
  d().setTextureStageState(0, kTssMinFilter, kFilterPoint);
  d().setTextureStageState(0, kTssMagFilter, kFilterPoint);
  d().setTextureStageState(0, kTssMipFilter, kFilterPoint);
  quad(10, 10, 42, 42, 0xFFFFFFFF);  // 32 pixels across: level 0
  // The full texture on 16 pixels steps two texels of level 0 per pixel, and log2(2) = 1 selects
  // level 1. The 32-pixel quad steps one texel and stays on level 0.
  quad(60, 10, 76, 26, 0xFFFFFFFF);  // 16 across: level 1
  std::vector<uint32_t> p = picture();
  EXPECT_RGB_NEAR(at(p, 25, 25), 255, 0, 0, 2);
  EXPECT_RGB_NEAR(at(p, 68, 18), 0, 0, 255, 2);
  d().setTexture(0, nullptr);
  t->release();

  // A cube texture read along the camera-space normal.
  CubeTexture* cube = nullptr;
  ASSERT_EQ(d().createCubeTexture(8, 1, 0, kFormatX8R8G8B8, kPoolDefault, &cube), kOk);
  // In face order: +x, -x, +y, -y, +z, -z. The six colours differ, so a mixed-up face shows as a
  // wrong colour and not as a near miss.
  const uint32_t faces[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
  Surface* staging = nullptr;
  ASSERT_EQ(d().createImageSurface(8, 8, kFormatX8R8G8B8, &staging), kOk);
  for (uint32_t f = 0; f < 6; ++f) {
    LockedRect l;
    ASSERT_EQ(staging->lockRect(l, nullptr, 0), kOk);
    // Fills the surface as one run of 64 texels, which relies on its pitch being exactly 8 * 4 =
    // 32 bytes.
    for (int i = 0; i < 64; ++i) std::memcpy(static_cast<uint8_t*>(l.bits) + i * 4, &faces[f], 4);
    ASSERT_EQ(staging->unlockRect(), kOk);
    Surface* face = nullptr;
    ASSERT_EQ(cube->getCubeMapSurface(CubeFace(f), 0, &face), kOk);
    // The one staging surface serves the six faces in turn, so the copy must have taken its pixels
    // before the next pass overwrites them.
    ASSERT_EQ(d().copyRects(staging, nullptr, 0, face, nullptr), kOk);
    face->release();
  }
  staging->release();
  d().setTexture(0, cube);
  // Takes the lookup direction from the vertex normal instead of the stored coordinates. The test
  // sets no view or world transform, so the normals reach the cube map as they are written below.
  d().setTextureStageState(0, kTssTexCoordIndex, kTciCameraSpaceNormal);
  d().setVertexShader(kLitFormat);
  struct Case {
    float nx, ny, nz;
    uint32_t face;
  } cases[] = {{1, 0, 0, 0}, {-1, 0, 0, 1}, {0, 1, 0, 2}, {0, -1, 0, 3}, {0, 0, 1, 4}, {0, 0, -1, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "normal " << c.nx << "," << c.ny << "," << c.nz);
    ASSERT_EQ(d().clear(0, nullptr, kClearTarget, 0, 1.0f, 0), kOk);
    // The four vertices share one normal, so the whole quad reads one direction and its centre
    // pixel is enough to identify the face.
    const LitVertex q[4] = {{-0.5f, 0.5f, 0.5f, c.nx, c.ny, c.nz, 0, 0}, {0.5f, 0.5f, 0.5f, c.nx, c.ny, c.nz, 0, 0},
                            {0.5f, -0.5f, 0.5f, c.nx, c.ny, c.nz, 0, 0}, {-0.5f, -0.5f, 0.5f, c.nx, c.ny, c.nz, 0, 0}};
    ASSERT_EQ(d().drawPrimitiveUP(kPrimitiveTriangleFan, 2, q, sizeof(LitVertex)), kOk);
    const uint32_t want = faces[c.face];
    EXPECT_RGB_NEAR(at(picture(), kWidth / 2, kHeight / 2), int(want >> 16 & 0xFF), int(want >> 8 & 0xFF),
                    int(want & 0xFF), 2);
  }
  d().setTexture(0, nullptr);
  cube->release();
}

TEST_F(OpenGLDevice, DiscardedBuffersKeepWhatWasDrawnFromThem) {
  VertexBuffer* vb = nullptr;
  // Room for two quads: vertices 0 to 3 and 4 to 7. The second half is what the appending write
  // uses.
  ASSERT_EQ(d().createVertexBuffer(8 * sizeof(TLVertex), kUsageDynamic | kUsageWriteOnly, kTLFormat, kPoolDefault, &vb),
            kOk);
  // Writes one 20-pixel square from vertex first onward. The lock takes a byte range, so first = 4
  // starts at 4 * 32 = 128.
  auto write = [&vb](uint32_t first, uint32_t flags, float x0, float y0, uint32_t colour) {
    uint8_t* data = nullptr;
    ASSERT_EQ(vb->lock(first * sizeof(TLVertex), 4 * sizeof(TLVertex), &data, flags), kOk);
    const TLVertex v[4] = {{x0, y0, 0.5f, 1, colour, 0, 0, 0},
                           {x0 + 20, y0, 0.5f, 1, colour, 0, 0, 0},
                           {x0 + 20, y0 + 20, 0.5f, 1, colour, 0, 0, 0},
                           {x0, y0 + 20, 0.5f, 1, colour, 0, 0, 0}};
    std::memcpy(data, v, sizeof v);
    ASSERT_EQ(vb->unlock(), kOk);
  };
  d().setVertexShader(kTLFormat);
  ASSERT_EQ(d().setStreamSource(0, vb, sizeof(TLVertex)), kOk);
  // The draw that follows uses these vertices before the next write replaces them. If the discard
  // reused the storage too early, the red square could move or turn green.
  write(0, kLockDiscard, 10, 10, 0xFFFF0000);
  ASSERT_EQ(d().drawPrimitive(kPrimitiveTriangleFan, 0, 2), kOk);
  write(0, kLockDiscard, 50, 10, 0xFF00FF00);  // new storage: the red quad stays drawn
  ASSERT_EQ(d().drawPrimitive(kPrimitiveTriangleFan, 0, 2), kOk);
  write(4, kLockNoOverwrite, 90, 10, 0xFF0000FF);  // appended behind the green one
  ASSERT_EQ(d().drawPrimitive(kPrimitiveTriangleFan, 4, 2), kOk);
  // Draws vertices 0 to 3 once more after the append. They must still hold the green square,
  // because the second write promised not to overwrite vertices in use.
  ASSERT_EQ(d().drawPrimitive(kPrimitiveTriangleFan, 0, 2), kOk);
  const std::vector<uint32_t> p = picture();
  EXPECT_RGB_NEAR(at(p, 20, 20), 255, 0, 0, 2);
  EXPECT_RGB_NEAR(at(p, 60, 20), 0, 255, 0, 2);
  EXPECT_RGB_NEAR(at(p, 100, 20), 0, 0, 255, 2);
  d().setStreamSource(0, nullptr, 0);
  vb->release();
}

// Sets one light and one material with different values in each channel, then varies the normal.
// The expected colours follow from the fixed-function formula, so a swapped factor shows up in at
// least one channel.
TEST_F(OpenGLDevice, OneDirectionalLightAndTheMaterialColourTheVertices) {
  Material m;
  m.diffuse = ColorValue{0.5f, 1.0f, 0.0f, 1.0f};
  m.ambient = ColorValue{1.0f, 1.0f, 1.0f, 1.0f};
  ASSERT_EQ(d().setMaterial(m), kOk);
  Light light;
  light.type = kLightDirectional;
  light.diffuse = ColorValue{1.0f, 0.5f, 0.0f, 1.0f};
  light.ambient = ColorValue{0.0f, 0.25f, 0.5f, 1.0f};
  light.direction = Vector3{0.0f, 0.0f, 1.0f};  // travelling away from the camera, onto faces turned toward it
  ASSERT_EQ(d().setLight(0, light), kOk);
  ASSERT_EQ(d().lightEnable(0, true), kOk);
  // The global ambient adds 0x20 = 32 to each channel through the material's white ambient colour.
  d().setRenderState(kRsAmbient, 0xFF202020);
  d().setVertexShader(kLitFormat);
  struct Case {
    bool lighting;
    float nx, ny, nz;
    // For the tilted normal the cosine is 0.8, so the green channel is 32 / 255 + 0.25 + 1.0 * 0.5
    // * 0.8. Blue gets no diffuse part, because the material and the light both have none there.
    float r, g, b;
  } cases[] = {
      // global ambient + light ambient + diffuse * cosine
      {true, 0, 0, -1, 32 / 255.0f + 0.5f, 32 / 255.0f + 0.25f + 0.5f, 32 / 255.0f + 0.5f},
      {true, 0, -0.6f, -0.8f, 32 / 255.0f + 0.4f, 32 / 255.0f + 0.25f + 0.4f, 32 / 255.0f + 0.5f},
      {true, 1, 0, 0, 32 / 255.0f, 32 / 255.0f + 0.25f, 32 / 255.0f + 0.5f},  // edge-on: no diffuse
      {false, 0, 0, -1, 1, 1, 1},                                              // no lighting: white
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "normal " << c.nx << "," << c.ny << "," << c.nz);
    d().setRenderState(kRsLighting, c.lighting ? 1 : 0);
    ASSERT_EQ(d().clear(0, nullptr, kClearTarget, 0, 1.0f, 0), kOk);
    const LitVertex q[4] = {{-0.5f, 0.5f, 0.5f, c.nx, c.ny, c.nz, 0, 0}, {0.5f, 0.5f, 0.5f, c.nx, c.ny, c.nz, 0, 0},
                            {0.5f, -0.5f, 0.5f, c.nx, c.ny, c.nz, 0, 0}, {-0.5f, -0.5f, 0.5f, c.nx, c.ny, c.nz, 0, 0}};
    ASSERT_EQ(d().drawPrimitiveUP(kPrimitiveTriangleFan, 2, q, sizeof(LitVertex)), kOk);
    EXPECT_RGB_NEAR(at(picture(), kWidth / 2, kHeight / 2), std::min(255.0f, c.r * 255), std::min(255.0f, c.g * 255),
                    std::min(255.0f, c.b * 255), 3);
  }
}

// Checks the two sources of the fog factor: the camera distance for transformed vertices and the
// specular alpha for screen vertices. The white quads lose red and green toward the blue fog,
// while blue stays at 255.
TEST_F(OpenGLDevice, FogMixesTowardItsColourWithDistanceOrTheSpecularAlpha) {
  d().setRenderState(kRsFogEnable, 1);
  d().setRenderState(kRsFogColor, 0x000000FF);
  d().setRenderState(kRsFogVertexMode, kFogLinear);
  // Start and end are floats passed by their bits, since render states are 32-bit words.
  d().setRenderState(kRsFogStart, floatBits(10.0f));
  d().setRenderState(kRsFogEnd, floatBits(30.0f));
  // A quad at camera depth 15 (a quarter into the fog) through a perspective projection.
  Matrix projection;
  // Putting 1 in m[2][3] carries the camera depth into the clip-space w, which makes this a
  // perspective projection. The fog must use the camera depth of 15 and not the projected depth,
  // which lies below 1.
  projection.m[0][0] = 1.0f;
  projection.m[1][1] = 1.0f;
  projection.m[2][2] = 1.0f;
  projection.m[2][3] = 1.0f;
  projection.m[3][2] = -1.0f;
  ASSERT_EQ(d().setTransform(kTransformProjection, projection), kOk);
  d().setVertexShader(kLitFormat);
  const float z = 15.0f;
  // The corners grow with the depth, so after the perspective division the quad still covers the
  // centre of the screen.
  const LitVertex q[4] = {{-z, z, z, 0, 0, -1, 0, 0}, {z, z, z, 0, 0, -1, 0, 0},
                          {z, -z, z, 0, 0, -1, 0, 0}, {-z, -z, z, 0, 0, -1, 0, 0}};
  ASSERT_EQ(d().drawPrimitiveUP(kPrimitiveTriangleFan, 2, q, sizeof(LitVertex)), kOk);
  // The share kept is (30 - 15) / (30 - 10) = 0.75, and 255 * 0.75 = 191 remains in red and green.
  EXPECT_RGB_NEAR(at(picture(), kWidth / 2, kHeight / 2), 191, 191, 255, 3);
  // Screen vertices carry their fog in the specular alpha.
  const TLVertex v[4] = {{10, 10, 0.5f, 1, 0xFFFFFFFF, 0x40000000, 0, 0},
                         {30, 10, 0.5f, 1, 0xFFFFFFFF, 0x40000000, 0, 0},
                         {30, 30, 0.5f, 1, 0xFFFFFFFF, 0x40000000, 0, 0},
                         {10, 30, 0.5f, 1, 0xFFFFFFFF, 0x40000000, 0, 0}};
  d().setVertexShader(kTLFormat);
  ASSERT_EQ(d().drawPrimitiveUP(kPrimitiveTriangleFan, 2, v, sizeof(TLVertex)), kOk);
  // The alpha of 0x40 is the share of the vertex colour that remains: 255 * 64 / 255 = 64. The
  // start and end distances play no part here.
  EXPECT_RGB_NEAR(at(picture(), 20, 20), 64, 64, 255, 3);
}

TEST_F(OpenGLDevice, StageOperationsCombineTheirArguments) {
  // Diffuse D, texture T, factor F; expected per channel, 0..255.
  const uint32_t diffuse = 0x80C08040, texture = 0xFF406080, factor = 0x40FF0020;
  struct Case {
    const char* name;
    uint32_t op, arg1, arg2;
    // Worked out in whole numbers, so divisions round down: modulate gives 0x40 * 0xC0 / 255 = 48
    // for red. The tolerance of 3 absorbs this and the rounding of the graphics hardware.
    int r, g, b;
  } cases[] = {
      {"modulate", kTopModulate, kTaTexture, kTaDiffuse, 0x40 * 0xC0 / 255, 0x60 * 0x80 / 255, 0x80 * 0x40 / 255},
      {"modulate2x", kTopModulate2x, kTaTexture, kTaDiffuse, 2 * 0x40 * 0xC0 / 255, 2 * 0x60 * 0x80 / 255,
       2 * 0x80 * 0x40 / 255},
      {"add", kTopAdd, kTaTexture, kTaDiffuse, 255, 0x60 + 0x80, 0x80 + 0x40},
      {"subtract", kTopSubtract, kTaDiffuse, kTaTexture, 0xC0 - 0x40, 0x80 - 0x60, 0},
      {"addSigned", kTopAddSigned, kTaTexture, kTaDiffuse, 0x40 + 0xC0 - 128, 0x60 + 0x80 - 128, 0x80 + 0x40 - 128},
      {"selectArg2 factor", kTopSelectArg2, kTaTexture, kTaTFactor, 0xFF, 0x00, 0x20},
      {"complement", kTopSelectArg1, kTaTexture | kTaComplement, kTaDiffuse, 255 - 0x40, 255 - 0x60, 255 - 0x80},
      {"alpha replicate", kTopSelectArg1, kTaDiffuse | kTaAlphaReplicate, kTaTexture, 0x80, 0x80, 0x80},
      // texture * a + diffuse * (1 - a) with the diffuse alpha 0x80
      {"blendDiffuseAlpha", kTopBlendDiffuseAlpha, kTaTexture, kTaDiffuse, (0x40 * 0x80 + 0xC0 * 0x7F) / 255,
       (0x60 * 0x80 + 0x80 * 0x7F) / 255, (0x80 * 0x80 + 0x40 * 0x7F) / 255},
  };
  Texture* t = solidTexture(kFormatA8R8G8B8, texture);
  d().setTexture(0, t);
  // A constant colour set for the whole device, which the stages read through their factor
  // argument. Its alpha differs from the alpha of the vertices and of the texture.
  d().setRenderState(kRsTextureFactor, factor);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stage0(c.op, c.arg1, c.arg2);
    quad(10, 10, 42, 42, diffuse);
    EXPECT_RGB_NEAR(at(picture(), 25, 25), c.r, c.g, c.b, 3);
  }
  // The dot product of the expanded colours (2 x - 1), saturated, in every channel:
  // T expands to about (-0.5, -0.25, 0) and D to (0.5, 0, -0.5).
  stage0(kTopDotProduct3, kTaTexture, kTaTexture);
  quad(10, 10, 42, 42, diffuse);
  // Uses the rounded values, (-0.5)^2 + (-0.25)^2 = 0.3125, or about 80 in each channel.
  const float dot = 0.25f + 0.0625f + 0.0f;  // T . T
  EXPECT_RGB_NEAR(at(picture(), 25, 25), dot * 255, dot * 255, dot * 255, 3);
  stage0(kTopDotProduct3, kTaTexture, kTaDiffuse);  // T . D = -0.25: none
  quad(10, 10, 42, 42, diffuse);
  EXPECT_RGB_NEAR(at(picture(), 25, 25), 0, 0, 0, 3);
  // A second stage takes the first's result as its current colour.
  stage0(kTopSelectArg1, kTaTexture, kTaDiffuse);
  // Stage 1 multiplies what stage 0 produced by the factor and needs no texture of its own. With
  // the texture colour coming in, red stays 0x40, green becomes 0 and blue is 0x80 * 0x20 / 255 =
  // 16.
  d().setTextureStageState(1, kTssColorOp, kTopModulate);
  d().setTextureStageState(1, kTssColorArg1, kTaCurrent);
  d().setTextureStageState(1, kTssColorArg2, kTaTFactor);
  // Passes the alpha of stage 0 on unchanged.
  d().setTextureStageState(1, kTssAlphaOp, kTopSelectArg1);
  d().setTextureStageState(1, kTssAlphaArg1, kTaCurrent);
  quad(10, 10, 42, 42, diffuse);
  EXPECT_RGB_NEAR(at(picture(), 25, 25), 0x40, 0, 0x80 * 0x20 / 255, 3);
  d().setTextureStageState(1, kTssColorOp, kTopDisable);
  d().setTexture(0, nullptr);
  t->release();
}

TEST_F(OpenGLDevice, AlphaTestComparesTheByteWithTheReference) {
  d().setRenderState(kRsAlphaTestEnable, 1);
  // Strictly greater, so the two quads sit on either side of the limit: 0x80 equals the reference
  // and is dropped, 0x81 is drawn. One step of rounding error in the comparison would change the
  // picture, hence the tolerance of 0.
  d().setRenderState(kRsAlphaFunc, kCmpGreater);
  d().setRenderState(kRsAlphaRef, 0x80);
  quad(10, 10, 30, 30, 0x80FFFFFF);
  quad(40, 10, 60, 30, 0x81FFFFFF);
  const std::vector<uint32_t> p = picture();
  EXPECT_RGB_NEAR(at(p, 20, 20), 0, 0, 0, 0);
  EXPECT_RGB_NEAR(at(p, 50, 20), 255, 255, 255, 0);
}

TEST_F(OpenGLDevice, ShaderProgramsReadTheirStreamsRegistersAndConstants) {
  // Stream 0: a position in pixels; stream 1: a colour. The vertex shader
  // turns pixels into clip space with c0 (2 / width, -2 / height) and scales
  // the colour by c1; the pixel shader scales it by its own c0.
  struct Position {
    float x, y;
  };
  const Position positions[4] = {{10, 10}, {50, 10}, {50, 40}, {10, 40}};
  const uint32_t colours[4] = {0xFF808080, 0xFF808080, 0xFF808080, 0xFF808080};
  // Binds stream 0 to register 0 and stream 1 to register 5, which the program reads as v0 and v5.
  // The strides set below, 8 and 4 bytes, follow from the two types.
  const VertexElement declaration[] = {{0, 0, kDeclFloat2}, {1, 5, kDeclColor}};
  uint32_t vs = 0, ps = 0;
  ASSERT_EQ(d().createVertexShader(declaration, 2,
                                   "void shade() {\n"
                                   "  oPos = vec4(v0.x * c[0].x - 1.0, 1.0 + v0.y * c[0].y, 0.5, 1.0);\n"
                                   "  oD0 = v5 * c[1];\n"
                                   "}\n",
                                   &vs),
            kOk);
  ASSERT_EQ(d().createPixelShader("vec4 shade() { return v0 * c[0]; }", &ps), kOk);
  // Starts at 1 so that the zero afterwards proves the write. A program that does not compile is
  // refused when the shader is created and not at the first draw.
  uint32_t faulty = 1;
  EXPECT_EQ(d().createPixelShader("vec4 shade() { return undefinedName; }", &faulty), kErrInvalidCall);
  EXPECT_EQ(faulty, 0u);
  VertexBuffer* stream0 = nullptr;
  VertexBuffer* stream1 = nullptr;
  ASSERT_EQ(d().createVertexBuffer(sizeof positions, 0, 0, kPoolDefault, &stream0), kOk);
  ASSERT_EQ(d().createVertexBuffer(sizeof colours, 0, 0, kPoolDefault, &stream1), kOk);
  uint8_t* data = nullptr;
  ASSERT_EQ(stream0->lock(0, 0, &data, 0), kOk);
  std::memcpy(data, positions, sizeof positions);
  ASSERT_EQ(stream0->unlock(), kOk);
  ASSERT_EQ(stream1->lock(0, 0, &data, 0), kOk);
  std::memcpy(data, colours, sizeof colours);
  ASSERT_EQ(stream1->unlock(), kOk);
  // Two registers. The first maps pixels to clip space: x = 10 gives 10 * 2 / 160 - 1 = -0.875.
  // The second scales the colour by 1, 0.5 and 0.
  const float vertexConstants[8] = {2.0f / kWidth, -2.0f / kHeight, 0, 0, 1.0f, 0.5f, 0.0f, 1.0f};
  const float pixelConstants[4] = {2.0f, 1.0f, 1.0f, 1.0f};
  ASSERT_EQ(d().setVertexShaderConstant(0, vertexConstants, 2), kOk);
  // Both programs read c[0], yet vertex and pixel constants are separate banks, so this does not
  // disturb the mapping set just before.
  ASSERT_EQ(d().setPixelShaderConstant(0, pixelConstants, 1), kOk);
  ASSERT_EQ(d().setVertexShader(vs), kOk);
  ASSERT_EQ(d().setPixelShader(ps), kOk);
  ASSERT_EQ(d().setStreamSource(0, stream0, sizeof(Position)), kOk);
  ASSERT_EQ(d().setStreamSource(1, stream1, 4), kOk);
  ASSERT_EQ(d().drawPrimitive(kPrimitiveTriangleFan, 0, 2), kOk);
  // Without the pixel shader, the stage combiner takes the vertex shader's colour.
  ASSERT_EQ(d().setPixelShader(0), kOk);
  // The same shape 60 pixels to the right, so that both results appear in one picture. The shader
  // and the two streams stay bound while the positions are rewritten.
  const Position moved[4] = {{70, 10}, {110, 10}, {110, 40}, {70, 40}};
  // The buffer was just used by a draw, so the old positions are discarded instead of overwritten
  // and the first quad keeps its place.
  ASSERT_EQ(stream0->lock(0, 0, &data, kLockDiscard), kOk);
  std::memcpy(data, moved, sizeof moved);
  ASSERT_EQ(stream0->unlock(), kOk);
  ASSERT_EQ(d().drawPrimitive(kPrimitiveTriangleFan, 0, 2), kOk);
  const std::vector<uint32_t> p = picture();
  // 0x80 x (1, 0.5, 0) x (2, 1, 1), then without the pixel shader's factor.
  EXPECT_RGB_NEAR(at(p, 30, 25), 255, 64, 0, 2);
  EXPECT_RGB_NEAR(at(p, 90, 25), 128, 64, 0, 2);
  EXPECT_RGB_NEAR(at(p, 30, 45), 0, 0, 0, 0);
  // Pixel centres: the quad covers columns 10..49 and rows 10..39.
  EXPECT_EQ(span(p, true, 25, 60), (std::pair<int, int>{10, 49}));
  // The row measured just before stops at column 60, short of the second quad at 70. The sizes
  // show that vertices from a shader follow the same pixel-centre rule as screen vertices.
  EXPECT_EQ(span(p, false, 30, kHeight), (std::pair<int, int>{10, 39}));
  // Puts a plain format in place before the shader is deleted, so that the deleted shader is not
  // the current one.
  d().setVertexShader(kTLFormat);
  d().setStreamSource(0, nullptr, 0);
  d().setStreamSource(1, nullptr, 0);
  EXPECT_EQ(d().deleteVertexShader(vs), kOk);
  EXPECT_EQ(d().deletePixelShader(ps), kOk);
  stream0->release();
  stream1->release();
}

TEST_F(OpenGLDevice, PixelShadersSampleTheStagesReadFurtherAndDiscard) {
  // Stage 0 a red texture, stage 1 a cube texture whose +y face is green.
  Texture* red = solidTexture(kFormatX8R8G8B8, 0xFFFF0000);
  CubeTexture* cube = nullptr;
  ASSERT_EQ(d().createCubeTexture(8, 1, 0, kFormatX8R8G8B8, kPoolDefault, &cube), kOk);
  Surface* staging = nullptr;
  ASSERT_EQ(d().createImageSurface(8, 8, kFormatX8R8G8B8, &staging), kOk);
  for (uint32_t f = 0; f < 6; ++f) {
    // The other five faces are blue and hold no green. A lookup that reached the wrong face would
    // therefore give green 0 instead of 255.
    const uint32_t texel = f == kCubePositiveY ? 0xFF00FF00 : 0xFF0000FF;
    LockedRect l;
    ASSERT_EQ(staging->lockRect(l, nullptr, 0), kOk);
    for (int i = 0; i < 64; ++i) std::memcpy(static_cast<uint8_t*>(l.bits) + i * 4, &texel, 4);
    ASSERT_EQ(staging->unlockRect(), kOk);
    Surface* face = nullptr;
    ASSERT_EQ(cube->getCubeMapSurface(CubeFace(f), 0, &face), kOk);
    ASSERT_EQ(d().copyRects(staging, nullptr, 0, face, nullptr), kOk);
    face->release();
  }
  staging->release();
  d().setTexture(0, red);
  d().setTexture(1, cube);
  uint32_t ps = 0;
  // The first texture's red, the cube's green along +y, and no pixel where
  // the first coordinate set's u is past 0.5.
  ASSERT_EQ(d().createPixelShader("vec4 shade() {\n"
                                  "  if (tc[0].x > 0.5) discard;\n"
                                  "  return vec4(t0.r, sampleStage(1, vec3(0.0, 1.0, 0.0)).g, 0.0, 1.0);\n"
                                  "}\n",
                                  &ps),
            kOk);
  // The program reads stage 0 through the ready-made t0 and stage 1 through sampleStage() with a
  // direction of its own, so the cube does not depend on the coordinates of the vertices.
  ASSERT_EQ(d().setPixelShader(ps), kOk);
  // The coordinate u runs from 0 to 1 over columns 10 to 50 and passes 0.5 at 30. Column 20 has u
  // near 0.25 and is drawn, while column 40 is near 0.75 and keeps the black background.
  quad(10, 10, 50, 50, 0xFFFFFFFF);
  const std::vector<uint32_t> p = picture();
  EXPECT_RGB_NEAR(at(p, 20, 30), 255, 255, 0, 2);
  EXPECT_RGB_NEAR(at(p, 40, 30), 0, 0, 0, 0);
  // The pixel shader is taken out of use before it is deleted, and the stages are cleared before
  // the textures are released.
  d().setPixelShader(0);
  d().deletePixelShader(ps);
  d().setTexture(0, nullptr);
  d().setTexture(1, nullptr);
  red->release();
  cube->release();
}

// Draws a picture into a texture and then shows the texture on the back buffer. Rows, winding and
// depth must come out as they do when drawing to the screen directly, although OpenGL counts rows
// from the bottom.
TEST_F(OpenGLDevice, TexturesDrawnIntoReadBackAsDrawnRowsWindingAndDepth) {
  Texture* target = nullptr;
  ASSERT_EQ(d().createTexture(32, 32, 1, kUsageRenderTarget, kFormatX8R8G8B8, kPoolDefault, &target), kOk);
  Surface* depth = nullptr;
  ASSERT_EQ(d().createDepthStencilSurface(32, 32, kFormatD24S8, 0, &depth), kOk);
  Surface* back = nullptr;
  Surface* backDepth = nullptr;
  // Holds on to the device's own surfaces, which are needed to return to the back buffer after the
  // texture has been drawn.
  ASSERT_EQ(d().getRenderTarget(&back), kOk);
  ASSERT_EQ(d().getDepthStencilSurface(&backDepth), kOk);
  Surface* level = nullptr;
  ASSERT_EQ(target->getSurfaceLevel(0, &level), kOk);
  // Also sets the viewport to the 32 x 32 target, so the screen coordinates used below are texel
  // coordinates.
  ASSERT_EQ(d().setRenderTarget(level, depth), kOk);
  ASSERT_EQ(d().clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF0000FF, 1.0f, 0), kOk);
  // The top rows red, the bottom rows green; a nearer white square in the
  // middle that a farther yellow one does not cover; faces clockwise as seen
  // are kept with counter-clockwise ones culled.
  d().setRenderState(kRsZEnable, kZBufferOn);
  d().setRenderState(kRsZFunc, kCmpLessEqual);
  d().setRenderState(kRsCullMode, kCullCounterClockwise);
  quad(0, 0, 32, 8, 0xFFFF0000, 0.5f);
  quad(0, 24, 32, 32, 0xFF00FF00, 0.5f);
  quad(12, 12, 20, 20, 0xFFFFFFFF, 0.2f);
  // Drawn after the white square but at a greater depth, so it shows only as a frame two texels
  // wide around it.
  quad(10, 10, 22, 22, 0xFFFFFF00, 0.6f);
  // Down the left edge and then to the right is counter-clockwise as seen. At depth 0.1 it would
  // cover everything else, so only culling can keep it out of the picture.
  const TLVertex anticlockwise[3] = {{0, 8, 0.1f, 1, 0xFFFF00FF, 0, 0, 0},
                                     {0, 24, 0.1f, 1, 0xFFFF00FF, 0, 0, 0},
                                     {8, 16, 0.1f, 1, 0xFFFF00FF, 0, 0, 0}};
  ASSERT_EQ(d().drawPrimitiveUP(kPrimitiveTriangleList, 1, anticlockwise, sizeof(TLVertex)), kOk);
  // Back to the neutral states, so that neither depth nor culling affects the quad that shows the
  // texture.
  d().setRenderState(kRsCullMode, kCullNone);
  d().setRenderState(kRsZEnable, kZBufferOff);
  ASSERT_EQ(d().setRenderTarget(back, backDepth), kOk);
  // The viewport must grow back to the full width along with the target, without a call to
  // setViewport.
  Viewport v;
  ASSERT_EQ(d().getViewport(v), kOk);
  EXPECT_EQ(v.width, kWidth);

  // The texture drawn texel for pixel at (40, 40).
  stage0(kTopSelectArg1, kTaTexture, kTaDiffuse);
  d().setTexture(0, target);
  // The half-pixel shift puts pixel centres on texel centres: at column 40, u is (40 - 39.5) / 32,
  // the middle of texel 0. Pixel (56, 42) therefore shows texel (16, 2).
  quad(39.5f, 39.5f, 71.5f, 71.5f, 0xFFFFFFFF);
  d().setTexture(0, nullptr);
  const std::vector<uint32_t> p = picture();
  EXPECT_RGB_NEAR(at(p, 56, 42), 255, 0, 0, 2);      // top rows
  EXPECT_RGB_NEAR(at(p, 56, 69), 0, 255, 0, 2);      // bottom rows
  EXPECT_RGB_NEAR(at(p, 56, 56), 255, 255, 255, 2);  // the nearer square
  EXPECT_RGB_NEAR(at(p, 51, 51), 255, 255, 0, 2);    // the farther one around it
  EXPECT_RGB_NEAR(at(p, 42, 56), 0, 0, 255, 2);      // the culled triangle left the clear colour
  level->release();
  back->release();
  backDepth->release();
  depth->release();
  target->release();
}

// Draws into the six faces and reads them back by direction. Each face is coloured in its top half
// alone, so the lookup shows which way up a face was drawn as well as which face it is.
TEST_F(OpenGLDevice, CubeFacesDrawnIntoAreReadAlongTheirDirections) {
  CubeTexture* cube = nullptr;
  ASSERT_EQ(d().createCubeTexture(16, 1, kUsageRenderTarget, kFormatX8R8G8B8, kPoolDefault, &cube), kOk);
  Surface* back = nullptr;
  Surface* backDepth = nullptr;
  ASSERT_EQ(d().getRenderTarget(&back), kOk);
  ASSERT_EQ(d().getDepthStencilSurface(&backDepth), kOk);
  const uint32_t colours[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
  for (uint32_t f = 0; f < 6; ++f) {
    Surface* face = nullptr;
    ASSERT_EQ(cube->getCubeMapSurface(CubeFace(f), 0, &face), kOk);
    // A target without a depth surface is accepted; the depth test is off in this test.
    ASSERT_EQ(d().setRenderTarget(face, nullptr), kOk);
    ASSERT_EQ(d().clear(0, nullptr, kClearTarget, 0xFF000000, 1.0f, 0), kOk);
    // Each face's top half in its colour: read back from above the face's centre.
    quad(0, 0, 16, 8, colours[f]);
    // The device still holds the face as its target, so the test may give up its own reference
    // here.
    face->release();
  }
  ASSERT_EQ(d().setRenderTarget(back, backDepth), kOk);
  back->release();
  backDepth->release();
  d().setTexture(0, cube);
  stage0(kTopSelectArg1, kTaTexture, kTaDiffuse);
  d().setTextureStageState(0, kTssTexCoordIndex, kTciCameraSpaceNormal);
  // The quads drawn into the faces changed the vertex format, so the lit one is set after them.
  d().setVertexShader(kLitFormat);
  // A face's top is toward +y for the side faces, -z for +y and +z for -y.
  struct Case {
    // The longest component picks the face, and the 0.3 leans the lookup into one half of it. The
    // normal (1, 0.3, 0) reads the coloured half of +x, and (1, -0.3, 0) the black half.
    float nx, ny, nz;
    uint32_t face;
  } cases[] = {{1, 0.3f, 0, 0},  {-1, 0.3f, 0, 1}, {0, 1, -0.3f, 2}, {0, -1, 0.3f, 3},
               {0, 0.3f, 1, 4},  {0, 0.3f, -1, 5}, {1, -0.3f, 0, 6}, {0, 1, 0.3f, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "normal " << c.nx << "," << c.ny << "," << c.nz);
    ASSERT_EQ(d().clear(0, nullptr, kClearTarget, 0, 1.0f, 0), kOk);
    const LitVertex q[4] = {{-0.5f, 0.5f, 0.5f, c.nx, c.ny, c.nz, 0, 0}, {0.5f, 0.5f, 0.5f, c.nx, c.ny, c.nz, 0, 0},
                            {0.5f, -0.5f, 0.5f, c.nx, c.ny, c.nz, 0, 0}, {-0.5f, -0.5f, 0.5f, c.nx, c.ny, c.nz, 0, 0}};
    ASSERT_EQ(d().drawPrimitiveUP(kPrimitiveTriangleFan, 2, q, sizeof(LitVertex)), kOk);
    const uint32_t want = c.face < 6 ? colours[c.face] : 0;  // 6: a face's lower half, left black
    EXPECT_RGB_NEAR(at(picture(), kWidth / 2, kHeight / 2), int(want >> 16 & 0xFF), int(want >> 8 & 0xFF),
                    int(want & 0xFF), 2);
  }
  d().setTexture(0, nullptr);
  cube->release();
}

// Uses the stencil as a counter in two passes: the squares raise it without touching the colour,
// then a quad over the whole screen is drawn only where the count is high enough.
TEST_F(OpenGLDevice, TheStencilCountsOverlapsAndSelectsByTheCount) {
  // Three overlapping squares increment the stencil where drawn (colour
  // writes off); then a white square where the count is 2 or more.
  ASSERT_EQ(d().clear(0, nullptr, kClearStencil, 0, 1.0f, 0), kOk);
  d().setRenderState(kRsStencilEnable, 1);
  d().setRenderState(kRsStencilFunc, kCmpAlways);
  d().setRenderState(kRsStencilPass, kStencilIncrement);
  // No colour channel is written during counting, so the white seen at the end can only come from
  // the last quad.
  d().setRenderState(kRsColorWriteEnable, 0);
  quad(10, 10, 50, 50, 0xFFFFFFFF);
  // Overlaps the first square in columns 30 to 49 and the next one in columns 60 to 69. These two
  // strips have a count of 2, and the rest of the squares a count of 1.
  quad(30, 10, 70, 50, 0xFFFFFFFF);
  quad(60, 10, 100, 50, 0xFFFFFFFF);
  d().setRenderState(kRsColorWriteEnable, 0xF);
  // The second pass reads the counts and must not raise them, so passing pixels now keep their
  // value.
  d().setRenderState(kRsStencilPass, kStencilKeep);
  // The reference stands on the left of the comparison: a pixel passes when 2 <= count.
  d().setRenderState(kRsStencilFunc, kCmpLessEqual);
  d().setRenderState(kRsStencilRef, 2);
  quad(0, 0, float(kWidth), float(kHeight), 0xFFFFFFFF);
  d().setRenderState(kRsStencilEnable, 0);
  const std::vector<uint32_t> p = picture();
  EXPECT_RGB_NEAR(at(p, 20, 30), 0, 0, 0, 0);        // one square
  EXPECT_RGB_NEAR(at(p, 40, 30), 255, 255, 255, 0);  // two
  EXPECT_RGB_NEAR(at(p, 55, 30), 0, 0, 0, 0);        // one
  EXPECT_RGB_NEAR(at(p, 65, 30), 255, 255, 255, 0);  // two
  EXPECT_RGB_NEAR(at(p, 120, 30), 0, 0, 0, 0);       // none
}

TEST_F(OpenGLDevice, AResetGivesTheBackBufferItsNewSize) {
  // The scene opened by the fixture is ended before the reset.
  d().endScene();
  PresentParameters p;
  // Smaller than the client size reported by the host, which stays at 160 x 120, so the new size
  // must come from these parameters.
  p.backBufferWidth = 100;
  p.backBufferHeight = 50;
  p.backBufferFormat = kFormatX8R8G8B8;
  p.windowed = true;
  p.swapEffect = kSwapCopy;
  p.enableAutoDepthStencil = true;
  p.autoDepthStencilFormat = kFormatD24S8;
  p.flags = kPresentFlagLockableBackBuffer;
  ASSERT_EQ(d().reset(p), kOk);
  ASSERT_EQ(d().clear(0, nullptr, kClearTarget, 0xFF00FF00, 1.0f, 0), kOk);
  Surface* back = nullptr;
  ASSERT_EQ(d().getBackBuffer(0, &back), kOk);
  EXPECT_EQ(back->width(), 100u);
  LockedRect l;
  // Reads the surface directly, because picture() assumes the size of the fixture and would run
  // past this smaller buffer.
  ASSERT_EQ(back->lockRect(l, nullptr, kLockReadOnly), kOk);
  EXPECT_EQ(l.pitch, 400);
  uint32_t corner;
  // The last pixel, column 99 of row 49, at byte 49 * 400 + 99 * 4 = 19996. Finding the clear
  // colour there shows that the clear reached the far corner of the new buffer.
  std::memcpy(&corner, static_cast<uint8_t*>(l.bits) + 49 * 400 + 99 * 4, 4);
  EXPECT_EQ(corner & 0xFFFFFF, 0x00FF00u);
  back->unlockRect();
  back->release();
  // Begins a scene for close() to end.
  ASSERT_EQ(d().beginScene(), kOk);
}

}  // namespace
