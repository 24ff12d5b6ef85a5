#include "foundation/config/message_table.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "foundation/system/fatal_error.h"
#include "foundation/files/file_layer.h"
#include "foundation/io/streams.h"
#include "foundation/system/text_format.h"
#include "platform/code_page.h"

int gMessageFileDoubleByte = 0;
// "ＭＳ Ｐゴシック" in Shift-JIS: the Japanese proportional Gothic face.
char gMessageFontName[256] = "\x82\x6c\x82\x72\x20\x82\x6f\x83\x53\x83\x56\x83\x62\x83\x4e";

namespace {

struct SMessage {
  char* key = nullptr;
  char* translation = nullptr;
};

SMessage gMessages[kMaxMessages];
int gMessageCount = 0;
bool gMessagesLoaded = false;

// Reads the message file. Every fault stops the reading with its report
// text; line numbers are counted as the file's readers know them: the six
// header lines, then one message a line from line 7.
class CMessageReader {
 public:
  explicit CMessageReader(CInStream* stream) : mStream(stream) {}

  const std::string& error() const { return mError; }

  int peek() { return mStream->peekChar(); }
  int get() { return mStream->getChar(); }

  void skipSpace() {
    for (;;) {
      int c = mStream->peekChar();
      if (c < 0 || !std::isspace(c)) return;
      mStream->getChar();
    }
  }

  // One header line (lines 1 to 6), cut to the buffer; empty past the end of
  // the file, where the header's values keep what they were.
  void headerLine(std::string& line) {
    char buffer[kMaxMessageLength + 1];
    line = streamReadLine(mStream, buffer, sizeof buffer) < 0 ? "" : buffer;
  }

  // A quoted string with escapes; the opening quote comes after white space.
  bool quoted(std::string& text) {
    text.clear();
    skipSpace();
    if (mStream->getChar() != '"') return fail();
    for (;;) {
      int c = mStream->getChar();
      if (c < 0) return fail();
      if (gMessageFileDoubleByte && isDoubleByteLead(static_cast<uint8_t>(c))) {
        int trail = mStream->getChar();
        if (trail < 0) return fail();
        text += static_cast<char>(c);
        text += static_cast<char>(trail);
      } else if (c == '"') {
        return true;
      } else if (c == '\\') {
        int e = mStream->getChar();
        switch (e) {
          case 't': text += '\t'; break;
          case 'n': text += '\n'; break;
          case 'r': text += '\r'; break;
          case '\'': text += '\''; break;
          case '"': text += '"'; break;
          case '\\': text += '\\'; break;
          default:
            if (e < 0) return fail();
            mError = formatString("Unknown character excape sequence \\%c in message file on line %d", e,
                                  mMessageLine);
            return false;
        }
      } else if (c < 32) {
        return fail();
      } else {
        text += static_cast<char>(c);
      }
      if (text.size() > static_cast<size_t>(kMaxMessageLength)) {
        mError = formatString("Message too long on line %d", mMessageLine);
        return false;
      }
    }
  }

  // The message with this index (from 0) is reported on line 7 + index.
  void startMessage(int index) { mMessageLine = kFirstMessageLine + index; }
  bool fail() { return failOnLine(mMessageLine); }
  bool failOnLine(int line) {
    mError = formatString("Error reading message file on line %d", line);
    return false;
  }
  bool failWith(std::string text) {
    mError = std::move(text);
    return false;
  }

 private:
  static constexpr int kFirstMessageLine = 7;
  CInStream* mStream;
  int mMessageLine = kFirstMessageLine;
  std::string mError;
};

// An integer header value ("0", " 1 "); false when the line holds none.
bool parseHeaderNumber(const std::string& line, int& value) {
  const char* p = line.c_str();
  while (*p == ' ' || *p == '\t') ++p;
  char* end = nullptr;
  long v = std::strtol(p, &end, 10);
  if (end == p) return false;
  value = static_cast<int>(v);
  return true;
}

// A separately allocated copy of a key or translation; null when out of memory.
char* copyMessage(const std::string& text) {
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (copy) std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

// Reads the header and the messages into the (empty) table.
bool readMessages(CMessageReader& reader, CInStream& in, int32_t end, const char* path) {
  // Lines 2, 4 and 6 are read as their scans read them: what a line does not
  // give keeps its earlier value, and text after the value is ignored.
  std::string line;
  reader.headerLine(line);
  reader.headerLine(line);
  int version = -1;
  if (!parseHeaderNumber(line, version) || version != 0) return reader.failWith("Unknown message file version");
  reader.headerLine(line);
  reader.headerLine(line);
  int doubleByte = 0;
  if (parseHeaderNumber(line, doubleByte)) gMessageFileDoubleByte = doubleByte != 0 ? 1 : 0;
  reader.headerLine(line);
  reader.headerLine(line);
  size_t open = line.find('"');
  size_t close = open == std::string::npos ? open : line.find('"', open + 1);
  // An empty name ("") names no face: the one already chosen stays.
  if (close != std::string::npos && close > open + 1) {
    copyText(gMessageFontName, sizeof gMessageFontName, line.substr(open + 1, close - open - 1).c_str());
  }

  std::string key;
  std::string translation;
  for (;;) {
    reader.skipSpace();
    if (in.tell() >= end || reader.peek() < 0) return true;
    reader.startMessage(gMessageCount);
    if (!reader.quoted(key)) return false;
    // The comma, when there is one, comes right after the key; the
    // translation's own reading skips the white space after it.
    if (reader.peek() == ',') reader.get();
    if (!reader.quoted(translation)) return false;
    if (gMessageCount >= kMaxMessages) return reader.failWith(formatString("Too many messages in %s", path));
    SMessage& m = gMessages[gMessageCount];
    m.key = copyMessage(key);
    m.translation = copyMessage(translation);
    ++gMessageCount;  // counted at once, so that a failure below frees both copies
    if (!m.key || !m.translation) {
      return reader.failWith(formatString("Out of memory mallocing message tag : %s", key.c_str()));
    }
  }
}

}  // namespace

bool readMessageFile(const char* path, std::string& error) {
  error.clear();
  freeMessageFile();
  SFileInfo info;
  copyText(info.name, sizeof info.name, path);
  if (!getFileInfo(&info) || info.size <= 0) return true;

  CInStreamFile in;
  if (!in.openEntry(&info, false)) return true;
  const int32_t end = in.tell() + info.size;
  CMessageReader reader(&in);
  if (!readMessages(reader, in, end, path)) {
    error = reader.error();
    freeMessageFile();
    return false;
  }
  std::sort(gMessages, gMessages + gMessageCount, [](const SMessage& a, const SMessage& b) {
    return std::strcmp(a.key, b.key) < 0;
  });
  gMessagesLoaded = true;
  return true;
}

void loadMessageFile(const char* path) {
  std::string error;
  if (!readMessageFile(path, error)) FATAL_ERROR("%s", error.c_str());
}

const char* translateMessage(const char* text) {
  if (!text) return "";
  if (!gMessagesLoaded || gMessageCount == 0) return text;
  int lo = 0;
  int hi = gMessageCount - 1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    int order = std::strcmp(text, gMessages[mid].key);
    if (order == 0) return gMessages[mid].translation;
    if (order < 0) hi = mid - 1;
    else lo = mid + 1;
  }
  return text;
}

namespace {

// Reads the digits at p into a count that stops growing past `limit`.
int readCount(const char*& p, int limit) {
  int value = 0;
  for (; std::isdigit(static_cast<unsigned char>(*p)); ++p)
    value = int(std::min<long long>(limit, value * 10LL + (*p - '0')));
  return value;
}

// The arguments a printf format takes: one length-and-conversion word per
// argument; false for '*' and "%n", which a translation may not bring in,
// and for a field that would leave the text the format makes, `room`
// characters: one that starts past them, or one whose width or precision
// makes it end past them (each field before counted at its least length, the
// text between them as it stands), which would push the value out.
bool formatArguments(const char* format, std::string& out, int room) {
  out.clear();
  const int limit = room + 1;
  int least = 0;  // characters the text holds at least up to here
  for (const char* p = format; *p; ++p) {
    if (*p != '%') {
      least = std::min(limit, least + 1);
      continue;
    }
    ++p;
    if (*p == '%') {
      least = std::min(limit, least + 1);
      continue;
    }
    while (*p && std::strchr("-+ #0'", *p)) ++p;
    const bool widthGiven = std::isdigit(static_cast<unsigned char>(*p)) != 0;
    const int width = readCount(p, limit);
    bool precisionGiven = false;
    int precision = 0;
    if (*p == '.') {
      ++p;
      precisionGiven = true;
      precision = readCount(p, limit);
    }
    if (*p == '*') return false;
    while (*p && std::strchr("hlLqjzt", *p)) out += *p++;
    if (!*p || *p == 'n' || !std::strchr("diouxXeEfFgGaAcsp", *p)) return false;
    // A precision cuts a text and sets the least digits of a number.
    const int field = std::max(width, *p == 's' ? 0 : precision);
    if (least >= room) return false;
    least = std::min(limit, least + field);
    if ((widthGiven || precisionGiven) && least > room) return false;
    out += *p;
    out += ' ';
  }
  return true;
}

}  // namespace

const char* translateFormat(const char* format, int room) {
  const char* translation = translateMessage(format);
  if (translation == format) return format;
  std::string wanted, given;
  if (!formatArguments(format, wanted, kMaxFormatRoom) || !formatArguments(translation, given, room) ||
      wanted != given)
    return format;
  return translation;
}

void freeMessageFile() {
  for (int i = 0; i < gMessageCount; ++i) {
    std::free(gMessages[i].key);
    std::free(gMessages[i].translation);
    gMessages[i] = SMessage();
  }
  gMessageCount = 0;
  gMessagesLoaded = false;
  gMessageFileDoubleByte = 0;
}

int messageCount() { return gMessageCount; }

bool isDoubleByteLead(uint8_t byte) {
  return gMessageFileDoubleByte != 0 && plat::isDoubleByteLeadByte(byte);
}

// ---------------------------------------------------------------- writing

namespace {

// A string in double quotes with its escapes; false for a character no escape covers.
bool quoteMessage(const std::string& text, std::string& out) {
  if (text.size() > static_cast<size_t>(kMaxMessageLength)) return false;
  out += '"';
  for (char c : text) {
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default:
        if (static_cast<unsigned char>(c) < 32) return false;
        out += c;
    }
  }
  out += '"';
  return true;
}

}  // namespace

bool formatMessageFile(const std::vector<SMessagePair>& messages, std::string& out, std::string& error) {
  error.clear();
  out = "Dunecrest message table\n0\nDouble-byte characters\n0\nFont\n\"\"\n";
  if (messages.size() > static_cast<size_t>(kMaxMessages)) {
    error = formatString("More than %d messages", kMaxMessages);
    return false;
  }
  for (size_t i = 0; i < messages.size(); ++i) {
    bool written = quoteMessage(messages[i].english, out);
    out += ", ";
    written = written && quoteMessage(messages[i].translation, out);
    if (!written) {
      error = formatString("Message %d cannot be written: too long or holding a control character", int(i + 1));
      return false;
    }
    out += '\n';
  }
  return true;
}

// ---------------------------------------------------------------- stored texts

// A stored text is two header bytes, the initial mask (high bit set) and the
// mask step (not 0), then the text's characters and its terminator, each
// combined with the running mask. Every mask has its high bit set, so each
// scrambled byte has it too, while plain text (7-bit) has it clear: the
// third byte tells a scrambled text from a plain one.
namespace {
constexpr int kMinStoredLength = 1;
constexpr int kMaxStoredLength = 1024;

uint8_t nextMask(uint8_t mask, uint8_t step) {
  return static_cast<uint8_t>((mask * 29 + step) | 0x80);
}
}  // namespace

char* decryptMessage(char* stored) {
  if (!stored) FATAL_ERROR("decryptMessage - invalid initial mask value!");
  uint8_t mask = static_cast<uint8_t>(stored[0]);
  if (mask < 0x80) FATAL_ERROR("decryptMessage - invalid initial mask value!");
  uint8_t step = static_cast<uint8_t>(stored[1]);
  if (step == 0) FATAL_ERROR("decryptMessage - invalid initial mask value!");
  char* text = stored + 2;
  if (static_cast<uint8_t>(text[0]) < 0x80) return text;  // already plain
  for (int i = 0;; ++i) {
    uint8_t b = static_cast<uint8_t>(text[i]);
    // A byte without the high bit (the stored terminator among them) means
    // the scrambled text ended before its own terminator.
    if (i > kMaxStoredLength || b < 0x80) FATAL_ERROR("decryptMessage - error decrypting text!");
    uint8_t plain = static_cast<uint8_t>(b ^ mask);
    text[i] = static_cast<char>(plain);
    if (plain == 0) {
      if (i < kMinStoredLength) FATAL_ERROR("decryptMessage - premature null terminator!");
      return text;
    }
    mask = nextMask(mask, step);
  }
}
