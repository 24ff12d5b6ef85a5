// The web track search (screens 25 and 26) on the multiplayer UI bench,
// against Python's own web server as the catalogue: it serves an answer file
// whatever the query and logs the request lines it gets. The form's layout,
// forbidden characters, popups, quick and advanced searches and Back; the
// result list's paging rows, columns, number formats, details, download,
// the service's error answer and Esc while the request runs.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/system/text_format.h"
#include "multiplayer_support.h"
#include "net/host_lookup.h"
#include "net/net_master.h"
#include "net/net_services.h"
#include "support/python_http_server.h"
#include "support/scoped_message_table.h"

namespace searchtests {

// One match of a catalogue answer.
struct SMatch {
  // The order of the fields is the order in which answer() writes them and match() fills them, so
  // a change here must be made in both. Each value takes one line of the answer, so no string may
  // contain a line break.
  std::string url, name, description, author;
  long long size;
  std::string raceType;
  char content;
  std::string date;
  long long downloads;
};

// The number runs through the address, the name and the description, which lets a test tell which
// match a row shows. The answer has no field for a file name: the list shows the last part of the
// address, t1.lte for match 1.
SMatch match(int n, long long size = 4321, long long downloads = 42) {
  const std::string id = std::to_string(n);
  return {"http://127.0.0.1:1/tracks/t" + id + ".lte",
          "Track " + id,
          "Sand and lake " + id,
          "Ann",
          size,
          "circuit",
          'L',
          "2003-07-15",
          downloads};
}

// The service's answer: its head, the total and the first, the records, its end.
std::string answer(int total, int first, const std::vector<SMatch>& matches) {
  // The total counts the matches of the whole search and may exceed the records that follow, as in
  // a page of 10 out of 25. The first index counts from zero.
  std::string text = "--PAK_CHOOIE_UNF--\n" + std::to_string(total) + "\n" + std::to_string(first) + "\n";
  for (const SMatch& m : matches)
    text += "STARTMU\n" + m.url + "\n" + m.name + "\n" + m.description + "\n" + m.author + "\n" +
            std::to_string(m.size) + "\n" + m.raceType + "\n" + m.content + "\n" + m.date + "\n" +
            std::to_string(m.downloads) + "\n";
  return text + "--GRABUALSA--\n";
}

// The start counts from zero but the names from one, so matches(10, 10) gives Track 11 to Track
// 20, the same numbers as the paging rows use.
std::vector<SMatch> matches(int first, int count) {
  std::vector<SMatch> list;
  for (int i = 0; i < count; ++i) list.push_back(match(first + i + 1));
  return list;
}

// Installed in SetUp as the game's translation of race type names. A name it doesn't know gives 0.
int answerRaceType(const char* name) {
  if (std::string(name) == "king") return 4;
  if (std::string(name) == "bombtag") return 5;
  if (std::string(name) == "circuit") return 2;
  return 0;
}

// Adds a local web server, a recorder of drawn texts and a mark in the server's log to the bench.
// A test usually chooses the answer with serve, opens the form, presses a button, lets
// waitForAnswer run frames until the request ends, and then checks the request line or the texts
// of one drawn frame.
class TrackSearch : public MultiplayerBench {
 protected:
  // This hides the base class's function of the same name, so the base must be called by hand.
  // Without it the fixture folder that the bench's SetUp enters would not exist.
  static void SetUpTestSuite() {
    MultiplayerBench::SetUpTestSuite();
    sWeb = new TempDir;
    sWeb->write("three", answer(3, 0, matches(0, 3)));
    // These three files are one search of 25 matches cut into pages of 10, 10 and 5. The server
    // ignores the query, so a test must ask for the first index that its file states.
    sWeb->write("first-page", answer(25, 0, matches(0, 10)));
    sWeb->write("middle-page", answer(25, 10, matches(10, 10)));
    sWeb->write("last-page", answer(25, 20, matches(20, 5)));
    sWeb->write("none", answer(0, 0, {}));
    // In place of a record comes a line of plain text, which the game must take as the service's
    // error message.
    sWeb->write("error", "--PAK_CHOOIE_UNF--\n0\n0\nerror: the catalogue is closed\n");
    // The sizes sit on the unit borders: 1023 is the last without a unit, 1024 the first in K and
    // 1048576 the first in M. The download counts need two separators, none and one.
    std::vector<SMatch> numbers = {match(1, 1023, 1200000), match(2, 1024, 999), match(3, 1048576, 1000)};
    numbers[0].raceType = "king";
    numbers[1].raceType = "bombtag";
    sWeb->write("numbers", answer(3, 0, numbers));
    sWeb->write("twelve", answer(12, 0, matches(0, 12)));
    SMatch longName = match(1);
    longName.url = "http://127.0.0.1:1/tracks/desert_canyon_run_final.lte";
    sWeb->write("long-name", answer(1, 0, {longName}));
    sServer = new httptest::PythonHttpServer(sWeb->path());
  }
  static void TearDownTestSuite() {
    // The server goes first because it serves files from the folder deleted after it.
    delete sServer;
    sServer = nullptr;
    delete sWeb;
    sWeb = nullptr;
    MultiplayerBench::TearDownTestSuite();
  }

  void SetUp() override {
    MultiplayerBench::SetUp();
    // A fatal failure here keeps the test body from running, so no test waits for a server that
    // did not start.
    ASSERT_TRUE(sServer->ok()) << sServer->startupText();
    // The recorder attaches to the screen font, which the bench's SetUp has just prepared, so this
    // must come after it.
    queue = recordScreenTexts();
    SNetGameServices services;
    services.raceTypeFromName = answerRaceType;
    setNetGameServices(services);
    // The query and its sort are global and would carry one test's search into the next request
    // line. With the sort at -1 the request has no sort parameter, as the paging test expects.
    gNetGame.clearTrackQuery();
    setTrackQuerySort(-1);
    serve("three");
    // The server's log covers the whole suite. The mark set here makes nextRequest pass over the
    // requests of earlier tests.
    requestsSeen = sServer->requestLines().size();
  }
  void TearDown() override {
    // The UI goes before the query it displays is closed. The bench's TearDown calls destroyUI
    // again, which does nothing once the pointer is null.
    destroyUI();
    gNetGame.closeTrackQuery();
    gNetGame.clearTrackQuery();
    setTrackQuerySort(-1);
    gTrackQueryUrl[0] = 0;
    setNetGameServices(SNetGameServices());
    MultiplayerBench::TearDown();
  }

  // The catalogue answers with the file of that name.
  void serve(const std::string& file) { copyText(gTrackQueryUrl, sizeof gTrackQueryUrl, url(file).c_str()); }
  static std::string url(const std::string& file) { return sServer->url("/" + file); }

  // The form remembers the screen it was opened from, so the UI is first put on that screen.
  // buildUI makes a new UI object each time, so a test that opens the form twice must call
  // destroyUI in between.
  CMultiplayerUI& openForm(int from = kScreenChatRoom) {
    CMultiplayerUI& u = buildUI(from);
    u.gotoScreen(25);
    EXPECT_EQ(u.currentScreen, 25);
    return u;
  }
  CTrackQueryResultsScreen& results() { return ui().trackResults; }
  // Frames until the request has ended (10 s of real time at most).
  void waitForAnswer() {
    // Real time is measured because the server is a separate process, while the game's clock is
    // held and moves only 0.04 s with each frame. The game may therefore see far more than ten
    // seconds pass.
    const auto start = std::chrono::steady_clock::now();
    while (results().busy && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
      runFrame();
      // The pause leaves the server time to work. It is skipped once the answer is in.
      if (results().busy) usleep(2000);
    }
    // A fatal failure leaves only this helper. The calling test goes on and reports its own
    // failures too.
    ASSERT_EQ(results().busy, 0) << "the catalogue did not answer";
  }
  // The request line of the next request the catalogue gets.
  std::string nextRequest() {
    // Asks for one line more than has been seen. If the log has not grown, the empty result makes
    // the caller's comparison fail.
    const std::vector<std::string> lines = sServer->requestLines(requestsSeen + 1);
    if (lines.size() <= requestsSeen) return "";
    // All lines count as seen and the newest is returned, so earlier ones are skipped. Some tests
    // call this only to move past a request they do not check.
    requestsSeen = lines.size();
    return lines.back();
  }
  // A button's press as the keyboard gives it: its flash, then its message.
  void press(CTextButton3D& button) {
    // Enter goes to the component with the focus, so the button must have it first. The four
    // frames give 0.16 s of clock, enough for the flash to end and the message to be handled.
    button.requestFocus();
    keyPress(kScanEnter);
    for (int i = 0; i < 4; ++i) runFrame(0.04);
  }
  void drawFrame() {
    // Emptying the record first means that a text found afterwards was drawn in this very frame.
    queue->drawn.clear();
    runFrame();
  }
  const RecordingQueue::Drawn* drawnText(const std::string& text) const { return queue->coloured(text); }
  const RecordingQueue::Drawn* drawnStartingWith(const std::string& start) const {
    return queue->colouredStartingWith(start);
  }
  // Joins each entry's text and value, as in "Newest 43", so that one comparison checks the
  // wording, the command and the order.
  std::vector<std::string> popupEntries() {
    std::vector<std::string> entries;
    for (int i = 0; i < ui().popupMenu.getCount(); ++i)
      entries.push_back(std::string(ui().popupMenu.getEntryText(i)) + " " +
                        std::to_string(ui().popupMenu.getEntryValue(i)));
    return entries;
  }

  inline static TempDir* sWeb = nullptr;
  inline static httptest::PythonHttpServer* sServer = nullptr;
  RecordingQueue* queue = nullptr;  // owned by the screen font
  size_t requestsSeen = 0;
};

// The query every request starts with, for a page of `count` from `first`.
std::string requestHead(const std::string& file, int first, int count) {
  // Tests compare the whole request line, so the order of the parameters counts. The search fields
  // come after this head, then the sort, then the protocol version.
  return "GET /" + file + "?ver=2&lang=english&plat=Intel&first=" + std::to_string(first) +
         "&count=" + std::to_string(count);
}

// ---------------------------------------------------------------- the form

TEST_F(TrackSearch, TheFormIsLaidOutByItsTable) {
  CMultiplayerUI& u = openForm();
  // Every position in the table below follows from a font height of 16, so another height would
  // make all rows fail for one reason.
  ASSERT_EQ(u.getFontHeight(), 16);
  const CTrackQueryScreen& f = u.trackQuery;
  // W 624 (the screen's width), fh 16: h 21, bw 288, fx 249, lw 233, fw 359, m 63.
  ASSERT_EQ(f.width, 624);
  struct Case {
    const char* name;
    // A reference, so that each row reads the live component of the form and not a copy cut down
    // to its base class.
    const CComponent& c;
    int x, y, w, h;
  };
  // Every y is a multiple of the row height 21, which is 16 * 4 / 3 without its fraction. A margin
  // of 16 and two buttons of 288 with 16 between them put the second column at 16 + 288 + 16 =
  // 320. Fields start at 16 + 233 = 249 and, like the right-hand buttons, end at 608, which is 16
  // short of the width.
  const Case cases[] = {
      {"quick searches", f.quickSearchLabel, 0, 0, 624, 16},
      {"most downloaded", f.mostDownloadedButton, 16, 21, 288, 21},
      {"newest", f.newestButton, 320, 21, 288, 21},
      {"advanced search", f.advancedSearchLabel, 0, 63, 624, 16},
      {"name label", f.nameLabel, 16, 84, 233, 16},
      {"name field", f.nameField, 249, 84, 359, 16},
      {"author label", f.authorLabel, 16, 105, 233, 16},
      {"author field", f.authorField, 249, 105, 359, 16},
      {"type label", f.trackTypeLabel, 16, 126, 233, 16},
      {"type button", f.trackTypeButton, 249, 126, 359, 16},
      {"sort label", f.sortLabel, 16, 147, 233, 16},
      {"sort button", f.sortButton, 249, 147, 359, 16},
      {"submit", f.submitButton, 320, 168, 288, 21},
      {"back", f.backButton, 429, 210, 179, 21},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.c.x, c.x);
    EXPECT_EQ(c.c.y, c.y);
    EXPECT_EQ(c.c.width, c.w);
    EXPECT_EQ(c.c.height, c.h);
  }
  // The same number as the rows above, so a component added to the form without a row in the table
  // is noticed.
  EXPECT_EQ(f.count, 14);
  EXPECT_EQ(f.nameLabel.target, &f.nameField);
  EXPECT_EQ(f.sortLabel.target, &f.sortButton);
  // The bands between 42 and 63 and between 189 and 210, on the screen 32 below the top.
  EXPECT_EQ(f.upperSeparatorY, 32 + 52);
  // The lines lie halfway between the two edges, rounded down: (42 + 63) / 2 is 52 and (189 + 210)
  // / 2 is 199.
  EXPECT_EQ(f.lowerSeparatorY, 32 + 199);
  EXPECT_STREQ(f.trackTypeButton.getLabel(), "All tracks");
  EXPECT_STREQ(f.sortButton.getLabel(), "Alphabetical by filename");
  EXPECT_EQ(f.trackTypeButton.highlight, 1);
  EXPECT_EQ(f.sortButton.highlight, 1);
  EXPECT_EQ(f.nameField.limit, 300) << "299 characters";
  EXPECT_STREQ(u.title, "Search for tracks to download");
}

TEST_F(TrackSearch, ForbiddenCharactersCannotBeTypedIntoEitherField) {
  CMultiplayerUI& u = openForm();
  for (CTextField3D* field : {&u.trackQuery.nameField, &u.trackQuery.authorField}) {
    field->requestFocus();
    field->beginEditing();
    typeText("Big");
    // Most of these have a meaning in an address or its query. 9, 10 and 13 are tab, line feed and
    // carriage return, sent as characters and not as key presses, so they must be dropped without
    // ending the edit.
    for (int c : {int('&'), int('?'), int('/'), int('='), int('%'), int('+'), int(';'), int('.'), int('\\'), int('\''),
                  int('"'), 9, 10, 13})
      typeChar(c);
    // Typing goes on after the refused characters, with a space, a digit, a hyphen and an
    // underscore, which are allowed. All the input waits in the queue until the next frame
    // delivers it.
    typeText(" Dune 9-x_");
    runFrame();
    EXPECT_STREQ(field->getFieldText(), "Big Dune 9-x_");
    // Ends the edit before the other field takes the focus.
    field->endEditing(nullptr);
  }
}

TEST_F(TrackSearch, ThePopupsOfferTheChoicesAndTheirCommandsSetTheButtons) {
  CMultiplayerUI& u = openForm();
  press(u.trackQuery.sortButton);
  ASSERT_TRUE(u.popupMenu.visible);
  EXPECT_STREQ(u.popupMenu.getText(), "Sort query results");
  EXPECT_EQ(popupEntries(), (std::vector<std::string>{"Alphabetical by filename 38", "Alphabetical by track name 39",
                                                      "Increasing size 40", "Decreasing size 41", "Most downloads 42",
                                                      "Newest 43", "Cancel -2"}));
  u.closePopupMenu();
  press(u.trackQuery.trackTypeButton);
  ASSERT_TRUE(u.popupMenu.visible);
  EXPECT_STREQ(u.popupMenu.getText(), "Select track type to search for");
  EXPECT_EQ(popupEntries(), (std::vector<std::string>{"Lite tracks (.LTE) 44", "Full custom tracks (.POD) 45",
                                                      "All tracks 46", "Cancel -2"}));
  u.closePopupMenu();

  struct Case {
    int command;
    int sort, type;
    const char* sortText;
    const char* typeText;
  };
  // A sort command is its order plus 38, so 40 gives 2 and 43 gives 5. The type commands follow no
  // such rule: 44 gives 1, 45 gives 2 and 46 gives 0. The rows run on one form without a reset, so
  // each also checks that the other choice is kept.
  const Case cases[] = {
      {40, 2, 0, "Increasing size", "All tracks"},
      {43, 5, 0, "Newest", "All tracks"},
      {44, 5, 1, "Newest", "Lite tracks (.LTE)"},
      {45, 5, 2, "Newest", "Full custom tracks (.POD)"},
      {38, 0, 2, "Alphabetical by filename", "Full custom tracks (.POD)"},
      {46, 0, 0, "Alphabetical by filename", "All tracks"},
      {-2, 0, 0, "Alphabetical by filename", "All tracks"},  // Cancel changes nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    u.actOnCommand(c.command);
    EXPECT_EQ(u.trackQuery.sortOrder, c.sort);
    EXPECT_EQ(u.trackQuery.trackType, c.type);
    EXPECT_STREQ(u.trackQuery.sortButton.getLabel(), c.sortText);
    EXPECT_STREQ(u.trackQuery.trackTypeButton.getLabel(), c.typeText);
  }
  // Sort orders end at 5. One beyond that shows question marks, while an unknown track type falls
  // back to the label for all tracks.
  u.trackQuery.setSortOrder(6);
  EXPECT_STREQ(u.trackQuery.sortButton.getLabel(), "???");
  u.trackQuery.setTrackType(7);
  EXPECT_STREQ(u.trackQuery.trackTypeButton.getLabel(), "All tracks");
}

TEST_F(TrackSearch, SubmitSendsOnlyTheFieldsThatHoldTextWithTheTypeAndTheSort) {
  // The tail is what must follow the request head. An empty field leaves no parameter at all, and
  // a space is sent as %20. Each of the six sort commands appears in one row, which fixes the word
  // sent for it.
  struct Case {
    const char* name;
    const char* author;
    int typeCommand, sortCommand;
    const char* tail;
  };
  // The page holds 15 matches: 360 pixels of screen, a header and two
  // detail lines leave 17 rows of 16, two of them for the paging rows.
  const Case cases[] = {
      {"", "", 46, 43, "&content=p&sort=newest"},
      {"", "", 45, 38, "&content=p&sort=filename"},
      {"", "", 44, 41, "&content=p&sort=largest"},
      {"Big Dune", "", 46, 39, "&name=Big%20Dune&content=p&sort=name"},
      {"", "ann", 45, 42, "&author=ann&content=p&sort=mostDownloads"},
      {"dune", "ann", 46, 40, "&name=dune&author=ann&content=p&sort=smallest"},
  };
  CMultiplayerUI& u = openForm();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tail);
    u.gotoScreen(25);
    // Both fields are set in every row, also to nothing, because the form would otherwise still
    // hold the text of the row before.
    u.trackQuery.nameField.setText(c.name);
    u.trackQuery.authorField.setText(c.author);
    u.actOnCommand(c.typeCommand);
    u.actOnCommand(c.sortCommand);
    press(u.trackQuery.submitButton);
    EXPECT_EQ(u.currentScreen, 26);
    EXPECT_EQ(results().pageSize, 15);
    waitForAnswer();
    // The page size of 15 is also the count that is asked for, and a new search starts from match
    // 0.
    EXPECT_EQ(nextRequest(), requestHead("three", 0, 15) + c.tail + " HTTP/1.0");
    EXPECT_EQ(results().resultCount, 3);
  }
}

TEST_F(TrackSearch, QuickSearchesForgetTheFormsFieldsButTheirSort) {
  CMultiplayerUI& u = openForm();
  // A first search with a name and a track type fills the query, so that there is something for
  // the quick searches to forget.
  u.trackQuery.nameField.setText("dune");
  u.actOnCommand(45);
  press(u.trackQuery.submitButton);
  waitForAnswer();
  // Moves past the form's own request, which is not what this test checks.
  nextRequest();
  u.gotoScreen(25);
  press(u.trackQuery.newestButton);
  EXPECT_EQ(u.currentScreen, 26);
  waitForAnswer();
  // Neither the name nor a content parameter may be left over from the search before.
  EXPECT_EQ(nextRequest(), requestHead("three", 0, 15) + "&sort=newest HTTP/1.0");
  u.gotoScreen(25);
  press(u.trackQuery.mostDownloadedButton);
  waitForAnswer();
  EXPECT_EQ(nextRequest(), requestHead("three", 0, 15) + "&sort=mostDownloads HTTP/1.0");
  EXPECT_STREQ(u.title, "Track search results");
}

TEST_F(TrackSearch, BackReturnsToTheScreenTheFormWasFirstOpenedFrom) {
  for (int from : {24, int(kScreenGameList)}) {
    SCOPED_TRACE(from);
    CMultiplayerUI& u = buildUI(from);
    ASSERT_EQ(u.currentScreen, from);
    u.gotoScreen(25);
    EXPECT_EQ(u.trackQuery.returnScreen, from);
    // Through the result list and back: the earlier screen stays the one to return to.
    press(u.trackQuery.newestButton);
    waitForAnswer();
    keyPress(kScanEsc);
    runFrame();
    ASSERT_EQ(u.currentScreen, 25);
    // This time the form is reached from the result list. Were the return screen taken on every
    // opening, it would now be 26 and Back would lead to the list.
    u.gotoScreen(26);
    u.gotoScreen(25);
    EXPECT_EQ(u.trackQuery.returnScreen, from);
    keyPress(kScanEsc);  // the Back button's hot key
    // Back works like a pressed button, with a flash before its message, so it needs several
    // frames. Esc in the result list above takes effect in one.
    for (int i = 0; i < 4; ++i) runFrame(0.04);
    EXPECT_EQ(u.currentScreen, from);
    // The next pass builds a new UI, so this one must go first. After the last pass TearDown finds
    // nothing left to destroy.
    destroyUI();
  }
}

// ---------------------------------------------------------------- the result list

TEST_F(TrackSearch, PagingRowsNameTheNeighbouringPagesAndLeadThere) {
  struct Case {
    const char* file;
    int first, count;
    const char* previous;  // "" none
    const char* next;
    int rows;
  };
  // A page of 10 out of 25.
  const Case cases[] = {
      {"first-page", 0, 10, "", "Tracks 11...20", 11},
      {"middle-page", 10, 10, "Tracks 1...10", "Tracks 21...25", 12},
      {"last-page", 20, 5, "Tracks 11...20", "", 6},
  };
  CMultiplayerUI& u = openForm();
  u.gotoScreen(26);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    serve(c.file);
    // Replaces the 15 that fit this screen, so that the pages asked for have the size of the
    // prepared files.
    results().pageSize = 10;
    // Asks for the page directly, without the form, so the request carries no search fields and no
    // sort.
    results().startQuery(c.first);
    waitForAnswer();
    EXPECT_EQ(nextRequest(), requestHead(c.file, c.first, 10) + " HTTP/1.0");
    EXPECT_EQ(results().firstResult, c.first);
    EXPECT_EQ(results().totalMatches, 25);
    EXPECT_EQ(results().resultCount, c.count);
    drawFrame();
    // The rows are the matches and the paging rows together: 10 + 1, 10 + 2 and 5 + 1.
    EXPECT_EQ(results().rowCount, c.rows);
    // Matches are numbered through the whole search and not by page, so the page that starts at
    // index 10 begins with 11.
    const RecordingQueue::Drawn* firstRow = drawnStartingWith(std::to_string(c.first + 1) + ". Track ");
    ASSERT_NE(firstRow, nullptr);
    // On the first page this finds the row for the next page instead, so it is used only where a
    // previous page is expected.
    const RecordingQueue::Drawn* previous = drawnStartingWith("Tracks ");
    if (c.previous[0]) {
      ASSERT_NE(previous, nullptr);
      EXPECT_EQ(previous->text, c.previous);
      EXPECT_LT(previous->y, firstRow->y) << "the previous-page row comes first";
    }
    if (c.next[0]) {
      const RecordingQueue::Drawn* next = drawnText(c.next);
      ASSERT_NE(next, nullptr);
      EXPECT_GT(next->y, firstRow->y);
    }
    int pagingRows = 0;
    // Entries in black are left out, so a text that is also drawn in black is counted once.
    for (const RecordingQueue::Drawn& d : queue->drawn)
      pagingRows += d.text.rfind("Tracks ", 0) == 0 && (d.colour & 0xFFFFFF) != 0 ? 1 : 0;
    EXPECT_EQ(pagingRows, (c.previous[0] ? 1 : 0) + (c.next[0] ? 1 : 0));
  }
  // The paging rows of the middle page show no details and ask for the page
  // before and after.
  serve("middle-page");
  results().startQuery(10);
  waitForAnswer();
  nextRequest();
  // With 10 matches between two paging rows, row 0 leads to the previous page, row 11 to the next
  // one, and row 1 is the first match, the only one of the three with details.
  for (int row : {0, 11, 1}) {
    results().selection = row;
    drawFrame();
    EXPECT_EQ(drawnStartingWith("Created on ") != nullptr, row == 1) << row;
  }
  // End selects the last row, which leads to the next page: 10 + 10 = 20.
  keyPress(kScanEnd | kExtendedKey);
  keyPress(kScanEnter);
  runFrame();
  EXPECT_EQ(results().busy, 1);
  waitForAnswer();
  EXPECT_EQ(nextRequest(), requestHead("middle-page", 20, 10) + " HTTP/1.0");
  drawFrame();
  // The server sent the middle page again although 20 was asked for, so the list still starts at
  // 10. Home and Enter therefore ask for 10 - 10 = 0.
  keyPress(kScanHome | kExtendedKey);
  keyPress(kScanEnter);
  runFrame();
  waitForAnswer();
  EXPECT_EQ(nextRequest(), requestHead("middle-page", 0, 10) + " HTTP/1.0");
}

TEST_F(TrackSearch, ColumnsShowSizesAndDownloadCountsAsTheirNumbers) {
  CMultiplayerUI& u = openForm();
  serve("numbers");
  press(u.trackQuery.newestButton);
  waitForAnswer();
  drawFrame();
  // The size column ends 3 left of the scroll bar (screen x 8 + 614); the
  // download counts end "XXXX.XM" further left, the file names begin
  // "XXXXXXXX.XXX  XXX,XXX.X" left of that.
  EXPECT_EQ(results().nameX, 8);
  // At 10 pixels a character the 7 characters of the size sample take 70, and 619 - 70 is 549. The
  // 23 characters of the other sample take 230, and 549 - 230 is 319.
  EXPECT_EQ(results().sizeRight, 619);
  EXPECT_EQ(results().downloadsRight, 549);
  EXPECT_EQ(results().filenameX, 319);
  struct Column {
    const char* text;
    int x;
  };
  // Right-aligned texts end on the pixel at their edge (10 pixels a character).
  auto rightOf = [](int edge, const char* text) { return edge - 10 * int(std::strlen(text)) + 1; };
  // For example, "Size" is 40 pixels wide and ends on pixel 619, so it starts at 619 - 40 + 1 =
  // 580. The titles of the two number columns are right-aligned like the numbers below them.
  const Column columns[] = {
      {"Track name", 8},
      {"Filename", 319},
      {"Size", rightOf(619, "Size")},
      {"Downloads", rightOf(549, "Downloads")},
      {"1. Track 1", 8},
      {"t1.lte", 319},
      {"1023", rightOf(619, "1023")},
      {"1,200,000", rightOf(549, "1,200,000")},
      {"2. Track 2", 8},
      {"1.0K", rightOf(619, "1.0K")},
      {"999", rightOf(549, "999")},
      {"3. Track 3", 8},
      {"1.0M", rightOf(619, "1.0M")},
      {"1,000", rightOf(549, "1,000")},
  };
  for (const Column& c : columns) {
    SCOPED_TRACE(c.text);
    const RecordingQueue::Drawn* d = drawnText(c.text);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->x, c.x);
  }
}

TEST_F(TrackSearch, TheRowNumberingIsATranslatedFormat) {
  // The table is in force while this object lives, so it is made before anything is drawn. The
  // English format itself is the key.
  const ScopedMessageTable table(std::vector<SMessagePair>{{"%d. %s", "%d) %s"}});
  CMultiplayerUI& u = openForm();
  serve("numbers");
  press(u.trackQuery.newestButton);
  waitForAnswer();
  drawFrame();
  EXPECT_NE(drawnText("1) Track 1"), nullptr);
  EXPECT_EQ(drawnText("1. Track 1"), nullptr);
}

// A match row is cut only by its column: where the column holds it (a wide
// screen's), a long translation of the numbering is drawn whole.
TEST_F(TrackSearch, AMatchRowKeepsALongTranslationWholeWhereItsColumnHoldsIt) {
  // With the number and the name the row comes to 130 characters, or 1300 pixels, more than twice
  // the width of the display.
  const std::string words(120, 'r');
  const ScopedMessageTable table(std::vector<SMessagePair>{{"%d. %s", words + " %d %s"}});
  CMultiplayerUI& u = openForm();
  serve("numbers");
  press(u.trackQuery.newestButton);
  waitForAnswer();
  // Moves the edge of the name column after the answer is in and before the frame is drawn, which
  // leaves 4000 pixels for the 1300 of the row.
  results().filenameX = results().nameX + 4000;
  drawFrame();
  EXPECT_NE(drawnText(words + " 1 Track 1"), nullptr);
}

TEST_F(TrackSearch, AFileNameLongerThanItsColumnIsShownWhole) {
  CMultiplayerUI& u = openForm();
  serve("long-name");
  press(u.trackQuery.newestButton);
  waitForAnswer();
  drawFrame();
  // Its 27 characters take 270 pixels, while only 230 lie between the start of the file names and
  // the right edge of the download counts.
  const RecordingQueue::Drawn* d = drawnText("desert_canyon_run_final.lte");
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->x, results().filenameX);
}

TEST_F(TrackSearch, CountsGetAThousandsSeparatorAndSizesTheirUnit) {
  struct Case {
    int32_t value;
    const char* count;
    const char* size;
  };
  // 1200000 bytes are 1.14M and show as 1.1M, and the largest value rounds up to 2048.0M. Negative
  // sizes lie below 1024 and so get no unit. The lowest value has no positive counterpart in 32
  // bits, so it fails in a formatter that simply flips the sign. It is written as a difference
  // because 2147483648 is too large for an int.
  const Case cases[] = {
      {0, "0", "0"},
      {999, "999", "999"},
      {1000, "1,000", "1000"},
      {1023, "1,023", "1023"},
      {1024, "1,024", "1.0K"},
      {1048575, "1,048,575", "1024.0K"},
      {1048576, "1,048,576", "1.0M"},
      {1200000, "1,200,000", "1.1M"},
      {2147483647, "2,147,483,647", "2048.0M"},
      {-1234567, "-1,234,567", "-1234567"},
      {-2147483647 - 1, "-2,147,483,648", "-2147483648"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    char text[32];
    formatThousands(c.value, text, sizeof text);
    EXPECT_STREQ(text, c.count);
    formatTrackSize(c.value, text, sizeof text);
    EXPECT_STREQ(text, c.size);
  }
}

TEST_F(TrackSearch, TheSizeFormatsAreTranslated) {
  // The plain number is a format in the table too, so sizes below 1024 can also gain a unit.
  const ScopedMessageTable table(std::vector<SMessagePair>{{"%d", "%d o"}, {"%.1fK", "%.1f Ko"}, {"%.1fM", "%.1f Mo"}});
  const struct {
    int32_t value;
    const char* size;
  } cases[] = {{1023, "1023 o"}, {1024, "1.0 Ko"}, {1048576, "1.0 Mo"}};
  for (const auto& c : cases) {
    char text[32];
    formatTrackSize(c.value, text, sizeof text);
    EXPECT_STREQ(text, c.size);
  }
}

TEST_F(TrackSearch, DetailsShowForTheFirstTenMatchesOfAPageOnly) {
  CMultiplayerUI& u = openForm();
  serve("twelve");
  press(u.trackQuery.newestButton);
  waitForAnswer();
  drawFrame();
  // All 12 matches fit on the page of 15, so there are no paging rows and a row's index is its
  // match's index.
  ASSERT_EQ(results().rowCount, 12);
  struct Case {
    int row;
    const char* created;  // "" none
    const char* description;
  };
  // Row 9 is the tenth match and the last with details; rows 10 and 11 are real matches but show
  // none. The date arrives as 2003-07-15 and is shown without its leading zero.
  const Case cases[] = {
      {0, "Created on 2003/7/15 by Ann", "Sand and lake 1"},
      {9, "Created on 2003/7/15 by Ann", "Sand and lake 10"},
      {10, "", ""},
      {11, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    results().selection = c.row;
    drawFrame();
    const RecordingQueue::Drawn* created = drawnStartingWith("Created on ");
    if (!c.created[0]) {
      EXPECT_EQ(created, nullptr);
      EXPECT_EQ(drawnStartingWith("Sand and lake"), nullptr);
      continue;
    }
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->text, c.created);
    const RecordingQueue::Drawn* description = drawnText(c.description);
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(description->y, created->y + 16);
  }
}

TEST_F(TrackSearch, AChosenMatchIsDownloadedAndARefusalIsShown) {
  // Static, so that the lambda can use them without captures. They outlive the test, which is why
  // asked is cleared before use.
  static std::string asked;
  static bool refuse = false;
  asked.clear();
  // Starts from the services in force and replaces only the download.
  SMultiplayerNetServices s = multiplayerNet();
  s.downloadTrackFromUrl = [](const char* address, char* message, size_t size) {
    asked = address;
    if (refuse) copyText(message, size, "You are already transfering t2.lte with 127.0.0.1.");
    return !refuse;
  };
  setMultiplayerNetServices(s);
  CMultiplayerUI& u = openForm();
  press(u.trackQuery.newestButton);
  waitForAnswer();
  drawFrame();
  refuse = true;
  // The selection starts on the first row, so one step down reaches the second match, t2.lte.
  keyPress(kScanDown | kExtendedKey);
  keyPress(kScanEnter);
  runFrame();
  EXPECT_EQ(asked, "http://127.0.0.1:1/tracks/t2.lte");
  // A refusal leaves the list open under the popup, so the player can choose another track.
  EXPECT_EQ(u.currentScreen, 26);
  ASSERT_TRUE(u.popupMenu.visible);
  EXPECT_STREQ(u.popupMenu.getText(), "You are already transfering t2.lte with 127.0.0.1.");
  u.closePopupMenu();
  refuse = false;
  asked.clear();
  // The selection has not moved, so the same match is asked for again. This time it is accepted,
  // and the list gives way to screen 24.
  results().activateItem();
  EXPECT_EQ(asked, "http://127.0.0.1:1/tracks/t2.lte");
  EXPECT_EQ(u.currentScreen, 24);
}

TEST_F(TrackSearch, NoMatchesSayItAndEscReturnsToTheForm) {
  CMultiplayerUI& u = openForm();
  serve("none");
  press(u.trackQuery.newestButton);
  waitForAnswer();
  drawFrame();
  EXPECT_EQ(results().rowCount, 0);
  EXPECT_NE(drawnText("No tracks matched your search criteria."), nullptr);
  EXPECT_NE(drawnText("Press ESC to go back."), nullptr);
  keyPress(kScanEsc);
  runFrame();
  EXPECT_EQ(u.currentScreen, 25);
}

TEST_F(TrackSearch, AnErrorAnswerReturnsToTheFormWithThePopupAndTheServicesLine) {
  CMultiplayerUI& u = openForm();
  // A page received earlier is dropped.
  press(u.trackQuery.newestButton);
  waitForAnswer();
  // Makes sure that there is a page to drop; otherwise the zero counts further down would prove
  // nothing.
  ASSERT_EQ(results().resultCount, 3);
  u.gotoScreen(25);
  serve("error");
  press(u.trackQuery.newestButton);
  waitForAnswer();
  EXPECT_EQ(u.currentScreen, 25);
  ASSERT_TRUE(u.popupMenu.visible);
  EXPECT_STREQ(u.popupMenu.getText(), "Error receiving track list.");
  EXPECT_EQ(results().resultCount, 0);
  EXPECT_EQ(results().totalMatches, 0);
  // Fatal, because the next line reads the message at the count less one.
  ASSERT_GT(gGameMessages.getCount(), 0);
  const SGameMessage* last = gGameMessages.getMessage(gGameMessages.getCount() - 1);
  // The popup has a general text, and the service's own line goes unchanged into the message list,
  // as a net state message.
  EXPECT_STREQ(last->text, "error: the catalogue is closed");
  EXPECT_EQ(last->type, uint32_t(kMessageNetState));
}

// A catalogue that takes the connection and never answers.
class SilentServer {
 public:
  // The port is left at zero, so the system picks a free one, and getsockname reads back which. If
  // a step fails, port_ stays 0, which the test checks before it goes on. The system completes
  // connections to a listening socket by itself, so the client connects before accept is called.
  SilentServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(listener_, 4) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0)
      return;
    port_ = ntohs(address.sin_port);
  }
  ~SilentServer() {
    if (client_ >= 0) ::close(client_);
    if (listener_ >= 0) ::close(listener_);
  }
  int port() const { return port_; }
  // Takes the waiting connection (within the time).
  bool accept(int milliseconds) {
    pollfd p{listener_, POLLIN, 0};
    // Zero means that the time ran out and a negative value an error. Either way there is no
    // connection to take.
    if (::poll(&p, 1, milliseconds) <= 0) return false;
    client_ = ::accept(listener_, nullptr, nullptr);
    return client_ >= 0;
  }
  // Reads what the client sends until it closes its end (within the time).
  bool closedByClient(int milliseconds) {
    const auto start = std::chrono::steady_clock::now();
    char buffer[1024];
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(milliseconds)) {
      pollfd p{client_, POLLIN, 0};
      // Short waits of 20 ms let the loop check its own time limit while nothing arrives.
      if (::poll(&p, 1, 20) <= 0) continue;
      const ssize_t n = ::recv(client_, buffer, sizeof buffer, 0);
      // Zero means that the client closed its end and a negative value that the connection broke;
      // both count as closed. The bytes of the request come first and are thrown away.
      if (n <= 0) return true;
    }
    return false;
  }

 private:
  int listener_ = -1;
  int client_ = -1;
  int port_ = 0;
};

TEST_F(TrackSearch, EscWhileTheRequestRunsClosesItAndReturnsToTheForm) {
  SilentServer silent;
  ASSERT_NE(silent.port(), 0);
  formatText(gTrackQueryUrl, sizeof gTrackQueryUrl, "http://127.0.0.1:%d/find", silent.port());
  CMultiplayerUI& u = openForm();
  press(u.trackQuery.newestButton);
  ASSERT_EQ(u.currentScreen, 26);
  bool taken = false;
  // The game's request and this server share one thread, so frames and short waits must take
  // turns. 500 turns of up to 10 ms give about five seconds.
  for (int i = 0; i < 500 && !taken; ++i) {
    runFrame();
    taken = silent.accept(10);
  }
  ASSERT_TRUE(taken) << "the request never came";
  // A few more frames let the request go out and the screen settle into waiting for the answer.
  for (int i = 0; i < 5; ++i) runFrame();
  drawFrame();
  EXPECT_EQ(results().busy, 1);
  EXPECT_EQ(results().rowCount, 0);
  EXPECT_NE(drawnText("Please wait.  Processing track search..."), nullptr);
  EXPECT_NE(drawnText("Press ESC to cancel."), nullptr);
  keyPress(kScanEsc);
  runFrame();
  EXPECT_EQ(results().busy, 0);
  EXPECT_EQ(u.currentScreen, 25);
  // The list could stop being busy and still leave the connection open, so the closing is checked
  // from the server's side.
  EXPECT_TRUE(silent.closedByClient(5000)) << "the request is still open";
  // A cancelled search is not an error, so no popup may appear.
  EXPECT_FALSE(u.popupMenu.visible);
}

// The wait screen's progress line is translated when drawn, also when it is
// the download's own line.
TEST_F(TrackSearch, TheDownloadsProgressLineIsDrawnTranslated) {
  const ScopedMessageTable table(
      std::vector<SMessagePair>{{"Contacting 127.0.0.1:80...", "Verbinde mit 127.0.0.1:80..."}});
  CMultiplayerUI& u = openForm();
  u.gotoScreen(26);
  ASSERT_EQ(u.currentScreen, 26);
  CTrackQueryResultsScreen& r = results();
  // The waiting state is set by hand and drawn directly. A whole frame could let the game's own
  // progress replace the text.
  r.busy = 1;
  copyText(r.statusText, sizeof r.statusText, "Contacting 127.0.0.1:80...");
  queue->drawn.clear();
  r.draw();
  const RecordingQueue::Drawn* shown = drawnText("Verbinde mit 127.0.0.1:80...");
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(drawnText("Contacting 127.0.0.1:80..."), nullptr);
  // Centred on cx, at y0 + 3 fh / 2 (fh 16, characters 10 pixels wide).
  int sx = 0, sy = 0;
  r.localToScreen(sx, sy);
  // y0 is the top of the screen plus a third of its height. The translated line has 28 characters,
  // so it starts 140 pixels left of the centre.
  const int cx = (2 * sx + r.width) / 2, y0 = (3 * sy + r.height) / 3;
  EXPECT_EQ(shown->y, y0 + 24);
  EXPECT_EQ(shown->x, cx - int(std::strlen("Verbinde mit 127.0.0.1:80...")) * 10 / 2);
  // No request stands behind this state, so it is taken back before the UI is torn down.
  r.busy = 0;
}

// A catalogue host whose name is still being looked up: the lookup's line.
std::atomic<bool> gLookupGateOpen{true};
// Set by the lookup and read by the test. Both flags are atomic because the lookup runs on a
// thread of its own.
std::atomic<bool> gLookupAsked{false};
// Holds the lookup until the test opens the gate, for about ten seconds at most, so that a failed
// test cannot hang. Returning false means that no address was found, so no connection is ever
// made.
bool gatedByName(const char*, plat::HostAnswer&) {
  gLookupAsked = true;
  for (int i = 0; i < 10000 && !gLookupGateOpen; ++i) usleep(1000);
  return false;
}

TEST_F(TrackSearch, TheLookupLineOfASlowCatalogueHostIsDrawnTranslated) {
  const ScopedMessageTable table(
      std::vector<SMessagePair>{{"Looking up catalogue.test...", "Recherche de catalogue.test..."}});
  gLookupGateOpen = false;
  gLookupAsked = false;
  SHostResolver resolver;
  resolver.byName = gatedByName;
  // The resolver is a local object handed over by its address, so it must be taken out again
  // before the test returns.
  setHostResolver(&resolver);
  copyText(gTrackQueryUrl, sizeof gTrackQueryUrl, "http://catalogue.test/find");
  CMultiplayerUI& u = openForm();
  press(u.trackQuery.newestButton);
  // Waits up to about five seconds for the lookup to begin, so that the frames after it are drawn
  // while the name is still being looked up.
  for (int i = 0; i < 5000 && !gLookupAsked; ++i) usleep(1000);
  // What was seen is stored here and judged only at the end. A fatal check at this point would
  // leave the test with the gate closed and the resolver still installed.
  const bool asked = gLookupAsked;
  runFrame();
  drawFrame();
  const bool translated = drawnText("Recherche de catalogue.test...") != nullptr;
  const bool english = drawnText("Looking up catalogue.test...") != nullptr;
  const std::string status = results().statusText;
  // The gate must open before the wait for the thread below, or that wait would run to its limit.
  gLookupGateOpen = true;
  keyPress(kScanEsc);
  runFrame();
  // The thread may still be inside the resolver's function, so the resolver is removed only when
  // the thread has finished.
  for (int i = 0; i < 5000 && dnsThreadState() != 0; ++i) usleep(1000);
  setHostResolver(nullptr);
  ASSERT_TRUE(asked) << "the host was never looked up";
  // The stored line stays in English and only the drawn text is translated, so both are checked.
  ASSERT_EQ(status, "Looking up catalogue.test...");
  EXPECT_TRUE(translated);
  EXPECT_FALSE(english);
}

}  // namespace searchtests
