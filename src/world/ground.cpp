// The terrain object's life, settings and the ground colour map.
#include "world/ground.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "foundation/config/settings.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "gfx2d/image_file.h"
#include "render/texture_list.h"
#include "foundation/files/file_layer.h"
#include "foundation/io/streams.h"
#include "world/box_properties.h"
#include "world/vegetation.h"
#include "world/situation.h"
#include "world/water.h"

namespace {
CGround gGroundObject;
CGroundColor gGroundColorObject;
CImageFile gTrackImage;

// Its function pointers stay null until setTerrainDrawHooks copies a set in, so init and kill test
// each one before calling it.
STerrainDrawHooks gTerrainDraw;
}  // namespace

CGround* gGround = &gGroundObject;
CGroundColor* gGroundColor = &gGroundColorObject;

uint8_t gGroundShadowMap[kShadowMapBytes];
STextureRef gDetailTexture = {kTextureRefKind, 0, "DETAIL.RAW"};
char gScrubTextureName[kTextureNameSize] = "defscrub.raw";
char gFarTreeTextureName[kTextureNameSize] = "deftree4.raw";
char gGroundBaseName[80] = {};
SSplineWeights gGroundSplineWeights[3];
SGroundCaches gGroundCaches;

// width and depth must be set beforehand, as they size the tile table. A repeated call first runs
// the whole of kill, including the draw hook and the tree models.
void CGround::init() {
  if (tiles) kill();
  tiles = static_cast<SGroundTile*>(std::calloc(size_t(width) * size_t(depth), sizeof(SGroundTile)));
  if (!tiles) FATAL_ERROR_IN(kGroundErrorFile, "CGround::init - Out of memory");
  textureList = &gTextureList;
  // The weights for the three inner quarter points of a span: 0.25, 0.5 and 0.75.
  for (int i = 0; i < 3; ++i) gGroundSplineWeights[i] = computeSplineWeights(0.25f * float(i + 1), 0.0f);
  for (int i = 0; i < kGroundCacheSlots; ++i) {
    // Zeroed slots would read as holding key 0, so -1 marks them empty.
    gGroundCaches.tileKeys[i] = -1;
    gGroundCaches.scrubKeys[i] = -1;
  }
  if (gTerrainDraw.init) gTerrainDraw.init();
  resetWater();
  copyText(gScrubTextureName, sizeof gScrubTextureName, "defscrub.raw");
  copyText(gFarTreeTextureName, sizeof gFarTreeTextureName, "deftree4.raw");
}

void CGround::kill() {
  std::free(tiles);
  // The null pointer tells a later init that there is nothing to release, and makes a second kill
  // harmless to the table.
  tiles = nullptr;
  textureList = nullptr;
  if (gTerrainDraw.kill) gTerrainDraw.kill();
  freeTreeModels();
}

void setTerrainDrawHooks(const STerrainDrawHooks& hooks) { gTerrainDraw = hooks; }
const STerrainDrawHooks& terrainDrawHooks() { return gTerrainDraw; }

void CGround::setDetailTexture(const char* name) {
  // This substitution precedes the null check, so in this situation even a null name is accepted.
  if (sameBoxName(gSituation.baseName, "shtartc")) name = "det7.raw";
  if (!name) FATAL_ERROR_IN(kGroundErrorFile, "CGround::setDetailTexture - Null texture name pointer");
  // In situations of version 2 or below an empty name stays empty.
  if (!name[0] && gSituation.version > 2) name = "DETAIL.RAW";
  // The detail texture's name field keeps at most 15 characters.
  char shortName[16];
  copyText(shortName, sizeof shortName, name);
  copyText(gDetailTexture.name, sizeof gDetailTexture.name, shortName);
  // The handle belonged to the previous name.
  gDetailTexture.handle = 0;
}

void CGround::setScrubTexture(const char* name) {
  if (!name) FATAL_ERROR_IN(kGroundErrorFile, "CGround::setScrubTexture - Null texture name pointer");
}

// The values derived from the count change together here: 10 tiles give a square of 100 and a row
// length of 22.
void CGround::setVisibleTiles(int tiles_) {
  if (tiles_ < minVisibleTiles) tiles_ = minVisibleTiles;
  if (tiles_ > maxVisibleTiles) tiles_ = maxVisibleTiles;
  visibleTilesX = tiles_;
  visibleTilesZ = tiles_;
  visibleTilesSquared = tiles_ * tiles_;
  clipGridRowLength = 2 * tiles_ + 2;
}

// With nearRadius 4 and a maximum of 20, a request for 2 gives 5 and one for 30 gives 20.
void CGround::setMidRadius(int radius) {
  if (radius > maxVisibleTiles) radius = maxVisibleTiles;
  if (radius < nearRadius + 1) radius = nearRadius + 1;
  if (radius < 1) radius = 1;
  midRadius = radius;
}

// Limited by the current midRadius, so to raise both radii call setMidRadius first: with midRadius
// 3, a request for 6 gives only 2.
void CGround::setNearRadius(int radius) {
  if (radius > maxVisibleTiles) radius = maxVisibleTiles;
  if (radius > midRadius - 1) radius = midRadius - 1;
  if (radius < 1) radius = 1;
  nearRadius = radius;
}

// ---------------------------------------------------------------- colour map

uint32_t CGroundColor::getColor(const CVector& position) const {
  if (!loaded) return 0;
  // trunc(x) / 32 modulo 2^21; coordinates that no int holds count as 0.
  auto cell = [](float v) {
    // Converting a float beyond the int range is undefined, hence the test before the cast.
    const int32_t whole = std::isfinite(v) && std::fabs(v) < 2.0e9f ? static_cast<int32_t>(v) : 0;
    // Division rounds toward zero, so -31 to 31 share cell 0; -40 gives -1, which the mask turns
    // into 2097151.
    return (whole / 32) & 0x1FFFFF;
  };
  return gTrackImage.getPixelClamped(cell(position.x), cell(position.z));
}

void loadTrackImage(CGroundColor* groundColor, const char* situationFileName) {
  gTrackImage.clear();
  char name[kMaxPathLength];
  formatText(name, sizeof name, "DT_%s", situationFileName ? situationFileName : "");
  // The extension from the last "." becomes ".TIF" (added when there is none).
  char* dot = std::strrchr(name, '.');
  // "abc.sit" thus gives "DT_abc.TIF".
  if (dot) *dot = 0;
  appendText(name, sizeof name, ".TIF");
  gTrackImage.setFile("art", name);
  char error[256];
  // A failed load is not fatal: the error text is dropped and getColor returns 0 everywhere.
  groundColor->loaded = gTrackImage.load(error, sizeof error) ? 1 : 0;
}
