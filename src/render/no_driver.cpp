/*
 * Points every driver table entry at one stub that returns 1, then overrides the mode, texture
 * information and shutdown entries.
 */
#include "render/no_driver.h"

#include <cstdint>
#include <vector>

#include "foundation/config/settings.h"
#include "render/driver_binding.h"
#include "render/screen.h"

namespace {

std::vector<uint8_t> gNoFrame;

template <typename... Arguments>
int32_t acceptCall(Arguments...) {
  return 1;
}
int32_t noTextures(int32_t) { return 0; }
int32_t noKill() {
  // Assigning a new vector gives the memory back, where clear() would keep it; row pointers lent
  // earlier are dead after this.
  gNoFrame = std::vector<uint8_t>();
  return 1;
}
int32_t noVideoMode(int32_t width, int32_t height, int32_t bitsPerPixel, uint8_t** rows) {
  if (width <= 0 || height <= 0) return 0;
  const size_t pitch = size_t(width) * size_t(bitsPerPixel / 8);
  gNoFrame.assign(pitch * size_t(height), 0);
  if (rows)
    for (int32_t y = 0; y < height && y < gScreenRowCount; ++y) rows[y] = gNoFrame.data() + pitch * size_t(y);
  return 1;
}

}  // namespace

void bindNoDriver() {
#define DC_ACCEPT_ENTRY(slot, name, required, params) gDriverTable.name = &acceptCall;
  DC_APIDLL_ENTRIES(DC_ACCEPT_ENTRY)
#undef DC_ACCEPT_ENTRY
  gDriverTable.APIDLLsetVideoMode2 = noVideoMode;
  // The overrides must follow the macro's expansion, which would otherwise overwrite them with the
  // accepting stub.
  gDriverTable.APIDLLgetTextureInfo = noTextures;
  gDriverTable.APIDLLkill = noKill;
  gDriverBound = 1;
  useDirect3D = 1;
}

bool noDriverBound() { return gDriverBound && gDriverTable.APIDLLkill == noKill; }
