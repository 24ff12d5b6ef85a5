#include "foundation/config/message_table.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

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

char* copyMessage(const std::string& text, const std::string& key) {
  char* copy = static_cast<char*>(std::malloc(text.size() + 1));
  if (!copy) FATAL_ERROR("Out of memory mallocing message tag : %s", key.c_str());
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

// Reads the message file, counting lines for the error reports.
class CMessageReader {
 public:
  CMessageReader(CInStream* stream, int32_t end) : mStream(stream), mEnd(end) {}

  bool atEnd() { return mStream->tell() >= mEnd || mStream->peekChar() < 0; }

  int get() {
    int c = mStream->getChar();
    if (c == '\n') ++mLine;
    return c;
  }

  void skipSpace() {
    for (;;) {
      int c = mStream->peekChar();
      if (c < 0 || !std::isspace(c)) return;
      get();
    }
  }

  // One header line (lines 1 to 6), cut to the buffer.
  std::string headerLine() {
    char buffer[kMaxMessageLength + 1];
    if (streamReadLine(mStream, buffer, sizeof buffer) < 0) failOnLine(mLine);
    ++mLine;
    return buffer;
  }

  // A quoted string with escapes; the opening quote comes after white space.
  // A string never spans lines, so its characters are not counted.
  std::string quoted() {
    skipSpace();
    if (mStream->getChar() != '"') fail();
    std::string text;
    for (;;) {
      int c = mStream->getChar();
      if (c < 0) fail();
      if (gMessageFileDoubleByte && isDoubleByteLead(static_cast<uint8_t>(c))) {
        int trail = mStream->getChar();
        if (trail < 0) fail();
        text += static_cast<char>(c);
        text += static_cast<char>(trail);
      } else if (c == '"') {
        return text;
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
            if (e < 0) fail();
            FATAL_ERROR("Unknown character excape sequence \\%c in message file on line %d", e,
                        mMessageLine);
        }
      } else if (c < 32) {
        fail();
      } else {
        text += static_cast<char>(c);
      }
      if (text.size() > static_cast<size_t>(kMaxMessageLength)) {
        FATAL_ERROR("Message too long on line %d", mMessageLine);
      }
    }
  }

  // Errors inside a message name the line the message starts on.
  void startMessage() { mMessageLine = mLine; }
  [[noreturn]] void fail() { failOnLine(mMessageLine); }
  [[noreturn]] void failOnLine(int line) {
    FATAL_ERROR("Error reading message file on line %d", line);
  }

 private:
  CInStream* mStream;
  int32_t mEnd;
  int mLine = 1;
  int mMessageLine = 1;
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

}  // namespace

void loadMessageFile(const char* path) {
  freeMessageFile();
  SFileInfo info;
  copyText(info.name, sizeof info.name, path);
  if (!getFileInfo(&info) || info.size <= 0) return;

  CInStreamFile in;
  if (!in.openEntry(&info, false)) return;
  const int32_t end = in.tell() + info.size;
  CMessageReader reader(&in, end);

  reader.headerLine();
  int version = -1;
  if (!parseHeaderNumber(reader.headerLine(), version) || version != 0) {
    FATAL_ERROR("Unknown message file version");
  }
  reader.headerLine();
  int doubleByte = 0;
  if (!parseHeaderNumber(reader.headerLine(), doubleByte)) reader.failOnLine(4);
  gMessageFileDoubleByte = doubleByte != 0 ? 1 : 0;
  reader.headerLine();
  std::string fontLine = reader.headerLine();
  size_t open = fontLine.find('"');
  size_t close = open == std::string::npos ? open : fontLine.find('"', open + 1);
  if (close == std::string::npos) reader.failOnLine(6);
  if (close > open + 1) {
    copyText(gMessageFontName, sizeof gMessageFontName,
             fontLine.substr(open + 1, close - open - 1).c_str());
  }

  for (;;) {
    reader.skipSpace();
    if (reader.atEnd()) break;
    reader.startMessage();
    std::string key = reader.quoted();
    reader.skipSpace();
    if (in.peekChar() == ',') reader.get();
    std::string translation = reader.quoted();
    if (gMessageCount >= kMaxMessages) FATAL_ERROR("Too many messages in %s", path);
    SMessage& m = gMessages[gMessageCount];
    m.key = copyMessage(key, key);
    m.translation = copyMessage(translation, key);
    ++gMessageCount;
  }

  std::sort(gMessages, gMessages + gMessageCount, [](const SMessage& a, const SMessage& b) {
    return std::strcmp(a.key, b.key) < 0;
  });
  gMessagesLoaded = true;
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
