// Fuzz target for the stream readers: the input is the content of a text
// file. Line reading and scanf run over it with destinations of exactly
// their size (the address sanitizer sees any byte written past them), and a
// text-mode file stream must read it with CR and CR LF turned into LF.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "foundation/io/streams.h"
#include "fuzz_folder.h"

namespace {

const std::string& fuzzFile() {
  static const CFuzzFolder folder("streams_fuzz");
  static const std::string file = folder.file("fuzz.txt");
  return file;
}

std::string textModeOf(const std::string& bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r') {
      out += '\n';
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else {
      out += bytes[i];
    }
  }
  return out;
}

void scanAll(const uint8_t* data, size_t size) {
  CInStreamMemory in;
  in.open(data, static_cast<int32_t>(size));
  auto word = std::make_unique<char[]>(8);
  auto quoted = std::make_unique<char[]>(16);
  auto pair = std::make_unique<char[]>(2);
  for (int rounds = 0; rounds < 64 && in.isEof() == 0; ++rounds) {
    int i = 0, n = 0;
    unsigned x = 0;
    float f = 0;
    double d = 0;
    int r = streamScanf(&in, "%d %7s \"%15[^\"]\" %x,%f %lf %2c%n %i", &i, word.get(), quoted.get(),
                        &x, &f, &d, pair.get(), &n, &i);
    if (r < -1 || r > 8) std::abort();
    if (r <= 0 && in.getChar() < 0) break;  // step over what stopped the scan
  }
}

void readLines(const uint8_t* data, size_t size) {
  CInStreamMemory in;
  in.open(data, static_cast<int32_t>(size));
  for (int32_t length : {1, 2, 5, 64}) {
    auto line = std::make_unique<char[]>(static_cast<size_t>(length));
    int32_t r = streamReadLine(&in, line.get(), length);
    if (r > length - 1) std::abort();
    if (r >= 0 && line[static_cast<size_t>(r)] != 0) std::abort();
  }
  int32_t skipped = streamSkipLines(&in, 3);
  if (skipped != 3 && skipped != kStreamEnd) std::abort();
}

void readTextFile(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  {
    std::ofstream out(fuzzFile(), std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  CInStreamFile in;
  if (!in.open(fuzzFile().c_str(), false)) std::abort();
  std::string got;
  for (;;) {
    int peek = in.peekChar();
    int c = in.getChar();
    if (peek != c) std::abort();
    if (c < 0) break;
    got += static_cast<char>(c);
    // Stepping back and reading again gives the same character.
    if (c == '\n' && in.ungetChar(c)) {
      if (in.getChar() != '\n') std::abort();
    }
  }
  if (got != textModeOf(bytes) || in.tell() != static_cast<int32_t>(size)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  scanAll(data, size);
  readLines(data, size);
  readTextFile(data, size);
  return 0;
}
