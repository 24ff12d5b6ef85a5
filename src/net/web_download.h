// The HTTP/1.0 client: fetches one web address into an output stream,
// optionally posting the rest of an input stream as the request's body. It
// never waits on the network: the caller starts a request and then polls it
// once per frame; each poll advances as far as it can without waiting (and
// spends at most about a tenth of a second receiving the body). Host names
// go through the lookup thread. The object holds fixed buffers only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "net/host_lookup.h"
#include "net/socket.h"

class CInStream;
class COutStream;

constexpr int kWebUrlSize = 512;
constexpr int kWebHostSize = 256;
constexpr int kWebPathSize = 256;
constexpr int kWebBufferSize = 512;
constexpr int kWebLineSize = 512;
constexpr int kWebMessageSize = 768;
constexpr int kWebStatusSize = 768;      // the least room poll's status text needs
constexpr int kWebSplitHostSize = 128;   // the host output of splitUrl
constexpr int32_t kWebBodyPollTicks = 117964;  // about 0.1 s of the game clock

// Takes an address apart: an optional "http:" and "//", the host (at most
// 127 characters), an optional ":port" (1..65535; 80 when absent) and the
// path with its query ("/" when empty, cut to pathCapacity - 1). False for an
// address whose port has no digits or lies outside 1..65535, and for one
// holding a blank or a control character (a line end would add request lines).
bool splitUrl(const char* address, char* host, int* port, char* path, int pathCapacity);

class CWebDownload {
 public:
  // States: 0 idle, 1 looking up, 2 connecting, 3 sending the body,
  // 4 receiving, 5 done; failures below 0.
  enum : int32_t {
    kIdle = 0,
    kLookingUp = 1,
    kConnecting = 2,
    kSending = 3,
    kReceiving = 4,
    kDone = 5,
    kInvalidUrl = -1,
    kDnsError = -2,
    kConnectError = -3,
    kRequestError = -4,
    kReceiveError = -5,
    kOutputError = -6,
  };
  // The answers of receive (and of readByte once the buffer is used up).
  enum : int { kMoreData = -1, kEndOfStream = -2, kReceiveFailed = -3 };

  CWebDownload();
  ~CWebDownload();
  CWebDownload(const CWebDownload&) = delete;
  CWebDownload& operator=(const CWebDownload&) = delete;

  // Starts a GET of the address; the body goes to the output (owned by the
  // caller, alive until the download is done, has failed or is closed).
  void get(const char* address, COutStream* output);
  // Starts a POST of the body stream from its position to its end (a GET
  // when nothing is left of it).
  void post(const char* address, CInStream* body, COutStream* output);
  // What get and post share: close, forget the last failure, keep the
  // streams and the address, and split it (setUrl).
  void start(const char* address, CInStream* body, COutStream* output);
  // Splits the address: the lookup of its host starts (state 1), or the
  // state is -1 with "Invalid URL: %s".
  void setUrl(const char* address);
  // Advances the request; the state, and the status text for the screen in
  // `status` (at least kWebStatusSize characters are useful).
  int32_t poll(char* status, size_t statusSize);
  // Back to idle: the socket closed, the lookup cancelled, the streams forgotten.
  void close();
  // One receive of up to 512 bytes into the buffer: kMoreData (also with no
  // bytes yet), kEndOfStream when the peer closed and the end is allowed, or
  // kReceiveFailed with the state -5 and its message.
  int receive(bool endAllowed);
  // The next buffered byte, or receive's answer (never allowing the end)
  // once the buffer is used up.
  int readByte();
  // The status text of the current state, as poll writes it.
  void statusText(char* status, size_t statusSize) const;

  char url[kWebUrlSize];
  char urlWork[kWebUrlSize];
  char host[kWebHostSize];   // the resolver's official name replaces it when it has one
  char path[kWebPathSize];
  IpAddrPort server;
  int32_t received;          // body bytes written to the output
  int32_t contentLength;     // -1 while unknown
  uint8_t buffer[kWebBufferSize];
  char line[kWebLineSize];   // the status or header line being put together
  int32_t lineLength;
  int32_t readPos;
  int32_t fill;
  char message[kWebMessageSize];
  int32_t postRemaining;
  int32_t phase;             // 0 status line, 1 header lines, 2 body
  CInStream* postSource;
  COutStream* output;
  int32_t state;
  int32_t bytesIn;           // every byte the socket gave since the start (a watch for silent servers)
  Socket socket;
  CGetHostInfo lookup;

 private:
  void fail(int32_t failState, const char* format, const char* value);
  void sendRequest();
  void sendBodyChunk();
  void receiveHeaders();
  void receiveBody();
};
