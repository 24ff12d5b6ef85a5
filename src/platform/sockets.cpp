// IPv4 sockets and host lookups over POSIX.
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstring>

#include "platform/platform.h"
#include "platform/socket_internal.h"

namespace plat {

namespace {

// The errno of this thread's most recent recorded failure. A success does not clear it, so read it
// right after a failed call and on the same thread. Some failures, such as a host lookup, leave it
// as it was.
thread_local int tLastError = 0;

// Call this before anything else can change errno. In the bool functions, `call == 0 ||
// failWith(0)` records the error and yields false, because 0 converts to false.
int failWith(int result) {
  tLastError = errno;
  return result;
}

bool isStream(int handle) {
  int type = 0;
  socklen_t size = sizeof type;
  return ::getsockopt(handle, SOL_SOCKET, SO_TYPE, &type, &size) == 0 && type == SOCK_STREAM;
}

}  // namespace

bool sockaddrToAddress(const sockaddr* from, socklen_t size, NetAddress& out) {
  // The size is tested before the family is read, because a shorter record need not hold a whole
  // sockaddr_in.
  if (!from || size < socklen_t(sizeof(sockaddr_in)) || from->sa_family != AF_INET) return false;
  sockaddr_in in;
  std::memcpy(&in, from, sizeof in);
  std::memcpy(out.bytes, &in.sin_addr.s_addr, 4);
  out.port = ntohs(in.sin_port);
  return true;
}

sockaddr_in addressToSockaddr(const NetAddress& address) {
  sockaddr_in in;
  std::memset(&in, 0, sizeof in);
  in.sin_family = AF_INET;
  in.sin_port = htons(address.port);
  std::memcpy(&in.sin_addr.s_addr, address.bytes, 4);
  return in;
}

int openSocket(int kind) {
  const int type = kind == kSocketStream ? SOCK_STREAM : SOCK_DGRAM;
  // SOCK_CLOEXEC keeps a program started through exec from inheriting the socket.
  const int handle = ::socket(AF_INET, type | SOCK_CLOEXEC, 0);
  return handle >= 0 ? handle : failWith(-1);
}

bool closeSocket(int handle) {
  if (handle < 0) return true;
  return ::close(handle) == 0 || failWith(0);
}

bool bindSocket(int handle, uint16_t port) {
  NetAddress any;
  any.port = port;
  const sockaddr_in in = addressToSockaddr(any);
  return ::bind(handle, reinterpret_cast<const sockaddr*>(&in), sizeof in) == 0 || failWith(0);
}

// Returns 1 both for a finished connection and for one still being made, 0 for a failure. With a
// non-blocking socket the caller then polls socketReadiness until it reports writable or
// kSocketError.
int connectSocket(int handle, const NetAddress& to) {
  const sockaddr_in in = addressToSockaddr(to);
  if (::connect(handle, reinterpret_cast<const sockaddr*>(&in), sizeof in) == 0) return 1;
  // A non-blocking connection under way: its outcome shows in the readiness.
  if (errno == EINPROGRESS || errno == EWOULDBLOCK || errno == EAGAIN) return failWith(1);
  return failWith(0);
}

// Polls with a zero timeout, so it returns at once: 0 for nothing ready, a mix of the readable and
// writable bits, or kSocketError.
int socketReadiness(int handle) {
  if (handle < 0) return kSocketError;
  pollfd p{handle, POLLIN | POLLPRI | POLLOUT, 0};
  const int n = ::poll(&p, 1, 0);
  if (n < 0) return failWith(kSocketError);
  if (n == 0) return 0;
  if (p.revents & POLLNVAL) return kSocketError;
  // A refused or failed connection shows here as readable and writable with
  // a pending error; it is reported as an error only.
  if (p.revents & POLLERR) {
    int error = 0;
    socklen_t size = sizeof error;
    // Reading SO_ERROR also clears it, so the value is kept in tLastError; a later call no longer
    // finds it and relies on the hang-up test below.
    if (::getsockopt(handle, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error != 0) {
      tLastError = error;
      return kSocketError;
    }
  }
  // Once the pending error was taken, a stream that never got its peer still
  // hangs up without one.
  if ((p.revents & POLLHUP) && isStream(handle)) {
    sockaddr_in peer;
    socklen_t size = sizeof peer;
    if (::getpeername(handle, reinterpret_cast<sockaddr*>(&peer), &size) != 0) return kSocketError;
  }
  int bits = 0;
  // A hang-up counts as readable so that the caller goes on to receive, drains what is left and
  // then sees the end of the stream.
  if (p.revents & (POLLIN | POLLPRI | POLLHUP)) bits |= kSocketReadable;
  if (p.revents & POLLOUT) bits |= kSocketWritable;
  return bits;
}

// Returns the number of bytes received, 0 when there is nothing to read yet, -2 when the system
// delivers zero bytes (on a stream, the peer has closed), or -1 with the error recorded.
int receiveSocket(int handle, void* buffer, int size, NetAddress* from) {
  if (handle < 0 || !buffer || size <= 0) {
    tLastError = EINVAL;
    return -1;
  }
  ssize_t n;
  if (from) {
    sockaddr_storage sender;
    socklen_t senderSize = sizeof sender;
    n = ::recvfrom(handle, buffer, size_t(size), 0, reinterpret_cast<sockaddr*>(&sender), &senderSize);
    if (n > 0 && !sockaddrToAddress(reinterpret_cast<const sockaddr*>(&sender), senderSize, *from)) {
      tLastError = EAFNOSUPPORT;
      return -1;
    }
  } else {
    n = ::recv(handle, buffer, size_t(size), 0);
  }
  if (n > 0) return int(n);
  if (n == 0) return -2;
  // Not being connected is treated like having no data, so a socket can be read in a loop while
  // its connection is still being made.
  if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOTCONN) return failWith(0);
  return failWith(-1);
}

// Returns the count the system took, which on a stream can be less than length; the caller must
// send the rest. Unlike receiveSocket, a full buffer on a non-blocking socket gives -1, with
// EAGAIN as the last error.
int sendSocket(int handle, const void* data, int length, const NetAddress* to) {
  if (handle < 0 || (!data && length > 0) || length < 0) {
    tLastError = EINVAL;
    return -1;
  }
  ssize_t n;
  if (to) {
    const sockaddr_in in = addressToSockaddr(*to);
    // MSG_NOSIGNAL turns a write to a closed stream into an EPIPE error; without it SIGPIPE would
    // by default end the process.
    n = ::sendto(handle, data, size_t(length), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&in), sizeof in);
  } else {
    n = ::send(handle, data, size_t(length), MSG_NOSIGNAL);
  }
  return n >= 0 ? int(n) : failWith(-1);
}

bool listenSocket(int handle, int backlog) { return ::listen(handle, backlog) == 0 || failWith(0); }

int acceptSocket(int handle, NetAddress* peer) {
  sockaddr_storage from;
  socklen_t size = sizeof from;
  // On Linux the new socket does not inherit O_NONBLOCK from the listening one, so it needs its
  // own setSocketNonBlocking call.
  const int accepted = ::accept4(handle, reinterpret_cast<sockaddr*>(&from), &size, SOCK_CLOEXEC);
  if (accepted < 0) return failWith(-1);
  if (peer && !sockaddrToAddress(reinterpret_cast<const sockaddr*>(&from), size, *peer)) {
    ::close(accepted);
    tLastError = EAFNOSUPPORT;
    return -1;
  }
  return accepted;
}

bool socketLocalAddress(int handle, NetAddress& out) {
  sockaddr_storage local;
  socklen_t size = sizeof local;
  if (::getsockname(handle, reinterpret_cast<sockaddr*>(&local), &size) != 0) return failWith(0);
  return sockaddrToAddress(reinterpret_cast<const sockaddr*>(&local), size, out);
}

bool setSocketNonBlocking(int handle, bool nonBlocking) {
  const int flags = ::fcntl(handle, F_GETFL, 0);
  if (flags < 0) return failWith(0);
  const int wanted = nonBlocking ? flags | O_NONBLOCK : flags & ~O_NONBLOCK;
  return ::fcntl(handle, F_SETFL, wanted) == 0 || failWith(0);
}

bool setSocketBroadcast(int handle, int value) {
  const int32_t v = value;
  return ::setsockopt(handle, SOL_SOCKET, SO_BROADCAST, &v, sizeof v) == 0 || failWith(0);
}

// Either pointer may be null to skip that size. One failed query does not stop the other, and its
// output stays unchanged.
bool socketBufferSizes(int handle, int* receiveSize, int* sendSize) {
  bool ok = true;
  const struct {
    int* out;
    int option;
  } wanted[] = {{receiveSize, SO_RCVBUF}, {sendSize, SO_SNDBUF}};
  for (const auto& w : wanted) {
    if (!w.out) continue;
    int value = 0;
    socklen_t size = sizeof value;
    if (::getsockopt(handle, SOL_SOCKET, w.option, &value, &size) == 0)
      *w.out = value;
    else
      ok = failWith(0);
  }
  return ok;
}

bool setSocketBufferSize(int handle, bool receiveBuffer, int size) {
  return ::setsockopt(handle, SOL_SOCKET, receiveBuffer ? SO_RCVBUF : SO_SNDBUF, &size, sizeof size) == 0 ||
         failWith(0);
}

int lastSocketError() { return tLastError; }

bool localHostName(char* buffer, int size) {
  if (!buffer || size <= 0) return false;
  if (::gethostname(buffer, size_t(size)) != 0) {
    buffer[0] = 0;
    return failWith(0);
  }
  // gethostname may leave a truncated name without a terminator, so the last byte is set in any
  // case.
  buffer[size - 1] = 0;
  return true;
}

bool resolveHostName(const char* name, HostAnswer& out) {
  out = HostAnswer();
  if (!name || !*name) return false;
  addrinfo hints;
  std::memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;  // one answer per address
  hints.ai_flags = AI_CANONNAME;
  addrinfo* list = nullptr;
  // getaddrinfo reports failures through its own codes, so tLastError is not updated here.
  if (::getaddrinfo(name, nullptr, &hints, &list) != 0 || !list) return false;
  out.name = list->ai_canonname ? list->ai_canonname : name;
  for (const addrinfo* a = list; a; a = a->ai_next) {
    NetAddress address;
    if (a->ai_family == AF_INET && sockaddrToAddress(a->ai_addr, a->ai_addrlen, address)) {
      address.port = 0;
      out.addresses.push_back(address);
    }
  }
  ::freeaddrinfo(list);
  return !out.addresses.empty();
}

bool resolveHostAddress(const NetAddress& address, HostAnswer& out) {
  out = HostAnswer();
  NetAddress bare = address;
  bare.port = 0;
  const sockaddr_in in = addressToSockaddr(bare);
  char host[NI_MAXHOST];
  // NI_NAMEREQD makes an address without a name fail; otherwise the numeric address would come
  // back as if it were a name.
  if (::getnameinfo(reinterpret_cast<const sockaddr*>(&in), sizeof in, host, sizeof host, nullptr, 0,
                    NI_NAMEREQD) != 0)
    return false;
  out.name = host;
  out.addresses.push_back(bare);
  return true;
}

// Folds a 64-bit id to 32 bits by XOR, so both halves count: 0x0000000500000003 gives 5 ^ 3 = 6. A
// missing folder name or a failed query gives 0.
uint32_t fileSystemId(const char* hostFolder) {
  if (!hostFolder || !*hostFolder) return 0;
  struct statvfs info;
  if (::statvfs(hostFolder, &info) != 0) return 0;
  const uint64_t id = info.f_fsid;
  return uint32_t(id) ^ uint32_t(id >> 32);
}

}  // namespace plat
