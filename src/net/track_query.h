// The web track search: the query address built from the search fields, one
// request at a time into memory, and the service's text answer parsed into
// result records (CNetGame::startTrackQuery, pollTrackQuery, closeTrackQuery).
// The service's base address is gTrackQueryUrl from the master-server list.
#pragma once

#include <cstddef>
#include <cstdint>

class CInStream;

constexpr int kTrackQueryFieldSize = 64;
constexpr int kTrackQueryShortFieldSize = 32;
constexpr int kTrackQueryTextMax = 63;                 // characters of a search text used
constexpr int32_t kTrackQueryAnswerLimit = 1 << 20;   // a longer answer is refused
constexpr int kTrackQueryLineSize = 512;

// One track of the answer.
struct STrackSearchResult {
  char fileName[32];      // the download address after its last '/'
  char name[80];
  char description[128];
  char author[64];
  char url[256];          // the download address
  int32_t size;           // bytes
  int32_t downloads;
  int32_t month;
  int32_t day;
  int32_t year;
  int32_t raceType;       // 2..6, 0 unknown
  int32_t content;        // 1 lite track (".lte"), 2 track archive (".pod")
};

// The search fields: each holds its whole query fragment ("&name=..."), the
// value percent-encoded (letters, digits, '-', '.', '_' and '~' kept).
void addTrackQueryFilename(const char* text);
void addTrackQueryName(const char* text);
void addTrackQueryDescription(const char* text);
void addTrackQueryAuthor(const char* text);
// "&minsize=%d" when the minimum is 0 or more, then "&maxsize=%d" when the
// maximum is.
void setTrackQuerySize(int minimum, int maximum);
// The race type's key name ("circuit" ...).
void setTrackQueryRaceMode(int raceType);
// Only track archives.
void setTrackQueryPodsOnly();
// The track type the search form asks for (0 all, 1 lite, 2 full): the
// content field "&content=p" whatever the type.
void setTrackQueryContent(int trackType);
// 0 "filename", 1 "name", 2 "smallest", 3 "largest", 4 "mostDownloads",
// 5 "newest"; any other value: no sort field.
void setTrackQuerySort(int order);
// "&key=value" (the value encoded), cut to size - 1 characters without
// splitting an escape.
void formatQueryField(const char* key, const char* value, char* buffer, size_t size);

// The address startTrackQuery requests.
void buildTrackQueryAddress(char* out, size_t size, int first, int count);

// Parses a whole answer (the text after the HTTP head): 5 with the records
// read, -1 with the reason in `status`. `*count` is the room on entry and the
// records read on return; `first` and `second` take the answer's third and
// second line.
int parseTrackQueryAnswer(CInStream* in, char* status, size_t statusSize, STrackSearchResult* results, int* first,
                          int* second, int* count);
