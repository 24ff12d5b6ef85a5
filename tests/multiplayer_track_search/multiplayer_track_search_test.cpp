// The web track search end to end: Python's own web server serves the
// master list (with the search's address), the catalogue's answer of three
// matches and the second match's lite track; a scripted front end on a
// sample install chooses an Internet game, opens the "File" tab, browses for
// tracks, asks for the newest and picks the second. The file transfer
// screen follows the download, its completion is posted, and the file lies
// in "customtracks" with the bytes served.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/python_http_server.h"
#include "support/run_tool.h"
#include "support/sample_menus.h"
#include "support/temp_dir.h"

namespace {

std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool hasText(const std::string& output, const std::string& text) { return output.find(text) != std::string::npos; }

// Where `text` is in the output after `from`; npos (and a failure) when it is not.
size_t positionOf(const std::string& output, const std::string& text, size_t from) {
  const size_t at = output.find(text, from == std::string::npos ? 0 : from);
  EXPECT_NE(at, std::string::npos) << "missing after " << from << ": " << text;
  return at;
}

std::string record(const std::string& url, const std::string& name, const std::string& size, const std::string& date,
                   const std::string& downloads) {
  return "STARTMU\n" + url + "\n" + name + "\nA test track\nAnn Author\n" + size + "\ncircuit\nL\n" + date + "\n" +
         downloads + "\n";
}

TEST(MultiplayerTrackSearch, TheSecondNewestTrackIsDownloadedIntoCustomTracks) {
  TempDir dir;
  const std::string game = dir.file("game");
  const SRun made = runTool("make_sample_install", quoted(game));
  ASSERT_EQ(made.exitCode, 0) << made.output;
  // The level maker writes the lite track served below.
  const SRun level = runTool("make_sample_level", quoted(game));
  ASSERT_EQ(level.exitCode, 0) << level.output;
  ASSERT_EQ(writeSampleMenus(game), "");

  std::filesystem::create_directories(dir.file("web/tracks"));
  httptest::PythonHttpServer web(dir.file("web"));
  ASSERT_TRUE(web.ok()) << web.startupText();
  // The served track: the sample install's own lite track under another name.
  std::filesystem::copy_file(game + "/customtracks/sample.lte", dir.file("web/tracks/second.lte"));
  const std::string served = fileBytes(dir.file("web/tracks/second.lte"));
  ASSERT_FALSE(served.empty());
  // A chat server that is never reached leads past the master list to the presence prompt.
  dir.write("web/dunecrest2-backend.txt",
            "irc: 127.0.0.1:1 1 \"Nowhere\"\ntrackQueryUrl: " + web.url("/search") + "\n");
  dir.write(
      "web/search",
      "--PAK_CHOOIE_UNF--\n3\n0\n" +
          record(web.url("/tracks/first.lte"), "First Dunes", "5000", "2004-03-02", "1200000") +
          record(web.url("/tracks/second.lte"), "Second Dunes", std::to_string(served.size()), "2004-02-01", "17") +
          record(web.url("/tracks/third.lte"), "Third Dunes", "700", "2004-01-01", "3") + "--GRABUALSA--\n");
  dir.write("script.txt",
            "wait screen 4\ndismiss\n"
            "key enter\n"  // Internet game
            "wait screen 5\ndismiss\n"
            "tab File\n"
            "wait screen 24\ndismiss\n"
            "key enter\n"  // "Browse for tracks to download", the first row
            "wait screen 25\ndismiss\n"
            "picture form.tga\n"
            "key tab\n"  // from "Most downloaded tracks", the form's first, to "Newest tracks"
            "key enter\n"
            "wait screen 26\n"
            "wait matches 3\n"
            "picture results.tga\n"
            "key down\n"  // the second match
            "key enter\n"
            "wait screen 24\n"
            "wait transfer\n"
            "wait message Received second.lte\n"
            "picture transfers.tga\n"
            "key esc\n"  // to the chat servers by way of the room and the room list
            "wait screen 12\ndismiss\n"
            "key esc\n"
            "wait popup Exit multiplayer?\n"
            "key enter\n");

  setenv("DUNECREST_MASTER_URL", web.url("/dunecrest2-backend.txt").c_str(), 1);
  const SRun run = runTool("run_multiplayer", quoted(game) + " --timeout 60 --frames " + quoted(dir.file("frames")) +
                                                  " --script " + quoted(dir.file("script.txt")));
  unsetenv("DUNECREST_MASTER_URL");
  ASSERT_EQ(run.exitCode, 0) << run.output;

  const std::string& out = run.output;
  size_t at = positionOf(out, "screen 5 ", 0);
  at = positionOf(out, "screen 24 \"File Transfer\"", at);
  at = positionOf(out, "screen 25 \"Search for tracks to download\"", at);
  at = positionOf(out, "screen 26 \"Track search results\"", at);
  at = positionOf(out, "matches 3 of 3 from 0", at);
  at = positionOf(out, "match 1 \"First Dunes\" first.lte", at);
  at = positionOf(out, "match 2 \"Second Dunes\" second.lte", at);
  at = positionOf(out, "match 3 \"Third Dunes\" third.lte", at);
  at = positionOf(out, "screen 24 \"File Transfer\"", at);
  at = positionOf(out, "transfer ended: state 4", at);
  positionOf(out, "message \"Received second.lte from 127.0.0.1 OK.\"", at);
  // The screen stayed on the transfers until the script left it.
  const size_t shownAfter = out.find("screen ", out.find("screen 24 \"File Transfer\"", out.find("screen 26 ")) + 1);
  EXPECT_GT(shownAfter, out.find("message \"Received second.lte")) << out;
  EXPECT_FALSE(hasText(out, "Error receiving track list.")) << out;

  // The catalogue was asked for the newest tracks only, then the chosen file fetched.
  const std::vector<std::string> requests = web.requestLines();
  std::vector<std::string> searches, downloads;
  for (const std::string& line : requests) {
    if (line.rfind("GET /search?", 0) == 0) searches.push_back(line);
    if (line.rfind("GET /tracks/", 0) == 0) downloads.push_back(line);
  }
  ASSERT_EQ(searches.size(), 1u) << out;
  EXPECT_NE(searches[0].find("&first=0&count="), std::string::npos) << searches[0];
  EXPECT_EQ(searches[0].substr(searches[0].find(" HTTP") - 12), "&sort=newest HTTP/1.0") << searches[0];
  EXPECT_EQ(downloads, (std::vector<std::string>{"GET /tracks/second.lte HTTP/1.0"}));

  EXPECT_EQ(fileBytes(game + "/customtracks/second.lte"), served);
  for (const char* name : {"form.tga", "results.tga", "transfers.tga"})
    EXPECT_TRUE(std::filesystem::exists(dir.file(std::string("frames/") + name))) << name;
}

}  // namespace
