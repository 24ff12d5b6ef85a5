// A driver table of the tests' own for the 3D front end: each entry records
// what the front end handed it. Install the entries a test needs, then look
// at gRecorder; the fixture puts the front end back into its start state.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "render/driver_binding.h"
#include "render/mini3d.h"
#include "render/mini3d_internal.h"

// Stands in for a driver: each function in the recording namespace has the signature of one table
// entry and writes its arguments into the single global gRecorder, as a plain function pointer
// carries no object of its own. Transformed lists are copied whole, while untransformed ones leave
// only their address and counts. A test picks entries through installDriver, draws, then reads the
// records. An entry not picked stays null, which is how the front end is made to do that work
// itself. Installing leaves the records alone, so a test that wants a clean start assigns a new
// recorder.
struct SRecordedList {
  std::vector<STLVertex> vertices;
  std::vector<uint16_t> indices;
  uint32_t flags = 0;
};

struct SDriverRecorder {
  std::vector<std::string> calls;               // entry names in call order
  std::vector<SRecordedList> transformedLists;  // APIDLLpolyListTL
  // Kept for comparing addresses only. The array belongs to the caller and may be gone by the time
  // a test looks, so it must not be read through.
  const void* lastListVertices = nullptr;       // APIDLLpolyList / D3DL
  int32_t lastListVertexCount = 0;
  int32_t lastListTriangles = 0;
  uint32_t lastFlags = 0;
  // Different from the 1 that the transformed entry answers, so a test can tell from the return
  // value which route a list took.
  int32_t listResult = 7;  // what APIDLLpolyList answers
  int32_t largestList = 0;    // most vertices or triangles in one untransformed list
  int32_t indexOutside = 0;   // indices of those lists that reached past their vertices
  // Each line segment is stored as its two end points, even when the front end sent a longer
  // strip.
  std::vector<std::array<SD3DTLVertex, 2>> lines;
  std::vector<SD3DTLVertex> dots;
  float transform[16] = {};
  float scaleX = 0, scaleY = 0;
  float light[3] = {};
  float viewport[6] = {};
  float lightVector[4] = {};
  float worldToLight[16] = {};
  float fog[5] = {};
  float lightConstants[4] = {};
  // -1 means that no mode has arrived yet, since 0 is a real mode.
  int32_t cullingMode = -1;
  int32_t textureHandle = 0;  // what APIDLLgetTextureHandle answers

  // Matches whole names, so the stencil entries, which record their argument too, must be asked
  // for with it, as in "APIDLLsetStencilEnable(1)".
  int count(const std::string& name) const {
    int n = 0;
    for (const std::string& c : calls) n += c == name;
    return n;
  }
  int transformedTriangles() const {
    int n = 0;
    for (const SRecordedList& l : transformedLists) n += int(l.indices.size() / 3);
    return n;
  }
};

// An inline variable, so all test sources that include this header share one recorder.
inline SDriverRecorder gRecorder;

namespace recording {

// Notes the list's size and any index past its vertices.
inline void checkList(int32_t n, const uint16_t* idx, int32_t t) {
  gRecorder.largestList = std::max({gRecorder.largestList, n, t});
  // Index n is already outside, as valid ones run from 0 to n - 1. The 16-bit index is widened
  // without a sign, so 0xFFFF compares as 65535. A missing index list is skipped.
  for (int32_t i = 0; idx && i < t * 3; ++i) gRecorder.indexOutside += idx[i] >= n;
}
inline int32_t polyList(const SVertex* v, int32_t n, const uint16_t* idx, int32_t t, uint32_t flags) {
  gRecorder.calls.push_back("APIDLLpolyList");
  checkList(n, idx, t);
  gRecorder.lastListVertices = v;
  gRecorder.lastListVertexCount = n;
  gRecorder.lastListTriangles = t;
  gRecorder.lastFlags = flags;
  return gRecorder.listResult;
}
inline int32_t polyListD3DL(const SLitVertex* v, int32_t n, const uint16_t* idx, int32_t t, uint32_t flags) {
  gRecorder.calls.push_back("APIDLLpolyListD3DL");
  checkList(n, idx, t);
  gRecorder.lastListVertices = v;
  gRecorder.lastListVertexCount = n;
  gRecorder.lastListTriangles = t;
  gRecorder.lastFlags = flags;
  return gRecorder.listResult;
}
inline int32_t polyListTL(STLVertex* v, int32_t n, const uint16_t* idx, int32_t t, uint32_t flags) {
  gRecorder.calls.push_back("APIDLLpolyListTL");
  SRecordedList l;
  // A deep copy, so the record stays right even if the caller fills the same buffer again for its
  // next part.
  l.vertices.assign(v, v + n);
  l.indices.assign(idx, idx + t * 3);
  l.flags = flags;
  gRecorder.transformedLists.push_back(l);
  gRecorder.lastFlags = flags;
  return 1;
}
inline int32_t lineListD3DTL(SD3DTLVertex* v, int32_t n, uint32_t flags) {
  gRecorder.calls.push_back("APIDLLlineListD3DTL");
  // A strip of n points gives n - 1 segments, each inner point ending one and starting the next:
  // four points make three. With n of 0 or 1 the loop does not run.
  for (int i = 0; i + 1 < n; ++i) gRecorder.lines.push_back({v[i], v[i + 1]});
  gRecorder.lastFlags = flags;
  return 1;
}
inline int32_t dotListD3DTL(SD3DTLVertex* v, int32_t n, uint32_t) {
  gRecorder.calls.push_back("APIDLLdotListD3DTL");
  gRecorder.dots.insert(gRecorder.dots.end(), v, v + n);
  return 1;
}
inline int32_t setTransform(const float* m, float sx, float sy, int32_t, const float* light, const float*) {
  gRecorder.calls.push_back("APIDLLsetTransform");
  // The copy takes the size of the recorder's array, so m must point at 16 floats, and light below
  // at 3.
  std::memcpy(gRecorder.transform, m, sizeof gRecorder.transform);
  gRecorder.scaleX = sx;
  gRecorder.scaleY = sy;
  std::memcpy(gRecorder.light, light, sizeof gRecorder.light);
  return 1;
}
inline int32_t setViewport(float x1, float y1, float x2, float y2, float n, float f) {
  gRecorder.calls.push_back("APIDLLsetViewport");
  const float v[6] = {x1, y1, x2, y2, n, f};
  std::memcpy(gRecorder.viewport, v, sizeof v);
  return 1;
}
inline int32_t setLightVector(const float* v, float intensity) {
  gRecorder.calls.push_back("APIDLLsetLightVector");
  const float r[4] = {v[0], v[1], v[2], intensity};
  std::memcpy(gRecorder.lightVector, r, sizeof r);
  return 1;
}
inline int32_t setLightColor(float, float, float) {
  gRecorder.calls.push_back("APIDLLsetLightColor");
  return 1;
}
inline int32_t setLightConstants(float d, float s, float p, float a) {
  gRecorder.calls.push_back("APIDLLsetLightConstants");
  const float r[4] = {d, s, p, a};
  std::memcpy(gRecorder.lightConstants, r, sizeof r);
  return 1;
}
inline int32_t resetDynamicLight() {
  gRecorder.calls.push_back("APIDLLresetDynamicLight");
  return 1;
}
// Only the matrix is kept; the four numbers after it are left unnamed and are not recorded.
inline int32_t addDynamicLight(const float* w2l, float, float, float, float) {
  gRecorder.calls.push_back("APIDLLaddDynamicLight");
  std::memcpy(gRecorder.worldToLight, w2l, sizeof gRecorder.worldToLight);
  return 1;
}
inline int32_t setFog(float r, float g, float b, float s, float e) {
  gRecorder.calls.push_back("APIDLLsetFog");
  const float f[5] = {r, g, b, s, e};
  std::memcpy(gRecorder.fog, f, sizeof f);
  return 1;
}
inline int32_t enableCulling(int32_t mode) {
  gRecorder.calls.push_back("APIDLLenableCulling");
  gRecorder.cullingMode = mode;
  return 1;
}
inline int32_t setTextureClamp(int32_t, int32_t, int32_t) {
  gRecorder.calls.push_back("APIDLLsetTextureClamp");
  return 1;
}
inline int32_t getTextureHandle() {
  gRecorder.calls.push_back("APIDLLgetTextureHandle");
  // Answers whatever the test stored beforehand, 0 unless it set one.
  return gRecorder.textureHandle;
}
inline int32_t selectTextureByHandle(int32_t, int32_t) {
  gRecorder.calls.push_back("APIDLLselectTextureByHandle");
  return 1;
}

inline int32_t setStencilEnable(int32_t on) {
  // Any value but 0 is recorded as 1. With the argument in the name, the list of calls alone shows
  // the order and the settings of a stencil pass.
  gRecorder.calls.push_back(on ? "APIDLLsetStencilEnable(1)" : "APIDLLsetStencilEnable(0)");
  return 1;
}
inline int32_t setStencilPass(int32_t type) {
  gRecorder.calls.push_back("APIDLLsetStencilPass(" + std::to_string(type) + ")");
  return 1;
}
inline int32_t setStencilFunc(int32_t always) {
  gRecorder.calls.push_back("APIDLLsetStencilFunc(" + std::to_string(always) + ")");
  return 1;
}

}  // namespace recording

// The entries a recording driver exports.
enum : unsigned {
  // Each value is a bit of its own, so a test joins the groups it needs with |, for instance 1 | 2
  // for both kinds of triangle list.
  kRecordPolyList = 1,     // APIDLLpolyList and APIDLLpolyListD3DL
  kRecordTransformed = 2,  // APIDLLpolyListTL
  kRecordLines = 4,        // APIDLLlineListD3DTL and APIDLLdotListD3DTL
  kRecordState = 8,        // transform, viewport, lights, fog, culling, texture handles
  kRecordStencil = 16,     // the three stencil entries
};

// Starts every test from the front end's start state with no driver.
class Mini3DTest : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  // Runs also when an ASSERT has ended the test early, so its settings and driver do not leak into
  // tests of other fixtures.
  void TearDown() override { reset(); }

  // The table is emptied and switched off before the module is reset, so nothing in that reset can
  // reach a recording entry or leave a call in the new recorder.
  static void reset() {
    gDriverTable = SDriverTable{};
    gDriverActive = 0;
    gRecorder = SDriverRecorder{};
    mini3d::resetModuleState();
  }

  // Fills the chosen entries and makes the driver active.
  static void installDriver(unsigned entries) {
    SDriverTable& t = gDriverTable;
    // Starts from an empty table, so a second call replaces the earlier choice and does not add to
    // it. Entries that a test sets by hand must therefore come after this call.
    t = SDriverTable{};
    if (entries & kRecordPolyList) {
      t.APIDLLpolyList = recording::polyList;
      t.APIDLLpolyListD3DL = recording::polyListD3DL;
    }
    if (entries & kRecordTransformed) t.APIDLLpolyListTL = recording::polyListTL;
    if (entries & kRecordLines) {
      t.APIDLLlineListD3DTL = recording::lineListD3DTL;
      t.APIDLLdotListD3DTL = recording::dotListD3DTL;
    }
    if (entries & kRecordState) {
      t.APIDLLsetTransform = recording::setTransform;
      t.APIDLLsetViewport = recording::setViewport;
      t.APIDLLsetLightVector = recording::setLightVector;
      t.APIDLLsetLightColor = recording::setLightColor;
      t.APIDLLsetLightConstants = recording::setLightConstants;
      t.APIDLLresetDynamicLight = recording::resetDynamicLight;
      t.APIDLLaddDynamicLight = recording::addDynamicLight;
      t.APIDLLsetFog = recording::setFog;
      t.APIDLLenableCulling = recording::enableCulling;
      t.APIDLLsetTextureClamp = recording::setTextureClamp;
      t.APIDLLgetTextureHandle = recording::getTextureHandle;
      t.APIDLLselectTextureByHandle = recording::selectTextureByHandle;
    }
    if (entries & kRecordStencil) {
      t.APIDLLsetStencilEnable = recording::setStencilEnable;
      t.APIDLLsetStencilPass = recording::setStencilPass;
      t.APIDLLsetStencilFunc = recording::setStencilFunc;
    }
    // Set last, once the table is filled, and set even when no group was chosen: that gives an
    // active driver without entries.
    gDriverActive = 1;
  }

  // The standard view: 640 x 480, zoom 1, camera at the origin looking along +z.
  static void standardView() {
    CMini3D::setViewport(0, 0, 639, 479);
    CMini3D::setZoom(1.0f);
    CMini3D::setCameraPosition(CVector(0, 0, 0));
    CMini3D::setCameraMatrix(CVector(0, 0, 0));
    CMini3D::setPosition(CVector(0, 0, 0));
  }
};
