/*
 * Replaces the sound hardware with objects that tests can script and inspect, and prepares the
 * files and global state the tests rely on. The recording device appends a line of text to its
 * call list for most requests and answers from fields the test sets. The fake wave driver is a
 * table of plain functions that all work on the one driver object installed at the time, and its
 * buffers complete only when a test finishes or resets them. The base fixture closes the device
 * and frees the samples both before and after each test, so state left in the sound system's
 * globals does not reach the next one.
 */
#include "sound_fixtures.h"

#include <algorithm>
#include <cstring>

#include "foundation/system/text_format.h"
#include "sound/dsound_device.h"
#include "sound/mixer.h"
#include "sound/samples.h"
#include "sound/sfx.h"
#include "sound/sound_internal.h"
#include "sound/sound_lock.h"
#include "sound/sound_output.h"
#include "sound/wav_header.h"

// ---------------------------------------------------------------- the recording output device

int CRecordingSoundDevice::close() {
  calls.push_back("close");
  return 1;
}

int CRecordingSoundDevice::start() {
  calls.push_back("start");
  return 1;
}

int CRecordingSoundDevice::stop() {
  calls.push_back("stop");
  return 1;
}

// Every format is accepted, and the buffer size answered is the test's own mixFrames whatever size
// was asked for.
int CRecordingSoundDevice::setMode(int bits, int channels, int rate, int* frames) {
  calls.push_back(formatString("setMode %d %d %d", bits, channels, rate));
  *frames = mixFrames;
  return 1;
}

void CRecordingSoundDevice::setListenerPosition(double x, double y, double z) {
  calls.push_back(formatString("listener %g %g %g", x, y, z));
}

// The handle is the number of samples after the append, so the first is 1. Growing the outer list
// moves the inner buffers without copying them, so pointers handed out by lockSample stay valid.
int CRecordingSoundDevice::allocateSample(const SampleInfo* info) {
  calls.push_back(formatString("allocateSample %d", info->length));
  samples.emplace_back(size_t(info->bytesOf(info->length)));
  return int(samples.size());
}

void* CRecordingSoundDevice::lockSample(int handle, int first, int frames) {
  if (handle < 1 || handle > int(samples.size()) || frames < 0) return nullptr;
  // The offset takes two bytes a frame, as in 16-bit mono: frame 100 lies at byte 200.
  return samples[size_t(handle - 1)].data() + first * 2;
}

int CRecordingSoundDevice::allocateSfx(int sample) {
  calls.push_back(formatString("allocateSfx %d", sample));
  return nextHandle++;
}

// The mask is written as eight hex digits after the slot index, a layout the lock test parses.
int CRecordingSoundDevice::setSfxPos(SfxSlot* slot, uint32_t mask) {
  calls.push_back(formatString("setSfxPos %d %08X", slot->index(), mask));
  if (!sfxPosAnswer) return 0;
  // Accepting the settings clears every change flag but the pending start, which is left for the
  // sound system to clear once startSfx has been called. A refusal leaves all the flags as they
  // were.
  slot->changeFlags &= kChangeStartPending;
  return 1;
}

int CRecordingSoundDevice::startSfx(SfxSlot* slot) {
  calls.push_back(formatString("startSfx %d", slot->index()));
  return 1;
}

void CRecordingSoundDevice::killSfx(SfxSlot* slot) { calls.push_back(formatString("killSfx %d", slot->index())); }

// The match is on the beginning of each line, so arguments are ignored, but "start" also counts
// the "startSfx" lines.
int CRecordingSoundDevice::count(const std::string& prefix) const {
  return int(std::count_if(calls.begin(), calls.end(),
                           [&](const std::string& call) { return call.compare(0, prefix.size(), prefix) == 0; }));
}

// ---------------------------------------------------------------- the fake wave driver

namespace {

// The driver's functions take no context argument, so they reach the test's object through this
// pointer. It is set only while a CScopedFakeWaveDriver exists, and the functions use it without a
// check.
SFakeWaveDriver* gFakeWave = nullptr;

int fakeCount(bool capture) { return int((capture ? gFakeWave->capture : gFakeWave->playback).size()); }

// Index -1 is accepted and answers with the first device's name: with two devices, -1 and 0 give
// the same name, 1 gives the second and 2 fails. An empty list fails for every index.
bool fakeName(bool capture, int index, std::string& out) {
  const std::vector<std::string>& list = capture ? gFakeWave->capture : gFakeWave->playback;
  if (index < -1 || index >= int(list.size()) || list.empty()) return false;
  out = list[size_t(std::max(index, 0))];
  return true;
}

uint32_t fakeFormats(int) { return gFakeWave->capture.empty() ? 0 : gFakeWave->formats; }

plat::WaveHandle fakeOpen(bool capture, int device, int bits, int channels, int rate) {
  // The call is recorded before the refusal is decided, so a test can also see the rates that were
  // tried in vain.
  gFakeWave->calls.push_back(formatString("open %s %d %d/%d/%d", capture ? "in" : "out", device, bits, channels, rate));
  const std::vector<int>& refused = gFakeWave->refusedRates;
  if (capture && std::find(refused.begin(), refused.end(), rate) != refused.end()) return nullptr;
  // Each wave is allocated on its own, so the pointer handed out as its handle stays valid when
  // the list grows.
  gFakeWave->open.push_back(std::make_unique<SFakeWaveDriver::SWave>(SFakeWaveDriver::SWave{capture, bits, channels, rate, {}}));
  return gFakeWave->open.back().get();
}

bool fakePrepare(plat::WaveHandle, plat::WaveHeader* header) {
  header->flags.fetch_or(plat::kWavePrepared);
  return true;
}

bool fakeUnprepare(plat::WaveHandle, plat::WaveHeader* header) {
  // A buffer still in the queue cannot be unprepared; it has to be finished or reset first.
  if (header->flags.load() & plat::kWaveQueued) return false;
  header->flags.fetch_and(~uint32_t(plat::kWavePrepared));
  return true;
}

bool fakeQueue(plat::WaveHandle handle, plat::WaveHeader* header) {
  auto* wave = static_cast<SFakeWaveDriver::SWave*>(handle);
  gFakeWave->calls.push_back(formatString("queue %d %u", int(header->user), header->length));
  // The done flag from an earlier round is cleared before the buffer counts as queued, so a reused
  // header never shows both flags at once.
  header->flags.fetch_and(~uint32_t(plat::kWaveDone));
  header->flags.fetch_or(plat::kWaveQueued);
  wave->queue.push_back(header);
  return true;
}

bool fakeStart(plat::WaveHandle) {
  gFakeWave->calls.push_back("start");
  return true;
}

bool fakeReset(plat::WaveHandle handle) {
  auto* wave = static_cast<SFakeWaveDriver::SWave*>(handle);
  gFakeWave->calls.push_back("reset");
  // Buffers cut off by a reset are handed back as done with no data added, so their owner can
  // unprepare them. bytesRecorded keeps its value.
  for (plat::WaveHeader* header : wave->queue) {
    header->flags.fetch_and(~uint32_t(plat::kWaveQueued));
    header->flags.fetch_or(plat::kWaveDone);
  }
  wave->queue.clear();
  return true;
}

bool fakeClose(plat::WaveHandle handle) {
  gFakeWave->calls.push_back("close");
  auto& open = gFakeWave->open;
  // Erasing the entry destroys the wave, so the handle is dead afterwards. The queued headers
  // belong to the caller and are not touched.
  open.erase(std::remove_if(open.begin(), open.end(), [&](const auto& wave) { return wave.get() == handle; }),
             open.end());
  return true;
}

// The entries are matched to SWaveDriver's members by position, so their order has to follow that
// struct.
const SWaveDriver kFakeWaveDriver = {fakeCount,     fakeName,  fakeFormats, fakeOpen,  fakePrepare,
                                     fakeUnprepare, fakeQueue, fakeStart,   fakeReset, fakeClose};

}  // namespace

bool SFakeWaveDriver::finishOne(const std::vector<uint8_t>& fill) {
  SWave* wave = last();
  if (!wave || wave->queue.empty()) return false;
  plat::WaveHeader* header = wave->queue.front();
  wave->queue.erase(wave->queue.begin());
  if (wave->capture && !fill.empty()) {
    // The fill repeats over the buffer: the bytes 1, 2, 3 in a buffer of 5 give 1, 2, 3, 1, 2.
    // With an empty fill the buffer is marked done with its data and bytesRecorded unchanged.
    for (uint32_t i = 0; i < header->length; ++i) header->data[i] = fill[i % fill.size()];
    header->bytesRecorded = header->length;
  }
  header->flags.fetch_and(~uint32_t(plat::kWaveQueued));
  // The done flag is set last, so code that sees it also finds the data and the byte count in
  // place.
  header->flags.fetch_or(plat::kWaveDone);
  return true;
}

CScopedFakeWaveDriver::CScopedFakeWaveDriver() : driver(*new SFakeWaveDriver) {
  // The pointer has to be set before the table is installed, as the functions in the table depend
  // on it. DirectSound is then turned off and the device lists are forgotten, so that devices are
  // listed anew from the fake.
  gFakeWave = &driver;
  setWaveDriver(&kFakeWaveDriver);
  enableDirectSoundDrivers(false);
  forgetSoundDeviceLists();
}

CScopedFakeWaveDriver::~CScopedFakeWaveDriver() {
  // The devices are closed while the fake is still installed, since closing them may call back
  // into it. Only after the real driver is back is the object deleted, which this class owns
  // through its reference.
  closeSoundDevice();
  closeRecordingDevice();
  setWaveDriver(nullptr);
  enableDirectSoundDrivers(true);
  forgetSoundDeviceLists();
  gFakeWave = nullptr;
  delete &driver;
}

// ---------------------------------------------------------------- files

std::vector<uint8_t> pcm16(const std::vector<int16_t>& samples) {
  std::vector<uint8_t> bytes(samples.size() * 2);
  for (size_t i = 0; i < samples.size(); ++i) {
    // The low byte goes first, as WAV data requires: -2 is 0xFFFE and becomes FE, FF. The cast to
    // unsigned keeps the sign out of the shift.
    bytes[2 * i] = uint8_t(uint16_t(samples[i]) & 0xFF);
    bytes[2 * i + 1] = uint8_t(uint16_t(samples[i]) >> 8);
  }
  return bytes;
}

std::vector<uint8_t> wavFile(int bits, int channels, int rate, const std::vector<uint8_t>& data) {
  // The header is given the size of the data in bytes, not in frames.
  std::vector<uint8_t> bytes = wavHeader(bits, channels, rate, uint32_t(data.size()));
  bytes.insert(bytes.end(), data.begin(), data.end());
  return bytes;
}

// ---------------------------------------------------------------- the base fixture

void SoundTest::SetUp() {
  folder = std::make_unique<TempDir>();
  // Writing a file is what creates the "sound" folder, so it exists before a test adds anything to
  // it.
  folder->write("sound/.keep", "");
  working = std::make_unique<ScopedCurrentFolder>(folder->path());
  closeSoundDevice();
  freeAllSamples();
  setNumberOfSfxChannels(kMaxSfxChannels);
  resetSoundDefaults();
  setSoundMute(0);
  setSoundOutputMode(16, 2, 22050);
  setMaxSwSoundLatency(0.5f);
  setNumListeners(1);
  // This comes after setNumListeners so that no change marked up to that point is sent in the
  // test's first flush.
  gListenerChanges = 0;
  setSampleMemoryLimits(kDefaultHardwareSampleBytes, kDefaultSoftwareSampleBytes);
}

void SoundTest::TearDown() {
  closeSoundDevice();
  freeAllSamples();
  setNumListeners(1);
  resetSoundDefaults();
  // The working folder is left before it is deleted, since some systems refuse to remove a folder
  // that is in use.
  working.reset();
  folder.reset();
}

void SoundTest::writeSound(const std::string& name, const std::vector<uint8_t>& bytes) {
  // The string is built from the byte range and not from a C string, so zero bytes in the sound
  // data are kept.
  folder->write("sound/" + name, std::string(bytes.begin(), bytes.end()));
}

void SoundTest::writeSoundText(const std::string& name, const std::string& text) { folder->write("sound/" + name, text); }

// With two channels the samples are taken as interleaved left and right values.
void SoundTest::writeWav16(const std::string& name, const std::vector<int16_t>& samples, int rate, int channels) {
  writeSound(name, wavFile(16, channels, rate, pcm16(samples)));
}

CRecordingSoundDevice& SoundTest::useRecordingDevice(int hwLevel, int mixFrames) {
  device.hwLevel = hwLevel;
  device.mixFrames = mixFrames;
  // The device is put in place directly, without the search for one, so the mixing level has to be
  // set by hand as well before startSound uses it.
  gSoundDevice = &device;
  gHwMixingLevel = hwLevel;
  EXPECT_EQ(startSound(), 1);
  // The calls made while starting are dropped, so a test counts only its own. Polls, samples and
  // the next handle are not reset.
  device.calls.clear();
  return device;
}
