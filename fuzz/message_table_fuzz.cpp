// Fuzz target for the message table: the input is the text of a
// "msglist.txt", read through the loader's entry that reports instead of
// stopping, once as a loose file and once as an archived entry followed by
// more messages in the archive file. Besides not crashing, both readings
// must agree (the reader stops at the end of the entry, so the messages
// around it are never taken), and a table never holds more than its limit.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/config/message_table.h"
#include "foundation/files/file_layer.h"
#include "fuzz_folder.h"

namespace {

// The loose table and the archive that holds it as an entry.
struct SFuzzFiles {
  CFuzzFolder folder{"message_table_fuzz"};
  std::string loose = folder.file("msglist.txt");
  std::string archive = folder.file("lang.pod");
};

const SFuzzFiles& fuzzFolder() {
  static const SFuzzFiles files;
  return files;
}

// What comes before and after the entry in the archive file.
const char kBefore[] = "POD\x01 other entries\n\"Yes\", \"Ja\"\n";
const char kAfter[] = "\"Tail\", \"Ende\"\n\"More\", \"Mehr\"\n";

int32_t gEntrySize = 0;

// The archive's look-up hook: the table is an entry of lang.pod.
int archiveHook(SFileInfo* info) {
  if (std::strcmp(info->name, ".\\msglist.txt") != 0) return 0;
  std::snprintf(info->physicalPath, sizeof info->physicalPath, "%s", fuzzFolder().archive.c_str());
  info->offset = int32_t(sizeof kBefore - 1);
  info->size = gEntrySize;
  info->inArchive = 1;
  return 1;
}

// The loose file's hook: the table is a file of the fuzz folder.
int looseHook(SFileInfo* info) {
  if (std::strcmp(info->name, ".\\msglist.txt") != 0) return 0;
  std::snprintf(info->name, sizeof info->name, "%s", fuzzFolder().loose.c_str());
  return getDiskFileInfo(info);
}

void writeFile(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
  std::fclose(f);
}

struct SReading {
  bool ok = false;
  std::string error;
  int count = 0;
  std::string font;
  int doubleByte = 0;
};

SReading readThrough(GetFileInfoHook hook) {
  addGetFileInfoHook(hook);
  SReading r;
  r.ok = readMessageFile(".\\msglist.txt", r.error);
  removeGetFileInfoHook(hook);
  r.count = messageCount();
  r.font = gMessageFontName;
  r.doubleByte = gMessageFileDoubleByte;
  if (r.ok != r.error.empty()) std::abort();
  if (r.count < 0 || r.count > kMaxMessages) std::abort();
  if (!r.ok && r.count != 0) std::abort();
  return r;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const SFuzzFiles& folder = fuzzFolder();
  writeFile(folder.loose, text);
  writeFile(folder.archive, kBefore + text + kAfter);
  gEntrySize = int32_t(size);

  const std::string font = gMessageFontName;
  const SReading loose = readThrough(looseHook);
  std::snprintf(gMessageFontName, sizeof gMessageFontName, "%s", font.c_str());
  const SReading archived = readThrough(archiveHook);
  if (loose.ok != archived.ok || loose.error != archived.error || loose.count != archived.count ||
      loose.font != archived.font || loose.doubleByte != archived.doubleByte)
    std::abort();

  // The messages around the entry are known only when the input holds them.
  for (const char* key : {"Tail", "More", "Yes"}) {
    const char* answer = translateMessage(key);
    if (!answer) std::abort();
    if (answer != key && text.find(std::string("\"") + key + "\"") == std::string::npos) std::abort();
  }
  freeMessageFile();
  std::snprintf(gMessageFontName, sizeof gMessageFontName, "%s", font.c_str());
  return 0;
}
