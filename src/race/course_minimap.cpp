// The minimap in the top right corner of a player's view: a disc of the
// level's map picture round the player's truck (turned with the truck when
// "gMapRotateFlag" is set), arrow markers of the trucks near by, and the
// compass frame over it.
#include <algorithm>
#include <cmath>

#include "drivers/common/driver_interface.h"
#include "foundation/config/settings.h"
#include "foundation/math/dir_matrix.h"
#include "foundation/math/point_transform.h"
#include "foundation/system/fatal_error.h"
#include "race/course_minimap.h"
#include "race/race.h"
#include "render/mini3d.h"
#include "render/screen.h"
#include "scene/view.h"
#include "sim/vehicle.h"
#include "world/course.h"
#include "world/race_state.h"
#include "world/situation.h"

// Outlives the call because the pulse continues from the last brightness and step. After an early
// return only drawn is fresh; the other fields keep the values of an earlier draw.
SMinimapState gMinimap;

namespace {

// One unit is 16 feet, so the 8192-foot world is 512 units across.
constexpr float kMinimapScale = 0.0625f;     // map units per foot
constexpr float kMapWorldFeet = 8192.0f;     // the map picture spans the world
constexpr int kDiscPoints = 32;
constexpr int kMaxMapVertices = 1000;
constexpr int kMaxMapTriangles = 1000;
constexpr uint32_t kZReadWrite = 0xC0;
constexpr uint8_t kMinimapMarkerColours[8][3] = {{0, 0, 255},   {0, 255, 0},     {255, 0, 0},     {0, 255, 255},
                                                 {255, 0, 255}, {255, 255, 0},   {255, 255, 255}, {34, 255, 136}};
// Corner offsets in feet, x then z, with the tip towards positive z. Scaled, the arrow is 4 units
// wide and 8 long.
constexpr float kMarkerShape[3][2] = {{-32.0f, -64.0f}, {0.0f, 64.0f}, {32.0f, -64.0f}};

uint16_t gMapTriangles[kMaxMapTriangles * 3];

}  // namespace

int minimapRotateFlag() { return gMapRotateFlag; }

void CCourse::drawMap(int row) {
  SMinimapState& m = gMinimap;
  // Cleared before the checks and set to 1 only at the end, so each early return reports that
  // nothing was drawn.
  m.drawn = 0;
  if (raceType == 1 || raceType == 4 || raceType == 5) return;
  if (gRace.severalLocalPlayers) return;
  // The profile index is range-checked before the map setting is asked for; with an index out of
  // range the setting is not consulted and the map is drawn.
  if (gRace.localPlayerCount == 1 && gRace.localPlayerProfile >= 0 && gRace.localPlayerProfile < gRace.profileCount &&
      gRace.getMyMap(0) == 0)
    return;
  const SViewState& view = row == 0 ? gMainView : gSecondView;
  const CVehicle* truck = localPlayerVehicle(row);
  // The view must be following this player's own truck, since the disc is centred on the truck and
  // the own marker is picked by view.vehicle.
  if (!truck || truck != view.vehicle || truck->finished) return;
  auto* block = static_cast<SD3DTLVertex*>(mapVertexBlock());
  if (!block) return;

  const float width = float(gScreenWidth);
  // The radius scales with screen width while the 8-pixel margin is fixed: 640 gives radius 60 and
  // centre (572, 68), 1280 gives radius 120 and centre (1152, 128).
  m.radius = width / 640.0f * 60.0f;
  m.centreX = width - m.radius - 8.0f;
  m.centreY = m.radius + 8.0f;
  const float r = m.radius, cx = m.centreX, cy = m.centreY;
  // Cosine 1 and sine 0 reduce the rotation formulas below to plain offsets, so the unrotated map
  // needs no separate path.
  float c = 1.0f, s = 0.0f;
  if (minimapRotateFlag()) {
    c = std::cos(truck->wOrient.y);
    s = std::sin(truck->wOrient.y);
  }
  m.cosine = c;
  m.sine = s;

  // The disc: a fan round the centre.
  SD3DTLVertex disc[kDiscPoints + 1];
  // Converts a screen point to map texture coordinates. The rim lies 0.125 of the picture from the
  // truck, which is 1024 feet; for a truck at x 4096 the unrotated u runs from 0.5 at the centre
  // to 0.625 at the right edge. Screen y grows downwards, hence cy - y.
  auto discVertex = [&](float x, float y) {
    const float dx = 0.125f * (x - cx) / r, dy = 0.125f * (cy - y) / r;
    const float u = truck->wPos.x / kMapWorldFeet + dx * c + dy * s;
    const float v = truck->wPos.z / kMapWorldFeet - dx * s + dy * c;
    return SD3DTLVertex{x, y, 2.0f, 0.5f, 0xFFFFFFFFu, 0, u, v};
  };
  disc[0] = discVertex(cx, cy);
  for (int i = 0; i < kDiscPoints; ++i) {
    // Dividing by 31 instead of 32 puts the last rim point a full turn from the first, on the same
    // spot, so 31 triangles close the disc.
    const float a = float(i) * 2.0f * kPi / float(kDiscPoints - 1);
    disc[i + 1] = discVertex(cx + r * std::cos(a), cy - r * std::sin(a));
  }
  uint16_t fan[(kDiscPoints - 1) * 3];
  for (int i = 0; i < kDiscPoints - 1; ++i) {
    fan[i * 3] = 0;
    // Rim points start at vertex 1, after the centre. The last triangle, i = 30, uses 0, 31 and
    // 32.
    fan[i * 3 + 1] = uint16_t(i + 1);
    fan[i * 3 + 2] = uint16_t(i + 2);
  }
  // This depth mode lasts until the end of the function, so a return added in between would have
  // to restore kZReadWrite itself.
  CMini3D::setZBufferMode(0);
  CMini3D::enableCulling(2);
  CMini3D::enableAlphaBlending();
  selectMapTexture();
  CMini3D::setTextureClamp(0, 0, 0);
  CMini3D::polyListD3DTL(disc, kDiscPoints + 1, fan, kDiscPoints - 1);
  m.discVertexCount = kDiscPoints + 1;
  m.discU = disc[0].u;
  m.discV = disc[0].v;
  CMini3D::enableCulling(0);
  CMini3D::disableAlphaBlending();

  // The markers.
  selectMapWhiteTexture();
  // Moves once per draw and bounces between 128 and 255. The starting 263 becomes 271, is clamped
  // to 255 and turns the step to -8; sixteen draws later 127 is clamped to 128 and it climbs
  // again.
  m.brightness += m.step;
  if (m.brightness < 128) m.brightness = 128, m.step = 8;
  if (m.brightness > 255) m.brightness = 255, m.step = -8;
  m.vertexCount = m.triangleCount = 0;
  const float tx = truck->wPos.x * kMinimapScale, tz = truck->wPos.z * kMinimapScale;
  for (int i = gSituation.vehicleCount - 1; i >= 0; --i) {
    const CVehicle& v = gSituation.vehicles[i];
    if (v.wPos.x == 0.0f && v.wPos.y == 0.0f && v.wPos.z == 0.0f) continue;
    const float px = v.wPos.x * kMinimapScale, pz = v.wPos.z * kMinimapScale;
    const float distance = std::sqrt((px - tx) * (px - tx) + (pz - tz) * (pz - tz));
    // Measured to the truck's centre. With radius 60 the limit is 57 units, or 912 feet. An arrow
    // corner reaches about 4.5 units further, still inside the frame's half-width of r + 4.
    if (distance > r - 3.0f) continue;
    uint32_t colour;
    if (&v == view.vehicle) {
      // Red and blue get half the green, so the own marker pulses from (64, 128, 64) to (127, 255,
      // 127).
      const uint32_t b = uint32_t(m.brightness);
      colour = 0xFF000000u | (b / 2) << 16 | b << 8 | (b / 2);
    } else {
      // Colours repeat after eight vehicles: vehicle 8 has the colour of vehicle 0.
      const uint8_t* rgb = kMinimapMarkerColours[i % 8];
      colour = 0xFF000000u | uint32_t(rgb[0]) << 16 | uint32_t(rgb[1]) << 8 | rgb[2];
    }
    // Checked before the corners are written. At three vertices per marker, 333 markers fit, so
    // this limit is reached well before the triangle limit.
    if (m.vertexCount + 3 > kMaxMapVertices) FATAL_ERROR_IN(kCourseErrorFile, "Map has overflown");
    if (m.triangleCount + 1 > kMaxMapTriangles) FATAL_ERROR_IN(kCourseErrorFile, "Map has overflown 2");
    // The marker's shape is turned by the truck's heading and placed at its
    // map position through the point transform.
    CMatrix heading;
    // Only the heading is used, so a pitched or rolled truck keeps an undistorted arrow.
    heading.setAngles(CVector(0.0f, v.wOrient.y, 0.0f));
    setPointTransform(heading, CVector(px, 0.0f, pz));
    for (int k = 0; k < 3; ++k) {
      const CVector corner =
          transformPointCurrent(CVector(kMarkerShape[k][0] * kMinimapScale, 0.0f, kMarkerShape[k][1] * kMinimapScale));
      const float mx = corner.x, mz = corner.z;
      // The inverse of the rotation in discVertex, which goes from screen to map. The signs in
      // both must change together or the markers drift off the picture when the map turns.
      const float x = cx + c * (mx - tx) + s * (tz - mz);
      const float y = cy - s * (mx - tx) + c * (tz - mz);
      // All corners sample the same texture point, leaving the vertex colour to tell the trucks
      // apart.
      block[m.vertexCount] = SD3DTLVertex{x, y, 2.0f, 0.5f, colour, 0, 0.5f, 0.5f};
      gMapTriangles[m.triangleCount * 3 + k] = uint16_t(m.vertexCount);
      ++m.vertexCount;
    }
    ++m.triangleCount;
  }
  if (m.triangleCount > 0) CMini3D::polyListD3DTL(block, m.vertexCount, gMapTriangles, m.triangleCount);

  // The compass frame.
  static const float kFrameCorners[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
  static const float kFrameUV[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}, {0.0f, 1.0f}};
  static const uint16_t kFrameTriangles[6] = {0, 1, 2, 0, 2, 3};
  SD3DTLVertex frame[4];
  const float e = r + 4.0f;
  for (int k = 0; k < 4; ++k) {
    const float fx = kFrameCorners[k][0] * e, fy = kFrameCorners[k][1] * e;
    // Turned by the same cosine and sine as the markers, so the compass follows the map. Unrotated
    // at radius 60, corner 0 lands at (508, 4).
    frame[k] = SD3DTLVertex{cx + c * fx + s * fy, cy - s * fx + c * fy, 1.8f, 0.5f, 0xFFFFFFFFu, 0, kFrameUV[k][0],
                            kFrameUV[k][1]};
  }
  selectCompassTexture();
  CMini3D::setZBufferMode(0);
  CMini3D::enableAlphaBlending();
  CMini3D::polyListD3DTL(frame, 4, kFrameTriangles, 2);
  CMini3D::setZBufferMode(kZReadWrite);
  m.drawn = 1;
}
