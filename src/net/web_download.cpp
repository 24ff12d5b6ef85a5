/*
 * Runs one HTTP request as a state machine that moves forward only when polled. Starting a request
 * drops the previous one, splits the address and begins the name lookup; later polls connect, send
 * the request and any body, then read the status line, headers and body. Sending and receiving
 * share one buffer, and the two streams are borrowed pointers that closing forgets. Failures are
 * negative states, which poll answers by closing the socket, so a caller starts once and polls
 * until the state is done or negative.
 */
#include "net/web_download.h"

#include <strings.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "foundation/io/streams.h"
#include "foundation/system/clock.h"
#include "foundation/system/text_format.h"

namespace {

// Blanks, control characters and DEL never belong in an address.
bool hasUnsafeUrlCharacter(const char* text) {
  // Reading bytes as unsigned keeps those above 0x7F from comparing as negative and being refused
  // as control characters.
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
    if (*p <= ' ' || *p == 0x7F) return true;
  return false;
}

// The request asks caches to stay out of the way of scripts.
bool isScriptPath(const char* path) {
  // For "/a/run.cgi?x=1" the path ends at 10, the backward scan stops at 7 just after the dot, and
  // the three characters "cgi" match.
  size_t end = std::strcspn(path, "?#");
  size_t start = end;
  while (start > 0 && path[start - 1] != '/' && path[start - 1] != '.') --start;
  if (start == 0 || path[start - 1] != '.') return false;
  const size_t length = end - start;
  return length == 3 && (strncasecmp(path + start, "cgi", 3) == 0 || strncasecmp(path + start, "asp", 3) == 0);
}

}  // namespace

bool splitUrl(const char* address, char* host, int* port, char* path, int pathCapacity) {
  // The outputs get defaults before the checks, so an address refused for its characters leaves an
  // empty host, port 80 and an empty path.
  if (host) host[0] = 0;
  if (port) *port = 80;
  if (path && pathCapacity > 0) path[0] = 0;
  if (!address || !host || !port || !path || pathCapacity < 2) return false;
  if (hasUnsafeUrlCharacter(address)) return false;
  const char* p = address;
  if (strncasecmp(p, "http:", 5) == 0) p += 5;
  if (p[0] == '/' && p[1] == '/') p += 2;
  size_t n = 0;
  // An overlong host is cut, but the scan still runs to its end so that the port and path are
  // found.
  for (; *p && *p != ':' && *p != '/'; ++p)
    if (n < size_t(kWebSplitHostSize - 1)) host[n++] = *p;
  host[n] = 0;
  if (*p == ':') {
    int value = 0;
    int used = 0;
    // %n counts the characters used: ":8080/list" gives 8080 and 5, leaving "/list" as the path.
    if (std::sscanf(p, ":%d%n", &value, &used) < 1 || used < 2 || value < 1 || value > 65535) return false;
    *port = value;
    p += used;
  }
  copyText(path, size_t(pathCapacity), p);
  if (!path[0]) copyText(path, size_t(pathCapacity), "/");
  return true;
}

CWebDownload::CWebDownload()
    : url{},
      urlWork{},
      host{},
      path{},
      received(0),
      contentLength(0),
      buffer{},
      line{},
      lineLength(0),
      readPos(0),
      fill(0),
      message{},
      postRemaining(0),
      phase(0),
      postSource(nullptr),
      output(nullptr),
      state(kIdle),
      bytesIn(0) {}

CWebDownload::~CWebDownload() { close(); }

void CWebDownload::get(const char* address, COutStream* out) { start(address, nullptr, out); }

void CWebDownload::post(const char* address, CInStream* body, COutStream* out) { start(address, body, out); }

void CWebDownload::start(const char* address, CInStream* body, COutStream* out) {
  close();
  message[0] = 0;
  std::memset(buffer, 0, sizeof buffer);
  line[0] = 0;
  lineLength = 0;
  postRemaining = 0;
  bytesIn = 0;
  // The streams are stored after close, which would otherwise clear them again.
  postSource = body;
  output = out;
  copyText(url, sizeof url, address ? address : "");
  setUrl(url);
}

void CWebDownload::setUrl(const char* address) {
  // The address is copied first, so it may point into urlWork, and the error text can still quote
  // it.
  char given[kWebUrlSize];
  copyText(given, sizeof given, address ? address : "");
  copyText(urlWork, sizeof urlWork, given);
  char hostPart[kWebSplitHostSize];
  int port = 80;
  if (!splitUrl(urlWork, hostPart, &port, path, kWebPathSize)) {
    state = kInvalidUrl;
    formatText(message, sizeof message, "Invalid URL: %s", given);
    return;
  }
  copyText(host, sizeof host, hostPart);
  server.ip = gAnyAddr;
  server.port = uint16_t(port);
  state = kLookingUp;
  lookup.lookupName(host);
}

void CWebDownload::close() {
  // The message and the byte count survive closing; start resets them.
  received = 0;
  contentLength = 0;
  readPos = 0;
  fill = 0;
  postSource = nullptr;
  output = nullptr;
  state = kIdle;
  socket.close();
  lookup.cancel();
}

// The format must take exactly one string. The lookup and the stream pointers stay as they are.
void CWebDownload::fail(int32_t failState, const char* format, const char* value) {
  state = failState;
  formatText(message, sizeof message, format, value);
  socket.close();
}

void CWebDownload::statusText(char* status, size_t statusSize) const {
  if (!status || statusSize == 0) return;
  status[0] = 0;
  if (state < 0) {
    copyText(status, statusSize, message);
    return;
  }
  switch (state) {
    case kLookingUp:
      formatText(status, statusSize, "Looking up %s...", host);
      break;
    case kConnecting: {
      char address[kIpPortTextSize];
      formatIpPort(server, address, sizeof address);
      formatText(status, statusSize, "Contacting %s...", address);
      break;
    }
    case kSending:
      formatText(status, statusSize, "Requesting %s...", path);
      break;
    case kReceiving: {
      // The 64-bit product keeps bodies beyond about 21 million bytes from overflowing; 300 of
      // 1200 bytes gives 25.
      const int64_t percent = contentLength > 0 ? int64_t(received) * 100 / contentLength : 0;
      if (contentLength > 0 && percent >= 1 && percent <= 99)
        formatText(status, statusSize, "Received %d%% of %s... ", int(percent), path);
      else
        formatText(status, statusSize, "Receiving %s...", path);
      break;
    }
    case kDone:
      copyText(status, statusSize, "Done");
      break;
    default:
      break;
  }
}

int32_t CWebDownload::poll(char* status, size_t statusSize) {
  // Each poll runs the step of the state it finds, and the status text then describes the state
  // that step left.
  switch (state) {
    case kLookingUp: {
      SHostEntry entry;
      const int32_t result = lookup.getResult(entry);
      if (result == CGetHostInfo::kPending) break;
      if (result != CGetHostInfo::kDone || entry.addressCount < 1) {
        fail(kDnsError, "DNS error resolving %s", host);
        break;
      }
      if (entry.name[0]) copyText(host, sizeof host, entry.name);
      server.ip = entry.addresses[0];
      state = kConnecting;
      // The first step that fails skips the rest. A connection still under way is finished by
      // later polls, which wait for the socket to become writable.
      if (!socket.createTcp() || !socket.setNonBlocking(0) || !socket.bind(0) || !socket.connect(server))
        fail(kConnectError, "Error connecting socket to %s", host);
      break;
    }
    case kConnecting: {
      const int ready = socket.isReadable();
      if (ready & kSocketError) {
        fail(kConnectError, "Error contacting %s", host);
      } else if (ready & kSocketWritable) {
        sendRequest();
      }
      break;
    }
    case kSending:
      sendBodyChunk();
      break;
    case kReceiving:
      // Headers can end in mid-buffer, so the body may follow in the same poll, starting with the
      // bytes left over.
      if (phase < 2) receiveHeaders();
      if (state == kReceiving && phase == 2) receiveBody();
      break;
    default:
      break;
  }
  // A failed request lets go of its socket on every poll.
  if (state < 0) socket.close();
  statusText(status, statusSize);
  return state;
}

void CWebDownload::sendRequest() {
  state = kSending;
  postRemaining = 0;
  if (postSource) {
    // The body length is the end minus the current position, which is then restored: position 100
    // of 500 leaves 400. A stream that cannot seek counts as having no body.
    const int32_t position = postSource->tell();
    if (position >= 0 && postSource->seek(0, kSeekEnd)) {
      const int32_t length = postSource->tell();
      postSource->seek(position, kSeekSet);
      postRemaining = length < 0 ? 0 : length - position;
      if (postRemaining < 0) postRemaining = 0;
    }
  }
  const char* extra = isScriptPath(path) ? "Cache-Control: no-cache\r\n" : "";
  const int port = int(server.port);
  char request[kWebUrlSize + kWebHostSize + kWebPathSize + 128];
  size_t length;
  if (postRemaining > 0)
    length = formatText(request, sizeof request, "POST %s HTTP/1.0\r\nHost: %s:%d\r\n%sContent-length: %d\r\n\r\n",
                        path, host, port, extra, int(postRemaining));
  else
    length = formatText(request, sizeof request, "GET %s HTTP/1.0\r\nHost: %s:%d\r\n%sConnection: close\r\n\r\n",
                        path, host, port, extra);
  // A partial send counts as failure, since the remainder is not kept for a later poll.
  if (socket.send(request, int(length)) != int(length)) fail(kRequestError, "Error requesting %s", path);
}

void CWebDownload::sendBodyChunk() {
  const int ready = socket.isReadable();
  if (ready & kSocketError) {
    fail(kRequestError, "Error requesting %s", host);
    return;
  }
  // A GET passes through here too, on its first poll after the request.
  if (postRemaining <= 0) {
    line[0] = 0;
    lineLength = 0;
    phase = 0;
    state = kReceiving;
    return;
  }
  if (!(ready & kSocketWritable)) return;
  // One chunk goes out per poll: 1200 bytes leave as 512, 512 and 176.
  const int32_t chunk = postRemaining < kWebBufferSize ? postRemaining : kWebBufferSize;
  if (!postSource || postSource->read(buffer, chunk) != chunk || socket.send(buffer, int(chunk)) != int(chunk)) {
    fail(kRequestError, "Error requesting %s", host);
    return;
  }
  postRemaining -= chunk;
}

int CWebDownload::receive(bool endAllowed) {
  // Old contents are discarded, so callers use up the buffer first.
  readPos = 0;
  fill = 0;
  if (!(socket.isReadable() & kSocketError)) {
    const int n = socket.receive(buffer, kWebBufferSize);
    if (n >= 0) {
      fill = n;
      bytesIn += n;
      return kMoreData;
    }
    if (n == -2 && endAllowed) return kEndOfStream;
  }
  state = kReceiveError;
  formatText(message, sizeof message, "Error receiving %s from %s", path, host);
  return kReceiveFailed;
}

int CWebDownload::readByte() {
  // Bytes are 0 to 255, so they cannot be mistaken for the negative answers.
  if (readPos < fill) return buffer[readPos++];
  return receive(false);
}

void CWebDownload::receiveHeaders() {
  while (state == kReceiving && phase < 2) {
    const int c = readByte();
    if (c < 0) return;  // the buffer ran dry (or the receive failed): the line goes on next poll
    // Dropping carriage returns lets lines end in either CR LF or a bare LF.
    if (c == '\r') continue;
    if (c != '\n') {
      // Characters past 511 are dropped, yet the line still ends at its line feed.
      if (lineLength < kWebLineSize - 1) {
        line[lineLength++] = char(c);
        line[lineLength] = 0;
      }
      continue;
    }
    line[lineLength] = 0;
    if (phase == 0) {
      int code = 0;
      char reason[256] = "Unknown error";
      // The protocol word is skipped uncounted: "HTTP/1.0 404 Not Found" gives 404 and "Not
      // Found". A missing reason keeps the default text.
      if (std::sscanf(line, "%*[^ ]%d %255[^\n]", &code, reason) < 1) {
        fail(kReceiveError, "%s", "Invalid HTTP header returned by server");
      } else if (code >= 400) {
        state = kReceiveError;
        formatText(message, sizeof message, "%d: %s", code, reason);
      } else if (code >= 300) {
        state = kReceiveError;
        formatText(message, sizeof message, "Not implemented: %d: %s", code, reason);
      } else {
        // The length stays unknown unless a header supplies it.
        contentLength = -1;
        phase = 1;
      }
    } else if (lineLength == 0) {
      phase = 2;
      received = 0;
    } else if (strncasecmp(line, "Content-length:", 15) == 0) {
      int length = -1;
      if (std::sscanf(line + 15, "%d", &length) == 1) contentLength = length < 0 ? -1 : length;
    }
    line[0] = 0;
    lineLength = 0;
  }
}

void CWebDownload::receiveBody() {
  // Unsigned tick differences stay right when the counter wraps.
  const uint32_t started = uint32_t(getTicks());
  for (;;) {
    int32_t available = fill - readPos;
    // Bytes beyond the declared length are not written: with 900 of 1000 received and 300
    // buffered, 100 are taken.
    if (contentLength >= 0 && available > contentLength - received) available = contentLength - received;
    if (available > 0) {
      if (!output || output->write(buffer + readPos, available) < available) {
        state = kOutputError;
        socket.close();
        return;
      }
      received += available;
      readPos += available;
    }
    // Testing before receiving lets a declared length of zero finish at once.
    if (contentLength >= 0 && received >= contentLength) {
      state = kDone;
      socket.close();
      return;
    }
    // Without a declared length, the peer's closing marks the end; with one, closing early is a
    // receive error.
    const int answer = receive(contentLength < 0);
    if (answer == kEndOfStream) {
      state = kDone;
      socket.close();
      return;
    }
    if (answer == kReceiveFailed) return;
    // Bytes just received stay in the buffer for the next poll.
    if (uint32_t(getTicks()) - started >= uint32_t(kWebBodyPollTicks)) return;
  }
}
