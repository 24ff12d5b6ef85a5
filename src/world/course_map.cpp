// The course map's textures. This is their least form: the map and the
// mission map are the plain white picture until the level's map pictures
// are loaded with the scene.
#include "render/mini3d.h"
#include "render/texture_cache.h"
#include "world/course.h"

namespace {
STextureRef gMapTexture = {0, 0, "BBWHITE.RAW"};
STextureRef gMissionMapTexture = {0, 0, "BBWHITE.RAW"};
}  // namespace

void CCourse::selectMapTexture() { CMini3D::selectTexture(gMapTexture, 0); }

void CCourse::selectMissionMapTexture() { CMini3D::selectTexture(gMissionMapTexture, 0); }
