/*
 * Plays the server's side of a connection on one background thread, which accepts connections one
 * after another, reads a request, records it and sends the scripted pieces. The test's thread
 * steers it through counters guarded by one mutex, and one condition variable announces changes in
 * both directions. The order that works for a test is to wait for the request, release a piece,
 * then wait until it was sent. The listener and its port are set before the thread starts, and the
 * destructor joins the thread before it closes the listener.
 */
#include "support/http_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace httptest {

namespace {

// Port 0 lets the system choose, and getsockname then tells which port it chose. On failure the
// result is -1 and port stays as it was.
int openListener(uint16_t& port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  if (s < 0) return -1;
  int yes = 1;
  ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in in{};
  in.sin_family = AF_INET;
  in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  in.sin_port = 0;
  socklen_t size = sizeof in;
  if (::bind(s, reinterpret_cast<sockaddr*>(&in), sizeof in) != 0 || ::listen(s, 8) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&in), &size) != 0) {
    ::close(s);
    return -1;
  }
  port = ntohs(in.sin_port);
  return s;
}

// send may take only part of the bytes, so the rest is offered again. MSG_NOSIGNAL makes a peer
// that has closed show as a failed send instead of a SIGPIPE that would end the test program.
bool sendAll(int s, const std::string& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(s, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return false;
    sent += size_t(n);
  }
  return true;
}

// The request's header lines and the body its Content-length announces;
// gives up after two seconds of silence.
std::string readRequest(int s) {
  std::string text;
  size_t bodyStart = std::string::npos;
  size_t wanted = 0;
  char chunk[4096];
  for (;;) {
    if (bodyStart == std::string::npos) {
      const size_t end = text.find("\r\n\r\n");
      if (end != std::string::npos) {
        // Skips the four bytes that end the header. With end at 100 and a Content-length of 20,
        // bodyStart is 104 and the request is complete at 124 bytes.
        bodyStart = end + 4;
        for (size_t at = 0; at < bodyStart;) {
          const size_t eol = text.find("\r\n", at);
          if (eol == std::string::npos || eol >= bodyStart) break;
          const std::string header = text.substr(at, eol - at);
          if (strncasecmp(header.c_str(), "Content-length:", 15) == 0) wanted = size_t(std::atol(header.c_str() + 15));
          at = eol + 2;
        }
      }
    }
    if (bodyStart != std::string::npos && text.size() >= bodyStart + wanted) return text;
    pollfd p{s, POLLIN, 0};
    if (::poll(&p, 1, 2000) <= 0) return text;
    const ssize_t n = ::recv(s, chunk, sizeof chunk, 0);
    if (n <= 0) return text;
    text.append(chunk, size_t(n));
  }
}

}  // namespace

ScriptedHttpServer::ScriptedHttpServer(Script script) : mScript(std::move(script)) {
  mListener = openListener(mPort);
  mThread = std::thread([this] { run(); });
}

ScriptedHttpServer::ScriptedHttpServer(const std::string& answer)
    : ScriptedHttpServer([answer](const std::string&, int) { return SAnswer{{answer}}; }) {}

ScriptedHttpServer::~ScriptedHttpServer() {
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mStopping = true;
  }
  mChanged.notify_all();
  if (mThread.joinable()) mThread.join();
  if (mListener >= 0) ::close(mListener);
}

std::string ScriptedHttpServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(mPort) + path;
}

void ScriptedHttpServer::dropConnections(int count) {
  std::lock_guard<std::mutex> lock(mMutex);
  mToDrop = count;
}

void ScriptedHttpServer::release() {
  {
    std::lock_guard<std::mutex> lock(mMutex);
    ++mReleased;
  }
  mChanged.notify_all();
}

std::vector<std::string> ScriptedHttpServer::requests() {
  std::lock_guard<std::mutex> lock(mMutex);
  return mRequests;
}

bool ScriptedHttpServer::waitForRequests(size_t count, double seconds) {
  std::unique_lock<std::mutex> lock(mMutex);
  return mChanged.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return mRequests.size() >= count; });
}

bool ScriptedHttpServer::waitSent(double seconds) {
  std::unique_lock<std::mutex> lock(mMutex);
  return mChanged.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return mSentPieces >= mReleased; });
}

void ScriptedHttpServer::run() {
  if (mListener < 0) return;
  // A dropped connection uses up an index too, as serve is called for it.
  for (int index = 0;; ++index) {
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mStopping) return;
      }
      // Waits in slices of 20 ms, so that mStopping is noticed even when nobody connects.
      pollfd p{mListener, POLLIN, 0};
      if (::poll(&p, 1, 20) > 0) break;
    }
    const int connection = ::accept(mListener, nullptr, nullptr);
    if (connection < 0) continue;
    serve(connection, index);
    ::close(connection);
  }
}

void ScriptedHttpServer::serve(int connection, int index) {
  {
    std::lock_guard<std::mutex> lock(mMutex);
    if (mToDrop > 0) {
      --mToDrop;
      return;
    }
  }
  const std::string request = readRequest(connection);
  const SAnswer scripted = mScript ? mScript(request, index) : SAnswer();
  {
    std::lock_guard<std::mutex> lock(mMutex);
    mRequests.push_back(request);
    // The counts start afresh for each answer, under the lock that records the request: a
    // release() made before this point is lost.
    mReleased = 0;
    mSentPieces = 0;
  }
  mChanged.notify_all();
  for (size_t i = 0; i < scripted.pieces.size(); ++i) {
    if (i > 0) {
      std::unique_lock<std::mutex> lock(mMutex);
      // Piece i needs i releases in total, so two calls made early let pieces 1 and 2 go without a
      // further wait.
      mChanged.wait(lock, [&] { return mStopping || mReleased >= int(i); });
      if (mStopping) return;
    }
    if (!sendAll(connection, scripted.pieces[i])) return;
    if (i > 0) {
      std::lock_guard<std::mutex> lock(mMutex);
      mSentPieces = int(i);
      mChanged.notify_all();
    }
  }
  if (scripted.holdOpen) {
    std::unique_lock<std::mutex> lock(mMutex);
    mChanged.wait(lock, [&] { return mStopping; });
  }
}

// Closing the listener leaves a port where nothing listens; the result is 0 when no listener could
// be opened.
uint16_t refusedTcpPort() {
  uint16_t port = 0;
  const int s = openListener(port);
  if (s >= 0) ::close(s);
  return port;
}

}  // namespace httptest
