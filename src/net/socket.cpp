/*
 * Holds IPv4 addresses as four bytes with their text and number forms, and wraps the platform's
 * sockets. A Socket owns one platform handle, with -1 meaning closed; creating, accepting or
 * moving into a socket first closes what it held. Addresses are converted to and from the
 * platform's type at each call that carries one. Text parsing comes in a lenient form, which
 * ignores what follows the address, and a strict one.
 */
#include "net/socket.h"

#include <cstring>

#include "foundation/system/entry_point.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "platform/platform.h"

IpAddr gAnyAddr;
IpAddr gBroadcastAddr = {{255, 255, 255, 255}};

namespace {

plat::NetAddress toPlatform(const IpAddrPort& address) {
  plat::NetAddress out;
  std::memcpy(out.bytes, address.ip.bytes, 4);
  out.port = address.port;
  return out;
}

IpAddrPort fromPlatform(const plat::NetAddress& address) {
  IpAddrPort out;
  std::memcpy(out.ip.bytes, address.bytes, 4);
  out.port = address.port;
  return out;
}

// One decimal number of at most maxDigits digits and at most maxValue.
const char* readNumber(const char* p, int maxDigits, int maxValue, int& value) {
  value = 0;
  int digits = 0;
  while (*p >= '0' && *p <= '9') {
    // The digit limit is checked before the digit is added, which keeps value small. With 3 digits
    // and a maximum of 255, "007" gives 7, while "0001" and "256" are refused.
    if (++digits > maxDigits) return nullptr;
    value = value * 10 + (*p++ - '0');
  }
  return digits > 0 && value <= maxValue ? p : nullptr;
}

// One "%d" as the scan reads it: blanks skipped, a sign, at least one digit;
// a value beyond the int range is held at its end. The position after it, or
// null when no number stands there.
const char* scanDecimal(const char* p, int& value) {
  while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
  const bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  if (*p < '0' || *p > '9') return nullptr;
  long long v = 0;
  // Once past the int range, further digits are skipped but not added, so v cannot overflow.
  // "99999999999" is read to its end and held at INT32_MAX.
  for (; *p >= '0' && *p <= '9'; ++p)
    if (v <= INT32_MAX) v = v * 10 + (*p - '0');
  if (negative) v = -v;
  value = int(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
  return p;
}

// "%d.%d.%d.%d" as the scan reads it; the position after the fourth number,
// or null when fewer than four were read.
const char* scanDotted(const char* text, int (&octets)[4]) {
  const char* p = text;
  for (int i = 0; i < 4 && p; ++i) {
    // The dot must follow the number directly, but scanDecimal skips blanks after it: "1. 2.3.4"
    // is read and "1 .2.3.4" is not.
    if (i > 0 && *p++ != '.') return nullptr;
    p = scanDecimal(p, octets[i]);
  }
  return p;
}

}  // namespace

// ---------------------------------------------------------------- IpAddr

bool IpAddr::set(int a, int b, int c, int d) {
  // All four values are checked before the first is stored, so a refused call leaves the address
  // unchanged.
  const int values[4] = {a, b, c, d};
  for (int v : values)
    if (v < 0 || v > 255) return false;
  for (int i = 0; i < 4; ++i) bytes[i] = uint8_t(values[i]);
  return true;
}

void IpAddr::fromBytes(int a, int b, int c, int d) {
  if (!set(a, b, c, d)) FATAL_ERROR_IN(kSocketErrorFile, "Invalid IP values: %d, %d, %d, %d", a, b, c, d);
}

bool IpAddr::parse(const char* text) {
  if (!text) return false;
  int octets[4];
  if (!scanDotted(text, octets)) return false;
  return set(octets[0], octets[1], octets[2], octets[3]);
}

// The strict form: no blanks or signs, at most three digits a number, and nothing after the last
// one.
bool IpAddr::parseWhole(const char* text) {
  if (!text) return false;
  int octets[4];
  const char* p = text;
  for (int i = 0; i < 4 && p; ++i) {
    if (i > 0 && *p++ != '.') return false;
    p = readNumber(p, 3, 255, octets[i]);
  }
  if (!p || *p) return false;
  return set(octets[0], octets[1], octets[2], octets[3]);
}

void IpAddr::fromDotted(const char* text) {
  if (!parse(text)) FATAL_ERROR_IN(kSocketErrorFile, "Invalid dotted decimal string: %s", text ? text : "");
}

size_t IpAddr::format(char* out, size_t size) const {
  return formatText(out, size, "%u.%u.%u.%u", unsigned(bytes[0]), unsigned(bytes[1]), unsigned(bytes[2]),
                    unsigned(bytes[3]));
}

// A null pointer skips that byte.
void IpAddr::getBytes(uint8_t* a, uint8_t* b, uint8_t* c, uint8_t* d) const {
  uint8_t* outs[4] = {a, b, c, d};
  for (int i = 0; i < 4; ++i)
    if (outs[i]) *outs[i] = bytes[i];
}

uint32_t IpAddr::toNumber() const {
  return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

void IpAddr::fromNumber(uint32_t number) {
  for (int i = 0; i < 4; ++i) bytes[i] = uint8_t(number >> (24 - 8 * i));
}

size_t formatIpPort(const IpAddrPort& address, char* out, size_t size) {
  char ip[kIpTextSize];
  address.ip.format(ip, sizeof ip);
  return formatText(out, size, "%s:%d", ip, int(address.port));
}

// Port and numbers are checked before out is written, so it keeps its old value on failure. The
// port may be 0, and text after it is ignored.
bool parseIpPort(IpAddrPort& out, const char* text) {
  if (!text) return false;
  int octets[4];
  const char* p = scanDotted(text, octets);
  if (!p || *p++ != ':') return false;
  int port = 0;
  if (!scanDecimal(p, port) || port < 0 || port > 65535) return false;
  if (!out.ip.set(octets[0], octets[1], octets[2], octets[3])) return false;
  out.port = uint16_t(port);
  return true;
}

// ---------------------------------------------------------------- Socket

Socket& Socket::operator=(Socket&& other) noexcept {
  if (this != &other) other.moveTo(*this);
  return *this;
}

bool Socket::createTcp() {
  // A handle still held is closed first; overwriting it would leak the old socket.
  close();
  handle = plat::openSocket(plat::kSocketStream);
  return handle != -1;
}

bool Socket::createUdp() {
  close();
  handle = plat::openSocket(plat::kSocketDatagram);
  return handle != -1;
}

bool Socket::bind(uint16_t port) { return isOpen() && plat::bindSocket(handle, port); }

// Just a result of 1 from the platform counts as connected.
bool Socket::connect(const IpAddrPort& to) { return isOpen() && plat::connectSocket(handle, toPlatform(to)) == 1; }

int Socket::isReadable() const { return plat::socketReadiness(handle); }

int Socket::receive(void* buffer, int size, IpAddrPort* from) {
  if (!from) return plat::receiveSocket(handle, buffer, size, nullptr);
  plat::NetAddress sender;
  const int n = plat::receiveSocket(handle, buffer, size, &sender);
  // The sender is stored only when data came; otherwise the caller's address stays as it was.
  if (n > 0) *from = fromPlatform(sender);
  return n;
}

int Socket::send(const void* data, int length, const IpAddrPort* to) {
  if (!to) return plat::sendSocket(handle, data, length, nullptr);
  const plat::NetAddress target = toPlatform(*to);
  return plat::sendSocket(handle, data, length, &target);
}

bool Socket::close() {
  // Closing a closed socket succeeds, so the other methods can call this without a check.
  if (handle == -1) return true;
  const bool ok = plat::closeSocket(handle);
  // The handle is given up even when the platform reports a failure, so it is not closed twice.
  handle = -1;
  return ok;
}

bool Socket::listen() { return isOpen() && plat::listenSocket(handle, 1); }

// The old socket in out is closed even when nothing is accepted. The peer's address is written
// only on success.
bool Socket::accept(Socket& out, IpAddrPort* peer) {
  out.close();
  if (!isOpen()) return false;
  plat::NetAddress from;
  out.handle = plat::acceptSocket(handle, &from);
  if (out.handle == -1) return false;
  if (peer) *peer = fromPlatform(from);
  return true;
}

bool Socket::getLocalAddress(IpAddrPort& out) const {
  plat::NetAddress local;
  if (!isOpen() || !plat::socketLocalAddress(handle, local)) return false;
  out = fromPlatform(local);
  return true;
}

bool Socket::setNonBlocking(int flag) { return isOpen() && plat::setSocketNonBlocking(handle, flag == 0); }

bool Socket::setBroadcast(int flag) { return isOpen() && plat::setSocketBroadcast(handle, flag); }

void Socket::getBufferSizes(int* receiveSize, int* sendSize) const {
  // Both sizes start as -1, which is what the caller sees for a closed socket.
  if (receiveSize) *receiveSize = -1;
  if (sendSize) *sendSize = -1;
  if (isOpen()) plat::socketBufferSizes(handle, receiveSize, sendSize);
}

// A size of 0 or less leaves that buffer alone. The call stands before "&& ok", so the send size
// is still tried when the receive size failed.
bool Socket::setBufferSizes(int receiveSize, int sendSize) {
  if (!isOpen()) return false;
  bool ok = true;
  if (receiveSize > 0) ok = plat::setSocketBufferSize(handle, true, receiveSize) && ok;
  if (sendSize > 0) ok = plat::setSocketBufferSize(handle, false, sendSize) && ok;
  return ok;
}

// Ownership passes over: the target closes its own handle first, and this socket ends up closed.
// Without the self check, a move onto itself would close the handle.
void Socket::moveTo(Socket& target) {
  if (&target == this) return;
  target.close();
  target.handle = handle;
  handle = -1;
}

// ---------------------------------------------------------------- library

int initSockets() {
  debugPrint("initSockets\n");
  // The system's sockets need no start-up here.
  return 0;
}

void killSockets() {}

int getLastSocketError() { return plat::lastSocketError(); }

bool getLocalHostName(char* buffer, int size) { return plat::localHostName(buffer, size); }
