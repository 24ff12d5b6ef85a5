// The DirectSound-shaped layer: drivers (emulated ones per SDL device, or
// simulated ones), buffers and their ranges, locks, duplicates, the mixing
// of volume, pan, rate and 3D placement, deferred 3D settings, the failure
// seam and the recording. Mixing runs by hand (no SDL device), so every
// output frame is known.
#include "platform/dsound.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/temp_dir.h"

namespace ds = plat::ds;

namespace {

// An entry keeps a copy of the description as a string, so it stays usable after the enumeration
// call has returned. The primary flag records that the callback got a null guid, which is how the
// default driver is told apart from the others.
struct SDriverSeen {
  bool primary;
  std::string description;
};

// Runs once per driver and appends to the vector passed as context, so the vector keeps the order
// of enumeration. Returning true asks for the next driver.
bool collectDriver(const ds::Guid* guid, const char* description, const char*, void* context) {
  static_cast<std::vector<SDriverSeen>*>(context)->push_back({guid == nullptr, description});
  return true;
}

std::vector<SDriverSeen> listDrivers() {
  std::vector<SDriverSeen> seen;
  EXPECT_EQ(ds::enumerateDrivers(collectDriver, &seen), ds::kOk);
  return seen;
}

// Derives the two dependent fields from the other three. For 2 channels, 22050 Hz and 16 bits the
// frame is 2 * 16 / 8 = 4 bytes and the rate 88200 bytes per second. The division is on integers,
// so the deliberately odd 12-bit mono format gets a frame of 1 byte.
ds::WaveFormat pcm(int channels, int rate, int bits) {
  ds::WaveFormat f;
  f.channels = uint16_t(channels);
  f.samplesPerSec = uint32_t(rate);
  f.bitsPerSample = uint16_t(bits);
  f.blockAlign = uint16_t(channels * bits / 8);
  f.avgBytesPerSec = uint32_t(rate) * f.blockAlign;
  return f;
}

// Holds a reference to each object a test creates and gives them back in TearDown, so a test that
// creates a buffer itself must add it to the buffers list. Mixing and recording are settings of
// the layer, not of a device, so they are set before each test and undone after it.
class DsLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    // A simulation setting inherited from the environment would replace the SDL devices in the
    // driver list.
    unsetenv("DUNECREST_DSOUND_SIMULATE");
    // Must come before a device is made: from here on playback advances only when a test calls
    // mix, which makes positions and samples predictable.
    ds::setManualMixing(true);
    ds::setRecording(folder.file("calls.txt").c_str());
  }
  // Also runs after a failed assertion, so pointers that were never filled are skipped. What was
  // made from the device is released before the device itself. The recording is switched off here,
  // while the temporary folder holding its file still exists.
  void TearDown() override {
    for (ds::Buffer* b : buffers) b->release();
    if (listener) listener->release();
    if (primary) primary->release();
    if (device) device->release();
    ds::clearFailures();
    ds::setRecording(nullptr);
    ds::setManualMixing(false);
    unsetenv("DUNECREST_DSOUND_SIMULATE");
  }
  // An object of the primary driver with a primary buffer in 16-bit stereo
  // at 22050 Hz (and a listener when asked).
  void open(bool withListener = false) {
    // A failed ASSERT leaves only this helper, not the test that called it. The test then goes on
    // with whatever pointers were filled so far.
    ASSERT_EQ(ds::createDevice(nullptr, &device), ds::kOk);
    ASSERT_EQ(device->setCooperativeLevel(nullptr, ds::kCoopPriority), ds::kOk);
    ds::BufferDesc desc;
    // The listener is asked from the primary buffer, and that buffer is created with the 3D flag
    // for the purpose.
    desc.flags = ds::kBufferPrimary | (withListener ? ds::kBufferCtrl3d : 0);
    ASSERT_EQ(device->createBuffer(desc, &primary), ds::kOk);
    ASSERT_EQ(primary->setFormat(pcm(2, 22050, 16)), ds::kOk);
    if (withListener) {
      ASSERT_EQ(primary->queryListener(&listener), ds::kOk);
    }
  }
  // A secondary buffer holding the 16-bit mono frames.
  ds::Buffer* buffer(const std::vector<int16_t>& frames, uint32_t flags, int rate = 22050) {
    // This helper returns a value, so it has to use EXPECT: ASSERT needs a function returning
    // void. The format lives on the stack because the description only points to it, and it must
    // last until createBuffer returns.
    const ds::WaveFormat format = pcm(1, rate, 16);
    ds::BufferDesc desc;
    desc.flags = flags;
    desc.bufferBytes = uint32_t(frames.size() * 2);
    desc.format = &format;
    ds::Buffer* b = nullptr;
    EXPECT_EQ(device->createBuffer(desc, &b), ds::kOk);
    if (!b) return nullptr;
    // Registered before it is filled, so TearDown releases the buffer even when a later step
    // fails.
    buffers.push_back(b);
    void* first = nullptr;
    uint32_t bytes = 0;
    // The lock starts at 0 and covers the buffer exactly, so it cannot wrap and the pointers for a
    // second part may be null.
    EXPECT_EQ(b->lock(0, desc.bufferBytes, &first, &bytes, nullptr, nullptr, 0), ds::kOk);
    std::memcpy(first, frames.data(), bytes);
    EXPECT_EQ(b->unlock(first, bytes, nullptr, 0), ds::kOk);
    return b;
  }
  // Mixed output: interleaved left, right.
  std::vector<int16_t> mix(int frames) {
    // Each frame takes two samples: frame k has its left sample at index 2k and its right one at
    // 2k + 1. A call also moves playing buffers on, so the next call continues where this one
    // ended.
    std::vector<int16_t> out(size_t(frames) * 2);
    ds::mixOutput(out.data(), frames);
    return out;
  }
  std::string recorded() { return folder.read("calls.txt"); }

  TempDir folder;
  ds::Device* device = nullptr;
  ds::Buffer* primary = nullptr;
  ds::Listener* listener = nullptr;
  // One reference per entry, released in TearDown. Duplicates go in here as well, since each has a
  // reference of its own.
  std::vector<ds::Buffer*> buffers;
};

TEST_F(DsLayer, ListsSdlDevicesAsEmulatedDriversTheFirstWithoutGuid) {
  const std::vector<SDriverSeen> drivers = listDrivers();
  ASSERT_GE(drivers.size(), 1u) << "the dummy driver has a device";
  EXPECT_TRUE(drivers[0].primary);
  // Only the first entry may come without a guid; each later one needs a guid to be chosen by.
  for (size_t i = 1; i < drivers.size(); ++i) EXPECT_FALSE(drivers[i].primary);
  ASSERT_EQ(ds::createDevice(nullptr, &device), ds::kOk);
  ds::Caps caps;
  // The same record is passed twice. The first call is refused because size is unset, and the
  // second succeeds once it is filled in.
  EXPECT_EQ(device->getCaps(&caps), ds::kErrInvalidParam) << "the record's size must be set";
  caps.size = ds::kCapsRecordSize;
  ASSERT_EQ(device->getCaps(&caps), ds::kOk);
  EXPECT_EQ(caps.flags & ds::kCapsEmulatedDriver, ds::kCapsEmulatedDriver);
  EXPECT_EQ(caps.maxHw3dAllBuffers, 0u);
  EXPECT_EQ(caps.totalHwMemBytes, 0u);
}

// Checks the parser by two routes: the count with its error text, and the enumeration, which must
// list as many drivers and print the same reason on standard error.
TEST_F(DsLayer, SimulatedDriversParseStrictly) {
  struct Case {
    const char* text;
    int drivers;
    const char* reason;  // on standard error when rejected
  };
  // Entries are separated by commas, and a blank after a comma is allowed. A buffer count may run
  // from 0 to 1024, so 0 passes while 1025 and -1 do not. One bad entry rejects the whole list:
  // "hw,,hw" yields no drivers, not two.
  const Case cases[] = {
      {"hw3d:32:512", 1, nullptr},
      {"emulated, hw, hw3d:8", 3, nullptr},
      {"hw:1024", 1, nullptr},
      {"hw3d:0", 1, nullptr},
      {"hw3d:1025", 0, "count out of range"},
      {"hw3d:-1", 0, "count out of range"},
      {"hw3d:12x", 0, "count out of range"},
      {"hw:1:2", 0, "unknown driver"},
      {"hw3d", 0, "unknown driver"},
      {"quantum", 0, "unknown driver"},
      {"hw,,hw", 0, "unknown driver"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The last argument makes setenv overwrite the value left by the previous case.
    setenv("DUNECREST_DSOUND_SIMULATE", c.text, 1);
    const char* error = nullptr;
    EXPECT_EQ(ds::simulatedDriverCount(&error), c.drivers);
    ::testing::internal::CaptureStderr();
    const std::vector<SDriverSeen> listed = listDrivers();
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(int(listed.size()), c.drivers);
    if (c.reason) {
      // Has to be an ASSERT, because the next line builds a string from the pointer.
      ASSERT_NE(error, nullptr);
      EXPECT_NE(std::string(error).find(c.reason), std::string::npos) << error;
      EXPECT_NE(said.find(c.reason), std::string::npos) << said;
    }
  }
  setenv("DUNECREST_DSOUND_SIMULATE", "emulated,hw3d:16:64", 1);
  const std::vector<SDriverSeen> listed = listDrivers();
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_TRUE(listed[0].primary);
  // The second driver: hardware 3D with 16 buffers and 64 KB.
  struct Found {
    ds::Guid guid;
    int seen = 0;
  } found;
  // The lambda captures nothing so that it converts to a plain function pointer; its state travels
  // through context instead.
  ds::enumerateDrivers(
      [](const ds::Guid* guid, const char*, const char*, void* context) {
        Found* f = static_cast<Found*>(context);
        // The increment yields the old value, so the test is 0 == 1 on the first call and 1 == 1
        // on the second. The null guid of the first driver is therefore never dereferenced. The
        // guid is copied by value for use after the enumeration.
        if (f->seen++ == 1) f->guid = *guid;
        return true;
      },
      &found);
  ASSERT_EQ(ds::createDevice(&found.guid, &device), ds::kOk);
  ds::Caps caps;
  caps.size = ds::kCapsRecordSize;
  ASSERT_EQ(device->getCaps(&caps), ds::kOk);
  EXPECT_EQ(caps.flags & ds::kCapsEmulatedDriver, 0u);
  EXPECT_EQ(caps.maxHw3dAllBuffers, 16u);
  EXPECT_EQ(caps.totalHwMemBytes, 64u * 1024u);
}

// The buffer has 8 frames of 2 bytes, so valid offsets run from 0 to 15. All three controls are
// requested at creation, which leaves the value itself as the only ground for a refusal.
TEST_F(DsLayer, ValuesOutsideTheRangesAreInvalidParameters) {
  open();
  ds::Buffer* b = buffer(std::vector<int16_t>(8, 0), ds::kBufferCtrlVolume | ds::kBufferCtrlPan | ds::kBufferCtrlFrequency);
  ASSERT_NE(b, nullptr);
  void* p1 = nullptr;
  void* p2 = nullptr;
  uint32_t n1 = 0, n2 = 0;
  struct Case {
    const char* what;
    ds::Result result;
    ds::Result expected;
  };
  // The calls run while this table is being built, from top to bottom, and the loop below only
  // compares their stored results. The order matters because they all act on one buffer. Frequency
  // 0 is accepted although it lies below the lowest ordinary value, as 99 is refused.
  const Case cases[] = {
      {"volume 1", b->setVolume(1), ds::kErrInvalidParam},
      {"volume -10001", b->setVolume(-10001), ds::kErrInvalidParam},
      {"volume -10000", b->setVolume(-10000), ds::kOk},
      {"pan 10001", b->setPan(10001), ds::kErrInvalidParam},
      {"pan -10001", b->setPan(-10001), ds::kErrInvalidParam},
      {"pan -10000", b->setPan(-10000), ds::kOk},
      {"frequency 99", b->setFrequency(99), ds::kErrInvalidParam},
      {"frequency 100001", b->setFrequency(100001), ds::kErrInvalidParam},
      {"frequency 0", b->setFrequency(0), ds::kOk},
      {"frequency 100000", b->setFrequency(100000), ds::kOk},
      {"lock at the end", b->lock(16, 4, &p1, &n1, &p2, &n2, 0), ds::kErrInvalidParam},
      {"lock more than the buffer", b->lock(0, 17, &p1, &n1, &p2, &n2, 0), ds::kErrInvalidParam},
      {"lock nothing", b->lock(0, 0, &p1, &n1, &p2, &n2, 0), ds::kErrInvalidParam},
      {"position at the end", b->setCurrentPosition(16), ds::kErrInvalidParam},
      {"position inside", b->setCurrentPosition(14), ds::kOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.result, c.expected);
  }
  // The three lock calls in the table all fail, so the pointer still has its starting value and no
  // lock is left open.
  EXPECT_EQ(p1, nullptr) << "a failed lock hands out no memory";
  // Created without control flags, so even 0, a value within both ranges, is refused, and with a
  // different error.
  ds::Buffer* plain = buffer(std::vector<int16_t>(8, 0), 0);
  EXPECT_EQ(plain->setPan(0), ds::kErrControlUnavail);
  EXPECT_EQ(plain->setVolume(0), ds::kErrControlUnavail);
  // Bad descriptions.
  ds::WaveFormat odd = pcm(1, 22050, 12);
  ds::BufferDesc desc;
  desc.bufferBytes = 64;
  // The description keeps a pointer to the format, so the format variable must outlive the
  // createBuffer call.
  desc.format = &odd;
  ds::Buffer* none = nullptr;
  EXPECT_EQ(device->createBuffer(desc, &none), ds::kErrBadFormat);
  const ds::WaveFormat good = pcm(1, 22050, 16);
  desc.format = &good;
  // With a valid format in place, the size is the only thing wrong: 2 bytes hold a single frame.
  desc.bufferBytes = 2;
  EXPECT_EQ(device->createBuffer(desc, &none), ds::kErrInvalidParam);
  // The size goes back to a valid one so that the refusal below can come only from combining 3D
  // with pan.
  desc.bufferBytes = 64;
  desc.flags = ds::kBufferCtrl3d | ds::kBufferCtrlPan;
  EXPECT_EQ(device->createBuffer(desc, &none), ds::kErrInvalidParam);
  // None of the three failed calls wrote to the pointer, so there is nothing to release.
  EXPECT_EQ(none, nullptr);
}

// The buffer is 16 bytes long. Locking 8 bytes from offset 12 gives 4 bytes up to the end and 4
// more from the start.
TEST_F(DsLayer, LockPastTheEndComesBackInTwoParts) {
  open();
  ds::Buffer* b = buffer(std::vector<int16_t>(8, 0), 0);
  void* p1 = nullptr;
  void* p2 = nullptr;
  uint32_t n1 = 0, n2 = 0;
  ASSERT_EQ(b->lock(12, 8, &p1, &n1, &p2, &n2, 0), ds::kOk);
  EXPECT_EQ(n1, 4u);
  EXPECT_EQ(n2, 4u);
  EXPECT_EQ(static_cast<uint8_t*>(p2) + 12, static_cast<uint8_t*>(p1)) << "the second part starts the buffer";
  void* q = nullptr;
  uint32_t m = 0;
  EXPECT_EQ(b->lock(0, 2, &q, &m, nullptr, nullptr, 0), ds::kErrInvalidCall) << "locked already";
  // The refused unlock leaves the lock in place, which is why the complete unlock on the next line
  // still succeeds.
  EXPECT_EQ(b->unlock(p1, n1, nullptr, 0), ds::kErrInvalidParam) << "not what was locked";
  EXPECT_EQ(b->unlock(p1, n1, p2, n2), ds::kOk);
  EXPECT_EQ(b->lock(12, 8, &p1, &n1, nullptr, nullptr, 0), ds::kErrInvalidParam) << "two parts need two pointers";
}

// A constant signal makes the choice of frame irrelevant: each output sample is 10000 times the
// gain of its side. The second half uses a ramp instead, where the value tells which source frame
// was taken.
TEST_F(DsLayer, MixesVolumePanAndRate) {
  open();
  ds::Buffer* b = buffer(std::vector<int16_t>(64, 10000), ds::kBufferCtrlVolume | ds::kBufferCtrlPan | ds::kBufferCtrlFrequency);
  // Six cases of 16 frames need 96 frames and the buffer holds 64, so it has to loop.
  ASSERT_EQ(b->play(ds::kPlayLooping), ds::kOk);
  struct Case {
    int32_t volume, pan;
    double left, right;  // expected values
  };
  // Volume and pan count hundredths of a decibel, so -600 is -6 dB: 10000 * 10^(-0.3) is about
  // 5012.
  const double minus6db = 10000.0 * std::pow(10.0, -6.0 / 20.0);
  // A positive pan lowers the left side and a negative one the right, while the other side stays
  // whole. At 10000 the lowered side is 100 dB down, which leaves 0.1 of 10000 and counts as
  // silence.
  const Case cases[] = {
      {0, 0, 10000, 10000},
      {-600, 0, minus6db, minus6db},
      {0, 600, minus6db, 10000},
      {0, -600, 10000, minus6db},
      {0, 10000, 0, 10000},
      {-10000, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "volume " << c.volume << " pan " << c.pan);
    ASSERT_EQ(b->setVolume(c.volume), ds::kOk);
    ASSERT_EQ(b->setPan(c.pan), ds::kOk);
    const std::vector<int16_t> out = mix(16);
    // Indexes 10 and 11 are the two sides of frame 5. The tolerance allows for rounding to whole
    // samples.
    EXPECT_NEAR(out[10], c.left, 1.5);
    EXPECT_NEAR(out[11], c.right, 1.5);
  }
  // Half the rate: every frame of a ramp is heard twice.
  ASSERT_EQ(b->stop(), ds::kOk);
  std::vector<int16_t> ramp(64);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = int16_t(i * 100);
  ds::Buffer* r = buffer(ramp, ds::kBufferCtrlFrequency);
  // Half the output rate of 22050 moves the source on by half a frame per output frame. The
  // positions 0, 0.5, 1, 1.5 give 0, 0, 100, 100, so the earlier frame is repeated and not blended
  // with the next, which would give 50.
  ASSERT_EQ(r->setFrequency(11025), ds::kOk);
  ASSERT_EQ(r->play(0), ds::kOk);
  const std::vector<int16_t> out = mix(8);
  const int16_t expected[8] = {0, 0, 100, 100, 200, 200, 300, 300};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(out[size_t(k) * 2], expected[k]) << "frame " << k;
  uint32_t play = 0;
  ASSERT_EQ(r->getCurrentPosition(&play, nullptr), ds::kOk);
  EXPECT_EQ(play, 8u) << "4 frames of 2 bytes played";
}

// The duplicate is made before any data is written. Hearing the data through it therefore proves
// shared memory, where a copy taken at duplication would not have it.
TEST_F(DsLayer, EightBitBuffersAndDuplicatesShareData) {
  open();
  const ds::WaveFormat format = pcm(1, 22050, 8);
  ds::BufferDesc desc;
  desc.bufferBytes = 32;
  desc.format = &format;
  ds::Buffer* b = nullptr;
  ASSERT_EQ(device->createBuffer(desc, &b), ds::kOk);
  buffers.push_back(b);
  ds::Buffer* copy = nullptr;
  ASSERT_EQ(device->duplicateBuffer(b, &copy), ds::kOk);
  buffers.push_back(copy);
  void* p = nullptr;
  uint32_t n = 0;
  ASSERT_EQ(b->lock(0, 32, &p, &n, nullptr, nullptr, 0), ds::kOk);
  // In 8-bit PCM the silent level is 128, so the byte 192 stands for +64, which scaled by 256
  // gives 16384.
  std::memset(p, 128 + 64, n);
  ASSERT_EQ(b->unlock(p, n, nullptr, 0), ds::kOk);
  ASSERT_EQ(copy->play(0), ds::kOk);
  std::vector<int16_t> out = mix(4);
  EXPECT_EQ(out[0], 64 * 256) << "the duplicate plays the original's data, scaled to 16 bits";
  uint32_t status = 0;
  ASSERT_EQ(b->getStatus(&status), ds::kOk);
  EXPECT_EQ(status, 0u) << "the original keeps its own state";
  ds::Buffer* primaryCopy = nullptr;
  EXPECT_EQ(device->duplicateBuffer(primary, &primaryCopy), ds::kErrInvalidCall);
}

// The buffer lasts 10 frames. A mix of 15 runs past the end, and the looping mix of 25 goes round
// twice and ends inside the third pass.
TEST_F(DsLayer, OnceStopsAtTheEndLoopingWraps) {
  open();
  ds::Buffer* once = buffer(std::vector<int16_t>(10, 1000), 0);
  ASSERT_EQ(once->play(0), ds::kOk);
  std::vector<int16_t> out = mix(15);
  EXPECT_EQ(out[9 * 2], 1000);
  EXPECT_EQ(out[10 * 2], 0) << "silence after the end";
  // Starts as 1 so that the 0 expected below must have been written by the call.
  uint32_t status = 1;
  ASSERT_EQ(once->getStatus(&status), ds::kOk);
  EXPECT_EQ(status, 0u);
  // The same buffer is played again after it stopped by itself.
  ASSERT_EQ(once->play(ds::kPlayLooping), ds::kOk);
  out = mix(25);
  EXPECT_EQ(out[24 * 2], 1000) << "a looping buffer goes round";
  ASSERT_EQ(once->getStatus(&status), ds::kOk);
  EXPECT_EQ(status, ds::kStatusPlaying | ds::kStatusLooping);
}

// A 3D buffer around a listener at the origin facing +z with +y up (right is +x).
class DsLayer3d : public DsLayer {
 protected:
  // The base SetUp comes first, since it switches to manual mixing before open creates the device.
  // The source loops so that tests can mix without running out of data.
  void SetUp() override {
    DsLayer::SetUp();
    open(true);
    b = buffer(std::vector<int16_t>(256, 10000), ds::kBufferCtrl3d | ds::kBufferCtrlFrequency);
    ASSERT_EQ(b->query3dBuffer(&b3d), ds::kOk);
    ASSERT_EQ(b->play(ds::kPlayLooping), ds::kOk);
  }
  // The 3D interface is released before the base class releases the buffer it was obtained from.
  void TearDown() override {
    if (b3d) b3d->release();
    DsLayer::TearDown();
  }
  ds::Buffer* b = nullptr;
  ds::Buffer3d* b3d = nullptr;
};

TEST_F(DsLayer3d, GainIsMinOverDistanceHeldBetweenMinAndMaxPannedByDirection) {
  ASSERT_EQ(b3d->setMinDistance(2.0f, ds::kApplyImmediate), ds::kOk);
  ASSERT_EQ(b3d->setMaxDistance(8.0f, ds::kApplyImmediate), ds::kOk);
  struct Case {
    float x, y, z;
    double left, right;
  };
  // With a minimum of 2 and a maximum of 8 the gain is 2 / distance, the distance being held
  // within those limits. At 4 that is 0.5, or 5000. At 100 the distance counts as 8, so the gain
  // is 0.25: 2500 in the near ear and half of it, 1250, in the far one.
  const Case cases[] = {
      {0, 0, 1, 10000, 10000},        // nearer than the minimum: whole
      {0, 0, 4, 5000, 5000},          // straight ahead at twice the minimum
      {0, 0, -4, 5000, 5000},         // straight behind
      {4, 0, 0, 2500, 5000},          // to the right: the left ear loses half
      {-4, 0, 0, 5000, 2500},
      {100, 0, 0, 1250, 2500},        // beyond the maximum: held at 8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y << "," << c.z);
    ASSERT_EQ(b3d->setPosition(c.x, c.y, c.z, ds::kApplyImmediate), ds::kOk);
    const std::vector<int16_t> out = mix(4);
    EXPECT_NEAR(out[2], c.left, 1.5);
    EXPECT_NEAR(out[3], c.right, 1.5);
  }
  // The listener turned to face +x: a source at +x is straight ahead.
  ASSERT_EQ(listener->setOrientation(1, 0, 0, 0, 1, 0, ds::kApplyImmediate), ds::kOk);
  ASSERT_EQ(b3d->setPosition(4, 0, 0, ds::kApplyImmediate), ds::kOk);
  std::vector<int16_t> out = mix(4);
  EXPECT_NEAR(out[2], 5000, 1.5);
  EXPECT_NEAR(out[3], 5000, 1.5);
  // Processing off: plain volume.
  ASSERT_EQ(b3d->setMode(ds::kMode3dDisable, ds::kApplyImmediate), ds::kOk);
  out = mix(4);
  EXPECT_EQ(out[2], 10000);
}

// Source and listener both get a pending move, and the single commit on the listener applies both.
// From z = 10 to z = -10 is 20, so the gain falls from 1 to 1/20 and 10000 becomes 500.
TEST_F(DsLayer3d, DeferredValuesWaitForTheCommit) {
  ASSERT_EQ(b3d->setMinDistance(1.0f, ds::kApplyImmediate), ds::kOk);
  ASSERT_EQ(b3d->setPosition(0, 0, 1, ds::kApplyImmediate), ds::kOk);
  ASSERT_EQ(b3d->setPosition(0, 0, 10, ds::kApplyDeferred), ds::kOk);
  ASSERT_EQ(listener->setPosition(0, 0, -10, ds::kApplyDeferred), ds::kOk);
  EXPECT_EQ(mix(2)[0], 10000) << "nothing moved yet";
  ASSERT_EQ(listener->commitDeferredSettings(), ds::kOk);
  EXPECT_NEAR(mix(2)[0], 500, 1.5) << "20 apart with a minimum of 1";
}

// Pitch is measured by how far the play position gets: mixing 100 output frames uses up 100 *
// ratio source frames. The largest ratio gives 111, below the 256 frames of the buffer, so the
// position never wraps.
TEST_F(DsLayer3d, DopplerFollowsTheSpeedsAlongTheLine) {
  ASSERT_EQ(b3d->setPosition(0, 0, 100, ds::kApplyImmediate), ds::kOk);
  ASSERT_EQ(b3d->setMaxDistance(1000, ds::kApplyImmediate), ds::kOk);
  struct Case {
    float distanceFactor, sourceVz, listenerVz;
    double ratio;
  };
  const double c = 343.3;
  // The source is ahead at z = 100, so a negative z speed brings it nearer. The speed of 34.33 is
  // a tenth of c, giving ratios of 1/0.9, 1/1.1 and 1.1. In the last row 68.66 units of half a
  // metre are again 34.33 metres per second, so the ratio equals the first.
  const Case cases[] = {
      {1.0f, -34.33f, 0, c / (c - 34.33)},          // source approaching
      {1.0f, 34.33f, 0, c / (c + 34.33)},           // source receding
      {1.0f, 0, 34.33f, (c + 34.33) / c},           // listener approaching
      {0.5f, -68.66f, 0, c / (c - 34.33)},          // speeds in units of half a metre
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.sourceVz << " " << k.listenerVz << " factor " << k.distanceFactor);
    ASSERT_EQ(listener->setDistanceFactor(k.distanceFactor, ds::kApplyImmediate), ds::kOk);
    // Both speeds are set in each case, zeros included, so that none remains from the row before.
    ASSERT_EQ(b3d->setVelocity(0, 0, k.sourceVz, ds::kApplyImmediate), ds::kOk);
    ASSERT_EQ(listener->setVelocity(0, 0, k.listenerVz, ds::kApplyImmediate), ds::kOk);
    // Back to the start, so the position read below counts only the frames used in this case.
    ASSERT_EQ(b->setCurrentPosition(0), ds::kOk);
    mix(100);
    uint32_t play = 0;
    ASSERT_EQ(b->getCurrentPosition(&play, nullptr), ds::kOk);
    // The position is in bytes and a mono 16-bit frame has 2, hence the halving.
    EXPECT_NEAR(play / 2.0, std::floor(100 * k.ratio), 1.0);
  }
}

TEST_F(DsLayer, InjectedFailuresAndTheRecording) {
  open(true);
  ds::Buffer* b = buffer(std::vector<int16_t>(8, 0), ds::kBufferCtrl3d);
  // The third argument is the number of calls to fail. Left out, as for getStatus below, the
  // failure lasts until clearFailures.
  ds::failCall("play", ds::kErrBadFormat, 1);
  EXPECT_EQ(b->play(0), ds::kErrBadFormat);
  EXPECT_EQ(b->play(0), ds::kOk) << "failed once only";
  ds::failCall("getStatus", ds::kErrBufferLost);
  uint32_t status = 0;
  EXPECT_EQ(b->getStatus(&status), ds::kErrBufferLost);
  EXPECT_EQ(b->getStatus(&status), ds::kErrBufferLost) << "until cleared";
  ds::clearFailures();
  EXPECT_EQ(b->getStatus(&status), ds::kOk);
  ds::Buffer3d* b3d = nullptr;
  ASSERT_EQ(b->query3dBuffer(&b3d), ds::kOk);
  ds::PropertySet* set = nullptr;
  ASSERT_EQ(b3d->queryPropertySet(&set), ds::kOk);
  const uint32_t words[4] = {0, 0x3f000000, 0x3fbeb852, 0x3f000000};
  EXPECT_EQ(set->set(ds::PropertySetId::kEaxReverb, 0, words, sizeof words), ds::kOk);
  // A size of 3 bytes does not even hold one 32-bit word and is refused.
  EXPECT_EQ(set->set(ds::PropertySetId::kEaxReverb, 0, words, 3), ds::kErrInvalidParam);
  set->release();
  b3d->release();
  const std::string calls = recorded();
  // A recorded line has the object, the call, its arguments, any returned value after an arrow,
  // and the result in hexadecimal. Injected failures are recorded like real results. The search is
  // for substrings, so the last entry can leave out the name of the device object.
  for (const char* line : {"buffer1.play 0 = 0x88780064", "buffer1.play 0 = 0x00000000",
                           "buffer1.getStatus -> 0 = 0x88780096",
                           "propertySet.set eax-reverb 0 {0x00000000 0x3f000000 0x3fbeb852 0x3f000000} = 0x00000000",
                           ".setCooperativeLevel none 2 = 0x00000000"}) {
    SCOPED_TRACE(line);
    EXPECT_NE(calls.find(line), std::string::npos) << calls;
  }
}

TEST_F(DsLayer, WithoutAPlaybackDeviceThePrimaryBufferIsRefused) {
  // A simulated driver is listed whatever SDL has; mixing it needs a device.
  setenv("DUNECREST_DSOUND_SIMULATE", "hw", 1);
  const char* driver = std::getenv("SDL_AUDIODRIVER");
  // Copied into a string because the setenv below may invalidate the pointer that getenv returned.
  const std::string saved = driver ? driver : "dummy";
  // The service is stopped first so that its next start has to use the changed driver name.
  plat::stopAudioService();
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  // SetUp turned manual mixing on, which needs no playback device; without it the primary buffer
  // has to get a real one.
  ds::setManualMixing(false);
  // Creating the device still succeeds. The lack of an output shows only when the primary buffer
  // is requested.
  ASSERT_EQ(ds::createDevice(nullptr, &device), ds::kOk);
  ds::BufferDesc desc;
  desc.flags = ds::kBufferPrimary;
  EXPECT_EQ(device->createBuffer(desc, &primary), ds::kErrAllocated);
  EXPECT_EQ(primary, nullptr);
  // Stopped again before the driver name is restored, so that later tests start the service with
  // the restored name.
  plat::stopAudioService();
  setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
}

}  // namespace
