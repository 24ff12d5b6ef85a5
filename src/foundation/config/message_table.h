// The translated message table (".\msglist.txt").
//
// Every English text the program shows passes through translateMessage,
// which gives the loaded translation or the text itself. A translation is
// shown as text and never used as a format string.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int kMaxMessages = 2000;
constexpr int kMaxMessageLength = 1024;

// Set when the loaded table declares a double-byte language.
extern int gMessageFileDoubleByte;
// Face name of the Windows font a double-byte language needs (Shift-JIS
// text); the loaded table's font line replaces the default.
extern char gMessageFontName[256];

// Loads the table from a file found through the lookup hooks. A missing or
// empty file leaves the table empty; a malformed one is fatal, naming the line.
void loadMessageFile(const char* path);
// loadMessageFile without the stop: false with the report's text (and the
// table left empty) when the file is malformed.
bool readMessageFile(const char* path, std::string& error);
// The translation of text, or text itself; never null.
const char* translateMessage(const char* text);
// The longest text a translated format may make room for.
constexpr int kMaxFormatRoom = kMaxMessageLength;
// The translation of a printf format, used as a format only when it asks
// for the same arguments in the same order (conversions and their length
// modifiers), for none by '*' or "%n", and for no field width or precision
// that would end its field past `room` characters of the text made (the
// characters the text can hold, its terminator not counted); otherwise the
// format itself.
const char* translateFormat(const char* format, int room = kMaxFormatRoom);
// Frees the table and clears the double-byte and loaded flags.
void freeMessageFile();
// Number of messages loaded.
int messageCount();
// True when the table is double-byte and byte leads a double-byte character.
bool isDoubleByteLead(uint8_t byte);

// Unscrambles, in place, a text the program stores scrambled (a two-byte
// header, then the text) and returns the plain text after the header. A text
// already plain is returned as it is.
char* decryptMessage(char* stored);

// One message of a message file: the English text and its translation.
struct SMessagePair {
  std::string english;
  std::string translation;
};
// The text of a single-byte message file (version 0, no font name) holding
// the messages, each string written with the escapes the reader knows. False
// with the reason when a string cannot be written: longer than 1024
// characters, or holding a control character no escape stands for.
bool formatMessageFile(const std::vector<SMessagePair>& messages, std::string& out, std::string& error);
