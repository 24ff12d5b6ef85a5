// Tagged binary model files (".BIN"): little-endian int32 records, each
// starting with its type, read whole from the folder "models". The first
// record is 20 (a single model) or 32 (a model group); a record of type 0
// ends the list. C3DModel::loadBin (model_3d.h) turns a single model into
// one part per texture record. Also the table of the truck part names.
#pragma once

#include <cstddef>
#include <cstdint>

#include "render/model.h"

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

int getTruckPartCount();
// The name, or "NOTFOUND" for an index outside 0 .. kTruckPartCount - 1.
const char* getTruckPartName(int index);
