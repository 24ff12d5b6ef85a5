// The web track search against a scripted HTTP server: the query address
// with its fields and their encoding, and the service's answers the parser
// takes and refuses.
#include "net/track_query.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/io/streams.h"
#include "foundation/system/text_format.h"
#include "net/net_game.h"
#include "net/net_master.h"
#include "net/net_services.h"
#include "net/web_download.h"
#include "platform/platform.h"
#include "support/http_test_server.h"

namespace {

using httptest::SAnswer;
using httptest::ScriptedHttpServer;

// The race types the answers use, as the race's table names them.
int queryTestRaceType(const char* name) {
  // These numbers come back as raceType in the results below; a name the table lacks gives 0.
  if (std::strcmp(name, "circuit") == 0) return 2;
  if (std::strcmp(name, "rally") == 0) return 3;
  return 0;
}

// Query fields, sort, service address and game services live outside the game object, so SetUp and
// TearDown both reset them and no case sees what another left behind.
class TrackQueryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SNetGameServices services;
    services.raceTypeFromName = queryTestRaceType;
    setNetGameServices(services);
    game.clearTrackQuery();
    // Clearing the query keeps the sort, so it is reset on its own; -1 adds no sort field.
    setTrackQuerySort(-1);
    copyText(gTrackQueryUrl, sizeof gTrackQueryUrl, "http://tracks.invalid/find.cgi");
  }
  void TearDown() override {
    // A case that stopped early may leave its query open, so it is closed before the service
    // address is emptied.
    game.closeTrackQuery();
    game.clearTrackQuery();
    setTrackQuerySort(-1);
    gTrackQueryUrl[0] = 0;
    setNetGameServices(SNetGameServices());
  }
  // Builds the address without sending anything, so the cases that use only this need no server.
  std::string address(int first, int count) {
    char text[kWebUrlSize];
    buildTrackQueryAddress(text, sizeof text, first, count);
    return text;
  }
  // Runs the query against the server until it ends (5 s at most).
  int runQuery(int capacity) {
    results.assign(size_t(capacity), STrackSearchResult{});
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
      // The count goes in as the room in results and comes out as the number of records read, so
      // it must be set again before each poll.
      count = capacity;
      char text[kWebStatusSize] = "";
      const int state = game.pollTrackQuery(text, sizeof text, results.data(), &first, &second, &count);
      status = text;
      // Zero or below is an end without results and 5 is success; other positive states mean the
      // query is still under way.
      if (state <= 0 || state == 5) return state;
      // 99 is a result no case expects, so a query that hangs fails its check instead of blocking
      // the run.
      if (std::chrono::steady_clock::now() - start > std::chrono::seconds(5)) return 99;
      plat::sleepMilliseconds(1);
    }
  }

  CNetGame game;
  std::vector<STrackSearchResult> results;
  // The -7 is a value no answer here carries, so a number the parser never wrote is noticed.
  int first = -7, second = -7, count = 0;
  std::string status;
};

TEST_F(TrackQueryTest, NameAndNewestGiveTheBaseAddressAndTwoFragments) {
  addTrackQueryName("dunes");
  // Sort 5 becomes "newest" and 3 becomes "largest", while -1 and 6 leave the field out.
  setTrackQuerySort(5);
  EXPECT_EQ(address(0, 10),
            "http://tracks.invalid/find.cgi?ver=2&lang=english&plat=Intel&first=0&count=10&name=dunes&sort=newest");
  // The request the server sees carries the same query.
  ScriptedHttpServer server("HTTP/1.0 200 OK\r\n\r\n--PAK_CHOOIE_UNF--\n0\n0\n--GRABUALSA--\n");
  // The server must exist first, because its address holds the port it listens on.
  copyText(gTrackQueryUrl, sizeof gTrackQueryUrl, server.url("/find.cgi").c_str());
  game.startTrackQuery(20, 5);
  EXPECT_EQ(runQuery(5), 5) << status;
  const std::vector<std::string> requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  // Only the request line is compared; the headers after the first carriage return are left out.
  EXPECT_EQ(requests[0].substr(0, requests[0].find('\r')),
            "GET /find.cgi?ver=2&lang=english&plat=Intel&first=20&count=5&name=dunes&sort=newest HTTP/1.0");
}

TEST_F(TrackQueryTest, FieldsGoInTheirOrderAndClearingKeepsTheSort) {
  // The setters are called in a different order from the fields in the expected address, which
  // shows that the order is fixed by the builder and not by the calls.
  setTrackQuerySort(3);
  setTrackQueryPodsOnly();
  setTrackQueryRaceMode(3);  // the services name every type "none" here
  // A bound of -1 is left out, so only minsize appears.
  setTrackQuerySize(100, -1);
  addTrackQueryAuthor("ann");
  addTrackQueryDescription("hills");
  addTrackQueryName("n");
  addTrackQueryFilename("f.lte");
  EXPECT_EQ(address(1, 2),
            "http://tracks.invalid/find.cgi?ver=2&lang=english&plat=Intel&first=1&count=2"
            "&filename=f.lte&name=n&description=hills&author=ann&minsize=100&racemode=none&content=p&sort=largest");
  // Drops all the fields set above, the content filter included; only the sort stays.
  game.clearTrackQuery();
  EXPECT_EQ(address(0, 8), "http://tracks.invalid/find.cgi?ver=2&lang=english&plat=Intel&first=0&count=8&sort=largest");
  setTrackQuerySize(-1, 5000);
  setTrackQuerySort(6);
  EXPECT_EQ(address(0, 8), "http://tracks.invalid/find.cgi?ver=2&lang=english&plat=Intel&first=0&count=8&maxsize=5000");
}

// The form's track type: whatever the type, the query asks the catalogue's
// one content filter (track archives); clearing empties it.
TEST_F(TrackQueryTest, TheTrackTypeSetsTheContentField) {
  const std::string base = "http://tracks.invalid/find.cgi?ver=2&lang=english&plat=Intel&first=0&count=4";
  for (int type : {0, 1, 2, 3, -1}) {
    SCOPED_TRACE(type);
    // Cleared on each pass, so that "content=p" can only come from the type just set.
    game.clearTrackQuery();
    setTrackQueryContent(type);
    EXPECT_EQ(address(0, 4), base + "&content=p");
  }
  game.clearTrackQuery();
  EXPECT_EQ(address(0, 4), base);
}

TEST_F(TrackQueryTest, ValuesArePercentEncoded) {
  struct Case {
    const char* value;
    const char* fragment;
  };
  // Letters, digits and "-._~" stay as they are and other bytes become "%" and two hex digits. An
  // "&" or "=" in a value therefore cannot start another field, and a line break cannot end the
  // request line. Bytes above 0x7F are escaped singly, so E9 gives "%E9".
  const Case cases[] = {
      {"Big Dunes", "&name=Big%20Dunes"}, {"a&sort=x", "&name=a%26sort%3Dx"},
      {"top#1", "&name=top%231"},         {"line\r\nHost: x", "&name=line%0D%0AHost%3A%20x"},
      {"Az09-._~", "&name=Az09-._~"},     {"\xE9t\xE9", "&name=%E9t%E9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    char field[kTrackQueryFieldSize];
    formatQueryField("name", c.value, field, sizeof field);
    EXPECT_STREQ(field, c.fragment);
  }
  // Cut to the field, never inside an escape: "&name=" and 19 escapes fill 63
  // characters; a 20th would not fit whole.
  char field[kTrackQueryFieldSize];
  formatQueryField("name", std::string(30, ' ').c_str(), field, sizeof field);
  std::string expected = "&name=";
  for (int i = 0; i < 19; ++i) expected += "%20";
  EXPECT_EQ(std::string(field), expected);
  // A room of 10 holds nine characters and the terminator: six for "&name=" and three of the
  // value.
  formatQueryField("name", "abcdef", field, 10);
  EXPECT_STREQ(field, "&name=abc");
}

// One record of nine lines after its "STARTMU" line.
std::string queryRecord(const std::string& url, const std::string& name, const std::string& content = "L",
                        const std::string& date = "2003-07-15", const std::string& raceType = "rally") {
  // The lines are address, name, description, author, size, race type, content letter, date and
  // downloads. An empty argument still gives an empty line, so the later fields keep their places.
  return "STARTMU\n" + url + "\n" + name + "\nA long drive\nAnn Author\n12345\n" + raceType + "\n" + content + "\n" +
         date + "\n42\n";
}

TEST_F(TrackQueryTest, AnswersOfTheService) {
  // After the mark line the answer's first number, 7, lands in second and its next, 3, in first.
  const std::string head = "--PAK_CHOOIE_UNF--\n7\n3\n";
  const std::string two = queryRecord("http://host.invalid/tracks/dune.lte", "Dune Run") +
                          queryRecord("http://host.invalid/big.pod", "Big Pack", "p", "1999-12-01", "circuit");
  struct Case {
    const char* what;
    std::string body;
    int capacity;
    int result;
    const char* status;  // null: not checked
    int count;
  };
  // The end mark may be missing, but a record may not stop half way. A line starting with "error"
  // ends the answer and becomes the status itself. Records read before a failure still count,
  // hence 1 for "error 12", while a record with a bad content letter does not.
  const Case cases[] = {
      {"two good records", head + two + "--GRABUALSA--\n", 5, 5, nullptr, 2},
      {"lines end without the end mark", head + two, 5, 5, nullptr, 2},
      {"more records than room", head + two + queryRecord("http://h.invalid/x.lte", "X") + "--GRABUALSA--\n", 2, 5,
       nullptr, 2},
      {"another first line", "--PAK_CHOOIE--\n7\n3\n" + two, 5, -1, "received invalid response from server", 0},
      {"an error page sent as success", "<html><body>404 Not Found</body></html>\n", 5, -1,
       "received invalid response from server", 0},
      {"an empty answer", "", 5, -1, "received invalid response from server", 0},
      {"a service error", head + "error: database is down\n", 5, -1, "error: database is down", 0},
      {"a service error after a record", head + queryRecord("http://h.invalid/a.lte", "A") + "error 12\n", 5, -1,
       "error 12", 1},
      {"content letter X", head + queryRecord("http://h.invalid/a.lte", "A", "X") + "--GRABUALSA--\n", 5, -1,
       "received invalid response from server", 0},
      {"a record cut short", head + "STARTMU\nhttp://h.invalid/a.lte\nA\nshort\n", 5, -1,
       "received invalid response from server", 0},
      {"a stray line", head + "hello\n", 5, -1, "received invalid response from server", 0},
      {"head without counts", "--PAK_CHOOIE_UNF--\n", 5, -1, "received invalid response from server", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // No length is announced, so the answer ends where the server closes the connection. Each row
    // gets its own server and therefore its own address.
    ScriptedHttpServer server("HTTP/1.0 200 OK\r\n\r\n" + c.body);
    copyText(gTrackQueryUrl, sizeof gTrackQueryUrl, server.url("/q").c_str());
    game.startTrackQuery(0, c.capacity);
    EXPECT_EQ(runQuery(c.capacity), c.result) << status;
    if (c.status) {
      EXPECT_EQ(status, c.status);
    }
    EXPECT_EQ(count, c.count);
    // The two head numbers are checked only on success, as some failing answers never get as far
    // as giving them.
    if (c.result == 5) {
      EXPECT_EQ(second, 7);
      EXPECT_EQ(first, 3);
    }
  }
}

TEST_F(TrackQueryTest, RecordFieldsAreRead) {
  const std::string body = "--PAK_CHOOIE_UNF--\n2\n0\n" +
                           queryRecord("http://host.invalid/tracks/dune.lte", "Dune Run") +
                           queryRecord("http://host.invalid/big.pod", "Big Pack", "p", "1999-07", "circuit") +
                           queryRecord("noslash.lte", "Bare", "l", "", "mud") + "--GRABUALSA--\n";
  // This answer announces its length, unlike those in the table of answers.
  ScriptedHttpServer server("HTTP/1.0 200 OK\r\nContent-length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
  copyText(gTrackQueryUrl, sizeof gTrackQueryUrl, server.url("/q").c_str());
  game.startTrackQuery(0, 3);
  // Fatal on failure, because the checks below read the three results by index.
  ASSERT_EQ(runQuery(3), 5) << status;
  ASSERT_EQ(count, 3);
  const STrackSearchResult& a = results[0];
  EXPECT_STREQ(a.url, "http://host.invalid/tracks/dune.lte");
  // The file name is what follows the last slash of the address; a record without a slash, like
  // the third one, uses its whole address.
  EXPECT_STREQ(a.fileName, "dune.lte");
  EXPECT_STREQ(a.name, "Dune Run");
  EXPECT_STREQ(a.description, "A long drive");
  EXPECT_STREQ(a.author, "Ann Author");
  EXPECT_EQ(a.size, 12345);
  EXPECT_EQ(a.raceType, 3);
  EXPECT_EQ(a.content, 1);
  EXPECT_EQ(a.year, 2003);
  EXPECT_EQ(a.month, 7);
  EXPECT_EQ(a.day, 15);
  EXPECT_EQ(a.downloads, 42);
  const STrackSearchResult& b = results[1];
  EXPECT_STREQ(b.fileName, "big.pod");
  EXPECT_EQ(b.content, 2);
  EXPECT_EQ(b.raceType, 2);
  // A short date line: the numbers it lacks are 0.
  EXPECT_EQ(b.year, 1999);
  EXPECT_EQ(b.month, 7);
  EXPECT_EQ(b.day, 0);
  const STrackSearchResult& c = results[2];
  EXPECT_STREQ(c.fileName, "noslash.lte");
  // "mud" is not in the race's table; the record is kept with type 0 and not refused.
  EXPECT_EQ(c.raceType, 0);
  EXPECT_EQ(c.year, 0);
}

TEST_F(TrackQueryTest, FailuresOfTheRequestAndOversizedAnswers) {
  // A refused connection: the download's own failure state and text.
  copyText(gTrackQueryUrl, sizeof gTrackQueryUrl,
           ("http://127.0.0.1:" + std::to_string(httptest::refusedTcpPort()) + "/q").c_str());
  game.startTrackQuery(0, 4);
  // Only the sign is checked, since the state and the text come from the download and not from the
  // parser.
  EXPECT_LT(runQuery(4), 0);
  EXPECT_FALSE(status.empty());
  // More than 1 MiB of answer fails like an invalid one.
  std::string huge = "--PAK_CHOOIE_UNF--\n1\n0\n";
  // The filler alone is past the limit, so the result does not depend on the length of the three
  // head lines.
  huge += std::string(kTrackQueryAnswerLimit + 100, 'x');
  ScriptedHttpServer server("HTTP/1.0 200 OK\r\n\r\n" + huge);
  copyText(gTrackQueryUrl, sizeof gTrackQueryUrl, server.url("/q").c_str());
  game.startTrackQuery(0, 4);
  EXPECT_EQ(runQuery(4), -1);
  EXPECT_EQ(status, "received invalid response from server");
  EXPECT_EQ(count, 0);
}

// The parser alone on an answer in memory: a record line past the line room
// is cut, and a capacity of zero reads no record.
TEST(TrackQueryAnswer, LongLinesAreCutAndZeroRoomReadsNothing) {
  const std::string longName(700, 'n');
  const std::string text = "--PAK_CHOOIE_UNF--\n1\n0\n" + queryRecord("http://h.invalid/a.lte", longName);
  CInStreamMemory in;
  in.open(text.data(), int32_t(text.size()));
  STrackSearchResult r[1] = {};
  char status[256] = "";
  int first = 0, second = 0, count = 1;
  // The rest of the 700-character line has to be dropped. Read as a further line it would shift
  // the fields after it, and the content letter would no longer be in its place.
  EXPECT_EQ(parseTrackQueryAnswer(&in, status, sizeof status, r, &first, &second, &count), 5);
  EXPECT_EQ(count, 1);
  // The name is cut a second time, to the 79 characters its field holds.
  EXPECT_EQ(std::string(r[0].name), longName.substr(0, 79));
  // The first parse has read the stream to its end, so it is opened again on the same text.
  in.open(text.data(), int32_t(text.size()));
  // No room is not an error: the head is still accepted and the result is 5 with no record.
  count = 0;
  EXPECT_EQ(parseTrackQueryAnswer(&in, status, sizeof status, r, &first, &second, &count), 5);
  EXPECT_EQ(count, 0);
}

}  // namespace
