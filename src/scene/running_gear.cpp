/*
 * Draws the suspension arms, shocks, springs, bars, boxes and drive shafts under the vehicles. A
 * build function places one vehicle's joints in the shared points array, and the matching draw
 * function turns pairs of joints into thin ribbons facing the camera, collected in a batch that
 * goes out with one texture. Both forms and all vehicles share the points, the batch and the
 * current strut settings, so a vehicle's build must be followed by its own draw before the next
 * build. Until the init function has reserved the batch, the builders add nothing.
 */
#include "scene/running_gear.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "foundation/files/file_layer.h"
#include "render/mini3d.h"
#include "render/model_3d.h"
#include "sim/vehicle.h"
#include "world/model_manager.h"
#include "world/situation.h"
#include "foundation/math/vector.h"

SRunningGearState gRunningGear;

namespace {


// The six texture coordinate sets of a strut's four vertices, in sixty-fourths.
constexpr int kUVSets[6][4][2] = {
    {{1, 1}, {63, 1}, {63, 63}, {1, 63}},      // whole texture
    {{1, 1}, {31, 1}, {31, 31}, {1, 31}},      // top-left quarter
    {{31, 31}, {1, 31}, {1, 1}, {31, 1}},      // top-left quarter, half a turn
    {{33, 1}, {63, 1}, {63, 31}, {33, 31}},    // top-right quarter
    {{63, 31}, {33, 31}, {33, 1}, {63, 1}},    // top-right quarter, half a turn
    {{33, 33}, {63, 33}, {63, 63}, {33, 63}},  // bottom-right quarter
};

// The box's twelve triangles, as offsets from its first vertex.
constexpr uint16_t kBoxIndices[36] = {0,  4,  6,  0,  6,  2,  1,  3,  7,  1,  7,  5,  8,  9,  13, 8,  13, 12,
                                      10, 14, 15, 10, 15, 11, 16, 18, 19, 16, 19, 17, 20, 21, 23, 20, 23, 22};

constexpr float kEdgeUV0 = 1.0f / 64.0f;
constexpr float kEdgeUV1 = 63.0f / 64.0f;

SRunningGearState& g = gRunningGear;

void beginPass() {
  g.vertexCount = 0;
  g.indexCount = 0;
}

// The batch is drawn with the texture selected at this moment, so a change of texture needs
// endPass and a new beginPass. The counts are not reset here.
void endPass() {
  if (g.vertexCount > 0) CMini3D::polyList(g.batch, g.vertexCount, g.indices, g.indexCount / 3);
}

// Builders ask for a whole shape at once, so a full batch drops complete shapes instead of cutting
// one in half. A null batch also answers false.
bool hasRoom(int vertices, int indices) {
  return g.batch && g.vertexCount + vertices <= kRunningGearVertices && g.indexCount + indices <= kRunningGearIndices;
}

void useSet(int set) { std::memcpy(g.uv, g.uvSets[set], sizeof g.uv); }

void strutSettings(float halfWidth, int mode) {
  g.halfWidth = halfWidth;
  g.mode = mode;
}

// Light constants and the strut normal: towards the camera, half length.
void beginLitPass() {
  CMini3D::setLightConstants(1.0f, 0.0f, 1.0f);
  const CVector eye = CMini3D::getPosition();
  const float length = eye.length();
  // An eye at (3, 4, 0) gives (0.3, 0.4, 0); an eye at the origin has no direction and gets a zero
  // normal. addStrut puts this normal on its vertices, so it must be set before the first strut.
  g.normal = length > 0.0f ? eye * (0.5f / length) : CVector();
}

void addIndices(int base, const int (&offsets)[6]) {
  for (int k = 0; k < 6; ++k) g.indices[g.indexCount++] = uint16_t(base + offsets[k]);
}

void putVertex(SVertex& v, const CVector& p, const CVector& n, float u, float t) {
  v = SVertex{p.x, p.y, p.z, n.x, n.y, n.z, u, t};
}

// A box from the template: bottom corners between the first five values,
// top corners between the second five (x low, x high, y, z low, z high).
void addTemplateBox(const float bottom[5], const float top[5]) {
  if (!hasRoom(kRunningGearBoxVertices, 36) || !g.boxTemplate) return;
  const int n = g.vertexCount;
  for (int i = 0; i < kRunningGearBoxVertices; ++i) {
    // The low three bits pick the corner: bit 0 high x, bit 1 top, bit 2 high z. Vertex 13 has k =
    // 5, the bottom corner at high x and high z. A corner occurs three times because each of the
    // three faces meeting there needs its own normal.
    const int k = i & 7;
    const float* c = k & 2 ? top : bottom;
    SVertex v = g.boxTemplate[i];
    v.x = k & 1 ? c[1] : c[0];
    v.y = c[2];
    v.z = k & 4 ? c[4] : c[3];
    g.batch[n + i] = v;
  }
  for (uint16_t index : kBoxIndices) g.indices[g.indexCount++] = uint16_t(n + index);
  g.vertexCount += kRunningGearBoxVertices;
}

bool isEmpty(const STextureRef& ref) { return ref.name[0] == 0; }

// Finds RACE anywhere in the class text, whatever its case. The copy stops one character short of
// the array, so its last byte stays zero and ends the string even if the source fills its field.
bool classIsRace(const char* truckClass) {
  char upper[sizeof CVehicle::truckClass] = {};
  for (size_t i = 0; i + 1 < sizeof upper && truckClass[i]; ++i)
    upper[i] = char(std::toupper(static_cast<unsigned char>(truckClass[i])));
  return std::strstr(upper, "RACE") != nullptr;
}

}  // namespace

// Takes a squared length and returns roughly its root by halving the float's exponent bits. 4.0 is
// 0x40800000 and becomes 0x40000000, exactly 2; 2.0 gives 1.5 instead of 1.414. Zero gives a tiny
// value above zero, so addStrut can divide by the result.
float approximateLength(float q) {
  int32_t bits;
  std::memcpy(&bits, &q, sizeof bits);
  bits = (bits >> 1) + 0x1FC00000;
  float r;
  std::memcpy(&r, &bits, sizeof r);
  return r;
}

// May run again: blocks already reserved are kept, and the template and texture sets are filled
// afresh.
void initRunningGearVisuals() {
  if (!g.batch) g.batch = static_cast<SVertex*>(CMini3D::alloc32(kRunningGearVertices));
  if (!g.boxTemplate) g.boxTemplate = static_cast<SVertex*>(CMini3D::alloc32(kRunningGearBoxVertices));
  for (int i = 0; i < kRunningGearBoxVertices; ++i) {
    const int k = i & 7;
    CVector n;
    // The first eight vertices face along x, the next eight along y, the rest along z. kBoxIndices
    // depends on this order, and addTemplateBox on the meaning of the corner bits.
    if (i < 8) n.x = k & 1 ? 1.0f : -1.0f;
    else if (i < 16) n.y = k & 2 ? 1.0f : -1.0f;
    else n.z = k & 4 ? 1.0f : -1.0f;
    putVertex(g.boxTemplate[i], CVector(), n, kEdgeUV0, kEdgeUV1);
  }
  for (int s = 0; s < 6; ++s)
    for (int v = 0; v < 4; ++v)
      for (int c = 0; c < 2; ++c) g.uvSets[s][v][c] = float(kUVSets[s][v][c]) / 64.0f;
}

void freeRunningGearVisuals() {
  CMini3D::free32(g.batch);
  CMini3D::free32(g.boxTemplate);
  g.batch = nullptr;
  g.boxTemplate = nullptr;
}

// ---------------------------------------------------------------- batch builders

void addStrut(int i, int j) {
  if (!hasRoom(4, 6)) return;
  const CVector& pi = g.points[i];
  const CVector& pj = g.points[j];
  // The direction from the camera to the first joint, flattened along x in mode 0, z in mode 1 and
  // y in the others.
  CVector d = pi - CMini3D::getPosition();
  if (g.mode == 0) d.x = 0.0f;
  else if (g.mode == 1) d.z = 0.0f;
  else d.y = 0.0f;
  // Scales the offset to the half-width: in mode 0, with a half-width of 0.11 and a joint 4 away
  // straight along z, t is 0.0275 and the offset 0.11 in y.
  const float t = g.halfWidth / approximateLength(d.x * d.x + d.y * d.y + d.z * d.z);
  CVector o;
  // Modes 0 to 2 turn the flattened direction by a quarter, so the ribbon shows its width to the
  // camera. The default offset is perpendicular to the line (0, 1, 1) instead, which suits struts
  // slanting in both height and length.
  switch (g.mode) {
    case 0: o = CVector(0.0f, d.z * t, -d.y * t); break;
    case 1: o = CVector(-d.y * t, d.x * t, 0.0f); break;
    case 2: o = CVector(d.z * t, 0.0f, -d.x * t); break;
    default: o = CVector(d.z * t, 0.707f * d.x * t, -0.707f * d.x * t); break;
  }
  const int n = g.vertexCount;
  // Both ends use the first joint's offset, so the sides stay parallel. Texture corners 0 and 1
  // fall on joint i, 2 and 3 on joint j; swapping the joints turns the texture round and reverses
  // the winding.
  const CVector corners[4] = {pi + o, pi - o, pj - o, pj + o};
  for (int k = 0; k < 4; ++k) putVertex(g.batch[n + k], corners[k], g.normal, g.uv[k][0], g.uv[k][1]);
  addIndices(n, {0, 3, 2, 0, 2, 1});
  g.vertexCount += 4;
}

void addQuad(int a, int b, int c, int d) {
  // The four corners are stored twice, since the lower and upper faces need opposite normals and
  // opposite winding.
  if (!hasRoom(8, 12)) return;
  const int n = g.vertexCount;
  const int corners[4] = {a, b, c, d};
  for (int k = 0; k < 4; ++k) {
    putVertex(g.batch[n + k], g.points[corners[k]], CVector(0.0f, -1.0f, 0.0f), kEdgeUV0, kEdgeUV1);
    putVertex(g.batch[n + 4 + k], g.points[corners[k]], CVector(0.0f, 1.0f, 0.0f), kEdgeUV0, kEdgeUV1);
  }
  addIndices(n, {0, 3, 2, 0, 2, 1});
  addIndices(n, {4, 5, 6, 4, 6, 7});
  g.vertexCount += 8;
}

void addBox(const CVector& p) {
  // Only the bottom follows p.y; the top is fixed at 0.5 and is wider.
  const float bottom[5] = {p.x - 1.0f, p.x + 1.0f, p.y - 0.2f, p.z - 0.5f, p.z + 0.5f};
  const float top[5] = {p.x - 1.4f, p.x + 1.4f, 0.5f, p.z - 0.65f, p.z + 0.65f};
  addTemplateBox(bottom, top);
}

// ---------------------------------------------------------------- first form

namespace {

// One axle's points of the first form from base b.
void buildAxlePoints(const CVehicle* vehicle, int b, const CVector& a, float c, float s, bool front) {
  // From base b, slots 0 and 1 are the wheel ends of the arms, 2 and 3 their inner ends, 4 to 19
  // the corners around these, 20 to 23 the shocks and 28 to 47 the leaf springs. drawRunningGear
  // uses the same numbers.
  CVector* p = g.points + b;
  const tireStruct& tyre = vehicle->wheel(front ? 0 : 2);
  const int suspType = front ? vehicle->frontSuspType : vehicle->rearSuspType;
  const int springType = front ? vehicle->frontSuspSpringType : vehicle->rearSuspSpringType;
  // For other types slots 0 to 19 keep old values, so the draw function must make the same test
  // before it reads them.
  if (suspType == 0) {
    // The arm ends at the tyre's inner face: a wheel at x = 4 with a tyre 2 wide gives l = 3.
    const float l = tyre.static_bpos.x - 0.5f * tyre.width;
    const float h = tyre.static_bpos.y + 0.8f;
    // c and s serve as cosine and sine of the axle's roll: one end rises by l * s while the other
    // sinks as much.
    p[0] = CVector(l * c, a.y + l * s, a.z);
    p[1] = CVector(-l * c, a.y - l * s, a.z);
    p[2] = CVector(1.0f, h, a.z);
    p[3] = CVector(-1.0f, h, a.z);
    const CVector hub[4] = {{0, -0.15f, -0.15f}, {0, -0.15f, 0.15f}, {0, 0.15f, 0.15f}, {0, 0.15f, -0.15f}};
    const CVector mount[4] = {{0, -0.032f, -0.32f}, {0, -0.032f, 0.32f}, {0, 0.48f, 0.32f}, {0, 0.48f, -0.32f}};
    for (int k = 0; k < 4; ++k) {
      p[4 + k] = p[0] + hub[k];
      p[8 + k] = p[1] + hub[k];
      p[12 + k] = p[2] + mount[k];
      p[16 + k] = p[3] + mount[k];
    }
  }
  const float e = front ? -0.15f : 0.15f;
  const float f = front ? 0.0f : 0.6f;
  const float x = 1.7f * c + 0.07f * s;
  // The lower shock ends move with the axle, the upper ones stay at y = 1.
  p[20] = CVector(x, a.y + 1.7f * s + 0.07f * c, a.z + e);
  p[21] = CVector(-x, a.y - 1.7f * s + 0.07f * c, a.z + e);
  p[22] = CVector(1.4f, 1.0f, a.z + f);
  p[23] = CVector(-1.4f, 1.0f, a.z + f);
  if (springType == 2) {
    const float yr = a.y + 1.4f * s - 0.12f * c;
    const float yl = a.y - 1.4f * s - 0.12f * c;
    const float along[5] = {-1.7f, -0.85f, 0.0f, 0.85f, 1.7f};
    // Each spring has an outer edge at 1.58 and an inner one at 1.22; the quads drawn later span
    // the two.
    const float across[4] = {1.58f, -1.58f, 1.22f, -1.22f};
    const float side[4] = {yr, yl, yr, yl};
    for (int leaf = 0; leaf < 4; ++leaf) {
      const float y = side[leaf];
      // The spring's ends stay at 0.4 while its middle follows the axle: y = -1 gives 0.4, -0.6,
      // -1, -0.6, 0.4.
      const float heights[5] = {0.4f, 0.6f * y, y, 0.6f * y, 0.4f};
      for (int k = 0; k < 5; ++k) p[28 + 5 * leaf + k] = CVector(across[leaf], heights[k], a.z + along[k]);
    }
  }
}

}  // namespace

void buildRunningGearPoints(CVehicle* vehicle, const CVector& frontA, float frontC, float frontS, const CVector& rearA,
                            float rearC, float rearS) {
  buildAxlePoints(vehicle, 0, frontA, frontC, frontS, true);
  buildAxlePoints(vehicle, 48, rearA, rearC, rearS, false);
}

// Needs the points built for this vehicle. All its parts use the shock texture, so they go out as
// one batch.
void drawRunningGear(CVehicle* vehicle) {
  beginLitPass();
  CMini3D::selectTexture(vehicle->shockTexture, 0);
  beginPass();
  const bool frontArms = vehicle->frontSuspType == 0;
  const bool rearArms = vehicle->rearSuspType == 0;

  // Suspension arms.
  strutSettings(0.11f, 0);
  for (int b : {0, 48}) {
    if (!(b ? rearArms : frontArms)) continue;
    // Both arms run towards higher x, one from body to wheel and the other from wheel to body,
    // which keeps their winding alike. The half-turned set then puts the same texture edge at the
    // body end of both.
    useSet(1);
    addStrut(b + 2, b + 0);
    useSet(2);
    addStrut(b + 1, b + 3);
  }
  // Edges of the arms.
  strutSettings(0.13f, 0);
  for (int b : {0, 48}) {
    if (!(b ? rearArms : frontArms)) continue;
    useSet(3);
    for (int k = 0; k < 4; ++k) addStrut(b + 12 + k, b + 4 + k);
    useSet(4);
    for (int k = 0; k < 4; ++k) addStrut(b + 8 + k, b + 16 + k);
  }
  // Shock absorbers.
  strutSettings(0.12f, 3);
  useSet(5);
  addStrut(22, 20);
  addStrut(23, 21);
  // Slots 68 to 71 are the rear axle's 20 to 23.
  addStrut(70, 68);
  addStrut(71, 69);
  // Leaf springs.
  static constexpr int kLeaves[8][4] = {{28, 38, 39, 29}, {29, 39, 40, 30}, {30, 40, 41, 31}, {31, 41, 42, 32},
                                        {43, 33, 34, 44}, {44, 34, 35, 45}, {45, 35, 36, 46}, {46, 36, 37, 47}};
  for (int b : {0, 48}) {
    if ((b ? vehicle->rearSuspSpringType : vehicle->frontSuspSpringType) != 2) continue;
    // Each row goes from a spring's edge at higher x to the one at lower x, so springs on both
    // sides share one winding.
    for (const auto& q : kLeaves) addQuad(b + q[0], b + q[1], b + q[2], b + q[3]);
  }
  // The drive shaft to a solid rear axle.
  strutSettings(0.14f, 1);
  // Takes over two slots of the front arms, which works only because those arms are already in the
  // batch. The points must be rebuilt before the next draw.
  g.points[0] = CVector(0.0f, 0.2f, 1.0f);
  if (vehicle->rearSuspType == 1) {
    g.points[1] = CVector(0.0f, vehicle->raxle.pivotY, vehicle->wheel(2).static_bpos.z + 0.2f);
    useSet(5);
    addStrut(0, 1);
  }
  endPass();
}

// ---------------------------------------------------------------- second form

void buildRunningGearPointsV2(CVehicle* vehicle, const CVector& a, float c, float s, const CVector& r, float cr,
                              float sr) {
  CVector* p = g.points;
  const tireStruct& tyre = vehicle->wheel(0);
  // Bars end 0.5 inside the tyre's inner face, shocks 0.28 inside it.
  const float l2 = tyre.static_bpos.x - 0.5f * tyre.width - 0.5f;
  const float m = tyre.static_bpos.x - 0.5f * tyre.width - 0.38f + 0.1f;
  // A body part more than 7.5 high raises the shock tops: 1.2 + 1.16 in front and 1.7 + 0.66 at
  // the rear both come to 2.36.
  const bool tall = vehicle->lowBodyPart && vehicle->lowBodyPart->boundsMax.y - vehicle->lowBodyPart->boundsMin.y > 7.5f;
  const float hf = tall ? 1.16f : 0.0f;
  const float hr = tall ? 0.66f : 0.0f;
  const CVector& bar = vehicle->axlebarOffset;
  // Moves the mounting 0.1 towards the middle whichever sign it has: 0.5 becomes 0.4, -0.5 becomes
  // -0.4.
  const float bx = bar.x > 0.0f ? bar.x - 0.1f : bar.x + 0.1f;

  // This is the point (l2, -0.1) turned by the axle's roll, which keeps the bar end just below a
  // tilted axle. The other side takes the mirrored x.
  const float fx = l2 * c + 0.1f * s;
  p[0] = CVector(fx, a.y + l2 * s - 0.1f * c, a.z - 0.31f);
  p[1] = CVector(-fx, a.y - l2 * s - 0.1f * c, a.z - 0.31f);
  p[2] = CVector(bx, bar.y + 0.05f, bar.z);
  p[3] = CVector(-bx, bar.y + 0.05f, bar.z);
  const float fsx = m * c + 0.2f * s;
  p[4] = CVector(fsx, a.y + m * s + 0.2f * c, a.z - 0.2f);
  p[5] = CVector(fsx, a.y + m * s + 0.2f * c, a.z + 0.2f);
  p[6] = CVector(m - 0.25f, 1.2f + hf, a.z + 0.2f);
  p[7] = CVector(m - 0.25f, 1.2f + hf, a.z - 0.2f);
  p[8] = CVector(-fsx, a.y - m * s + 0.2f * c, a.z - 0.2f);
  p[9] = CVector(-fsx, a.y - m * s + 0.2f * c, a.z + 0.2f);
  p[10] = CVector(-(m - 0.25f), 1.2f + hf, a.z + 0.2f);
  p[11] = CVector(-(m - 0.25f), 1.2f + hf, a.z - 0.2f);

  // The z offsets change sign at the rear, so the bars again meet the axle on the side facing the
  // middle.
  const float rx = l2 * cr + 0.1f * sr;
  p[12] = CVector(rx, r.y + l2 * sr - 0.1f * cr, r.z + 0.31f);
  p[13] = CVector(-rx, r.y - l2 * sr - 0.1f * cr, r.z + 0.31f);
  p[14] = p[2];
  p[15] = p[3];
  const float rsx = m * cr + 0.2f * sr;
  p[16] = CVector(rsx, r.y + m * sr + 0.2f * cr, r.z + 0.2f);
  p[17] = CVector(rsx, r.y + m * sr + 0.2f * cr, r.z - 0.2f);
  p[18] = CVector(m - 0.25f, 1.7f + hr, r.z - 0.2f);
  p[19] = CVector(m - 0.25f, 1.7f + hr, r.z + 0.2f);
  p[20] = CVector(-rsx, r.y - m * sr + 0.2f * cr, r.z + 0.2f);
  p[21] = CVector(-rsx, r.y - m * sr + 0.2f * cr, r.z - 0.2f);
  p[22] = CVector(-(m - 0.25f), 1.7f + hr, r.z - 0.2f);
  p[23] = CVector(-(m - 0.25f), 1.7f + hr, r.z + 0.2f);
}

void drawRunningGearV2(CVehicle* vehicle) {
  // Without a bar texture the vehicle gets the boxes of drawAxleBoxes, which makes the opposite
  // test.
  if (isEmpty(vehicle->barTexture)) return;
  beginLitPass();
  // The 4-link bars.
  beginPass();
  useSet(0);
  CMini3D::selectTexture(vehicle->barTexture, 0);
  strutSettings(0.15f, 1);
  // Front bars run from axle to mounting and rear bars from mounting to axle, so all go front to
  // back with the same winding.
  addStrut(0, 2);
  addStrut(1, 3);
  addStrut(14, 12);
  addStrut(15, 13);
  endPass();
  // Shock absorbers, each two parallel ribbons.
  beginPass();
  useSet(0);
  CMini3D::selectTexture(vehicle->shockTexture, 0);
  strutSettings(0.13f, 2);
  static constexpr int kShocks[8][2] = {{6, 5}, {7, 4}, {10, 9}, {11, 8}, {18, 17}, {19, 16}, {22, 21}, {23, 20}};
  for (const auto& s : kShocks) addStrut(s[0], s[1]);
  endPass();
}

// ---------------------------------------------------------------- blocks and shafts

void drawAxleBoxes(CVehicle* vehicle, const CVector& frontA, const CVector& rearA) {
  if (!isEmpty(vehicle->barTexture)) return;
  // The template supplies the boxes' normals, so the strut normal of beginLitPass is not needed.
  CMini3D::setLightConstants(1.0f, 0.0f, 1.0f);
  CMini3D::selectTexture(vehicle->shockTexture, 0);
  beginPass();
  if (vehicle->frontSuspType == 0) addBox(CVector(0.0f, vehicle->wheel(0).static_bpos.y + 0.8f, frontA.z));
  if (vehicle->rearSuspType == 0) addBox(CVector(0.0f, vehicle->wheel(2).static_bpos.y + 0.8f, rearA.z));
  if (classIsRace(vehicle->truckClass)) {
    // A width of 8 and a length of 16 give x = 2.6 and z = 6.8: a floor from z = -6.8 to 6.6 under
    // a top from -7.1 to 6.9.
    const float x = 0.5f * vehicle->truckWidth - 1.4f;
    const float z = 0.5f * vehicle->truckLength - 1.2f;
    const float bottom[5] = {-x, x, 0.3f, -z, z - 0.2f};
    const float top[5] = {-(x + 0.4f), x + 0.4f, 1.4f, -z - 0.3f, z + 0.1f};
    addTemplateBox(bottom, top);
  }
  endPass();
}

// Tilts, stretches and spins the shared model between the drive-shaft position and an axle. side
// is 1 for the front axle and -1 for the rear; it also scales the z offset, so its size matters as
// well as its sign.
void drawDriveShaft(CVehicle* vehicle, const axleStruct* axle, int side) {
  C3DModel* model = g.driveShaft;
  if (!model || !axle) return;
  const CVector& d = vehicle->driveshaftPos;
  // From where the truck file places the axle's wheel (see the wheel pose).
  const float dz = side > 0 ? vehicle->staticZ[0] - d.z : d.z - vehicle->staticZ[2];
  const float dy = axle->pivotY - d.y;
  float len = std::sqrt(dy * dy + dz * dz);
  // Coinciding ends would divide by zero; a length of 1 makes r zero instead.
  if (len == 0.0f) len = 1.0f;
  const float r = dz / len;
  float pitch;
  // r is the cosine of the pitch, and acos gives NaN outside -1 to 1, so the limits are handled
  // apart. dy = 3 and dz = 4 give r = 0.8 and a pitch of about -0.64.
  if (r <= -1.0f) pitch = kPi;
  else if (r >= 1.0f) pitch = 0.0f;
  else pitch = dy > 0.0f ? -std::acos(r) : std::acos(r);
  const float theta = vehicle->wheel(side > 0 ? 0 : 2).theta;
  // Half a turn about y points the rear shaft backwards, and the last angle makes it spin with the
  // wheel.
  const CVector angles(pitch, side > 0 ? 0.0f : kPi, 2.0f * kPi - theta);
  CMini3D::pushRotation(angles, CVector(0.0f, d.y + 0.5f * dy, d.z + 0.5f * float(side) * dz));
  const float extent = model->boundsMax.z - model->boundsMin.z;
  // A model 2 long is stretched 2.5 times for a shaft of 5. The model is shared, so the scale must
  // be set before each render.
  if (extent > 0.0f) model->scaleXYZ(CVector(1.0f, 1.0f, len / extent));
  model->render(0.0f);
  CMini3D::popMatrix();
}

// ---------------------------------------------------------------- loading

namespace {

// Only with the object-model cache (the simulation has started), which
// the drive-shaft model belongs to.
bool modelFileExists(const char* name) { return gObjectModels && getFileSize("models", name) >= 0; }

}  // namespace

void loadRunningGearModels() {
  for (int i = 0; i < gSituation.vehicleCount && i < kMaxVehicles; ++i) {
    CVehicle& v = gSituation.vehicles[i];
    if (v.truckVersion >= 2) CMini3D::selectTexture(v.shockTexture, 0);
    if (v.truckVersion == 2) {
      CMini3D::selectTexture(v.barTexture, 0);
      // The shafts of this generation are always "drvshaft.bin": an install
      // without it stops with the model reader's report.
      if (gObjectModels) {
        g.driveShaft = getObjectModel("drvshaft.bin");
        if (g.driveShaft) g.driveShaft->loadTextures();
      }
    }
    // An empty name or a null model just leaves the vehicle without a loaded axle model.
    if (v.truckVersion <= 2 && v.axleModelName[0]) {
      v.axleModel = getRunningGearModel(v.axleModelName);
      if (v.axleModel) v.axleModel->loadTextures();
    }
  }
  for (int i = 0; i < gSituation.vehicleCount && i < kMaxVehicles; ++i) {
    CVehicle& v = gSituation.vehicles[i];
    if (!isEmpty(v.barTexture) && getFileSize("art", v.barTexture.name) >= 0)
      CMini3D::selectTexture(v.barTexture, 0);
  }
  // The .smf file is preferred to the .bin. This choice comes after the loops and replaces a shaft
  // set there; if neither file is found, the earlier one stays.
  const char* shaft = modelFileExists("drvshaft.smf") ? "drvshaft.smf"
                      : modelFileExists("drvshaft.bin") ? "drvshaft.bin"
                                                        : nullptr;
  if (shaft) {
    g.driveShaft = getObjectModel(shaft);
    if (g.driveShaft) g.driveShaft->loadTextures();
  }
}
