// Fuzz target for texture lists: the input is read from memory as a list,
// once with the shadow textures switched off and once with them on, through
// the reader's non-fatal entry (a malformed list is refused with a reason, as
// the loader would stop with it). A list that reads is checked entry by entry.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "foundation/io/streams.h"
#include "render/texture_list.h"
#include "foundation/config/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  static CTextureList* list = new CTextureList;
  uint32_t sum = 0;
  for (int shadows : {0, 1}) {
    groundShadowFlag = shadows;
    CInStreamMemory in;
    in.open(data, int32_t(size));
    char error[256];
    if (!list->read(&in, error, sizeof error)) {
      sum += uint32_t(std::strlen(error));
      continue;
    }
    if (list->count < 0 || list->count > kTextureListCapacity) __builtin_trap();
    for (int i = 0; i < list->count; ++i) {
      if (std::memchr(list->entries[i].name, 0, sizeof list->entries[i].name) == nullptr) __builtin_trap();
      sum += uint32_t(list->surfaceTypes[i]) + list->scrubTypes[i];
    }
  }
  volatile uint32_t keep = sum;
  (void)keep;
  return 0;
}
