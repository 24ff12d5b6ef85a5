/*
 * Finds an unused UDP port by binding to port 0, and copies an install folder whose settings file
 * it then rewrites with a player name and extra text.
 */
#include "support/install_copy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

uint16_t freeUdpPort(bool anyAddress) {
  const int s = socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(anyAddress ? INADDR_ANY : INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  uint16_t port = 0;
  if (s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) == 0)
    port = ntohs(address.sin_port);
  if (s >= 0) close(s);
  return port;
}

std::string namedInstallCopy(const TempDir& dir, const std::string& from, const std::string& name,
                             const std::string& player, const std::string& extra) {
  const std::string to = dir.file(name);
  std::filesystem::copy(from, to, std::filesystem::copy_options::recursive);
  const std::string ini = to + "/system/stone.ini";
  std::ifstream in(ini);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  const std::string section = "[Profile_0]\n";
  const size_t at = text.find(section);
  // The name goes directly below the section's heading, before the lines already there; without
  // that heading no name is written, though extra is still appended.
  if (at != std::string::npos) text.insert(at + section.size(), "name=" + player + "\n");
  // Opening for output empties the file, so its whole text had to be read first.
  std::ofstream(ini) << text << extra;
  return to;
}
