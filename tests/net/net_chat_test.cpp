// The game's chat between machines: a line is shown once however often it
// comes, acknowledged every time, resent to each connection by its ping
// until acknowledged or 20 seconds old; the list keeps ten lines and its
// delivery marks follow the connections.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "net_protocol_support.h"

namespace {

using nettest::NetProtocolTest;
using nettest::ScriptedPeer;
using nettest::SReceived;

// The fixture reads both ends of a chat line's journey: the game's queue of lines still to be
// delivered, and what a scripted peer on a socket has received. Lines are found by exact text, so
// a test should give its lines distinct texts.
class NetChat : public NetProtocolTest {
 protected:
  // The queued line with the text, -1 for none.
  static int chatLine(const char* text) {
    for (int i = 0; i < gChatOutCount; ++i)
      if (std::string(gChatOut[i].text) == text) return i;
    return -1;
  }
  // The chat lines with the text that reached the peer, in order.
  static std::vector<SReceived> linesWith(ScriptedPeer& peer, const char* text) {
    std::vector<SReceived> out;
    for (const SReceived& r : peer.take(kNetChatStream)) {
      SNetPacket raw;
      // Unwrapping comes first and guards the read, since `raw` holds a line only when it
      // succeeds. The list keeps the packet in its stream form, so a caller that needs the id or
      // the sender unwraps it again.
      if (rawFromStreamPacket(r.packet, raw) && std::string(readChatLine(raw).text) == text) out.push_back(r);
    }
    return out;
  }
};

TEST_F(NetChat, ALineThatComesTwiceIsShownOnceAndAcknowledgedEachTime) {
  host();
  ScriptedPeer client(game);
  acceptClient(client);
  SNetChatLine line;
  line.id = 7;
  line.kind = 64;
  std::strcpy(line.sender, "Visitor");
  std::strcpy(line.text, "hi there");
  SNetPacket raw;
  buildChatLine(raw, line);
  client.send(raw);
  client.send(raw);
  // The third copy travels in the stream form, so both forms of the same id have to meet in one
  // duplicate check.
  client.sendStream(kNetChatStream, [&](COutStream& s) { writeChatStream(s, line); });
  poll(0.05);
  int shown = 0;
  for (const nettest::SPosted& p : nettest::fake().posted)
    if (p.text == "hi there") {
      ++shown;
      EXPECT_EQ(p.sender, "Visitor");
      EXPECT_EQ(p.type, 64u);
    }
  EXPECT_EQ(shown, 1);
  client.collect();
  const std::vector<SReceived> acks = client.take(kNetChatAck);
  // One acknowledgement per copy, repeats included: a sender whose first acknowledgement was lost
  // would otherwise keep resending a line that is already on the screen.
  ASSERT_EQ(acks.size(), 3u);
  for (const SReceived& ack : acks) EXPECT_EQ(ack.packet.i32(8), 7);

  // A stranger's line is acknowledged but not shown.
  ScriptedPeer stranger(game);
  line.id = 8;
  std::strcpy(line.text, "spam");
  buildChatLine(raw, line);
  stranger.send(raw);
  poll(0.05);
  EXPECT_EQ(nettest::fake().postedCount("spam"), 0);
  stranger.collect();
  EXPECT_EQ(stranger.take(kNetChatAck).size(), 1u);
}

TEST_F(NetChat, TheLinesShownAreRememberedFiftyAtATime) {
  host();
  ScriptedPeer client(game);
  acceptClient(client);
  auto send = [&](int id) {
    SNetChatLine line;
    line.id = id;
    line.kind = 64;
    std::strcpy(line.sender, "Visitor");
    std::snprintf(line.text, sizeof line.text, "line %d", id);
    SNetPacket raw;
    buildChatLine(raw, line);
    client.send(raw);
    // Polling after each send has the lines taken one at a time, in the order of their ids, which
    // the memory's order depends on.
    poll(0.01);
  };
  auto times = [](int id) {
    int n = 0;
    for (const nettest::SPosted& p : nettest::fake().posted) n += p.text == "line " + std::to_string(id);
    return n;
  };
  for (int id = 1; id <= 50; ++id) send(id);
  for (int id = 1; id <= 50; ++id) ASSERT_EQ(times(id), 1) << id;
  send(1);
  EXPECT_EQ(times(1), 1) << "the fiftieth line back is still remembered";
  send(51);
  send(1);
  EXPECT_EQ(times(1), 2) << "the fifty-first line pushed the first out";
  send(3);
  EXPECT_EQ(times(3), 1) << "the first came back in place of the second, not the third";
  send(2);
  EXPECT_EQ(times(2), 2);
}

TEST_F(NetChat, ALineIsResentByThePingUntilTwentySecondsHavePassed) {
  struct Case {
    float ping;
    double interval;
  };
  // A ping of 0.3 s gives two seconds between sends and a ping of 2 s gives five; an unknown ping,
  // -1, waits no longer than a quick one.
  for (const Case c : {Case{0.3f, 2.0}, Case{2.0f, 5.0}, Case{-1.0f, 2.0}}) {
    SCOPED_TRACE(c.ping);
    gNetGame.leaveGame(false);
    host();
    ScriptedPeer client(game);
    acceptClient(client);
    gNetGame.connections[1].ping = c.ping;
    nettest::fake().posted.clear();
    gNetGame.addChatOut(0, "hi", -1, 64);
    EXPECT_EQ(nettest::fake().postedCount("hi"), 1) << "shown here at once";
    std::vector<double> times;
    const double step = 0.01;
    for (double t = 0; t < 25.0; t += step) {
      updateNetClock();
      // The resend is called directly because `pollNetwork` also watches the pings: after eight
      // seconds without a reply it would make the ping unknown, and the interval under test would
      // change.
      gNetGame.resendChatOut();
      client.collect();
      for (size_t i = 0; i < linesWith(client, "hi").size(); ++i) times.push_back(t);
      clock.addSeconds(step);
    }
    ASSERT_GE(times.size(), 2u);
    EXPECT_EQ(times[0], 0.0);
    for (size_t i = 1; i < times.size(); ++i) {
      EXPECT_GT(times[i] - times[i - 1], c.interval - 1e-6) << i;
      // A line that falls due between two frames goes out with the next, so a gap may run one step
      // of 0.01 s over. At five seconds the sends fall near 0, 5, 10 and 15 s.
      EXPECT_LE(times[i] - times[i - 1], c.interval + step + 1e-6) << i;
    }
    EXPECT_LT(times.back(), 20.0) << "never after 20 seconds";
    // Nothing was acknowledged here, so age alone emptied the queue.
    EXPECT_EQ(gChatOutCount, 0);
  }
}

TEST_F(NetChat, AnAcknowledgedLineIsNotResentAndTheEleventhLineDropsTheOldest) {
  host();
  ScriptedPeer client(game);
  acceptClient(client);
  gNetGame.addChatOut(0, "hello", -1, 64);
  poll(0.05);
  client.collect();
  std::vector<SReceived> sent = linesWith(client, "hello");
  ASSERT_EQ(sent.size(), 1u);
  SNetPacket raw;
  // The client learns the id from the line it received, as its acknowledgement must name it.
  ASSERT_TRUE(rawFromStreamPacket(sent[0].packet, raw));
  const SNetChatLine line = readChatLine(raw);
  EXPECT_STREQ(line.sender, "Hostess");
  client.sendValue(kNetChatAck, line.id);
  // Five seconds is well past the two-second wait of a short or unknown ping, so a line still
  // queued would have come again.
  poll(5.0);
  client.collect();
  EXPECT_TRUE(linesWith(client, "hello").empty());
  EXPECT_EQ(gChatOutCount, 0) << "delivered everywhere, the line is gone";

  for (int i = 1; i <= 11; ++i) gNetGame.addChatOut(-2, ("line " + std::to_string(i)).c_str(), -1, 1);
  ASSERT_EQ(gChatOutCount, 10);
  EXPECT_STREQ(gChatOut[0].text, "line 2");
  EXPECT_STREQ(gChatOut[9].text, "line 11");
  EXPECT_STREQ(gChatOut[9].sender, "") << "a system line has no sender";
}

TEST_F(NetChat, RemovingTheSecondOfThreeConnectionsRenumbersPlayersAndDeliveryMarks) {
  host();
  ScriptedPeer first(game), second(game);
  acceptClient(first, "First");
  acceptClient(second, "Second");
  // Connection 0 is the host itself, so First is 1 and Second is 2.
  ASSERT_EQ(gNetGame.connectionCount, 3);
  gNetGame.addChatOut(-1, "to all", -1, 64);
  const int line = chatLine("to all");
  ASSERT_GE(line, 0);
  second.sendValue(kNetChatAck, gChatOut[line].id);
  poll(0.05);
  EXPECT_EQ(gChatOut[line].delivered[1], 0);
  EXPECT_EQ(gChatOut[line].delivered[2], 1);

  gNetGame.removeConnection(1);
  ASSERT_EQ(gNetGame.connectionCount, 2);
  EXPECT_EQ(gNetGame.connections[1].address, second.address());
  ASSERT_EQ(gNetGame.playerCount, 2);
  EXPECT_STREQ(gNetGame.players[1].state.name, "Second");
  // A player refers to its connection by index, so closing the gap has to rewrite the number too,
  // or Second would point at an empty place.
  EXPECT_EQ(gNetGame.players[1].state.connection, 1);
  ASSERT_EQ(chatLine("to all"), line) << "still waiting for the first connection's acknowledgement";
  EXPECT_EQ(gChatOut[line].delivered[1], 1) << "the second connection's mark moved down";
  // Places without a connection are marked delivered, so they can't keep a line waiting for an
  // acknowledgement that nobody will send.
  for (int k = 2; k < kMaxNetConnections; ++k) EXPECT_EQ(gChatOut[line].delivered[k], 1) << k;

  // A newcomer never gets what was said before it came.
  gNetGame.addChatOut(-1, "before", -1, 64);
  // The third peer gets index 2, the place Second has just left.
  ScriptedPeer third(game);
  acceptClient(third, "Third");
  const int before = chatLine("before");
  ASSERT_GE(before, 0);
  EXPECT_EQ(gNetGame.connections[2].address, third.address());
  EXPECT_EQ(gChatOut[before].delivered[2], 1);
}

}  // namespace
