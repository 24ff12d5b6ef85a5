/*
 * Keeps a growable array of separately allocated C strings and fills it from callers, formatted
 * text or directory searches. Adding funnels through insert, which copies the text, and growth
 * through allocate, so the list owns its items and frees them in remove, set and clear. Lookups
 * and sorting compare through comparePodNames. The file-name and file-entry listings search the
 * archives through gPod before the disk, while the recursive and matching-path listings use the
 * disk alone. File entries are placed by binary search, so the list must already be in file-name
 * order when one is added.
 */
#include "ui/str_list.h"

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "foundation/files/file_layer.h"
#include "foundation/files/pod_file.h"
#include "foundation/files/pod_manager.h"
#include "foundation/system/fatal_error.h"
#include "foundation/system/text_format.h"
#include "ui/editor_tools.h"

namespace {

constexpr int kGrowth = 20;           // slots allocated beyond the needed count
constexpr int kAddfLimit = 1023;      // characters of an addf text
constexpr int kMaxFolderDepth = 64;   // folders below the base of a recursive walk

// A null text becomes an empty one, so stored items are non-null and the other methods can scan
// them unchecked. The copy comes from malloc and must be released with free.
char* copyItem(const char* text, const char* failure) {
  if (!text) text = "";
  const size_t n = std::strlen(text) + 1;
  char* copy = static_cast<char*>(std::malloc(n));
  if (!copy) FATAL_ERROR("%s", failure);
  std::memcpy(copy, text, n);
  return copy;
}

std::string upperCased(std::string text) {
  for (char& c : text) c = char(std::toupper(uint8_t(c)));
  return text;
}

// The file name of a path: what follows its last separator.
const char* fileNameOf(const char* path) {
  // A colon counts as a separator, so "c:a.txt" gives "a.txt"; a path ending in a separator gives
  // an empty name.
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '\\' || *p == '/' || *p == ':') name = p + 1;
  return name;
}

// folder\pattern, or the pattern alone without a folder.
std::string searchPath(const char* folder, const char* pattern) {
  char path[kMaxPathLength];
  if (folder && *folder)
    joinPath(path, folder, pattern ? pattern : "");
  else
    copyText(path, sizeof path, pattern ? pattern : "");
  return path;
}

// "%m/%d/%y %I:%M:%S %p" of a time stamp in local time.
std::string localStamp(int32_t seconds) {
  const std::time_t t = seconds;
  char out[64] = "";
  // When localtime cannot convert the time, the text stays empty and the entry's date column with
  // it.
  if (const std::tm* local = std::localtime(&t)) std::strftime(out, sizeof out, "%m/%d/%y %I:%M:%S %p", local);
  return out;
}

}  // namespace

// ---------------------------------------------------------------- life

CStrList::CStrList() = default;

CStrList::CStrList(const CStrList& other) { assign(other); }

CStrList& CStrList::operator=(const CStrList& other) {
  // assign clears this list before it reads other, so assigning a list to itself would lose its
  // items without this test.
  if (this != &other) assign(other);
  return *this;
}

// The qualified call names the version that runs here: a derived class's clear is out of reach
// once its own part is destroyed.
CStrList::~CStrList() { CStrList::clear(); }

void CStrList::assign(const CStrList& other) {
  clear();
  // One allocation for the whole count, so the inserts below do not have to grow the array.
  if (other.mCount > 0) allocate(other.mCount);
  for (int i = 0; i < other.mCount; ++i) insert(mCount, other.mItems[i]);
}

void CStrList::clear() {
  for (int i = 0; i < mCount; ++i) std::free(mItems[i]);
  std::free(mItems);
  mItems = nullptr;
  mCount = 0;
  mCapacity = 0;
}

void CStrList::allocate(int n) {
  if (n <= 0) FATAL_ERROR("CStrList::allocate - invalid count: %d", n);
  if (n < mCount) FATAL_ERROR("CStrList::allocate - Can't shrink list!");
  // A smaller n that still holds the items shrinks the array. With no array yet, realloc on the
  // null mItems acts as malloc.
  if (n == mCapacity) return;
  char** items = static_cast<char**>(std::realloc(mItems, sizeof(char*) * size_t(n)));
  if (!items) FATAL_ERROR("CStrList::insert - out of memory");
  mItems = items;
  mCapacity = n;
}

// ---------------------------------------------------------------- adding and removing

void CStrList::insert(int index, const char* text) {
  if (index < 0 || index > mCount) FATAL_ERROR("CStrList::insert - invalid index");
  // The spare slots keep single adds from reallocating each time: the first insert into an empty
  // list makes 0 + 1 + 20 = 21 slots, and the 22nd makes 21 + 1 + 20 = 42.
  if (mCount >= mCapacity) allocate(mCount + 1 + kGrowth);
  // Copied before the items move, so a failure is reported with the list still whole.
  char* copy = copyItem(text, "CStrList::insert - out of memory");
  std::memmove(mItems + index + 1, mItems + index, sizeof(char*) * size_t(mCount - index));
  mItems[index] = copy;
  ++mCount;
}

void CStrList::add(const char* text) { insert(mCount, text); }

void CStrList::addf(const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string text = formatStringV(format ? format : "", args);
  va_end(args);
  if (text.size() > size_t(kAddfLimit)) FATAL_ERROR("CStrList::addf - too long!");
  add(text.c_str());
}

void CStrList::addList(const CStrList& other) { insertList(mCount, other); }

void CStrList::insertList(int index, const CStrList& other) {
  // Inserting moves the very items that would be read next, so a list inserted into itself is read
  // from a temporary copy.
  if (&other == this) {
    const CStrList copy(other);
    insertList(index, copy);
    return;
  }
  // Grows at most once and keeps spare slots: with 21 slots and 5 items, adding 3 leaves 21, while
  // adding 30 makes 35.
  if (other.mCount > 0) allocate(std::max(mCapacity, mCount + other.mCount));
  for (int i = 0; i < other.mCount; ++i) insert(index + i, other.mItems[i]);
}

void CStrList::remove(int first, int last) {
  if (first < 0 || last >= mCount || first > last) FATAL_ERROR("CStrList::remove - invalid range");
  for (int i = first; i <= last; ++i) std::free(mItems[i]);
  // Closes the gap by moving pointers. Removing 3..5 of 10 items moves 10 - 5 - 1 = 4 pointers
  // down to slot 3 and leaves 7; the capacity is unchanged.
  std::memmove(mItems + first, mItems + last + 1, sizeof(char*) * size_t(mCount - last - 1));
  mCount -= last - first + 1;
}

void CStrList::removeAt(int index) { remove(index, index); }

void CStrList::set(int i, const char* text) {
  if (i < 0 || i >= mCount) FATAL_ERROR("CStrList::set - invalid index");
  // The copy is made before the old text is freed, so text may point at the item being replaced.
  char* copy = copyItem(text, "CStrList::set - out of memory!");
  std::free(mItems[i]);
  mItems[i] = copy;
}

// ---------------------------------------------------------------- order

void CStrList::sort(int first, int last) {
  // This test comes before the range check so that sortAll can pass (0, -1) for an empty list
  // without a fatal error.
  if (first >= last) return;
  if (first < 0 || last >= mCount) FATAL_ERROR("CStrList::sort - invalid range!");
  // Only pointers change places, so a text keeps its address. std::sort is not stable: items
  // differing only in case may end in either order.
  std::sort(mItems + first, mItems + last + 1, [](const char* a, const char* b) { return comparePodNames(a, b) < 0; });
}

void CStrList::sortAll() { sort(0, mCount - 1); }

void CStrList::swap(int i, int j) {
  if (i < 0 || i >= mCount || j < 0 || j >= mCount) FATAL_ERROR("CStrList::swap - invalid indices");
  if (i == j) return;
  std::swap(mItems[i], mItems[j]);
}

// ---------------------------------------------------------------- queries

void CStrList::getColumn(int i, char* out, size_t outSize, int column) const {
  if (!out || outSize == 0) return;
  out[0] = 0;
  if (i < 0 || i >= mCount || column < 0) return;
  const char* field = mItems[i];
  // Steps over one tab per column. For "A\t\tC", column 1 is empty, column 2 is "C", and column 3
  // finds no tab and leaves out empty.
  for (int c = 0; c < column; ++c) {
    field = std::strchr(field, '\t');
    if (!field) return;
    ++field;
  }
  const char* end = std::strchr(field, '\t');
  const size_t length = end ? size_t(end - field) : std::strlen(field);
  // A field too long for the buffer is cut to leave room for the terminator.
  const size_t n = std::min(length, outSize - 1);
  std::memcpy(out, field, n);
  out[n] = 0;
}

int CStrList::find(const char* text) const {
  if (!text) text = "";
  for (int i = 0; i < mCount; ++i)
    if (comparePodNames(mItems[i], text) == 0) return i;
  return -1;
}

int CStrList::findFirstColumn(const char* text) const {
  if (!text) text = "";
  const char* tab = std::strchr(text, '\t');
  // Both sides are cut at their first tab, so "Car\t5" matches the item "CAR\t9"; without a tab
  // the whole text is compared.
  const std::string wanted = tab ? std::string(text, size_t(tab - text)) : std::string(text);
  for (int i = 0; i < mCount; ++i) {
    const char* itemTab = std::strchr(mItems[i], '\t');
    const std::string first = itemTab ? std::string(mItems[i], size_t(itemTab - mItems[i])) : std::string(mItems[i]);
    if (comparePodNames(first.c_str(), wanted.c_str()) == 0) return i;
  }
  return -1;
}

void CStrList::copyToClipboard() const {
  // The extra byte is the terminator: "a" and "bc" need 1 + 2 + 3 = 6 bytes for "a\nbc\n" and the
  // zero.
  size_t bytes = 1;
  for (int i = 0; i < mCount; ++i) bytes += std::strlen(mItems[i]) + 1;
  char* all = static_cast<char*>(std::malloc(bytes));
  if (!all)
    FATAL_ERROR("CStrList::copyToClipboard - out of memory for %d items, %d bytes", int(mCount),
                int(bytes > 0x7FFFFFFF ? 0x7FFFFFFF : bytes));
  char* p = all;
  for (int i = 0; i < mCount; ++i) {
    const size_t n = std::strlen(mItems[i]);
    std::memcpy(p, mItems[i], n);
    p += n;
    *p++ = '\n';
  }
  *p = 0;
  CEditorTools::setClipboardText(all);
  std::free(all);
}

// ---------------------------------------------------------------- directory listings

void CStrList::addFileNames(const char* folder, const char* pattern) {
  const std::string path = searchPath(folder, pattern);
  if (gPod) {
    SPodSearch search;
    for (bool found = gPod->findFirst(path.c_str(), &search); found; found = gPod->findNext(&search)) {
      const char* name = fileNameOf(search.info.name);
      // The search covers what the list held before the call as well, so names from an earlier
      // listing are not repeated.
      if (find(name) < 0) add(name);
    }
  }
  // Disk names are compared with the items present at this point, not with each other, which keeps
  // the comparison loop from growing as disk files are added.
  const int beforeDisk = mCount;
  CFileFinder finder;
  for (bool found = finder.find(path.c_str()); found; found = finder.open()) {
    if (finder.attributes & CFileFinder::kFolder) continue;
    bool listed = false;
    for (int i = 0; i < beforeDisk && !listed; ++i) listed = comparePodNames(mItems[i], finder.name) == 0;
    if (!listed) add(finder.name);
  }
  finder.close();
}

void CStrList::addFileEntry(const char* fileName, int32_t size, int32_t time, const char* source) {
  std::string name, extension;
  splitPath(fileName, nullptr, nullptr, &name, &extension);
  if (!extension.empty() && extension[0] == '.') extension.erase(0, 1);
  // Binary search by file name, rebuilt from each entry's first two fields.
  int lo = 0, hi = mCount;
  // Entries before lo sort below fileName and those from hi on sort above it, so lo ends as the
  // insertion point. The order is that of the full file name, not of the entry text: "a-b.txt"
  // precedes "a.txt" here, but as entries the tab would put "A" before "A-B". Running sortAll over
  // such a list would therefore break this search.
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    char entryName[kMaxPathLength], entryExtension[kMaxPathLength];
    getColumn(mid, entryName, sizeof entryName, 0);
    getColumn(mid, entryExtension, sizeof entryExtension, 1);
    std::string rebuilt = entryName;
    if (entryExtension[0]) rebuilt += std::string(".") + entryExtension;
    const int order = comparePodNames(fileName, rebuilt.c_str());
    // The entry already present wins, which is why addFileEntries offers archived files before
    // those on disk.
    if (order == 0) return;
    if (order < 0)
      hi = mid;
    else
      lo = mid + 1;
  }
  // Upper-casing does not disturb the order, because the comparison ignores case.
  const std::string entry = upperCased(formatString("%s\t%s\t%d\t%s\t%s", name.c_str(), extension.c_str(), int(size),
                                                    localStamp(time).c_str(), source ? source : ""));
  insert(lo, entry.c_str());
}

void CStrList::addFileEntries(const char* folder, const char* pattern) {
  const std::string path = searchPath(folder, pattern);
  if (gPod) {
    SPodSearch search;
    for (bool found = gPod->findFirst(path.c_str(), &search); found; found = gPod->findNext(&search)) {
      // The archive is looked up per match, since one search can return files from several
      // archives; with none found the source column is empty.
      const CPodFile* archive = gPod->archive(search.archiveIndex);
      addFileEntry(fileNameOf(search.info.name), search.info.size, search.info.time,
                   archive ? fileNameOf(archive->path()) : "");
    }
  }
  CFileFinder finder;
  for (bool found = finder.find(path.c_str()); found; found = finder.open())
    if (!(finder.attributes & CFileFinder::kFolder)) addFileEntry(finder.name, finder.size, finder.time, "");
  finder.close();
}

void CStrList::addFilesRecursive(const char* base, const char* pattern) { addFilesBelow(base, "", pattern, 0); }

void CStrList::addFilesBelow(const char* base, const char* relative, const char* pattern, int depth) {
  // The base is depth 0, so folders down to depth 64 are read and deeper ones are skipped
  // silently.
  if (depth > kMaxFolderDepth) return;
  char folder[kMaxPathLength];
  if (relative && *relative)
    joinPath(folder, base, relative);
  else
    copyText(folder, sizeof folder, base ? base : "");
  char all[kMaxPathLength];
  joinPath(all, folder[0] ? folder : nullptr, "*");
  CFileFinder finder;
  for (bool found = finder.find(all); found; found = finder.open()) {
    // Without this skip the walk would enter the same folder again or climb above the base.
    if (std::strcmp(finder.name, ".") == 0 || std::strcmp(finder.name, "..") == 0) continue;
    char path[kMaxPathLength];
    if (relative && *relative)
      joinPath(path, relative, finder.name);
    else
      copyText(path, sizeof path, finder.name);
    // Folders are entered whatever their name; the pattern is tested on file names alone. With
    // "cars" below the base, its file "x.txt" is added as the cars-relative path, without the
    // base. The finder is local to this level, so the listing resumes after the recursion.
    if (finder.attributes & CFileFinder::kFolder)
      addFilesBelow(base, path, pattern, depth + 1);
    else if (wildcardMatch(pattern, finder.name, 0))
      add(path);
  }
  finder.close();
}

void CStrList::addMatchingPaths(const char* path, const char* pattern) {
  std::string drive, folder, name, extension;
  // The folder comes from path and the name from pattern: "c:\data\old.txt" with "*.txt" searches
  // "c:\data\*.txt". A folder written in the pattern is ignored.
  splitPath(path ? path : "", &drive, &folder, nullptr, nullptr);
  splitPath(pattern ? pattern : "", nullptr, nullptr, &name, &extension);
  char search[kMaxPathLength];
  makePath(search, drive.c_str(), folder.c_str(), name.c_str(), extension.c_str());
  CFileFinder finder;
  for (bool found = finder.find(search); found; found = finder.open()) {
    if (finder.attributes & CFileFinder::kFolder) continue;
    char full[kMaxPathLength];
    // The found name already carries its extension, hence the null last argument.
    makePath(full, drive.c_str(), folder.c_str(), finder.name, nullptr);
    add(full);
  }
  finder.close();
}
