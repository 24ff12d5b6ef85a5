// A frame of the sample race drawn by the race frame, once through the
// game's software renderer and once through the OpenGL driver (Mesa under
// the offscreen video driver): the race runs on the sample install that the
// makers write, through its start countdown on a scripted clock, and then
// one frame is drawn and read back. Each picture must show the sky above
// the horizon, the ground below it, the player's truck ahead of the chase
// camera, the player's rear-view mirror at the top and the minimap in the
// top right corner, and the two pictures
// must agree within a tolerance.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "foundation/config/settings.h"
#include "foundation/system/clock.h"
#include "foundation/system/entry_point.h"
#include "gfx2d/draw2d.h"
#include "platform/platform.h"
#include "race/game_frame.h"
#include "race/race_loop.h"
#include "race/sample_race.h"
#include "race/track_list.h"
#include "render/driver_binding.h"
#include "render/mini3d.h"
#include "render/screen.h"
#include "support/gl_driver.h"
#include "support/picture.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "scene/mirror.h"
#include "scene/view.h"
#include "world/world_test_support.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
// The picture is taken half a second into the start countdown: the trucks
// still stand on the grid and the chase camera has settled behind the player.
constexpr int kPictureRead = 31;

class RaceFramePicture : public SampleInstallSuite {
 protected:
  RaceFramePicture() : inDir(sInstall->path()) {
    // No profile kept from an earlier suite: the race object's start makes
    // the default one, whose paint the pictures look for.
    gRace.profileCount = 0;
    gRace.localPlayerCount = 0;
    gRace.localPlayerProfile = -1;
  }
  ~RaceFramePicture() override {
    setRaceTickSource(nullptr);
    gQuitRequested = 0;
    gFrameTime = 0;
  }

  // The screen as the game sets it for a race: 640 x 480 x 32, switched to
  // the renderer driver when one is named.
  static void startRenderer(const char* driver) { startRaceScreen(driver, kWidth, kHeight); }

  static void stopRenderer(const char* driver) {
    stopRaceWorld();
    if (driver) {
      CMini3D::disableAcceleration();
      APIkill();
      useDirect3D = 0;
    }
    kill2d();
  }

  // Runs the sample race until the picture's frame and draws that frame
  // (paused, so nothing moves while it is drawn); the race then ends.
  static SPicture raceFrame(const char* driver) {
    SPicture picture;
    startRenderer(driver);
    if (::testing::Test::HasFatalFailure()) return picture;
    // Both views as the game starts them: the chase camera swings on from
    // where the last race left it, so each picture starts afresh.
    initViewState(gMainView);
    initViewState(gSecondView);
    gScript = SClockScript{};
    gScript.act = [&](int read) {
      // Read 1 ends the load: the player watches from Chase Near.
      if (read == 1) setViewMode(gMainView, kViewChaseNear);
      if (read != kPictureRead) return;
      gFrameTime = 0;
      drawGameFrame(0.0f);
      picture = driver ? presentAndReadDriverPicture(kWidth, kHeight) : readSoftwarePicture(kWidth, kHeight);
      gQuitRequested = 1;
    };
    runScriptedSampleRace();
    gQuitRequested = 0;
    stopRenderer(driver);
    return picture;
  }

  ScopedCurrentFolder inDir;
  CleanSituation clean;
};

bool blueish(const Rgb& c) { return c.b > c.r + 30 && c.b > c.g; }
// The player's truck: the default profile's black paint is the sample
// truck's nearest colour "Graphite" (85, 81, 80), a grey in sun or shade, and
// its tyres are black; the sand of the track is brown, the sky blue.
bool truckColour(const Rgb& c) {
  const int high = std::max({c.r, c.g, c.b}), low = std::min({c.r, c.g, c.b});
  return high - low <= 12 && high < 130;
}

// Share (percent) of the pixels of a rectangle that pass a test.
template <typename Test>
int shareIn(const SPicture& p, int left, int top, int right, int bottom, Test test) {
  int hits = 0, all = 0;
  for (int y = top; y <= bottom; ++y)
    for (int x = left; x <= right; ++x, ++all) hits += test(p.at(x, y));
  return hits * 100 / all;
}

// The chase camera looks level along the track from 7 ft above the truck
// and 25 ft behind it: the horizon lies near the middle row, the truck
// stands in the lower half round the middle column.
void expectRaceFrame(const SPicture& p, const char* renderer) {
  SCOPED_TRACE(renderer);
  for (int x : {40, 200, 320}) {
    EXPECT_TRUE(blueish(p.at(x, 20))) << "sky at " << x;
    EXPECT_TRUE(blueish(p.at(x, 150))) << "sky at " << x;
  }
  for (int x : {20, 620}) {
    EXPECT_FALSE(blueish(p.at(x, 460))) << "ground at " << x;
    EXPECT_FALSE(truckColour(p.at(x, 460))) << "ground at " << x;
  }
  EXPECT_GE(shareIn(p, 250, 340, 350, 420, truckColour), 70) << "the player's truck";
  EXPECT_EQ(shareIn(p, 250, 340, 350, 420, blueish), 0);
}

// The player's rear-view mirror: an inset 222 x 57 at the top middle,
// x 209..431 and y 40..97, framed one pixel wide, over the sky.
constexpr int kMirrorLeft = 209, kMirrorRight = 431, kMirrorTop = 40, kMirrorBottom = 97;

bool sameColour(const Rgb& a, const Rgb& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

void expectMirrorInset(const SPicture& p, const char* renderer) {
  SCOPED_TRACE(renderer);
  const int middle = (kMirrorTop + kMirrorBottom) / 2;
  // Sky beside it; its frame in one colour on all four sides.
  EXPECT_TRUE(blueish(p.at(kMirrorLeft - 2, middle)));
  EXPECT_TRUE(blueish(p.at(kMirrorRight + 2, middle)));
  const Rgb frame = p.at(kMirrorLeft, middle);
  EXPECT_FALSE(blueish(frame));
  for (const auto& [x, y] : {std::pair{kMirrorRight, middle}, std::pair{320, kMirrorTop},
                             std::pair{320, kMirrorBottom}, std::pair{kMirrorLeft + 1, kMirrorTop}})
    EXPECT_TRUE(sameColour(p.at(x, y), frame)) << "frame at " << x << "," << y;
  EXPECT_TRUE(sameColour(frame, Rgb{0, 0, 0})) << "the frame is black";
  EXPECT_FALSE(sameColour(p.at(320, middle), frame)) << "the scene fills the inset";
}

// The minimap in the top right corner (the map keeps north up here).
bool minimapGrass(const Rgb& c) { return c.g > c.r + 25 && c.g > c.b + 25; }

// The player's truck stands on the circuit's southern straight, grass round
// it and the lake to the north: the disc shows the map picture's grass, the
// circuit's pale line through the middle and the lake's blue above it, the
// compass ring round it with north marked red at the top (the map keeps
// north up here), and no map outside it.
void expectMinimap(const SPicture& p, const char* renderer) {
  SCOPED_TRACE(renderer);
  int grass = 0, all = 0;
  for (int y = 28; y <= 108; y += 4)
    for (int x = 532; x <= 612; x += 4) {
      const float dx = float(x) - 572.0f, dy = float(y) - 68.0f;
      if (dx * dx + dy * dy > 50.0f * 50.0f) continue;
      ++all;
      grass += minimapGrass(p.at(x, y)) ? 1 : 0;
    }
  EXPECT_GE(grass * 100 / all, 40) << "grass in the disc";
  // The compass ring is white at the disc's edge, red at north above the
  // centre; beyond it the scene (the bright sky), no map. (A pixel inside
  // its outer edge: a driver blends the ring's soft outer texels.)
  const Rgb ring = p.at(572 - 61, 68);
  EXPECT_GE(std::min({ring.r, ring.g, ring.b}), 200) << int(ring.r) << "," << int(ring.g) << "," << int(ring.b);
  const Rgb north = p.at(572, 68 - 62);
  EXPECT_TRUE(north.r > 150 && north.g < 100 && north.b < 100) << int(north.r) << "," << int(north.g) << "," << int(north.b);
  for (const auto& [x, y] : {std::pair{572 - 80, 30}, std::pair{572, 68 + 75}, std::pair{572 - 75, 68}})
    EXPECT_FALSE(minimapGrass(p.at(x, y))) << x << "," << y;
  // The own marker pulses green at the centre.
  bool marker = false;
  for (int y = 64; y <= 72; ++y)
    for (int x = 568; x <= 576; ++x) {
      const Rgb c = p.at(x, y);
      marker = marker || (c.g >= 200 && c.r < 150 && c.b < 150);
    }
  EXPECT_TRUE(marker) << "the own marker";
}

TEST_F(RaceFramePicture, SoftwareAndOpenGLShowTheSameRace) {
  const int rotate = gMapRotateFlag;
  gMapRotateFlag = 0;
  rearViewFlag = 1;
  bigVisFlag = 1;
  gMirror->enable(0);
  const SPicture software = raceFrame(nullptr);
  const SPicture gl = raceFrame("fwrgl.dll");
  gMirror->disable(0);
  rearViewFlag = 0;
  gMapRotateFlag = rotate;
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_EQ(software.pixels.size(), size_t(kWidth) * kHeight);
  ASSERT_EQ(gl.pixels.size(), size_t(kWidth) * kHeight);
  if (const char* folder = std::getenv("DC_PICTURE_FOLDER")) {
    savePicture(software, (std::string(folder) + "/race_software.tga").c_str());
    savePicture(gl, (std::string(folder) + "/race_opengl.tga").c_str());
  }
  expectRaceFrame(software, "software");
  expectRaceFrame(gl, "fwrgl");
  expectMirrorInset(software, "software");
  expectMirrorInset(gl, "fwrgl");
  expectMinimap(software, "software");
  expectMinimap(gl, "fwrgl");
  // The two rasterise, filter and shade differently (most of all the
  // terrain's texture near the camera), so the pictures agree on the whole
  // and block by block, not pixel by pixel.
  const SPictureDifference d = comparePictures(software, gl, 40, 32);
  for (int c = 0; c < 3; ++c) EXPECT_LT(d.meanDifference[c], 14.0) << "channel " << c;
  EXPECT_GE(d.shareClose, 0.88);
  EXPECT_GE(d.shareBlocksClose, 0.95);
  RecordProperty("meanRedDifference", int(d.meanDifference[0]));
  RecordProperty("percentClose", int(d.shareClose * 100));
  RecordProperty("percentBlocksClose", int(d.shareBlocksClose * 100));
}

}  // namespace
