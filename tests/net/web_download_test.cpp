// The web client against a scripted HTTP/1.0 server on loopback: address
// splitting, the request texts, the answers it takes and refuses, the body
// loop and every failure state with its text.
#include "net/web_download.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "foundation/io/streams.h"
#include "foundation/system/text_format.h"
#include "net/host_lookup.h"
#include "platform/platform.h"
#include "support/http_test_server.h"

namespace {

using httptest::SAnswer;
using httptest::ScriptedHttpServer;

// Polls (1 ms apart) until the download leaves the running states, or the
// condition holds, or five seconds pass; the last status text.
std::string pollWeb(CWebDownload& web, const std::function<bool()>& until = nullptr, double seconds = 5.0) {
  char status[kWebStatusSize] = "";
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    const int32_t state = web.poll(status, sizeof status);
    // The condition is tested after each poll, so at least one poll runs and the text returned
    // comes from the very poll that met it. When a condition is given it replaces the state test:
    // a download that fails meanwhile is polled on until the time runs out. Running out of time is
    // not reported here, so callers check the state themselves.
    if (until ? until() : (state <= 0 || state == CWebDownload::kDone)) break;
    if (std::chrono::steady_clock::now() - start > std::chrono::duration<double>(seconds)) break;
    plat::sleepMilliseconds(1);
  }
  return status;
}

// Built from pointer and size, because the stream's bytes carry no terminating zero to stop at.
std::string bodyOf(const COutStreamMemory& out) {
  return std::string(reinterpret_cast<const char*>(out.data()), size_t(out.size()));
}

TEST(WebSplitUrl, TakesAddressesApart) {
  struct Case {
    const char* address;
    bool ok;
    const char* host;
    int port;
    const char* path;
  };
  const Case cases[] = {
      {"http://example.invalid", true, "example.invalid", 80, "/"},
      {"HTTP://example.invalid/list.txt", true, "example.invalid", 80, "/list.txt"},
      {"example.invalid:8080/find.cgi?name=a&b=2", true, "example.invalid", 8080, "/find.cgi?name=a&b=2"},
      {"//host.invalid:65535/", true, "host.invalid", 65535, "/"},
      {"host.invalid:", false, "host.invalid", 80, ""},
      {"host.invalid:/x", false, "host.invalid", 80, ""},
      {"host.invalid:0/x", false, "host.invalid", 80, ""},
      {"host.invalid:65536/x", false, "host.invalid", 80, ""},
      // Blanks and control characters would split the request line.
      {"host.invalid/a b", false, "", 80, ""},
      {"host.invalid/a\r\nX-Extra: 1", false, "", 80, ""},
      {"host.invalid/a\tb", false, "", 80, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    char host[kWebSplitHostSize];
    char path[kWebPathSize];
    // Starts at a value no row expects, so the default of 80 has to be written by splitUrl itself.
    int port = -1;
    EXPECT_EQ(splitUrl(c.address, host, &port, path, sizeof path), c.ok);
    // For refused addresses only the return value is checked; the host, port and path given in
    // those rows are not compared.
    if (c.ok) {
      EXPECT_STREQ(host, c.host);
      EXPECT_EQ(port, c.port);
      EXPECT_STREQ(path, c.path);
    }
  }
}

// Overlong parts are cut to the buffer and the call still succeeds. The host keeps 127 of its 200
// characters. The path buffer of 16 holds 15 characters and the terminator, so
// "/a-rather-long-path" ends after its third hyphen.
TEST(WebSplitUrl, CutsLongHostsAndPaths) {
  const std::string longHost(200, 'h');
  char host[kWebSplitHostSize];
  char path[16];
  int port = 0;
  ASSERT_TRUE(splitUrl(("http://" + longHost + "/a-rather-long-path").c_str(), host, &port, path, sizeof path));
  EXPECT_EQ(std::string(host), longHost.substr(0, 127));
  EXPECT_STREQ(path, "/a-rather-long-");
}

// The address is judged inside get(), so the state is already final before the first poll. Polling
// afterwards keeps returning that state and supplies the text.
TEST(WebDownload, InvalidAddressFailsAtOnce) {
  const char* addresses[] = {"host.invalid:", "http://host.invalid:0/", "http://host.invalid/a\nb"};
  for (const char* address : addresses) {
    SCOPED_TRACE(address);
    CWebDownload web;
    COutStreamMemory out;
    web.get(address, &out);
    EXPECT_EQ(web.state, CWebDownload::kInvalidUrl);
    char status[kWebStatusSize];
    EXPECT_EQ(web.poll(status, sizeof status), CWebDownload::kInvalidUrl);
    // The address is repeated as it was passed in, including the raw line feed of the last one.
    EXPECT_EQ(std::string(status), std::string("Invalid URL: ") + address);
  }
}

TEST(WebDownload, AnswersOfTheServer) {
  struct Case {
    const char* name;
    SAnswer answer;
    int32_t state;
    const char* status;  // "%s" takes the path
    const char* body;
  };
  const Case cases[] = {
      {"redirect", {{"HTTP/1.0 302 Found\r\nLocation: http://elsewhere.invalid/\r\n\r\n"}}, -5,
       "Not implemented: 302: Found", ""},
      {"missing", {{"HTTP/1.0 404 Not Found\r\n\r\n"}}, -5, "404: Not Found", ""},
      {"no reason", {{"HTTP/1.0 500\r\n\r\n"}}, -5, "500: Unknown error", ""},
      {"bad status line", {{"garbage\r\n\r\n"}}, -5, "Invalid HTTP header returned by server", ""},
      // The length says 0: done after the blank line, though the server holds on.
      {"zero length", {{"HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n"}, true}, 5, "Done", ""},
      // A known length ends the body even if the server keeps the connection.
      {"length", {{"HTTP/1.0 200 OK\r\ncontent-length: 5\r\nX-Other: 9\r\n\r\nhello and more"}, true}, 5, "Done",
       "hello"},
      {"no length, closed", {{"HTTP/1.0 200 OK\r\nServer: scripted\r\n\r\nline one\nline two\n"}}, 5, "Done",
       "line one\nline two\n"},
      {"closed in the headers", {{"HTTP/1.0 200 OK\r\nServer: scr"}}, -5, "Error receiving /x.txt from 127.0.0.1",
       ""},
      {"closed before the length", {{"HTTP/1.0 200 OK\r\nContent-length: 100\r\n\r\nshort"}}, -5,
       "Error receiving /x.txt from 127.0.0.1", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh server for each row, declared before the client so that the client is destroyed
    // first. The lambda holds the row by reference, which is fine because the server does not
    // outlive the loop pass.
    ScriptedHttpServer server([&](const std::string&, int) { return c.answer; });
    CWebDownload web;
    COutStreamMemory out;
    web.get(server.url("/x.txt").c_str(), &out);
    EXPECT_EQ(pollWeb(web), c.status);
    EXPECT_EQ(web.state, c.state);
    // The body is compared for finished downloads only. A failed one may already have taken some
    // bytes, as in the last row, where "short" is sent before the connection closes.
    if (c.state == CWebDownload::kDone) {
      EXPECT_EQ(bodyOf(out), c.body);
    }
    // Holds for every row: the client closes its socket on success as well as on failure, without
    // close() being called.
    EXPECT_FALSE(web.socket.isOpen());
  }
}

TEST(WebDownload, GetRequestTextAndNoCacheForScripts) {
  struct Case {
    const char* path;
    bool noCache;
  };
  // The first two rows show that the extension is matched whatever its case and also when a query
  // follows it.
  const Case cases[] = {{"/search/find.CGI", true}, {"/page.asp?x=1", true}, {"/list.txt", false}, {"/", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ScriptedHttpServer server("HTTP/1.0 200 OK\r\n\r\n");
    CWebDownload web;
    COutStreamMemory out;
    web.get(server.url(c.path).c_str(), &out);
    pollWeb(web);
    ASSERT_EQ(server.requests().size(), 1u);
    // The whole request is compared, so an added header, a changed order or a missing blank line
    // fails the test. The Host line carries the port as well.
    const std::string expected = std::string("GET ") + c.path + " HTTP/1.0\r\nHost: 127.0.0.1:" +
                                 std::to_string(server.port()) + "\r\n" +
                                 (c.noCache ? "Cache-Control: no-cache\r\n" : "") + "Connection: close\r\n\r\n";
    EXPECT_EQ(server.requests()[0], expected);
  }
}

// A post whose input has nothing left to read is sent as a plain GET. Reading all 10 bytes first
// leaves the stream at its end; what counts is the data remaining, not the size of the stream.
TEST(WebDownload, PostAtItsEndGoesAsGet) {
  ScriptedHttpServer server("HTTP/1.0 200 OK\r\n\r\nanswer");
  const char body[] = "name=value";
  CInStreamMemory in;
  in.open(body, int32_t(sizeof body - 1));
  char skip[sizeof body];
  ASSERT_EQ(in.read(skip, int32_t(sizeof body - 1)), int32_t(sizeof body - 1));
  CWebDownload web;
  COutStreamMemory out;
  web.post(server.url("/post.cgi").c_str(), &in, &out);
  pollWeb(web);
  EXPECT_EQ(web.state, CWebDownload::kDone);
  ASSERT_EQ(server.requests().size(), 1u);
  // Searching backwards from position 0 can only match at the very start, so this is a "starts
  // with" test.
  EXPECT_EQ(server.requests()[0].rfind("GET /post.cgi HTTP/1.0\r\n", 0), 0u);
  EXPECT_EQ(bodyOf(out), "answer");
}

TEST(WebDownload, PostSendsOneChunkPerPoll) {
  ScriptedHttpServer server("HTTP/1.0 200 OK\r\n\r\nthanks");
  std::string body(1500, 'x');
  // The alphabet repeats every 26 bytes, which does not divide the chunk size of 512. The chunks
  // therefore start with 'a', 's' and 'k', and a repeated or swapped chunk shows up in the final
  // comparison.
  for (size_t i = 0; i < body.size(); ++i) body[i] = char('a' + i % 26);
  CInStreamMemory in;
  in.open(body.data(), int32_t(body.size()));
  CWebDownload web;
  COutStreamMemory out;
  web.post(server.url("/upload").c_str(), &in, &out);
  // Stops at the first poll that leaves the connecting state, before any of the body has gone out.
  // Polling further here would upset the counts below.
  pollWeb(web, [&] { return web.state != CWebDownload::kLookingUp && web.state != CWebDownload::kConnecting; });
  ASSERT_EQ(web.state, CWebDownload::kSending);
  EXPECT_EQ(web.postRemaining, 1500);
  char status[kWebStatusSize];
  // Each poll takes 512 bytes off: 1500 - 512 = 988, 988 - 512 = 476, and the last poll sends the
  // remaining 476.
  for (int32_t left : {988, 476, 0}) {
    // The socket is writable at once on loopback: one chunk goes each poll.
    web.poll(status, sizeof status);
    EXPECT_EQ(web.state, CWebDownload::kSending);
    EXPECT_EQ(web.postRemaining, left);
    EXPECT_STREQ(status, "Requesting /upload...");
  }
  // Sending the last chunk does not change the state by itself; it takes one more poll with
  // nothing left to send to move on to receiving.
  web.poll(status, sizeof status);
  EXPECT_EQ(web.state, CWebDownload::kReceiving);
  pollWeb(web);
  EXPECT_EQ(web.state, CWebDownload::kDone);
  EXPECT_EQ(bodyOf(out), "thanks");
  ASSERT_EQ(server.requests().size(), 1u);
  const std::string request = server.requests()[0];
  const std::string head = "POST /upload HTTP/1.0\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                           "\r\nContent-length: 1500\r\n\r\n";
  EXPECT_EQ(request, head + body);
}

// The answer is split into four parts, and the server holds each later part until release(). That
// keeps the received count still at 0, 100 and 199 of 200 bytes while the text is checked.
TEST(WebDownload, StatusShowsThePercentageBetweenOneAndNinetyNine) {
  ScriptedHttpServer server([](const std::string&, int) {
    return SAnswer{{"HTTP/1.0 200 OK\r\nContent-length: 200\r\n\r\n", std::string(100, 'a'), std::string(99, 'b'),
                    "c"}};
  });
  CWebDownload web;
  COutStreamMemory out;
  web.get(server.url("/big.bin").c_str(), &out);
  std::string status = pollWeb(web, [&] { return web.state == CWebDownload::kReceiving && web.phase == 2; });
  EXPECT_EQ(web.received, 0);
  EXPECT_EQ(status, "Receiving /big.bin...");
  server.release();
  ASSERT_TRUE(server.waitSent());
  status = pollWeb(web, [&] { return web.received >= 100; });
  EXPECT_EQ(status, "Received 50% of /big.bin... ");
  server.release();
  ASSERT_TRUE(server.waitSent());
  status = pollWeb(web, [&] { return web.received >= 199; });
  // 199 of 200 bytes is 99.5 %, which is cut down and not rounded up to 100.
  EXPECT_EQ(status, "Received 99% of /big.bin... ");
  server.release();
  EXPECT_EQ(pollWeb(web), "Done");
  EXPECT_EQ(out.size(), 200);

  // 100 % (and 0 %) show the plain text.
  CWebDownload shown;
  copyText(shown.path, sizeof shown.path, "/file");
  shown.state = CWebDownload::kReceiving;
  shown.contentLength = 300;
  shown.received = 300;
  char text[kWebStatusSize];
  shown.statusText(text, sizeof text);
  EXPECT_STREQ(text, "Receiving /file...");
  // 2 of 300 bytes is below one percent and comes out as 0, so no figure is shown.
  shown.received = 2;
  shown.statusText(text, sizeof text);
  EXPECT_STREQ(text, "Receiving /file...");
  shown.state = CWebDownload::kIdle;
}

TEST(WebDownload, WaitingBodyPollSpendsItsTenthOfASecond) {
  ScriptedHttpServer server([](const std::string&, int) {
    return SAnswer{{"HTTP/1.0 200 OK\r\nContent-length: 10\r\n\r\n", "0123456789"}};
  });
  CWebDownload web;
  COutStreamMemory out;
  web.get(server.url("/slow").c_str(), &out);
  // Stops once the headers are read and the body is awaited. The ten body bytes are still held by
  // the server, so the next poll finds nothing to read.
  pollWeb(web, [&] { return web.state == CWebDownload::kReceiving && web.phase == 2; });
  char status[kWebStatusSize];
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(web.poll(status, sizeof status), CWebDownload::kReceiving);
  // The limit is a little under a tenth of a second to allow for timer inaccuracy. There is no
  // upper limit, since a busy machine may take longer.
  EXPECT_GE(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 0.09);
  server.release();
  EXPECT_EQ(pollWeb(web), "Done");
  EXPECT_EQ(bodyOf(out), "0123456789");
}

TEST(WebDownload, RefusedPortFailsContacting) {
  const uint16_t port = httptest::refusedTcpPort();
  CWebDownload web;
  COutStreamMemory out;
  web.get(("http://127.0.0.1:" + std::to_string(port) + "/").c_str(), &out);
  const std::string status = pollWeb(web);
  EXPECT_EQ(web.state, CWebDownload::kConnectError);
  // Refused at once by the connect call, or reported by the readiness test.
  EXPECT_TRUE(status == "Error contacting 127.0.0.1" || status == "Error connecting socket to 127.0.0.1") << status;
}

bool noSuchHost(const char*, plat::HostAnswer&) { return false; }

// get() only starts the lookup; the failure appears in a later poll. The resolver is a local
// variable, so it has to be taken out again before the test returns. The checks are EXPECT and not
// ASSERT, so that a failing one still reaches that clean-up.
TEST(WebDownload, FailedLookupIsADnsError) {
  SHostResolver resolver;
  resolver.byName = noSuchHost;
  setHostResolver(&resolver);
  CWebDownload web;
  COutStreamMemory out;
  web.get("http://nowhere.invalid/list.txt", &out);
  EXPECT_EQ(web.state, CWebDownload::kLookingUp);
  EXPECT_EQ(pollWeb(web, [&] { return web.state != CWebDownload::kLookingUp; }), "DNS error resolving nowhere.invalid");
  EXPECT_EQ(web.state, CWebDownload::kDnsError);
  web.close();
  setHostResolver(nullptr);
}

TEST(WebDownload, OutputThatRefusesEndsTheDownload) {
  ScriptedHttpServer server("HTTP/1.0 200 OK\r\nContent-length: 100\r\n\r\n" + std::string(100, 'z'));
  // Room for 10 bytes against a body of 100, so the stream cannot take it all. The resulting state
  // has an empty status text.
  uint8_t room[10];
  COutStreamMemory out;
  out.open(room, sizeof room);
  CWebDownload web;
  web.get(server.url("/x").c_str(), &out);
  EXPECT_EQ(pollWeb(web), "");
  EXPECT_EQ(web.state, CWebDownload::kOutputError);
  EXPECT_FALSE(web.socket.isOpen());
}

TEST(WebDownload, CloseGoesBackToIdle) {
  // Only the status line is sent and the connection is then held open. The headers never end, so
  // the download is still receiving when it is closed.
  ScriptedHttpServer server([](const std::string&, int) { return SAnswer{{"HTTP/1.0 200 OK\r\n"}, true}; });
  CWebDownload web;
  COutStreamMemory out;
  web.get(server.url("/held").c_str(), &out);
  pollWeb(web, [&] { return web.state == CWebDownload::kReceiving; });
  web.close();
  EXPECT_EQ(web.state, CWebDownload::kIdle);
  EXPECT_FALSE(web.socket.isOpen());
  // Filled beforehand, so the check below proves that an idle poll clears the text and does not
  // merely leave it alone.
  char status[kWebStatusSize] = "x";
  EXPECT_EQ(web.poll(status, sizeof status), CWebDownload::kIdle);
  EXPECT_STREQ(status, "");
}

}  // namespace
