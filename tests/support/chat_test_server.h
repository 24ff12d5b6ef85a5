// A chat server for the tests: Debian's ngircd (/usr/sbin/ngircd) on a free
// 127.0.0.1 port with a generated configuration, and the project's
// chat_relay in front of it (TCP and UDP pings on one port). Both are
// started by the object and stopped when it goes.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "support/temp_dir.h"

namespace chatserver {

constexpr const char* kNgircdPath = "/usr/sbin/ngircd";
constexpr const char* kOperatorName = "boss";
constexpr const char* kOperatorPassword = "pitstop";
constexpr const char* kMotd = "Welcome to the test chat server";

class ChatTestServer {
 public:
  // relayPath: the chat_relay program. ok() tells whether both came up.
  // With a message of the day (lines), the server sends it from a file in
  // place of the one-line phrase.
  explicit ChatTestServer(const std::string& relayPath, double seconds = 10.0, const std::string& motd = "");
  ~ChatTestServer();
  ChatTestServer(const ChatTestServer&) = delete;
  ChatTestServer& operator=(const ChatTestServer&) = delete;

  bool ok() const { return mRelayPort != 0; }
  uint16_t ircPort() const { return mIrcPort; }
  uint16_t relayPort() const { return mRelayPort; }
  // Why it did not come up.
  const std::string& failure() const { return mFailure; }

 private:
  TempDir mDir;
  pid_t mIrcPid = -1;
  pid_t mRelayPid = -1;
  uint16_t mIrcPort = 0;
  uint16_t mRelayPort = 0;
  std::string mFailure;
};

}  // namespace chatserver
