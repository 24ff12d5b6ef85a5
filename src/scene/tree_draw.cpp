// The terrain's trees as the scene has them: the vegetation file that
// carries their settings and meshes, random generation, set-up (sizes,
// shadows, mesh boxes, the four models, the collision shapes) and the tree
// draw: camera-facing billboards far off and models near the camera,
// cross-faded between 448 and 512 feet (the trees themselves are the
// world's: world/ground_trees.cpp).
#include <algorithm>
#include <cstdint>
#include <cmath>
#include <cstring>

#include "foundation/config/settings.h"
#include "foundation/files/file_layer.h"
#include "foundation/io/labelled_text.h"
#include "foundation/io/streams.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/random_number.h"
#include "foundation/system/text_format.h"
#include "world/race_state.h"
#include "render/mini3d.h"
#include "render/model_3d.h"
#include "render/texture_cache.h"
#include "world/sim_data.h"
#include "sim/sim_trees.h"
#include "ui/editor_tools.h"
#include "world/box.h"
#include "world/ground.h"
#include "scene/scrub.h"
#include "scene/ground_draw_internal.h"
#include "world/situation.h"
#include "sim/tree_collision.h"
#include "world/vegetation.h"
#include "scene/view.h"
#include "world/water.h"
#include "world/weather.h"
#include "foundation/math/vector.h"

namespace {

constexpr float kMeshSize = 512.0f;
constexpr size_t kTextureNameLimit = size_t(kTextureNameSize) - 1;  // what a texture reference holds
// A listed tree's coordinates stay within this: its shadow cells (8 feet
// each) are then still whole numbers of the integers' range.
constexpr float kFarthestTree = 8.0f * 2147483648.0f;
constexpr int kBillboardVertexLimit = 492;    // the opaque batch is drawn when it holds more
constexpr int kBillboardTriangleLimit = 496;
constexpr int kFadingLimit = 496;             // a fading quad that finds more waiting is dropped
constexpr int kMaxBillboards = 125;

STextureRef gFarTreeTexture = {kTextureRefKind, 0, "deftree4.raw"};
STextureRef gScrubTexture = {kTextureRefKind, 0, "defscrub.raw"};
float gHalfWidth[kTreeKinds];   // sizeX / 2
float gVisibleTop[kTreeKinds];  // sizeY + biasY

struct SMeshBox {
  CVector min, max;
  bool empty = true;
};
SMeshBox gMeshBoxes[kTreeMeshes][kTreeMeshes];

SDrawnTree gDrawnTrees[kMaxDrawnTrees];
int16_t gDrawnOrder[kMaxDrawnTrees];
int gDrawnCount = 0;

uint16_t gQuadIndices[kMaxBillboards * 6];
bool gQuadIndicesReady = false;


bool sameName(const char* a, const char* b) { return sameBoxName(a, b); }

void buildQuadIndices() {
  if (gQuadIndicesReady) return;
  for (int i = 0; i < kMaxBillboards; ++i) {
    const uint16_t b = uint16_t(i * 4);
    const uint16_t q[6] = {b, uint16_t(b + 2), uint16_t(b + 1), b, uint16_t(b + 3), uint16_t(b + 2)};
    std::memcpy(gQuadIndices + i * 6, q, sizeof q);
  }
  gQuadIndicesReady = true;
}

// ---------------------------------------------------------------- the vegetation file

// Everything a vegetation file carries, read whole before any of it is used.
struct SVegetation {
  STreeSettings settings;
  float biasY[kTreeKinds];
  char farTexture[kTextureNameSize];
  char scrubTexture[kTextureNameSize];
  int32_t version;
};
// The trees of a file being read (kept beside the grids until the file is whole).
STreeGrid gReadGrids[kTreeMeshes][kTreeMeshes];

class CVegetationReader {
 public:
  CVegetationReader(CInStream* stream, char* error, size_t errorSize)
      : mLines(stream), mText(&mLines), mError(error), mErrorSize(errorSize) {}

  // Every value line is read as its scan reads it: a value the line does not
  // give keeps what it held before (the current settings), text after the
  // last value is ignored. The version and the tree counts must be there, and
  // the file must not end early: the lines after them are read by them.
  bool read(SVegetation& v) {
    v.version = 0;
    if (mText.values("%d", &v.version) != 1) return fail("no version");
    STreeSettings& s = v.settings;
    // Any count is kept (within an int): the generation makes that many attempts.
    long long attempts = s.maxTrees;
    mText.values("%lld", &attempts);
    s.maxTrees = int32_t(std::clamp<long long>(attempts, INT32_MIN, INT32_MAX));
    if (!modelName(s.modelNames[0], true)) return false;
    for (int k = 1; k < kTreeKinds; ++k) {
      if (v.version >= 4) {
        if (!modelName(s.modelNames[k], false)) return false;
      } else {
        copyText(s.modelNames[k], sizeof s.modelNames[k], s.modelNames[0]);
      }
    }
    if (!textureName(v.farTexture, sizeof v.farTexture)) return false;
    mText.values("%f", &s.treeLine);
    if (!finite("treeLine", s.treeLine)) return false;
    mText.values("%f", &s.minDist2[0]);
    if (!finite("treeMinDist2 Dense", s.minDist2[0])) return false;
    s.minDist2[1] = s.minDist2[2] = 0.0f;
    if (v.version >= 2) {
      mText.values("%f", &s.minDist2[1]);
      mText.values("%f", &s.minDist2[2]);
      if (!finite("treeMinDist2 Medium", s.minDist2[1]) || !finite("treeMinDist2 Sparse", s.minDist2[2])) return false;
    }
    for (int k = 0; k < kTreeKinds; ++k) {
      if (k == 0 || v.version >= 4) {
        if (k == 0)
          mText.values("%f,%f,%f", &s.sizeX[k], &s.sizeY[k], &v.biasY[k]);
        else
          mText.lineValues("%f,%f,%f", &s.sizeX[k], &s.sizeY[k], &v.biasY[k]);
        if (!finite("treeSizeX", s.sizeX[k]) || !finite("treeSizeY", s.sizeY[k]) ||
            !finite("treeBiasY", v.biasY[k]))
          return false;
      } else {
        s.sizeX[k] = s.sizeX[0];
        s.sizeY[k] = s.sizeY[0];
        v.biasY[k] = v.biasY[0];
      }
    }
    mText.values("%d", &s.whackTrees);
    if (v.version >= 5) {
      if (!textureName(v.scrubTexture, sizeof v.scrubTexture)) return false;
      for (int k = 0; k < kTreeKinds; ++k) {
        if (k == 0)
          mText.values("%f,%f,%f", &s.vegMinSize[k], &s.vegMaxSize[k], &s.vegBias[k]);
        else
          mText.lineValues("%f,%f,%f", &s.vegMinSize[k], &s.vegMaxSize[k], &s.vegBias[k]);
        if (!finite("vegMinSize", s.vegMinSize[k]) || !finite("vegMaxSize", s.vegMaxSize[k]) ||
            !finite("vegBias", s.vegBias[k]))
          return false;
      }
    } else {
      copyText(v.scrubTexture, sizeof v.scrubTexture, "defscrub.raw");
      for (int k = 0; k < kTreeKinds; ++k) {
        s.vegMinSize[k] = 2.0f;
        s.vegMaxSize[k] = 4.0f;
        s.vegBias[k] = 0.0f;
      }
    }
    if (v.version >= 6) {
      mText.values("%f,%f,%f", &s.vegiColorMin, &s.vegiColorMax, &s.scrubColor);
      // Any finite shade is kept; the draws clamp the grey they make of it.
      if (!finite("vegiColorMin", s.vegiColorMin) || !finite("vegiColorMax", s.vegiColorMax) ||
          !finite("scrubColor", s.scrubColor))
        return false;
    } else {
      s.vegiColorMin = 0.35f;
      s.vegiColorMax = 0.5f;
      s.scrubColor = 0.25f;
    }
    if (mText.ended()) return fail("the file ends early");
    if (v.version >= 3)
      for (int mz = 0; mz < kTreeMeshes; ++mz)
        for (int mx = 0; mx < kTreeMeshes; ++mx)
          if (!treeBlock(gReadGrids[mz][mx])) return false;
    return true;
  }

 private:
  bool fail(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    char reason[160];
    va_list args;
    va_start(args, format);
    formatTextV(reason, sizeof reason, format, args);
    va_end(args);
    formatText(mError, mErrorSize, "line %d: %s", mLines.lastLine(), reason);
    return false;
  }

  // A number of the file: finite, or the file is refused.
  bool finite(const char* what, float value) {
    return std::isfinite(value) || fail("%s %g is not a finite number", what, double(value));
  }

  // A model name becomes a file name in "models": plain, within its field
  // and short enough for the lookup to reach it there from the folder the
  // game runs in. A line that names none keeps the name it had.
  bool modelName(char* out, bool withLabel) {
    char name[512] = "";
    if (withLabel)
      mText.values("%511s", name);
    else
      mText.lineValues("%511s", name);
    if (!name[0]) return true;
    if (!isPlainFileName(name) || std::strlen(name) >= size_t(kTreeModelNameSize) ||
        !fileNameReachable("models", name))
      return fail("refused tree model name %.64s", name);
    copyText(out, kTreeModelNameSize, name);
    return true;
  }

  // A texture name becomes a file name in "art": plain and within what a
  // texture reference holds. A line that names none keeps the name it had.
  bool textureName(char* out, size_t size) {
    char name[512] = "";
    mText.values("%511s", name);
    if (!name[0]) return true;
    if (!isPlainFileName(name) || std::strlen(name) > kTextureNameLimit)
      return fail("refused texture name %.64s", name);
    copyText(out, size, name);
    return true;
  }

  // "treeGrid", the count, then count lines, each read as its scan reads it;
  // lines beyond the grid's 100 are skipped, and half of the listed trees, at
  // most 25, stay. A negative count lists no line and leaves no tree.
  bool treeBlock(STreeGrid& grid) {
    int count = 0;
    if (mText.values("%d", &count) != 1) return fail("bad tree count");
    grid = STreeGrid{};
    for (int i = 0; i < count; ++i) {
      if (i >= kMaxMeshTrees) {
        if (!mText.skip()) return fail("the tree list ends early");
        continue;
      }
      int heading = 0;
      CVector& p = grid.positions[i];
      if (mText.lineValues("%f,%f,%f,%d", &p.x, &p.y, &p.z, &heading) < 0) return fail("the tree list ends early");
      for (const float c : {p.x, p.y, p.z})
        if (!(std::fabs(c) < kFarthestTree)) return fail("tree %d: %g is no place in the world", i, double(c));
      grid.headings[i] = uint8_t(heading & 0xFF);
      grid.simSlots[i] = kStandingTree;
    }
    grid.count = std::clamp(std::min(count, kMaxMeshTrees) / 2, 0, kMaxFileTrees);
    return true;
  }

  CInStreamLines mLines;
  CLabelledText mText;
  char* mError;
  size_t mErrorSize;
};

// Whether a point lies inside a world object widened by 20 feet (x and z of its frame).
bool insideObject(const CVector& point) {
  for (int i = 0; i < gSituation.boxCount; ++i) {
    const CBox* o = gSituation.boxes[i];
    if (!o || !o->props) continue;
    // The short way round the world's edge, where an object may reach across.
    const CVector p = o->orientation.multiplyTransposed(wrappedDifference(point, o->wPos));
    const propsStruct& s = *o->props;
    if (s.minCorner.x - 20.0f < p.x && p.x < s.maxCorner.x + 20.0f && s.minCorner.z - 20.0f < p.z &&
        p.z < s.maxCorner.z + 20.0f)
      return true;
  }
  return false;
}

// The cell round the world, taken in floats so that a point of any finite
// offset converts (a tree may be as wide as its file says).
int shadowCell(float at) {
  float cell = std::fmod(std::floor(at / 8.0f), float(kHeightCells));
  if (cell < 0.0f) cell += float(kHeightCells);
  return int(cell) & (kHeightCells - 1);
}

void markShadow(float x, float z) {
  if (!std::isfinite(x / 8.0f) || !std::isfinite(z / 8.0f)) return;
  const int cx = shadowCell(x);
  const int cz = shadowCell(z);
  gGroundShadowMap[cz * 128 + cx / 8] |= uint8_t(1 << (cx & 7));
}

// Loads, turns and scales the model of a kind (a model that cannot be read
// stops the program).
void prepareModel(int kind) {
  C3DModel& model = *gGround->getTreeModel(kind);
  model.freeParts();
  model.load(gTreeSettings.modelNames[kind]);
  model.removeBackFaces();
  CVector lo, hi;
  model.getBoundingBox(lo, hi);
  model.translate(CVector(0.0f, -lo.y, 0.0f));
  const CVector size = hi - lo;
  auto factor = [](float wanted, float extent) { return extent > 0.0f ? wanted / extent : 1.0f; };
  model.scaleXYZ(CVector(factor(gTreeSettings.sizeX[kind], size.x), factor(gTreeSettings.sizeY[kind], size.y),
                         factor(gTreeSettings.sizeX[kind], size.z)));
  model.loadTextures();
}

// The camera's right axis turned by its heading alone.
CVector billboardRight() {
  const float h = CMini3D::getCameraAngles().y;
  return CVector(std::cos(h), 0.0f, -std::sin(h));
}

int boxClipCode(const CVector& lo, const CVector& hi) {
  int all = 0xFF;
  for (int k = 0; k < 8; ++k)
    all &= CMini3D::clipCode(CVector(k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z));
  return all;
}

}  // namespace

// ---------------------------------------------------------------- the vegetation file

bool CGround::tryReadVegetation(CInStream* stream, char* error, size_t errorSize) {
  // What the file does not give keeps the current settings.
  SVegetation v{};
  v.settings = gTreeSettings;
  for (int k = 0; k < kTreeKinds; ++k) v.biasY[k] = gTreeBiasY[k];
  copyText(v.farTexture, sizeof v.farTexture, gFarTreeTextureName);
  copyText(v.scrubTexture, sizeof v.scrubTexture, gScrubTextureName);
  CVegetationReader reader(stream, error, errorSize);
  if (!reader.read(v)) return false;
  gTreeSettings = v.settings;
  for (int k = 0; k < kTreeKinds; ++k) gTreeBiasY[k] = v.biasY[k];
  copyText(gFarTreeTextureName, sizeof gFarTreeTextureName, v.farTexture);
  copyText(gScrubTextureName, sizeof gScrubTextureName, v.scrubTexture);
  if (v.version >= 3) std::memcpy(gTreeGrids, gReadGrids, sizeof gTreeGrids);
  else generateTrees();
  setupTrees();
  return true;
}

void CGround::readVegetation(CInStream* stream, const char* fileName) {
  char error[256];
  if (tryReadVegetation(stream, error, sizeof error)) return;
  CEditorTools::errorBox("Vegetation file %s: %s", fileName && fileName[0] ? fileName : "(stream)", error);
  generateTrees();
  setupTrees();
}

bool CGround::writeVegetation(COutStream* stream) const {
  const STreeSettings& s = gTreeSettings;
  bool ok = streamPrintf(stream, "Version\n%d\nmaxTrees\n%d\ntreeModel\n", kVegetationFileVersion, s.maxTrees) >= 0;
  for (int k = 0; k < kTreeKinds; ++k) ok = ok && streamPrintf(stream, "%s\n", s.modelNames[k]) >= 0;
  ok = ok && streamPrintf(stream,
                          "treeTex\n%s\ntreeLine\n%g\ntreeMinDist2 Dense\n%g\ntreeMinDist2 Medium\n%g\n"
                          "treeMinDist2 Sparse\n%g\ntreeSizeX,treeSizeY,treeBiasY\n",
                          gFarTreeTextureName, double(s.treeLine), double(s.minDist2[0]), double(s.minDist2[1]),
                          double(s.minDist2[2])) >= 0;
  for (int k = 0; k < kTreeKinds; ++k)
    ok = ok && streamPrintf(stream, "%g,%g,%g\n", double(s.sizeX[k]), double(s.sizeY[k]), double(gTreeBiasY[k])) >= 0;
  ok = ok && streamPrintf(stream, "whackTrees\n%d\ngrassTexture\n%s\nvegMinSize,vegMaxSize,vegBias\n", s.whackTrees,
                          gScrubTextureName) >= 0;
  for (int k = 0; k < kTreeKinds; ++k)
    ok = ok && streamPrintf(stream, "%g,%g,%g\n", double(s.vegMinSize[k]), double(s.vegMaxSize[k]),
                            double(s.vegBias[k])) >= 0;
  ok = ok && streamPrintf(stream, "vegiColorMin,vegiColorMax,scrubColor\n%g,%g,%g\n", double(s.vegiColorMin),
                          double(s.vegiColorMax), double(s.scrubColor)) >= 0;
  for (int mz = 0; mz < kTreeMeshes && ok; ++mz)
    for (int mx = 0; mx < kTreeMeshes && ok; ++mx) {
      const STreeGrid& grid = gTreeGrids[mz][mx];
      ok = streamPrintf(stream, "treeGrid\n%d\n", grid.count) >= 0;
      for (int i = 0; i < grid.count && ok; ++i) {
        const CVector& p = grid.positions[i];
        ok = streamPrintf(stream, "%g,%g,%g,%d\n", double(p.x), double(p.y), double(p.z), int(grid.headings[i])) >= 0;
      }
    }
  return ok;
}

// ---------------------------------------------------------------- generation and set-up

void CGround::generateTrees() {
  for (auto& row : gTreeGrids)
    for (STreeGrid& grid : row) grid.count = 0;
  if (sameName(gSituation.baseName, "vesk")) return;
  const STreeSettings& s = gTreeSettings;
  const float water = getWaterLevel();
  for (int attempt = 0; attempt < s.maxTrees; ++attempt) {
    const float x = float(randomNumber()) * 8191.0f / float(kRandomNumberMax);
    const float z = float(randomNumber()) * 8191.0f / float(kRandomNumberMax);
    float y = groundHeight(CVector(x, 0.0f, z));
    if (y >= s.treeLine) continue;
    const int level = vegetationLevel(CVector(x, 0.0f, z));
    if (level <= 0 || y < water + 1.0f) continue;
    if (insideObject(CVector(x, y, z))) continue;
    // Vegetation levels above 3 count as dense.
    const float minimum = s.minDist2[level >= 3 ? 0 : level == 2 ? 1 : 2];
    if (!(minimum > 0.0f)) continue;
    STreeGrid& grid = gTreeGrids[int(z / kMeshSize) & (kTreeMeshes - 1)][int(x / kMeshSize) & (kTreeMeshes - 1)];
    if (grid.count >= kMaxMeshTrees) continue;
    bool crowded = false;
    for (int i = 0; i < grid.count && !crowded; ++i) {
      const float dx = grid.positions[i].x - x, dz = grid.positions[i].z - z;
      crowded = dx * dx + dz * dz < minimum;
    }
    if (crowded) continue;
    const int n = grid.count;
    y += gTreeBiasY[n & 3] * (1.0f - unitRandom());
    grid.positions[n] = CVector(x, y, z);
    grid.headings[n] = uint8_t(randomNumber() & 0xFF);
    grid.simSlots[n] = kStandingTree;
    grid.count = n + 1;
  }
}

void CGround::setupTrees() {
  for (int k = 0; k < kTreeKinds; ++k) {
    gHalfWidth[k] = gTreeSettings.sizeX[k] * 0.5f;
    gVisibleTop[k] = gTreeSettings.sizeY[k] + gTreeBiasY[k];
  }
  // The tree shadows replace the shadow bits of the terrain files.
  std::memset(gGroundShadowMap, 0, sizeof gGroundShadowMap);
  for (auto& row : gTreeGrids)
    for (STreeGrid& grid : row)
      for (int i = 0; i < grid.count; ++i) {
        const int k = i & 3;
        // At most 30 points; the count is taken in floats, as any finite width converts.
        const float wanted = gTreeSettings.sizeX[k] / 2.5f;
        const int n = wanted >= 30.0f ? 30 : wanted > 0.0f ? int(wanted) : 0;
        const float spread = gHalfWidth[k] * 0.5f;
        for (int j = 0; j < n; ++j) {
          const float dx = (unitRandom() * 2.0f - 1.0f) * spread, dz = (unitRandom() * 2.0f - 1.0f) * spread;
          markShadow(grid.positions[i].x + dx, grid.positions[i].z + dz);
        }
      }
  for (int mz = 0; mz < kTreeMeshes; ++mz)
    for (int mx = 0; mx < kTreeMeshes; ++mx) {
      const STreeGrid& grid = gTreeGrids[mz][mx];
      SMeshBox& box = gMeshBoxes[mz][mx];
      box = SMeshBox{};
      if (grid.count <= 0) continue;
      box.empty = false;
      box.min = box.max = grid.positions[0];
      for (int i = 1; i < grid.count; ++i) {
        const CVector& p = grid.positions[i];
        box.min = CVector(std::min(box.min.x, p.x), std::min(box.min.y, p.y), std::min(box.min.z, p.z));
        box.max = CVector(std::max(box.max.x, p.x), std::max(box.max.y, p.y), std::max(box.max.z, p.z));
      }
      box.min += CVector(-gHalfWidth[0], gTreeBiasY[0], -gHalfWidth[0]);
      box.max += CVector(gHalfWidth[0], gVisibleTop[0], gHalfWidth[0]);
    }
  formatText(gFarTreeTexture.name, sizeof gFarTreeTexture.name, "%s", gFarTreeTextureName);
  gFarTreeTexture.handle = 0;
  loadTexture(gFarTreeTexture, 0);
  for (int k = 0; k < kTreeKinds; ++k) prepareModel(k);
  buildTreeCollisionShapes();
  for (auto& row : gTreeGrids)
    for (STreeGrid& grid : row) std::memset(grid.simSlots, kStandingTree, sizeof grid.simSlots);
  if (gScrubTextureName[0]) {
    formatText(gScrubTexture.name, sizeof gScrubTexture.name, "%s", gScrubTextureName);
    gScrubTexture.handle = 0;
    loadTexture(gScrubTexture, 0);
  }
  redrawScrubKinds();
}

// ---------------------------------------------------------------- drawing

void CGround::drawTrees(int nearOnly) {
  gDrawnCount = 0;
  if (sameName(gSituation.baseName, "vesk")) return;
  buildQuadIndices();
  CMini3D::setPosition(CVector());
  CMini3D::selectTexture(gFarTreeTexture, 0);
  CMini3D::enableAlphaBlending();
  CMini3D::setAlphaRef(245);
  if (gDrawingSecondaryView) nearOnly = 1;
  const int mode = gCurrentView ? gCurrentView->mode : 0;
  const bool blimp = mode == kViewBlimpCam;

  const float* m = CMini3D::getTransform();
  const CVector forward(m[2], m[6], m[10]);
  const STreeSettings& s = gTreeSettings;
  const float brightness = (s.vegiColorMax - s.vegiColorMin) * 0.5f * dot(forward, gWeather.getLightDirection()) +
                           0.5f * (s.vegiColorMax + s.vegiColorMin);
  CMini3D::setAmbientLight(brightness);
  const uint32_t level = uint32_t(std::clamp(brightness * 255.0f, 0.0f, 255.0f));
  const uint32_t grey = level << 16 | level << 8 | level;
  const CVector right = billboardRight();

  auto* opaque = static_cast<SLitVertex*>(gGroundCaches.blocks[0]);
  auto* fading = static_cast<SLitVertex*>(gGroundCaches.blocks[1]);
  int opaqueVertices = 0, fadingVertices = 0;
  auto flushOpaque = [&]() {
    if (opaqueVertices) CMini3D::polyListD3DL(opaque, opaqueVertices, gQuadIndices, opaqueVertices / 2);
    opaqueVertices = 0;
  };

  const CVector camera = CMini3D::getCameraPosition();
  const int cmx = int(clampToWorldReach(camera.x) / kMeshSize), cmz = int(clampToWorldReach(camera.z) / kMeshSize);
  const int w = nearOnly ? 1 : int(gBigGroundVis) / 16;
  const float farthest = gBigGroundVis * 32.0f;
  static const float kQuarter[kTreeKinds][2] = {{0.0f, 0.0f}, {0.5f, 0.0f}, {0.5f, 0.5f}, {0.0f, 0.5f}};

  for (int i = cmz - w; i <= cmz + w; ++i)
    for (int j = cmx - w; j <= cmx + w; ++j) {
      int mx = j, mz = i;
      CVector shift;
      if (mx < 0) mx += kTreeMeshes, shift.x = -kWorldSize;
      else if (mx >= kTreeMeshes) mx -= kTreeMeshes, shift.x = kWorldSize;
      if (mz < 0) mz += kTreeMeshes, shift.z = -kWorldSize;
      else if (mz >= kTreeMeshes) mz -= kTreeMeshes, shift.z = kWorldSize;
      if (mx < 0 || mx >= kTreeMeshes || mz < 0 || mz >= kTreeMeshes) continue;
      const SMeshBox& box = gMeshBoxes[mz][mx];
      if (box.empty || boxClipCode(box.min + shift, box.max + shift)) continue;
      const STreeGrid& grid = gTreeGrids[mz][mx];
      for (int t = 0; t < grid.count && t < kMaxMeshTrees; ++t) {
        const int k = t & 3;
        const CVector p = grid.positions[t] + shift;
        const float d = CMini3D::getDepth(p);
        if (d >= farthest) continue;
        const float hw = gHalfWidth[k];
        if (d >= -hw && d <= hw &&
            boxClipCode(CVector(p.x - hw, p.y, p.z - hw), CVector(p.x + hw, p.y + gVisibleTop[k], p.z + hw)))
          continue;
        if (d >= 448.0f || blimp || nearOnly) {
          const int alpha = blimp || nearOnly || d >= 480.0f ? 255 : int((d - 448.0f) * 255.0f / 32.0f);
          SLitVertex* q;
          if (alpha == 255) {
            q = opaque + opaqueVertices;
          } else {
            if (fadingVertices > kFadingLimit) continue;
            q = fading + fadingVertices;
          }
          const uint32_t colour = uint32_t(alpha) << 24 | grey;
          const float u0 = kQuarter[k][0] + 2.0f / 256.0f, u1 = kQuarter[k][0] + 126.0f / 256.0f;
          const float v0 = kQuarter[k][1] + 2.0f / 256.0f;
          const float v1 = kQuarter[k][1] + (2.0f + 124.0f * gVisibleTop[k] / gTreeSettings.sizeY[k]) / 256.0f;
          const CVector side = right * hw, top(0.0f, gVisibleTop[k], 0.0f);
          q[0] = SLitVertex{p.x + side.x, p.y + top.y, p.z + side.z, 0, colour, 0, u1, v0};
          q[1] = SLitVertex{p.x - side.x, p.y + top.y, p.z - side.z, 0, colour, 0, u0, v0};
          q[2] = SLitVertex{p.x - side.x, p.y, p.z - side.z, 0, colour, 0, u0, v1};
          q[3] = SLitVertex{p.x + side.x, p.y, p.z + side.z, 0, colour, 0, u1, v1};
          if (alpha == 255) {
            opaqueVertices += 4;
            if (opaqueVertices > kBillboardVertexLimit || opaqueVertices / 2 > kBillboardTriangleLimit) flushOpaque();
          } else {
            fadingVertices += 4;
          }
        }
        if (d < 512.0f && !nearOnly && !blimp && gDrawnCount < kMaxDrawnTrees) {
          SDrawnTree& drawn = gDrawnTrees[gDrawnCount++];
          drawn.position = p + CVector(0.0f, gTreeBiasY[k], 0.0f);
          drawn.opacity = d <= 480.0f ? 1.0f : 1.0f - (d - 480.0f) / 32.0f;
          drawn.kind = k;
          drawn.heading = grid.headings[t];
          drawn.simSlot = grid.simSlots[t];
        }
      }
    }
  if (opaqueVertices > 3) flushOpaque();

  for (int i = 0; i < gDrawnCount; ++i) gDrawnOrder[i] = int16_t(i);
  std::sort(gDrawnOrder, gDrawnOrder + gDrawnCount,
            [](int16_t a, int16_t b) { return gDrawnTrees[a].kind > gDrawnTrees[b].kind; });

  const int culling = CMini3D::cullingMode;
  CMini3D::enableCulling(2);
  for (int i = 0; i < gDrawnCount; ++i) {
    const SDrawnTree& tree = gDrawnTrees[gDrawnOrder[i]];
    C3DModel& model = *gGround->getTreeModel(tree.kind);
    if (model.partCount == 0) continue;
    if (tree.simSlot != kStandingTree && tree.simSlot < gSimList.treeCount) {
      // The slot keeps the tree's place inside the world; a tree of a mesh
      // drawn across the world's edge is carried over with it.
      const SSimTree* knocked = getSimTree(gSimList, tree.simSlot);
      CMini3D::pushRotation(knocked->angles, nextTo(knocked->position, tree.position));
    } else {
      CMini3D::pushRotation(CVector(0.0f, float(tree.heading) * 2.0f * kPi / 256.0f, 0.0f), tree.position);
    }
    // The visibility test reads no fog range.
    const int32_t fog = CMini3D::fogEnabled;
    CMini3D::fogEnabled = 0;
    const bool visible = model.isVisible() != 0;
    CMini3D::fogEnabled = fog;
    if (visible) {
      if (tree.opacity >= 1.0f) {
        CMini3D::setOpacity(1.0f);
        model.render(0.0f);
      } else {
        CMini3D::setOpacity(tree.opacity);
        CMini3D::setAlphaRef(0);
        model.render(0.0f);
        CMini3D::setAlphaRef(245);
      }
    }
    CMini3D::popMatrix();
  }
  CMini3D::setOpacity(1.0f);

  if (fadingVertices) {
    CMini3D::selectTexture(gFarTreeTexture, 0);
    CMini3D::setAlphaRef(0);
    CMini3D::setZBufferMode(0x40);
    CMini3D::polyListD3DL(fading, fadingVertices, gQuadIndices, fadingVertices / 2);
    CMini3D::setZBufferMode(0xC0);
    CMini3D::setAlphaRef(245);
  }
  CMini3D::disableAlphaBlending();
  CMini3D::enableCulling(culling);
  CMini3D::setLightVector(gWeather.getLightDirection(), gWeather.getSunIntensity());
  CMini3D::setAmbientLight(gWeather.getAmbientLight());
}

// ---------------------------------------------------------------- the drawn trees

int CGround::getDrawnTreeCount() const { return gDrawnCount; }

namespace {
const SDrawnTree& drawnTree(int i) {
  if (i < 0 || i >= gDrawnCount) FATAL_ERROR_IN(kGroundErrorFile, "Invalid list index");
  return gDrawnTrees[gDrawnOrder[i]];
}
}  // namespace

int CGround::getDrawnTreeKind(int i) const { return drawnTree(i).kind; }
CVector CGround::getDrawnTreePosition(int i) const { return drawnTree(i).position; }

CMatrix CGround::getDrawnTreeOrientation(int i) const {
  CMatrix m;
  m.setAngles(CVector(0.0f, float(drawnTree(i).heading) * 2.0f * kPi / 256.0f, 0.0f));
  return m;
}

C3DModel* CGround::getDrawnTreeModel(int i) const { return getTreeModel(drawnTree(i).kind); }
