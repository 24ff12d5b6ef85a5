// The course map's textures and the outline the course loader builds in the
// map's vertex block. The map picture is the level's "_M_<level>.tif" in the
// art folder (the plain white picture without one); a mission has its own
// "<level>_M.tif". The minimap itself is drawn by the race
// (race/course_minimap.cpp), which starts its vertex counts at 0: the
// outline is never shown.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "foundation/files/file_layer.h"
#include "foundation/system/text_format.h"
#include "gfx2d/draw2d.h"
#include "render/mini3d.h"
#include "render/texture_cache.h"
#include "world/course.h"
#include "world/race_state.h"
#include "world/situation.h"

namespace {

constexpr char kWhiteTextureName[] = "BBWHITE.RAW";
constexpr int kMaxOutlinePoints = 512;
constexpr float kOutlineScale = 0.0625f;  // map units per foot
constexpr int kMissionRaceType = 6;
constexpr size_t kMapNameLimit = 15;  // characters of a map picture's name

STextureRef gMapWhiteTexture = {0, 0, "BBWHITE.RAW"};
STextureRef gMapTexture = {0, 0, "BBWHITE.RAW"};
STextureRef gMissionMapTexture = {0, 0, "BBWHITE.RAW"};
STextureRef gCompassTexture = {0, 0, "COMPASS.TIF"};
int gOutlinePointCount = 0;

// The name into the reference when it fits 15 characters and the art
// folder has the file; false otherwise (the reference keeps its name).
bool nameIfPresent(STextureRef& ref, const char* name) {
  const size_t length = std::strlen(name);
  if (length == 0 || length > kMapNameLimit) return false;
  if (getFileSize(kArtFolder, name) <= 0) return false;
  copyText(ref.name, sizeof ref.name, name);
  return true;
}

void renameTexture(STextureRef& ref, const char* name) {
  if (std::strcmp(ref.name, name) == 0) return;
  ref = STextureRef{};
  copyText(ref.name, sizeof ref.name, name);
}

}  // namespace

void CCourse::selectMapTexture() { CMini3D::selectTexture(gMapTexture, 0); }

void CCourse::selectMissionMapTexture() { CMini3D::selectTexture(gMissionMapTexture, 0); }

void CCourse::selectMapWhiteTexture() { CMini3D::selectTexture(gMapWhiteTexture, 0); }

void CCourse::selectCompassTexture() { CMini3D::selectTexture(gCompassTexture, 0); }

const char* CCourse::mapTextureName() { return gMapTexture.name; }

const char* CCourse::missionMapTextureName() { return gMissionMapTexture.name; }

void CCourse::loadMapTextures() {
  selectMapWhiteTexture();
  selectCompassTexture();
  char name[64];
  formatText(name, sizeof name, "_M_%s.tif", gSituation.baseName);
  STextureRef map{};
  if (!nameIfPresent(map, name)) copyText(map.name, sizeof map.name, kWhiteTextureName);
  renameTexture(gMapTexture, map.name);
  if (raceType == kMissionRaceType) {
    formatText(name, sizeof name, "%s_M.tif", gSituation.baseName);
    STextureRef mission{};
    if (!nameIfPresent(mission, name)) copyText(mission.name, sizeof mission.name, gMapTexture.name);
    renameTexture(gMissionMapTexture, mission.name);
    selectMissionMapTexture();
  }
  selectMapTexture();
}

int CCourse::mapOutlinePointCount() { return gOutlinePointCount; }

void CCourse::buildMapOutline() {
  gOutlinePointCount = 0;
  auto* block = static_cast<SD3DTLVertex*>(mapVertexBlock());
  if (!block) return;
  // The control points: each straight's two ends, in driving order.
  CVector controls[kMaxCourseRecords * 2];
  int count = 0;
  const courseStruct& c = courses[0];
  for (int r = 1; r <= c.c1Count && r < kMaxCourseRecords; ++r) {
    if (c.records[r].ctype != kStraightRecord) continue;
    controls[count++] = c.records[r].cstart;
    controls[count++] = c.records[r].cend;
  }
  if (count < 2) return;
  // A cardinal spline (tension 0.5) through the closed chain.
  const int perSpan = std::max(1, kMaxOutlinePoints / count);
  for (int i = 0; i < count && gOutlinePointCount < kMaxOutlinePoints; ++i) {
    const CVector& p0 = controls[(i + count - 1) % count];
    const CVector& p1 = controls[i];
    const CVector& p2 = controls[(i + 1) % count];
    const CVector& p3 = controls[(i + 2) % count];
    for (int k = 0; k < perSpan && gOutlinePointCount < kMaxOutlinePoints; ++k) {
      const float t = float(k) / float(perSpan), t2 = t * t, t3 = t2 * t;
      const CVector m1 = (p2 - p0) * 0.5f, m2 = (p3 - p1) * 0.5f;
      const CVector p = p1 * (2 * t3 - 3 * t2 + 1) + m1 * (t3 - 2 * t2 + t) + p2 * (-2 * t3 + 3 * t2) + m2 * (t3 - t2);
      block[gOutlinePointCount++] =
          SD3DTLVertex{p.x * kOutlineScale, p.z * kOutlineScale, 2.0f, 0.5f, 0xC0404040u, 0, 0.5f, 0.5f};
    }
  }
}
