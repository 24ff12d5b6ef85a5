// The byte-table CRC-32 that crc32Update falls back on when the processor has
// no carry-less multiply (and uses for short blocks and tails). Same result
// as crc32Update; visible for the tests of that fallback.
#pragma once

#include <cstddef>
#include <cstdint>

uint32_t crc32UpdateTables(uint32_t crc, const uint8_t* data, size_t length);
