#include "race/event_script.h"

#include <cstring>
#include <vector>

#include "foundation/files/file_layer.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"

CEventScript gEventScript;

void CEventScript::load(const char* name) {
  clear();
  if (!isPlainFileName(name) || std::strlen(name) >= sizeof fileName)
    FATAL_ERROR("CEventScript::load - Invalid script name: %s", name ? name : "(null)");
  std::vector<uint8_t> bytes;
  if (!readWholeFile("scripts", name, bytes)) FATAL_ERROR("CEventScript::load - Unable to open %s", name);
  copyText(fileName, sizeof fileName, name);
  text.assign(bytes.begin(), bytes.end());
}

void CEventScript::clear() {
  fileName[0] = 0;
  text.clear();
}
