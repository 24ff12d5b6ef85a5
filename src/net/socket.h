// IPv4 addresses and the socket object every network feature stands on: the
// game's UDP protocol, the chat connection, the HTTP client and the host
// lookups. Everything here returns at once; callers poll once per frame.
#pragma once

#include <cstddef>
#include <cstdint>

// The module the addresses' and sockets' fatal reports name.
constexpr const char* kSocketErrorFile = "support/fwrsock";

// An IPv4 address, first octet first (the order on the wire).
struct IpAddr {
  uint8_t bytes[4] = {0, 0, 0, 0};

  // Each value must be 0..255; false (address unchanged) otherwise.
  bool set(int a, int b, int c, int d);
  // set, or a fatal error for values outside 0..255.
  void fromBytes(int a, int b, int c, int d);
  // "%d.%d.%d.%d" as a scan reads it (blanks before a number, a sign and
  // leading zeros taken, text after the fourth number ignored); false
  // (address unchanged) unless four numbers are read and each is 0..255.
  bool parse(const char* text);
  // The whole text is four decimal numbers 0..255 separated by dots: a host
  // name that merely begins with an address is no address.
  bool parseWhole(const char* text);
  // parse, or a fatal error.
  void fromDotted(const char* text);
  // "a.b.c.d" into the buffer (bounded); the characters stored.
  size_t format(char* out, size_t size) const;
  // Each byte whose output is given.
  void getBytes(uint8_t* a, uint8_t* b, uint8_t* c, uint8_t* d) const;
  uint32_t toNumber() const;         // first octet most significant
  void fromNumber(uint32_t number);  // the reverse

  bool operator==(const IpAddr&) const = default;
};

constexpr size_t kIpTextSize = 16;      // "255.255.255.255" and its end
constexpr size_t kIpPortTextSize = 22;  // and ":65535"

// An address and a port (host order): every peer, server and connection.
struct IpAddrPort {
  IpAddr ip;
  uint16_t port = 0;

  void set(const IpAddr& address, uint16_t portNumber) {
    ip = address;
    port = portNumber;
  }
  bool operator==(const IpAddrPort&) const = default;
};

// "a.b.c.d:port" into the buffer (bounded); the characters stored.
size_t formatIpPort(const IpAddrPort& address, char* out, size_t size);
// "%d.%d.%d.%d:%d" as a scan reads it, with a port 0..65535; false (output
// unchanged) otherwise.
bool parseIpPort(IpAddrPort& out, const char* text);

extern IpAddr gAnyAddr;        // 0.0.0.0: no address set
extern IpAddr gBroadcastAddr;  // 255.255.255.255: where LAN broadcasts go

// Readiness bits of Socket::isReadable.
enum : int { kSocketReadable = 1, kSocketWritable = 2, kSocketError = 4 };

// One socket handle; the destructor closes it. A socket moves, never copies.
class Socket {
 public:
  Socket() = default;
  ~Socket() { close(); }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  Socket(Socket&& other) noexcept : handle(other.handle) { other.handle = -1; }
  Socket& operator=(Socket&& other) noexcept;

  bool createTcp();  // closes any handle held, opens a stream socket
  bool createUdp();  // closes any handle held, opens a datagram socket
  bool isOpen() const { return handle != -1; }
  bool bind(uint16_t port);  // on 0.0.0.0; 0 lets the system choose
  // Starts a connection: true when made or under way (a non-blocking socket).
  bool connect(const IpAddrPort& to);
  // Readiness now (never waits): kSocketReadable, kSocketWritable, or
  // kSocketError (also for a socket without a handle).
  int isReadable() const;
  // With from: one datagram, the sender stored when bytes came; without: a
  // stream read. The byte count; 0 when nothing waits or the socket is not
  // connected; -2 when the stream ended; -1 on any other error.
  int receive(void* buffer, int size, IpAddrPort* from = nullptr);
  // To the address (a datagram) or on the stream; the byte count or -1.
  int send(const void* data, int length, const IpAddrPort* to = nullptr);
  // Closes the handle if there is one; none afterwards. True when there was
  // nothing to close or the close worked.
  bool close();
  bool listen();                                         // a backlog of 1
  bool accept(Socket& out, IpAddrPort* peer = nullptr);  // out takes the new connection
  bool getLocalAddress(IpAddrPort& out) const;
  // A zero flag makes the socket non-blocking, any other blocking again.
  bool setNonBlocking(int flag);
  bool setBroadcast(int flag);
  // Each output given is set to -1, then to the receive and send buffer sizes.
  void getBufferSizes(int* receiveSize, int* sendSize) const;
  // Sets each size above zero; false without a handle or when a setting fails.
  bool setBufferSizes(int receiveSize, int sendSize);
  // The target's handle is closed and takes this socket's; this one has none.
  void moveTo(Socket& target);

  int32_t handle = -1;  // -1: no socket
};

// Starts the socket library ("initSockets" on the debug output); 0 on success.
int initSockets();
// Ends the socket library.
void killSockets();
int getLastSocketError();
bool getLocalHostName(char* buffer, int size);
