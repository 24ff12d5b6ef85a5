// Simple models: one mesh of SVertex vertices (one list per animation frame),
// triangles of three 16-bit vertex indices and one material. The part type of
// the multi-part models, also used alone by the world and vehicle code.
//
// Vertices live in a vertex block (frame f starts at f x vertexCapacity),
// faces in a vertex block too, so both go to the driver as they are. The
// model owns its blocks and its driver-side optimized mesh.
#pragma once

#include <cstdint>

#include "drivers/common/driver_interface.h"
#include "foundation/math/vector.h"
#include "render/material.h"
#include "render/picking.h"

class CInStream;
struct CXform;

constexpr int kModelVersion = 1;          // version of the simple model text form
constexpr int kImportCapacity = 20000;    // vertices and faces of a part being imported
constexpr int kMaxMeshIndex = 65535;      // highest count 16-bit indices can address

class CSimpleModel {
 public:
  CSimpleModel();
  ~CSimpleModel();
  CSimpleModel(const CSimpleModel&) = delete;
  CSimpleModel& operator=(const CSimpleModel&) = delete;

  // ---- memory
  // Grows the blocks to at least these capacities (negative keeps the size).
  void allocMemory(int vertices, int faces);
  // Sets the counts that are not negative and allocates the blocks anew.
  void resize(int vertices, int frames, int faces);
  // The frame's first vertex (fatal for a frame out of range).
  SVertex* getVertexList(int frame);
  // Frees every block and the optimized mesh; the counts become 0.
  void freeMemory();

  // ---- files
  // The simple model text form (fatal on a malformed stream).
  void load(CInStream* stream);
  bool read(CInStream* stream, SModelError& error);

  // ---- drawing
  void render(float frame);
  void renderOptimized();
  void renderMaterial();
  void glossMap();
  void highlight();

  // ---- material
  void setMaterial(float diffuse, float specular, float power, int transparent, int shiny);
  void setTextureName(const char* name);
  void setSecondTextureName(const char* name);
  void setGlossMode(int mode);
  STextureRef& getTexture() { return material.texture; }
  STextureRef& getSecondTexture() { return material.secondTexture; }
  void loadTextures();

  // ---- geometry
  // Widens min and max by every vertex of every frame.
  void computeBounds(CVector& min, CVector& max) const;
  void computeBasis();
  void scale(float factor);
  void scaleXYZ(const CVector& factors);
  void translate(const CVector& offset);
  void recentre(const CVector& min, const CVector& max);
  void transform(const CXform& xform);
  // Replaces best and bestDistance (squared) with a nearer vertex of frame 0.
  void findNearestVertex(const CVector& point, CVector& best, float& bestDistance) const;
  void removeBackFaces();
  // The ray parameter (in lengths of direction) of the nearest front-facing
  // hit below limit, kNoHit for none; hit holds the last accepted hit.
  float rayIntersect(const CVector& origin, const CVector& direction, float frame, SRayHit* hit, float limit) const;

  // ---- import of the binary and key-frame forms
  void beginQVTLImport(const char* textureName);
  // Index of an equal vertex, or of the vertex appended.
  int logVertex(const SVertex& vertex);
  // Appends the fan of triangles (0, i, i + 1) over corners (their logVertex indices).
  void addFan(const int* corners, int count, const char* tooManyMessage);
  void endQVTLImport();
  // Reallocates the blocks to exactly the counts.
  void shrinkLists();
  // 1 when the counts and every face index are safe to draw.
  int checkIndices() const;

  // Recomputes the model's own bounds and marks the optimized mesh stale.
  void geometryChanged();

  int32_t vertexCount = 0;
  int32_t vertexCapacity = 0;
  int32_t frameCount = 0;
  SVertex* vertices = nullptr;
  int32_t faceCount = 0;
  int32_t faceCapacity = 0;
  uint16_t* faces = nullptr;  // three indices per face
  int32_t meshHandle = 0;
  int32_t meshCurrent = 0;
  SMaterial material;
  CVector boundsMin;
  CVector boundsMax;
  SUVBasisVectors* basis = nullptr;  // per vertex slot of every frame, or null

 private:
  void remakeMesh();
  void positionsChanged(void (*change)(SVertex&, const void*), const void* argument);
};
