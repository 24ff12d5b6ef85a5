/*
 * Converts a connection entry between its struct and the 12 bytes packets carry, at fixed offsets,
 * so struct padding never matters; writer and reader must change together, and callers supply all
 * 12 bytes.
 */
#include "net/net_records.h"

#include <cstring>

#include "foundation/io/byte_order.h"

void writeAddressEntry(const SNetAddressEntry& entry, uint8_t* out) {
  std::memcpy(out, entry.address.ip.bytes, 4);
  writeLE16(out + 4, entry.address.port);
  out[6] = 0;
  out[7] = 0;
  out[8] = entry.kind;
  out[9] = entry.trackStatus;
  out[10] = entry.platform;
  out[11] = entry.maxPlayers;
}

SNetAddressEntry readAddressEntry(const uint8_t* in) {
  SNetAddressEntry entry;
  std::memcpy(entry.address.ip.bytes, in, 4);
  entry.address.port = readLE16(in + 4);
  entry.kind = in[8];
  entry.trackStatus = in[9];
  entry.platform = in[10];
  entry.maxPlayers = in[11];
  return entry;
}
