/*
 * Sets up what a benchmark program needs around its timed work: counted allocations, terrain,
 * sample games in temporary folders, a started game and a renderer driver that counts. The two
 * game starters name the SDL drivers in the environment and then hand over to startToolGame; the
 * multiplayer one first builds its game through writeSampleGame and temporaryInstallFolder and
 * makes it the current folder. The counting driver works by overwriting the globals gDriverTable
 * and gDriverActive, and its list entries add to gDrawCount. Terrain and the headless start are
 * remembered in function statics, so repeated calls do no further work.
 */
#include "bench_support.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <system_error>
#include <vector>

#include "app/game_hooks.h"
#include "app/tool_startup.h"
#include "foundation/config/message_table.h"
#include "foundation/config/settings.h"
#include "foundation/files/file_layer.h"
#include "foundation/files/pod_manager.h"
#include "foundation/io/streams.h"
#include "foundation/system/clock.h"
#include "foundation/system/entry_point.h"
#include "multiplayer/multiplayer_ui.h"
#include "platform/platform.h"
#include "world/course.h"
#include "race/race.h"
#include "render/mini3d.h"
#include "render/model.h"
#include "render/screen.h"
#include "render/texture_cache.h"
#include "render/texture_list.h"
#include "sound/wav_header.h"
#include "ui/desktop.h"
#include "sim/simulation.h"
#include "world/env_light.h"
#include "world/ground.h"
#include "scene/mirror.h"
#include "scene/running_gear.h"
#include "world/situation.h"
#include "race/situation_file.h"
#include "world/weather.h"
#include "scene/world_effects.h"

namespace {
// Zero before any constructor runs, so allocations made by static initialisers ahead of main are
// in the count too.
uint64_t gAllocations = 0;

// Every benchmark program runs the game's libraries as the game does: they
// reach each other through their hooks, registered before main.
const bool gGameLibraryHooks = (registerGameLibraryHooks(), true);
}

// The count is never reset and frees do not lower it, so the cost of a piece of work is the
// difference between two calls.
uint64_t allocationCount() { return gAllocations; }

// A request for 0 bytes takes 1 from malloc, which may answer null for 0; that would look like a
// failure here and throw.
void* operator new(size_t size) {
  ++gAllocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Forwards to the single-object form, which does the counting, so an array adds one and not two.
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  ++gAllocations;
  return std::malloc(size ? size : 1);
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
// These forms free with std::free because the operators above take their memory from malloc; the
// two sides must change together.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

void prepareRollingTerrain() {
  static bool done = false;
  if (done) return;
  done = true;
  gGround->init();
  gTextureList.count = 4;
  // Stored by texture index, and the texture of a tile below is such an index: tiles with texture
  // 1 get code 302.
  const int codes[4] = {100, 302, 700, 1200};
  for (int i = 0; i < 4; ++i) gTextureList.surfaceTypes[i] = codes[i];
  for (int z = 0; z < kGroundTiles; ++z)
    for (int x = 0; x < kGroundTiles; ++x) {
      SGroundTile& t = gGround->tileAt(x, z);
      // The product of sine and cosine lies between -1 and 1, so heights stay within 12000 to
      // 28000 and fit uint16_t.
      t.heights[0] = uint16_t(20000 + 8000 * std::sin(x * 0.07) * std::cos(z * 0.05));
      // Tiles side by side differ in both directions: a step in z adds 1, a step in x adds 7,
      // which is 3 modulo 4. Tile (2, 3) gets 17 % 4 = 1.
      t.texture = uint16_t((x * 7 + z) % 4);
    }
  gGround->refineHeights(3);
}

std::string temporaryInstallFolder(const char* prefix) {
  // Built before the exit handler is registered, so the handler runs before this vector is
  // destroyed. The handler is registered once, with the first folder.
  static std::vector<std::string> folders;
  std::string pattern = std::string("/tmp/") + prefix + "XXXXXX";
  // mkdtemp replaces the six X in the string itself, so pattern holds the real name afterwards.
  if (!mkdtemp(pattern.data())) return "";
  if (folders.empty())
    std::atexit([] {
      // Errors are dropped so that a folder that cannot be removed does not keep the others from
      // being removed.
      std::error_code ignored;
      for (const std::string& folder : folders) std::filesystem::remove_all(folder, ignored);
    });
  folders.push_back(pattern);
  return pattern;
}

std::string shellQuoted(const std::string& text) { return "'" + text + "'"; }

// The makers run in the order given, each with the path of the game folder, which is not created
// here. The first command with a non-zero status ends the work; what was written until then goes
// with the temporary folder at exit.
std::string writeSampleGame(const char* prefix, const char* toolsFolder, std::initializer_list<const char*> makers,
                            const char* driverFile) {
  const std::string folder = temporaryInstallFolder(prefix);
  if (folder.empty()) return "";
  const std::string game = folder + "/game";
  for (const char* maker : makers) {
    const std::string command =
        shellQuoted(std::string(toolsFolder) + "/" + maker) + " " + shellQuoted(game) + " > /dev/null";
    if (std::system(command.c_str()) != 0) return std::fprintf(stderr, "%s failed\n", maker), "";
  }
  if (driverFile) {
    const std::string copy = "cp " + shellQuoted(driverFile) + " " + shellQuoted(game);
    if (std::system(copy.c_str()) != 0) return std::fprintf(stderr, "cannot copy %s\n", driverFile), "";
  }
  return game;
}

bool startHeadlessGame() {
  // -1 is not tried yet, 0 failed, 1 started. A failure is remembered too, so later calls return
  // false without another attempt.
  static int started = -1;
  if (started >= 0) return started == 1;
  // The final 0 keeps a value the environment already has, so a run can choose another SDL driver.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  std::string error;
  started = startToolGame(SToolStartup{}, error) ? 1 : 0;
  if (!started) std::fprintf(stderr, "%s\n", error.c_str());
  return started == 1;
}

bool rewriteSituation(const char* source, const char* target, const std::function<bool()>& change,
                      std::vector<uint8_t>* written) {
  std::ifstream in(source, std::ios::binary);
  const std::vector<uint8_t> text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (text.empty()) return std::fprintf(stderr, "cannot read %s\n", source), false;
  CInStreamMemory stream;
  stream.open(text.data(), int32_t(text.size()));
  char error[256] = "";
  if (!tryReadSituation(&gSituation, &stream, error, sizeof error)) {
    // Emptied on this path as well, so gSituation is left the same after a failed read as after a
    // success.
    gSituation.reset(0);
    return std::fprintf(stderr, "%s\n", error), false;
  }
  const bool changed = change();
  COutStreamMemory out;
  // The text is built in memory first: when change returns false or the writer fails, target has
  // not been opened and keeps its old contents.
  const bool ok = changed && writeSituation(&gSituation, &out);
  gSituation.reset(0);
  if (!ok) return std::fprintf(stderr, "cannot write %s\n", target), false;
  std::vector<uint8_t> bytes(out.data(), out.data() + out.size());
  std::ofstream file(target, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  // A file that could not be opened is caught here too, since the stream stays in its failed state
  // through write and flush.
  if (!file.flush()) return std::fprintf(stderr, "cannot write %s\n", target), false;
  if (written) *written = std::move(bytes);
  return true;
}

SDrawCount gDrawCount;

namespace {

int32_t countList(int32_t vertices, int32_t triangles) {
  ++gDrawCount.lists;
  gDrawCount.vertices += vertices;
  gDrawCount.triangles += triangles;
  return 1;
}
// The table's list entries differ in vertex type, so each needs a function of its own signature;
// only the two counts are used.
int32_t countPlainList(const SVertex*, int32_t v, const uint16_t*, int32_t t, uint32_t) { return countList(v, t); }
int32_t countLitList(const SLitVertex*, int32_t v, const uint16_t*, int32_t t, uint32_t) { return countList(v, t); }
int32_t countScreenList(const SD3DTLVertex*, int32_t v, const uint16_t*, int32_t t, uint32_t) {
  return countList(v, t);
}
int32_t countProjectedList(STLVertex*, int32_t v, const uint16_t*, int32_t t, uint32_t) {
  return countList(v, t);
}
// Any entry, whatever it takes: done, or refused.
template <typename... Arguments>
int32_t acceptCall(Arguments...) {
  return 1;
}
// As with acceptCall, the argument types are deduced from the table entry it is assigned to, so
// one template serves many signatures.
template <typename... Arguments>
int32_t refuseCall(Arguments...) {
  return 0;
}

// A bit that is not set stores nullptr, even over a bound driver's own function. With lists = 9
// the plain and projected lists are counted and the lit and screen entries are null.
void setCountingLists(unsigned lists) {
  gDriverTable.APIDLLpolyList = lists & kCountPlainLists ? countPlainList : nullptr;
  gDriverTable.APIDLLpolyListD3DL = lists & kCountLitLists ? countLitList : nullptr;
  gDriverTable.APIDLLpolyListD3DTL = lists & kCountScreenLists ? countScreenList : nullptr;
  gDriverTable.APIDLLpolyListTL = lists & kCountProjectedLists ? countProjectedList : nullptr;
  gDrawCount = SDrawCount{};
}

}  // namespace

void installCountingDriver(unsigned lists) {
  gDriverTable = SDriverTable{};
  setCountingLists(lists);
  // Every entry a driver must have is done at once, so that a whole race can
  // run on it; only its frame cannot be lent out, so nothing is drawn in 2D.
#define DC_ACCEPT_REQUIRED(slot, name, required, params) \
  if (required) gDriverTable.name = acceptCall;
  // Runs before the frame entry is set, so that refuseCall stands even if the entry list marks
  // that one as required.
  DC_APIDLL_ENTRIES(DC_ACCEPT_REQUIRED)
#undef DC_ACCEPT_REQUIRED
  gDriverTable.APIDLLlockFrame = refuseCall;
  gDriverTable.APIDLLsetTransform = acceptCall;
  gDriverActive = 1;
}

void removeCountingDriver() {
  gDriverTable = SDriverTable{};
  gDriverActive = 0;
}

// The members copy the table and the flag before the body changes either. Nested objects must end
// in reverse order for the first driver to come back.
CCountingDriver::CCountingDriver(unsigned lists, bool listsOnly) : mSaved(gDriverTable), mSavedActive(gDriverActive) {
  if (listsOnly) setCountingLists(lists);
  else installCountingDriver(lists);
}

// gDrawCount is left alone, so the counts can still be read once the object is gone.
CCountingDriver::~CCountingDriver() {
  gDriverTable = mSaved;
  gDriverActive = mSavedActive;
}

bool startMultiplayerSampleGame(const char* prefix, const char* toolsFolder) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  const std::string game = writeSampleGame(prefix, toolsFolder, {"make_sample_install", "make_sample_menus"}, nullptr);
  if (game.empty()) return false;
  const std::string command = shellQuoted(std::string(toolsFolder) + "/make_font") +
                              " -size 12 -opacity 'DejaVu Sans' " + shellQuoted(game + "/art") +
                              " ui_small.raw >/dev/null";
  // The game folder must be current before startToolGame runs, and it stays current afterwards.
  if (std::system(command.c_str()) != 0 || chdir(game.c_str()) != 0) return false;
  SToolStartup startup;
  std::string error;
  if (!startToolGame(startup, error)) return std::fprintf(stderr, "%s\n", error.c_str()), false;
  return true;
}

void nextBenchFrameClock() {
  // Shared by all callers in the program, so time carries on from one benchmark to the next and
  // never goes back.
  static uint64_t clock = 0;
  clock += kTicksPerSecond / 60;
  advanceTicksTo(clock);
}

void runEmptyBaseUIFrames(benchmark::State& state) {
  // Static because the benchmark library may call this function several times; each call adds the
  // same object and removes it again.
  static CBaseUI empty;
  gDesktop.remove(gMultiUI);
  gDesktop.add(&empty);
  empty.setBounds(0, 0, 640, 480);
  // Bound outside the loop, so saving and swapping the driver table is not timed.
  const CCountingDriver counting(kCountEveryList);
  for (auto _ : state) {
    nextBenchFrameClock();
    empty.runFrame();
  }
  gDesktop.remove(&empty);
  gDesktop.add(gMultiUI);
}

bool writeSineWav(const std::string& path, int channels, int rate, double seconds, double hertz, int amplitude) {
  // A fraction of a frame is dropped. At 44100 a second, 0.5 seconds gives 22050 frames, and two
  // channels of 2 bytes make 88200 bytes of data.
  const int frames = int(rate * seconds);
  std::vector<uint8_t> bytes = wavHeader(16, channels, rate, uint32_t(frames * channels * 2));
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) {
      const int16_t v = int16_t(amplitude * std::sin(2 * M_PI * hertz * (c + 1) * i / rate));
      // Low byte first, as WAV files store samples, whatever the machine's own byte order.
      bytes.push_back(uint8_t(uint16_t(v) & 0xFF));
      bytes.push_back(uint8_t(uint16_t(v) >> 8));
    }
  FILE* f = plat::openFile(path.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose stands first so that the file is closed after a short write too; it can itself fail
  // when buffered data cannot be stored.
  return std::fclose(f) == 0 && written;
}
