/*
 * Brings up an IRC server and a relay in front of it as child processes on loopback ports, and
 * ends them with the object. The constructor writes the configuration, starts ngircd, waits until
 * its port accepts a connection, and only then starts the relay with that port. Each step that
 * fails records its reason, with the program's log where there is one, and returns early. The
 * relay's port is stored last, so a nonzero value means both are up.
 */
#include "support/chat_test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

namespace chatserver {

namespace {

// Binding to port 0 lets the system choose, and getsockname tells which port it was. The socket is
// closed again so that the server can bind it. Gives 0 when either call fails.
uint16_t freeTcpPort() {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof a;
  uint16_t port = 0;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &size) == 0)
    port = ntohs(a.sin_port);
  ::close(s);
  return port;
}

bool accepts(uint16_t port) {
  const int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  const bool ok = ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
  ::close(s);
  return ok;
}

// The child sends its output and errors to the log and becomes the program. If that fails it exits
// with 127, which waitFor sees as an early end.
pid_t start(const std::string& program, const std::vector<std::string>& arguments, const std::string& log) {
  const pid_t pid = ::fork();
  if (pid != 0) return pid;
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  FILE* out = std::fopen(log.c_str(), "w");
  if (out) {
    ::dup2(fileno(out), 1);
    ::dup2(fileno(out), 2);
  }
  ::execv(program.c_str(), argv.data());
  ::_exit(127);
}

// Waiting after the signal collects the child, and setting -1 makes a second call do nothing.
void stop(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  pid = -1;
}

bool waitFor(uint16_t port, pid_t pid, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (accepts(port)) return true;
    int status = 0;
    // A program that has already ended will never accept, so the wait stops without using up its
    // time.
    if (::waitpid(pid, &status, WNOHANG) == pid) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

}  // namespace

ChatTestServer::ChatTestServer(const std::string& relayPath, double seconds, const std::string& motd) {
  if (::access(kNgircdPath, X_OK) != 0) {
    mFailure = std::string(kNgircdPath) + " is missing (scripts/setup.sh installs ngircd)";
    return;
  }
  const uint16_t irc = freeTcpPort();
  const std::string config = mDir.file("ngircd.conf");
  std::string motdSetting = std::string("MotdPhrase = ") + kMotd;
  if (!motd.empty()) {
    mDir.write("motd.txt", motd);
    motdSetting = "MotdFile = " + mDir.file("motd.txt");
  }
  {
    std::ofstream out(config);
    out << "[Global]\nName = irc.dunecrest.test\nInfo = Dunecrest test chat\nListen = 127.0.0.1\n"
        << "Ports = " << irc << "\n" << motdSetting << "\nPidFile = " << mDir.file("ngircd.pid") << "\n"
        << "[Limits]\nMaxNickLength = 12\nMaxPenaltyTime = 0\nMaxConnectionsIP = 0\n"
        << "[Options]\nDNS = no\nIdent = no\nPAM = no\n"
        << "[Operator]\nName = " << kOperatorName << "\nPassword = " << kOperatorPassword << "\n";
  }
  // The -n option keeps ngircd in the foreground, so the stored process id stays that of the
  // server.
  mIrcPid = start(kNgircdPath, {"-n", "-f", config}, mDir.file("ngircd.log"));
  if (!waitFor(irc, mIrcPid, seconds)) {
    std::ifstream log(mDir.file("ngircd.log"));
    mFailure = "ngircd did not come up: " + std::string(std::istreambuf_iterator<char>(log), {});
    return;
  }
  mIrcPort = irc;
  const uint16_t relay = freeTcpPort();
  mRelayPid = start(relayPath,
                    {"--listen", std::to_string(relay), "--irc", std::to_string(irc), "--seconds", "300", "--allow-inject"},
                    mDir.file("relay.log"));
  if (!waitFor(relay, mRelayPid, seconds)) {
    std::ifstream log(mDir.file("relay.log"));
    mFailure = "chat_relay did not come up: " + std::string(std::istreambuf_iterator<char>(log), {});
    return;
  }
  mRelayPort = relay;
}

ChatTestServer::~ChatTestServer() {
  // The relay goes first, as it depends on the IRC server.
  stop(mRelayPid);
  stop(mIrcPid);
}

}  // namespace chatserver
