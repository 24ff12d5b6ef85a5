// Track transfers on the held clock: web downloads from a scripted HTTP
// server into "customtracks" and their registration, the checks of the
// address, a client's requests to its server with their growing interval and
// time-out, the server's side of a request, the status texts and the estimate.
#include "net/track_transfer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/system/text_format.h"
#include "net/net_search.h"
#include "net_protocol_support.h"
#include "support/http_test_server.h"
#include "support/temp_dir.h"

namespace nettest {
namespace {

using httptest::ScriptedHttpServer;

// What the race was asked to register.
struct SRegistered {
  std::vector<std::string> tracks;  // "path content"
  std::vector<std::string> listed;
  // Copied into the caller's reason buffer by the fake service below, so a case can follow the
  // text into the transfer's status.
  std::string refusal;              // the reason of a refused track, "" to take it
  // Makes the list call report failure; the name is recorded all the same.
  bool listFails = false;
  // The answer given for whatever track is asked about, since the fake service ignores the index.
  bool currentIsCustom = true;
};
// The fake services capture nothing, so they reach their record through this one static object.
// SetUp replaces it whole before each case.
SRegistered& registered() {
  static SRegistered r;
  return r;
}

// Adds recording race services and a working folder of its own to the protocol fixture. Cases
// start a transfer, step the held clock and read back what the front end would see.
class TrackTransferTest : public NetProtocolTest {
 protected:
  void SetUp() override {
    NetProtocolTest::SetUp();
    registered() = SRegistered();
    SNetGameServices s = fakeServices();
    s.trackIsCustom = [](int) { return registered().currentIsCustom; };
    s.addCustomTrack = [](const char* path, int content, char* reason, int size) {
      // A refused track is not recorded, so an empty tracks list means that none was taken.
      if (!registered().refusal.empty()) {
        copyText(reason, size_t(size), registered().refusal.c_str());
        return 0;
      }
      registered().tracks.push_back(std::string(path) + " " + std::to_string(content));
      return 1;
    };
    s.addToTrackList = [](const char* name) {
      // Recorded before the result is chosen, so a case can tell a failed call from one that was
      // never made.
      registered().listed.push_back(name);
      return registered().listFails ? 0 : 1;
    };
    setNetGameServices(s);
    // The paths "customtracks" and "netlog.txt" are relative, so the working folder has to be
    // changed before any transfer starts.
    here = std::make_unique<ScopedCurrentFolder>(dir.path());
    gNetGame.initTrackTransfers();
  }
  void TearDown() override {
    // The transfers are freed while the case's folder is still the working one; only then is the
    // folder guard released.
    gNetGame.freeTrackTransfers();
    here.reset();
    NetProtocolTest::TearDown();
  }
  // The transfer at the front end's index.
  STrackTransferInfo info(int index) {
    // A bad index marks the case as failed but does not stop it; the caller then gets an empty
    // record.
    STrackTransferInfo out{};
    EXPECT_TRUE(gNetGame.getTrackTransferInfo(index, out));
    return out;
  }
  // Goes from the front end's index to the transfer's id and from there to the table entry. The
  // reference is to the live entry, so what a case writes there is what the next update works on.
  SActiveTrackTransfer& transfer(int index) {
    STrackTransferInfo shown = info(index);
    return *trackTransferAt(gNetGame.findTrackTransfer(shown.id));
  }
  // Engine steps of `step` seconds on the held clock until the transfer
  // leaves state 3 (the web download polls its real socket), at most 5 s of
  // real time.
  void runDownload(int index) {
    // Ends with the transfer still active if 5000 passes were not enough, so callers check the
    // state themselves.
    for (int i = 0; i < 5000 && info(index).state == kTransferActive; ++i) {
      clock.addSeconds(0.001);
      updateNetClock();
      updateTrackTransfers();
      // Gives the scripted server real time to answer; the held clock alone would not let the
      // socket make progress.
      if (info(index).state == kTransferActive) plat::sleepMilliseconds(1);
    }
  }
  TempDir dir;  // the working folder of each case
  std::unique_ptr<ScopedCurrentFolder> here;

  // The text starts empty, so an accepted address gives "" as its message.
  bool download(const std::string& address, std::string* message = nullptr) {
    char text[512] = "";
    const bool ok = gNetGame.downloadTrackFromUrl(address.c_str(), text, sizeof text);
    if (message) *message = text;
    return ok;
  }
};

TEST_F(TrackTransferTest, AddressesAreCheckedBeforeAnyTransferStarts) {
  struct Case {
    std::string address;
    std::string message;  // "" accepted
  };
  // The length limit lies between these two names: 31 characters are accepted and 32 refused, the
  // extension included.
  const std::string longName = std::string(28, 'a') + ".lte";  // 32 characters
  const std::string fitting = std::string(27, 'a') + ".lte";   // 31
  // The extension runs from the last dot to the end. For "get?x.lte" it is ".lte", which is known,
  // so the "?" in the name is what refuses it; for "x.lte?dl=1" it is ".lte?dl=1", which is
  // refused as an unknown type. The 40-letter ".zip" name is likewise reported for its type and
  // not for its length.
  const Case cases[] = {
      {"http://127.0.0.1:1/tracks/" + fitting, ""},
      {"http://127.0.0.1:1/x.POD", ""},
      {"http://127.0.0.1:1/" + longName, "Invalid URL: 'http://127.0.0.1:1/" + longName + "'"},
      {"http://127.0.0.1:1/", "Invalid URL: 'http://127.0.0.1:1/'"},
      {"http://127.0.0.1:1/noextension", "Invalid URL: 'http://127.0.0.1:1/noextension'"},
      {"http://127.0.0.1:1/.lte", "Invalid URL: 'http://127.0.0.1:1/.lte'"},
      {"http://h.invalid/..\\..\\system\\x.lte", "Invalid URL: 'http://h.invalid/..\\..\\system\\x.lte'"},
      {"http://h.invalid/a\\b.lte", "Invalid URL: 'http://h.invalid/a\\b.lte'"},
      {"http://h.invalid/..lte", "Invalid URL: 'http://h.invalid/..lte'"},
      {"http://h.invalid/c:x.lte", "Invalid URL: 'http://h.invalid/c:x.lte'"},
      {"http://h.invalid/get?x.lte", "Invalid URL: 'http://h.invalid/get?x.lte'"},
      {"http://h.invalid/a*.lte", "Invalid URL: 'http://h.invalid/a*.lte'"},
      {"http://h.invalid/a\".lte", "Invalid URL: 'http://h.invalid/a\".lte'"},
      {"http://h.invalid/a<.lte", "Invalid URL: 'http://h.invalid/a<.lte'"},
      {"http://h.invalid/a>.lte", "Invalid URL: 'http://h.invalid/a>.lte'"},
      {"http://h.invalid/a|.lte", "Invalid URL: 'http://h.invalid/a|.lte'"},
      {"http://h.invalid/a\x01.lte", "Invalid URL: 'http://h.invalid/a\x01.lte'"},
      {"http://h.invalid/pack.zip", "Can't determine file type from filename extension '.zip'"},
      {"http://h.invalid/track.sit", "Can't determine file type from filename extension '.sit'"},
      // The extension is judged before the name must be plain.
      {"http://h.invalid/get.php?id=3", "Can't determine file type from filename extension '.php?id=3'"},
      {"http://h.invalid/x.lte?dl=1", "Can't determine file type from filename extension '.lte?dl=1'"},
      {"http://h.invalid/" + std::string(40, 'b') + ".zip", "Can't determine file type from filename extension '.zip'"},
      {"http://h.invalid/a\\b.zip", "Can't determine file type from filename extension '.zip'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    std::string message;
    EXPECT_EQ(download(c.address, &message), c.message.empty());
    EXPECT_EQ(message, c.message);
  }
  // Only the two good ones run; nothing was written outside "customtracks".
  EXPECT_EQ(gNetGame.getTrackTransferCount(), 2);
  EXPECT_STREQ(info(0).fileName, fitting.c_str());
  EXPECT_EQ(info(0).content, 1);
  // The address ended in ".POD": the extension is matched without regard to case, and a pod is
  // content 2 where an lte track is 1.
  EXPECT_EQ(info(1).content, 2);
  EXPECT_STREQ(info(0).localPath, ("customtracks\\" + fitting).c_str());
}

TEST_F(TrackTransferTest, FifthTransferAndTheSameFileTwiceAreRefused) {
  ASSERT_TRUE(download("http://127.0.0.1:1/a/one.lte"));
  std::string message;
  // The clash is judged by the file name, because both addresses would write customtracks\one.lte.
  // The message names the address of the transfer already running.
  EXPECT_FALSE(download("http://127.0.0.1:1/b/one.lte", &message));
  EXPECT_EQ(message, "You are already transfering one.lte with http://127.0.0.1:1/a/one.lte.");
  ASSERT_TRUE(download("http://127.0.0.1:1/two.lte"));
  ASSERT_TRUE(download("http://127.0.0.1:1/three.pod"));
  ASSERT_TRUE(download("http://127.0.0.1:1/four.lte"));
  // The table holds four transfers, and none has ended here, as no engine step was run.
  EXPECT_FALSE(download("http://127.0.0.1:1/five.lte", &message));
  EXPECT_EQ(message, "Too many transfers already in progress.");
  EXPECT_EQ(gNetGame.getTrackTransferCount(), 4);
  // A canceled one leaves room and a history record; its file was never made.
  const int32_t id = info(0).id;
  // Cancelled by id and not by index, since an index belongs to another transfer once an earlier
  // one is gone.
  cancelTrackTransfer(gNetGame, id);
  EXPECT_EQ(gNetGame.getTrackTransferCount(), 3);
  const int record = findTrackTransferHistory(id);
  ASSERT_GE(record, 0);
  const STrackTransferHistory* history = trackTransferHistoryAt(record);
  ASSERT_NE(history, nullptr);
  EXPECT_EQ(history->id, id);
  EXPECT_EQ(history->state, kTransferCanceled);
  // Indices run from 0 to the count less one; both neighbours of that range give null.
  EXPECT_EQ(trackTransferHistoryAt(trackTransferHistoryCount()), nullptr);
  EXPECT_EQ(trackTransferHistoryAt(-1), nullptr);
  EXPECT_TRUE(download("http://127.0.0.1:1/five.lte"));
  EXPECT_FALSE(std::filesystem::exists(dir.file("customtracks/one.lte")));
}

TEST_F(TrackTransferTest, GoodDownloadLandsInCustomTracksAndIsRegistered) {
  const std::string body(3000, 'L');
  ScriptedHttpServer server("HTTP/1.0 200 OK\r\nContent-length: 3000\r\n\r\n" + body);
  ASSERT_TRUE(download(server.url("/files/dune.lte")));
  EXPECT_EQ(info(0).direction, kTransferWeb);
  // A web download is active at once and never passes through the requesting state of a transfer
  // between players.
  EXPECT_EQ(info(0).state, kTransferActive);
  runDownload(0);
  const STrackTransferInfo done = info(0);
  EXPECT_EQ(done.state, kTransferDone) << done.statusText;
  EXPECT_STREQ(done.statusText, "Received dune.lte from 127.0.0.1 OK.");
  EXPECT_EQ(done.size, 3000);
  EXPECT_EQ(done.received, 3000);
  // The peer address of a web transfer is that of the HTTP server, with the port taken from the
  // address text.
  EXPECT_EQ(done.peer.port, server.port());
  EXPECT_EQ(dir.read("customtracks/dune.lte"), body);
  // The race gets the path with a backslash and the content number, here 1 for an lte track; the
  // track list below gets the bare file name.
  EXPECT_EQ(registered().tracks, std::vector<std::string>{"customtracks\\dune.lte 1"});
  EXPECT_EQ(registered().listed, std::vector<std::string>{"dune.lte"});
  EXPECT_EQ(fake().posted.size(), 0u);
  // The finished transfer is still in the table but no longer counts as running.
  EXPECT_FALSE(trackTransferRunning());
  // Done transfers stay listed until the front end cancels them.
  updateTrackTransfers();
  EXPECT_EQ(gNetGame.getTrackTransferCount(), 1);
}

TEST_F(TrackTransferTest, RegistrationOutcomes) {
  // No length is announced, so the end of the connection completes the file. The same answer
  // serves both downloads.
  ScriptedHttpServer server("HTTP/1.0 200 OK\r\n\r\npod bytes");
  // A refused track keeps the race's reason, state 7.
  registered().refusal = "Can't mount customtracks\\bad.pod: not a pod";
  ASSERT_TRUE(download(server.url("/bad.pod")));
  runDownload(0);
  EXPECT_EQ(info(0).state, kTransferError);
  EXPECT_STREQ(info(0).statusText, "Can't mount customtracks\\bad.pod: not a pod");
  // The track list is asked only after the race has taken the track.
  EXPECT_TRUE(registered().listed.empty());
  // A list that cannot be written only warns.
  registered().refusal.clear();
  registered().listFails = true;
  // The failed transfer still holds index 0, so this one is at index 1.
  ASSERT_TRUE(download(server.url("/good.pod")));
  runDownload(1);
  // The track itself is registered by then, so the failed list costs only the posted warning and
  // not the transfer.
  EXPECT_EQ(info(1).state, kTransferDone);
  ASSERT_EQ(fake().posted.size(), 1u);
  EXPECT_EQ(fake().posted[0].type, 2u);
  EXPECT_EQ(fake().posted[0].text, "Warning: failed to add good.pod to selected custom track list.");
}

TEST_F(TrackTransferTest, FailedDownloadKeepsTheEarlierFile) {
  dir.write("customtracks/dune.lte", "the earlier track");
  // 5000 bytes are announced and nine sent, so the early end of the connection has to count as a
  // failure and not as a short file.
  ScriptedHttpServer server("HTTP/1.0 200 OK\r\nContent-length: 5000\r\n\r\ncut short");
  ASSERT_TRUE(download(server.url("/dune.lte")));
  runDownload(0);
  const STrackTransferInfo failed = info(0);
  EXPECT_EQ(failed.state, kTransferError);
  EXPECT_NE(std::string(failed.statusText).find("/dune.lte"), std::string::npos) << failed.statusText;
  EXPECT_EQ(dir.read("customtracks/dune.lte"), "the earlier track");
  // Counts the entries of the folder: the earlier track must be the only one.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.file("customtracks")),
                          std::filesystem::directory_iterator()),
            1)
      << "no half-written file is left beside it";
  EXPECT_TRUE(registered().tracks.empty());
  // A server that refuses the connection fails the same way.
  ASSERT_TRUE(download("http://127.0.0.1:" + std::to_string(httptest::refusedTcpPort()) + "/other.lte"));
  runDownload(1);
  EXPECT_EQ(info(1).state, kTransferError);
  EXPECT_NE(info(1).statusText[0], 0);
}

TEST_F(TrackTransferTest, RequestToTheServerRepeatsThenTimesOut) {
  char message[256];
  // Only a client has a server to ask, so before joining the request is refused with a message and
  // no transfer starts.
  EXPECT_FALSE(gNetGame.requestServerTrack(message, sizeof message));
  EXPECT_STREQ(message, "BUG: Can't request current track from host - not a client!");
  ScriptedPeer server(game);
  joinPeer(server);
  ASSERT_TRUE(gNetGame.requestServerTrack(message, sizeof message)) << message;
  const STrackTransferInfo asked = info(0);
  EXPECT_EQ(asked.direction, kTransferReceive);
  EXPECT_EQ(asked.state, kTransferRequesting);
  // The client does not know the track's file name yet, so a placeholder stands in for it, also in
  // the time-out text below.
  EXPECT_STREQ(asked.fileName, "<current track>");
  EXPECT_EQ(asked.peer, server.address());
  EXPECT_TRUE(trackTransferRunning());
  // Engine steps of 10 ms for 31 s; the requests as the server gets them.
  std::vector<double> times;
  // Step 0 does not move the clock, so a request sent at once is recorded at time 0. The 3100
  // steps after it make 31 s.
  for (int step = 0; step <= 3100; ++step) {
    if (step > 0) clock.addSeconds(0.01);
    updateNetClock();
    updateTrackTransfers();
    server.collect(clock.now);
    for (const SReceived& r : server.take(kNetTrackRequest)) {
      times.push_back(step * 0.01);
      EXPECT_EQ(r.packet.length, kTrackRequestLength);
      // The request carries the asking side's own transfer id at offset 8 and its player name in
      // the 20 bytes from offset 12.
      EXPECT_EQ(r.packet.i32(8), asked.id);
      EXPECT_STREQ(reinterpret_cast<const char*>(r.packet.at(12, 20)), "Hostess");
    }
    // After 29.9 s without an answer the client must still be asking; the time-out has to fall
    // between here and the 31 s at which the loop ends.
    if (step == 2990) {
      EXPECT_EQ(info(0).state, kTransferRequesting);
    }
  }
  // The first at once; each wait 1.2 times the one before (from 0.2 s), at most 2 s.
  ASSERT_GE(times.size(), 10u);
  EXPECT_NEAR(times[0], 0.0, 1e-9);
  // The expected waits are 0.24, 0.288, 0.3456 s and so on. The twelfth is about 1.78 s, and the
  // thirteenth would be 2.14 s and is held at 2 s.
  double interval = 0.2;
  for (size_t i = 1; i < times.size(); ++i) {
    interval = std::min(interval * 1.2, 2.0);
    SCOPED_TRACE(i);
    // Requests go out only on a 10 ms step, so a measured gap may be off by one step.
    EXPECT_NEAR(times[i] - times[i - 1], interval, 0.0101);
  }
  // Confirms that the growth really reached its limit before the time-out.
  EXPECT_NEAR(times[times.size() - 1] - times[times.size() - 2], 2.0, 0.0101);
  const STrackTransferInfo ended = info(0);
  EXPECT_EQ(ended.state, kTransferError);
  char expected[512];
  // Uses the peer's name as it was shown when the transfer began, which must not change on the way
  // to the time-out.
  formatText(expected, sizeof expected, "Connection timeout with %s, transfer of <current track> aborted",
             asked.peerName);
  EXPECT_STREQ(ended.statusText, expected);
  EXPECT_FALSE(trackTransferRunning());
}

// A peer's type-46 request with its id and its name (20 bytes as given).
SNetPacket trackRequest(int32_t id, const std::string& name) {
  // Builds the same layout the client sends: the id at offset 8 and the name in the 20 bytes from
  // offset 12.
  SNetPacket p;
  p.start(kNetTrackRequest);
  p.length = kTrackRequestLength;
  p.put32(8, id);
  // At most 20 bytes are copied and no terminator is added, so a name of 20 characters fills the
  // field without an end.
  std::memcpy(p.at(12, 20), name.data(), std::min<size_t>(name.size(), 20));
  return p;
}

TEST_F(TrackTransferTest, ServerSeesARequestAndAcceptingIsNotAvailable) {
  host();
  // The third peer never joins the game; its request must not reach the table.
  ScriptedPeer visitor(game), other(game), stranger(game);
  acceptClient(visitor, "Visitor");
  acceptClient(other, "Other");
  // Not a player of this game: ignored.
  stranger.send(trackRequest(5, "Stranger"));
  poll(0.1);
  EXPECT_EQ(gNetGame.getTrackTransferCount(), 0);

  visitor.send(trackRequest(77, "Visitor"));
  poll(0.1);
  visitor.send(trackRequest(77, "Visitor"));  // a repeat takes the same transfer
  poll(0.1);
  ASSERT_EQ(gNetGame.getTrackTransferCount(), 1);
  const STrackTransferInfo seen = info(0);
  EXPECT_EQ(seen.direction, kTransferSend);
  EXPECT_EQ(seen.state, kTransferAwaiting);
  // This is the id the requester chose. The transfer's own id is a separate number, and accepting
  // or cancelling goes by that one.
  EXPECT_EQ(seen.peerId, 77);
  EXPECT_EQ(seen.peer, visitor.address());
  EXPECT_EQ(seen.content, 1);
  EXPECT_STREQ(seen.statusText, "Visitor is requesting valley.sit from you.");

  char message[256];
  // Accepting fails but still ends the transfer, which leaves the table and enters the history. A
  // second call with the same id therefore gets the other message.
  EXPECT_FALSE(acceptTrackTransfer(gNetGame, seen.id, message, sizeof message));
  EXPECT_STREQ(message, "Feature disabled");
  EXPECT_EQ(gNetGame.getTrackTransferCount(), 0);
  EXPECT_FALSE(acceptTrackTransfer(gNetGame, seen.id, message, sizeof message));
  EXPECT_STREQ(message, "Can't accept transfer - transfer already aborted");
  // The refused requester's repeats are ignored; another requester's are not,
  // even with the same id, and an unterminated name is cut.
  visitor.send(trackRequest(77, "Visitor"));
  poll(0.1);
  EXPECT_EQ(gNetGame.getTrackTransferCount(), 0);
  // The same id 77 as the refused request but from another address: a requester is known by id and
  // address together.
  other.send(trackRequest(77, "OtherOtherOtherOther"));
  poll(0.1);
  ASSERT_EQ(gNetGame.getTrackTransferCount(), 1);
  // The 20 bytes sent have no terminator, so the last one gives way to it and 19 characters
  // remain.
  EXPECT_STREQ(info(0).peerName, "OtherOtherOtherOthe");
  EXPECT_STREQ(info(0).statusText, "OtherOtherOtherOthe is requesting valley.sit from you.");
  // Cancelling it refuses its repeats too.
  cancelTrackTransfer(gNetGame, info(0).id);
  // The shorter name does not make this a new request, since the name plays no part in recognising
  // a repeat.
  other.send(trackRequest(77, "Other"));
  poll(0.1);
  EXPECT_EQ(gNetGame.getTrackTransferCount(), 0);
  // A new transfer id of the same player is a new request.
  visitor.send(trackRequest(78, "Visitor"));
  poll(0.1);
  EXPECT_EQ(gNetGame.getTrackTransferCount(), 1);
}

TEST_F(TrackTransferTest, RequestsForTracksThatCannotBeSentEndAtOnce) {
  host();
  ScriptedPeer visitor(game);
  acceptClient(visitor, "Visitor");
  registered().currentIsCustom = false;
  visitor.send(trackRequest(9, "Visitor"));
  poll(0.1);
  EXPECT_EQ(gNetGame.getTrackTransferCount(), 0);
  // The request leaves no transfer, yet its requester is put into the history, where it is found
  // by the peer's id and address.
  EXPECT_GE(findTrackTransferHistoryByPeer(9, visitor.address()), 0);
  // -1 means that no track is selected. The custom flag is set back to true so that this is the
  // only reason left to refuse.
  fake().current = -1;
  registered().currentIsCustom = true;
  // A new id is needed, because id 9 from this address is already in the history and would be
  // ignored before the track is looked at.
  visitor.send(trackRequest(10, "Visitor"));
  poll(0.1);
  EXPECT_EQ(gNetGame.getTrackTransferCount(), 0);
  // Offering one's own track is not available either.
  char message[256];
  // The three offers remove one obstacle at a time: no track, then a track that is not custom,
  // then a custom track that still meets the disabled feature.
  EXPECT_FALSE(gNetGame.offerCurrentTrack(visitor.address(), "Visitor", message, sizeof message));
  EXPECT_STREQ(message, "No track selected");
  fake().current = 1;
  registered().currentIsCustom = false;
  EXPECT_FALSE(gNetGame.offerCurrentTrack(visitor.address(), "Visitor", message, sizeof message));
  EXPECT_STREQ(message, "'canyon.sit' is not a custom track");
  registered().currentIsCustom = true;
  EXPECT_FALSE(gNetGame.offerCurrentTrack(visitor.address(), "Visitor", message, sizeof message));
  EXPECT_STREQ(message, "Feature disabled");
  EXPECT_EQ(gNetGame.getTrackTransferCount(), 0);
}

// A request for a track that cannot be sent is cancelled and still ends
// with the status line of a transfer that is not active.
TEST_F(TrackTransferTest, ARefusedRequestStillLogsItsStatusLine) {
  host();
  ScriptedPeer visitor(game);
  acceptClient(visitor, "Visitor");
  // Switched on only after the visitor has joined and off again before the file is read, so the
  // log covers just the two requests.
  enableLog = 1;
  registered().currentIsCustom = false;
  visitor.send(trackRequest(9, "Visitor"));
  poll(0.1);
  fake().current = -1;
  registered().currentIsCustom = true;
  visitor.send(trackRequest(10, "Visitor"));
  poll(0.1);
  enableLog = 0;
  const std::string log = dir.read("netlog.txt");
  for (const char* refusal : {"  track valley.sit is not custom - canceling", "  no track selected!!  canceling"}) {
    SCOPED_TRACE(refusal);
    const size_t at = log.find(refusal);
    ASSERT_NE(at, std::string::npos) << log;
    // Searched from the refusal onwards, so a status line belonging to an earlier request cannot
    // satisfy the check.
    const size_t status = log.find("  transfer not yet active - normal status packet", at);
    EXPECT_NE(status, std::string::npos) << log;
    // After the second refusal no further request is logged. The search then gives npos, the
    // largest value, and the comparison still holds.
    EXPECT_LT(status, log.find("rx track download request", at)) << "before the next request: " << log;
  }
}

// The history of finished transfers outlives the table: a set-up of the
// table again still refuses a requester it holds.
TEST_F(TrackTransferTest, TheHistoryOutlivesANewTable) {
  host();
  ScriptedPeer visitor(game);
  acceptClient(visitor, "Visitor");
  registered().currentIsCustom = false;
  visitor.send(trackRequest(9, "Visitor"));
  poll(0.1);
  ASSERT_GE(findTrackTransferHistoryByPeer(9, visitor.address()), 0);
  // Sets the table up anew in the middle of the game; the history is kept apart from it.
  gNetGame.initTrackTransfers();
  EXPECT_GE(findTrackTransferHistoryByPeer(9, visitor.address()), 0);
  // The track could be requested now, so only the history is left as a reason to ignore the
  // repeat.
  registered().currentIsCustom = true;
  visitor.send(trackRequest(9, "Visitor"));
  poll(0.1);
  EXPECT_EQ(gNetGame.getTrackTransferCount(), 0) << "the requester it refused stays refused";
}

TEST_F(TrackTransferTest, FullTableRemembersTheRefusedRequester) {
  host();
  ScriptedPeer visitor(game), other(game);
  acceptClient(visitor, "Visitor");
  acceptClient(other, "Other");
  // Four web downloads fill the table. They are never finished, so each keeps its place.
  for (const char* name : {"a.lte", "b.lte", "c.lte", "d.lte"})
    ASSERT_TRUE(download(std::string("http://127.0.0.1:1/") + name));
  visitor.send(trackRequest(31, "Visitor"));
  poll(0.1);
  EXPECT_EQ(gNetGame.getTrackTransferCount(), 4);
  // The request found no room and made no transfer, but its requester still goes into the history
  // as refused.
  const int record = findTrackTransferHistoryByPeer(31, visitor.address());
  EXPECT_GE(record, 0);
  // Room again: that requester stays refused; anyone else is heard.
  cancelTrackTransfer(gNetGame, info(0).id);
  // Both peers use id 31, so only the address tells the refused requester from the new one.
  visitor.send(trackRequest(31, "Visitor"));
  other.send(trackRequest(31, "Other"));
  poll(0.1);
  ASSERT_EQ(gNetGame.getTrackTransferCount(), 4);
  // Three downloads are left at indices 0 to 2, so the accepted request comes last, at index 3.
  EXPECT_EQ(info(3).peer, other.address());
}

TEST_F(TrackTransferTest, StatusTextsByDirectionAndState) {
  // Any transfer will do here; the download only supplies a live entry whose direction, state and
  // names are then overwritten.
  ASSERT_TRUE(download("http://127.0.0.1:1/f.lte"));
  SActiveTrackTransfer& t = transfer(0);
  struct Case {
    int direction, state;
    const char* text;
  };
  // Directions are 1 for sending, 2 for receiving and 3 for a web download. An active web download
  // is the one row whose earlier text must survive, and a web download in error gets no text made
  // up for it.
  const Case cases[] = {
      {1, 1, "Requesting to send f.lte to Peer."},
      {2, 1, "Requesting f.lte from Peer."},
      {1, 2, "Peer is requesting f.lte from you."},
      {2, 2, "Peer wants to send f.lte to you."},
      {1, 3, "Sending f.lte to Peer."},
      {2, 3, "Receiving f.lte from Peer."},
      {3, 3, "(kept)"},
      {1, 4, "Sent f.lte to Peer OK."},
      {2, 4, "Received f.lte from Peer OK."},
      {3, 4, "Received f.lte from Peer OK."},
      {1, 5, "Transfer of f.lte with Peer canceled."},
      {2, 5, "Transfer of f.lte with Peer canceled."},
      {3, 5, "Transfer of f.lte with Peer canceled."},
      {3, 6, "Transfer of f.lte canceled by Peer."},
      {1, 7, "Error sending f.lte to Peer."},
      {2, 7, "Error receiving f.lte from Peer."},
      {3, 7, ""},
  };
  copyText(t.fileName, sizeof t.fileName, "f.lte");
  copyText(t.peerName, sizeof t.peerName, "Peer");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.direction) + " " + std::to_string(c.state));
    t.direction = c.direction;
    t.state = c.state;
    // The text is emptied for the other rows, so nothing can pass on what the row before it left.
    copyText(t.statusText, sizeof t.statusText, c.state == 3 && c.direction == 3 ? "(kept)" : "");
    rebuildTransferStatus(t);
    EXPECT_STREQ(t.statusText, c.text);
  }
  // An error text already set stays.
  t.direction = 2;
  // State 7 gets the general error text only when the status is empty; a more exact reason set
  // earlier is kept.
  t.state = 7;
  copyText(t.statusText, sizeof t.statusText, "Error creating customtracks\\f.lte");
  rebuildTransferStatus(t);
  EXPECT_STREQ(t.statusText, "Error creating customtracks\\f.lte");
}

TEST_F(TrackTransferTest, EstimateNeedsTwoSecondsAndEnoughBytesEachWay) {
  ScriptedPeer server(game);
  joinPeer(server);
  char message[256];
  // Supplies a transfer that opens no web socket, so updating it in the active state depends only
  // on the fields set below.
  ASSERT_TRUE(gNetGame.requestServerTrack(message, sizeof message)) << message;
  SActiveTrackTransfer& t = transfer(0);
  struct Case {
    const char* what;
    double seconds;  // spent in state 3 before the step
    int32_t size, received;
    float left;
  };
  // The limits are strict: exactly 2 s, 512 bytes done or 512 bytes left (10000 less 9488) still
  // give -1, which stands for no estimate. In the last row 513 bytes in 4 s leave 513 more at the
  // same rate, so 4 s remain.
  const Case cases[] = {
      {"two seconds only", 2.0, 10000, 2000, -1.0f},
      {"size unknown", 2.5, -1, 2000, -1.0f},
      {"512 bytes done", 2.5, 10000, 512, -1.0f},
      {"512 bytes left", 2.5, 10000, 9488, -1.0f},
      {"enough of everything", 2.5, 10000, 2000, 10.0f},  // 8000 left at 800 bytes/s
      {"513 each way", 4.0, 1026, 513, 4.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    t.state = kTransferActive;
    t.elapsed = 0.0f;
    t.size = c.size;
    t.received = c.received;
    updateNetClock();
    // The time spent is counted from this mark, so it is set to the current clock before the clock
    // moves on.
    t.lastUpdate = gNetClock;
    // (The network clock moves at most 2 s per reading.)
    for (double moved = 0; moved < c.seconds - 1e-9; moved += 0.5) {
      // Half-second moves stay below the most the network clock takes in one reading; a single
      // jump of 4 s would be counted as less.
      clock.addSeconds(0.5);
      updateNetClock();
    }
    // Marks data as just received, so that the time-out for a silent peer cannot end the transfer
    // during the update.
    t.lastReceived = gNetClock;
    updateTrackTransfers();
    EXPECT_NEAR(t.elapsed, c.seconds, 1e-3);
    EXPECT_NEAR(t.secondsLeft, c.left, 1e-3);
  }
  // Out of state 3 there is no estimate and no time counted.
  t.state = kTransferRequesting;
  // Three seconds pass below, more than an estimate needs, and the byte counts of the last row are
  // still set; only the state can hold the estimate back.
  t.elapsed = 0.0f;
  for (int i = 0; i < 6; ++i) {
    clock.addSeconds(0.5);
    updateNetClock();
  }
  t.lastReceived = gNetClock;
  updateTrackTransfers();
  EXPECT_EQ(t.secondsLeft, -1.0f);
  EXPECT_EQ(t.elapsed, 0.0f);
}

}  // namespace
}  // namespace nettest
