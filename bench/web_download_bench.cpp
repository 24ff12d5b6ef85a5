// Speed of the web client's body loop: CWebDownload fetching 16 MB from a
// local server (polled without pause until done), against a blocking loop
// of 512-byte recv calls reading the same answer from the same server in
// the same run. The client should reach at least half of the reference.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench_ratios.h"
#include "bench_support.h"
#include "foundation/io/streams.h"
#include "net/socket.h"
#include "net/web_download.h"

namespace {

// 16,777,216 bytes, well inside int32_t, so the stream's tell() and the Content-length text can
// both carry the full count.
constexpr int32_t kBodySize = 16 * 1024 * 1024;

// Takes every byte and keeps only the count.
class CCountingStream : public COutStream {
 public:
  int putChar(int) override {
    ++count;
    return 0;
  }
  // Reporting the whole length as written tells the caller that nothing is left over, so no time
  // goes into storing or retrying.
  int32_t write(const void*, int32_t length) override {
    count += length;
    return length;
  }
  bool seek(int32_t, int) override { return false; }
  int32_t tell() override { return int32_t(count); }
  int64_t count = 0;
};

// A local server answering every request with the same 16 MB body.
class CBodyServer {
 public:
  // Port 0 in the zeroed address lets the system pick a free port, which getsockname then reads
  // back into port. Listening starts before the thread does, so a client may connect at once and
  // wait in the backlog until run() accepts it.
  CBodyServer() : mBody(size_t(kBodySize), 'b') {
    mListener = ::socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    ::setsockopt(mListener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof in;
    if (::bind(mListener, reinterpret_cast<sockaddr*>(&in), sizeof in) != 0 || ::listen(mListener, 8) != 0 ||
        ::getsockname(mListener, reinterpret_cast<sockaddr*>(&in), &size) != 0)
      std::abort();
    port = ntohs(in.sin_port);
    for (size_t i = 0; i < mBody.size(); i += 61) mBody[i] = char('a' + i % 26);
    // Started last, in the constructor's body: run() reads mBody, mListener and mStop, and all
    // three are set by now.
    mThread = std::thread([this] { run(); });
  }
  ~CBodyServer() {
    // The flag must be set before the join, and the listener closed only after it, because run()
    // polls that socket until it sees the flag.
    mStop = true;
    mThread.join();
    ::close(mListener);
  }
  uint16_t port = 0;

 private:
  void run() {
    const std::string head = "HTTP/1.0 200 OK\r\nContent-length: " + std::to_string(kBodySize) + "\r\n\r\n";
    while (!mStop) {
      pollfd p{mListener, POLLIN, 0};
      // The 20 ms limit brings an idle server back to the mStop test; a plain blocking accept
      // would leave the destructor waiting in join.
      if (::poll(&p, 1, 20) <= 0) continue;
      const int c = ::accept(mListener, nullptr, nullptr);
      if (c < 0) continue;
      std::string request;
      char chunk[1024];
      // The blank line ending the request may be split between two recv calls, so the search
      // covers all the text gathered so far, not just the last chunk.
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::recv(c, chunk, sizeof chunk, 0);
        if (n <= 0) break;
        request.append(chunk, size_t(n));
      }
      sendAll(c, head.data(), head.size());
      sendAll(c, mBody.data(), mBody.size());
      ::close(c);
    }
  }
  static void sendAll(int s, const char* data, size_t size) {
    for (size_t sent = 0; sent < size;) {
      // send may take only part of the data, hence the loop from the offset reached. MSG_NOSIGNAL
      // turns a client that has hung up into an error return instead of a SIGPIPE that would end
      // the program.
      const ssize_t n = ::send(s, data + sent, size - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += size_t(n);
    }
  }
  std::string mBody;
  int mListener = -1;
  std::thread mThread;
  std::atomic<bool> mStop{false};
};

CBodyServer& server() {
  // Started on first use and shared by both benchmarks, so they read the same body from the same
  // thread.
  static CBodyServer s;
  return s;
}

void BM_WebDownloadBody(benchmark::State& state) {
  const std::string url = "http://127.0.0.1:" + std::to_string(server().port) + "/big.bin";
  char status[kWebStatusSize];
  int64_t bytes = 0;
  for (auto _ : state) {
    CCountingStream out;
    CWebDownload web;
    web.get(url.c_str(), &out);
    int32_t result = CWebDownload::kLookingUp;
    while (result > 0 && result != CWebDownload::kDone) result = web.poll(status, sizeof status);
    // The byte count is checked as well as the result, so a short body fails the run instead of
    // passing as a fast one.
    if (result != CWebDownload::kDone || out.count != kBodySize) {
      state.SkipWithError(status);
      return;
    }
    bytes += out.count;
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_WebDownloadBody)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: a blocking socket, the same request, recv 512 bytes at a time.
void BM_BlockingRecv512(benchmark::State& state) {
  const std::string request = "GET /big.bin HTTP/1.0\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
  int64_t bytes = 0;
  for (auto _ : state) {
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    in.sin_port = htons(server().port);
    if (::connect(s, reinterpret_cast<sockaddr*>(&in), sizeof in) != 0) std::abort();
    ::send(s, request.data(), request.size(), MSG_NOSIGNAL);
    char buffer[512];
    int64_t total = 0;
    // Reads until the server closes the connection, so total includes the 45 bytes of the answer's
    // head on top of the body.
    for (ssize_t n; (n = ::recv(s, buffer, sizeof buffer, 0)) > 0;) total += n;
    ::close(s);
    benchmark::DoNotOptimize(total);
    bytes += total;
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_BlockingRecv512)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// The "/real_time" ending is what UseRealTime adds to a registered name; these strings must change
// along with the registrations above.
DC_BENCHMARK_MAIN_WITH_REFERENCES(SBenchReference{"BM_WebDownloadBody/real_time", "BM_BlockingRecv512/real_time"})
