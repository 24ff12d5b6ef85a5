// Python's own web server (`python3 -m http.server`) serving a folder on
// 127.0.0.1 at a port of the system's choice, started by a test and stopped
// when the object goes: a real HTTP server the web client did not script.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace httptest {

class PythonHttpServer {
 public:
  // Starts serving the folder; ok() tells whether it came up within the time.
  explicit PythonHttpServer(const std::string& folder, double seconds = 10.0);
  ~PythonHttpServer();
  PythonHttpServer(const PythonHttpServer&) = delete;
  PythonHttpServer& operator=(const PythonHttpServer&) = delete;

  bool ok() const { return mPort != 0; }
  uint16_t port() const { return mPort; }
  // "http://127.0.0.1:<port><path>".
  std::string url(const std::string& path) const;
  // What the server printed while starting (for a failure's message).
  const std::string& startupText() const { return mText; }
  // The request lines it has logged so far ("GET /path?query HTTP/1.0"),
  // oldest first; waits up to `seconds` for at least `atLeast` of them.
  std::vector<std::string> requestLines(size_t atLeast = 0, double seconds = 5.0);

 private:
  pid_t mPid = -1;
  int mOutput = -1;
  uint16_t mPort = 0;
  std::string mText;
  std::string mLog;  // what it printed after starting
};

}  // namespace httptest
