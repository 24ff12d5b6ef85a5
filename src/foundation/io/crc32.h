// CRC-32 over polynomial 0x04C11DB7, most significant bit first, with no
// reflection and no final inversion. Archive checksums start from
// kCrc32Start (which makes them the published CRC-32/MPEG-2); the running
// CRC of the stream codecs (CCrc) starts from 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

constexpr uint32_t kCrc32Polynomial = 0x04C11DB7u;
constexpr uint32_t kCrc32Start = 0xFFFFFFFFu;  // start value of every archive checksum

// Adds one byte to a CRC.
uint32_t crc32AddByte(uint32_t crc, uint8_t byte);

// Adds a block of bytes to a CRC (table-driven; same result as crc32AddByte per byte).
uint32_t crc32Update(uint32_t crc, const void* data, size_t length);

// Adds count bytes read from the current position of a C stream to crc.
// False when fewer bytes could be read (crc then holds the bytes that were).
bool crc32CFile(FILE* file, int64_t count, uint32_t& crc);

// Adds count bytes of a C stream, starting at offset from its start, to crc.
bool crc32CFileRange(FILE* file, int64_t offset, int64_t count, uint32_t& crc);

// Archive checksum of a disk file from offset to its end, starting from
// kCrc32Start. False when the file cannot be opened or read.
bool crc32NamedFile(const char* path, int64_t offset, uint32_t& crc);
