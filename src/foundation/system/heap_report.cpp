/*
 * Turns the platform's list of heap regions into blocks and reports on them. walkHeap does the
 * collecting and returns a result code; checkHeap turns a bad code into a fatal error, while
 * dumpHeap prints the blocks and words the code as a closing line.
 */
#include "foundation/system/heap_report.h"

#include "foundation/io/streams.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "platform/platform.h"

int walkHeap(std::vector<SHeapBlock>& blocks) {
  blocks.clear();
  std::vector<plat::HeapRegion> regions;
  if (!plat::heapRegions(regions)) return kHeapEmpty;
  // Addresses are running offsets, not pointers: regions of 64 and 32 bytes get 0 and 64.
  uint64_t address = 0;
  for (const plat::HeapRegion& r : regions) {
    blocks.push_back({address, r.size, r.used});
    address += r.size;
  }
  return kHeapEnd;
}

void checkHeap(const char* file, int line) {
  std::vector<SHeapBlock> blocks;
  const int code = walkHeap(blocks);
  if (code == kHeapEnd || code == kHeapOk) return;
  const char* text = code == kHeapEmpty      ? "Heap is empty"
                     : code == kHeapBadBegin ? "Heap has bad begin"
                     : code == kHeapBadNode  ? "Heap has bad node"
                                             : "Unknown error";
  // The report is cut to its buffer, however long the file name.
  char report[100];
  formatText(report, sizeof report, "Heap corruption trapped at %s line %d:\n%s (error code %d)\n", file ? file : "",
             line, text, code);
  // Set by hand instead of through FATAL_ERROR, so that the report names the caller's place and
  // not this one. A null file is shown as an empty name.
  gErrorFile = file;
  gErrorLine = line;
  // Passed as an argument, so a percent sign in the file name is not read as a format.
  fatalError("%s", report);
}

// A null stream prints nothing. Sizes are capped at 0x7FFFFFFF to fit %d, and addresses show their
// low 32 bits.
void dumpHeap(COutStream* out) {
  if (!out) return;
  std::vector<SHeapBlock> blocks;
  const int code = walkHeap(blocks);
  for (const SHeapBlock& b : blocks)
    streamPrintf(out, "%08X %4s %d\n", unsigned(b.address), b.used ? "USED" : "FREE",
                 int(b.size > 0x7FFFFFFF ? 0x7FFFFFFF : b.size));
  const char* closing = code == kHeapEmpty      ? "OK - empty heap\n"
                        : code == kHeapBadBegin ? "ERROR - bad start of heap\n"
                        : code == kHeapBadNode  ? "ERROR - bad node in heap\n"
                        : code == kHeapEnd      ? "OK - end of heap\n"
                                                : "ERROR - bad pointer to heap\n";
  streamPrintf(out, "%s", closing);
}
