// A driver table of the world tests' own: keeps a copy of every polygon
// list the 3D front end hands it (plain and pre-lit vertices), so that a
// test can look at what a world draw produced. The fixture starts and ends
// each test with the front end in its start state and the standard view:
// 640 x 480, zoom 1, the camera at the origin looking along +z.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "render/driver_binding.h"
#include "render/mini3d.h"
#include "render/mini3d_internal.h"

struct SDrawnList {
  std::vector<SVertex> vertices;        // plain lists
  std::vector<SLitVertex> litVertices;  // pre-lit lists
  std::vector<uint16_t> indices;
  uint32_t flags = 0;
  int vertexCount() const { return int(vertices.empty() ? litVertices.size() : vertices.size()); }
  int triangles() const { return int(indices.size() / 3); }
};

inline std::vector<SDrawnList> gDrawnLists;

namespace draw_recorder {

inline int32_t polyList(const SVertex* v, int32_t n, const uint16_t* idx, int32_t t, uint32_t flags) {
  SDrawnList list;
  list.vertices.assign(v, v + n);
  list.indices.assign(idx, idx + t * 3);
  list.flags = flags;
  gDrawnLists.push_back(list);
  return 1;
}
inline int32_t polyListLit(const SLitVertex* v, int32_t n, const uint16_t* idx, int32_t t, uint32_t flags) {
  SDrawnList list;
  list.litVertices.assign(v, v + n);
  list.indices.assign(idx, idx + t * 3);
  list.flags = flags;
  gDrawnLists.push_back(list);
  return 1;
}
inline int32_t accept(const float*, float, float, int32_t, const float*, const float*) { return 1; }

}  // namespace draw_recorder

class WorldDrawTest : public ::testing::Test {
 protected:
  void SetUp() override {
    reset();
    gDriverTable.APIDLLpolyList = draw_recorder::polyList;
    gDriverTable.APIDLLpolyListD3DL = draw_recorder::polyListLit;
    gDriverTable.APIDLLsetTransform = draw_recorder::accept;
    gDriverActive = 1;
    CMini3D::setViewport(0, 0, 639, 479);
    CMini3D::setZoom(1.0f);
    CMini3D::setNearFar(1.0f, 8192.0f);
    CMini3D::setCameraPosition(CVector(0, 0, 0));
    CMini3D::setCameraMatrix(CVector(0, 0, 0));
    CMini3D::setPosition(CVector(0, 0, 0));
  }
  void TearDown() override { reset(); }
  static void reset() {
    gDriverTable = SDriverTable{};
    gDriverActive = 0;
    gDrawnLists.clear();
    mini3d::resetModuleState();
  }
};
