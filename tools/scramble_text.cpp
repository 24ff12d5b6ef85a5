// Prints the stored (scrambled) form of a text as a C string literal, for
// texts the program keeps scrambled and reads back with decryptMessage.
//
//   scramble_text "text" [initial mask 128..255] [step 1..255]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The same running mask as decryptMessage.
unsigned char nextMask(unsigned char mask, unsigned char step) {
  return static_cast<unsigned char>((mask * 29 + step) | 0x80);
}

int usage() {
  std::fprintf(stderr, "usage: scramble_text \"text\" [initial mask 128..255] [step 1..255]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) return usage();
  const char* text = argv[1];
  long mask = argc > 2 ? std::strtol(argv[2], nullptr, 0) : 0xA7;
  long step = argc > 3 ? std::strtol(argv[3], nullptr, 0) : 0x3B;
  if (mask < 0x80 || mask > 0xFF || step < 1 || step > 0xFF) return usage();
  size_t length = std::strlen(text);
  if (length == 0 || length > 1024) {
    std::fprintf(stderr, "scramble_text: the text must hold 1 to 1024 characters\n");
    return 2;
  }
  for (size_t i = 0; i < length; ++i) {
    if (static_cast<unsigned char>(text[i]) >= 0x80) {
      std::fprintf(stderr, "scramble_text: only 7-bit characters can be scrambled\n");
      return 2;
    }
  }
  std::string out = "\"";
  char piece[8];
  std::snprintf(piece, sizeof piece, "\\x%02X", static_cast<unsigned>(mask));
  out += piece;
  std::snprintf(piece, sizeof piece, "\\x%02X", static_cast<unsigned>(step));
  out += piece;
  unsigned char m = static_cast<unsigned char>(mask);
  for (size_t i = 0; i <= length; ++i) {  // the terminator is scrambled too
    unsigned char c = static_cast<unsigned char>(text[i]);
    std::snprintf(piece, sizeof piece, "\\x%02X", static_cast<unsigned>(c ^ m));
    out += piece;
    m = nextMask(m, static_cast<unsigned char>(step));
  }
  out += "\"";
  std::printf("%s\n", out.c_str());
  return 0;
}
