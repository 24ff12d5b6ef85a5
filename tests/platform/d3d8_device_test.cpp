// The device layer's rules, on simulated adapters (no drawing): what the
// simulation text describes, device creation and reset, resources and their
// locks and copies, draws, and the recording of calls.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/d3d8/d3d8.h"
#include "support/temp_dir.h"

using namespace plat::d3d8;

namespace {

// Builds a host with no OpenGL callbacks: the simulation text alone describes the adapters, so
// these tests run without a window or a driver. The record path stays null unless a test wants the
// calls written to a file.
DeviceHost simulatedHost(const char* text, const char* record = nullptr) {
  DeviceHost host;
  host.simulation = text;
  host.recordPath = record;
  // Reports 320 x 200 for whatever window it is given, so the tests can pass a null window. The
  // windowed creation test further down expects exactly these numbers as its back buffer size.
  host.clientSize = [](void*, int* w, int* h) {
    *w = 320;
    *h = 200;
  };
  return host;
}

// Gives parameters that a simulated adapter accepts if the mode and the depth format are offered:
// exclusive, flipping, two back buffers, a depth surface and a lockable back buffer. Tests break
// one property at a time by changing an argument or a field afterwards.
PresentParameters fullScreen(uint32_t width, uint32_t height, Format format, Format depth = kFormatD16) {
  PresentParameters p;
  p.backBufferWidth = width;
  p.backBufferHeight = height;
  p.backBufferFormat = format;
  p.backBufferCount = 2;
  p.swapEffect = kSwapFlip;
  p.windowed = false;
  p.enableAutoDepthStencil = true;
  p.autoDepthStencilFormat = depth;
  p.flags = kPresentFlagLockableBackBuffer;
  return p;
}

// Asks for hardware vertex processing, so an adapter described with tnl=0 refuses these flags.
// That test passes the software flag instead.
constexpr uint32_t kCreateFlags = kCreateHardwareVertexProcessing | kCreateFpuPreserve;

// Goes from the adapter list down to a device, checking that each setting in the text shows up in
// the matching query. The second half creates another object to see what an adapter offers when
// nothing is switched off.
TEST(Direct3DSimulation, DescribesAdaptersModesFormatsAndCapabilities) {
  // Spaces and semicolons both separate settings, and the text uses both on purpose. The setting
  // bogus=1 names the adapter at index 1, not a number of adapters.
  Direct3D* d3d = createDirect3D8(kSdkVersion, simulatedHost(
      "adapters=3 bogus=1 modes=640x480x16,800x600x32 desktop=1280x1024x32; depth=D24S8,D16 dot3=0 cube=0 "
      "shaders=0 tnl=0 texmem=4096"));
  ASSERT_NE(d3d, nullptr);
  // The bogus adapter still counts. Indices 0 to 2 therefore exist, index 1 fails its identifier
  // query and index 3 is out of range, so a caller that stops at the first failure would miss
  // adapter 2.
  EXPECT_EQ(d3d->adapterCount(), 3u);
  AdapterIdentifier id;
  EXPECT_EQ(d3d->adapterIdentifier(0, kEnumNoWhqlLevel, id), kOk);
  EXPECT_STREQ(id.description, "Simulated adapter 0");
  EXPECT_NE(d3d->adapterIdentifier(1, kEnumNoWhqlLevel, id), kOk);
  EXPECT_EQ(d3d->adapterIdentifier(2, kEnumNoWhqlLevel, id), kOk);
  EXPECT_EQ(id.vendorId, 0x1002u);
  EXPECT_NE(d3d->adapterIdentifier(3, kEnumNoWhqlLevel, id), kOk);

  ASSERT_EQ(d3d->adapterModeCount(2), 2u);
  DisplayMode m;
  ASSERT_EQ(d3d->enumAdapterModes(2, 0, m), kOk);
  EXPECT_EQ(m.width, 640u);
  // The third number of a mode is its bits per pixel: 16 becomes R5G6B5 and 32 becomes X8R8G8B8.
  EXPECT_EQ(m.format, kFormatR5G6B5);
  ASSERT_EQ(d3d->enumAdapterModes(2, 1, m), kOk);
  EXPECT_EQ(m.height, 600u);
  EXPECT_EQ(m.format, kFormatX8R8G8B8);
  EXPECT_NE(d3d->enumAdapterModes(2, 2, m), kOk);
  // The desktop mode comes from its own setting and need not be among the listed modes: 1280 x
  // 1024 is not one of the two above.
  ASSERT_EQ(d3d->adapterDisplayMode(0, m), kOk);
  EXPECT_EQ(m.width, 1280u);

  // Depth formats are matched exactly. D24X8 is refused although D24S8 has the same size and is
  // offered, so nothing is silently substituted.
  struct Depth {
    Format format;
    bool accepted;
  } depths[] = {{kFormatD24S8, true}, {kFormatD16, true}, {kFormatD32, false}, {kFormatD24X8, false}};
  for (const Depth& d : depths)
    EXPECT_EQ(d3d->checkDeviceFormat(0, kDeviceHardware, kFormatX8R8G8B8, kUsageDepthStencil, kResourceSurface,
                                     d.format) == kOk,
              d.accepted)
        << formatName(d.format);
  EXPECT_NE(d3d->checkDeviceFormat(0, kDeviceHardware, kFormatX8R8G8B8, 0, kResourceCubeTexture, kFormatA8R8G8B8), kOk);
  EXPECT_EQ(d3d->checkDeviceFormat(0, kDeviceHardware, kFormatX8R8G8B8, 0, kResourceTexture, kFormatA4R4G4B4), kOk);

  DeviceCaps caps;
  ASSERT_EQ(d3d->getDeviceCaps(0, kDeviceHardware, caps), kOk);
  EXPECT_EQ(caps.textureOpCaps & kTexOpCapsDotProduct3, 0u);
  EXPECT_EQ(caps.textureCaps & kTextureCapsCubeMap, 0u);
  // Compares the major number alone, so the test does not depend on how an adapter without shaders
  // fills the rest of the version word.
  EXPECT_EQ(shaderMajorVersion(caps.vertexShaderVersion), 0u);
  EXPECT_EQ(shaderMajorVersion(caps.pixelShaderVersion), 0u);
  EXPECT_EQ(caps.devCaps & kDevCapsHardwareTransformAndLight, 0u);
  EXPECT_NE(d3d->getDeviceCaps(0, kDeviceReference, caps), kOk);
  // Without transform and lighting only software vertex processing makes a device.
  PresentParameters p = fullScreen(640, 480, kFormatR5G6B5, kFormatD16);
  // The parameters name the 640x480x16 mode and an offered depth format only in part: the text
  // lists D16, so the refusal that follows comes from the hardware processing flag. The same
  // parameters pass with software processing.
  Device* device = nullptr;
  EXPECT_EQ(d3d->createDevice(0, kDeviceHardware, nullptr, kCreateFlags, p, &device), kErrNotAvailable);
  ASSERT_EQ(d3d->createDevice(0, kDeviceHardware, nullptr, kCreateSoftwareVertexProcessing | kCreateFpuPreserve, p,
                              &device),
            kOk);
  // Starts at 7 so that the check for 0 proves the failing call wrote to it. Callers may rely on a
  // zero handle after a failure.
  uint32_t handle = 7;
  const VertexElement position{0, 0, kDeclFloat3};
  EXPECT_EQ(device->createVertexShader(&position, 1, "void shade() { oPos = v0; }", &handle), kErrNotAvailable);
  EXPECT_EQ(handle, 0u);
  EXPECT_EQ(device->createPixelShader("vec4 shade() { return v0; }", &handle), kErrNotAvailable);
  EXPECT_EQ(device->release(), 0u);
  d3d->release();

  // By default an adapter runs shader programs, reads two streams and transforms vertices.
  d3d = createDirect3D8(kSdkVersion, simulatedHost(""));
  ASSERT_NE(d3d, nullptr);
  ASSERT_EQ(d3d->getDeviceCaps(0, kDeviceHardware, caps), kOk);
  EXPECT_EQ(caps.vertexShaderVersion, vertexShaderVersion(1, 1));
  EXPECT_EQ(caps.pixelShaderVersion, pixelShaderVersion(1, 1));
  // This is the same limit that the constants test reaches from the other side, where four
  // registers from 92 fit (92 + 4 = 96) and four from 93 do not.
  EXPECT_EQ(caps.maxVertexShaderConst, 96u);
  EXPECT_EQ(caps.maxStreams, 2u);
  EXPECT_NE(caps.devCaps & kDevCapsHardwareTransformAndLight, 0u);
  d3d->release();
}

TEST(Direct3DSimulation, MalformedTextsAndOtherVersionsGiveNoObject) {
  // Each text breaks one rule: adapter counts below and above the range, a mode without or with an
  // unusable bit depth, an unknown format, an unknown key, a key without a value, an empty
  // failure, an unreadable result code and a negative size. One bad setting refuses the whole
  // text.
  for (const char* text : {"adapters=0", "adapters=17", "modes=640x480", "modes=640x480x15", "depth=D17", "speed=3",
                           "adapters", "fail=", "fail=clear@xyz", "texmem=-4"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(createDirect3D8(kSdkVersion, simulatedHost(text)), nullptr);
  }
  EXPECT_EQ(createDirect3D8(kSdkVersion + 1, simulatedHost("")), nullptr);
  // Without a simulation and without OpenGL there is no adapter to offer.
  EXPECT_EQ(createDirect3D8(kSdkVersion, DeviceHost{}), nullptr);
}

// A device on a simulated adapter.
class SimulatedDevice : public ::testing::Test {
 protected:
  // Creates the object and the device that the other members use, and must run before a test
  // touches mDevice. The text has to leave D24S8 and hardware vertex processing on offer, since
  // the default parameters ask for both. An ASSERT that fails here leaves this helper and not the
  // calling test.
  void make(const char* text, PresentParameters p = fullScreen(640, 480, kFormatX8R8G8B8, kFormatD24S8)) {
    mD3D = createDirect3D8(kSdkVersion, simulatedHost(text, mRecord.c_str()));
    ASSERT_NE(mD3D, nullptr);
    ASSERT_EQ(mD3D->createDevice(0, kDeviceHardware, nullptr, kCreateFlags, p, &mDevice), kOk);
  }
  // Chooses the record path but makes no device, because tests differ in their simulation text and
  // one of them creates its devices itself.
  void SetUp() override { mRecord = mDir.file("calls.txt"); }
  // Releases the device before the object that made it. A count other than 0 means that something
  // still holds the device, so a test that forgets to release or unbind a resource can fail here
  // rather than at the line that took it.
  void TearDown() override {
    if (mDevice) {
      EXPECT_EQ(mDevice->release(), 0u);
    }
    if (mD3D) mD3D->release();
  }
  // The lines recorded since the last call.
  std::vector<std::string> recorded() {
    // Reads the file from the start on each call and returns what lies beyond mSeen. It runs while
    // the device is still recording, so it depends on finished lines having reached the file.
    std::ifstream in(mRecord);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // The clamp keeps the start within the vector if the file has fewer lines than were seen
    // before: with mSeen at 5 and 3 lines it begins at the end and returns nothing.
    std::vector<std::string> fresh(lines.begin() + long(std::min(mSeen, lines.size())), lines.end());
    mSeen = lines.size();
    return fresh;
  }

  // Holds the record file. TearDown releases the device before the members are destroyed, so the
  // directory is still there for the last lines written.
  TempDir mDir;
  std::string mRecord;
  size_t mSeen = 0;
  // Both pointers are owned by the fixture and released in TearDown. A test that releases the
  // device early must set mDevice to null or assign a new one.
  Direct3D* mD3D = nullptr;
  Device* mDevice = nullptr;
};

// Creates the object without make(), since device creation is what is being tested. The setting
// fail=createDevice:1 plants a failure in the first call only, which is why the first two rows
// hold identical parameters and must stay in this order.
TEST_F(SimulatedDevice, CreationChecksTheModeTheDepthFormatAndTheProcessing) {
  mD3D = createDirect3D8(kSdkVersion, simulatedHost("depth=D16,D24S8 fail=createDevice:1"));
  ASSERT_NE(mD3D, nullptr);
  struct Case {
    const char* what;
    // Held by value and passed as a modifiable object, because createDevice writes its choices
    // back into the parameters, as the windowed case below shows.
    PresentParameters p;
    uint32_t flags;
    bool made;
  } cases[] = {
      {"planted failure", fullScreen(640, 480, kFormatR5G6B5), kCreateFlags, false},
      {"listed mode", fullScreen(640, 480, kFormatR5G6B5), kCreateFlags, true},
      {"size not listed", fullScreen(1600, 1200, kFormatR5G6B5), kCreateFlags, false},
      {"format not listed at that size", fullScreen(640, 480, kFormatA8R8G8B8), kCreateFlags, false},
      {"depth format not offered", fullScreen(640, 480, kFormatR5G6B5, kFormatD32), kCreateFlags, false},
      {"no vertex processing named", fullScreen(640, 480, kFormatR5G6B5), kCreateFpuPreserve, false},
      {"two kinds of vertex processing", fullScreen(640, 480, kFormatR5G6B5),
       kCreateHardwareVertexProcessing | kCreateSoftwareVertexProcessing, false},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.what);
    Device* d = nullptr;
    // Compares success with the expected outcome and leaves the exact error open, as the rows fail
    // for different reasons.
    EXPECT_EQ(mD3D->createDevice(0, kDeviceHardware, nullptr, c.flags, c.p, &d) == kOk, c.made);
    if (d) {
      EXPECT_EQ(d->release(), 0u);
    }
  }
  // In a window: the window's size, a format of the layer's choosing among the display's.
  PresentParameters window;
  // Size and format are left at their defaults so that the layer has to fill them in. It stores
  // the results in this same structure, where the checks below read them.
  window.windowed = true;
  window.swapEffect = kSwapCopy;
  Device* d = nullptr;
  ASSERT_EQ(mD3D->createDevice(0, kDeviceHardware, nullptr, kCreateFlags, window, &d), kOk);
  EXPECT_EQ(window.backBufferWidth, 320u);
  EXPECT_EQ(window.backBufferHeight, 200u);
  EXPECT_EQ(window.backBufferFormat, kFormatX8R8G8B8);
  Surface* back = nullptr;
  ASSERT_EQ(d->getBackBuffer(0, &back), kOk);
  EXPECT_EQ(back->width(), 320u);
  back->release();
  d->release();
  // The structure now carries the 320 x 200 written by the first creation, so this call passes an
  // explicit size and changes only the format. It shows that a 16-bit back buffer is also accepted
  // in a window.
  window.backBufferFormat = kFormatR5G6B5;
  ASSERT_EQ(mD3D->createDevice(0, kDeviceHardware, nullptr, kCreateFlags, window, &d), kOk);
  d->release();
}

// A reset is refused while a default-pool texture lives, whether the test or a texture stage holds
// it. The test gives up both references in turn and then resets with the same parameters.
TEST_F(SimulatedDevice, ResetWaitsForEveryDefaultPoolResourceAndRestoresTheDefaults) {
  make("");
  Texture* t = nullptr;
  ASSERT_EQ(mDevice->createTexture(64, 64, 1, 0, kFormatR5G6B5, kPoolDefault, &t), kOk);
  Surface* image = nullptr;
  ASSERT_EQ(mDevice->createImageSurface(64, 64, kFormatR5G6B5, &image), kOk);
  // Set to something other than the default, so that reading counter-clockwise after the reset
  // proves that the states were restored.
  ASSERT_EQ(mDevice->setRenderState(kRsCullMode, kCullNone), kOk);
  ASSERT_EQ(mDevice->setTexture(0, t), kOk);

  PresentParameters p = fullScreen(800, 600, kFormatR5G6B5);
  EXPECT_EQ(mDevice->reset(p), kErrInvalidCall);
  EXPECT_EQ(t->release(), 1u);  // the stage still holds it
  EXPECT_EQ(mDevice->setTexture(0, nullptr), kOk);
  // A system-memory surface may stay.
  EXPECT_EQ(mDevice->reset(p), kOk);
  uint32_t cull = 0;
  ASSERT_EQ(mDevice->getRenderState(kRsCullMode, cull), kOk);
  EXPECT_EQ(cull, kCullCounterClockwise);
  // The viewport is not set by the test: its 800 x 600 comes from the new back buffer.
  Viewport v;
  ASSERT_EQ(mDevice->getViewport(v), kOk);
  EXPECT_EQ(v.width, 800u);
  EXPECT_EQ(v.height, 600u);
  image->release();
}

TEST_F(SimulatedDevice, TexturesArePowersOfTwoWithinTheChainAndTheMemory) {
  // The limit is chosen between two sizes: a 128 x 128 texture of 4 bytes a texel takes 65536
  // bytes and fits, while a 256 x 256 one takes 262144 and does not.
  make("texmem=100000");
  // Zero levels ask for the full chain, counted along the longer side: 64, 32, 16, 8, 4, 2, 1
  // makes 7 for both 64 x 64 and 64 x 16, and 8 levels are too many. The 4096 row gives an invalid
  // call although it would also exceed the memory, so the size is judged first.
  struct Case {
    uint32_t width, height, levels, usage;
    Format format;
    Result result;
    uint32_t levelsMade;
  } cases[] = {
      {64, 64, 0, 0, kFormatR5G6B5, kOk, 7},
      {64, 16, 0, 0, kFormatA4R4G4B4, kOk, 7},
      {64, 64, 3, 0, kFormatA8R8G8B8, kOk, 3},
      {64, 64, 8, 0, kFormatR5G6B5, kErrInvalidCall, 0},
      {48, 64, 1, 0, kFormatR5G6B5, kErrInvalidCall, 0},
      {0, 64, 1, 0, kFormatR5G6B5, kErrInvalidCall, 0},
      {4096, 4096, 1, 0, kFormatR5G6B5, kErrInvalidCall, 0},
      {64, 64, 1, 0, kFormatD16, kErrInvalidCall, 0},
      {64, 64, 1, kUsageRenderTarget, kFormatX8R8G8B8, kOk, 1},
      {64, 64, 1, kUsageRenderTarget, kFormatA4R4G4B4, kErrNotAvailable, 0},  // no back buffer has it
      {64, 64, 1, kUsageDepthStencil, kFormatX8R8G8B8, kErrNotAvailable, 0},
      {256, 256, 1, 0, kFormatA8R8G8B8, kErrOutOfVideoMemory, 0},  // 262144 bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " levels " << c.levels);
    Texture* t = nullptr;
    EXPECT_EQ(mDevice->createTexture(c.width, c.height, c.levels, c.usage, c.format, kPoolDefault, &t), c.result);
    if (!t) continue;
    EXPECT_EQ(t->levelCount(), c.levelsMade);
    // Releasing here keeps the memory free for what follows. The first levels of the four
    // default-pool textures that succeed take 43008 bytes, and with the 65536 needed below they
    // would pass the limit of 100000.
    t->release();
  }
  // Video memory is taken by default-pool textures and given back with them.
  const uint32_t before = mDevice->availableTextureMemory();
  Texture* t = nullptr;
  ASSERT_EQ(mDevice->createTexture(128, 128, 1, 0, kFormatA8R8G8B8, kPoolDefault, &t), kOk);
  EXPECT_EQ(mDevice->availableTextureMemory(), before - 65536);
  Texture* managed = nullptr;
  ASSERT_EQ(mDevice->createTexture(128, 128, 1, 0, kFormatA8R8G8B8, kPoolManaged, &managed), kOk);
  EXPECT_EQ(mDevice->availableTextureMemory(), before - 65536);
  t->release();
  managed->release();
  EXPECT_EQ(mDevice->availableTextureMemory(), before);
}

// Compares a default-pool texture, whose level refuses a lock, with a managed one, which allows
// it, and then does the same for a back buffer with and without the lockable flag.
TEST_F(SimulatedDevice, LocksFollowThePoolAndTheRectangle) {
  make("");
  Texture* inVideo = nullptr;
  Texture* managed = nullptr;
  ASSERT_EQ(mDevice->createTexture(32, 32, 2, 0, kFormatA8R8G8B8, kPoolDefault, &inVideo), kOk);
  ASSERT_EQ(mDevice->createTexture(32, 32, 2, 0, kFormatA8R8G8B8, kPoolManaged, &managed), kOk);
  Surface* level = nullptr;
  LockedRect locked;
  ASSERT_EQ(inVideo->getSurfaceLevel(1, &level), kOk);
  // A level surface carries a reference to its texture, so this release leaves 1 and the surface
  // stays usable until its own release.
  EXPECT_EQ(inVideo->release(), 1u);  // the level holds its texture
  EXPECT_EQ(level->lockRect(locked, nullptr, 0), kErrInvalidCall);
  level->release();  // the texture goes with its last reference
  EXPECT_EQ(managed->getSurfaceLevel(2, &level), kErrInvalidCall);
  ASSERT_EQ(managed->getSurfaceLevel(1, &level), kOk);
  EXPECT_EQ(level->width(), 16u);
  // Right and bottom are exclusive, so this covers 8 x 9 pixels. The pitch is still that of the
  // whole level, 16 * 4 = 64 bytes, and not the 32 of the rectangle.
  const Rect inside{2, 3, 10, 12};
  ASSERT_EQ(level->lockRect(locked, &inside, 0), kOk);
  EXPECT_EQ(locked.pitch, 64);
  EXPECT_EQ(level->lockRect(locked, nullptr, 0), kErrInvalidCall);  // already locked
  EXPECT_EQ(level->unlockRect(), kOk);
  EXPECT_EQ(level->unlockRect(), kErrInvalidCall);
  // In the 16 x 16 level these are a negative left edge, a right edge past 16, an empty width and
  // a top below the bottom. Each is refused without leaving the surface locked.
  for (const Rect& bad : {Rect{-1, 0, 4, 4}, Rect{0, 0, 17, 4}, Rect{4, 4, 4, 8}, Rect{0, 9, 16, 8}})
    EXPECT_EQ(level->lockRect(locked, &bad, 0), kErrInvalidCall);
  level->release();
  managed->release();

  // The back buffer is the processor's only with the lockable flag.
  Surface* back = nullptr;
  ASSERT_EQ(mDevice->getRenderTarget(&back), kOk);
  ASSERT_EQ(back->lockRect(locked, nullptr, kLockNoSysLock), kOk);
  EXPECT_EQ(locked.pitch, 640 * 4);
  EXPECT_EQ(mDevice->present(nullptr, nullptr, nullptr, nullptr), kErrInvalidCall);  // not while locked
  EXPECT_EQ(back->unlockRect(), kOk);
  back->release();
  mDevice->release();
  // Cleared so that TearDown would not release the old device again if the creation below failed.
  mDevice = nullptr;
  PresentParameters p = fullScreen(640, 480, kFormatX8R8G8B8);
  // Drops the lockable flag and nothing else that matters to a lock, so the refusal below follows
  // from the flag.
  p.flags = 0;
  ASSERT_EQ(mD3D->createDevice(0, kDeviceHardware, nullptr, kCreateFlags, p, &mDevice), kOk);
  ASSERT_EQ(mDevice->getRenderTarget(&back), kOk);
  EXPECT_EQ(back->lockRect(locked, nullptr, 0), kErrInvalidCall);
  back->release();
}

TEST_F(SimulatedDevice, CopiesMovePixelsBetweenSurfacesOfOneFormat) {
  make("");
  Surface* from = nullptr;
  Surface* to = nullptr;
  Surface* other = nullptr;
  ASSERT_EQ(mDevice->createImageSurface(8, 8, kFormatR5G6B5, &from), kOk);
  ASSERT_EQ(mDevice->createImageSurface(16, 16, kFormatR5G6B5, &to), kOk);
  ASSERT_EQ(mDevice->createImageSurface(8, 8, kFormatA4R4G4B4, &other), kOk);
  LockedRect l;
  ASSERT_EQ(from->lockRect(l, nullptr, 0), kOk);
  // Gives each pixel its own value from 1 to 64. A zero read later therefore means that no copy
  // reached that pixel, and a wrong value tells where it came from.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(l.bits) + y * l.pitch)[x] = uint16_t(y * 8 + x + 1);
  EXPECT_EQ(mDevice->copyRects(from, nullptr, 0, to, nullptr), kErrInvalidCall);  // the source is locked
  ASSERT_EQ(from->unlockRect(), kOk);

  EXPECT_EQ(mDevice->copyRects(from, nullptr, 0, other, nullptr), kErrInvalidCall);  // formats differ
  EXPECT_EQ(mDevice->copyRects(to, nullptr, 0, from, nullptr), kErrInvalidCall);     // does not fit
  const Rect outside{6, 6, 9, 8};
  EXPECT_EQ(mDevice->copyRects(from, &outside, 1, to, nullptr), kErrInvalidCall);
  // Covers columns 2 to 4 and rows 1 to 2, since right and bottom are exclusive. With the corner
  // (10, 12) it lands on columns 10 to 12 and rows 12 to 13, clear of the full copy at the origin.
  const Rect block{2, 1, 5, 3};
  const Device::Point corner{10, 12};
  ASSERT_EQ(mDevice->copyRects(from, &block, 1, to, &corner), kOk);
  ASSERT_EQ(mDevice->copyRects(from, nullptr, 0, to, nullptr), kOk);
  ASSERT_EQ(to->lockRect(l, nullptr, kLockReadOnly), kOk);
  // Reads through the current lock, so it may be called only until the surface is unlocked.
  auto at = [&l](int x, int y) { return reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(l.bits) + y * l.pitch)[x]; };
  EXPECT_EQ(at(0, 0), 1);
  EXPECT_EQ(at(7, 7), 64);
  EXPECT_EQ(at(10, 12), 1 * 8 + 2 + 1);  // the block's corner (2, 1)
  EXPECT_EQ(at(12, 13), 2 * 8 + 4 + 1);  // and its far corner (4, 2)
  // One column to the right of the block. It must still hold the zero that a new image surface
  // starts with.
  EXPECT_EQ(at(13, 12), 0);
  EXPECT_EQ(to->unlockRect(), kOk);
  from->release();
  to->release();
  other->release();
}

TEST_F(SimulatedDevice, BuffersLockWithinTheirLength) {
  make("");
  VertexBuffer* vb = nullptr;
  ASSERT_EQ(mDevice->createVertexBuffer(320, kUsageDynamic | kUsageWriteOnly, 0x112, kPoolDefault, &vb), kOk);
  uint8_t* data = nullptr;
  struct Case {
    // A size of 0 means up to the end of the buffer. The limit is offset + size <= 320: 288 + 32
    // fits and 289 + 32 does not, while an offset of 320 with size 0 is an empty lock at the very
    // end and is accepted.
    uint32_t offset, size;
    bool locks;
  } cases[] = {{0, 320, true}, {0, 0, true}, {288, 32, true}, {320, 0, true}, {289, 32, false}, {321, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.offset << " " << c.size);
    EXPECT_EQ(vb->lock(c.offset, c.size, &data, kLockNoOverwrite) == kOk, c.locks);
    if (c.locks) {
      EXPECT_EQ(vb->unlock(), kOk);
    }
  }
  // A second lock is refused but leaves the first one standing, so exactly one unlock succeeds
  // afterwards.
  ASSERT_EQ(vb->lock(0, 0, &data, kLockDiscard), kOk);
  EXPECT_EQ(vb->lock(0, 0, &data, 0), kErrInvalidCall);
  EXPECT_EQ(vb->unlock(), kOk);
  EXPECT_EQ(vb->unlock(), kErrInvalidCall);
  IndexBuffer* ib = nullptr;
  EXPECT_EQ(mDevice->createIndexBuffer(60, 0, kFormatR5G6B5, kPoolDefault, &ib), kErrInvalidCall);
  vb->release();
}

TEST_F(SimulatedDevice, DrawsAreCheckedAgainstTheSceneTheFormatAndTheBuffers) {
  make("");
  // Position, normal and one coordinate pair take 12 + 12 + 8 = 32 bytes. That is the stride the
  // draws need, and the buffer holds four such vertices.
  const uint32_t fvf = kFvfXyz | kFvfNormal | (1u << kFvfTexCountShift);
  VertexBuffer* vb = nullptr;
  IndexBuffer* ib = nullptr;
  ASSERT_EQ(mDevice->createVertexBuffer(4 * 32, kUsageDynamic, fvf, kPoolDefault, &vb), kOk);
  ASSERT_EQ(mDevice->createIndexBuffer(12, kUsageDynamic, kFormatIndex16, kPoolDefault, &ib), kOk);
  uint8_t* data = nullptr;
  ASSERT_EQ(ib->lock(0, 0, &data, kLockDiscard), kOk);
  // Two triangles over vertices 0 to 3. The six 16-bit indices fill the 12-byte index buffer
  // completely, so a draw that starts later runs past its end.
  const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
  std::memcpy(data, indices, sizeof indices);
  ASSERT_EQ(ib->unlock(), kOk);
  ASSERT_EQ(mDevice->setStreamSource(0, vb, 32), kOk);
  ASSERT_EQ(mDevice->setIndices(ib, 0), kOk);
  // The same method takes vertex format codes and shader handles. A value that names no created
  // shader is refused, and the format code on the next line is accepted.
  EXPECT_EQ(mDevice->setVertexShader(0x20000), kErrInvalidCall);  // no such shader
  ASSERT_EQ(mDevice->setVertexShader(fvf), kOk);

  EXPECT_EQ(mDevice->drawIndexedPrimitive(kPrimitiveTriangleList, 0, 4, 0, 2), kErrInvalidCall);  // no scene
  ASSERT_EQ(mDevice->beginScene(), kOk);
  EXPECT_EQ(mDevice->beginScene(), kErrInvalidCall);
  EXPECT_EQ(mDevice->drawIndexedPrimitive(kPrimitiveTriangleList, 0, 4, 0, 2), kOk);
  // Starting at index 3, two triangles need indices up to 3 + 6 = 9, but the buffer has 6.
  EXPECT_EQ(mDevice->drawIndexedPrimitive(kPrimitiveTriangleList, 0, 4, 3, 2), kErrInvalidCall);  // past the indices
  // The second argument is added to each index. Index 3 becomes vertex 4, one past the four in the
  // buffer.
  ASSERT_EQ(mDevice->setIndices(ib, 1), kOk);
  EXPECT_EQ(mDevice->drawIndexedPrimitive(kPrimitiveTriangleList, 0, 4, 0, 2), kErrInvalidCall);  // index 3 + 1
  ASSERT_EQ(mDevice->setIndices(ib, 0), kOk);
  ASSERT_EQ(mDevice->setStreamSource(0, vb, 24), kOk);
  EXPECT_EQ(mDevice->drawIndexedPrimitive(kPrimitiveTriangleList, 0, 4, 0, 2), kErrInvalidCall);  // stride too small
  ASSERT_EQ(mDevice->setStreamSource(0, vb, 32), kOk);
  ASSERT_EQ(vb->lock(0, 0, &data, 0), kOk);
  EXPECT_EQ(mDevice->drawIndexedPrimitive(kPrimitiveTriangleList, 0, 4, 0, 2), kErrInvalidCall);  // locked
  ASSERT_EQ(vb->unlock(), kOk);

  // From memory: indices outside the vertices given are refused; afterwards no stream is set.
  float vertices[4 * 8] = {};
  const uint16_t wrong[3] = {0, 1, 4};
  EXPECT_EQ(mDevice->drawIndexedPrimitiveUP(kPrimitiveTriangleList, 0, 4, 1, wrong, kFormatIndex16, vertices, 32),
            kErrInvalidCall);
  EXPECT_EQ(mDevice->drawIndexedPrimitiveUP(kPrimitiveTriangleList, 0, 4, 2, indices, kFormatIndex16, vertices, 32), kOk);
  EXPECT_EQ(mDevice->drawIndexedPrimitive(kPrimitiveTriangleList, 0, 4, 0, 2), kErrInvalidCall);
  ASSERT_EQ(mDevice->endScene(), kOk);
  EXPECT_EQ(mDevice->endScene(), kErrInvalidCall);
  // Both counts reach 0 although the test unbound neither buffer, so by now no binding in the
  // device holds them.
  EXPECT_EQ(vb->release(), 0u);
  EXPECT_EQ(ib->release(), 0u);
}

TEST_F(SimulatedDevice, ShaderDeclarationsAndConstantsAreChecked) {
  make("");
  const char* kProgram = "void shade() { oPos = v0; }";
  // An element names its stream, its register and its type. The stream 0 elements add up to 32
  // bytes and the two in stream 1 to 24, which are the strides used further down.
  const VertexElement position{0, 0, kDeclFloat3}, normal{0, 3, kDeclFloat3}, uv{0, 7, kDeclFloat2};
  const VertexElement basisU{1, 1, kDeclFloat3}, basisV{1, 2, kDeclFloat3};
  struct Case {
    const char* what;
    std::vector<VertexElement> declaration;
    const char* program;
    bool made;
  } cases[] = {
      {"one stream", {position, normal, uv}, kProgram, true},
      {"two streams", {position, normal, uv, basisU, basisV}, kProgram, true},
      {"a register twice", {position, VertexElement{0, 0, kDeclColor}}, kProgram, false},
      {"a third stream", {position, VertexElement{2, 1, kDeclFloat3}}, kProgram, false},
      {"register 16", {position, VertexElement{0, 16, kDeclFloat3}}, kProgram, false},
      {"an unknown type", {position, VertexElement{0, 1, DeclarationType(9)}}, kProgram, false},
      {"no elements", {}, kProgram, false},
      {"no program", {position}, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts at 1 so that a refused declaration must be seen to write 0.
    uint32_t handle = 1;
    EXPECT_EQ(mDevice->createVertexShader(c.declaration.data(), uint32_t(c.declaration.size()), c.program, &handle) ==
                  kOk,
              c.made);
    EXPECT_EQ(handle != 0, c.made);
    if (c.made) {
      // Handles begin at a fixed value because setVertexShader also takes format codes and has to
      // tell the two apart. The shaders made in this loop are not deleted, and the device still
      // releases to 0 in TearDown.
      EXPECT_GE(handle, kFirstShaderHandle);
    }
  }
  // Two-stream shaders need both streams, each with its stride.
  const VertexElement bump[] = {position, normal, uv, basisU, basisV};
  uint32_t vs = 0, ps = 0;
  ASSERT_EQ(mDevice->createVertexShader(bump, 5, kProgram, &vs), kOk);
  ASSERT_EQ(mDevice->createPixelShader("vec4 shade() { return v0; }", &ps), kOk);
  EXPECT_NE(ps, 0u);
  uint32_t none = 1;
  EXPECT_EQ(mDevice->createPixelShader(nullptr, &none), kErrInvalidCall);
  EXPECT_EQ(none, 0u);
  VertexBuffer* vertices = nullptr;
  VertexBuffer* basis = nullptr;
  IndexBuffer* ib = nullptr;
  ASSERT_EQ(mDevice->createVertexBuffer(3 * 32, 0, 0, kPoolDefault, &vertices), kOk);
  ASSERT_EQ(mDevice->createVertexBuffer(3 * 24, 0, 0, kPoolDefault, &basis), kOk);
  ASSERT_EQ(mDevice->createIndexBuffer(6, 0, kFormatIndex16, kPoolDefault, &ib), kOk);
  uint8_t* data = nullptr;
  ASSERT_EQ(ib->lock(0, 0, &data, 0), kOk);
  const uint16_t triangle[3] = {0, 1, 2};
  std::memcpy(data, triangle, sizeof triangle);
  ASSERT_EQ(ib->unlock(), kOk);
  ASSERT_EQ(mDevice->setVertexShader(vs), kOk);
  ASSERT_EQ(mDevice->setPixelShader(ps), kOk);
  EXPECT_EQ(mDevice->setPixelShader(vs), kErrInvalidCall);  // a vertex shader's handle
  ASSERT_EQ(mDevice->setIndices(ib, 0), kOk);
  ASSERT_EQ(mDevice->setStreamSource(0, vertices, 32), kOk);
  EXPECT_EQ(mDevice->setStreamSource(2, basis, 24), kErrInvalidCall);
  ASSERT_EQ(mDevice->beginScene(), kOk);
  EXPECT_EQ(mDevice->drawIndexedPrimitive(kPrimitiveTriangleList, 0, 3, 0, 1), kErrInvalidCall);  // no stream 1
  ASSERT_EQ(mDevice->setStreamSource(1, basis, 20), kOk);
  EXPECT_EQ(mDevice->drawIndexedPrimitive(kPrimitiveTriangleList, 0, 3, 0, 1), kErrInvalidCall);  // stride too small
  ASSERT_EQ(mDevice->setStreamSource(1, basis, 24), kOk);
  EXPECT_EQ(mDevice->drawIndexedPrimitive(kPrimitiveTriangleList, 0, 3, 0, 1), kOk);
  // With 1 added, the indices 0 to 2 reach vertices 1 to 3, while both buffers hold vertices 0 to
  // 2.
  ASSERT_EQ(mDevice->setIndices(ib, 1), kOk);  // the last vertex would lie past both buffers
  EXPECT_EQ(mDevice->drawIndexedPrimitive(kPrimitiveTriangleList, 0, 3, 0, 1), kErrInvalidCall);
  float vertexArray[3 * 8] = {};
  EXPECT_EQ(mDevice->drawPrimitiveUP(kPrimitiveTriangleList, 1, vertexArray, 32), kErrInvalidCall);  // memory is stream 0 only
  ASSERT_EQ(mDevice->endScene(), kOk);

  // Constants: 96 registers for vertex shaders, 8 for pixel shaders.
  const float four[4 * 4] = {1, 2, 3, 4};
  EXPECT_EQ(mDevice->setVertexShaderConstant(92, four, 4), kOk);
  EXPECT_EQ(mDevice->setVertexShaderConstant(93, four, 4), kErrInvalidCall);
  EXPECT_EQ(mDevice->setPixelShaderConstant(7, four, 1), kOk);
  EXPECT_EQ(mDevice->setPixelShaderConstant(8, four, 1), kErrInvalidCall);
  // A deleted shader is no longer the device's.
  EXPECT_EQ(mDevice->deleteVertexShader(vs), kOk);
  EXPECT_EQ(mDevice->deleteVertexShader(vs), kErrInvalidCall);
  EXPECT_EQ(mDevice->setVertexShader(vs), kErrInvalidCall);
  EXPECT_EQ(mDevice->deletePixelShader(ps), kOk);
  // The streams and the indices are unbound before the test gives up its own references, so that
  // nothing is left holding the buffers when TearDown counts.
  mDevice->setStreamSource(0, nullptr, 0);
  mDevice->setStreamSource(1, nullptr, 0);
  mDevice->setIndices(nullptr, 0);
  vertices->release();
  basis->release();
  ib->release();
}

TEST_F(SimulatedDevice, RenderTargetsAreTextureLevelsWithDepthSurfacesLargeEnough) {
  make("depth=D16,D24S8");
  Texture* target = nullptr;
  Texture* plain = nullptr;
  CubeTexture* cube = nullptr;
  Surface* depth = nullptr;
  Surface* small = nullptr;
  ASSERT_EQ(mDevice->createTexture(128, 128, 1, kUsageRenderTarget, kFormatX8R8G8B8, kPoolDefault, &target), kOk);
  // A render target must live in the default pool: the same request succeeds there one line
  // earlier and is refused in the managed pool.
  EXPECT_EQ(mDevice->createTexture(128, 128, 1, kUsageRenderTarget, kFormatX8R8G8B8, kPoolManaged, &plain),
            kErrInvalidCall);
  ASSERT_EQ(mDevice->createTexture(128, 128, 1, 0, kFormatX8R8G8B8, kPoolDefault, &plain), kOk);
  ASSERT_EQ(mDevice->createCubeTexture(64, 1, kUsageRenderTarget, kFormatR5G6B5, kPoolDefault, &cube), kOk);
  ASSERT_EQ(mDevice->createDepthStencilSurface(128, 128, kFormatD16, 0, &depth), kOk);
  ASSERT_EQ(mDevice->createDepthStencilSurface(64, 64, kFormatD24S8, 0, &small), kOk);
  Surface* other = nullptr;
  EXPECT_EQ(mDevice->createDepthStencilSurface(64, 64, kFormatD32, 0, &other), kErrNotAvailable);
  // Size and format are acceptable here; the fourth argument is what is refused. The surfaces that
  // succeed pass 0.
  EXPECT_EQ(mDevice->createDepthStencilSurface(64, 64, kFormatD16, 2, &other), kErrInvalidCall);

  Surface* level = nullptr;
  Surface* plainLevel = nullptr;
  Surface* face = nullptr;
  ASSERT_EQ(target->getSurfaceLevel(0, &level), kOk);
  ASSERT_EQ(plain->getSurfaceLevel(0, &plainLevel), kOk);
  ASSERT_EQ(cube->getCubeMapSurface(kCubeNegativeY, 0, &face), kOk);
  Surface* back = nullptr;
  Surface* backDepth = nullptr;
  // These references are kept so that the device's own target and depth surface can be put back
  // later.
  ASSERT_EQ(mDevice->getRenderTarget(&back), kOk);
  ASSERT_EQ(mDevice->getDepthStencilSurface(&backDepth), kOk);

  EXPECT_EQ(mDevice->setRenderTarget(plainLevel, depth), kErrInvalidCall);  // not made to be drawn into
  EXPECT_EQ(mDevice->setRenderTarget(level, small), kErrInvalidCall);       // depth smaller than the target
  EXPECT_EQ(mDevice->setRenderTarget(level, level), kErrInvalidCall);
  EXPECT_EQ(mDevice->setRenderTarget(back, depth), kErrInvalidCall);  // the back buffer keeps its own
  // Changing the target also sets the viewport to cover it, here 128 x 128, without a call to
  // setViewport.
  ASSERT_EQ(mDevice->setRenderTarget(level, depth), kOk);
  Viewport v;
  ASSERT_EQ(mDevice->getViewport(v), kOk);
  EXPECT_EQ(v.width, 128u);
  EXPECT_EQ(v.height, 128u);
  Surface* current = nullptr;
  ASSERT_EQ(mDevice->getRenderTarget(&current), kOk);
  EXPECT_EQ(current, level);
  current->release();
  // A depth surface of exactly the target's size, 64 x 64, is large enough. This call also
  // replaces the earlier target and its depth surface.
  ASSERT_EQ(mDevice->setRenderTarget(face, small), kOk);
  ASSERT_EQ(mDevice->getViewport(v), kOk);
  EXPECT_EQ(v.width, 64u);
  // While set, the target's texture is held: a reset must wait for it.
  PresentParameters p = fullScreen(640, 480, kFormatX8R8G8B8, kFormatD24S8);
  level->release();
  plainLevel->release();
  face->release();
  target->release();
  plain->release();
  depth->release();
  // The remaining 1 is the device's hold through its current target. The texture released above is
  // no longer the target, and the cube and the small depth surface still are in use.
  EXPECT_EQ(cube->release(), 1u);
  EXPECT_EQ(small->release(), 1u);
  EXPECT_EQ(mDevice->reset(p), kErrInvalidCall);
  ASSERT_EQ(mDevice->setRenderTarget(back, backDepth), kOk);  // lets go of the cube face and the depth surface
  // The test's own references go before the reset, which makes the back buffer and its depth
  // surface anew.
  back->release();
  backDepth->release();
  EXPECT_EQ(mDevice->reset(p), kOk);
}

TEST_F(SimulatedDevice, RecordsEveryCallAsOneLine) {
  // Plants a failure in the first beginScene and names its result after the @ sign in hexadecimal;
  // the test sees it as kErrDeviceLost.
  make("fail=beginScene:1@88760868");
  // Reads and drops the lines written while the object and the device were created, so the
  // comparison starts with the texture.
  recorded();
  Texture* t = nullptr;
  ASSERT_EQ(mDevice->createTexture(64, 64, 2, 0, kFormatA4R4G4B4, kPoolDefault, &t), kOk);
  mDevice->setRenderState(kRsCullMode, kCullNone);
  // States are 32-bit words, so a float is passed by its bits. The record turns this one back into
  // 2.5.
  mDevice->setRenderState(kRsFogStart, floatBits(2.5f));
  mDevice->setTextureStageState(1, kTssColorArg2, kTaDiffuse | kTaComplement);
  mDevice->setTextureStageState(0, kTssTexCoordIndex, kTciCameraSpacePosition);
  mDevice->setTexture(0, t);
  EXPECT_EQ(mDevice->beginScene(), kErrDeviceLost);
  EXPECT_EQ(mDevice->beginScene(), kOk);
  mDevice->clear(0, nullptr, kClearTarget | kClearZBuffer, 0xFF102030, 1.0f, 0);
  // Unbinding drops the stage's reference, and the record shows it as a release of its own that
  // leaves 1. The release on the next line then leaves 0.
  mDevice->setTexture(0, nullptr);
  t->release();
  // A creation adds a second line that names the new object, and later lines use that name. The
  // failed and the successful beginScene look alike, since the record does not show results for
  // them.
  const std::vector<std::string> expected = {
      "createTexture 64x64 levels 2 usage 0x0 A4R4G4B4 default",
      "-> texture1",
      "setRenderState cullMode none",
      "setRenderState fogStart 2.5",
      "setTextureStageState 1 colorArg2 diffuse|complement",
      "setTextureStageState 0 texCoordIndex cameraSpacePosition 0",
      "setTexture 0 texture1",
      "beginScene",
      "beginScene",
      "clear target zBuffer 0xFF102030 1 0 (0 rectangles)",
      "setTexture 0 none",
      "release texture1 -> 1",
      "release texture1 -> 0",
  };
  EXPECT_EQ(recorded(), expected);
}

}  // namespace
