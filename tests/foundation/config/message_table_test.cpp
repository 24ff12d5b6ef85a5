/*
 * Exercises the message table from file to translated text: loading msglist.txt, looking texts up,
 * vetting translated formats, writing a table and unscrambling stored texts. A test writes the
 * file into a temporary current folder, loads it into one process-wide table and asks
 * translateMessage or translateFormat for the result. The table and the font name outlive a test,
 * so the fixture frees the one and restores the other. loadMessageFile ends the process on a
 * malformed file, which is why those cases run as death tests, while readMessageFile hands back
 * the error text.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/files/file_layer.h"
#include "foundation/config/message_table.h"
#include "platform/platform.h"
#include "support/temp_dir.h"

namespace {

// The six header lines of a message file.
std::string header(const std::string& version = "0", int doubleByte = 0,
                   const std::string& font = "Arial Unicode") {
  return "Dunecrest message file\n" + version + "\nDouble-byte characters\n" +
         std::to_string(doubleByte) + "\nFont for double-byte text\n\"" + font + "\"\n";
}

// Escapes nothing: a backslash or quote inside the key or translation has to arrive already
// escaped as the file needs it.
std::string entry(const std::string& key, const std::string& translation) {
  return "\"" + key + "\", \"" + translation + "\"\n";
}

class MessageTable : public ::testing::Test {
 protected:
  MessageTable() : mFolder(mTemp.path()) {
    std::memcpy(mSavedFont, gMessageFontName, sizeof mSavedFont);
  }
  ~MessageTable() override {
    freeMessageFile();
    std::memcpy(gMessageFontName, mSavedFont, sizeof mSavedFont);
  }

  void load(const std::string& content) {
    mTemp.write("msglist.txt", content);
    loadMessageFile(".\\msglist.txt");
  }

  // Members are built in this order and destroyed in reverse. mFolder takes its path from mTemp,
  // so mTemp has to be declared first.
  TempDir mTemp;
  ScopedCurrentFolder mFolder;
  char mSavedFont[sizeof gMessageFontName];
};

TEST_F(MessageTable, WithoutAFileEveryTextStaysEnglish) {
  const char* text = "File not found";
  loadMessageFile(".\\msglist.txt");
  // EXPECT_EQ on two char pointers compares addresses: the caller's own text comes back, not a
  // copy.
  EXPECT_EQ(translateMessage(text), text);
  EXPECT_EQ(messageCount(), 0);

  load("");  // an empty file is no error either
  EXPECT_EQ(translateMessage(text), text);
  EXPECT_STREQ(translateMessage(nullptr), "");
}

TEST_F(MessageTable, TranslatesKnownTextsAndFallsBackToEnglish) {
  load(header() + entry("File not found", "Datei nicht gefunden") + entry("Help", "Hilfe") +
       entry("help", "kleine Hilfe") + entry("Options", "Optionen"));
  EXPECT_EQ(messageCount(), 4);
  EXPECT_STREQ(translateMessage("File not found"), "Datei nicht gefunden");
  EXPECT_STREQ(translateMessage("Help"), "Hilfe");
  EXPECT_STREQ(translateMessage("help"), "kleine Hilfe") << "letter case makes a different key";
  EXPECT_STREQ(translateMessage("Options"), "Optionen");
  const char* unknown = "HELP";
  EXPECT_EQ(translateMessage(unknown), unknown);
  EXPECT_EQ(translateMessage("Help"), translateMessage("Help")) << "stable pointers";
  EXPECT_STREQ(gMessageFontName, "Arial Unicode");
  EXPECT_EQ(gMessageFileDoubleByte, 0);

  freeMessageFile();
  EXPECT_EQ(messageCount(), 0);
  EXPECT_STREQ(translateMessage("Help"), "Help");
}

// Between the key and its translation: an optional comma right after the
// key, then any white space.
TEST_F(MessageTable, TheCommaFollowsTheKeyAndBlanksMayFollowIt) {
  const char* const separators[] = {", ", ",", ",   ", ",\t", ",\n  ", " ", "  ", "\t", "\n"};
  for (const char* separator : separators) {
    SCOPED_TRACE(testing::PrintToString(std::string(separator)));
    load(header() + "\"Help\"" + separator + "\"Hilfe\"\n" + entry("Options", "Optionen"));
    EXPECT_EQ(messageCount(), 2);
    EXPECT_STREQ(translateMessage("Help"), "Hilfe");
    EXPECT_STREQ(translateMessage("Options"), "Optionen");
  }
}

// A translated format is used only when it takes the same arguments in the
// same order; one that asks for others (or writes through %n, or reads a
// width argument) gives the English format instead.
TEST_F(MessageTable, TranslatedFormatsMustTakeTheSameArguments) {
  // Width and precision may differ between the two formats, as in "%.2f" against "%5.1f"; the
  // number, types and order of the arguments may not. "%ld" is refused for "%d" because it would
  // fetch a long where the caller passes an int.
  const struct {
    const char* english;
    const char* translation;
    bool used;
  } kCases[] = {
      {"Select %s Part", "Teil %s waehlen", true},
      {"%s $%d left", "Noch %2$d", false},
      {"You have $%d.", "Du hast %d $ (100%%).", true},
      {"%s at %.2f mph", "%s mit %5.1f mph", true},
      {"%s at %.2f mph", "%.2f mph: %s", false},
      {"Lap %d", "Runde %s", false},
      {"Lap %d", "Runde %ld", false},
      {"Lap %d", "Runde %d%n", false},
      {"Lap %d", "Runde %*d", false},
      {"Lap %d of %d", "Runde %d", false},
  };
  // Keys must be unique: the cases that share an English text are loaded alone below.
  load(header() + entry("Select %s Part", "Teil %s waehlen") + entry("%s $%d left", "Noch %2$d") +
       entry("You have $%d.", "Du hast %d $ (100%%).") + entry("%s at %.2f mph", "%s mit %5.1f mph") +
       entry("Lap %d", "Runde %s") + entry("Lap %d of %d", "Runde %d"));
  // Picks cases by their place in kCases, so a case added in the middle shifts these numbers and
  // those in the loop below.
  for (const auto& c : {kCases[0], kCases[1], kCases[2], kCases[3], kCases[5], kCases[9]}) {
    SCOPED_TRACE(c.english);
    EXPECT_STREQ(translateFormat(c.english), c.used ? c.translation : c.english);
  }
  EXPECT_STREQ(translateFormat("Unknown %d"), "Unknown %d");
  // The other refusals, each alone in the table.
  for (const auto& c : {kCases[4], kCases[6], kCases[7], kCases[8]}) {
    SCOPED_TRACE(c.translation);
    load(header() + entry(c.english, c.translation));
    EXPECT_STREQ(translateFormat(c.english), c.english);
  }
}

// A translated format may not make a field that leaves the text it is made
// into: a width or a number's precision that would end the field past the
// text's room, or literal text that would start a field past it. Widths and
// precisions that keep inside, and a text's precision (which only cuts), are
// taken.
TEST_F(MessageTable, TranslatedFormatsMustKeepTheirFieldsInsideTheText) {
  // The check adds up literal text and field widths to the end of the last field. In room 19,
  // "Joueur " is 7 characters, so width 12 ends at 19 and is taken, while 13 ends at 20. A plain
  // "%s" adds nothing: " mit " and "%5.1f" end at 10 and fit 12, although " mph" would run on to
  // 14. With "%6.1f" the end is 11, past a room of 10. The 22 characters of "Un joueur sans numero
  // " pass 19 before the field even starts.
  const struct {
    const char* english;
    const char* translation;
    int room;  // 0: the default room
    bool used;
  } kCases[] = {
      {"Player %d", "Joueur %999999d", 0, false},
      {"Player %d", "Joueur %99999999999999999999d", 0, false},  // never wraps round to a small width
      {"Player %d", "Joueur %1018d", 0, false},                   // 7 + 1018 > 1024
      {"Player %d", "Joueur %1017d", 0, true},
      {"Player %d", "Joueur %.999999d", 0, false},
      {"Player %d", "Joueur %-2000d", 0, false},
      {"Player %d", "Joueur %d", 19, true},
      {"Player %d", "Joueur %12d", 19, true},
      {"Player %d", "Joueur %13d", 19, false},
      {"Player %d", "Joueur %.13d", 19, false},
      {"Player %d", "Un joueur sans numero %d", 19, false},
      {"Player %d", "J %%%16d", 19, true},   // a "%%" makes one character: 2 + 1 + 16
      {"Player %d", "J %%%17d", 19, false},  // 2 + 1 + 17 > 19
      {"Name %s", "Nom %.999999s", 19, true},
      {"Name %s", "Nom %20s", 19, false},
      {"%s at %.2f mph", "%s mit %5.1f mph", 12, true},
      {"%s at %.2f mph", "%s mit %6.1f mph", 10, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.translation) + " in " + std::to_string(c.room));
    load(header() + entry(c.english, c.translation));
    const char* used = c.room ? translateFormat(c.english, c.room) : translateFormat(c.english);
    EXPECT_STREQ(used, c.used ? c.translation : c.english);
  }
}

TEST_F(MessageTable, EscapesBecomeTheirCharacters) {
  // The doubled backslashes put two-character escapes into the file. They are decoded in the key
  // as well, so the look-up uses a real line break.
  load(header() + entry("Line one\\nline two", "Zeile\\teins\\r\\nZeile \\\"zwei\\\" \\\\ \\'"));
  EXPECT_STREQ(translateMessage("Line one\nline two"), "Zeile\teins\r\nZeile \"zwei\" \\ '");
}

TEST_F(MessageTable, WindowsLineEndsReadLikeUnixOnes) {
  std::string text = header() + entry("Yes", "Ja") + "\n" + entry("No", "Nein");
  std::string crlf;
  // Gives each LF a CR before it, in the header too; the font name checked below must come out
  // without a stray CR.
  for (char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  load(crlf);
  EXPECT_EQ(messageCount(), 2);
  EXPECT_STREQ(translateMessage("Yes"), "Ja");
  EXPECT_STREQ(translateMessage("No"), "Nein");
  EXPECT_STREQ(gMessageFontName, "Arial Unicode");
}

TEST_F(MessageTable, DoubleByteCharactersAreTakenWhole) {
  // In Shift-JIS the second byte of a character may be a backslash or a quote.
  const std::string so = "\x83\x5c";     // a character whose trail byte is "\"
  const std::string quote = "\x81\x22";  // a pair whose trail byte is a double quote
  const std::string font = "\x82\x6c\x82\x72 Mincho";
  // The translation's bytes are 83 5C 81 22 21. Read one at a time, 5C would start an escape and
  // 22 would end the string early; with the flag set to 1 each pair is taken together.
  load(header("0", 1, font) + entry("Start", so + quote + "!"));
  EXPECT_EQ(gMessageFileDoubleByte, 1);
  EXPECT_EQ(std::string(gMessageFontName), font);
  EXPECT_EQ(std::string(translateMessage("Start")), so + quote + "!");
  EXPECT_TRUE(isDoubleByteLead(0x83));
  EXPECT_TRUE(isDoubleByteLead(0xE0));
  EXPECT_FALSE(isDoubleByteLead(0xA5)) << "half-width katakana stand alone";
  EXPECT_FALSE(isDoubleByteLead('A'));
  freeMessageFile();
  EXPECT_FALSE(isDoubleByteLead(0x83)) << "only while a double-byte table is loaded";
}

// Uses no fixture and reads the global name directly, so it relies on the other tests putting the
// name back.
TEST(MessageFont, TheDefaultIsTheJapaneseGothicFace) {
  EXPECT_STREQ(gMessageFontName, "\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e");
}

TEST_F(MessageTable, AnEmptyFontNameKeepsTheFaceAlreadyChosen) {
  const std::string before = gMessageFontName;
  load(header("0", 1, "") + entry("Yes", "Hai"));
  EXPECT_EQ(std::string(gMessageFontName), before);
  EXPECT_EQ(messageCount(), 1) << "the messages after it load";
  EXPECT_STREQ(translateMessage("Yes"), "Hai");

  load(header("0", 1, "M") + entry("Yes", "Hai"));
  EXPECT_STREQ(gMessageFontName, "M") << "a one-letter name is a name";
}

TEST_F(MessageTable, LimitsAreReachedExactly) {
  std::string longest(1024, 'k');
  std::string text = header() + entry(longest, "1024");
  // Keys 1 to 1999 and the 1024-character key make exactly 2000 messages; one message more, or one
  // character more, is fatal in the malformed cases further down.
  for (int i = 1; i < 2000; ++i) text += entry("key " + std::to_string(i), std::to_string(i));
  load(text);
  EXPECT_EQ(messageCount(), 2000);
  EXPECT_STREQ(translateMessage(longest.c_str()), "1024");
  EXPECT_STREQ(translateMessage("key 1999"), "1999");
  EXPECT_STREQ(translateMessage("key 1"), "1");
}

// An archive entry: the table is read up to the entry's end, whatever follows.
int gArchiveOffset = 0;
// The hook is a plain function without a context argument, so the test hands it the entry's place
// through these globals.
int gArchiveSize = 0;
std::string gArchivePath;
int archiveHook(SFileInfo* info) {
  if (std::strcmp(info->name, ".\\msglist.txt") != 0) return 0;
  std::snprintf(info->physicalPath, sizeof info->physicalPath, "%s", gArchivePath.c_str());
  info->offset = gArchiveOffset;
  info->size = gArchiveSize;
  info->inArchive = 1;
  return 1;
}

TEST_F(MessageTable, AnArchivedTableIsReadToTheEndOfItsEntry) {
  std::string table = header() + entry("Quit", "Beenden");
  // The 333 filler bytes give the entry an offset other than zero, and the unquoted text after it
  // would be a read error if loading went past the entry's size.
  std::string archive = std::string(333, 'P') + table + "garbage \x01 that is not a message";
  mTemp.write("lang.pod", archive);
  gArchivePath = mTemp.file("lang.pod");
  gArchiveOffset = 333;
  gArchiveSize = static_cast<int>(table.size());
  addGetFileInfoHook(archiveHook);
  loadMessageFile(".\\msglist.txt");
  removeGetFileInfoHook(archiveHook);
  EXPECT_EQ(messageCount(), 1);
  EXPECT_STREQ(translateMessage("Quit"), "Beenden");
}

TEST_F(MessageTable, TheReadingEntryReportsWhatLoadingStopsWith) {
  // Loads a table first, so that the count of 0 after the failure shows the old messages are gone
  // too.
  load(header() + entry("A", "1"));
  mTemp.write("msglist.txt", header() + entry("B", "2") + "\n" + "\"C\", \"3");
  std::string error;
  EXPECT_FALSE(readMessageFile(".\\msglist.txt", error));
  EXPECT_EQ(error, "Error reading message file on line 8");
  EXPECT_EQ(messageCount(), 0) << "nothing of a malformed table stays";
  EXPECT_STREQ(translateMessage("B"), "B");

  mTemp.write("msglist.txt", header() + entry("B", "2"));
  EXPECT_TRUE(readMessageFile(".\\msglist.txt", error));
  EXPECT_EQ(error, "");
  EXPECT_STREQ(translateMessage("B"), "2");
}

TEST_F(MessageTable, LoadingAgainReplacesTheTable) {
  load(header() + entry("A", "1"));
  load(header() + entry("B", "2"));
  EXPECT_EQ(messageCount(), 1);
  EXPECT_STREQ(translateMessage("A"), "A");
  EXPECT_STREQ(translateMessage("B"), "2");
}

// The header's version, double-byte flag and font name are read as their
// scans read them: text after a value is ignored, and a line that does not
// give its value (or a file that ends before it) leaves the value as it was.
TEST_F(MessageTable, HeaderLinesReadAsTheirScansRead) {
  struct Case {
    const char* what;
    std::string header;
    int doubleByte;
    const char* font;
    bool message;  // a message follows the header
  };
  const Case cases[] = {
      {"text after each value", "t\n0 (version)\nf\n1 double-byte\nfont\n\"Tahoma\" bold\n", 1, "Tahoma", true},
      {"a flag that is no number", "t\n0\nf\nyes\nfont\n\"Tahoma\"\n", 0, "Tahoma", true},
      {"a font name without quotes", "t\n0\nf\n1\nfont\nTahoma\n", 1, "Kept Face", true},
      {"a file that ends in the header", "title\n0\nflag\n", 0, "Kept Face", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The first case ends with flag 1 and "Tahoma", so the starting state is set afresh for each
    // one. "Kept Face" after loading then means that the header gave no name.
    freeMessageFile();
    std::strcpy(gMessageFontName, "Kept Face");
    load(c.header + (c.message ? entry("Help", "Hilfe") : std::string()));
    EXPECT_EQ(gMessageFileDoubleByte, c.doubleByte);
    EXPECT_STREQ(gMessageFontName, c.font);
    EXPECT_STREQ(translateMessage("Help"), c.message ? "Hilfe" : "Help");
  }
}

using MessageTableDeathTest = MessageTable;

TEST_F(MessageTableDeathTest, MalformedFilesStopWithTheLineAtFault) {
  // The threadsafe style starts the test program again for each expected exit, and the child runs
  // this body from the top until it reaches that statement. Whatever the statement needs must
  // therefore be set up in the body or the fixture.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::string many = header();
  for (int i = 0; i < 2001; ++i) many += entry("m" + std::to_string(i), "x");
  std::string garbage;
  // A fixed formula makes the same bytes on each run; 131 is odd, so the 5000 bytes pass through
  // all 256 values.
  for (int i = 0; i < 5000; ++i) garbage += static_cast<char>((i * 131 + 17) % 256);
  struct Case {
    const char* what;
    std::string content;
    // Matched as a regular expression, hence the four backslashes in the source for the single one
    // that is printed.
    const char* message;
  };
  const std::vector<Case> cases = {
      {"version 1", header("1"), "Unknown message file version"},
      {"version not a number", header("zero"), "Unknown message file version"},
      {"key not quoted", header() + "Help, \"Hilfe\"\n", "Error reading message file on line 7"},
      {"translation missing", header() + "\"Help\", \n", "Error reading message file on line 7"},
      {"blank before the comma", header() + "\"Help\" , \"Hilfe\"\n", "Error reading message file on line 7"},
      {"tab before the comma", header() + entry("a", "b") + "\"c\"\t,\"d\"\n", "Error reading message file on line 8"},
      {"end inside a string", header() + "\"Help", "Error reading message file on line 7"},
      {"control character", header() + "\"He\x01lp\", \"x\"\n", "Error reading message file on line 7"},
      {"line break in a string", header() + "\"Help\n\", \"x\"\n", "Error reading message file on line 7"},
      {"unknown escape", header() + "\"He\\qlp\", \"x\"\n",
       "Unknown character excape sequence \\\\q in message file on line 7"},
      {"second message bad", header() + entry("a", "b") + "\"c\" \"d\n", "Error reading message file on line 8"},
      // Messages are counted from line 7, one a line, whatever lies between them.
      {"after blank lines", header() + entry("a", "b") + "\n\n" + "x\n", "Error reading message file on line 8"},
      {"after a message spread over two lines", header() + "\"a\",\n   \"b\"\n" + entry("c", "d") + "\"e\" \x02\n",
       "Error reading message file on line 9"},
      {"too long after a blank line", header() + "\n" + entry("a", "b") + entry(std::string(1025, 'k'), "x"),
       "Message too long on line 8"},
      {"unknown escape after blank lines", header() + entry("a", "b") + "\r\n\r\n" + "\"\\z\", \"x\"\n",
       "Unknown character excape sequence \\\\z in message file on line 8"},
      {"message too long", header() + entry(std::string(1025, 'k'), "x"), "Message too long on line 7"},
      {"too many messages", many, "Too many messages in .*msglist.txt"},
      {"binary after the header", header() + std::string("\0\xff\xfe\x80", 4), "Error reading message file on line 7"},
      {"binary garbage", garbage, "Unknown message file version"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mTemp.write("msglist.txt", c.content);
    EXPECT_EXIT(loadMessageFile(".\\msglist.txt"), ::testing::ExitedWithCode(1), c.message);
  }
}

// ---------------------------------------------------------------- stored texts

TEST(StoredText, UnscramblesInPlace) {
  // The first byte is the starting mask and the second feeds the masks after it. 0xEF ^ 0xA7 =
  // 0x48 gives "H"; the next mask is (0xA7 * 29 + 0x3B) | 0x80, cut to a byte, which is 0xA6, and
  // 0xCF ^ 0xA6 = 0x69 gives "i". The last byte is the scrambled terminator. The array must be
  // writable, as the text is changed in place.
  char stored[] = "\xA7\x3B\xEF\xCF\xA8\xC0";
  char* plain = decryptMessage(stored);
  EXPECT_EQ(plain, stored + 2);
  EXPECT_STREQ(plain, "Hi!");
  EXPECT_EQ(decryptMessage(stored), stored + 2) << "a second call finds it plain";
  EXPECT_STREQ(stored + 2, "Hi!");

  char already[] = "\xA7\x3BPlain text";
  EXPECT_STREQ(decryptMessage(already), "Plain text");
}

TEST(StoredText, TheScrambleToolMakesWhatTheProgramReads) {
  // The tools sit in DC_TEST_TOOLS, else beside this test program.
  std::string tools;
  if (const char* folder = std::getenv("DC_TEST_TOOLS"); folder && *folder) {
    tools = folder;
  } else {
    tools = plat::executablePath();
    tools = tools.substr(0, tools.find_last_of('/'));
  }
  // Stored texts hold 1 to 1024 characters; the tool makes each length.
  const std::string texts[] = {"REGISTER dunecrest 139 \"quoted\" 100%", "A", std::string(1024, 'm')};
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.size());
    // Single quotes make the shell pass the double quotes, blanks and percent sign unchanged; a
    // sample text must not contain a single quote itself.
    std::string command = tools + "/scramble_text '" + text + "' 0xC3 0x11";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string line;
    // The longest text prints more than 4000 characters, four for each byte, so the line is
    // gathered in pieces.
    char chunk[1024];
    while (std::fgets(chunk, sizeof chunk, pipe)) line += chunk;
    ASSERT_EQ(pclose(pipe), 0);
    // Turn the printed literal "\xC3\x11..." back into bytes.
    std::string bytes;
    // Steps over one four-character escape at a time and stops at the first character that is no
    // backslash, such as the literal's closing quote.
    for (const char* p = std::strstr(line.c_str(), "\\x"); p && p[0] == '\\'; p += 4) {
      bytes += static_cast<char>(std::strtol(std::string(p + 2, 2).c_str(), nullptr, 16));
    }
    ASSERT_EQ(bytes.size(), text.size() + 3);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xC3);
    // Starts after the two mask bytes, since the second may be below 0x80, as 0x11 is here.
    for (size_t i = 2; i < bytes.size(); ++i) {
      EXPECT_GE(static_cast<unsigned char>(bytes[i]), 0x80) << "scrambled bytes hide the text";
    }
    std::vector<char> stored(bytes.begin(), bytes.end());
    stored.push_back(0);
    EXPECT_EQ(std::string(decryptMessage(stored.data())), text);
  }
}

TEST(StoredTextDeathTest, DamagedTextsAreFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  struct Case {
    std::string stored;
    const char* message;
  };
  // 1025 scrambled letters and their scrambled terminator: one letter more
  // than a stored text may hold (the tool refuses to make it).
  std::string tooLong = "\xA7\x3B";
  unsigned char mask = 0xA7;
  // Repeats the scrambling by hand. i runs to 1025 inclusive, and that last turn scrambles the
  // zero; the first letter becomes 0x61 ^ 0xA7 = 0xC6.
  for (int i = 0; i <= 1025; ++i) {
    tooLong += static_cast<char>((i < 1025 ? 'a' : 0) ^ mask);
    mask = static_cast<unsigned char>((mask * 29 + 0x3B) | 0x80);
  }
  // The entry with a zero second byte needs its explicit length, or the string would end there. In
  // the empty text 0xA7 ^ 0xA7 = 0, so the terminator comes out first.
  const std::vector<Case> cases = {
      {"\x12\x3B\xEF", "decryptMessage - invalid initial mask value!"},
      {std::string("\xA7\0\xEF", 3), "decryptMessage - invalid initial mask value!"},
      {"", "decryptMessage - invalid initial mask value!"},
      {"\xA7\x3B\xEF\xCF", "decryptMessage - error decrypting text!"},  // terminator cut off
      {"\xA7\x3B\xA7", "decryptMessage - premature null terminator!"},  // empty text
      {tooLong, "decryptMessage - error decrypting text!"},
  };
  for (const Case& c : cases) {
    std::vector<char> stored(c.stored.begin(), c.stored.end());
    stored.push_back(0);
    EXPECT_EXIT(decryptMessage(stored.data()), ::testing::ExitedWithCode(1), c.message);
  }
  EXPECT_EXIT(decryptMessage(nullptr), ::testing::ExitedWithCode(1), "invalid initial mask value");
}

}  // namespace

namespace {

// Sends the pairs through the writer and back through the reader, so both must agree on header,
// separators and escapes. "B" and "b" check that keys differing only in case stay apart on the
// way.
TEST_F(MessageTable, AWrittenTableReadsBackWithItsEscapes) {
  const std::vector<SMessagePair> messages = {
      {"OK", "OK"},
      {"Line one\nline two", "Zeile eins\nZeile zwei"},
      {"Say \"hi\"\t\\ back\\", "Sag \"hallo\"\r"},
      {"B", "b"},
      {"b", "small b"},
  };
  std::string text, error;
  ASSERT_TRUE(formatMessageFile(messages, text, error)) << error;
  load(text);
  EXPECT_EQ(messageCount(), 5);
  for (const SMessagePair& m : messages) {
    SCOPED_TRACE(m.english);
    EXPECT_EQ(std::string(translateMessage(m.english.c_str())), m.translation);
  }
  EXPECT_EQ(gMessageFileDoubleByte, 0);
}

TEST_F(MessageTable, TheWriterRefusesWhatTheReaderCannotRead) {
  std::string text, error;
  // A bell is a control character, which the reader rejects inside a string. The error counts
  // messages from 1.
  EXPECT_FALSE(formatMessageFile({{"bell\a", "x"}}, text, error));
  EXPECT_NE(error.find("Message 1"), std::string::npos) << error;
  EXPECT_FALSE(formatMessageFile({{"ok", "fine"}, {"x", std::string(1025, 'y')}}, text, error));
  EXPECT_NE(error.find("Message 2"), std::string::npos) << error;
  EXPECT_TRUE(formatMessageFile({{std::string(1024, 'k'), "long"}}, text, error)) << error;
}

}  // namespace
