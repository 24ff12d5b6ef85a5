/*
 * Finds files through a table of look-up hooks, opens or reads them where the hook says their
 * bytes are, and adds helpers for path text, path lists, folder searches and copying. A look-up
 * joins folder and name into an SFileInfo and hands it to getFileInfo; the physicalPath and offset
 * that come back decide what is opened and where reading starts. Creating and copying skip the
 * hooks and go to the platform layer. The hook table and the join routine are globals shared by
 * the look-ups, so changing either affects later calls everywhere.
 */
#include "foundation/files/file_layer.h"

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"

namespace {

// Registered hooks fill slots 0 to gHookCount - 1 without gaps, and their order is the order of
// asking.
GetFileInfoHook gFileInfoHooks[kMaxFileInfoHooks] = {};
int gHookCount = 0;

void defaultJoinPath(char* out, size_t size, const char* folder, const char* name) {
  if (!name) name = "";
  if (!folder || !*folder) {
    copyText(out, size, name);
  } else {
    // The backslash is added however the folder ends: "system" and "stone.ini" give
    // "system\stone.ini".
    formatText(out, size, "%s\\%s", folder, name);
  }
}

PathJoinRoutine gJoinRoutine = defaultJoinPath;

bool isSeparator(char c) { return c == '\\' || c == '/'; }

int32_t clampTime(int64_t t) {
  if (t < INT32_MIN) return INT32_MIN;
  if (t > INT32_MAX) return INT32_MAX;
  return static_cast<int32_t>(t);
}

// "w" (either case) creates the file on the disk; every other mode opens a
// file the look-up hooks know.
bool isCreateMode(const char* mode) { return std::strpbrk(mode, "wW") != nullptr; }

// Appending and "+" modes change the file they open.
bool changesFile(const char* mode) { return std::strpbrk(mode, "aA+") != nullptr; }

}  // namespace

// ---------------------------------------------------------------- lookup

void joinPath(char* out, size_t size, const char* folder, const char* name) {
  if (!out || size == 0) return;
  gJoinRoutine(out, size, folder, name);
}

bool joinPathFits(char* out, size_t size, const char* folder, const char* name) {
  if (!out || size == 0) return false;
  // The join goes into a larger buffer first, so that its full length can be measured before
  // anything is copied to the caller.
  char joined[4 * kMaxPathLength];
  joinPath(joined, folder, name);
  size_t length = std::strlen(joined);
  // A completely filled buffer may hold a cut path, so it counts as too long. For a 256-byte out,
  // 255 characters still fit and 256 do not.
  if (length + 1 >= sizeof joined || length >= size) {
    out[0] = 0;
    return false;
  }
  copyText(out, size, joined);
  return true;
}

void setPathJoinHook(PathJoinRoutine routine) { gJoinRoutine = routine ? routine : defaultJoinPath; }

void addGetFileInfoHook(GetFileInfoHook hook) {
  if (gHookCount >= kMaxFileInfoHooks) FATAL_ERROR("addGetFileInfoHook - too many!");
  gFileInfoHooks[gHookCount++] = hook;
}

void removeGetFileInfoHook(GetFileInfoHook hook) {
  for (int i = 0; i < gHookCount; ++i) {
    if (gFileInfoHooks[i] != hook) continue;
    // Moving the later hooks down one slot keeps their order and leaves no gap; the slot freed at
    // the end is then cleared.
    for (int j = i + 1; j < gHookCount; ++j) gFileInfoHooks[j - 1] = gFileInfoHooks[j];
    gFileInfoHooks[--gHookCount] = nullptr;
    return;
  }
}

int getFileInfo(SFileInfo* info) {
  if (!info) return 0;
  // The disk answers by itself only while the table is empty. Once a hook is registered, loose
  // files are found only if some hook looks for them, for instance getDiskFileInfo registered as
  // one.
  if (gHookCount == 0) return getDiskFileInfo(info);
  for (int i = 0; i < gHookCount; ++i) {
    // Only a return of exactly 1 ends the search. The next hook gets the same record, including
    // whatever the previous one wrote into it.
    if (gFileInfoHooks[i] && gFileInfoHooks[i](info) == 1) return 1;
  }
  return 0;
}

int getDiskFileInfo(SFileInfo* info) {
  if (!info || !info->name[0]) return 0;
  char full[kMaxPathLength];
  if (!makeFullPath(full, info->name)) return 0;
  plat::FileStat st;
  if (!plat::statFile(full, st) || st.isFolder) return 0;
  // The record holds signed 32-bit sizes; a larger file cannot be described.
  if (st.size < 0 || st.size > INT32_MAX) return 0;
  copyText(info->physicalPath, sizeof info->physicalPath, full);
  info->offset = 0;
  info->size = static_cast<int32_t>(st.size);
  info->inArchive = 0;
  info->time = clampTime(st.mtime);
  info->secondTime = info->time;
  return 1;
}

int32_t getFileSize(const char* folder, const char* name) {
  SFileInfo info;
  if (!joinPathFits(info.name, folder, name)) return -1;
  // Unknown is -1 and not 0, because 0 is the size of an empty file.
  return getFileInfo(&info) ? info.size : -1;
}

int32_t getFileTime(const char* folder, const char* name) {
  SFileInfo info;
  if (!joinPathFits(info.name, folder, name)) return 0;
  return getFileInfo(&info) ? info.time : 0;
}

bool fileNameReachable(const char* folder, const char* name) {
  SFileInfo info;
  if (!joinPathFits(info.name, folder, name)) return false;
  if (getFileInfo(&info)) return true;
  char full[kMaxPathLength];
  // No hook knows the file, but it could still be created or appear later, so what counts now is
  // whether its absolute path fits.
  return makeFullPath(full, info.name);
}

FILE* openFile(const char* folder, const char* name, const char* mode) {
  if (!mode) return nullptr;
  // This test comes first, so "w+" also counts as creating and never reaches the hooks.
  if (isCreateMode(mode)) {
    char path[kMaxPathLength];
    if (!joinPathFits(path, folder, name)) return nullptr;
    // The result is not checked here: if the folder could not be made, opening the file fails and
    // returns null.
    if (folder && *folder) createFolders(folder);
    return plat::openFile(path, mode);
  }
  SFileInfo info;
  if (!joinPathFits(info.name, folder, name) || !getFileInfo(&info)) return nullptr;
  // An archived file's bytes lie inside the archive among other files':
  // opening them for changing would damage the archive.
  if (info.inArchive && changesFile(mode)) return nullptr;
  FILE* f = plat::openFile(info.physicalPath, mode);
  // Data inside an archive starts at a non-zero offset, so the caller receives the file already
  // standing on its first byte. Reading past info.size would run into whatever follows in the
  // archive.
  if (f && info.offset != 0 && std::fseek(f, info.offset, SEEK_SET) != 0) {
    std::fclose(f);
    return nullptr;
  }
  return f;
}

bool readWholeFile(const char* folder, const char* name, std::vector<uint8_t>& out) {
  out.clear();
  SFileInfo info;
  if (!joinPathFits(info.name, folder, name)) return false;
  // Negative values from a hook must stop here, since the size is converted to an unsigned type
  // below and would become huge.
  if (!getFileInfo(&info) || info.size < 0 || info.offset < 0) return false;
  FILE* f = plat::openFile(info.physicalPath, "rb");
  if (!f) return false;
  bool ok = std::fseek(f, info.offset, SEEK_SET) == 0;
  if (ok) {
    out.resize(static_cast<size_t>(info.size));
    // A short read counts as failure, and out is then emptied so no partial data is left. An empty
    // file reads 0 of 0 bytes and succeeds.
    ok = std::fread(out.data(), 1, out.size(), f) == out.size();
  }
  std::fclose(f);
  if (!ok) out.clear();
  return ok;
}

// ---------------------------------------------------------------- files and folders

bool setFileTime(const char* path, int32_t time) {
  if (!path || !*path) return false;
  plat::FileStat st;
  // The new modification time stands in for the access time when the present one cannot be read or
  // is 0.
  int64_t atime = time;
  if (plat::statFile(path, st) && st.atime != 0) atime = st.atime;
  return plat::setFileTimes(path, time, atime);
}

bool createFolders(const char* path) {
  if (!path || !*path) return false;
  std::string p(path);
  size_t start = 0;
  if (p.size() >= 2 && p[1] == ':') start = 2;  // a drive is no folder
  while (start < p.size() && isSeparator(p[start])) ++start;
  for (size_t i = start; i < p.size(); ++i) {
    // Each separator that ends a folder name triggers one creation, parents first: ".\system\cars"
    // makes ".", then ".\system", and the whole path last. Doubled separators are skipped, and
    // failures on the way are ignored because the final call decides the result.
    if (isSeparator(p[i]) && i > start && !isSeparator(p[i - 1])) {
      plat::makeFolder(p.substr(0, i).c_str());
    }
  }
  return plat::makeFolder(path);
}

bool deleteFile(const char* path) { return plat::removeFile(path); }

// ---------------------------------------------------------------- path text

void splitPath(const char* path, std::string* drive, std::string* folder, std::string* name,
               std::string* extension) {
  // Works on a copy from left to right: drive, then everything up to the last separator, then the
  // rest split at its last dot. "c:\data\car.tar.gz" gives "c:", "\data\", "car.tar" and ".gz".
  std::string p = path ? path : "";
  size_t pos = 0;
  std::string d;
  if (p.size() >= 2 && p[1] == ':') {
    d = p.substr(0, 2);
    pos = 2;
  }
  size_t lastSep = std::string::npos;
  for (size_t i = pos; i < p.size(); ++i) {
    if (isSeparator(p[i])) lastSep = i;
  }
  std::string f;
  if (lastSep != std::string::npos) {
    f = p.substr(pos, lastSep + 1 - pos);
    pos = lastSep + 1;
  }
  std::string rest = p.substr(pos);
  // Only the part after the last separator is searched, so a dot in a folder name is not taken for
  // an extension.
  size_t dot = rest.find_last_of('.');
  std::string n = dot == std::string::npos ? rest : rest.substr(0, dot);
  std::string e = dot == std::string::npos ? std::string() : rest.substr(dot);
  if (drive) *drive = d;
  if (folder) *folder = f;
  if (name) *name = n;
  if (extension) *extension = e;
}

void makePath(char* out, size_t size, const char* drive, const char* folder, const char* name,
              const char* extension) {
  if (!out || size == 0) return;
  std::string r;
  if (drive && *drive) {
    // Only the first letter is used, so "c" and "c:" give the same result.
    r += drive[0];
    r += ':';
  }
  if (folder && *folder) {
    r += folder;
    if (!isSeparator(r.back())) r += '\\';
  }
  if (name) r += name;
  if (extension && *extension) {
    if (extension[0] != '.') r += '.';
    r += extension;
  }
  copyText(out, size, r.c_str());
}

void getFolderOfPath(const char* path, std::string* drive, std::string* folder) {
  std::string f;
  splitPath(path, drive, &f, nullptr, nullptr);
  if (!f.empty() && !isSeparator(f.back())) f += '\\';
  if (folder) *folder = f;
}

void changeExtension(char* path, size_t size, const char* extension) {
  if (!path || size == 0) return;
  // The old extension goes first, and a missing dot is supplied: "car.txt" with "bin" becomes
  // "car", "car." and then "car.bin".
  removeExtension(path);
  if (!extension || !*extension) return;
  if (extension[0] != '.') appendText(path, size, ".");
  appendText(path, size, extension);
}

void removeExtension(char* path) {
  if (!path) return;
  char* dot = nullptr;
  for (char* p = path; *p; ++p) {
    // Remembers the last dot, and a later separator forgets it again. "data.old\car" therefore
    // stays as it is.
    if (*p == '.') dot = p;
    else if (isSeparator(*p)) dot = nullptr;
  }
  if (dot) *dot = 0;
}

bool isPlainFileName(const char* name) {
  if (!name || !name[0]) return false;
  if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
  for (const char* p = name; *p; ++p)
    if (*p == '/' || *p == '\\' || *p == ':') return false;
  return true;
}

int compareExtensions(const char* a, const char* b) {
  if (!a) a = "";
  if (!b) b = "";
  if (*a == '.') ++a;
  if (*b == '.') ++b;
  for (;; ++a, ++b) {
    // The cast matters because tolower is undefined for negative values other than EOF, which a
    // plain char can hold for non-ASCII letters.
    int ca = std::tolower(static_cast<unsigned char>(*a));
    int cb = std::tolower(static_cast<unsigned char>(*b));
    // Stops at the first difference or when both texts end together. The sign of the result gives
    // the order, so a shorter extension sorts before a longer one that begins with it.
    if (ca != cb || ca == 0) return ca - cb;
  }
}

int wildcardMatch(const char* pattern, const char* name, int caseSensitive) {
  // The platform call takes the opposite flag, true for ignoring case, hence the comparison with
  // 0.
  return plat::wildcardMatchName(pattern ? pattern : "", name ? name : "", caseSensitive == 0) ? 1 : 0;
}

bool makeFullPath(char* out, size_t size, const char* path) {
  if (!out || size == 0) return false;
  std::string full;
  // The result must fit both the caller's buffer and the 256-byte path fields, so a larger buffer
  // does not allow longer paths.
  if (path && *path && plat::absolutePath(path, full) && full.size() < size &&
      full.size() < static_cast<size_t>(kMaxPathLength)) {
    copyText(out, size, full.c_str());
    return true;
  }
  copyText(out, size, path);
  return false;
}

void resolvePath(const char* base, const char* path, char* out, size_t size) {
  if (!out || size == 0) return;
  std::string drive, folder, name, ext;
  splitPath(path, &drive, &folder, &name, &ext);
  // A folder part that begins with two separators names a network share and is kept whole, like a
  // path with a drive.
  bool network = folder.size() >= 2 && isSeparator(folder[0]) && isSeparator(folder[1]);
  if (!drive.empty() || network) {
    copyText(out, size, path);
    return;
  }
  std::string baseDrive, baseFolder;
  getFolderOfPath(base, &baseDrive, &baseFolder);
  // A path that starts at the root drops the base folder but keeps the base drive. With base
  // "c:\game\replay\", the path "\hotlap\a.hot" becomes "c:\hotlap\a.hot", while "old\a.rpl"
  // becomes "c:\game\replay\old\a.rpl".
  if (!folder.empty() && isSeparator(folder[0])) baseFolder.clear();
  baseFolder += folder;
  makePath(out, size, baseDrive.c_str(), baseFolder.c_str(), name.c_str(), ext.c_str());
}

// ---------------------------------------------------------------- path lists

const char* nextPathListItem(const char* position, char* out, size_t size, char* separator) {
  if (out && size) out[0] = 0;
  if (separator) *separator = 0;
  if (!position) return nullptr;
  const char* p = position;
  while (*p && *p != ';' && *p != ',') ++p;
  const char* begin = position;
  const char* end = p;
  while (begin < end && std::isspace(static_cast<unsigned char>(*begin))) ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(end[-1]))) --end;
  if (out && size) {
    size_t n = static_cast<size_t>(end - begin);
    // An item too long for out is cut to size - 1 characters, leaving room for the terminator.
    if (n >= size) n = size - 1;
    std::memcpy(out, begin, n);
    out[n] = 0;
  }
  // Null is returned together with the last item, so callers must use out before testing the
  // position. A list ending in a separator yields one more, empty item.
  if (!*p) return nullptr;
  if (separator) *separator = *p;
  return p + 1;
}

int countPathListItems(const char* list) {
  int count = 0;
  char item[1040];
  const char* pos = list;
  while (pos) {
    pos = nextPathListItem(pos, item, sizeof item, nullptr);
    if (item[0]) ++count;
  }
  return count;
}

// Walks the list from the start on each call, tracking the base folder of the current group. In
// "replay\*.rpl,*.hot;hotlap\*.hot", item 1 resolves to "replay\*.hot" and item 2 to
// "hotlap\*.hot".
bool getPathListItem(const char* list, int index, char* out, size_t size) {
  if (out && size) out[0] = 0;
  char item[1040];
  std::string base;
  // Pretending that a ";" came before makes the first item open a group.
  char before = ';';
  int n = 0;
  const char* pos = list;
  while (pos) {
    char separator = 0;
    pos = nextPathListItem(pos, item, sizeof item, &separator);
    // Clearing happens even when the item is empty, so a group never inherits the folder of the
    // one before it.
    if (before == ';') base.clear();
    if (item[0]) {
      if (n == index) {
        resolvePath(base.c_str(), item, out, size);
        return true;
      }
      // Only the first item of a group sets the base; items after a comma use it without changing
      // it.
      if (before == ';') {
        std::string drive, folder;
        getFolderOfPath(item, &drive, &folder);
        base = drive + folder;
      }
      // Empty items do not advance the index, which keeps the numbering in step with
      // countPathListItems.
      ++n;
    }
    before = separator;
  }
  return false;
}

// ---------------------------------------------------------------- folder search

CFileFinder::CFileFinder() = default;

CFileFinder::~CFileFinder() { close(); }

bool CFileFinder::find(const char* list) {
  // Sets itemIndex back to -1, so that startItem begins with item 0.
  close();
  copyText(patternList, sizeof patternList, list);
  return startItem();
}

bool CFileFinder::open() {
  // A search that ran out has closed itself, so calling again after a false result ends up here
  // too.
  if (itemIndex < 0) FATAL_ERROR("CFileFinder::open - search not opened!");
  if (mSearchOpen && mNextEntry < mEntries.size()) return takeMatch();
  return startItem();
}

// Resets the search state only; the fields of the last match and the pattern list keep their
// values.
void CFileFinder::close() {
  mEntries.clear();
  mNextEntry = 0;
  mSearchOpen = false;
  itemIndex = -1;
}

// Goes on to the next pattern until one has entries, so patterns without a match are passed over
// silently. The loop ends when the list has no item left, and the search is then closed.
bool CFileFinder::startItem() {
  for (;;) {
    ++itemIndex;
    if (!getPathListItem(patternList, itemIndex, currentItem)) {
      close();
      return false;
    }
    mEntries.clear();
    mNextEntry = 0;
    mSearchOpen = plat::listFolder(currentItem, mEntries);
    if (mSearchOpen && !mEntries.empty()) return takeMatch();
  }
}

// Callers must make sure that mNextEntry is below the number of entries, as no check is made here.
bool CFileFinder::takeMatch() {
  const plat::FolderEntry& e = mEntries[mNextEntry++];
  if (e.stat.size > INT32_MAX) FATAL_ERROR("CFileFinder::convertStruct - file too big!");
  copyText(name, sizeof name, e.name.c_str());
  // The file systems here keep no archive bit: every file is taken as one
  // changed since its last backup (as a new or written file is marked),
  // a folder never.
  attributes = (e.stat.isFolder ? kFolder : kArchive) | (e.stat.hidden ? kHidden : 0) |
               (e.stat.readOnly ? kReadOnly : 0);
  size = static_cast<int32_t>(e.stat.size);
  time = clampTime(e.stat.mtime);
  return true;
}

// ---------------------------------------------------------------- copying

namespace {

// Returns the code it was given, so that a caller can set the text and leave in one statement. The
// format must take exactly one string.
int copyFailure(std::string* errorText, int code, const char* format, const char* path) {
  if (errorText) *errorText = formatString(format, path ? path : "");
  return code;
}

}  // namespace

int copyFile(const SFileInfo* source, const char* destination, std::string* errorText) {
  if (!source) return copyFailure(errorText, -1, "Error opening %s", "");
  if (!destination) return copyFailure(errorText, -2, "Error creating %s", "");
  // The file the record names, read from its start for the record's size.
  FILE* in = plat::openFile(source->name, "rb");
  if (!in) return copyFailure(errorText, -1, "Error opening %s", source->name);
  FILE* out = plat::openFile(destination, "wb");
  if (!out) {
    std::fclose(in);
    return copyFailure(errorText, -2, "Error creating %s", destination);
  }
  constexpr size_t kBlock = 131072;
  uint8_t one = 0;
  uint8_t* block = static_cast<uint8_t*>(std::malloc(kBlock));
  // Without memory for the block, the copy still works, one byte at a time through the local
  // variable.
  size_t blockSize = block ? kBlock : 1;
  uint8_t* buffer = block ? block : &one;
  int result = 1;
  int64_t left = source->size;
  while (left > 0 && result == 1) {
    // The last block is smaller: 300000 bytes are copied as 131072, 131072 and 37856.
    size_t n = left < static_cast<int64_t>(blockSize) ? static_cast<size_t>(left) : blockSize;
    if (std::fread(buffer, 1, n, in) != n) {
      result = copyFailure(errorText, -3, "Error reading %s", source->name);
    } else if (std::fwrite(buffer, 1, n, out) != n) {
      result = copyFailure(errorText, -4, "Error writing %s", destination);
    }
    left -= static_cast<int64_t>(n);
  }
  std::free(block);
  std::fclose(in);
  // Closing writes out buffered data, so a full disk may show up only here. The close comes first
  // in the condition so that it also happens after an earlier error, whose code and text are kept.
  if (std::fclose(out) != 0 && result == 1) {
    result = copyFailure(errorText, -4, "Error writing %s", destination);
  }
  // A partly written destination is removed, so that it cannot pass for a complete copy.
  if (result != 1) {
    deleteFile(destination);
    return result;
  }
  // Must come after the close, since writing the remaining data would change the modification time
  // again.
  if (!setFileTime(destination, source->time)) {
    deleteFile(destination);
    return copyFailure(errorText, -5,
                       "Error setting file time for %s (probably file time is in the future)",
                       destination);
  }
  if (errorText) errorText->clear();
  return 1;
}

int copyFileIfExists(const char* source, const char* destination, std::string* errorText) {
  SFileInfo info;
  // Uses the disk look-up directly, so files known only to other hooks count as missing.
  copyText(info.name, sizeof info.name, source);
  if (!getDiskFileInfo(&info)) return copyFailure(errorText, -1, "%s does not exist", source);
  return copyFile(&info, destination, errorText);
}

int updateFile(const char* source, const char* destination, std::string* errorText) {
  SFileInfo info;
  copyText(info.name, sizeof info.name, source);
  if (!getDiskFileInfo(&info)) return copyFailure(errorText, -1, "%s does not exist", source);
  SFileInfo existing;
  copyText(existing.name, sizeof existing.name, destination);
  // Equal size and a time no more than one second older than the source count as up to date; the
  // contents are not compared. With a source time of 1000, a destination at 999 is kept and one at
  // 998 is replaced. The 64-bit subtraction cannot overflow at the lowest time.
  if (getDiskFileInfo(&existing) && existing.size == info.size && existing.time != -1 &&
      static_cast<int64_t>(existing.time) >= static_cast<int64_t>(info.time) - 1) {
    return 2;
  }
  return copyFile(&info, destination, errorText);
}
