// A stand-in for the game's own part of a chat server, in front of a plain
// IRC server (the tests use ngircd): each game client's TCP connection gets
// its own connection to the IRC server, and the relay answers or rewrites
// the lines a plain IRC server does not know.
//
//   chat_relay --listen <port> --irc <IRC server port> [--seconds <n>] [--allow-inject]
//
// - On connect the client is sent a CHALLENGE; "USRIP" is answered with a
//   302 line holding "@" and the client's dotted address.
// - The challenge answer ("VERIFY <four letters>") is checked when the nick
//   arrives, and the nick must name the client's own address: otherwise the
//   connection ends with an ERROR line.
// - "RCHG :status" goes to the members of the client's rooms that are
//   connected through the relay.
// - "BAN <room> <nick> <seconds>" becomes "MODE <room> +b <nick>!*@*"; each member
//   of the room gets the BAN line just before the IRC server's MODE line.
// - With --allow-inject, "RELAYINJECT <nick or *> :<line>" sends the line to
//   that client (or all): the tests' way to play BROADCAST, RAUNCHYNICK and
//   the other lines of the game's server.
// - UDP on the same port: a ping of type 34 (the answer's type and three zero
//   bytes, then the sender's clock) is answered with type 35 (the clock
//   returned, the sender's address and port, the number of clients).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/system/random_number.h"
#include "net/net_chat_rooms.h"
#include "net/net_irc.h"
#include "net/socket.h"
#include "platform/platform.h"
#include "tool_options.h"

namespace {

constexpr const char* kUsage =
    "usage: chat_relay --listen <port> --irc <IRC server port> [--seconds <n>] [--allow-inject]\n"
    "Relays game chat clients to the IRC server on 127.0.0.1 and answers the game's own chat-server lines.\n";

constexpr size_t kMaxPendingOutput = 1 << 20;  // a client that reads nothing is dropped

std::string lowerText(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

// A ban asked for and not yet confirmed to everybody: each member gets the
// BAN line just before the IRC server's own MODE line on its stream.
struct SPendingBan {
  std::string sender, room, nick, seconds;
  uint64_t asked = 0;  // counter reading
};

struct SRelayClient {
  Socket down;  // the game client
  Socket up;    // the IRC server
  IpAddrPort peer;
  std::string downIn, upIn, downOut, upOut;
  uint32_t challenge = 0;
  std::string answer;
  std::string nick;
  bool checked = false;
  bool closing = false;  // ends once its output went
  std::set<std::string> rooms;  // lower case
};

class CRelay {
 public:
  CRelay(uint16_t listenPort, uint16_t ircPort, bool allowInject)
      : mIrc(ircPort), mAllowInject(allowInject), mPort(listenPort) {}

  bool open() {
    if (!mListener.createTcp() || !mListener.setNonBlocking(0) || !mListener.bind(mPort) || !mListener.listen())
      return false;
    return mUdp.createUdp() && mUdp.setNonBlocking(0) && mUdp.bind(mPort);
  }

  void step() {
    const uint64_t now = plat::counterNow();
    const uint64_t expiry = 30 * plat::counterFrequency();
    for (size_t i = 0; i < mBans.size();)
      if (now - mBans[i].asked > expiry) mBans.erase(mBans.begin() + long(i));
      else ++i;
    acceptClients();
    answerPings();
    for (auto& client : mClients) serve(*client);
    for (size_t i = 0; i < mClients.size();) {
      SRelayClient& c = *mClients[i];
      const bool done = !c.down.isOpen() || (c.closing && c.downOut.empty());
      if (done) {
        c.down.close();
        c.up.close();
        mClients.erase(mClients.begin() + long(i));
      } else {
        ++i;
      }
    }
  }

 private:
  void acceptClients() {
    while (mListener.isReadable() & kSocketReadable) {
      auto client = std::make_unique<SRelayClient>();
      if (!mListener.accept(client->down, &client->peer)) return;
      client->down.setNonBlocking(0);
      IpAddrPort irc;
      irc.set(IpAddr{{127, 0, 0, 1}}, mIrc);
      if (!client->up.createTcp() || !client->up.setNonBlocking(0) || !client->up.connect(irc)) {
        client->downOut += "ERROR :Closing link (chat server unavailable)\r\n";
        client->closing = true;
      }
      do client->challenge = (uint32_t(randomNumber()) * 2654435761u) ^ uint32_t(plat::counterNow());
      while (client->challenge == 0);
      char line[64];
      std::snprintf(line, sizeof line, ":relay CHALLENGE %08x\r\n", client->challenge);
      client->downOut += line;
      mClients.push_back(std::move(client));
    }
  }

  void answerPings() {
    uint8_t in[512];
    IpAddrPort from;
    for (int n; (n = mUdp.receive(in, sizeof in, &from)) > 0;) {
      if (n < 12 || in[0] != 34) continue;
      // A datagram is the record from its type on (the record's offset less
      // 4): the ping's clock is at 8, the answer returns it at 4.
      uint8_t out[20] = {35};
      std::memcpy(out + 4, in + 8, 4);
      std::memcpy(out + 8, from.ip.bytes, 4);
      out[12] = uint8_t(from.port >> 8);
      out[13] = uint8_t(from.port);
      const uint32_t count = uint32_t(mClients.size());
      out[16] = uint8_t(count >> 24);
      out[17] = uint8_t(count >> 16);
      out[18] = uint8_t(count >> 8);
      out[19] = uint8_t(count);
      mUdp.send(out, sizeof out, &from);
    }
  }

  // The whole lines that came; false once the stream ended or failed (the
  // lines that came before its end are still given).
  static bool readLines(Socket& socket, std::string& pending, std::vector<std::string>& lines) {
    char buffer[4096];
    bool open = true;
    while (socket.isReadable() & kSocketReadable) {
      const int n = socket.receive(buffer, sizeof buffer);
      if (n < 0) {
        open = false;
        break;
      }
      if (n == 0) break;
      pending.append(buffer, size_t(n));
    }
    size_t start = 0;
    for (size_t i = 0; i < pending.size(); ++i) {
      if (pending[i] != '\n' && pending[i] != '\r') continue;
      if (i > start) lines.push_back(pending.substr(start, i - start));
      start = i + 1;
    }
    pending.erase(0, start);
    return open && pending.size() < 8192;
  }

  static void flush(Socket& socket, std::string& out) {
    if (out.empty() || !socket.isOpen() || !(socket.isReadable() & kSocketWritable)) return;
    const int n = socket.send(out.data(), int(out.size()));
    if (n > 0) out.erase(0, size_t(n));
  }

  std::string userPrefix(const SRelayClient& c) const {
    char ip[kIpTextSize];
    c.peer.ip.format(ip, sizeof ip);
    return ":" + c.nick + "!relay@" + ip;
  }

  void refuse(SRelayClient& c, const char* why) {
    c.downOut += std::string("ERROR :Closing link (") + why + ")\r\n";
    c.closing = true;
    c.up.close();
  }

  void fromClient(SRelayClient& c, const std::string& text) {
    SIrcLine line;
    parseIrcLine(text.c_str(), line);
    const std::string command = lowerText(line.command);
    if (command == "usrip") {
      char ip[kIpTextSize];
      c.peer.ip.format(ip, sizeof ip);
      c.downOut += std::string(":relay 302 * :*=+relay@") + ip + "\r\n";
    } else if (command == "verify") {
      c.answer = line.paramCount >= 1 ? line.params[0] : "";
    } else if (command == "nick") {
      IpAddrPort named;
      const char* nick = line.paramCount >= 1 ? line.params[0] : "";
      if (!decodeAddressNick(nick, named) || !(named.ip == c.peer.ip)) return refuse(c, "the nick does not name your address");
      if (!c.checked) {
        char expected[5];
        chatChallengeAnswer(c.peer.ip.toNumber(), c.challenge, nick, expected);
        if (c.answer != expected) return refuse(c, "client check failed");
        c.checked = true;
      }
      c.nick = nick;
      c.upOut += text + "\r\n";
    } else if (!c.checked && command != "user" && command != "quit" && command != "pong") {
      // Nothing but registration goes on before the check.
    } else if (command == "rchg") {
      const std::string status = line.paramCount >= 1 ? line.params[0] : "";
      std::set<const SRelayClient*> sent;
      for (const std::string& room : c.rooms)
        for (auto& other : mClients)
          if (other.get() != &c && other->rooms.count(room) && sent.insert(other.get()).second)
            other->downOut += userPrefix(c) + " RCHG :" + status + "\r\n";
    } else if (command == "ban") {
      if (line.paramCount < 3) return;
      mBans.push_back({lowerText(c.nick), lowerText(line.params[0]), line.params[1], line.params[2], plat::counterNow()});
      c.upOut += std::string("MODE ") + line.params[0] + " +b " + line.params[1] + "!*@*\r\n";
    } else if (command == "relayinject") {
      if (!mAllowInject || line.paramCount < 2) return;
      for (auto& other : mClients)
        if (std::strcmp(line.params[0], "*") == 0 || lowerText(other->nick) == lowerText(line.params[0]))
          other->downOut += std::string(line.params[1]) + "\r\n";
    } else {
      c.upOut += text + "\r\n";
    }
  }

  void fromServer(SRelayClient& c, const std::string& text) {
    SIrcLine line;
    parseIrcLine(text.c_str(), line);
    char nick[16];
    const bool mine = extractNick(line.prefix, nick) && lowerText(nick) == lowerText(c.nick);
    const std::string command = lowerText(line.command);
    if (command == "join" && mine && line.paramCount >= 1) c.rooms.insert(lowerText(line.params[0]));
    if (command == "part" && mine && line.paramCount >= 1) c.rooms.erase(lowerText(line.params[0]));
    if (command == "kick" && line.paramCount >= 2 && lowerText(line.params[1]) == lowerText(c.nick))
      c.rooms.erase(lowerText(line.params[0]));
    if (command == "mode" && line.paramCount >= 3 && std::strcmp(line.params[1], "+b") == 0 && nick[0]) {
      for (const SPendingBan& ban : mBans)
        if (ban.sender == lowerText(nick) && ban.room == lowerText(line.params[0]) &&
            lowerText(ban.nick + "!*@*") == lowerText(line.params[2]))
          c.downOut += std::string(":") + line.prefix + " BAN " + line.params[0] + " " + ban.nick + " " + ban.seconds + "\r\n";
    }
    c.downOut += text + "\r\n";
  }

  void serve(SRelayClient& c) {
    std::vector<std::string> lines;
    if (!c.closing) {
      const bool downOk = readLines(c.down, c.downIn, lines);
      for (const std::string& line : lines) fromClient(c, line);
      lines.clear();
      if (!downOk) {
        // What the client said last (its QUIT) still goes to the server.
        flush(c.up, c.upOut);
        c.down.close();
        return;
      }
    }
    if (c.up.isOpen()) {
      const bool upOk = readLines(c.up, c.upIn, lines);
      for (const std::string& line : lines) fromServer(c, line);
      if (!upOk) {
        c.up.close();
        c.closing = true;
      }
    }
    flush(c.up, c.upOut);
    flush(c.down, c.downOut);
    if (c.downOut.size() > kMaxPendingOutput) c.down.close();
  }

  Socket mListener;
  Socket mUdp;
  uint16_t mIrc;
  bool mAllowInject;
  uint16_t mPort;
  std::vector<std::unique_ptr<SRelayClient>> mClients;
  std::vector<SPendingBan> mBans;
};

bool readPort(const char* text, uint16_t& port) {
  char* end = nullptr;
  const long value = text ? std::strtol(text, &end, 10) : 0;
  if (!text || end == text || *end || value < 1 || value > 65535) return false;
  port = uint16_t(value);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const char* listenText = nullptr;
  const char* ircText = nullptr;
  const char* secondsText = nullptr;
  bool allowInject = false;
  std::vector<const char*> arguments;
  const int refused = readToolArguments(argc, argv, "chat_relay", kUsage,
                                        {{"--listen", &listenText}, {"--irc", &ircText}, {"--seconds", &secondsText},
                                         {"--allow-inject", nullptr, &allowInject}},
                                        arguments, 0, 0);
  if (refused >= 0) return refused;
  uint16_t listenPort = 0, ircPort = 0;
  if (!readPort(listenText, listenPort) || !readPort(ircText, ircPort)) {
    std::fprintf(stderr, "chat_relay: --listen and --irc need ports 1..65535\n%s", kUsage);
    return 2;
  }
  const double seconds = secondsText ? std::atof(secondsText) : 0.0;
  initSockets();
  CRelay relay(listenPort, ircPort, allowInject);
  if (!relay.open()) {
    std::fprintf(stderr, "chat_relay: cannot listen on port %u\n", unsigned(listenPort));
    return 1;
  }
  std::printf("chat_relay: listening on %u, IRC server on %u\n", unsigned(listenPort), unsigned(ircPort));
  std::fflush(stdout);
  const uint64_t start = plat::counterNow();
  const double frequency = double(plat::counterFrequency());
  while (seconds <= 0.0 || double(plat::counterNow() - start) / frequency < seconds) {
    relay.step();
    plat::sleepMilliseconds(2);
  }
  return 0;
}
