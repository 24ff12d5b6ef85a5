#include "frontend/front_end_services.h"

#include <cstring>

#include "foundation/files/file_layer.h"
#include "foundation/system/text_format.h"
#include "gfx2d/draw2d.h"
#include "gfx2d/image_file.h"
#include "gfx2d/palette_tables.h"
#include "race/race.h"
#include "render/screen.h"

void setLocalPlayerCount(int count) { gRace.localPlayerCount = count; }

int loadActRawPicture(const char* name) {
  char fileName[kMaxPathLength];
  formatText(fileName, sizeof fileName, "%s.raw", name ? name : "");
  if (!isPlainFileName(fileName)) return 0;
  CImageFile image;
  image.setFile("art", fileName);
  char error[256];
  if (!image.load(error, sizeof error) || image.depth != 8 || image.width <= 0 || image.height <= 0) return 0;

  std::memcpy(gPalette, image.palette, sizeof gPalette);
  setpal();
  rebuildPixelLookupTables();
  const int width = gScreenWidth, height = gScreenHeight;
  for (int y = 0; y < height && gScreenRows && gScreenRows[y]; ++y) {
    const uint8_t* source = image.pixels + size_t(int64_t(y) * image.height / height) * size_t(image.pitch);
    uint8_t* row = gScreenRows[y];
    for (int x = 0; x < width; ++x) {
      const uint8_t index = source[int64_t(x) * image.width / width];
      switch (gScreenBpp) {
        case 8: row[x] = index; break;
        case 16: std::memcpy(row + size_t(x) * 2, &gColorTable16[index], 2); break;
        default: std::memcpy(row + size_t(x) * 4, &gColorTable32[index], 4); break;
      }
    }
  }
  return 1;
}

int menuHook() { return 0; }

void menuHookVoid() {}
