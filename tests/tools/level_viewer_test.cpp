// The level viewer as a program: the sample install and level written by
// their makers, then frames drawn from fixed cameras through the software
// renderer and through the OpenGL driver. Each picture must show sky, terrain,
// water and trees where the camera puts them, and the two renderers must
// agree within a tolerance; a scripted run of the truck leaves its dust,
// tread marks and wake in the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "gfx2d/image_file.h"
#include "support/run_tool.h"
#include "support/temp_dir.h"
#include "support/math_expect.h"

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

struct Rgb {
  int r, g, b;
};

struct Picture {
  CImageFile image;
  Rgb at(int x, int y) const {
    const uint32_t p = image.getPixel(x, y);
    return Rgb{int(p >> 16 & 0xFF), int(p >> 8 & 0xFF), int(p & 0xFF)};
  }
};

bool blueish(const Rgb& c) { return c.b > c.r + 30 && c.b > c.g; }
bool grassy(const Rgb& c) { return c.g > c.r && c.g >= c.b && c.g >= 70; }
bool treeGreen(const Rgb& c) { return c.g > c.r + 10 && c.g > c.b + 10 && c.g < 70; }

// Where a world point lands for a camera at eye with pitch (down) and
// heading (degrees), zoom 1 on 640 x 480.
struct Pixel {
  int x, y;
};
Pixel project(const float eye[3], float pitchDegrees, float headingDegrees, float x, float y, float z) {
  const float p = pitchDegrees * kPi / 180.0f, h = headingDegrees * kPi / 180.0f;
  const float dx = x - eye[0], dy = y - eye[1], dz = z - eye[2];
  // Heading about y, then pitch about x (positive looks down).
  const float right = dx * std::cos(h) - dz * std::sin(h);
  const float ahead = dx * std::sin(h) + dz * std::cos(h);
  const float up = dy * std::cos(p) + ahead * std::sin(p);
  const float depth = ahead * std::cos(p) - dy * std::sin(p);
  return Pixel{int(319.5f + right * 319.5f / depth), int(239.5f - up * (640.0f / 480.0f) * 239.5f / depth)};
}

class LevelViewer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sInstall = new TempDir;
    const std::string game = sInstall->file("game");
    SRun run = runTool("make_sample_install", quoted(game));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    run = runTool("make_sample_level", quoted(game));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    run = runTool("make_sample_truck", quoted(game));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The driver lies beside the game in the install.
    const std::string copy = "cp " + quoted(std::string(DC_DRIVER_FOLDER) + "/fwrgl.so") + " " + quoted(game);
    ASSERT_EQ(std::system(copy.c_str()), 0);
  }
  static void TearDownTestSuite() {
    delete sInstall;
    sInstall = nullptr;
  }

  // Draws one frame with the viewer's options into a picture of the test's own.
  // The viewer's messages go to output when asked for.
  static void view(const std::string& options, const std::string& name, Picture& picture,
                   std::string* output = nullptr) {
    const std::string file = sInstall->file(name);
    const SRun run = runTool("level_viewer", options + " " + quoted(sInstall->file("game")) + " " + quoted(file));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    if (output) *output = run.output;
    picture.image.setPath(file.c_str());
    char error[256] = "";
    ASSERT_EQ(picture.image.load(error, sizeof error), 1) << error;
    ASSERT_EQ(picture.image.width, kWidth);
    ASSERT_EQ(picture.image.height, kHeight);
  }

  static TempDir* sInstall;
};
TempDir* LevelViewer::sInstall = nullptr;

// The camera south of the infield grove, 60 ft up, looking north over it to the lake.
const float kGroveEye[3] = {4300.0f, 60.0f, 3550.0f};
constexpr float kGrovePitch = 12.0f;
const char* const kGroveCamera = "--camera 4300,60,3550,12,0";
// North of the lake, 40 ft up, looking south across it.
const float kLakeEye[3] = {4096.0f, 40.0f, 4500.0f};
constexpr float kLakePitch = 10.0f;
const char* const kLakeCamera = "--camera 4096,40,4500,10,180";

void expectWorld(const Picture& grove, const Picture& lake, const char* renderer) {
  SCOPED_TRACE(renderer);
  // Sky above the horizon, grass in front of the camera.
  for (int x : {40, 320, 600}) {
    EXPECT_TRUE(blueish(grove.at(x, 20))) << "sky at " << x;
    EXPECT_TRUE(grassy(grove.at(x, 440))) << "grass at " << x;
  }
  // The lake's water 350 ft ahead of the second camera, where without water
  // its muddy bed would show.
  const Pixel water = project(kLakeEye, kLakePitch, 180.0f, 4096.0f, 17.0f, 4150.0f);
  const Pixel horizon = project(kLakeEye, kLakePitch, 180.0f, 4096.0f, 40.0f, -100000.0f);
  ASSERT_GT(water.y, horizon.y + 10);
  for (int dx : {-60, 0, 60}) EXPECT_TRUE(blueish(lake.at(water.x + dx, water.y))) << "water at " << dx;
  // The grove: the trunks and crowns around the middle of its stand fill
  // much of the window around its projection; the grass in front has none.
  const Pixel grove0 = project(kGroveEye, kGrovePitch, 0.0f, 4310.0f, 40.0f, 3790.0f);
  int trees = 0, pixels = 0, trampled = 0;
  for (int y = grove0.y - 30; y <= grove0.y + 30; ++y)
    for (int x = grove0.x - 130; x <= grove0.x + 130; ++x, ++pixels) trees += treeGreen(grove.at(x, y));
  for (int y = 380; y < 470; ++y)
    for (int x = 100; x < 540; ++x) trampled += treeGreen(grove.at(x, y));
  EXPECT_GT(trees, pixels / 8) << "tree pixels around " << grove0.x << "," << grove0.y;
  // Scrub may leave a few dark blades there, never a tree.
  EXPECT_LT(trampled, 100);
}

// Per 40 x 40 block: what the block mostly shows, and its mean colour.
struct Block {
  int kind;  // 0 other, 1 blue, 2 green
  Rgb mean;
};
Block block(const Picture& p, int bx, int by) {
  int r = 0, g = 0, b = 0, n = 0;
  for (int y = by; y < by + 40; y += 2)
    for (int x = bx; x < bx + 40; x += 2, ++n) {
      const Rgb c = p.at(x, y);
      r += c.r, g += c.g, b += c.b;
    }
  const Rgb mean{r / n, g / n, b / n};
  return Block{blueish(mean) ? 1 : (mean.g > mean.r && mean.g >= mean.b) ? 2 : 0, mean};
}

// The two renderers shade, light and fog alike: block by block the mean
// colours stay close (the two rasterise and filter differently, most of all
// at tree edges), and over the whole picture neither is brighter.
void expectAgreement(const Picture& software, const Picture& gl) {
  int same = 0, blocks = 0;
  Rgb sumA{0, 0, 0}, sumB{0, 0, 0};
  for (int by = 0; by < kHeight; by += 40)
    for (int bx = 0; bx < kWidth; bx += 40, ++blocks) {
      const Block a = block(software, bx, by), b = block(gl, bx, by);
      same += a.kind == b.kind;
      EXPECT_NEAR(a.mean.r, b.mean.r, 32) << "block " << bx << "," << by;
      EXPECT_NEAR(a.mean.g, b.mean.g, 32) << "block " << bx << "," << by;
      EXPECT_NEAR(a.mean.b, b.mean.b, 32) << "block " << bx << "," << by;
      sumA.r += a.mean.r, sumA.g += a.mean.g, sumA.b += a.mean.b;
      sumB.r += b.mean.r, sumB.g += b.mean.g, sumB.b += b.mean.b;
    }
  EXPECT_GE(same * 100, blocks * 90) << same << " of " << blocks << " blocks show the same";
  EXPECT_NEAR(sumA.r / blocks, sumB.r / blocks, 5);
  EXPECT_NEAR(sumA.g / blocks, sumB.g / blocks, 5);
  EXPECT_NEAR(sumA.b / blocks, sumB.b / blocks, 5);
}

// The mean colour of a rectangle of a picture.
Rgb meanColour(const Picture& p, int x0, int y0, int x1, int y1) {
  int r = 0, g = 0, b = 0, n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x, ++n) {
      const Rgb c = p.at(x, y);
      r += c.r, g += c.g, b += c.b;
    }
  return Rgb{r / n, g / n, b / n};
}

void expectSameColour(const Rgb& a, const Rgb& b, int tolerance) {
  EXPECT_NEAR(a.r, b.r, tolerance);
  EXPECT_NEAR(a.g, b.g, tolerance);
  EXPECT_NEAR(a.b, b.b, tolerance);
}

// What both renderers must draw alike beyond the general agreement: the
// lake's configured water in its own diffuse colour (not its bump frame's
// grey), and the distant scrub as the green tufts of its atlas (not as dark
// specks): between the lake's near shore and the camera no grass pixel is
// that dark.
void expectWaterAndScrubAlike(const Picture& software, const Picture& gl) {
  const Pixel water = project(kLakeEye, kLakePitch, 180.0f, 4096.0f, 17.0f, 4150.0f);
  SCOPED_TRACE("the lake");
  expectSameColour(meanColour(software, water.x - 150, water.y - 2, water.x + 150, water.y + 3),
                   meanColour(gl, water.x - 150, water.y - 2, water.x + 150, water.y + 3), 10);
  for (const Picture* p : {&software, &gl}) {
    SCOPED_TRACE(p == &software ? "software scrub" : "fwrgl scrub");
    int dark = 0;
    for (int y = water.y + 28; y < water.y + 126; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const Rgb c = p->at(x, y);
        dark += c.g < 66 && c.g > c.r && c.g > c.b && c.r + c.g + c.b < 130;
      }
    EXPECT_LE(dark, 20);
  }
}

TEST_F(LevelViewer, BothRenderersShowSkyTerrainWaterAndTreesAndAgree) {
  Picture softGrove, softLake, glGrove, glLake;
  ASSERT_NO_FATAL_FAILURE(view(kGroveCamera, "soft_grove.tga", softGrove));
  ASSERT_NO_FATAL_FAILURE(view(kLakeCamera, "soft_lake.tga", softLake));
  ASSERT_NO_FATAL_FAILURE(view(std::string("--renderer fwrgl ") + kGroveCamera, "gl_grove.tga", glGrove));
  ASSERT_NO_FATAL_FAILURE(view(std::string("--renderer fwrgl ") + kLakeCamera, "gl_lake.tga", glLake));
  expectWorld(softGrove, softLake, "software");
  expectWorld(glGrove, glLake, "fwrgl");
  expectAgreement(softGrove, glGrove);
  expectAgreement(softLake, glLake);
  expectWaterAndScrubAlike(softLake, glLake);
}

// The scrub's tufts through both renderers, from the two cameras over the
// sample level's grass: the OpenGL driver filters the atlas and drops what
// its filtering leaves less than nearly opaque (the scrub's alpha reference,
// 245), the software renderer does neither, and yet the driver keeps most of
// the tufts' pixels that the software renderer draws. The tufts' pixels are
// those that change when the atlas is made wholly clear.
TEST_F(LevelViewer, TheScrubsTuftsKeepMostOfTheirPixelsThroughTheFilteringRenderer) {
  const std::string atlasFile = "game/art/SCRUB.TIF";
  const std::string atlas = sInstall->read(atlasFile);
  ASSERT_FALSE(atlas.empty());
  struct Camera {
    const char* name;
    const char* options;
  } cameras[] = {{"grove", kGroveCamera}, {"lake", kLakeCamera}};
  int tufts[2][2] = {};  // [camera][software, fwrgl]
  Picture pictures[2][2][2];  // [camera][renderer][with scrub, clear atlas]
  for (int clear = 0; clear < 2; ++clear) {
    if (clear) {
      CImageFile image;
      image.setPath(sInstall->file(atlasFile).c_str());
      char error[256] = "";
      ASSERT_EQ(image.load(error, sizeof error), 1) << error;
      for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) image.setPixel(x, y, image.getPixel(x, y) & 0x00FFFFFFu);
      ASSERT_EQ(image.save(error, sizeof error), 1) << error;
    }
    for (int c = 0; c < 2; ++c)
      for (int r = 0; r < 2; ++r) {
        const std::string name = std::string("tufts_") + cameras[c].name + (r ? "_gl" : "_soft") + (clear ? "_clear" : "") + ".tga";
        view(std::string(r ? "--renderer fwrgl " : "") + cameras[c].options, name, pictures[c][r][clear]);
      }
  }
  sInstall->write(atlasFile, atlas);
  ASSERT_FALSE(HasFatalFailure());
  for (int c = 0; c < 2; ++c) {
    SCOPED_TRACE(cameras[c].name);
    for (int r = 0; r < 2; ++r)
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
          const Rgb a = pictures[c][r][0].at(x, y), b = pictures[c][r][1].at(x, y);
          tufts[c][r] += a.r != b.r || a.g != b.g || a.b != b.b;
        }
    EXPECT_GT(tufts[c][0], 1000) << "tuft pixels through software";
    EXPECT_GE(tufts[c][1] * 2, tufts[c][0]) << tufts[c][1] << " tuft pixels through fwrgl, " << tufts[c][0]
                                            << " through software";
  }
}

// A level with no art of its own (no vegetation file, water file or water
// textures under its name) falls back on the install's defaults: nothing is
// missing, and the lake shows the classic water in the level's colour where
// its muddy bed would show.
TEST_F(LevelViewer, ALevelWithoutItsOwnArtDrawsTheInstallsDefaults) {
  const std::string world = sInstall->file("game") + "/world/";
  const std::string copy = "cp " + quoted(world + "sample.sit") + " " + quoted(world + "bare.sit");
  ASSERT_EQ(std::system(copy.c_str()), 0);
  Picture grove, lake;
  std::string groveOutput, lakeOutput;
  ASSERT_NO_FATAL_FAILURE(view(std::string("--level bare.sit ") + kGroveCamera, "bare_grove.tga", grove, &groveOutput));
  ASSERT_NO_FATAL_FAILURE(
      view("--level bare.sit --camera 4096,60,4260,20,180", "bare_lake.tga", lake, &lakeOutput));
  for (const std::string* output : {&groveOutput, &lakeOutput}) {
    EXPECT_EQ(output->find("TEXTURE FAIL"), std::string::npos) << *output;
    EXPECT_EQ(output->find("Tree model"), std::string::npos) << *output;
  }
  // The classic water in the level's blue-green, seen from over the lake's
  // north end (from the shore its generated trees, which stand where they
  // fall, may hide it): along the row across the lake most of it shows.
  const float overLakeEye[3] = {4096.0f, 60.0f, 4260.0f};
  const Pixel water = project(overLakeEye, 20.0f, 180.0f, 4096.0f, 17.0f, 4150.0f);
  int wet = 0, samples = 0;
  for (int dx = -180; dx <= 180; dx += 4, ++samples) {
    const Rgb c = lake.at(water.x + dx, water.y);
    wet += c.b > c.r + 20 && c.g > c.r && c.b >= c.g;
  }
  EXPECT_GE(wet * 3, samples) << wet << " of " << samples << " along the lake";
  // The sample level itself misses nothing either, the trucks' lamps included.
  Picture sample;
  std::string sampleOutput;
  ASSERT_NO_FATAL_FAILURE(view("--mode 6", "sample_chase.tga", sample, &sampleOutput));
  EXPECT_EQ(sampleOutput.find("TEXTURE FAIL"), std::string::npos) << sampleOutput;
}

// The classic water lays its frame once over every 32 ft tile (the frame's
// left edge on the tile's west side), through the software renderer and
// through the OpenGL driver alike. Its frames are swapped here for one that
// is dark in its western half and white in its eastern half; the lake is
// seen from its north shore, 30 ft up, looking south.
TEST_F(LevelViewer, TheClassicWaterRepeatsItsFrameOnEveryTileThroughBothRenderers) {
  const std::string art = sInstall->file("game") + "/art/";
  // The install's own frames come back afterwards.
  struct SFrames {
    std::string folder;
    std::vector<std::pair<std::string, std::string>> kept;
    ~SFrames() {
      for (const auto& [name, bytes] : kept) {
        std::FILE* f = std::fopen((folder + name).c_str(), "wb");
        if (f) {
          std::fwrite(bytes.data(), 1, bytes.size(), f);
          std::fclose(f);
        }
      }
    }
  } frames{art, {}};
  for (int i = 0; i < 32; ++i) {
    char name[32];
    for (const char* extension : {".RAW", ".act"}) {
      std::snprintf(name, sizeof name, "WATERX%02d%s", i, extension);
      std::FILE* f = std::fopen((art + name).c_str(), "rb");
      ASSERT_NE(f, nullptr) << name;
      std::string bytes;
      char buffer[4096];
      for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
      std::fclose(f);
      frames.kept.emplace_back(name, bytes);
    }
    std::snprintf(name, sizeof name, "WATERX%02d.RAW", i);
    CImageFile image;
    image.setPath((art + name).c_str());
    ASSERT_EQ(image.create(64, 64, 8, 0), 1);
    for (int c = 0; c < 3; ++c) {
      image.palette[0][c] = 30;
      image.palette[1][c] = 255;
    }
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) image.pixels[size_t(y) * size_t(image.pitch) + size_t(x)] = x < 32 ? 0 : 1;
    char error[256] = "";
    ASSERT_EQ(image.save(error, sizeof error), 1) << error;
  }
  const std::string world = sInstall->file("game") + "/world/";
  const std::string copy = "cp " + quoted(world + "sample.sit") + " " + quoted(world + "bare.sit");
  ASSERT_EQ(std::system(copy.c_str()), 0);
  const char* const camera = "--level bare.sit --camera 4096,30,4330,15,180";
  const float eye[3] = {4096.0f, 30.0f, 4330.0f};
  Picture software, gl;
  ASSERT_NO_FATAL_FAILURE(view(camera, "classic_soft.tga", software));
  ASSERT_NO_FATAL_FAILURE(view(std::string("--renderer fwrgl ") + camera, "classic_gl.tga", gl));
  // Along three rows of the lake, a quarter and three quarters across each
  // of four tiles: the dark half, then the white half of the frame.
  for (const Picture* p : {&software, &gl}) {
    SCOPED_TRACE(p == &software ? "software" : "fwrgl");
    for (float z : {4160.0f, 4200.0f, 4240.0f})
      for (int tile = -2; tile < 2; ++tile) {
        const float west = 4096.0f + 32.0f * float(tile);
        const Pixel dark = project(eye, 15.0f, 180.0f, west + 8.0f, 17.0f, z);
        const Pixel white = project(eye, 15.0f, 180.0f, west + 24.0f, 17.0f, z);
        const Rgb a = p->at(dark.x, dark.y), b = p->at(white.x, white.y);
        EXPECT_GT(b.r + b.g + b.b, a.r + a.g + a.b + 60)
            << "tile from x " << west << " at z " << z << ": " << a.r << "," << a.g << "," << a.b << " then " << b.r
            << "," << b.g << "," << b.b;
      }
  }
  // And the two pictures of the lake agree. The viewer draws with culling
  // off: the software renderer lays each tile's water in both windings and
  // so blends it twice, where a driver blends its wrapped patch once; the
  // driver's lake lets a little more of its bed through, never less.
  const Pixel nearRow = project(eye, 15.0f, 180.0f, 4096.0f, 17.0f, 4240.0f);
  const Pixel farRow = project(eye, 15.0f, 180.0f, 4096.0f, 17.0f, 4000.0f);
  ASSERT_LT(farRow.y + 8, nearRow.y);
  for (int x0 = 0; x0 < kWidth; x0 += 80) {
    SCOPED_TRACE(x0);
    const Rgb a = meanColour(software, x0, farRow.y, x0 + 80, nearRow.y);
    const Rgb b = meanColour(gl, x0, farRow.y, x0 + 80, nearRow.y);
    for (const auto& [channel, twice, once] : {std::tuple{"red", a.r, b.r}, {"green", a.g, b.g}, {"blue", a.b, b.b}}) {
      EXPECT_GE(once, twice - 6) << channel;
      EXPECT_LE(once, twice + 20) << channel;
    }
  }
}

TEST_F(LevelViewer, FollowsTheSampleTruckInAChaseMode) {
  Picture picture;
  ASSERT_NO_FATAL_FAILURE(view("--mode 6", "chase.tga", picture));
  // The sky at the top and the ground at the bottom.
  EXPECT_TRUE(blueish(picture.at(320, 10)));
  EXPECT_FALSE(blueish(picture.at(320, 470)));
}

// The sample truck on the first straight of the sample level, heading +x,
// seen from Chase Near: the pivot 7 ft above the truck, the camera 6500/256
// ft behind it and moved 5 ft forward again, level, looking along the
// truck's heading.
const float kTruckPlace[3] = {3900.0f, 22.0f, 3696.0f};  // 2 ft above the flat 20-ft ground
const char* const kTruckChase = "--mode 5 --at 3900,3696,90";
const float kTruckEye[3] = {kTruckPlace[0] - 6500.0f / 256.0f + 5.0f, kTruckPlace[1] + 7.0f, kTruckPlace[2]};

// Where a point of the truck's own frame (x right, y up, z forward) lands.
Pixel truckPoint(float x, float y, float z) {
  return project(kTruckEye, 0.0f, 90.0f, kTruckPlace[0] + z, kTruckPlace[1] + y, kTruckPlace[2] - x);
}

// The red paint, in sun or shade.
bool paint(const Rgb& c) { return c.r >= 40 && c.r >= 2 * c.g && c.r >= 2 * c.b; }
bool tyre(const Rgb& c) { return c.r < 70 && c.g < 70 && c.b < 70; }
// The driver figure's blue overalls, in sun or shade.
bool overalls(const Rgb& c) { return c.b >= 45 && c.b > 2 * c.r && c.b > c.g + 25; }
int brightness(const Rgb& c) { return c.r + c.g + c.b; }

// Share (percent) of the pixels between two truck points that pass a test.
template <typename Test>
int shareIn(const Picture& p, Pixel a, Pixel b, Test test) {
  int hits = 0, all = 0;
  for (int y = std::min(a.y, b.y); y <= std::max(a.y, b.y); ++y)
    for (int x = std::min(a.x, b.x); x <= std::max(a.x, b.x); ++x, ++all) hits += test(p.at(x, y));
  return all ? hits * 100 / all : 0;
}

int meanBrightness(const Picture& p, Pixel a, Pixel b) {
  int sum = 0, all = 0;
  for (int y = std::min(a.y, b.y); y <= std::max(a.y, b.y); ++y)
    for (int x = std::min(a.x, b.x); x <= std::max(a.x, b.x); ++x, ++all) sum += brightness(p.at(x, y));
  return all ? sum / all : 0;
}

void expectTruck(const Picture& p, const char* renderer) {
  SCOPED_TRACE(renderer);
  // The body's back (6 ft wide from y 1 to 3.2, at z -8) in its paint.
  EXPECT_GE(shareIn(p, truckPoint(-1.3f, 1.3f, -8.0f), truckPoint(1.3f, 2.2f, -8.0f), paint), 95);
  // The rear wheels (centres 3.3 ft out, 1.05 ft wide, radius 1.47 ft)
  // stand out beyond the body's back edge in black.
  EXPECT_GE(shareIn(p, truckPoint(3.6f, 1.0f, -6.0f), truckPoint(3.75f, 1.8f, -6.0f), tyre), 80);
  EXPECT_GE(shareIn(p, truckPoint(-3.75f, 1.0f, -6.0f), truckPoint(-3.6f, 1.8f, -6.0f), tyre), 80);
  // The driver (seated at x -1.2, z 0.6) through the cab's back window,
  // between its sill at 3.9 ft and its roof at 5.1 ft; below the eye the
  // window shows no sky behind him.
  EXPECT_GE(shareIn(p, truckPoint(-1.6f, 4.0f, 0.6f), truckPoint(-0.8f, 4.6f, 0.6f), overalls), 40);
  // Its shadow darkens the ground under it against the same ground beside it.
  const int under = meanBrightness(p, truckPoint(-1.0f, -2.0f, -6.5f), truckPoint(1.0f, -2.0f, -5.5f));
  const int beside = meanBrightness(p, truckPoint(-9.0f, -2.0f, -6.5f), truckPoint(-7.0f, -2.0f, -5.5f));
  EXPECT_LT(under * 100, beside * 80) << "under " << under << " beside " << beside;
  // The sky above, no truck colour at the picture's sides.
  EXPECT_TRUE(blueish(p.at(320, 20)));
  EXPECT_EQ(shareIn(p, Pixel{0, 300}, Pixel{120, 470}, paint), 0);
}

TEST_F(LevelViewer, SampleTruckFromTheChaseCameraInBothRenderers) {
  Picture software, gl;
  ASSERT_NO_FATAL_FAILURE(view(kTruckChase, "soft_truck.tga", software));
  ASSERT_NO_FATAL_FAILURE(view(std::string("--renderer fwrgl ") + kTruckChase, "gl_truck.tga", gl));
  expectTruck(software, "software");
  expectTruck(gl, "fwrgl");
  expectAgreement(software, gl);
  // The lit tail lights: the glow over a brake lens adds red to it in both.
  const Pixel lens = truckPoint(2.5f, 2.65f, -8.15f);
  for (const Picture* p : {&software, &gl}) {
    const Rgb c = p->at(lens.x, lens.y);
    EXPECT_GT(c.r, c.b + 40) << "lens " << c.r << "," << c.g << "," << c.b;
  }
}

TEST_F(LevelViewer, TheCamerasBeyondTheViewKeysCycleAreSetAsAsked) {
  // From the sample truck's grid place; the hood view (mode 0) puts the red
  // hood across the bottom and the sky across the top. Each mode must show
  // its own camera, not that.
  // (Mode 16 is mode 18's camera turned round behind the truck.)
  Picture blimp, eye, bigFront;
  ASSERT_NO_FATAL_FAILURE(view("--mode 15", "blimp.tga", blimp));
  ASSERT_NO_FATAL_FAILURE(view("--mode 17", "eye.tga", eye));
  ASSERT_NO_FATAL_FAILURE(view("--mode 18", "big_front.tga", bigFront));
  const Pixel hoodLow{300, 440}, hoodHigh{340, 470};
  // Blimp Cam: 500 ft above, 500 ft out along +x and -z, looking down at
  // 45 degrees with heading -45: the lake lies below it, no hood in front.
  const float blimpEye[3] = {kTruckPlace[0] + 500.0f, kTruckPlace[1] + 500.0f, kTruckPlace[2] - 500.0f};
  const Pixel lake = project(blimpEye, 45.0f, -45.0f, 4096.0f, 18.0f, 4096.0f);
  EXPECT_TRUE(blueish(blimp.at(lake.x, lake.y))) << "the lake at " << lake.x << "," << lake.y;
  EXPECT_FALSE(blueish(blimp.at(320, 470)));
  EXPECT_EQ(shareIn(blimp, hoodLow, hoodHigh, paint), 0);
  // The big chase camera in front: the truck in the middle of the picture,
  // ground under it.
  EXPECT_GE(shareIn(bigFront, Pixel{310, 200}, Pixel{330, 215}, paint), 80);
  EXPECT_EQ(shareIn(bigFront, hoodLow, hoodHigh, paint), 0);
  EXPECT_TRUE(blueish(bigFront.at(320, 10)));
  // The driver's eye: in the cab, its roof across the top of the picture.
  EXPECT_FALSE(blueish(eye.at(320, 20)));
  EXPECT_FALSE(blueish(eye.at(100, 20)));
}

// The rear-view mirror: a black-framed inset 222 x 57 at the top middle
// that shows the scene behind the truck; the rest of the picture is the
// same as without it. Through the OpenGL driver the inset sits where it
// sits on the software screen: the screen is the driver's 640 x 480.
TEST_F(LevelViewer, DrawsTheMirrorInsetOverTheFrame) {
  Picture insets[2];
  for (const char* renderer : {"", "--renderer fwrgl "}) {
    SCOPED_TRACE(*renderer ? "fwrgl" : "software");
    Picture plain;
    Picture& mirrored = insets[*renderer ? 1 : 0];
    const std::string options = renderer + std::string(kGroveCamera) + " --at 4096,4400,0";
    ASSERT_NO_FATAL_FAILURE(view(options, "plain.tga", plain));
    ASSERT_NO_FATAL_FAILURE(view(options + " --mirror", "mirror.tga", mirrored));
    // The frame covers the pixels 209..431 x 40..97; the scene inside
    // (210..430 x 41..96) leaves it one pixel wide on every side.
    const int left = 209, right = 431, top = 40, bottom = 97;
    auto black = [&](int x, int y) {
      const Rgb c = mirrored.at(x, y);
      return c.r + c.g + c.b == 0;
    };
    for (int x : {left + 1, 320, right - 1}) {
      EXPECT_TRUE(black(x, top)) << "frame at " << x << "," << top;
      EXPECT_TRUE(black(x, bottom)) << "frame at " << x << "," << bottom;
      EXPECT_FALSE(black(x, top + 1)) << "scene at " << x << "," << top + 1;
      EXPECT_FALSE(black(x, bottom - 1)) << "scene at " << x << "," << bottom - 1;
    }
    for (int y : {top + 1, 68, bottom - 1}) {
      EXPECT_TRUE(black(left, y)) << "frame at " << left << "," << y;
      EXPECT_TRUE(black(right, y)) << "frame at " << right << "," << y;
      EXPECT_FALSE(black(left + 1, y)) << "scene at " << left + 1 << "," << y;
      EXPECT_FALSE(black(right - 1, y)) << "scene at " << right - 1 << "," << y;
    }
    EXPECT_FALSE(black(320, 68)) << "the scene fills the inset";
    int changedInside = 0, changedOutside = 0;
    for (int y = 0; y < kHeight; y += 2)
      for (int x = 0; x < kWidth; x += 2) {
        const bool differs = plain.image.getPixel(x, y) != mirrored.image.getPixel(x, y);
        if (x >= left && x <= right && y >= top && y <= bottom) changedInside += differs;
        else changedOutside += differs;
      }
    EXPECT_GT(changedInside, (right - left) * (bottom - top) / 8);
    EXPECT_EQ(changedOutside, 0);
  }
  // Both renderers show the same scene behind the truck: the lake beyond
  // the road, and no water on the road in front of it.
  for (int x = 210; x < 430; x += 44) {
    SCOPED_TRACE("inset block at " + std::to_string(x));
    expectSameColour(meanColour(insets[0], x, 70, x + 44, 97), meanColour(insets[1], x, 70, x + 44, 97), 8);
  }
}

// The flocks: stepped a while, their centres are told, and a camera 70 ft
// south of the first flock sees its dark birds.
TEST_F(LevelViewer, ShowsTheFlocksOfTheSampleLevel) {
  const std::string game = quoted(sInstall->file("game"));
  SRun run = runTool("level_viewer", "--birds 20 " + game + " " + quoted(sInstall->file("birds0.tga")));
  ASSERT_EQ(run.exitCode, 0) << run.output;
  float centre[3] = {};
  const size_t at = run.output.find("flock 0: centre ");
  ASSERT_NE(at, std::string::npos) << run.output;
  ASSERT_EQ(std::sscanf(run.output.c_str() + at, "flock 0: centre %f,%f,%f", &centre[0], &centre[1], &centre[2]), 3);
  const float eye[3] = {centre[0], centre[1], centre[2] - 70.0f};
  char camera[128];
  std::snprintf(camera, sizeof camera, "--birds 20 --camera %.1f,%.1f,%.1f,0,0", eye[0], eye[1], eye[2]);
  Picture picture;
  ASSERT_NO_FATAL_FAILURE(view(camera, "birds.tga", picture));
  const Pixel middle = project(eye, 0.0f, 0.0f, centre[0], centre[1], centre[2]);
  int dark = 0;
  for (int y = std::max(0, middle.y - 150); y < std::min(kHeight, middle.y + 150); ++y)
    for (int x = std::max(0, middle.x - 200); x < std::min(kWidth, middle.x + 200); ++x) {
      const Rgb c = picture.at(x, y);
      dark += c.r < 60 && c.g < 60 && c.b < 60;
    }
  EXPECT_GT(dark, 40);
}

// South-west of the lake's western shore, 35 ft up, looking north-east
// along the run of the truck from the grass over the sand into the water.
const float kRunEye[3] = {3925.0f, 35.0f, 3895.0f};
constexpr float kRunPitch = 35.0f, kRunHeading = 25.0f;
const char* const kRunCamera = "--camera 3925,35,3895,35,25";
constexpr float kRunZ = 3946.0f;  // the run's line, west to east: grass to x 3884, sand to 3930, then water

TEST_F(LevelViewer, AScriptedRunLeavesDustTreadMarksAndAWake) {
  // The same camera and the truck standing where the run ends, after as many
  // frames (the terrain's detail follows the truck, so it is the same in both):
  // the difference is what the run left. The same run without tread marks
  // differs from it by the marks alone.
  Picture run, still, unmarked;
  const std::string theRun = std::string("--run 3840,3946,3980,3946,1.7 ") + kRunCamera;
  ASSERT_NO_FATAL_FAILURE(view(theRun, "run.tga", run));
  ASSERT_NO_FATAL_FAILURE(view(std::string("--at 3980,3946,90 --frames 102 ") + kRunCamera, "still.tga", still));
  ASSERT_NO_FATAL_FAILURE(view("--no-tread-marks " + theRun, "unmarked.tga", unmarked));
  auto at = [](float x, float y, float z) { return project(kRunEye, kRunPitch, kRunHeading, x, y, z); };
  auto inside = [](int x, int y) { return x >= 0 && x < kWidth && y >= 0 && y < kHeight; };

  // The wake and the spray: water turned white around and behind the truck's last place.
  const Pixel wake = at(3965.0f, 17.0f, kRunZ);
  int white = 0;
  for (int y = wake.y - 30; y < wake.y + 30; ++y)
    for (int x = wake.x - 120; x < wake.x + 120; ++x) {
      if (!inside(x, y) || !blueish(still.at(x, y))) continue;
      const Rgb c = run.at(x, y);
      white += std::min({c.r, c.g, c.b}) > 170;
    }
  EXPECT_GT(white, 150) << "white water around " << wake.x << "," << wake.y;

  // The tread marks: each wheel lays one unbroken strip of quads along its
  // track, the tread texture blended over the ground. Along the track over
  // the sand every column has pixels the marks darkened; 25 feet to the
  // side, and anywhere off the track, the marks changed nothing. (Against
  // the picture without the run they would be judged under the run's dust
  // and debris, whose haze mostly outweighs the faint marks over the sand.)
  // Darker in every channel by more than the blend's rounding (a level or two).
  auto marked = [&](int x, int y) {
    const Rgb c = run.at(x, y), u = unmarked.at(x, y);
    return u.r - c.r >= 3 && u.g - c.g >= 3 && u.b - c.b >= 3;
  };
  auto changed = [&](int x, int y) {
    const Rgb c = run.at(x, y), u = unmarked.at(x, y);
    return c.r != u.r || c.g != u.g || c.b != u.b;
  };
  // The rows of column x that a strip along the line z, reaching side feet
  // either way of it, can cover at the heights the ground there spans.
  auto band = [&](int x, float z, float side) {
    std::pair<int, int> rows{kHeight, -1};
    for (float s : {-side, side})
      for (float height : {14.0f, 22.0f}) {
        const Pixel a = at(3800.0f, height, z + s), b = at(4000.0f, height, z + s);
        const int y = a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
        rows = {std::min(rows.first, y), std::max(rows.second, y)};
      }
    return std::pair<int, int>{std::max(rows.first, 0), std::min(rows.second, kHeight - 1)};
  };
  // Of the columns from world x0 to x1 along the line z: how many, and how
  // many have a pixel within the band of side feet that passes the test.
  auto columnsAlong = [&](float x0, float x1, float z, float side, auto test, int* columns) {
    const int first = std::max(0, at(x0, 20.0f, z).x), last = std::min(kWidth, at(x1, 20.0f, z).x);
    int hits = 0;
    *columns = 0;
    for (int x = first; x < last; ++x, ++*columns) {
      const std::pair<int, int> rows = band(x, z, side);
      bool found = false;
      for (int y = rows.first; y <= rows.second && !found; ++y) found = test(x, y);
      hits += found;
    }
    return hits;
  };
  // The wheels stand 3.3 ft either side of the run's line.
  int columns = 0;
  const int sand = columnsAlong(3905.0f, 3928.0f, kRunZ, 5.0f, marked, &columns);
  ASSERT_GT(columns, 100);
  // Scrub standing on the sand may hide a mark in a column or two.
  EXPECT_GE(sand * 100, columns * 98) << sand << " of " << columns << " columns along the track over the sand with marks";
  EXPECT_EQ(columnsAlong(3880.0f, 3980.0f, kRunZ - 25.0f, 5.0f, changed, &columns), 0)
      << "no marks where the truck did not go";
  int offTrack = 0;
  for (int x = 0; x < kWidth; ++x) {
    const std::pair<int, int> rows = band(x, kRunZ, 8.0f);
    for (int y = 0; y < kHeight; ++y) offTrack += (y < rows.first || y > rows.second) && changed(x, y);
  }
  EXPECT_EQ(offTrack, 0) << "pixels changed off the track";

  // The dust: warm haze risen over the shore where the truck left the sand.
  const Pixel dust = at(3920.0f, 24.0f, kRunZ);
  int hazy = 0;
  for (int y = dust.y - 40; y < dust.y + 40; ++y)
    for (int x = dust.x - 100; x < dust.x + 100; ++x) {
      if (!inside(x, y)) continue;
      const Rgb c = run.at(x, y), s = still.at(x, y);
      hazy += c.r > s.r + 15 && c.g > s.g + 15 && c.r > c.b + 10;
    }
  EXPECT_GT(hazy, 500) << "dust around " << dust.x << "," << dust.y;
}

TEST_F(LevelViewer, RefusesWhatItCannotDo) {
  struct Case {
    const char* options;
    int exitCode;
    const char* message;
  };
  const Case cases[] = {
      {"--mode 14", 2, "bad mode"},
      {"--mode 19", 2, "bad mode"},
      {"--renderer fwrdx9", 2, "bad renderer"},
      {"--camera 1,2,3", 2, "bad camera"},
      {"--at 1,x", 2, "bad place"},
      {"--weather 4", 2, "bad weather"},
      {"--birds -1", 2, "bad bird time"},
      {"--birds soon", 2, "bad bird time"},
      {"--run 1,2,3,4", 2, "bad run"},
      {"--run 1,2,3,4,0", 2, "bad run"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    const SRun run = runTool("level_viewer", std::string(c.options) + " " + quoted(sInstall->file("game")) + " " +
                                                 quoted(sInstall->file("refused.tga")));
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
  }
  const SRun missing = runTool("level_viewer", quoted(sInstall->file("nowhere")) + " x.tga");
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.output.find("cannot enter"), std::string::npos) << missing.output;
}

}  // namespace

// ---------------------------------------------------------------- the showroom

// The sample truck's red paint, lit or in the floor's dim mirror image.
bool truckRed(const Rgb& c) { return c.r > 2 * c.g && c.r > 2 * c.b && c.r >= 60; }
bool dimRed(const Rgb& c) { return c.r >= 8 && c.r > 2 * c.g + 2 && c.r > 2 * c.b + 2 && c.r < 100; }
bool nearBlack(const Rgb& c) { return c.r < 16 && c.g < 16 && c.b < 16; }

// Share (percent) of a rectangle's pixels that pass a test.
template <typename Test>
int showroomShare(const Picture& p, int x0, int y0, int x1, int y1, Test test) {
  int hits = 0, all = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x, ++all) hits += test(p.at(x, y)) ? 1 : 0;
  return hits * 100 / all;
}

// After one frame the camera stands 20 ft behind the truck (which faces
// north at the origin), 7.5 ft up and looking down at it: the truck fills
// the middle of the picture.
void expectGarage(const Picture& p, const char* renderer) {
  SCOPED_TRACE(renderer);
  EXPECT_GE(showroomShare(p, 260, 200, 380, 300, truckRed), 80) << "the truck";
  // The slate walls behind it, a dark grey under the menus' headings, lit
  // (not the black of the clear colour).
  for (int x : {40, 320, 600}) {
    const Rgb wall = meanColour(p, x - 10, 10, x + 10, 30);
    EXPECT_LE(std::max({wall.r, wall.g, wall.b}) - std::min({wall.r, wall.g, wall.b}), 16) << "wall at " << x;
    EXPECT_GE(wall.g, 15) << "wall at " << x;
    EXPECT_LE(wall.g, 90) << "wall at " << x;
  }
  // The dark marble floor round it, lit (not the black of the clear colour).
  for (const auto& [x, y] : {std::pair{20, 460}, std::pair{620, 460}, std::pair{60, 300}}) {
    const Rgb floor = meanColour(p, x - 10, y - 10, x + 10, y + 10);
    EXPECT_LE(std::max({floor.r, floor.g, floor.b}), 90) << "floor at " << x << "," << y;
    EXPECT_GE(std::min({floor.r, floor.g, floor.b}), 20) << "floor at " << x << "," << y;
  }
}

// Over the dark floor: the truck in the middle, its dimmed mirror image
// under it, and black all round (the clear colour, the fog and the floor).
void expectMirrorFloor(const Picture& p, const char* renderer) {
  SCOPED_TRACE(renderer);
  EXPECT_GE(showroomShare(p, 260, 200, 380, 300, truckRed), 80) << "the truck";
  EXPECT_GE(showroomShare(p, 240, 360, 400, 430, dimRed), 60) << "the mirror image";
  for (const auto& [x, y] : {std::pair{20, 20}, std::pair{620, 20}, std::pair{20, 460}, std::pair{620, 460}})
    EXPECT_TRUE(nearBlack(p.at(x, y))) << x << "," << y;
  EXPECT_EQ(showroomShare(p, 0, 0, 120, 480, [](const Rgb& c) { return !nearBlack(c); }), 0);
}

// The two renderers agree within the race frame's tolerances: pixel by
// pixel (channels within 40) over most of the picture, block by block (40 x
// 40 means within 32) nearly everywhere, and in the mean colour. The
// showroom's light is tinted (0.95, 1.0, 0.9), which the OpenGL driver does
// not take (it has no light colour entry): in the bright garage that leaves
// its blue up to a tenth higher, so blue alone is allowed a wider mean.
void expectShowroomAgreement(const Picture& a, const Picture& b, const char* scene) {
  SCOPED_TRACE(scene);
  long sums[3] = {}, close = 0, all = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x, ++all) {
      const Rgb p = a.at(x, y), q = b.at(x, y);
      const int d[3] = {std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)};
      for (int c = 0; c < 3; ++c) sums[c] += d[c];
      close += std::max({d[0], d[1], d[2]}) <= 40;
    }
  int blocksClose = 0, blocks = 0;
  for (int by = 0; by < kHeight; by += 40)
    for (int bx = 0; bx < kWidth; bx += 40, ++blocks) {
      const Rgb p = meanColour(a, bx, by, bx + 40, by + 40), q = meanColour(b, bx, by, bx + 40, by + 40);
      blocksClose += std::max({std::abs(p.r - q.r), std::abs(p.g - q.g), std::abs(p.b - q.b)}) <= 32;
    }
  for (int c = 0; c < 3; ++c) EXPECT_LT(double(sums[c]) / double(all), c == 2 ? 20.0 : 14.0) << "channel " << c;
  EXPECT_GE(close * 100, all * 88) << close << " of " << all << " pixels close";
  EXPECT_GE(blocksClose * 100, blocks * 95) << blocksClose << " of " << blocks << " blocks close";
}

// The spread (standard deviation) of the grey levels of a rectangle.
double greySpread(const Picture& p, int x0, int y0, int x1, int y1) {
  double sum = 0, squares = 0;
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x, ++n) {
      const Rgb c = p.at(x, y);
      const double grey = (c.r + c.g + c.b) / 3.0;
      sum += grey, squares += grey * grey;
    }
  const double mean = sum / n;
  return std::sqrt(std::max(0.0, squares / n - mean * mean));
}

// The garage's floor repeats its marble eight times across, frame after
// frame: the truck's shadow and lamps of one frame leave the texture
// addressing clamped (and the OpenGL driver clamps every texture), and the
// garage drawn in the next must still show its marble. Both renderers show
// the veined floor in front of and beside the truck, never one flat colour.
TEST_F(LevelViewer, TheGarageFloorShowsItsMarbleFrameAfterFrameThroughBothRenderers) {
  for (const char* renderer : {"software", "fwrgl"}) {
    for (const char* frames : {"", "--frames 3 "}) {
      SCOPED_TRACE(std::string(renderer) + " " + frames);
      Picture garage;
      ASSERT_NO_FATAL_FAILURE(
          view(std::string("--renderer ") + renderer + " " + frames + "--showroom 0", "garage_floor.tga", garage));
      EXPECT_GE(greySpread(garage, 0, 400, 640, 480), 3.0) << "in front of the truck";
      EXPECT_GE(greySpread(garage, 0, 250, 150, 400), 3.0) << "left of the truck";
    }
  }
}

TEST_F(LevelViewer, ShowroomScenesInBothRenderersAgree) {
  Picture softGarage, glGarage, softMirror, glMirror;
  ASSERT_NO_FATAL_FAILURE(view("--showroom 0", "soft_garage.tga", softGarage));
  ASSERT_NO_FATAL_FAILURE(view("--renderer fwrgl --showroom 0", "gl_garage.tga", glGarage));
  ASSERT_NO_FATAL_FAILURE(view("--showroom 1", "soft_showroom.tga", softMirror));
  ASSERT_NO_FATAL_FAILURE(view("--renderer fwrgl --showroom 1", "gl_showroom.tga", glMirror));
  expectGarage(softGarage, "software");
  expectGarage(glGarage, "fwrgl");
  expectMirrorFloor(softMirror, "software");
  expectMirrorFloor(glMirror, "fwrgl");
  expectShowroomAgreement(softGarage, glGarage, "garage");
  expectShowroomAgreement(softMirror, glMirror, "mirror floor");
}
