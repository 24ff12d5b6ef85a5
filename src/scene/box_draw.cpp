/*
 * Supplies the two hooks through which world objects enter the display list and get drawn, passing
 * vehicles on to their own functions. Other objects are filtered first; drawing then sets
 * position, rotation and light and renders the model, or builds a box from the property set's
 * corners when there is no name. Ground box faces are textured by 16-bit codes that hold a texture
 * index and the turning of the image. Fade and transform are read from the display list's current
 * entry, so they must be set before the draw hook runs.
 */
#include "scene/box_draw.h"

#include <cstring>

#include "foundation/io/byte_order.h"
#include "world/race_state.h"
#include "render/mini3d.h"
#include "render/model_3d.h"
#include "render/texture_list.h"
#include "foundation/config/settings.h"
#include "sim/vehicle.h"
#include "scene/truck_draw.h"
#include "world/box.h"
#include "scene/display_list.h"
#include "world/ground.h"
#include "world/weather.h"

namespace {

// The box's twelve triangles over its 24 vertices.
constexpr uint16_t kBoxIndices[36] = {0,  4,  6,  0,  6,  2,  1,  3,  7,  1,  7,  5,  8,  9,  13, 8,  13, 12,
                                      10, 14, 15, 10, 15, 11, 16, 18, 19, 16, 19, 17, 20, 21, 23, 20, 23, 22};
// Each of the 8 corners occurs three times, once for each face direction, because a vertex carries
// only one normal.
constexpr int kBoxVertices = 24;
constexpr float kTreeSunIntensity = 0.1f;

// The 24 vertices of the box between the corners: four per face, the
// position by the index's bits, the outward normal of the face group.
void buildBoxVertices(const CVector& lo, const CVector& hi, float uv, SVertex (&out)[kBoxVertices]) {
  // Bits 0, 1 and 2 of k choose the high x, y and z. Vertex 13 has k = 5, so it lies at high x,
  // low y, high z, and as one of 8 .. 15 it gets the normal -y.
  for (int i = 0; i < kBoxVertices; ++i) {
    const int k = i & 7;
    CVector n;
    if (i < 8) n.x = k & 1 ? 1.0f : -1.0f;
    else if (i < 16) n.y = k & 2 ? 1.0f : -1.0f;
    else n.z = k & 4 ? 1.0f : -1.0f;
    out[i] = SVertex{k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z, n.x, n.y, n.z, uv, uv};
  }
}

// Face code n (1 .. 6) of a ground box: the n-th 16-bit value after the
// first two bytes of the property set's name field.
uint16_t faceCode(const propsStruct& props, int n) {
  // Code 1 is in bytes 2 and 3, code 6 in bytes 12 and 13. The first byte of the field must be
  // zero for a ground box, since drawBoxObject takes anything else for a name.
  return readLE16(reinterpret_cast<const uint8_t*>(props.staticName) + 2 * n);
}

void drawGroundBox(const propsStruct& props) {
  SVertex v[kBoxVertices];
  // The texture coordinates given here do not matter, as drawBoxFace replaces them.
  buildBoxVertices(props.minCorner, props.maxCorner, 0.0f, v);
  drawBoxFace(v, 4, 0, 2, 6, faceCode(props, 4));
  drawBoxFace(v, 1, 5, 7, 3, faceCode(props, 3));
  drawBoxFace(v, 12, 13, 9, 8, faceCode(props, 6));
  drawBoxFace(v, 10, 11, 15, 14, faceCode(props, 5));
  drawBoxFace(v, 16, 17, 19, 18, faceCode(props, 1));
  drawBoxFace(v, 21, 20, 22, 23, faceCode(props, 2));
}

// Reached for unnamed objects other than ground boxes, which the display list filter admits only
// on levels of kind 4.
void drawPlainBox(const propsStruct& props) {
  SVertex v[kBoxVertices];
  buildBoxVertices(props.minCorner, props.maxCorner, 0.5f, v);
  CMini3D::selectWhiteTexture();
  CMini3D::setZBufferMode(192);
  CMini3D::enableAlphaBlending();
  CMini3D::setOpacity(0.5f);
  CMini3D::polyList(v, kBoxVertices, kBoxIndices, 12);
  CMini3D::setOpacity(1.0f);
  CMini3D::disableAlphaBlending();
}

}  // namespace

// Rotation comes first and the swaps then act on the corners' new values, so the order matters.
// With no rotation the first swap mirrors u and the second mirrors v; both together equal a
// rotation of 2.
void faceCornerCoordinates(uint16_t code, float lo, float hi, float uv[4][2]) {
  const float base[4][2] = {{lo, hi}, {hi, hi}, {hi, lo}, {lo, lo}};
  const int r = (code >> kFaceRotateShift) & 3;
  for (int k = 0; k < 4; ++k) {
    uv[k][0] = base[(k + r) & 3][0];
    uv[k][1] = base[(k + r) & 3][1];
  }
  auto swap = [&](int a, int b) {
    for (int c = 0; c < 2; ++c) {
      const float t = uv[a][c];
      uv[a][c] = uv[b][c];
      uv[b][c] = t;
    }
  };
  if (code & kFaceSwapSides) {
    swap(0, 1);
    swap(3, 2);
  }
  if (code & kFaceSwapDiagonal) {
    swap(0, 3);
    swap(1, 2);
  }
}

void drawBoxFace(const SVertex* vertices, int c0, int c1, int c2, int c3, uint16_t code) {
  // The level's texture list stops the program on an index it does not
  // hold (a damaged layer file), as the terrain's own draw does.
  const int texture = code & kFaceTextureMask;
  CTextureList* list = gGround ? gGround->textureList : nullptr;
  if (list) list->select(texture);
  else CMini3D::selectWhiteTexture();
  float lo, hi;
  // The range stops short of the texture's edges, by 1/32 in the last case and 1/128 in the middle
  // one. Since lo and hi lie evenly about 0.5, turned and mirrored faces cover the same area.
  if (gTextureSize == 256) {
    hi = 0.9999024f;
    lo = 0.0000977f;
  } else if (gLevelType == 4) {
    hi = 0.9921875f;
    lo = 0.0078125f;
  } else {
    hi = 0.96875f;
    lo = 0.03125f;
  }
  float uv[4][2];
  faceCornerCoordinates(code, lo, hi, uv);
  SVertex face[4];
  const int corners[4] = {c0, c1, c2, c3};
  for (int k = 0; k < 4; ++k) {
    // Works on copies, so the caller's vertices keep their own coordinates.
    face[k] = vertices[corners[k]];
    face[k].u = uv[k][0];
    face[k].v = uv[k][1];
  }
  // Both triangles run against the order of the corners passed in, so callers must keep that order
  // for the face to point outwards.
  static constexpr uint16_t kFaceIndices[6] = {0, 3, 2, 0, 2, 1};
  CMini3D::polyList(face, 4, kFaceIndices, 2);
}

namespace {

// Slot 2 of the world objects: the named ones, ground boxes and (on levels
// of kind 4) every object but a checkpoint, within the detail level.
int addBoxObjectToDisplayList(CBox& box) {
  const bool named = box.props && box.props->staticName[0];
  if (!named && !boxCast<CGroundBox>(&box) && gLevelType != 4) return 0;
  // Comes after the name test, so that a checkpoint with a name is left out too.
  if (boxCast<CCheckpoint>(&box)) return 0;
  if (box.priority > detailLevel) return 0;
  return gDisplayList.add(&box);
}

void drawBoxObject(CBox& box) {
  // Outside real time the draw position is taken from the world position; in real time the value
  // already stored is used.
  if (!gRealTimeFlag) box.drawPosition = box.wPos;
  CMini3D::setPosition(box.drawPosition);
  if (boxCast<CNonCollideFacing>(&box)) {
    // Only the heading is taken from the camera, so the object turns towards the view about the
    // vertical and keeps its own pitch and bank.
    const CVector camera = CMini3D::getCameraAngles();
    CMini3D::pushRotation(CVector(box.wOrient.x, camera.y, box.wOrient.z), CVector());
  } else if (gRealTimeFlag && gDisplayList.currentTransform) {
    CMini3D::pushTransform(*gDisplayList.currentTransform);
  } else {
    CMini3D::pushMatrix(box.orientation, CVector());
  }
  // Trees get weak direct light and doubled ambient light. Both are global drawing state, hence
  // the reset after the matrix is popped.
  const bool tree = boxCast<CTree>(&box) != nullptr;
  if (tree) {
    CMini3D::setLightVector(gWeather.getLightDirection(), kTreeSunIntensity);
    CMini3D::setAmbientLight(2.0f * gWeather.getAmbientLight());
  }
  if (box.props && box.props->staticName[0]) {
    const float fade = gDisplayList.currentFade;
    // A named object without a model draws nothing; it does not fall back to the plain box.
    if (box.props->model) {
      const bool blend = fade < 1.0f;
      if (blend) {
        CMini3D::enableAlphaBlending();
        CMini3D::setOpacity(fade);
      }
      box.props->model->render(box.getAnimationTime());
      if (blend) CMini3D::disableAlphaBlending();
    }
  } else if (box.props) {
    if (boxCast<CGroundBox>(&box)) drawGroundBox(*box.props);
    else drawPlainBox(*box.props);
  }
  CMini3D::popMatrix();
  if (tree) {
    CMini3D::setLightVector(gWeather.getLightDirection(), gWeather.getSunIntensity());
    CMini3D::setAmbientLight(gWeather.getAmbientLight());
  }
}

}  // namespace

const SBoxDrawHooks& boxDrawHooks() {
  // Built on the first call and shared by later ones, so the returned reference stays valid.
  static const SBoxDrawHooks kHooks = [] {
    SBoxDrawHooks h;
    h.addToDisplayList = [](CBox& box) {
      // The vehicle test comes first, so vehicles bypass the name, level and priority filter for
      // other objects.
      CVehicle* vehicle = boxCast<CVehicle>(&box);
      return vehicle ? addVehicleToDisplayList(*vehicle) : addBoxObjectToDisplayList(box);
    };
    h.draw = [](CBox& box) {
      if (CVehicle* vehicle = boxCast<CVehicle>(&box)) drawVehicle(*vehicle);
      else drawBoxObject(box);
    };
    return h;
  }();
  return kHooks;
}
