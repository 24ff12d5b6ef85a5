/*
 * Stands in collision boxes for tree trunks. buildTreeCollisionShapes must run first, once the
 * terrain's tree models exist: it measures a trunk box per tree kind and the largest radius.
 * placeTreeCollisionBoxes then starts the count of used boxes from zero, finds the terrain meshes
 * around each vehicle and lets addTreeCollisionBoxes fill boxes from a fixed pool for the trees
 * within reach. The boxes with an index below gBoxesInUse are the current ones; those above keep
 * whatever an earlier placement left.
 */
#include "sim/tree_collision.h"

#include <algorithm>
#include <cmath>

#include "foundation/system/text_format.h"
#include "render/model_3d.h"
#include "sim/vehicle.h"
#include "world/box.h"
#include "world/ground.h"
#include "world/situation.h"

namespace {

// Headings are bytes with 256 steps to a turn: 64 gives a quarter turn.
constexpr float kHeadingStep = 2.0f * 3.14159265358979f / 256.0f;

STreeShape gShapes[kTreeKinds] = {};
float gMaxTreeRadius = 0.0f;
int gBoxesInUse = 0;

// The pool, built on first use: 128 boxes, each with a property set of its
// own and the identity orientation.
CTreeCollisionBox* pool() {
  // The array is never freed or moved, so pointers from treeCollisionBox stay valid, though the
  // boxes' contents change with each placement.
  static CTreeCollisionBox* boxes = [] {
    auto* made = new CTreeCollisionBox[kTreeCollisionBoxes];
    for (int i = 0; i < kTreeCollisionBoxes; ++i) made[i].props->scrapePoints = made[i].props->scrape;
    return made;
  }();
  return boxes;
}

float boundRadius(const CBox* object) { return object->props ? object->props->boundRadius : 0.0f; }

}  // namespace

const STreeShape& treeShape(int kind) { return gShapes[kind & (kTreeKinds - 1)]; }
float maxTreeRadius() { return gMaxTreeRadius; }
int treeCollisionBoxesInUse() { return gBoxesInUse; }
CTreeCollisionBox* treeCollisionBox(int i) { return i >= 0 && i < kTreeCollisionBoxes ? &pool()[i] : nullptr; }

void buildTreeCollisionShapes() {
  gMaxTreeRadius = 0.0f;
  for (int k = 0; k < kTreeKinds; ++k) {
    const C3DModel& model = *gGround->getTreeModel(k);
    // The limits start inverted, so a model without a trunk vertex leaves min above max, which is
    // caught below.
    float minX = 1000.0f, minZ = 1000.0f, maxX = -1000.0f, maxZ = -1000.0f;
    CVector lo, hi;
    model.getBoundingBox(lo, hi);
    // The trunk: every vertex within 5 feet of the model's bottom.
    for (int p = 0; p < model.partCount; ++p) {
      const CSimpleModel* part = model.parts[p];
      if (!part || !part->vertices) continue;
      for (int f = 0; f < part->frameCount; ++f)
        for (int v = 0; v < part->vertexCount; ++v) {
          // Frames lie vertexCapacity apart, not vertexCount: with a capacity of 100, vertex 5 of
          // frame 2 is element 205.
          const SVertex& vertex = part->vertices[f * part->vertexCapacity + v];
          if (vertex.y >= lo.y + 5.0f) continue;
          minX = std::min(minX, vertex.x);
          maxX = std::max(maxX, vertex.x);
          minZ = std::min(minZ, vertex.z);
          maxZ = std::max(maxZ, vertex.z);
        }
    }
    if (minX > maxX) minX = maxX = 0.0f;  // no trunk found: a box without width
    if (minZ > maxZ) minZ = maxZ = 0.0f;
    STreeShape& s = gShapes[k];
    s.centreOffset = CVector((minX + maxX) * 0.5f, 0.0f, (minZ + maxZ) * 0.5f);
    // The box takes 65% of the measured width: a trunk 2 ft across gives a half width of 0.65 ft.
    const float hx = (maxX - minX) * 0.5f * 0.65f, hz = (maxZ - minZ) * 0.5f * 0.65f;
    const float base = gGround->getTreeBase(k);
    s.minCorner = CVector(-hx, lo.y + base, -hz);
    s.maxCorner = CVector(hx, base + 0.3f * (hi.y - lo.y), hz);
    // The box is not centred in height, so the larger absolute value per axis is taken; the radius
    // then reaches the farthest corner.
    const CVector reach(std::max(std::fabs(s.minCorner.x), s.maxCorner.x), std::max(std::fabs(s.minCorner.y), s.maxCorner.y),
                        std::max(std::fabs(s.minCorner.z), s.maxCorner.z));
    s.radius = reach.length();
    const CVector& a = s.minCorner;
    const CVector& b = s.maxCorner;
    const CVector points[kTreeScrapePoints] = {CVector(),           CVector(a.x, a.y, b.z), CVector(b.x, a.y, b.z),
                                               CVector(a.x, b.y, b.z), CVector(b.x, b.y, b.z), CVector(a.x, b.y, a.z),
                                               CVector(b.x, b.y, a.z), CVector(a.x, a.y, a.z), CVector(b.x, a.y, a.z)};
    std::copy(points, points + kTreeScrapePoints, s.scrape);
    gMaxTreeRadius = std::max(gMaxTreeRadius, s.radius);
  }
  CTreeCollisionBox* boxes = pool();
  for (int i = 0; i < kTreeCollisionBoxes; ++i) {
    boxes[i].wOrient = CVector();
    boxes[i].orientation.setIdentity();
  }
}

void addTreeCollisionBoxes(CVehicle* vehicle, int treeCount, const CVector* positions, const uint8_t* headings,
                           int meshIndex) {
  const float vehicleRadius = boundRadius(vehicle);
  const CVector& v = vehicle->wPos;
  const int perRow = gGround->getMeshCount();
  for (int i = 0; i < treeCount && i < kMaxMeshTrees; ++i) {
    // A tree's kind follows from its place in the mesh's list: tree 6 is of kind 2.
    const STreeShape& shape = gShapes[i & 3];
    const float reach = shape.radius + vehicleRadius;
    const CVector& tree = positions[i];
    const CVector d = wrappedDifference(tree, v);  // the short way round the world's edge
    // Compares each axis on its own, a cube around the vehicle rather than a sphere. Written as a
    // negation, it also skips a tree whose distance is not a number.
    if (!(std::fabs(d.z) < reach && std::fabs(d.x) < reach && std::fabs(d.y) < reach)) continue;
    if (gBoxesInUse >= kTreeCollisionBoxes) return;
    CTreeCollisionBox& box = pool()[gBoxesInUse];
    CMatrix turn;
    turn.setAngles(CVector(0.0f, float(headings[i]) * kHeadingStep, 0.0f));
    // Only the centre offset turns with the tree's heading. The box keeps its identity
    // orientation, so its sides stay parallel to the world axes.
    box.wPos = tree + turn.multiply(shape.centreOffset);
    propsStruct& props = *box.props;
    props.boundRadius = shape.radius;
    props.minCorner = shape.minCorner;
    props.maxCorner = shape.maxCorner;
    props.scrapePoints = props.scrape;
    std::copy(shape.scrape, shape.scrape + kTreeScrapePoints, props.scrape);
    copyText(props.soundEffectWavName, sizeof props.soundEffectWavName, "IAMATREE");
    // Undoes row x perRow + column: with 16 meshes a row, mesh 35 is column 3 of row 2.
    box.meshColumn = meshIndex % perRow;
    box.meshRow = meshIndex / perRow;
    box.treeIndex = i;
    ++gBoxesInUse;
  }
}

void placeTreeCollisionBoxes(CSituation& situation) {
  gBoxesInUse = 0;
  const int perRow = gGround->getMeshCount();
  for (int n = 0; n < situation.vehicleCount && gBoxesInUse < kTreeCollisionBoxes; ++n) {
    CVehicle& vehicle = situation.vehicles[n];
    const float reach = boundRadius(&vehicle) + gMaxTreeRadius;
    const CVector& p = vehicle.wPos;
    // A square narrower than a mesh touches no mesh beyond those under its corners, so four
    // lookups find the trees in reach.
    const CVector corners[4] = {CVector(p.x - reach, 0.0f, p.z + reach), CVector(p.x + reach, 0.0f, p.z + reach),
                                CVector(p.x + reach, 0.0f, p.z - reach), CVector(p.x - reach, 0.0f, p.z - reach)};
    int handled[4];
    int handledCount = 0;
    for (const CVector& corner : corners) {
      int mz = 0, mx = 0;
      gGround->getMeshIndices(gGround->wrapPosition(corner), &mz, &mx);
      const int mesh = mz * perRow + mx;
      // Corners can share a mesh; without this check its trees would get a box for each such
      // corner.
      if (std::find(handled, handled + handledCount, mesh) != handled + handledCount) continue;
      handled[handledCount++] = mesh;
      STreeGrid& grid = gGround->getMeshTreeGrid(mz, mx);
      addTreeCollisionBoxes(&vehicle, grid.count, grid.positions, grid.headings, mesh);
    }
  }
}

void getTreeBoxCorners(CSituation*, int kind, CVector* outMin, CVector* outMax) {
  const STreeShape& s = treeShape(kind);
  if (outMin) *outMin = s.minCorner;
  if (outMax) *outMax = s.maxCorner;
}

void getTreeBoxCentre(CSituation*, int kind, CVector* outCentre) {
  if (outCentre) *outCentre = treeShape(kind).centreOffset;
}
