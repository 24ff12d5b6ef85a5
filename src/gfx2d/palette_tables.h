// Palette lookup tables and screen dumps.
//
// Everything that draws palette indices into a 16-bit or 32-bit screen goes
// through the two colour tables here, which hold the screen pixel of each
// entry of the current palette (gPalette) in the screen's colour format (the
// colour-format variables of the screen module).
#pragma once

#include <cstdint>

extern uint16_t gColorTable16[256];  // 16-bit screen pixel of each palette index
extern uint32_t gColorTable32[256];  // 32-bit screen pixel of each palette index

// Layout of a 16-bit pixel for the vector pixel routines, red, green, blue;
// each value sits in the low half of a 64-bit cell whose high half is 0.
extern uint64_t gPixelUnpackMask[3];  // the channel's bits within a pixel
extern uint64_t gPixelShift[3];       // left to spread a pixel into bytes, right to fold it back
extern uint64_t gPixelPackMask[3];    // the channel's bits within the spread 8-8-8 value

// Rebuilds the table of the current depth (16: gColorTable16 and the layout
// values, 32: gColorTable32, 8: nothing) after a palette or format change.
void rebuildPixelLookupTables();
// Builds gColorTable16 and the layout values whatever the depth.
void buildColorTable16();
// Builds gColorTable32 whatever the depth (0x00RRGGBB when it is not 32).
void buildColorTable32();

// Writes the drawing target as a raw 24-bit file (name with ".RAW" in place
// of its extension): saveScreenRaw16 at 16 bits, saveScreenRaw32 at 32,
// nothing at other depths.
void saveScreenRaw(const char* name);
void saveScreenRaw16(const char* name);
void saveScreenRaw32(const char* name);
// Writes the next numbered snapshot of the run (vel0001.RAW, vel0002.RAW ...).
void saveSnapshot();
