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
  // The block form: int32 vertex, frame and face counts, the 172-byte
  // material (its texture handle read as 0), the vertices of every frame
  // (32 bytes each) and the faces (6 bytes each).
  void loadBlock(CInStream* stream);
  bool readBlock(CInStream* stream, SModelError& error);
  // Makes this model a deep copy of another (a fresh optimized mesh).
  void copyFrom(const CSimpleModel& other);

  // ---- drawing
  void render(float frame);
  void renderOptimized();
  void renderMaterial();
  void glossMap();
  void highlight();
  // The optimized mesh drawn with the caller's faces.
  int renderFaces(const uint16_t* faceList, int count);
  // Shiny meshes only: texture coordinates from the camera-space normals (a
  // sphere map of the texture the caller selected), the texture coordinates
  // of the projected shadow texture, and a plain redraw.
  void envMap();
  void projectedTexture();
  void redrawShiny();
  // Stencil shadow volume of frame 0: each triangle facing the light becomes
  // a closed prism pushed length along the light vector (fromPoint 0) or away
  // from the point light (fromPoint 1), drawn once counting its back faces
  // up and once counting its front faces down. The triangles extruded.
  int shadowVolume(const CVector& light, int fromPoint, float length);

  // ---- material
  void setMaterial(float diffuse, float specular, float power, int transparent, int shiny);
  void setTextureName(const char* name);
  void setSecondTextureName(const char* name);
  void setGlossMode(int mode);
  STextureRef& getTexture() { return material.texture; }
  STextureRef& getSecondTexture() { return material.secondTexture; }
  void loadTextures();
  // The texture on stage 0 and, when named, the second texture on stage 1,
  // with the light constants.
  void selectTextures();
  void clearTextureHandle() { material.texture.handle = 0; }
  bool hasSecondTexture() const { return material.hasSecondTexture(); }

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
  // Index of a vertex of frame 0 equal in all eight values, or -1.
  int findVertex(const SVertex& vertex) const;
  // Appends a vertex / a face (single-frame models), growing the lists by
  // 100 when full; the new index.
  int addVertex(const SVertex& vertex);
  int addFace(int a, int b, int c);
  // Bytes the model takes: 236 + frames x vertices x 32 + faces x 6.
  int memorySize() const;
  // The bounds against the view's six planes: 0 outside, 1 partly inside, 2 inside.
  int boundsVisibility() const;
  // The ray parameter (in lengths of direction) of the nearest front-facing
  // hit below limit, kNoHit for none; hit holds the last accepted hit.
  float rayIntersect(const CVector& origin, const CVector& direction, float frame, SRayHit* hit, float limit) const;

  // ---- import of the binary and key-frame forms
  void beginQVTLImport(const char* textureName);
  // Index of an equal vertex, or of the vertex appended.
  int logVertex(const SVertex& vertex);
  // Whether logVertex takes the vertex: one already held, or room for a new one.
  bool canLogVertex(const SVertex& vertex) const;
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
