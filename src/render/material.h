// Materials: the texture, optional second texture and lighting constants of
// one mesh, and the material line of the model text files.
#pragma once

#include <cstdint>

#include "render/model.h"
#include "render/texture_cache.h"

class CByteReader;
class CInStream;

constexpr int kMaterialVersion = 1;     // newest material line understood
constexpr int kMaterialBlockSize = 172;  // bytes of the block form

struct SMaterial {
  float diffuse;        // light constants handed to CMini3D::setLightConstants
  float specular;
  float power;
  int32_t transparent;  // drawn blended, after the opaque parts of a model
  int32_t shiny;        // drawn by the gloss and highlight passes
  int32_t glossMode;    // second texture: 0 bump map, otherwise gloss map
  STextureRef texture;
  STextureRef secondTexture;  // empty name: none
  int32_t reserved;           // carried in the block form, never read

  SMaterial();
  // Reads a material line (and its second-texture line from version 1 on).
  void load(CInStream* stream);
  bool read(CInStream* stream, SModelError& error);
  bool hasSecondTexture() const { return secondTexture.name[0] != 0; }
  // The block form (kMaterialBlockSize bytes, fields in order); the
  // texture's handle is read as 0. False when the bytes run out.
  bool readBlock(CByteReader& in);
};
static_assert(sizeof(SMaterial) == kMaterialBlockSize);

// Equal light constants and flags, and texture names equal without regard to case.
bool sameMaterial(const SMaterial& a, const SMaterial& b);
