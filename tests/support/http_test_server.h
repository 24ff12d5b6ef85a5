// A small HTTP/1.0 server for the tests of the web client: a thread bound to
// 127.0.0.1 on a port of the system's choice that reads each request (its
// header lines and a body of its Content-length) and answers it as the test
// scripts: pieces of bytes, each sent once the test releases it, then the
// connection closed or held open. The server speaks through the system's
// sockets, not the program's socket layer, so that the client meets a peer
// it does not share code with.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace httptest {

// The answer to one request.
struct SAnswer {
  // Sent in order: the first at once, each later one once the test has
  // called release() one more time.
  std::vector<std::string> pieces;
  bool holdOpen = false;  // after the last piece: keep the connection until the server stops
};

class ScriptedHttpServer {
 public:
  using Script = std::function<SAnswer(const std::string& request, int index)>;

  // Answers every request with the script (index: 0 for the first connection).
  explicit ScriptedHttpServer(Script script);
  // One answer for every request.
  explicit ScriptedHttpServer(const std::string& answer);
  ~ScriptedHttpServer();
  ScriptedHttpServer(const ScriptedHttpServer&) = delete;
  ScriptedHttpServer& operator=(const ScriptedHttpServer&) = delete;

  uint16_t port() const { return mPort; }
  // "http://127.0.0.1:<port><path>".
  std::string url(const std::string& path) const;
  // The next `count` connections are closed at once, unanswered.
  void dropConnections(int count);
  // Lets the next piece of the current answer go.
  void release();
  // The requests read so far, each with its body.
  std::vector<std::string> requests();
  // Waits (at most `seconds`) until `count` requests were read.
  bool waitForRequests(size_t count, double seconds = 5.0);
  // Waits (at most `seconds`) until every piece released so far was sent.
  bool waitSent(double seconds = 5.0);

 private:
  void run();
  void serve(int connection, int index);

  Script mScript;
  int mListener = -1;
  uint16_t mPort = 0;
  std::thread mThread;
  std::mutex mMutex;
  std::condition_variable mChanged;
  std::vector<std::string> mRequests;
  int mReleased = 0;
  int mSentPieces = 0;  // pieces sent beyond the first of the current answer
  int mToDrop = 0;
  bool mStopping = false;
};

// A TCP port on 127.0.0.1 that refuses connections (bound a moment ago, now closed).
uint16_t refusedTcpPort();

}  // namespace httptest
