// Prints the stored (scrambled) form of a text as a C string literal, for
// texts the program keeps scrambled and reads back with decryptMessage.
//
//   scramble_text "text" [initial mask 128..255] [step 1..255]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "tool_options.h"

namespace {

// The same running mask as decryptMessage.
unsigned char nextMask(unsigned char mask, unsigned char step) {
  return static_cast<unsigned char>((mask * 29 + step) | 0x80);
}

constexpr const char* kUsage =
    "usage: scramble_text [--] \"text\" [initial mask 128..255] [step 1..255]\n"
    "Prints the text's scrambled form as a C string literal (\"--\" before a text that begins with \"-\").\n";

// A whole number in C notation (decimal, 0x hexadecimal, 0 octal) within
// [low, high]; false for anything else.
bool readNumber(const char* text, long low, long high, long& value) {
  char* end = nullptr;
  value = std::strtol(text, &end, 0);
  return end != text && *end == '\0' && value >= low && value <= high;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<const char*> arguments;
  const int refused = readToolArguments(argc, argv, "scramble_text", kUsage, {}, arguments, 1, 3);
  if (refused >= 0) return refused;
  const char* text = arguments[0];
  long mask = 0xA7;
  long step = 0x3B;
  if ((arguments.size() > 1 && !readNumber(arguments[1], 0x80, 0xFF, mask)) ||
      (arguments.size() > 2 && !readNumber(arguments[2], 1, 0xFF, step))) {
    std::fprintf(stderr, "scramble_text: the mask must be 128 to 255 and the step 1 to 255\n%s", kUsage);
    return 2;
  }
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
