// Fuzz target for the box-block reader and the legacy box record: the input
// is a version digit, a class name on the first line, then the text. The
// text is read as that class's box block and, from the start again, as a
// legacy record; both readers refuse a malformed text with a reason (the
// fatal readers would stop with it). An object that loads is written back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "foundation/io/streams.h"
#include "app/game_hooks.h"
#include "sound/sound.h"
#include "world/box.h"
#include "world/box_file.h"
#include "world/situation.h"

namespace {

// Three objects in the box list, so that parent numbers have something to name.
void prepareSituation() {
  static bool done = false;
  if (done) return;
  done = true;
  setenv("DUNECREST_MESSAGES", "stderr", 0);
  registerGameLibraryHooks();
  for (const char* name : {"CCollide", "CTree", "CTrain"}) {
    CBox* object = createBox(name, 1);
    object->objectIndex = int16_t(gSituation.boxCount);
    gSituation.boxes[gSituation.boxCount++] = object;
  }
}

void readBlock(const char* className, int version, const std::string& text) {
  setDefaultBoxVersions();
  *findBoxClass(className)->versionBeingRead = version;
  CBox* object = createBox(className, 0);
  CInStreamMemory in;
  in.open(text.data(), int32_t(text.size()));
  char error[512];
  if (tryReadBoxFile(object, &in, error, sizeof error)) {
    COutStreamMemory out;
    tryWriteBoxFile(object, &out, error, sizeof error);
  }
  if (!object->props) object->setName(nullptr);
  delete object;
}

void readLegacy(int version, const std::string& text) {
  CInStreamMemory in;
  in.open(text.data(), int32_t(text.size()));
  CBox* object = nullptr;
  int parent = 0;
  char error[512];
  if (tryReadLegacyBoxRecord(&in, 4, version, &object, &parent, error, sizeof error) == kLegacyRecordCreated)
    delete object;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > (1u << 16)) return 0;
  prepareSituation();
  const std::string input(reinterpret_cast<const char*>(data), size);
  const int version = (data[0] - '0') & 7;
  const size_t line = input.find('\n', 1);
  std::string className = input.substr(1, line == std::string::npos ? std::string::npos : line - 1);
  const SBoxClassRecord* record = findBoxClass(className.c_str());
  if (!record || !record->create) className = "CCollide";
  const std::string text = line == std::string::npos ? std::string() : input.substr(line + 1);

  readBlock(className.c_str(), version, text);
  readLegacy(version, text);
  gBoxProperties.resetProperties();
  gBoxProperties.resetPool();
  gSound.clearContinuousSounds();
  return 0;
}
