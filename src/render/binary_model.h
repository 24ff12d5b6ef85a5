// Tagged binary model files (".BIN"): little-endian int32 records, each
// starting with its type, read whole from the folder "models". The first
// record is 20 (a single model) or 32 (a model group); a record of type 0
// ends the list. C3DModel::loadBin (model_3d.h) turns a single model into
// one part per texture record. Also the table of the truck part names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/math/vector.h"
#include "render/model.h"

class C3DModel;

constexpr int kTruckPartCount = 57;
constexpr int kQVTLSingleModel = 20;
constexpr int kQVTLGroup = 32;

// The whole file in one block (fatal on a missing or malformed file; read
// returns null with the reason instead). The size goes to *size.
uint8_t* loadModelFile(const char* name, int32_t* size);
uint8_t* readModelFile(const char* name, int32_t* size, SModelError& error);
void freeModelFile(uint8_t* block);
// Size in bytes of the record at record, of which available bytes lie in the
// file; -1 for an unknown type, -2 for a negative count or a record that
// does not fit.
int64_t QVTLSize(const uint8_t* record, size_t available);

// The first bytes of a model file (at most bytes of them) in one heap block,
// closed by a zero word so that the records read end there; fatal on
// failure ("Unable to open model: %s", "Out of partial model mem : %s",
// "Model read hose", "Bad model!"); read returns null with the reason.
uint8_t* loadPartialModelFile(const char* name, int32_t bytes, int32_t* size);
uint8_t* readPartialModelFile(const char* name, int32_t bytes, int32_t* size, SModelError& error);

// ---- operations on a record list in memory (fatal on a record they cannot take)
// Walks the records to the end record, putting each into the machine's byte
// order: the stored order is little-endian, as the machine's, so the types
// it knows stay as they are; the types it has no rule for stop it with
// "Need a new byteswap!". The number of records walked.
int byteSwapModel(uint8_t* block, size_t size);
// Size of a single model: the extent (largest minus smallest) and the
// average of its integer positions, scaled by 2 x (2147483647 / magnify) / 65536.
// A group has no positions of its own: both stay zero.
struct SModelSize {
  CVector extent;
  CVector average;
};
SModelSize modelSize(const uint8_t* block, size_t size);
// Selects every texture the records name (texture records of types 13 and 64
// and the frame names of animated textures) so that they are in the texture
// cache, storing the handles in the records; the number selected.
int preloadModelTextures(uint8_t* block, size_t size);
// What is wrong with a model's part names for the detail and transparency
// rules, one line each (" Invalid part name BODY" ...); the number of lines.
int reportModelParts(const C3DModel& model, std::vector<std::string>& lines);

int getTruckPartCount();
// The name, or "NOTFOUND" for an index outside 0 .. kTruckPartCount - 1.
const char* getTruckPartName(int index);
