// Fuzz target for the command line: the input is a command line, split into
// arguments by splitCommandLine, interpreted by parseCommandLine (the
// "-server" and "-client a.b.c.d[:port]" options) and, argument by
// argument, read as an address by IpAddr::parse. Besides not crashing:
// the arguments are the line's runs of printable bytes in order; a joining
// game's address and port come from a "-client" argument; an address that
// parses holds the four numbers a scan of it reads, and prints and parses
// back the same; a failed parse changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/startup.h"
#include "foundation/system/entry_point.h"
#include "net/net_game.h"

namespace {

constexpr int kMaxArgs = 16;

bool sameLetters(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    char ca = (*a >= 'A' && *a <= 'Z') ? char(*a - 'A' + 'a') : *a;
    char cb = (*b >= 'A' && *b <= 'Z') ? char(*b - 'A' + 'a') : *b;
    if (ca != cb) return false;
  }
  return *a == *b;
}

bool isOption(const char* arg, const char* name) {
  return (arg[0] == '-' || arg[0] == '/') && sameLetters(arg + 1, name);
}

void checkAddress(const char* text) {
  IpAddr address;
  for (uint8_t& b : address.bytes) b = 77;
  if (!address.parse(text)) {
    for (uint8_t b : address.bytes)
      if (b != 77) std::abort();
    return;
  }
  // An address is read as "%d.%d.%d.%d" reads it: four numbers, whatever follows.
  int octets[4];
  if (std::sscanf(text, "%d.%d.%d.%d", &octets[0], &octets[1], &octets[2], &octets[3]) != 4) std::abort();
  for (int i = 0; i < 4; ++i)
    if (octets[i] != address.bytes[i]) std::abort();
  char printed[32];
  std::snprintf(printed, sizeof printed, "%u.%u.%u.%u", address.bytes[0], address.bytes[1], address.bytes[2],
                address.bytes[3]);
  IpAddr again;
  if (!again.parse(printed) || std::memcmp(again.bytes, address.bytes, 4) != 0) std::abort();
}

// The joining game's address and port come from "-client" and its argument.
bool joinTargetGiven(int argc, char** argv) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (!isOption(argv[i], "client")) continue;
    std::string target = argv[i + 1];
    uint16_t port = 0;
    size_t colon = target.find(':');
    if (colon != std::string::npos) {
      port = uint16_t(std::strtoul(target.c_str() + colon + 1, nullptr, 10));
      target.resize(colon);
    }
    IpAddr address;
    if (address.parse(target.c_str()) && std::memcmp(address.bytes, gNetGame.serverAddress.bytes, 4) == 0 &&
        port == gNetGame.serverPort)
      return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // A refused address is reported in a message box, on standard error here,
  // and traced: the fuzzer's own output stays readable without them.
  setenv("DUNECREST_MESSAGES", "stderr", 1);
  setenv("DUNECREST_DEBUG_LOG", "/dev/null", 1);
  static std::vector<char*> args;
  static char closeStandardError[] = "-close_fd_mask=2";
  args.assign(*argv, *argv + *argc);
  args.push_back(closeStandardError);
  args.push_back(nullptr);
  *argc += 1;
  *argv = args.data();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string line(reinterpret_cast<const char*>(data), size);
  line.resize(std::strlen(line.c_str()));  // a command line ends at its first zero byte
  std::vector<char> buffer(line.begin(), line.end());
  buffer.push_back(0);

  char* argv[kMaxArgs];
  const int argc = splitCommandLine(buffer.data(), argv, kMaxArgs);
  if (argc < 0 || argc > kMaxArgs) std::abort();
  std::string printable;
  for (char c : line)
    if (static_cast<unsigned char>(c) > 32) printable += c;
  std::string joined;
  const char* previousEnd = buffer.data();
  for (int i = 0; i < argc; ++i) {
    if (argv[i] < previousEnd || argv[i] >= buffer.data() + buffer.size() - 1) std::abort();
    size_t length = std::strlen(argv[i]);
    if (length == 0) std::abort();
    for (size_t k = 0; k < length; ++k)
      if (static_cast<unsigned char>(argv[i][k]) <= 32) std::abort();
    joined += argv[i];
    previousEnd = argv[i] + length;
  }
  if (argc < kMaxArgs ? joined != printable : printable.compare(0, joined.size(), joined) != 0) std::abort();

  for (int i = 0; i < argc; ++i) checkAddress(argv[i]);
  checkAddress(line.c_str());

  gNetGame.startMode = 0;
  gNetGame.serverPort = 0;
  gNetGame.serverAddress = IpAddr{};
  parseCommandLine(argc, argv);
  switch (gNetGame.startMode) {
    case 0: break;
    case 1: {
      bool hosting = false;
      for (int i = 1; i < argc; ++i) hosting = hosting || isOption(argv[i], "server");
      if (!hosting) std::abort();
      break;
    }
    case 2:
      if (!joinTargetGiven(argc, argv)) std::abort();
      break;
    default: std::abort();
  }
  return 0;
}
