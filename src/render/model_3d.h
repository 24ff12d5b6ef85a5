// Multi-part models: up to 100 named simple models (parts), each with a
// visibility flag, loaded by file name from the folder "models" in the
// multi-part text form, the key-frame form (".KFM") or the tagged binary form
// (".BIN", binary_model.h). Models of two or four parts named "OPAQUEL",
// "OPAQUE", "TRANSPL" and "TRANSP" switch between near and far parts by their
// projected size.
#pragma once

#include <cstdint>

#include "foundation/math/vector.h"
#include "render/model.h"
#include "render/simple_model.h"

class CInStream;
struct CXform;

constexpr int kMaxModelParts = 100;
constexpr int kModelPartNameSize = 32;

// Detail parts, by their index in C3DModel::detailParts.
enum : int { kDetailOpaqueNear = 0, kDetailOpaque = 1, kDetailTransparentNear = 2, kDetailTransparent = 3 };

// The part of the last nearest hit of C3DModel::rayIntersect.
extern int gRayHitPart;

class C3DModel {
 public:
  C3DModel();
  ~C3DModel();
  C3DModel(const C3DModel&) = delete;
  C3DModel& operator=(const C3DModel&) = delete;

  // ---- files (fatal on a malformed or missing file; read returns false instead)
  void load(const char* name);
  bool read(const char* name, SModelError& error);
  void loadKFM(const char* name);
  bool readKFM(const char* name, SModelError& error);
  void loadBin(const char* name);
  bool readBin(const char* name, SModelError& error);
  // The version-1 binary form: int32 version (1), part count and detail
  // switch, float detail threshold, then per part 32 name bytes, an int32
  // visible flag and the part in the simple model's block form.
  void loadBinary(CInStream* stream);
  bool readBinary(CInStream* stream, SModelError& error);
  // Makes this model a deep copy of another (parts, names, flags, bounds).
  void copyFrom(const C3DModel& other);

  // ---- parts
  // Frees all parts and creates count empty ones (at most kMaxModelParts).
  void allocMemory(int count);
  void freeParts();
  // Appends an empty named part; its index.
  int addPart(const char* name);
  // The first part named name (without regard to case), or -1.
  int findPart(const char* name) const;
  void setPartName(int index, const char* name);
  // Exchanges two parts with their names and visible flags.
  void swapParts(int a, int b);
  // The first part whose material equals material (sameMaterial), or -1.
  int findMaterial(const SMaterial& material) const;
  // Bytes the model takes: 3864 plus each part's memorySize.
  int memorySize() const;

  // ---- drawing
  void render(float frame);
  void glossMap();
  void highlight();
  void renderMaterial();
  // The environment-map, projected-texture, plain-redraw and shadow-volume
  // passes of every visible part (simple_model.h); the volume's triangles.
  void envMap();
  void projectedTexture();
  void redrawShiny();
  int shadowVolume(const CVector& light, int fromPoint, float length);

  // ---- forwarded to every part
  void setMaterial(float diffuse, float specular, float power, int transparent, int shiny);
  void setTextureName(const char* name);
  void setSecondTextureName(const char* name);
  void setGlossMode(int mode);
  void removeBackFaces();
  void loadTextures();
  void scale(float factor);
  void scaleXYZ(const CVector& factors);
  void translate(const CVector& offset);
  // Moves every part so that the model's bounds are centred on the origin.
  void recentre();
  void transform(const CXform& xform);
  void computeBasis();
  STextureRef* getTexture();
  STextureRef* getSecondTexture();

  // ---- geometry
  void getBoundingBox(CVector& min, CVector& max) const;
  // Maximum minus minimum corner.
  CVector getBoundsSize() const;
  // The nearest vertex of every part's first frame within about 316.2, else (0, 0, 0).
  CVector findNearestVertex(const CVector& point) const;
  // Finds the detail parts and sets the detail switch.
  void findDetailParts();
  // 0 when the bounds lie wholly outside one plane of the view.
  int isVisible() const;
  // The nearest hit over all parts (kNoHit for none); the part hit goes to gRayHitPart.
  float rayIntersect(const CVector& origin, const CVector& direction, float frame, SRayHit* hit, float limit) const;
  void computeBounds();

  int32_t partCount = 0;
  CSimpleModel* parts[kMaxModelParts] = {};
  char partNames[kMaxModelParts][kModelPartNameSize] = {};
  uint8_t visible[kMaxModelParts];
  int32_t detailSwitch = 0;
  float detailThreshold = 50.0f;
  int32_t detailParts[4] = {-1, -1, -1, -1};
  CVector boundsMin;
  CVector boundsMax;

 private:
  bool readText(const char* name, SModelError& error);
  // The key-frame form's lines; readKFM turns a refused allocation into "out of memory".
  bool readKFMLines(const char* name, SModelError& error);
  void hideUnsafeParts();
};
