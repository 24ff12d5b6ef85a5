#include "net/net_game.h"

#include "foundation/config/ini_file.h"

CNetGame gNetGame;

int lanPortNumber = 7647;
int inetPortRangeLo = 6000;
int inetPortRangeHi = 9999;
int allowedVehicleClasses = 31;
int allowLateJoin = 1;

namespace {

// Takes the key's value only when it is a usable port.
void readPortKey(CIniFile& ini, const char* key, int& port) {
  int value = port;
  ini.getInt(key, value);
  if (value >= 1024 && value <= 65535) port = value;
}

}  // namespace

bool IpAddr::parse(IpAddr& address, const char* text) {
  if (!text) return false;
  uint8_t parsed[4];
  const char* p = text;
  for (int i = 0; i < 4; ++i) {
    if (i > 0 && *p++ != '.') return false;
    int value = 0;
    int digits = 0;
    while (*p >= '0' && *p <= '9') {
      if (++digits > 3) return false;
      value = value * 10 + (*p++ - '0');
    }
    if (digits == 0 || value > 255) return false;
    parsed[i] = static_cast<uint8_t>(value);
  }
  if (*p != 0) return false;
  for (int i = 0; i < 4; ++i) address.bytes[i] = parsed[i];
  return true;
}

void CNetGame::init() { initialised = true; }

void CNetGame::shutdown() { initialised = false; }

void CNetGame::sendGoPacket() {
  if (role == 0) return;
  goPacketPending = 1;
}

void CNetGame::checkpointReached(int vehicleIndex) {
  if (role == 0) return;
  checkpointPending = vehicleIndex;
}

void CNetGame::readSettings(CIniFile& ini) {
  ini.getInt("postEnterLeaveMessages", postEnterLeaveMessages);
  ini.getInt("chatClientListFormat", chatClientListFormat);
  ini.getInt("allowedVehicleClasses", allowedVehicleClasses);
  ini.getInt("allowLateJoin", allowLateJoin);
  readPortKey(ini, "lanPortNumber", lanPortNumber);
  readPortKey(ini, "inetPortRangeLo", inetPortRangeLo);
  readPortKey(ini, "inetPortRangeHi", inetPortRangeHi);
  if (inetPortRangeHi < inetPortRangeLo) {
    int low = inetPortRangeHi;
    inetPortRangeHi = inetPortRangeLo;
    inetPortRangeLo = low;
  }
}

void CNetGame::writeSettings(CIniFile& ini) {
  ini.setInt("lanPortNumber", lanPortNumber);
  ini.setInt("inetPortRangeLo", inetPortRangeLo);
  ini.setInt("inetPortRangeHi", inetPortRangeHi);
  ini.setInt("postEnterLeaveMessages", postEnterLeaveMessages);
  ini.setInt("chatClientListFormat", chatClientListFormat);
  ini.setInt("allowedVehicleClasses", allowedVehicleClasses);
  ini.setInt("allowLateJoin", allowLateJoin);
}

void CNetGame::syncPlayers(int, char* failureText, int failureTextSize) {
  if (failureText && failureTextSize > 0) failureText[0] = 0;
}

void CNetGame::updateRace(char*, int) {}
