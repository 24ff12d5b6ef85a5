// Fuzz target for the parts catalogue: the input is "parts.txt", a zero
// byte, then "parts.loc" (without a zero byte both files are the input).
// A malformed prerequisite expression is refused with its reason where the
// game would stop.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "foundation/io/streams.h"
#include "sim/parts_catalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 17)) return 0;
  setenv("DUNECREST_MESSAGES", "stderr", 0);
  static CPartsCatalogue* catalogue = new CPartsCatalogue;
  const uint8_t* zero = static_cast<const uint8_t*>(std::memchr(data, 0, size));
  const size_t txtSize = zero ? size_t(zero - data) : size;
  CInStreamMemory txt, loc;
  txt.open(data, int32_t(txtSize));
  if (zero) loc.open(zero + 1, int32_t(size - txtSize - 1));
  else loc.open(data, int32_t(size));
  char error[1200];
  if (loadPartsFrom(*catalogue, &txt, &loc, error, sizeof error)) {
    // What the rest of the game reads of a loaded catalogue.
    for (int i = 0; i < catalogue->partCount; ++i) {
      const SPartInfo& p = catalogue->parts[i];
      if (p.description) (void)std::strlen(p.description);
      (void)catalogue->findPart(p.code);
    }
  }
  return 0;
}
