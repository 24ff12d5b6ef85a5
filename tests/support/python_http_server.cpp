/*
 * Runs Python's http.server as a child process and learns about it from what it prints. The
 * constructor forks, sends the child's output into a pipe and reads it until a port is found;
 * requestLines later reads the request log from the same pipe, and the destructor ends the child.
 */
#include "support/python_http_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace httptest {

PythonHttpServer::PythonHttpServer(const std::string& folder, double seconds) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return;
  mPid = ::fork();
  if (mPid < 0) {
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    return;
  }
  // Both output streams go into the pipe, since http.server logs its requests on standard error;
  // -u makes the startup line come through without buffering. If python3 cannot be run, the child
  // exits with 127.
  if (mPid == 0) {
    ::dup2(pipeEnds[1], 1);
    ::dup2(pipeEnds[1], 2);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    ::execlp("python3", "python3", "-u", "-m", "http.server", "--bind", "127.0.0.1", "--directory", folder.c_str(),
             "0", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipeEnds[1]);
  // With the parent's copy of the write end closed, read reports the end of the pipe once the
  // child is gone, so a failed start ends the loop early.
  mOutput = pipeEnds[0];
  // "Serving HTTP on 127.0.0.1 port <n> (http://127.0.0.1:<n>/) ..."
  const auto start = std::chrono::steady_clock::now();
  while (mPort == 0) {
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (waited >= seconds) break;
    pollfd p{mOutput, POLLIN, 0};
    // The added 1 makes up for cutting to whole milliseconds: 0.4 ms left still waits 1 ms, not 0.
    if (::poll(&p, 1, int((seconds - waited) * 1000) + 1) <= 0) break;
    char chunk[512];
    const ssize_t n = ::read(mOutput, chunk, sizeof chunk);
    if (n <= 0) break;
    mText.append(chunk, size_t(n));
    const size_t at = mText.find(" port ");
    // The newline must have arrived too, or a number split between two reads would be taken short,
    // such as 80 for 8000.
    if (at != std::string::npos && mText.find('\n', at) != std::string::npos) {
      const long port = std::strtol(mText.c_str() + at + 6, nullptr, 10);
      if (port > 0 && port < 65536) mPort = uint16_t(port);
    }
  }
  // Its later log lines (one per request) stay in the pipe, whose room far
  // exceeds what a test asks of it, until requestLines reads them.
}

std::vector<std::string> PythonHttpServer::requestLines(size_t atLeast, double seconds) {
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::string> lines;
  for (;;) {
    // Whatever the server has printed so far.
    pollfd p{mOutput, POLLIN, 0};
    char chunk[4096];
    bool ended = mOutput < 0;
    while (!ended && ::poll(&p, 1, 0) > 0) {
      const ssize_t n = ::read(mOutput, chunk, sizeof chunk);
      if (n <= 0)
        ended = true;
      else
        mLog.append(chunk, size_t(n));
    }
    // Each request is logged as: 127.0.0.1 - - [date] "GET /path HTTP/1.0" 200 -
    lines.clear();
    // The whole log is parsed anew on each round, so a line that arrived in pieces counts once its
    // newline is there.
    size_t from = 0;
    for (size_t end; (end = mLog.find('\n', from)) != std::string::npos; from = end + 1) {
      const std::string line = mLog.substr(from, end - from);
      const size_t open = line.find("] \"");
      const size_t close = line.rfind('"');
      if (open != std::string::npos && close != std::string::npos && close > open + 3)
        lines.push_back(line.substr(open + 3, close - open - 3));
    }
    const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (lines.size() >= atLeast || waited >= seconds || ended) return lines;
    ::poll(&p, 1, 20);
  }
}

PythonHttpServer::~PythonHttpServer() {
  if (mPid > 0) {
    ::kill(mPid, SIGTERM);
    int status = 0;
    ::waitpid(mPid, &status, 0);
  }
  if (mOutput >= 0) ::close(mOutput);
}

std::string PythonHttpServer::url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(mPort) + path;
}

}  // namespace httptest
